// The dungeon's windows: the countdown of a stay at the top right, under the round buttons, and
// the confirmation that asks before entering the dungeon (at the keeper) or leaving it early (at
// the exit), above the dialogue window whose text goes with the question. The activity
// keeper's daily-reward button also shows the chest panel, which names the chest handed out.
#include "npc/dialog_system.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

Text& CountDownBar(GameObject& canvas) {
  Text& t = PromptBar(canvas, "DungeonCountDown", Place::At({1, 1}, {-30, -160}, {380, 62}), "");
  GameObject& obj = t.gameObject();
  // Dark under the gold rims, so that it reads over the dungeon's bright floor as well.
  if (auto* bar = obj.GetComponent<Image>()) {
    bar->sprite = {};
    bar->color = Color::Bytes(12, 9, 12, 200);
  }
  ui::MakeImage(obj, "Rim", Place::Fill(), Color{1, 1, 1, 1}, Picture("ui/prompt_bar.png"), false)
      .type = Image::Type::Sliced;
  t.fontSize = 34;
  t.color = kGold;
  t.bold = true;
  t.richText = false;
  obj.SetActive(false);
  return t;
}

}  // namespace

void BuildDungeonWindows(const WindowContext& w, EnterDungeon& dungeon) {
  Text& countDown = CountDownBar(w.canvas);

  // Light enough to read the dialogue window's text under it.
  Image& window = Dimmer(w.canvas, "ConfirmDungeonWindow", Color::Bytes(8, 10, 16, 110));
  GameObject& wo = window.gameObject();
  Image& box = PaperPanel(wo, "Box", Place::Center({0, 150}, {760, 340}));
  GameObject& bo = box.gameObject();
  ui::TextOptions ask;
  ask.fontSize = 46;
  ask.color = kPaperText;
  ask.bold = true;
  Text& question = ui::MakeText(bo, "ConfirmDungeonWindowText",
                                Place::At({0.5f, 1}, {0, -70}, {660, 110}), "确认进入", ask);
  const Place confirmPlace = Place::At({0.5f, 0}, {-150, 60}, {260, 96});
  StyledButton(
      bo, "ConfirmEnterDungeon", confirmPlace, "进入", [&dungeon] { dungeon.ConfirmDungeon(); },
      ButtonKind::Red);
  // The exit binds its own handler to this one (LeaveDungeon).
  StyledButton(bo, "ConfirmLeaveDungeon", confirmPlace, "离开", {}, ButtonKind::Red)
      .gameObject()
      .SetActive(false);
  StyledButton(
      bo, "RethinkDungeon", Place::At({0.5f, 0}, {150, 60}, {260, 96}), "再想想",
      [&dungeon] { dungeon.RethinkDungeon(); }, ButtonKind::Dark);
  wo.SetActive(false);

  GameObject* dialogUI = w.canvas.FindChild("DialogUI");
  dungeon.dialogUI = dialogUI;
  dungeon.countDownText = &countDown;
  dungeon.confirmDungeonWindow = &wo;
  dungeon.confirmDungeonWindowText = &question;

  // The daily chest's text shows on the chest panel as the reward is handed out.
  DialogSystem* dialog = dialogUI ? dialogUI->GetComponent<DialogSystem>() : nullptr;
  if (dialog && dialog->dailyRewardsBtn)
    dialog->dailyRewardsBtn->onClick.AddListener([&ui = w.ui] { ui.GotChestTextBtn(); });
}

}  // namespace q::scenes::world
