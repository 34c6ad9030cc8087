/*
 * Puts a settings button on a canvas and, separately, builds the settings manager with its window,
 * music and window sounds on one object. The two functions share no handle: the button looks up
 * the manager's static instance at each click. It can therefore be built before the manager
 * exists.
 */
#include "scenes/signin_settings.hpp"

#include "audio/scene_music.hpp"
#include "audio/window_sounds.hpp"
#include "engine/core/engine.hpp"
#include "scenes/settings_window.hpp"
#include "scenes/style.hpp"
#include "settings/settings_manager.hpp"

namespace q::scenes {

void AddSettingsButton(GameObject& canvas) {
  style::IconButton(canvas, "SettingsButton", ui::Place::At({1, 1}, {-30, -30}, {112, 112}),
                    "icons/settings.png", [] {
                      // Without a manager the click does nothing.
                      if (auto* s = settings::SettingsManager::instance) s->OpenSettings();
                    });
}

audio::WindowSounds& BuildSignInSettings(Engine& engine, GameObject& canvas) {
  GameObject& obj = engine.CreateObject("SettingsManager");
  auto& s = obj.AddComponent<settings::SettingsManager>();
  GameObject& window = BuildSettingsWindow(canvas, s);
  ConnectSettings(s, {&canvas});

  obj.AddComponent<audio::SceneMusic>().wanted = [] { return audio::Music::SignIn; };
  auto& sounds = obj.AddComponent<audio::WindowSounds>();
  sounds.Watch(window);
  return sounds;
}

}  // namespace q::scenes
