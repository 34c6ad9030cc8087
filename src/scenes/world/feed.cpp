// The system feed: the small view at the bottom, the button beside it, and the panel with the
// large view that the button opens.
#include <memory>

#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

Text& FeedView(GameObject& parent, const char* name, const Place& place, float size) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = kLight;
  o.alignment = TextAnchor::UpperLeft;
  ScrollText& s = ui::MakeScrollText(parent, name, place, true, o);
  return *s.gameObject().GetComponent<Text>();
}

}  // namespace

void BuildFeed(const WindowContext& w) {
  // Right of the direction buttons (which end 510 in from the left edge), its button first; the
  // chat summary takes the rest of the bottom band at the right.
  Image& smallBack = ui::MakeImage(w.canvas, "SmallFeed", Place::At({0, 0}, {650, 20}, {600, 180}),
                                   Color::Bytes(10, 12, 18, 80), {}, true);
  Text& small = FeedView(smallBack.gameObject(), "SmallChannel", Place::Fill(16, 10, 16, 10), 28);
  // The feed button lies below the panel it opens, so the open panel covers it.
  auto panelRef = std::make_shared<Ref<GameObject>>();
  IconButton(w.canvas, "FeedButton", Place::At({0, 0}, {530, 24}, {100, 100}), "icons/chat.png",
             [panelRef] {
               if (GameObject* p = panelRef->get()) p->SetActive(!p->activeSelf());
             });
  // Lower than the centre: clear of the HUD's top-right buttons.
  Image& panel = LacquerPanel(w.canvas, "FeedPanel", Place::Center({0, -60}, {1240, 800}));
  GameObject* panelObj = &panel.gameObject();
  *panelRef = panelObj;
  Heading(*panelObj, "Header", Place::At({0.5f, 1}, {0, -60}, {900, 70}), "系统消息");
  Text& large = FeedView(*panelObj, "SystemChannel", Place::Fill(60, 60, 60, 110), 32);
  StyledButton(
      *panelObj, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭",
      [panelObj] { panelObj->SetActive(false); }, ButtonKind::Dark, 34);
  panelObj->SetActive(false);

  w.ui.systemChannel = &large;
  w.ui.smallChannel = &small;
  // Both views open with the scene's own welcome line.
  small.text = large.text = Value<std::string>(w.values, "feedWelcome", "");
}

}  // namespace q::scenes::world
