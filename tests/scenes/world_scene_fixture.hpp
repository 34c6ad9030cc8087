#pragma once
// The real world scene on the fixed clock, signed in, its save and preferences in a folder of
// the test's own (never the player's data), the log's errors kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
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

  // `keptData`, when given, holds the save and the preferences instead of `data`: a folder the
  // test keeps over several runs, as a device keeps its data over restarts.
  explicit WorldScene(const std::string& nickname = "猎户",
                      const std::string& account = "account01",
                      const std::filesystem::path& keptData = {});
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
  // Set while the scene lives, so that the settings read and write the test's own preferences.
  struct DataDirectory {
    explicit DataDirectory(const std::filesystem::path& dir);
    ~DataDirectory();
    std::optional<std::string> previous;
  } dataDirectory;
  Engine engine{{.fixedStep = kStep}};
  EventSystem events{engine};
  std::vector<std::string> errors;

 private:
  int sink_ = 0;
};

}  // namespace q::testing
