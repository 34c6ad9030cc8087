// The save notice ("已自动保存", "已手动保存"), on the notices canvas in the top band.
#include "save/scene/game_sl_manager.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

void BuildSaveNotice(const WindowContext& w, GameSLManager& save) {
  Text& t = PromptBar(w.canvas, "SaveNotice", Place::At({0.5f, 1}, {0, -68}, {480, 52}), "");
  GameObject& obj = t.gameObject();
  // The same dark band as the other notices, so it reads over the bright map.
  if (auto* bar = obj.GetComponent<Image>()) {
    bar->sprite = {};
    bar->color = Color::Bytes(12, 9, 12, 200);
  }
  ui::MakeImage(obj, "Rim", Place::Fill(), Color{1, 1, 1, 1}, Picture("ui/prompt_bar.png"), false)
      .type = Image::Type::Sliced;
  obj.SetActive(false);
  save.savedText = &t;
}

}  // namespace q::scenes::world
