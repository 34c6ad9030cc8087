#pragma once
// The sign-in's settings and sound: the settings button at the top right, the settings window
// above the panels (the loading and exit panels lie above it), the sign-in's music and the
// window sounds.
namespace q {
class Engine;
class GameObject;
}  // namespace q
namespace q::audio {
class WindowSounds;
}

namespace q::scenes {

// The button; it opens the window of the scene's settings manager.
void AddSettingsButton(GameObject& canvas);
// The manager and its window; the returned sounds watch the window (and whatever else the scene
// hands them).
audio::WindowSounds& BuildSignInSettings(Engine& engine, GameObject& canvas);

}  // namespace q::scenes
