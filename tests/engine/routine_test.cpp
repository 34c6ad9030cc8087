// Routine timing on the fixed clock, and what ends a routine.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine.hpp"

namespace {

// Waits once and records the frame it woke in; an empty `resumedInFrame` means it is still
// waiting. Run reads `seconds` when it starts, so tests set it before the first RunFrame.
struct Waiter : q::Component {
  double seconds = 0;
  std::optional<std::uint64_t> resumedInFrame;
  int steps = 0;
  void Start() override { StartRoutine(Run()); }
  q::Routine Run() {
    co_await q::Wait(seconds);
    resumedInFrame = q::Time::frameCount();
    ++steps;
  }
};

void RunFrames(q::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.RunFrame();
}

TEST(Routine, WaitEndsInTheFrameItShould) {
  struct Case {
    double step, seconds;
    std::uint64_t frame;
  };
  // Started in frame 0 at time 0; resumes in the first frame whose time reaches the wait.
  for (Case c : {Case{1.0 / 60, 2.1, 126}, Case{1.0 / 60, 0.4, 24}, Case{1.0 / 60, 0, 1},
                 Case{1.0 / 120, 2.5, 300}, Case{0.1, 0.25, 3}}) {
    q::Engine e({.fixedStep = c.step});
    auto& w = e.CreateObject("w").AddComponent<Waiter>();
    w.seconds = c.seconds;
    // Frames count from 0, so this stops just short of frame c.frame. With a 0.1 step and a 0.25
    // wait, times 0.1 and 0.2 fall short and frame 3 resumes; a wait of 0 still yields until frame
    // 1.
    RunFrames(e, static_cast<int>(c.frame));
    EXPECT_FALSE(w.resumedInFrame) << c.seconds << " s resumed early";
    e.RunFrame();
    ASSERT_TRUE(w.resumedInFrame) << c.seconds << " s did not resume";
    EXPECT_EQ(*w.resumedInFrame, c.frame) << c.seconds;
  }
}

// Each 1 s wait spans two 0.5 s frames: the first Inner ends in frame 2, the second starts in that
// frame and ends in frame 4.
TEST(Routine, AwaitingAnotherRoutineRunsItInside) {
  struct Nested : q::Component {
    std::uint64_t doneIn = 0;
    void Start() override { StartRoutine(Outer()); }
    q::Routine Inner() { co_await q::Wait(1.0); }
    q::Routine Outer() {
      co_await Inner();
      co_await Inner();
      doneIn = q::Time::frameCount();
    }
  };
  q::Engine e({.fixedStep = 0.5});
  auto& n = e.CreateObject("n").AddComponent<Nested>();
  RunFrames(e, 6);
  EXPECT_EQ(n.doneIn, 4u);
  EXPECT_EQ(e.runningRoutines(), 0u);
}

TEST(Routine, HidingTheObjectOrDisablingTheComponentEndsItsRoutines) {
  for (bool hideObject : {true, false}) {
    q::Engine e({.fixedStep = 0.1});
    auto& obj = e.CreateObject("w");
    auto& w = obj.AddComponent<Waiter>();
    w.seconds = 1;
    RunFrames(e, 5);
    if (hideObject) {
      obj.SetActive(false);
    } else {
      w.SetEnabled(false);
    }
    RunFrames(e, 20);
    if (hideObject) {
      obj.SetActive(true);
    } else {
      w.SetEnabled(true);
    }
    // Long enough for a fresh 1 s wait to finish, so `steps` staying 0 shows that the old routine
    // is not resumed and Start does not launch another.
    RunFrames(e, 20);
    EXPECT_EQ(w.steps, 0) << (hideObject ? "hidden" : "disabled");
    EXPECT_EQ(e.runningRoutines(), 0u);
  }
}

TEST(Routine, ARoutineMayStopItsOwnRoutinesWhileRunning) {
  struct SelfStop : q::Component {
    int after = 0;
    void Start() override { StartRoutine(Run()); }
    q::Routine Run() {
      co_await q::Wait(0.2);
      // The routine is not resumed after its next co_await; otherwise `after` would become 1
      // within the ten frames run.
      StopAllRoutines();
      co_await q::Wait(0.2);
      ++after;
    }
  };
  q::Engine e({.fixedStep = 0.1});
  auto& s = e.CreateObject("s").AddComponent<SelfStop>();
  RunFrames(e, 10);
  EXPECT_EQ(s.after, 0);
  EXPECT_EQ(e.runningRoutines(), 0u);
}

TEST(Routine, DelayedCallRunsOnceAfterItsDelay) {
  struct Caller : q::Component {
    std::vector<std::uint64_t> calls;
    void Start() override {
      Invoke([this] { calls.push_back(q::Time::frameCount()); }, 1.5f);
    }
  };
  q::Engine e({.fixedStep = 0.25});
  auto& c = e.CreateObject("c").AddComponent<Caller>();
  // 1.5 s at 0.25 s per frame falls in frame 6; the frames left over would expose a repeated call.
  RunFrames(e, 20);
  EXPECT_EQ(c.calls, std::vector<std::uint64_t>{6});
}

}  // namespace
