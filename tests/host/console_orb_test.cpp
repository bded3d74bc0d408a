// The console window with the real ORB layer and real server objects in this
// process, as the server runs them; each client is a process of its own, so
// that the server sees it come and go.
#include <QApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <memory>

#include "corba/orb_server.h"
#include "day_span.h"
#include "host_test_support.h"
#include "remote/client_count.h"
#include "remote/dravel.h"
#include "server_harness.h"

namespace dravel::testing_host {
namespace {

using test_support::ClientProcess;
using test_support::WaitUntil;

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);

// Counts server objects whose end has run to completion, their destruction
// handler included: the note is the first base, so it goes last.
class DestructionNote {
 public:
  explicit DestructionNote(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) {}
  ~DestructionNote() { count_->fetch_add(1); }
  DestructionNote(const DestructionNote&) = delete;
  DestructionNote& operator=(const DestructionNote&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> count_;
};

class NotedDravel : private DestructionNote, public TDravel {
 public:
  explicit NotedDravel(std::shared_ptr<std::atomic<int>> count) : DestructionNote(std::move(count)) {}
};

class ServerConsole : public WorkDirTest {
 protected:
  void SetUp() override {
    WorkDirTest::SetUp();
    WriteBytes("dir.txt", "DB/\r\nDBU/\r\n");
    WriteBytes("Registr.txt", W("127.0.0.1/SRV Сервер\r\n"));
    WriteBytes("List.txt", "");
    // As the server starts: the ORB first, then the window.
    std::vector<std::string> args = {"host_console_orb_tests", "-ORBendPoint", "giop:tcp:127.0.0.1:0"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    orb_ = std::make_unique<corba::OrbServer>(
        static_cast<int>(args.size()), argv.data(),
        [count = destroyed_] { return std::make_unique<NotedDravel>(count); }, "");
    MakeForm();
  }
  void TearDown() override {
    orb_.reset();  // ends the objects still alive
    WorkDirTest::TearDown();
  }

  std::unique_ptr<ClientProcess> Connect() { return std::make_unique<ClientProcess>(orb_->CorbalocUrl()); }

  // Waits until `n` server objects have ended, then shows what they queued.
  void WaitForEnds(int n) {
    ASSERT_TRUE(WaitUntil([&] { return destroyed_->load() >= n; }));
    EXPECT_EQ(destroyed_->load(), n);
    ProcessQueuedCalls();
  }
  bool LabelShows(const char* text, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (Label1Text() != QString::fromLatin1(text) && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return Label1Text() == QString::fromLatin1(text);
  }

  std::shared_ptr<std::atomic<int>> destroyed_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<corba::OrbServer> orb_;
};

TEST_F(ServerConsole, TwoClientsShowTwoInRedAndLeavingOnesCountDownToSilver) {
  auto first = Connect();
  auto second = Connect();
  EXPECT_TRUE(LabelShows("2"));
  EXPECT_EQ(form().Color(), kRed);

  EXPECT_EQ(first->Release(), 0);
  WaitForEnds(1);
  EXPECT_TRUE(LabelShows("1"));
  EXPECT_EQ(form().Color(), kRed);

  EXPECT_EQ(second->Release(), 0);
  WaitForEnds(2);
  EXPECT_TRUE(LabelShows("0"));
  EXPECT_EQ(form().Color(), kSilver);
  EXPECT_EQ(CurrentClientCount(), 0);
}

TEST_F(ServerConsole, ResetWhileTwoAreConnectedNeverGoesBelowZero) {
  auto first = Connect();
  auto second = Connect();
  ASSERT_TRUE(LabelShows("2"));

  std::vector<int> counts;
  Click("N01");  // "Клиентов-0"
  counts.push_back(CurrentClientCount());
  EXPECT_EQ(Label1Text(), "");
  EXPECT_EQ(form().Color(), kSilver);

  auto third = Connect();
  EXPECT_TRUE(LabelShows("1"));
  counts.push_back(CurrentClientCount());

  int ended = 0;
  for (auto* client : {first.get(), second.get(), third.get()}) {
    EXPECT_EQ(client->Release(), 0);
    WaitForEnds(++ended);
    counts.push_back(CurrentClientCount());
    EXPECT_EQ(Label1Text(), "0");
    EXPECT_EQ(form().Color(), kSilver);
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 0, 0, 0}));
}

TEST_F(ServerConsole, AKilledClientIsCountedOut) {
  auto survivor = Connect();
  auto killed = Connect();
  ASSERT_TRUE(LabelShows("2"));
  killed->Kill();
  // The kernel closes a killed process's connections; the server sees that at
  // once (how soon is a benchmark's question, not this test's).
  EXPECT_TRUE(LabelShows("1"));
  EXPECT_EQ(form().Color(), kRed);
  // The count goes down as the object's end begins; the end itself may take
  // a moment more.
  WaitForEnds(1);
}

TEST_F(ServerConsole, AWorkstationCheckShowsTheNewLogInTheWindow) {
  auto client = Connect();
  const test_support::DaySpan days;  // the check may run across midnight
  EXPECT_EQ(client->Request("ProviderS0", "702467127.0.0.1"), Variant::Kind::kEmpty);
  const std::string line = std::string(test_support::kAnyDayOfTheRun) + "  " + W("127.0.0.1/SRV Сервер");
  EXPECT_EQ(days.Undated(ReadBytes("List.txt")), line + "\r\n");
  ProcessEventsUntil([&] { return !MemoText().isEmpty(); });
  EXPECT_EQ(days.Undated(MemoText().trimmed().toStdString()), U(line));
}

}  // namespace
}  // namespace dravel::testing_host
