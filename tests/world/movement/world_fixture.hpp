#pragma once
// A headless world scene on the fixed clock with what the movement step reads: the HUD's and
// the joystick's input, the nickname, the camera, a remote-avatar template, and a UDP socket of
// the test standing in for the position relay.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/render/animator.hpp"
#include "engine/ui/text.hpp"
#include "session/session.hpp"
#include "udp_peer.hpp"
#include "world/camera/player_camera.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace movement_test {

inline constexpr double kFrame = 1.0 / 60;

struct World {
  q::Engine engine{{.fixedStep = kFrame}};
  // Managers the movement reads through their `instance`; kept outside the scene, so only
  // their fields matter.
  q::UIManager ui;
  q::MovingCircle circle;
  std::string nickname;
  UdpPeer relay;
  q::GameObject* camera = nullptr;
  q::GameObject avatarTemplate{"OtherPlayer"};

  explicit World(const std::string& nickname = "张三") {
    ::unsetenv("QUENDRITH_RELAY");
    q::UIManager::instance = &ui;
    q::MovingCircle::instance = &circle;
    this->nickname = nickname;
    q::Session::Current().SignIn("account", nickname);
    camera = &engine.CreateObject("Main Camera");
    camera->AddComponent<q::PlayerCamera>();

    auto& sync = avatarTemplate.AddComponent<q::OtherPlayerPositionSync>();
    sync.speed = 2;
    sync.animator = q::Ref<q::Animator>(avatarTemplate.AddComponent<q::Animator>());
    auto label = std::make_unique<q::GameObject>("NameLabel");
    label->AddComponent<q::Text>().text = "?";  // rich text on, as a widget starts
    avatarTemplate.AddChild(std::move(label));
  }
  ~World() {
    q::UIManager::instance = nullptr;
    q::MovingCircle::instance = nullptr;
    q::Session::Current().SignOut();
  }

  // The local player (named after the nickname unless told otherwise), sending to `relay`.
  q::MoveAndPositionSync& MakePlayer(q::Vec3 at = {}, const std::string& name = "") {
    auto& obj = engine.CreateObject(name.empty() ? nickname : name);
    obj.transform().SetPosition(at);
    auto& move = obj.AddComponent<q::MoveAndPositionSync>();
    move.speed = 5;
    move.frequency = 0.1f;
    move.serverIP = "127.0.0.1";
    move.serverPort = relay.port();
    move.animator = q::Ref<q::Animator>(obj.AddComponent<q::Animator>());
    move.otherPlayerPrefab = q::Ref<q::GameObject>(avatarTemplate);
    return move;
  }

  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // Runs frames (with short real pauses, for the network) until `done` or the time runs out.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The active object named exactly `name` (Engine::Find reads a '/' as a path).
  q::GameObject* Named(const std::string& name) const {
    for (auto& root : engine.roots())
      if (auto* found = NamedIn(*root, name)) return found;
    return nullptr;
  }
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (auto& root : engine.roots()) n += CountIn(*root, name);
    return n;
  }

 private:
  static q::GameObject* NamedIn(q::GameObject& o, const std::string& name) {
    if (!o.activeSelf()) return nullptr;
    if (o.name == name) return &o;
    for (auto& c : o.children())
      if (auto* f = NamedIn(*c, name)) return f;
    return nullptr;
  }
  static int CountIn(q::GameObject& o, const std::string& name) {
    int n = o.name == name ? 1 : 0;
    for (auto& c : o.children()) n += CountIn(*c, name);
    return n;
  }
};

}  // namespace movement_test
