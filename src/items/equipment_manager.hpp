#pragma once
// The equipment window: one slot per equipment part, the exchange of a bag item with what its
// slot holds, and the stat totals of everything equipped, which the player's stats follow.
//
// The manager sits on an object that is always active, not on the window: the totals must keep
// running while the window is closed.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "items/item_clicks.hpp"
#include "items/slot_model.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Equipment;
class Text;

class EquipmentManager : public Component, public items::EquipmentItemClicks {
 public:
  Q_CLONEABLE(EquipmentManager)

  static EquipmentManager* instance;

  // How often the totals are recomputed, in seconds.
  static constexpr double kSumInterval = 0.5;

  int equipmentID = 0;  // bag slot of the item to equip
  int equipPartID = 0;  // the equipment slot that takes it (its part's value)
  Ref<GameObject> equipmentUI;
  Ref<GameObject> equipmentGrid;  // parent of the slots; its name identifies the window
  Ref<Text> equipmentInfo;
  Ref<GameObject> describeGameObject;
  items::SlotList equipmentSlots;  // index = EquipmentPart value, Helmets 0 .. Weapons 7
  int sumAgile = 0;
  int sumPower = 0;
  int sumWise = 0;
  int sumDamage = 0;
  int sumHP = 0;
  int sumSP = 0;
  int sumArmor = 0;
  float sumEvation = 0;
  float sumHitRate = 0;
  float sumCritical = 0;
  int sumResistance = 0;

  FeedWriter feed{"EquipmentManager: the system feed"};  // connected by the scene

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  // Moves the selected bag item into its equipment slot; what the slot held goes back to the
  // bag slot the item came from.
  void Equip();
  // Recomputes the totals every kSumInterval seconds for as long as the manager is enabled.
  Routine EquipmentSumValue();
  // One recomputation of the totals from the equipped items, in slot order.
  void SumValues();

  // The window: shown with the description of the last equipped item in slot order (when
  // anything is equipped); closing hides the description panel with it.
  void OpenEquipmentWindow();
  void CloseEquipmentWindow();
  // The equipment in slot `part`, or null.
  Equipment* EquippedIn(int part) const;

  // EquipmentItemClicks
  const GameObject* EquipmentGridObject() const override { return equipmentGrid.get(); }
  void SelectForEquipping(int bagSlot, int part) override;
  void ShowEquipped(const std::string& information) override;

 private:
  // The description of the highest occupied slot; false when nothing is equipped.
  bool ShowLastEquipped();
};

}  // namespace q
