#pragma once
// An equipment item: the component of an item object that lies in a bag, equipment, shop,
// enhancement or trade slot. The values come from its catalogue template; the item builds its
// own description texts every frame.
#include <string>

#include "engine/core/component.hpp"
#include "items/equipment_part.hpp"

namespace q {

class Equipment : public Component {
 public:
  Q_CLONEABLE(Equipment)

  int slotsID = 0;  // bag slot; after a reload an equipped item holds its part's value here
  int shopID = 0;   // index in the shop's list, on the shop's own copies
  int saveID = 0;   // index of the template in the item catalogue
  std::string equipmentName;
  int level = 0;
  int enhancement = 0;
  std::string type;
  std::string occupation;  // shown on weapons only
  int maxDurability = 0;
  int curDurability = 0;  // shown only; nothing wears it down
  int agile = 0;
  int power = 0;
  int wise = 0;
  int damage = 0;
  int health = 0;
  int magic = 0;
  int armor = 0;
  float evation = 0;
  float hitRate = 0;
  float critical = 0;
  int resisitance = 0;
  int boughtPrice = 0;  // copper
  int soldMoney = 0;    // copper
  EquipmentPart equipmentPart = EquipmentPart::Helmets;
  std::string color;  // opening colour tag of the item's texts, closed by "</color>"
  std::string description;
  std::string information;         // built by SetupEquipmentInfo
  std::string previewInformation;  // built by SetUpPreviewInfo: one enhancement level higher

  // Scales the seven integer stats once by the enhancement level the item starts with.
  void Start() override;
  // Rebuilds both texts, so they follow enhancement, durability and stats at once.
  void Update() override;

  void SetUpValueByEnhancement();
  void SetupEquipmentInfo();
  void SetUpPreviewInfo();
  // Bound to the item's button: shows or selects the item in the window it lies in.
  void EquipmentOnClicked();

 private:
  // A copy made of an item that already started must not scale its stats a second time.
  bool valuesScaled = false;
};

}  // namespace q
