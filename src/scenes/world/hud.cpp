// The world HUD: two canvases, the windows in drawing order.
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

namespace {
// Notices lie above every window of the HUD canvas.
constexpr int kHudOrder = 10;
constexpr int kNoticeOrder = 20;
// The battle covers the HUD; notices stay above it.
constexpr int kBattleOrder = 15;
}  // namespace

void BuildHud(UIManager& ui, const nlohmann::json& values) {
  const WindowContext hud{style::Canvas("HUD", kHudOrder), ui, values};
  BuildControls(hud);
  BuildStatus(hud);
  BuildFeed(hud);
  BuildMenu(hud);
  BuildAnnouncement(hud);
  BuildOverlays(hud);
  const WindowContext battle{style::Canvas("Battle", kBattleOrder), ui, values};
  BuildBattleEnd(battle, BuildBattle(battle));
  BuildNotices({style::Canvas("Notices", kNoticeOrder), ui, values});
}

}  // namespace q::scenes::world
