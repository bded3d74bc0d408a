// SIGTERM and SIGINT close the window through the message loop.
#include <pthread.h>
#include <signal.h>

#include <QApplication>

#include "host/quit_signals.h"
#include "host/start_up.h"
#include "host_test_support.h"

namespace dravel::testing_host {
namespace {

class QuitSignalsTest : public WorkDirTest, public ::testing::WithParamInterface<int> {
 protected:
  // Only this thread blocks the signals, and raise() sends them to it alone.
  void SetUp() override {
    WorkDirTest::SetUp();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  }
  void TearDown() override {
    // Take what a failed test left pending, so that unblocking cannot end the run.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    const timespec no_wait{};
    while (sigtimedwait(&set, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    WorkDirTest::TearDown();
  }

 private:
  sigset_t old_mask_;
};

TEST_P(QuitSignalsTest, SignalClosesTheWindow) {
  WriteBytes("dir.txt", "");
  TForm1& form = MakeForm();
  QuitSignalWatcher watcher(&form);
  form.show();
  ProcessEventsUntil([&] { return form.isVisible(); });
  ASSERT_TRUE(form.isVisible());

  raise(GetParam());
  ProcessEventsUntil([&] { return !form.isVisible(); });
  EXPECT_FALSE(form.isVisible());
}

TEST_P(QuitSignalsTest, SignalBeforeTheWatcherIsTakenLater) {
  WriteBytes("dir.txt", "");
  TForm1& form = MakeForm();
  raise(GetParam());  // waits, blocked
  form.show();
  QuitSignalWatcher watcher(&form);
  ProcessEventsUntil([&] { return !form.isVisible(); });
  EXPECT_FALSE(form.isVisible());
}

TEST_P(QuitSignalsTest, ConsoleRunEndsWithZeroAfterTheSignal) {
  WriteBytes("dir.txt", "");
  raise(GetParam());  // taken at the first turn of the message loop
  EXPECT_EQ(RunConsole(), 0);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace dravel::testing_host
