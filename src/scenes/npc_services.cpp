/*
 * Sets up the dungeon's entry and exit and the daily chests in two steps, one on each side of
 * building the HUD. BuildNpcServices creates the managers and leaves them in `parts`;
 * WireDungeonExit later takes the EnterDungeon from there and copies its window references into
 * the exit. The second step therefore needs the first, and needs the dialogue and confirmation
 * windows to be in place by then.
 */
#include "scenes/npc_services.hpp"

#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/selectable.hpp"
#include "items/treasure_chest.hpp"
#include "npc/daily_rewards/daily_rewards.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "npc/dungeon/leave_dungeon.hpp"
#include "scenes/content.hpp"

namespace q::scenes {

namespace {

constexpr const char* kDungeon = "dungeon";
// Path prefix of the buttons in the confirmation window; it has to follow the object names the HUD
// uses, as ButtonAt gives null for a path it cannot find.
constexpr const char* kConfirmBox = "HUD/ConfirmDungeonWindow/Box/";

// The result points into `maps`, so it is valid only as long as that list is unchanged; null when
// no map has the key.
const TiledMap* MapOf(const WorldMaps& maps, const std::string& key) {
  for (const auto& m : maps.maps)
    if (m.key == key) return &m;
  return nullptr;
}

Button* ButtonAt(Engine& engine, const std::string& path) {
  GameObject* obj = engine.FindAny(path);
  return obj ? obj->GetComponent<Button>() : nullptr;
}

}  // namespace

void BuildNpcServices(Engine& engine, const WorldMaps& maps, WorldParts& parts,
                      const nlohmann::json& values) {
  auto& dungeon = engine.CreateObject("EnterDungeon").AddComponent<EnterDungeon>();
  parts.dungeon = &dungeon;
  dungeon.playerPosition = maps.Marker(kDungeon, "dungeon_entry");
  dungeon.revivePlace = maps.Marker(kDungeon, "dungeon_revive");
  dungeon.cameraMaxPosition = maps.Marker(kDungeon, "camera_max");
  dungeon.cameraMinPosition = maps.Marker(kDungeon, "camera_min");

  auto& rewards = engine.CreateObject("DailyRewards").AddComponent<DailyRewards>();
  parts.dailyRewards = &rewards;
  // The list is read as a whole: one entry that is not a number, such as a text, makes Value
  // return the empty fallback, and no chest is added. A number without a chest template is logged
  // and skipped alone.
  for (int id : Value<std::vector<int>>(values, "dailyChests", {})) {
    if (GameObject* chest = items::TemplateWith<TreasureChest>(parts.templates, id))
      rewards.chest.emplace_back(chest);
    else
      Log::Error("dailyChests: the catalogue has no chest " + std::to_string(id));
  }
}

void WireDungeonExit(Engine& engine, const WorldMaps& maps, const WorldParts& parts) {
  const TiledMap* map = MapOf(maps, kDungeon);
  const MapObject* rect = map ? map->Find("dungeon_exit") : nullptr;
  EnterDungeon* dungeon = parts.dungeon;
  // Checked before the object is created, so a failure leaves no half-built exit in the scene.
  if (!rect || !dungeon) {
    Log::Error("the dungeon has no exit");
    return;
  }
  GameObject& obj = engine.CreateObject("DungeonExit");
  obj.transform().SetPosition(Vec3(rect->position));
  auto& box = obj.AddComponent<BoxCollider2D>();
  box.isTrigger = true;
  box.size = rect->size;

  auto& exit = obj.AddComponent<LeaveDungeon>();
  if (DialogSystem* window =
          dungeon->dialogUI ? dungeon->dialogUI->GetComponent<DialogSystem>() : nullptr)
    exit.textLabel = window->textLabel;
  // Leaving uses the same confirmation window and text as entering, which is why the exit is given
  // both of the window's buttons.
  exit.confirmLeaveDungeonWindow = dungeon->confirmDungeonWindow;
  exit.confirmLeaveDungeonWindowText = dungeon->confirmDungeonWindowText;
  exit.confirmEnterDungeonBtn = ButtonAt(engine, std::string(kConfirmBox) + "ConfirmEnterDungeon");
  exit.confirmLeaveDungeonBtn = ButtonAt(engine, std::string(kConfirmBox) + "ConfirmLeaveDungeon");
  // Only the leave button is bound here. The listener holds a Ref and tests it at the click,
  // because the button may outlast the exit object.
  if (exit.confirmLeaveDungeonBtn)
    exit.confirmLeaveDungeonBtn->onClick.AddListener([leave = Ref<LeaveDungeon>(&exit)] {
      if (leave) leave->ConfirmLeaveDungeon();
    });
}

}  // namespace q::scenes
