#pragma once
// The sign-in's settings and sound: the settings button at the top right, the settings window
// above every panel, the sign-in's music and the window sounds.
namespace q {
class Engine;
class GameObject;
}  // namespace q

namespace q::scenes {

// The button; it opens the window of the scene's settings manager.
void AddSettingsButton(GameObject& canvas);
// The manager and its window, last on the canvas so that the window lies above the rest.
void BuildSignInSettings(Engine& engine, GameObject& canvas);

}  // namespace q::scenes
