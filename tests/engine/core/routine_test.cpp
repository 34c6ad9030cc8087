// Routine timing on the fixed clock, and what ends a routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"

namespace {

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
    RunFrames(e, static_cast<int>(c.frame));
    EXPECT_FALSE(w.resumedInFrame) << c.seconds << " s resumed early";
    e.RunFrame();
    ASSERT_TRUE(w.resumedInFrame) << c.seconds << " s did not resume";
    EXPECT_EQ(*w.resumedInFrame, c.frame) << c.seconds;
  }
}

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
  RunFrames(e, 20);
  EXPECT_EQ(c.calls, std::vector<std::uint64_t>{6});
}

// Many routines ending in one frame are swept in one pass: the ones still running keep their
// order and their ids, and a stopped routine whose clean-up starts another leaves a sound list.
TEST(Routine, ManyEndingInOneFrameLeaveTheOthersRunningInOrder) {
  struct Crowd : q::Component {
    int count = 0, keepEvery = 1;
    std::vector<q::RoutineId> ids;
    std::vector<int> resumed;  // which routines ran, in the order they ran, after the burst
    int restartedByCleanup = 0;
    void Start() override {
      for (int i = 0; i < count; ++i) ids.push_back(StartRoutine(Run(i)));
    }
    q::Routine Run(int i) {
      co_await q::Wait(0.1);
      if (i % keepEvery != 0) co_return;
      for (;;) {
        co_await q::NextFrame{};
        resumed.push_back(i);
      }
    }
    // Its clean-up (run when a stopped routine's frame is freed) starts a new routine.
    struct StartsOnCleanup {
      Crowd* c;
      ~StartsOnCleanup() {
        if (c->StartRoutine(c->Tick())) ++c->restartedByCleanup;
      }
    };
    q::Routine Doomed() {
      StartsOnCleanup guard{this};
      for (;;) co_await q::NextFrame{};
    }
    q::Routine Tick() {
      for (;;) co_await q::NextFrame{};
    }
  };
  struct Case {
    int count, keepEvery;
  };
  for (Case c : {Case{1, 1}, Case{100000, 1000000}, Case{100000, 3}, Case{30000, 1}}) {
    SCOPED_TRACE(std::to_string(c.count) + " keep every " + std::to_string(c.keepEvery));
    q::Engine e({.fixedStep = 0.1});
    auto& crowd = e.CreateObject("crowd").AddComponent<Crowd>();
    crowd.count = c.count;
    crowd.keepEvery = c.keepEvery;
    e.RunFrame();
    ASSERT_EQ(e.runningRoutines(), static_cast<std::size_t>(c.count));
    e.RunFrame();  // every one resumes; all but every keepEvery-th end here
    const int kept = (c.count + c.keepEvery - 1) / c.keepEvery;
    EXPECT_EQ(e.runningRoutines(), static_cast<std::size_t>(kept));

    e.RunFrame();
    ASSERT_EQ(crowd.resumed.size(), static_cast<std::size_t>(kept));
    EXPECT_TRUE(std::is_sorted(crowd.resumed.begin(), crowd.resumed.end()));

    // Stopping by id still finds the right one after the sweep moved the list.
    const int last = (kept - 1) * c.keepEvery;
    crowd.StopRoutine(crowd.ids[static_cast<std::size_t>(last)]);
    crowd.StopRoutine(crowd.ids.back() + 1000);  // an id never given: nothing happens
    crowd.resumed.clear();
    e.RunFrame();
    EXPECT_EQ(crowd.resumed.size(), static_cast<std::size_t>(kept - 1));
    EXPECT_EQ(std::count(crowd.resumed.begin(), crowd.resumed.end(), last), 0);

    std::vector<q::RoutineId> doomed;
    for (int i = 0; i < 1000; ++i) doomed.push_back(crowd.StartRoutine(crowd.Doomed()));
    for (q::RoutineId id : doomed) crowd.StopRoutine(id);
    e.RunFrame();
    EXPECT_EQ(crowd.restartedByCleanup, 1000);
    EXPECT_EQ(e.runningRoutines(), static_cast<std::size_t>(kept - 1 + 1000));
  }
}

// Many routines started in one frame, some from inside other routines, all run on schedule.
TEST(Routine, ManyStartedInOneFrameAllRunOnSchedule) {
  struct Starter : q::Component {
    int count = 0;
    int finished = 0;
    void Start() override { StartRoutine(Spawn()); }
    q::Routine Spawn() {
      co_await q::NextFrame{};
      for (int i = 0; i < count; ++i) StartRoutine(Child());
    }
    q::Routine Child() {
      co_await q::Wait(0.5);
      ++finished;
    }
  };
  for (int count : {1, 100000}) {
    q::Engine e({.fixedStep = 0.1});
    auto& s = e.CreateObject("s").AddComponent<Starter>();
    s.count = count;
    RunFrames(e, 2);  // the children start in frame 1
    EXPECT_EQ(e.runningRoutines(), static_cast<std::size_t>(count));
    RunFrames(e, 4);
    EXPECT_EQ(s.finished, 0);
    e.RunFrame();  // frame 6, 0.5 s after the start
    EXPECT_EQ(s.finished, count);
    EXPECT_EQ(e.runningRoutines(), 0u);
  }
}

}  // namespace
