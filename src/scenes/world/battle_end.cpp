// The end-of-battle window: the outcome, the experience and the money gained and what the monster
// dropped. It shows a second before the battle window closes and stays about four seconds over
// the map; its button closes it at once.
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

// Makes one bold text that starts empty. The caller either sets a fixed caption through the
// returned reference or keeps it to be filled in later; rich text and wrapping stay at the
// TextOptions defaults.
Text& Line(GameObject& parent, const char* name, const Place& place, float size, Color color,
           TextAnchor align) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = color;
  o.bold = true;
  o.alignment = align;
  return ui::MakeText(parent, name, place, "", o);
}

}  // namespace

// Builds the window once, hidden, and hands it to both the battle system and the manager. The
// battle system must already exist, while the manager in the parts may be null.
void BuildBattleEnd(const WindowContext& w, BattleSystem& battle) {
  Image& window = LacquerPanel(w.canvas, "EndBattleUI", Place::Center({0, 20}, {1000, 640}));
  GameObject& win = window.gameObject();
  ui::MakeImage(win, "Ornament", Place::At({0.5f, 1}, {0, -14}, {760, 198}), Color{1, 1, 1, 1},
                Picture("ui/title_ornament.png"), false);
  Text& title = Line(win, "Title", Place::At({0.5f, 1}, {-10, -74}, {520, 84}), 60, kLight,
                     TextAnchor::MiddleCenter);
  // A caption never changes, so its reference is dropped here. The value beside it starts 160
  // units further right (350 - 190), and the money row repeats both columns 72 units lower.
  Line(win, "ExpLabel", Place::At({0, 1}, {190, -240}, {200, 60}), 38, kGold,
       TextAnchor::MiddleLeft)
      .text = "经验";
  Text& exp = Line(win, "Exp", Place::At({0, 1}, {350, -240}, {460, 60}), 42, kLight,
                   TextAnchor::MiddleLeft);
  Line(win, "MoneyLabel", Place::At({0, 1}, {190, -312}, {200, 60}), 38, kGold,
       TextAnchor::MiddleLeft)
      .text = "金钱";
  Text& money = Line(win, "Money", Place::At({0, 1}, {350, -312}, {460, 60}), 42, kLight,
                     TextAnchor::MiddleLeft);
  Text& reward = Line(win, "Reward", Place::At({0.5f, 1}, {0, -405}, {880, 90}), 32,
                      Color::Bytes(222, 206, 176), TextAnchor::MiddleCenter);
  StyledButton(
      win, "Close", Place::At({0.5f, 0}, {0, 44}, {260, 90}), "确定",
      [manager = Ref<BattleManager>(w.parts.battle)] {
        // The manager may be absent, in which case a click does nothing.
        if (manager) manager->CloseEndBattleUI();
      },
      ButtonKind::Dark, 38);
  win.SetActive(false);

  // Only the texts that differ from battle to battle are handed over.
  battle.endBattleUI = &win;
  battle.title = &title;
  battle.exp = &exp;
  battle.money = &money;
  battle.reward = &reward;
  // The close button passes no window along, so the manager gets its own reference to this one.
  if (BattleManager* m = w.parts.battle) m->endBattleUI = &win;
}

}  // namespace q::scenes::world
