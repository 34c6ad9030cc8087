#pragma once
// A minimal sign-in scene for tests: the link, the UI objects SignupAndLogin needs and the
// component wired to them, headless on the fixed clock; scene 1 stands in for the world. The
// session is signed out when the scene goes.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "net/client_tcp_socket.hpp"
#include "net_testkit.hpp"
#include "signin/signup_and_login.hpp"

namespace q::testkit {

inline constexpr double kStep = 1.0 / 60;
// Frames of the fixed clock that make `seconds`.
constexpr int Frames(double seconds) {
  return static_cast<int>(seconds * 60 + 0.5);
}

// A fresh data directory for the preference store, made current while it lives.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

struct SignInSceneOptions {
  enum class Link { None, Port };
  Link link = Link::Port;
  int port = 0;  // Link::Port: where the link connects
  std::string poem = "天下风云出我辈\n一入江湖岁月催";
  float textSpeed = 0.05f;
  std::string loginPromptText = "欢迎来到江湖";
};

// The scene's objects, as the scene builder would make them.
struct SignInScene {
  explicit SignInScene(SignInSceneOptions options = {});
  ~SignInScene();
  SignInScene(const SignInScene&) = delete;
  SignInScene& operator=(const SignInScene&) = delete;

  void RunFrames(int n);
  void RunSeconds(double seconds) { RunFrames(Frames(seconds)); }
  // The key is pressed in the next frame.
  void PressKey(Key k) { pendingKeys_.push_back(k); }
  // Typed text into an input field (as the field would hold it after typing).
  static void Type(const Ref<InputField>& field, std::string_view text) { field->SetText(text); }
  static bool Active(const GameObject* o) { return o && o->activeInHierarchy(); }
  template <class T>
  static bool Active(const Ref<T>& c) {
    return c && c->gameObject().activeInHierarchy();
  }

  Engine engine{{.fixedStep = kStep}};
  SignupAndLogin* signIn = nullptr;
  ClientTcpSocket* link = nullptr;
  GameObject* introPanel = nullptr;
  Button* registerButton = nullptr;
  Button* loginButton = nullptr;
  Button* tianDiHuiButton = nullptr;
  Button* taoHuaDaoButton = nullptr;
  GameObject* loadingPanel = nullptr;

 private:
  void Build(Engine& e, const SignInSceneOptions& o);
  std::vector<Key> pendingKeys_;
};

}  // namespace q::testkit
