// Every place the player is put down (the birth point, the town and the square, each map exit's
// arrival point, the dungeon): at every screen shape, with the camera in its bounds there, the
// player's figure, with the name and title above it, lies on the screen, clear of the HUD's panels
// and buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/world_label.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/labels/name_label_spacing.hpp"
#include "world/map_exit/move_to_next_map.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

// Puts the player at each arrival point of the world scene, for each screen size, and compares the
// figure's rectangle with the HUD's. The points come partly from the UI manager and partly from a
// search of the scene for exits and dungeon entries. For each one the player is moved, the camera
// gets the bounds that belong to the place, frames run, and only then is anything measured. The
// figure is known in world units and the panels in canvas units, so the figure is taken through
// the camera and the canvas scale first.
struct Screen {
  int width, height;
};

// One place to put the player, with the two markers that bound the camera there. The name only
// labels failures.
struct Arrival {
  std::string name;
  Ref<GameObject> at, cameraMax, cameraMin;
};

// Goes depth first, an object before its children, and adds to the list without clearing it, so
// one list can gather from several roots.
template <class T>
void FindAll(GameObject& obj, std::vector<T*>& out) {
  if (auto* c = obj.GetComponent<T>()) out.push_back(c);
  for (const auto& child : obj.children()) FindAll(*child, out);
}

// Sharing an edge is not overlapping: a box from x 0 to 10 and one that starts at 10 are clear of
// each other.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct WorldArrivals : ::testing::TestWithParam<Screen> {
  WorldScene world;

  // The scene is already built when this body runs, so the closing frame is what lets the new
  // screen size and the changed objects take effect.
  WorldArrivals() {
    world.engine.input().screenWidth = GetParam().width;
    world.engine.input().screenHeight = GetParam().height;
    // The summary as it is in play, with lines in it.
    UIManager::instance->announcement->SetActive(false);
    world.Object("HUD/ChatSummary/SmallChannelText").GetComponent<Text>()->text =
        "[世]甲：江湖我来了";
    world.Frame();
  }

  // Exits and dungeon entries are found by their component, so one added to the scene is tested
  // without a change here.
  std::vector<Arrival> Arrivals() {
    const UIManager& ui = *UIManager::instance;
    std::vector<Arrival> out = {
        {"birth point", ui.birthPoint, ui.cameraMaxPosition, ui.cameraMinPosition},
        {"town", ui.playerPosition, ui.cameraMaxPosition, ui.cameraMinPosition},
        {"square", ui.squarePlayerPosition, ui.squareCameraMaxPosition, ui.squareCameraMinPosition},
    };
    std::vector<MoveToNextMap*> exits;
    std::vector<EnterDungeon*> dungeons;
    for (const auto& root : world.engine.roots()) {
      FindAll(*root, exits);
      FindAll(*root, dungeons);
    }
    for (MoveToNextMap* e : exits)
      out.push_back({"exit " + e->gameObject().name, e->playerPosition, e->cameraMaxPosition,
                     e->cameraMinPosition});
    for (EnterDungeon* d : dungeons)
      out.push_back({"dungeon", d->playerPosition, d->cameraMaxPosition, d->cameraMinPosition});
    return out;
  }

  // The figure's picture with its labels, as the HUD canvas sees it.
  Rect FigureOnCanvas() {
    GameObject& player = world.Player();
    Rect bounds;
    EXPECT_TRUE(player.GetComponent<SpriteRenderer>()->WorldBounds(bounds));
    for (const auto& child : player.children())
      if (const auto* label = child->GetComponent<WorldLabel>()) {
        const Rect band = NameLabelSpacing::BandOf(*label);
        // All four edges are worked out before the bounds are overwritten, since each is read from
        // them. A figure {0, 0, 2, 2} with a label {-1, 2, 4, 1} gives edges -1, 0, 3 and 3, so
        // {-1, 0, 4, 3}.
        const float x0 = std::min(bounds.x, band.x), y0 = std::min(bounds.y, band.y);
        const float x1 = std::max(bounds.x + bounds.w, band.x + band.w);
        const float y1 = std::max(bounds.y + bounds.h, band.y + band.h);
        bounds = {x0, y0, x1 - x0, y1 - y0};
      }
    const Camera& camera = *world.Object("Main Camera").GetComponent<Camera>();
    // Two opposite corners are enough as long as the camera is not turned.
    const Vec3 lo = camera.WorldToScreenPoint({bounds.x, bounds.y, 0});
    const Vec3 hi = camera.WorldToScreenPoint({bounds.x + bounds.w, bounds.y + bounds.h, 0});
    // Screen pixels divided by the scale are canvas units: at a scale of 2, 300 px are 150 units.
    const float scale = ui::ScreenScaleOf(world.Object("HUD"));
    return {lo.x / scale, lo.y / scale, (hi.x - lo.x) / scale, (hi.y - lo.y) / scale};
  }
};

TEST_P(WorldArrivals, ThePlayerArrivesClearOfTheHud) {
  const char* panels[] = {"HUD/Status",      "HUD/ChatSummary",     "HUD/SmallFeed",
                          "HUD/FeedButton",  "HUD/MovingButton",    "HUD/MenuButton",
                          "HUD/MapButton",   "HUD/BagButton",       "HUD/EquipmentButton",
                          "HUD/TalkButtons", "HUD/DungeonCountDown"};
  const std::vector<Arrival> arrivals = Arrivals();
  // Three places are fixed, so the search has to add at least three more; a search that finds
  // nothing cannot pass.
  ASSERT_GE(arrivals.size(), 6u);
  for (const Arrival& a : arrivals) {
    SCOPED_TRACE(a.name);
    ASSERT_TRUE(a.at && a.cameraMax && a.cameraMin);
    world.Player().transform().SetPosition(a.at->transform().position());
    world.Object("Main Camera").GetComponent<PlayerCamera>()->SetBounds(a.cameraMax, a.cameraMin);
    // The camera and the labels are measured below, so frames must run between the move and the
    // measuring.
    world.Frame();
    world.Frame();
    const Rect figure = FigureOnCanvas();
    const Rect screen = ui::FrameOf(world.Object("HUD")).CanvasRect();
    EXPECT_TRUE(figure.x >= screen.x && figure.y >= screen.y &&
                figure.x + figure.w <= screen.x + screen.w &&
                figure.y + figure.h <= screen.y + screen.h)
        << "off the screen at " << figure.x << "," << figure.y;
    for (const char* panel : panels)
      EXPECT_FALSE(Overlap(figure, ui::FrameOf(world.Object(panel)).CanvasRect()))
          << panel << " over the figure at " << figure.x << "," << figure.y;
  }
}

// From 4:3 (960x720) through 16:9 to 20:9 (2400x1080).
INSTANTIATE_TEST_SUITE_P(Screens, WorldArrivals,
                         ::testing::Values(Screen{960, 720}, Screen{1024, 768}, Screen{1280, 720},
                                           Screen{1560, 720}, Screen{2400, 1080},
                                           Screen{2560, 1440}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           // Test names may hold only letters, digits and underscores, hence the
                           // "x" between the sizes.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace q::testing
