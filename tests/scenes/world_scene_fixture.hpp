#pragma once
// The real world scene on the fixed clock, signed in, its save in a folder of the test's own
// (never the player's data), the log's errors kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "support/round_metrics.hpp"

namespace q::testing {

// A fresh folder under the temporary directory, removed with its contents at the end.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path path;
};

class WorldScene {
 public:
  static constexpr double kStep = 1.0 / 60;

  explicit WorldScene(const std::string& nickname = "猎户",
                      const std::string& account = "account01");
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  void Frame() { engine.RunFrame(); }
  // Frames until `done` holds, at most `seconds` of game time; false if it never did.
  bool RunUntil(const std::function<bool()>& done, double seconds = 30);
  // The object at `path` (inactive ones too); throws when there is none.
  GameObject& Object(const std::string& path) const;
  GameObject& Player() const;

  RoundMetrics metrics;
  ScratchDir data;
  Engine engine{{.fixedStep = kStep}};
  EventSystem events{engine};
  std::vector<std::string> errors;

 private:
  int sink_ = 0;
};

}  // namespace q::testing
