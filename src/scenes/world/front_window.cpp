#include "scenes/world/front_window.hpp"

#include <string>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/selectable.hpp"

namespace q::scenes::world {

namespace {
// Each window with the button that closes it, as paths below it ("" : none, it is hidden).
constexpr std::pair<const char*, const char*> kWindows[] = {
    {"HUD/FeedPanel", "Close"},
    {"HUD/ChatWindow", "Close"},
    {"HUD/EquipmentWindow", "Close"},
    {"HUD/TradingWindow", "Close"},
    {"HUD/TradingRequest", "Refuse"},
    {"HUD/Bag", "Close"},
    {"HUD/SellConfirm", "CancelSell"},
    {"HUD/EnhanceWindow", "Close"},
    {"HUD/DialogUI", ""},
    {"HUD/ConfirmDungeonWindow", "Box/RethinkDungeon"},
    {"HUD/Shop", "Close"},
    {"HUD/PurchaseConfirm", "CancelPurchase"},
    {"HUD/SystemMenu", "Close"},
    {"HUD/Settings", "Close"},
    {"HUD/Announcement", "Confirm"},
    {"HUD/ExitPanel", "Box/ExitCancel"},
    {"Battle/EndBattleUI", "Close"},
};

// Drawing order: the canvas's order, then the place among the canvas's children.
std::pair<int, int> DrawKey(const GameObject& window) {
  const GameObject* canvas = window.parent();
  const Canvas* c = canvas ? canvas->GetComponent<Canvas>() : nullptr;
  int index = 0;
  if (canvas)
    for (std::size_t i = 0; i < canvas->children().size(); ++i)
      if (canvas->children()[i].get() == &window) index = static_cast<int>(i);
  return {c ? c->sortingOrder : 0, index};
}
}  // namespace

std::vector<ClosableWindow> ClosableWindows(Engine& engine) {
  std::vector<ClosableWindow> out;
  for (const auto& [path, closer] : kWindows) {
    GameObject* w = engine.FindAny(path);
    if (!w) continue;
    Ref<Button> button;
    if (*closer)
      if (Transform* t = w->transform().Find(closer))
        button = t->gameObject().GetComponent<Button>();
    Ref<GameObject> window = w;
    if (button)
      out.push_back({window, [button] {
                       if (Button* b = button.get(); b && b->isActiveAndEnabled()) b->Press();
                     }});
    else
      out.push_back({window, [window] {
                       if (GameObject* g = window.get()) g->SetActive(false);
                     }});
  }
  return out;
}

const ClosableWindow* FrontWindow(const std::vector<ClosableWindow>& windows) {
  const ClosableWindow* front = nullptr;
  std::pair<int, int> frontKey{};
  for (const ClosableWindow& w : windows) {
    GameObject* g = w.window.get();
    if (!g || !g->activeInHierarchy()) continue;
    auto key = DrawKey(*g);
    if (!front || key > frontKey) {
      front = &w;
      frontKey = key;
    }
  }
  return front;
}

}  // namespace q::scenes::world
