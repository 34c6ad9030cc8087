// The timed notices. They lie on a canvas above every window, so a notice that comes with the
// loading bar (stuck recovery) is read over the loading panel. The two short notices sit in the
// band at the top centre, where no window reaches: the open game menu starts just below it.
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

// A prompt bar that reads over the bright map as well: a dark band under the bar's gold rims.
Text& Notice(GameObject& canvas, const char* name, const Place& place) {
  Text& t = PromptBar(canvas, name, place, "");
  GameObject& obj = t.gameObject();
  if (auto* bar = obj.GetComponent<Image>()) {
    bar->sprite = {};
    bar->color = Color::Bytes(12, 9, 12, 200);
  }
  ui::MakeImage(obj, "Rim", Place::Fill(), Color{1, 1, 1, 1}, Picture("ui/prompt_bar.png"), false)
      .type = Image::Type::Sliced;
  obj.SetActive(false);
  return t;
}

}  // namespace

void BuildNotices(const WindowContext& w) {
  Text& title = Notice(w.canvas, "TitleNotice", Place::At({0.5f, 1}, {0, -10}, {600, 52}));
  Text& stuck = Notice(w.canvas, "StuckNotice", Place::At({0.5f, 1}, {0, -68}, {480, 52}));
  // In the title notice's place, which only the open menu's buttons bring up: a notice comes
  // from the game (a battle, the dungeon's clock) while the menu is closed.
  Text& notice = Notice(w.canvas, "Notice", Place::At({0.5f, 1}, {0, -10}, {600, 52}));
  notice.bold = true;
  notice.color = kGold;
  Text& wait = PromptBar(w.canvas, "PleaseWait", Place::Center({0, 0}, {520, 90}), "请稍候……");
  wait.gameObject().SetActive(false);

  Image& chest = PaperPanel(w.canvas, "ChestPanel", Place::Center({0, 60}, {760, 300}));
  ui::TextOptions chestOpt;
  chestOpt.fontSize = 40;
  chestOpt.color = kPaperText;
  Text& chestText = ui::MakeText(chest.gameObject(), "ChestText", Place::Fill(50, 40, 50, 40),
                                 "还没有领取过宝箱。", chestOpt);
  chest.gameObject().SetActive(false);

  w.ui.changeTitleText = &title;
  w.ui.noticeText = &notice;
  w.ui.disengageStuckText = &stuck;
  w.ui.pleaseWait = &wait.gameObject();
  w.ui.gotChestText = &chestText;
}

}  // namespace q::scenes::world
