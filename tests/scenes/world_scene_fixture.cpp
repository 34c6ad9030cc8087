/*
 * Boots the real world scene for a test and takes it down again. Member order in the class does
 * much of the work: the scratch folder exists before the data directory variable points at it, and
 * both are ready before the engine is built; teardown runs the other way. The constructor then
 * signs in, loads the scene and runs two frames, after which the test moves time on itself.
 */
#include "world_scene_fixture.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "session/session.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::testing {

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quendrith-world-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path only once
  // this succeeds.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload, since a destructor must not throw when something can't be deleted.
  std::filesystem::remove_all(path, ec);
}

WorldScene::DataDirectory::DataDirectory(const std::filesystem::path& dir) {
  // Copied, as setenv may invalidate getenv's pointer; when unset, previous stays empty and the
  // destructor unsets the variable again.
  if (const char* d = std::getenv("QUENDRITH_DATA_DIR")) previous = d;
  ::setenv("QUENDRITH_DATA_DIR", dir.c_str(), 1);
  PlayerPrefs::Reload();
}

WorldScene::DataDirectory::~DataDirectory() {
  if (previous)
    ::setenv("QUENDRITH_DATA_DIR", previous->c_str(), 1);
  else
    ::unsetenv("QUENDRITH_DATA_DIR");
  PlayerPrefs::Reload();
}

WorldScene::WorldScene(const std::string& nickname, const std::string& account,
                       const std::filesystem::path& keptData)
    : dataDirectory(keptData.empty() ? data.path : keptData) {
  Text::SetMetrics(&metrics);
  Log::SetQuiet(true);
  // The sink captures this, so the destructor removes it before errors is gone.
  sink_ = Log::AddSink([this](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  Session::Current().SignIn(account, nickname);
  engine.input().screenWidth = 1920;
  engine.input().screenHeight = 1080;
  scenes::RegisterScenes(engine);
  engine.LoadSceneNow(1);
  GameSLManager::instance->dataDirectory = keptData.empty() ? data.path : keptData;
  // The managers and the HUD start, then the player is made and named.
  Frame();
  Frame();
}

WorldScene::~WorldScene() {
  // The player goes first, its exit save with it, while the folder is still there.
  if (UIManager* ui = UIManager::instance; ui && ui->player) {
    engine.Destroy(*ui->player);
    Frame();
  }
  Log::RemoveSink(sink_);
  Log::SetQuiet(false);
  Text::SetMetrics(nullptr);
}

// Asks done before the first frame and counts engine time, not wall time: 30 seconds are about
// 1800 frames of 1/60.
bool WorldScene::RunUntil(const std::function<bool()>& done, double seconds) {
  const double until = engine.time() + seconds;
  while (!done()) {
    if (engine.time() > until) return false;
    Frame();
  }
  return true;
}

GameObject& WorldScene::Object(const std::string& path) const {
  GameObject* o = engine.FindAny(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}

GameObject& WorldScene::Player() const {
  UIManager* ui = UIManager::instance;
  if (!ui || !ui->player) throw std::runtime_error("no player");
  return *ui->player;
}

}  // namespace q::testing
