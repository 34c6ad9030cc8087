// The sign-in scene (index 0): the server link, the sign-in's manager and its panels, one file
// each in scenes/signin/, in drawing order.
#include "audio/window_sounds.hpp"
#include "engine/core/engine.hpp"
#include "net/client_tcp_socket.hpp"
#include "scenes/content.hpp"
#include "scenes/scenes.hpp"
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "session/session.hpp"
#include "settings/settings_manager.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes {

void BuildSignInScene(Engine& engine) {
  const auto values = LoadSceneValues("signin");

  // The link to the game server lives for the whole run: a return from the world (a kick, a
  // login that cannot be resumed) takes it over afresh, signed out, with no token left.
  Session::Current().SignOut();
  if (ClientTcpSocket* kept = ClientTcpSocket::instance) {
    kept->ForgetResumeToken();
    kept->Close();
    kept->Reconnect();
  } else {
    GameObject& linkObj = engine.CreateObject("ServerLink");
    ClientTcpSocket& link = linkObj.AddComponent<ClientTcpSocket>();
    link.serverIP = Value<std::string>(values, "serverIP", link.serverIP);
    link.serverPort = Value<int>(values, "serverPort", link.serverPort);
  }
  // The last sign-in's manager, kept hidden through the world, gives way to the new one.
  if (SignupAndLogin* last = SignupAndLogin::instance) engine.Destroy(last->gameObject());

  GameObject& signObj = engine.CreateObject("SignupAndLogin");
  SignupAndLogin& s = signObj.AddComponent<SignupAndLogin>();
  s.loadText = Value<std::string>(values, "loadText", "");
  s.textSpeed = Value<float>(values, "textSpeed", 0.06f);

  const signin::PanelContext p{style::Canvas("SignIn", 0), s, values};
  auto& settings = engine.CreateObject("SettingsManager").AddComponent<settings::SettingsManager>();
  signin::BuildTitle(p);
  signin::BuildSettingsButton(p, settings);
  signin::BuildLoginPanel(p);
  signin::BuildAreaList(p);
  signin::BuildCharacterPanel(p);
  signin::BuildPrompts(p);
  signin::BuildIntro(p);
  // The settings lie above the panels; the loading and exit panels above the settings.
  audio::WindowSounds& sounds = signin::BuildSettings(p, settings);
  signin::BuildLoadingAndExit(p);
  if (s.ExitGameUI) sounds.Watch(*s.ExitGameUI);
}

}  // namespace q::scenes
