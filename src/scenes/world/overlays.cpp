// The full-screen layers over the HUD: the off-line panel, the loading panel and the exit
// confirmation, the last lying uppermost.
#include <memory>

#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

void BuildOverlays(const WindowContext& w) {
  UIManager& m = w.ui;
  Image& offline = Dimmer(w.canvas, "OffLine");
  Heading(offline.gameObject(), "Text", Place::Center({0, 0}, {1200, 100}), "与江湖失去联系……", 56);
  offline.gameObject().SetActive(false);

  Slider& bar = LoadingPanel(w.canvas, "加载中……");

  // The cancel handler is handed to ExitPanel before the panel exists, so it shares this empty
  // reference, which is filled in once the call returns.
  auto exitRef = std::make_shared<Ref<GameObject>>();
  GameObject& exit = ExitPanel(
      w.canvas, "确定要离开江湖吗？", [&m] { m.ExitGameBtnOnClicked(); },
      [exitRef] {
        if (GameObject* e = exitRef->get()) e->SetActive(false);
      });
  *exitRef = &exit;
  ui::TextOptions noteOpt;
  noteOpt.fontSize = 30;
  noteOpt.color = kPaperText;
  // Without a child "Box" the note hangs on the panel itself; either way it is hidden along with
  // the panel.
  GameObject* box = exit.FindChild("Box");
  Text& note =
      ui::MakeText(box ? *box : exit, "DungeonNote", Place::At({0.5f, 1}, {0, -215}, {660, 80}),
                   "身在副本中，今天这次进入已经用掉，退出后不会退回。", noteOpt);
  note.gameObject().SetActive(false);

  m.offLine = &offline.gameObject();
  m.loadingSlider = &bar;
  // StackWindows builds the Esc action of "ExitPanel" from this handle, so it must be set before
  // the windows are registered; while null, that action stays empty.
  m.ExitGameUI = &exit;
  m.exitInDungeonNote = &note.gameObject();
}

}  // namespace q::scenes::world
