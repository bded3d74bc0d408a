// The counter display: Label1 and the window's colour after each change of
// the client counter, as the remote layer reports it through its listener.
#include <QApplication>
#include <QPalette>
#include <thread>

#include "host_test_support.h"
#include "remote/client_count.h"

namespace dravel::testing_host {
namespace {

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// What a server object's creation and destruction handlers do.
void ObjectCreated() { ShowClientCount(IncClientCount(), ClientCountChange::kCreated); }
void ObjectDestroyed() { ShowClientCount(DecClientCount(), ClientCountChange::kDestroyed); }

class CounterDisplayTest : public WorkDirTest {};

TEST_F(CounterDisplayTest, StartShowsZeroOnButtonFace) {
  IncClientCount();  // an object made before the window: FormCreate sets the counter back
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
  std::vector<Expect> steps;
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

class CounterScenarioTest : public WorkDirTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CounterScenarioTest, EachChangeShowsCountAndColour) {
  MakeForm();
  int n = 0;
  for (const Expect& e : GetParam().steps) {
    ++n;
    switch (e.step) {
      case Step::kCreate:
        ObjectCreated();
        break;
      case Step::kDestroy:
        ObjectDestroyed();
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
        Scenario{"OneConnectsAndLeaves", {{Step::kCreate, "1", kRed}, {Step::kDestroy, "0", kSilver}}},
        Scenario{"TwoConnectOneLeaves",
                 {{Step::kCreate, "1", kRed}, {Step::kCreate, "2", kRed}, {Step::kDestroy, "1", kRed}}},
        Scenario{"ResetWhileTwoConnected",
                 {{Step::kCreate, "1", kRed},
                  {Step::kCreate, "2", kRed},
                  {Step::kResetMenu, "", kSilver},
                  {Step::kCreate, "1", kRed},
                  {Step::kDestroy, "0", kSilver},
                  {Step::kDestroy, "0", kSilver},
                  {Step::kDestroy, "0", kSilver}}},
        Scenario{"ResetAtStartTurnsSilver", {{Step::kResetMenu, "", kSilver}, {Step::kDestroy, "0", kSilver}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(CounterDisplayTest, ChangesFromAnotherThreadArriveQueuedAndInOrder) {
  MakeForm();
  constexpr int kObjects = 200;
  std::thread orb_thread([] {
    for (int i = 0; i < kObjects; ++i) ObjectCreated();
    for (int i = 0; i < kObjects - 1; ++i) ObjectDestroyed();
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
  MakeForm();
  ObjectCreated();
  ObjectCreated();  // queued, not yet shown
  Click("N01");
  ProcessQueuedCalls();
  EXPECT_EQ(Label1Text(), "");
  EXPECT_EQ(form().Color(), kSilver);
  EXPECT_EQ(CurrentClientCount(), 0);
}

TEST_F(CounterDisplayTest, ChangesAfterTheWindowIsGoneAreNotShown) {
  MakeForm();
  ObjectCreated();  // queued while the window lives
  DestroyForm();    // the queued call finds no window
  ObjectCreated();  // no listener any more
  ProcessQueuedCalls();
  EXPECT_EQ(CurrentClientCount(), 2);
}

TEST_F(CounterDisplayTest, ResetMenuSetsCounterToZero) {
  MakeForm();
  ObjectCreated();
  ObjectCreated();
  Click("N01");
  EXPECT_EQ(CurrentClientCount(), 0);
  ObjectDestroyed();
  EXPECT_EQ(CurrentClientCount(), 0);
}

}  // namespace
}  // namespace dravel::testing_host
