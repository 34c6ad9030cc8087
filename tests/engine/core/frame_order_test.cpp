// The documented order of one frame, observed from components, routines and the hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

namespace {

// Shared by the components and the engine hooks, so each test clears it first.
std::vector<std::string> events;

class Recorder : public q::Component {
 public:
  void Awake() override { events.push_back("awake"); }
  void OnEnable() override { events.push_back("enable"); }
  void Start() override {
    events.push_back("start");
    StartRoutine(Phases());
  }
  void Update() override { events.push_back("update"); }
  void LateUpdate() override { events.push_back("late"); }
  void OnDisable() override { events.push_back("disable"); }
  void OnDestroy() override { events.push_back("destroy"); }

  // One routine marks three points: the physics step and the end of frame 0, then the point
  // between update and late in frame 1.
  q::Routine Phases() {
    co_await q::NextPhysicsStep{};
    events.push_back("physics-step routine");
    co_await q::EndOfFrame{};
    events.push_back("end-of-frame routine");
    co_await q::NextFrame{};
    events.push_back("next-frame routine");
  }
};

TEST(FrameOrder, HooksAndRoutinesRunInTheDocumentedOrder) {
  events.clear();
  q::Engine e({.fixedStep = 1.0 / 60});
  e.pollInput = [](q::InputState&) { events.push_back("input"); };
  e.render = [] { events.push_back("render"); };
  auto& obj = e.CreateObject("recorder");
  obj.AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent, before any frame; Start waits for RunFrame.
  EXPECT_EQ(events, (std::vector<std::string>{"awake", "enable"}));

  events.clear();
  e.RunFrame();
  // Called between frames, so the object still gets update and late in frame 1 and is torn down
  // after that frame's render.
  e.Destroy(obj);
  e.RunFrame();
  std::vector<std::string> want = {
      // frame 0: Start, then the routine's first wait is the physics step of the same frame
      "input", "start", "physics-step routine", "update", "late", "render", "end-of-frame routine",
      // frame 1: the next-frame wait resumes among the routines due after the updates
      "input", "update", "next-frame routine", "late", "render", "disable", "destroy"};
  EXPECT_EQ(events, want);
}

TEST(FrameOrder, ComponentAddedDuringUpdateStartsNextFrame) {
  events.clear();
  q::Engine e({.fixedStep = 0.01});
  struct Spawner : q::Component {
    bool done = false;
    void Update() override {
      // Without the flag, frame 1 would add another Recorder and put its awake and enable in the
      // list.
      if (done) return;
      done = true;
      gameObject().AddComponent<Recorder>();
    }
  };
  e.CreateObject("spawner").AddComponent<Spawner>();
  e.RunFrame();
  EXPECT_EQ(events, (std::vector<std::string>{"awake", "enable"}));
  e.RunFrame();
  EXPECT_EQ(events[2], "start");
  // Index 4, not 3: the new Recorder's routine reaches its physics-step wait between start and
  // update, as in the test above.
  EXPECT_EQ(events[4], "update");
}

}  // namespace
