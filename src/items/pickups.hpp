#pragma once
// Items lying in the world: walking onto one puts its item into the bag. Only the local
// player picks up; other players' avatars pass over them. The pickup's own object name is the
// name its feed line shows (monster drops name theirs after their template). A pickup the map
// places is given once per character: `taken` (connected by the scene) remembers it.
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class EquipmentOnWorld : public Component {
 public:
  Q_CLONEABLE(EquipmentOnWorld)

  Ref<GameObject> thisEquipment;                         // the equipment template it gives
  FeedWriter feed{"EquipmentOnWorld: the system feed"};  // connected by its maker
  std::string placeID;          // "map/spot" of a pickup the map places; empty for a drop
  std::function<void()> taken;  // once the item is in the bag

  void OnTriggerEnter2D(Collider2D& other) override;
  // Into the lowest empty bag slot; with the bag full the pickup stays where it is.
  void AddNewEquipment();
};

class XuanJingOnWorld : public Component {
 public:
  Q_CLONEABLE(XuanJingOnWorld)

  Ref<GameObject> thisXuanJing;                         // the stone template it gives
  FeedWriter feed{"XuanJingOnWorld: the system feed"};  // connected by its maker
  std::string placeID;          // "map/spot" of a pickup the map places; empty for a drop
  std::function<void()> taken;  // once the pickup is used up

  void OnTriggerEnter2D(Collider2D& other) override;
  // One stone by the stacking rule; the pickup is used up even when there is no room for it.
  void AddNewXuanJing();
};

}  // namespace q
