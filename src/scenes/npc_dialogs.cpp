/*
 * Walks the NPC spots of the maps and, where a spot's role has both a figure and a dialogue
 * config, adds a trigger box and a filled DialogPrefabInfo to that figure. The role ties the
 * sources together: it keys the figures, the configs and the names, and ends the path of the talk
 * button. The HUD must exist before this runs, because the window and the buttons are looked up by
 * path.
 */
#include "scenes/npc_dialogs.hpp"

#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/selectable.hpp"
#include "npc/dialog_file.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc/dialog_target_info.hpp"
#include "scenes/content.hpp"

namespace q::scenes {

namespace {

std::string RoleText(const nlohmann::json& j, const char* key, const std::string& role) {
  if (auto it = j.find(key); it != j.end() && it->is_object())
    return Value(*it, role.c_str(), std::string());
  return {};
}

void AddTrigger(GameObject& npc, const TiledMap& map, const MapObject& spot) {
  const MapObject* trig = map.ById(spot.Int("trigger", -1));
  if (!trig) {
    Log::Error("the NPC " + spot.name + " has no trigger on the map " + map.key);
    return;
  }
  auto& box = npc.AddComponent<BoxCollider2D>();
  box.isTrigger = true;
  box.size = trig->size;
  // The offset is relative to the NPC, so the figure must stand on its spot: a trigger centred at
  // (12, 5) and a spot at (10, 4) give (2, 1).
  box.offset = trig->position - spot.position;
}

}  // namespace

void WireNpcDialogs(Engine& engine, const WorldMaps& maps, const nlohmann::json& values) {
  engine.CreateObject("DialogTargetInfo").AddComponent<DialogTargetInfo>();
  GameObject* window = engine.FindAny("HUD/DialogUI");
  const Sprite playerFace = Picture(Value<std::string>(values, "playerFace", "faces/player.png"));
  const auto configs = values.find("npcDialogs");
  if (configs == values.end() || !configs->is_object()) return;

  for (const TiledMap& map : maps.maps) {
    for (const MapObject* spot : map.OfLayer("NPC")) {
      if (spot->type != "npc") continue;
      const std::string role = spot->String("role", spot->name);
      auto figure = maps.npcs.find(role);
      auto config = configs->find(role);
      // A role without a figure or a config is skipped silently, before any component is added.
      if (figure == maps.npcs.end() || !figure->second || config == configs->end()) continue;
      GameObject& npc = *figure->second;
      AddTrigger(npc, map, *spot);

      auto& info = npc.AddComponent<DialogPrefabInfo>();
      info.dialogFile = dialog::Load(Value<std::string>(*config, "dialogFile", ""));
      info.facePlayer = playerFace;
      info.faceNPC = SpriteAssets::Load(spot->String("face"));
      info.interactiveType = Value<int>(*config, "interactiveType", 0);
      info.dungeonName = Value<std::string>(*config, "dungeonName", "");
      info.npcName = RoleText(values, "npcNames", role);
      info.dialogUI = window;
      GameObject* talk = engine.FindAny("HUD/TalkButtons/" + role);
      info.button = talk;
      // A role without a talk button still gets its dialogue data. The handler tests its handle
      // because the button may outlive the component.
      if (Button* b = talk ? talk->GetComponent<Button>() : nullptr)
        b->onClick.AddListener([npcInfo = Ref<DialogPrefabInfo>(&info)] {
          if (npcInfo) npcInfo->Talk();
        });
    }
  }
}

}  // namespace q::scenes
