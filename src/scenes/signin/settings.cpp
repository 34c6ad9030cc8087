// The sign-in's settings: the button at the top right opens the window both scenes share, and
// the sign-in's own music plays.
#include "audio/scene_music.hpp"
#include "audio/window_sounds.hpp"
#include "scenes/settings_window.hpp"
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "settings/settings_manager.hpp"

namespace q::scenes::signin {

void BuildSettingsButton(const PanelContext& p, settings::SettingsManager& s) {
  style::IconButton(p.canvas, "SettingsButton", ui::Place::At({1, 1}, {-30, -30}, {112, 112}),
                    "icons/settings.png", [settings = Ref<settings::SettingsManager>(&s)] {
                      if (settings) settings->OpenSettings();
                    });
}

audio::WindowSounds& BuildSettings(const PanelContext& p, settings::SettingsManager& s) {
  GameObject& obj = s.gameObject();
  GameObject& window = BuildSettingsWindow(p.canvas, s);
  ConnectSettings(s, {&p.canvas});
  obj.AddComponent<audio::SceneMusic>().wanted = [] { return audio::Music::SignIn; };
  auto& sounds = obj.AddComponent<audio::WindowSounds>();
  sounds.Watch(window);
  return sounds;
}

}  // namespace q::scenes::signin
