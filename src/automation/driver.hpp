#pragma once
// Runs an automation script against the running engine, one frame at a time: it feeds the
// frame's input (the engine's pollInput) and, after the frame, checks and prints.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "automation/script.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"

namespace q::automation {

// What the driver needs to know of the scene's widgets; the app implements it.
class SceneProbe {
 public:
  virtual ~SceneProbe() = default;
  // The screen point (y-up pixels) a player would touch to hit the object, if it is on screen.
  virtual std::optional<Vec2> ScreenPointOf(GameObject& obj) = 0;
  // The text the object shows: its text widget, input field, or the first text below it.
  virtual std::optional<std::string> TextOf(GameObject& obj) = 0;
  // The object and its active subtree as JSON text.
  virtual std::string Dump(GameObject* root) = 0;
  // Renders the current frame to a PNG file; false with `error` set on failure.
  virtual bool Screenshot(const std::string& file, std::string& error) = 0;
};

class ScriptDriver {
 public:
  ScriptDriver(Engine& engine, std::vector<Step> steps, SceneProbe& probe, std::ostream& out);
  // Fills the frame's input; install as the engine's pollInput.
  void FeedInput(InputState& input);
  // Runs the steps that need no frame and advances the others; call after every frame.
  void AfterFrame();
  bool finished() const { return finished_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  const Step* Current() const { return index_ < steps_.size() ? &steps_[index_] : nullptr; }
  void Next();
  void Fail(const Step& s, const std::string& why);
  GameObject* Resolve(const Step& s, bool mustBeActive);
  // Runs steps that complete without a frame; stops at the first that needs frames.
  void RunImmediateSteps();

  Engine& engine_;
  std::vector<Step> steps_;
  SceneProbe& probe_;
  std::ostream& out_;
  std::size_t index_ = 0;
  int phase_ = 0;                                   // progress within the current step
  double until_ = 0;                                // engine time a wait ends at
  std::chrono::steady_clock::time_point deadline_;  // real time a waitfor gives up at
  std::string pending_;                             // text still to type
  Vec2 point_;
  bool finished_ = false;
  std::string error_;
};

}  // namespace q::automation
