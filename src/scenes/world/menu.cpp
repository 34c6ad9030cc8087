// The round buttons at the top right and the game menu they open: the stats panel on the left,
// the actions on the right (the moving mode and the title are switched in the settings).
#include <functional>

#include "save/scene/game_sl_manager.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "settings/settings_manager.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

void BuildMenu(const WindowContext& w) {
  UIManager& m = w.ui;
  IconButton(w.canvas, "MenuButton", Place::At({1, 1}, {-30, -30}, {112, 112}), "icons/menu.png",
             [&m] { m.SystemMenuClicked(); });
  // The world map is not drawn yet: its button asks the player to wait.
  IconButton(w.canvas, "MapButton", Place::At({1, 1}, {-160, -30}, {112, 112}), "icons/map.png",
             [&m] { m.PleaseWaitBtn(); });

  // Lower than the centre: clear of the round buttons and of the notices in the top band.
  Image& menu = LacquerPanel(w.canvas, "SystemMenu", Place::Center({0, -60}, {1180, 820}));
  GameObject& mp = menu.gameObject();
  Heading(mp, "Header", Place::At({0.5f, 1}, {0, -65}, {900, 70}), "江湖行囊");
  ui::TextOptions statOpt;
  statOpt.fontSize = 28;
  statOpt.color = kLight;
  statOpt.alignment = TextAnchor::UpperLeft;
  Text& stats =
      ui::MakeText(mp, "PlayerStats", Place::At({0, 1}, {80, -120}, {520, 600}), "", statOpt);
  struct Action {
    const char* name;
    const char* label;
    std::function<void()> fn;
    ButtonKind kind;
  };
  float y = -140;
  for (Action a :
       {Action{"SettingsButton", "游戏设置",
               [settings = Ref<settings::SettingsManager>(w.parts.settings)] {
                 if (settings) settings->OpenSettings();
               },
               ButtonKind::Jade},
        Action{"StuckButton", "脱离卡死", [&m] { m.PlayerGetStuck(); }, ButtonKind::Dark},
        Action{"ChestButton", "宝箱消息", [&m] { m.GotChestTextBtn(); }, ButtonKind::Dark},
        Action{"SaveButton", "保存游戏",
               [save = Ref<GameSLManager>(w.parts.save)] {
                 if (save) save->SaveManually();
               },
               ButtonKind::Jade},
        Action{"ExitButton", "退出游戏", [&m] { m.AskToExit(); }, ButtonKind::Red}}) {
    StyledButton(mp, a.name, Place::At({1, 1}, {-90, y}, {400, 86}), a.label, a.fn, a.kind, 36);
    y -= 96;
  }
  StyledButton(
      mp, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭",
      [&m] { m.SystemMenuClicked(); }, ButtonKind::Dark, 34);
  mp.SetActive(false);

  m.systemMenu = &mp;
  m.playerStatsText = &stats;
}

}  // namespace q::scenes::world
