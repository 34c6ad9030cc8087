#pragma once
// The sign-in scene's panels, one file each, like the world's windows (scenes/world/). A panel
// builder makes its panel on the canvas from the style helpers and the scene values and hands
// SignupAndLogin the handles it reads. The order of the calls in signin_scene.cpp is the
// drawing order: a later panel lies above an earlier one.
#include <nlohmann/json.hpp>

namespace q {
class GameObject;
class SignupAndLogin;
}  // namespace q
namespace q::audio {
class WindowSounds;
}
namespace q::settings {
class SettingsManager;
}

namespace q::scenes::signin {

// What a panel builder gets.
struct PanelContext {
  GameObject& canvas;            // the sign-in canvas
  SignupAndLogin& signIn;        // whose handles it fills and whose handlers it binds
  const nlohmann::json& values;  // the scene's values (assets/scenes/signin.json)
};

// The background, its vignette and the game's title.
void BuildTitle(const PanelContext& p);
// Account and password with the register and login buttons.
void BuildLoginPanel(const PanelContext& p);
// The two areas (scene value "areas") and the button that enters the chosen one (hidden).
void BuildAreaList(const PanelContext& p);
// The nickname, its input and prompt, and the buttons to confirm it and to enter the game
// (hidden).
void BuildCharacterPanel(const PanelContext& p);
// The waiting prompt above the panels, the login prompt below them, and the cover that blocks
// the panels while a request waits (the waiting prompt stays above it).
void BuildPrompts(const PanelContext& p);
// The intro poem over everything while it is typed.
void BuildIntro(const PanelContext& p);
// The settings button at the top right (under the intro and the cover).
void BuildSettingsButton(const PanelContext& p, settings::SettingsManager& settings);
// The settings window with its hooks, the sign-in's music and the window sounds, which are
// returned to watch what is built later.
audio::WindowSounds& BuildSettings(const PanelContext& p, settings::SettingsManager& settings);
// The loading bar and the exit confirmation, topmost.
void BuildLoadingAndExit(const PanelContext& p);

}  // namespace q::scenes::signin
