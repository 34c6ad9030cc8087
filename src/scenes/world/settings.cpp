// The settings window over the game menu. The moving mode and the title it sets are the HUD's
// own: the window switches them as the menu's handlers do, and what the player chose last time
// holds from the start, quietly.
#include "scenes/settings_window.hpp"
#include "scenes/world/windows.hpp"
#include "settings/settings_manager.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

void BuildSettings(const WindowContext& w, settings::SettingsManager& s) {
  BuildSettingsWindow(w.canvas, s);
  UIManager& m = w.ui;
  using Mode = UIManager::MovingMode;
  if (s.settings.movingMode) {
    m.movingMode = static_cast<Mode>(*s.settings.movingMode);
    if (m.movingCircle) m.movingCircle->SetActive(m.movingMode == Mode::Joystick);
    if (m.movingButton) m.movingButton->SetActive(m.movingMode == Mode::DirectionButtons);
  }
  if (s.settings.titleStats) m.titleStats = *s.settings.titleStats;
  s.movingModeNow = [&m] { return static_cast<int>(m.movingMode); };
  s.applyMovingMode = [&m](int mode) {
    if (static_cast<int>(m.movingMode) != mode) m.SwitchMovingMode();
  };
  s.titleNow = [&m] { return m.titleStats; };
  s.applyTitle = [&m](const std::string& title) {
    if (m.titleStats == title) return;
    if (title == "money")
      m.TitleMoneyBtn();
    else
      m.TitleLevelBtn();
  };
}

}  // namespace q::scenes::world
