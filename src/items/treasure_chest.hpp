#pragma once
// A stack of treasure chests in a bag slot; opened from the bag's use button.
#include <string>

#include "engine/core/component.hpp"

namespace q {

class Text;

class TreasureChest : public Component {
 public:
  Q_CLONEABLE(TreasureChest)

  int slotsID = 0;          // bag slot of the stack
  int saveID = 0;           // the catalogue id, as the save writes it (chests are not traded)
  std::string information;  // built once at start
  std::string chestName;
  int chestHeld = 0;  // chests in this stack
  Ref<Text> chestHeldText;
  std::string color;  // opening colour tag used in reward lines
  std::string description;

  void Start() override;
  // Shows the stack's count.
  void Update() override;

  void SetUpChestInformation();
  // Bound to the item's button.
  void ChestOnClicked();
};

}  // namespace q
