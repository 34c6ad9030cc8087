/*
 * Turns a fixed table of paths into a list of windows, each paired with a closing action. A window
 * with a usable close button is closed by pressing it, so that button's own handlers run; one
 * without is just hidden. The actions hold Refs and check them at call time, not when the list is
 * built.
 */
#include "scenes/world/front_window.hpp"

#include <string>
#include <utility>

#include "engine/core/engine.hpp"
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
    {"HUD/EndBattleUI", "Close"},
};

}  // namespace

std::vector<ClosableWindow> ClosableWindows(Engine& engine) {
  std::vector<ClosableWindow> out;
  for (const auto& [path, closer] : kWindows) {
    GameObject* w = engine.FindAny(path);
    if (!w) continue;
    Ref<Button> button;
    // An empty path, as for "HUD/DialogUI", or one that finds no button leaves the Ref empty,
    // which selects plain hiding below.
    if (*closer)
      if (Transform* t = w->transform().Find(closer))
        button = t->gameObject().GetComponent<Button>();
    Ref<GameObject> window = w;
    if (button)
      out.push_back({window, [button] {
                       // While the button is inactive or disabled this does nothing; it doesn't
                       // fall back to hiding the window.
                       if (Button* b = button.get(); b && b->isActiveAndEnabled()) b->Press();
                     }});
    else
      out.push_back({window, [window] {
                       if (GameObject* g = window.get()) g->SetActive(false);
                     }});
  }
  return out;
}

}  // namespace q::scenes::world
