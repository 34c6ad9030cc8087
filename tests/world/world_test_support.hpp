#pragma once
// A headless world scene on the fixed clock: the HUD's widgets, the camera, the battle's revive
// place, a signed-in session and a player template, with input injected at the start of each
// frame and the log captured.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_manager.hpp"
#include "character/player_stats.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/ui.hpp"
#include "scenes/world_parts.hpp"
#include "support/round_metrics.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::testing {

// An engine with a UI event system on a 1920×1080 screen (one screen pixel per canvas unit).
class EngineTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60;

  EngineTest() {
    Text::SetMetrics(&metrics);
    engine.input().screenWidth = 1920;
    engine.input().screenHeight = 1080;
    engine.pollInput = [this](InputState& in) {
      auto actions = std::move(queued);
      queued.clear();
      for (auto& a : actions) a(in);
    };
    Log::SetQuiet(true);
    sink = Log::AddSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
  }
  ~EngineTest() override;  // also signs the session out

  void Frame(std::function<void(InputState&)> action = {}) {
    if (action) queued.push_back(std::move(action));
    engine.RunFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until at least `seconds` of engine time have passed.
  void RunFor(double seconds) {
    double until = engine.time() + seconds - 1e-9;
    while (engine.time() < until) Frame();
  }
  void Press(Vec2 p) {
    Frame([p](InputState& in) { in.PressPointer(p); });
  }
  void DragTo(Vec2 p) {
    Frame([p](InputState& in) { in.pointer = p; });
  }
  void Release(Vec2 p) {
    Frame([p](InputState& in) { in.ReleasePointer(p); });
  }
  void KeyDown(Key k) {
    Frame([k](InputState& in) { in.PressKey(k); });
    Frame([k](InputState& in) { in.ReleaseKey(k); });
  }

  GameObject& Marker(const std::string& name, Vec3 at, Transform* parent = nullptr) {
    GameObject& m = engine.CreateObject(name, parent);
    m.transform().SetPosition(at);
    return m;
  }
  // A body that sets off triggers, as the player and the remote avatars have.
  GameObject& Body(const std::string& name, Vec3 at, BodyType type = BodyType::Kinematic) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<Rigidbody2D>().bodyType = type;
    o.AddComponent<CircleCollider2D>().radius = 0.4f;
    return o;
  }
  static Vec2 Center(const GameObject& obj) { return EventSystem::ScreenCenter(obj); }

  RoundMetrics metrics;
  Engine engine{{.fixedStep = kStep}};
  EventSystem events{engine};
  std::vector<std::function<void(InputState&)>> queued;
  std::vector<std::string> log;
  int sink = 0;
};

// The session as the sign-in leaves it for the world scene.
void SignIn(const std::string& nickname);

// The world scene's HUD as the scene builder wires it (the scene's connecting functions), with
// the camera, the battle manager and a player template carrying PlayerStats, a body and a name
// label. This world keeps no save: the player's start and going load and write nothing. Nothing
// runs before the first frame. A test that adds a part (a map exit) puts it into `parts` and
// calls Connect again.
struct HudScene {
  explicit HudScene(Engine& engine);

  GameObject playerTemplate{"玩家"};
  GameObject* canvas = nullptr;
  UIManager* ui = nullptr;
  PlayerCamera* camera = nullptr;
  BattleManager* battle = nullptr;
  GameObject* birthPoint = nullptr;
  GameObject* townMax = nullptr;
  GameObject* townMin = nullptr;
  GameObject* squarePoint = nullptr;
  GameObject* squareMax = nullptr;
  GameObject* squareMin = nullptr;
  GameObject* reviveMax = nullptr;
  GameObject* reviveMin = nullptr;
  GameObject* revivePoint = nullptr;
  Text* levelText = nullptr;
  Slider* expBar = nullptr;
  Slider* loadingBar = nullptr;
  GameObject* loadingPanel = nullptr;
  Text* smallChannel = nullptr;
  Text* systemChannel = nullptr;
  Text* disengage = nullptr;
  Text* changeTitle = nullptr;
  Text* gotChest = nullptr;
  GameObject* offLine = nullptr;
  GameObject* exitGameUI = nullptr;
  GameObject* joystick = nullptr;
  GameObject* buttons = nullptr;
  GameObject* announcement = nullptr;
  GameObject* systemMenu = nullptr;
  GameObject* pleaseWait = nullptr;
  Text* playerName = nullptr;
  Text* playerStats = nullptr;

  // Connects the parts, as the world scene does once it is built.
  void Connect();

  scenes::WorldParts parts;

  GameObject& player() const { return *ui->player; }
  PlayerStats& stats() const { return *ui->player->GetComponent<PlayerStats>(); }
};

}  // namespace q::testing
