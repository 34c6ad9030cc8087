/*
 * Hands an item to the bag when the local player's collider enters a pickup. The trigger only
 * filters who touched it; the add method then checks bag and template, stores the item, reports to
 * the feed, destroys the pickup and calls its callback. Equipment and stones part ways when there
 * is no room.
 */
#include "items/pickups.hpp"

#include "audio/play.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/xuan_jing.hpp"
#include "session/session.hpp"

namespace q {

namespace {

constexpr std::string_view kBagFull = "\n[系]背包已满。";

}  // namespace

void EquipmentOnWorld::OnTriggerEnter2D(Collider2D& other) {
  if (IsLocalPlayer(other.gameObject())) AddNewEquipment();
}

void EquipmentOnWorld::AddNewEquipment() {
  InventoryManager* bag = InventoryManager::instance;
  const Equipment* item = thisEquipment ? thisEquipment->GetComponent<Equipment>() : nullptr;
  // Destruction waits for the end of the frame, so without the pending check a second trigger
  // before then would give the item twice.
  if (!bag || !item || gameObject().destroyPending()) return;
  if (!bag->AddEquipment(*thisEquipment, item->equipmentName)) {
    feed(kBagFull);
    return;
  }
  feed("\n[系]获得 " + item->color + gameObject().name + "</color>");
  audio::Play(audio::Cue::Pickup);
  Engine::Current().Destroy(gameObject());
  if (taken) taken();
}

void XuanJingOnWorld::OnTriggerEnter2D(Collider2D& other) {
  if (IsLocalPlayer(other.gameObject())) AddNewXuanJing();
}

void XuanJingOnWorld::AddNewXuanJing() {
  InventoryManager* bag = InventoryManager::instance;
  const XuanJing* stone = thisXuanJing ? thisXuanJing->GetComponent<XuanJing>() : nullptr;
  if (!bag || !stone || gameObject().destroyPending()) return;
  // This branch does not return: a full bag still leads to the destruction and the callback below,
  // unlike for equipment.
  if (bag->AddXuanJing(*thisXuanJing) == InventoryManager::XuanJingAdded::SlotsFull) {
    Log::Info("背包已满。");
    feed(kBagFull);
  } else {
    feed("\n[系]获得 " + stone->color + gameObject().name + "</color>×1");
    audio::Play(audio::Cue::Pickup);
  }
  bag->ShowXuanJingInBag();
  Engine::Current().Destroy(gameObject());
  if (taken) taken();
}

}  // namespace q
