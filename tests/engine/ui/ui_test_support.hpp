/*
 * Lets a test drive the UI one frame at a time. The input helpers queue a change and run a frame,
 * whose pollInput hook applies the queue in order, so results can be checked as soon as a helper
 * returns. Text refers to this fixture's metrics for as long as the fixture lives.
 */
#pragma once
// A headless engine on the fixed clock with a UI event system, a font stand-in with round
// metrics, and input injected at the start of each frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "support/round_metrics.hpp"

namespace q::testing {

class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(int width = 1920, int height = 1080) {
    Text::SetMetrics(&metrics);
    engine.input().screenWidth = width;
    engine.input().screenHeight = height;
    engine.pollInput = [this](InputState& in) {
      // Emptied before it runs, so an action that queues another leaves it for the next frame.
      auto actions = std::move(queued);
      queued.clear();
      for (auto& a : actions) a(in);
    };
    events.startTextInput = [this] { ++textInputStarts; };
    events.stopTextInput = [this] { ++textInputStops; };
  }
  // Text holds a pointer to a member, so it is cleared before that member goes away.
  ~UiTest() override { Text::SetMetrics(nullptr); }

  void Frame(std::function<void(InputState&)> action = {}) {
    if (action) queued.push_back(std::move(action));
    engine.RunFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void MoveTo(Vec2 p) {
    Frame([p](InputState& in) { in.pointer = p; });
  }
  void Press(Vec2 p) {
    Frame([p](InputState& in) { in.PressPointer(p); });
  }
  void Release(Vec2 p) {
    Frame([p](InputState& in) { in.ReleasePointer(p); });
  }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }
  void Type(std::string utf8) {
    Frame([utf8](InputState& in) { in.typedText += utf8; });
  }
  // Takes two frames, so the press and the release are seen apart.
  void Key(q::Key k) {
    Frame([k](InputState& in) { in.PressKey(k); });
    Frame([k](InputState& in) { in.ReleaseKey(k); });
  }
  static Vec2 Center(const GameObject& obj) { return EventSystem::ScreenCenter(obj); }

  RoundMetrics metrics;
  Engine engine{{.fixedStep = 1.0 / 60}};
  EventSystem events{engine};
  std::vector<std::function<void(InputState&)>> queued;
  int textInputStarts = 0;
  int textInputStops = 0;
};

}  // namespace q::testing
