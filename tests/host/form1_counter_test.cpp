// The counter display: Label1 and the window's colour after each change of
// the client counter, as the remote layer reports it through its listener.
#include <QApplication>
#include <QPalette>
#include <memory>
#include <thread>
#include <vector>

#include "host_test_support.h"
#include "remote/client_count.h"
#include "remote/dravel.h"

namespace dravel::testing_host {
namespace {

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// Real server objects: making one runs its creation handler, freeing one its
// destruction handler, as the ORB does for a client.
class ServerObjects {
 public:
  void Create() { objects_.push_back(std::make_unique<TDravel>()); }
  void Destroy() { objects_.pop_back(); }

 private:
  std::vector<std::unique_ptr<TDravel>> objects_;
};

class CounterDisplayTest : public WorkDirTest {};

TEST_F(CounterDisplayTest, StartShowsZeroOnButtonFace) {
  ServerObjects objects;
  objects.Create();  // an object made before the window: FormCreate sets the counter back
  MakeForm();
  EXPECT_EQ(Label1Text(), "0");
  EXPECT_EQ(form().Color(), ButtonFace());
  EXPECT_EQ(CurrentClientCount(), 0);
}

enum class Step { kCreate, kDestroy, kResetMenu };
struct Expect {
  Step step;
  const char* label;
  QColor color;
};
struct Scenario {
  const char* name;
  int objects_before_window;  // server objects alive when the window starts
  std::vector<Expect> steps;
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

class CounterScenarioTest : public WorkDirTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CounterScenarioTest, EachChangeShowsCountAndColour) {
  ServerObjects objects;
  for (int i = 0; i < GetParam().objects_before_window; ++i) objects.Create();
  MakeForm();
  int n = 0;
  for (const Expect& e : GetParam().steps) {
    ++n;
    switch (e.step) {
      case Step::kCreate:
        objects.Create();
        break;
      case Step::kDestroy:
        objects.Destroy();
        break;
      case Step::kResetMenu:
        Click("N01");
        break;
    }
    ProcessQueuedCalls();
    EXPECT_EQ(Label1Text().toStdString(), e.label) << "step " << n;
    EXPECT_EQ(form().Color(), e.color) << "step " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CounterRules, CounterScenarioTest,
    ::testing::Values(
        Scenario{"OneConnectsAndLeaves", 0, {{Step::kCreate, "1", kRed}, {Step::kDestroy, "0", kSilver}}},
        Scenario{"TwoConnectOneLeaves", 0,
                 {{Step::kCreate, "1", kRed}, {Step::kCreate, "2", kRed}, {Step::kDestroy, "1", kRed}}},
        Scenario{"ResetWhileTwoConnected", 0,
                 {{Step::kCreate, "1", kRed},
                  {Step::kCreate, "2", kRed},
                  {Step::kResetMenu, "", kSilver},
                  {Step::kCreate, "1", kRed},
                  {Step::kDestroy, "0", kSilver},
                  {Step::kDestroy, "0", kSilver},
                  {Step::kDestroy, "0", kSilver}}},
        // The object left over from before the window leaves after the reset.
        Scenario{"ResetAtStartTurnsSilver", 1, {{Step::kResetMenu, "", kSilver}, {Step::kDestroy, "0", kSilver}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(CounterDisplayTest, ChangesFromAnotherThreadArriveQueuedAndInOrder) {
  MakeForm();
  constexpr int kObjects = 200;
  ServerObjects objects;
  std::thread orb_thread([&objects] {
    for (int i = 0; i < kObjects; ++i) objects.Create();
    for (int i = 0; i < kObjects - 1; ++i) objects.Destroy();
  });
  orb_thread.join();
  // Nothing reached the window outside its own thread.
  EXPECT_EQ(Label1Text(), "0");
  EXPECT_EQ(form().Color(), ButtonFace());

  ProcessQueuedCalls();
  // The last change was a destruction to 1: red stays from the creations.
  EXPECT_EQ(Label1Text(), "1");
  EXPECT_EQ(form().Color(), kRed);
}

TEST_F(CounterDisplayTest, CountQueuedBeforeResetIsNotShownAfterIt) {
  ServerObjects objects;
  MakeForm();
  objects.Create();
  objects.Create();  // queued, not yet shown
  Click("N01");
  ProcessQueuedCalls();
  EXPECT_EQ(Label1Text(), "");
  EXPECT_EQ(form().Color(), kSilver);
  EXPECT_EQ(CurrentClientCount(), 0);
}

TEST_F(CounterDisplayTest, ChangesAfterTheWindowIsGoneAreNotShown) {
  ServerObjects objects;
  MakeForm();
  objects.Create();  // queued while the window lives
  DestroyForm();     // the queued call finds no window
  objects.Create();  // no listener any more
  ProcessQueuedCalls();
  EXPECT_EQ(CurrentClientCount(), 2);  // the count goes on without a window

  // A new window shows its own start, and nothing of what was queued for the
  // old one or changed while there was none.
  MakeForm();
  ProcessQueuedCalls();
  EXPECT_EQ(Label1Text(), "0");
  EXPECT_EQ(form().Color(), ButtonFace());
}

TEST_F(CounterDisplayTest, ResetMenuSetsCounterToZero) {
  ServerObjects objects;
  MakeForm();
  objects.Create();
  objects.Create();
  Click("N01");
  EXPECT_EQ(CurrentClientCount(), 0);
  objects.Destroy();
  EXPECT_EQ(CurrentClientCount(), 0);
}

}  // namespace
}  // namespace dravel::testing_host
