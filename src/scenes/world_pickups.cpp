/*
 * Makes the trigger objects that hand out equipment and stones, and keeps a record of the places
 * an account has already emptied. PlacePickups reads the scene values, passes over the taken
 * places, finds the chest spot and the template, and lets MakePickup build the object before the
 * engine adopts it. The record is a single preferences string per account with one place to a
 * line, parsed by TakenPickups and rewritten whole by RememberTakenPickup. The text "map/spot" is
 * the key throughout, so placeID and the record must keep the same form.
 */
#include "scenes/world_pickups.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "engine/ui/graphic.hpp"
#include "items/equipment.hpp"
#include "items/pickups.hpp"
#include "items/xuan_jing.hpp"

namespace q::scenes {

namespace {
// The 96 px icon drawn three quarters of a tile wide, its lower part on the spot.
constexpr float kIconPixelsPerUnit = 128;
constexpr Vec2 kTriggerSize{0.8f, 0.8f};
}  // namespace

std::unique_ptr<GameObject> MakePickup(GameObject& itemTemplate, FeedWriter::Function feed) {
  const auto* equipment = itemTemplate.GetComponent<Equipment>();
  const auto* stone = itemTemplate.GetComponent<XuanJing>();
  if (!equipment && !stone) return nullptr;
  auto obj =
      std::make_unique<GameObject>(equipment ? equipment->equipmentName : stone->xuanJingName);
  auto& sr = obj->AddComponent<SpriteRenderer>();
  if (const auto* icon = itemTemplate.GetComponent<Image>()) sr.sprite = icon->sprite;
  sr.sprite.pixelsPerUnit = kIconPixelsPerUnit;
  // A 96 px icon is 0.75 units high here, so 0.15 of it lies below the spot and 0.6 above.
  sr.sprite.pivot = {0.5f, 0.2f};
  // Over the figures, trees and roofs that would hide it, under the names above the figures (a
  // drop never lands under the player's: world_drops.cpp).
  sr.SetSortingLayerName("名字");
  sr.sortingOrder = -1;
  auto& box = obj->AddComponent<BoxCollider2D>();
  box.isTrigger = true;
  box.size = kTriggerSize;
  // With the 0.8 height this reaches from 0.2 below the spot to 0.6 above it, about where the icon
  // is drawn.
  box.offset = {0, 0.2f};
  if (equipment) {
    auto& pickup = obj->AddComponent<EquipmentOnWorld>();
    pickup.thisEquipment = &itemTemplate;
    // A null feed leaves the component's own in place until ConnectFeed sets one.
    if (feed) pickup.feed = std::move(feed);
  } else {
    auto& pickup = obj->AddComponent<XuanJingOnWorld>();
    pickup.thisXuanJing = &itemTemplate;
    if (feed) pickup.feed = std::move(feed);
  }
  return obj;
}

std::vector<Ref<GameObject>> PlacePickups(Engine& engine, const WorldMaps& maps,
                                          const items::TemplateList& templates,
                                          const nlohmann::json& values,
                                          const std::set<std::string>& taken) {
  std::vector<Ref<GameObject>> placed;
  auto list = values.find("pickups");
  if (list == values.end() || !list->is_array()) return placed;
  GameObject& group = engine.CreateObject("Pickups");
  for (const auto& entry : *list) {
    const std::string map = entry.value("map", ""), spot = entry.value("spot", "");
    const int id = entry.value("item", -1);
    const std::string place = map + "/" + spot;
    // Tested before the lookups, so a taken place is passed over without an error even if its spot
    // has since left the map.
    if (taken.contains(place)) continue;
    const TiledMap* tiled = nullptr;
    for (const auto& m : maps.maps)
      if (m.key == map) tiled = &m;
    const MapObject* spotObject = nullptr;
    if (tiled)
      for (const MapObject* o : tiled->OfLayer("宝箱"))
        if (o->name == spot) spotObject = o;
    GameObject* tmpl = items::TemplateAt(templates, id);
    auto pickup = tmpl ? MakePickup(*tmpl, nullptr) : nullptr;
    if (!spotObject || !pickup) {
      Log::Error("pickup " + entry.dump() + ": " +
                 (!spotObject ? "no such chest spot" : "not an equipment or stone item"));
      continue;
    }
    pickup->transform().SetLocalPosition(Vec3(spotObject->position));
    if (auto* e = pickup->GetComponent<EquipmentOnWorld>()) e->placeID = place;
    if (auto* x = pickup->GetComponent<XuanJingOnWorld>()) x->placeID = place;
    placed.emplace_back(&engine.Adopt(std::move(pickup), &group.transform()));
  }
  return placed;
}

namespace {
constexpr std::string_view kTakenKey = "拾取过的物品:";
}  // namespace

std::set<std::string> TakenPickups(std::string_view account) {
  std::set<std::string> places;
  const std::string kept = PlayerPrefs::GetString(std::string(kTakenKey) + std::string(account));
  std::size_t start = 0;
  // For "a/1\nb/2" the first pass ends at 3 and the next starts at 4, where no newline is found
  // and the end of the text closes the last place. Empty lines are dropped.
  while (start < kept.size()) {
    std::size_t end = kept.find('\n', start);
    if (end == std::string::npos) end = kept.size();
    if (end > start) places.emplace(kept.substr(start, end - start));
    start = end + 1;
  }
  return places;
}

void RememberTakenPickup(std::string_view account, std::string_view place) {
  std::set<std::string> places = TakenPickups(account);
  // A place already known needs no write.
  if (!places.emplace(place).second) return;
  std::string kept;
  for (const std::string& p : places) kept += p + "\n";
  PlayerPrefs::SetString(std::string(kTakenKey) + std::string(account), kept);
}

}  // namespace q::scenes
