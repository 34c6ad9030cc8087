#pragma once
// An enhancement stone stack (玄晶): the component of a stone item object in a stone slot, an
// enhancement slot, the shop, or a display copy in the bag. Stones of equal level are one kind.
#include <string>

#include "engine/core/component.hpp"

namespace q {

class Text;

class XuanJing : public Component {
 public:
  Q_CLONEABLE(XuanJing)

  int xuanJingSlotsID = 0;  // stone slot of the stack
  int shopID = 0;           // index in the shop's list, on the shop's own copies
  int saveID = 0;           // index of the template in the item catalogue

 private:
  std::string information;  // built once at start

 public:
  std::string xuanJingName;
  int xuanJingLevel = 0;  // sets the enhancement success rate; equal levels stack
  int xuanJingHeld = 0;   // stones in this stack
  Ref<Text> xuanJingHeldText;
  int boughtPrice = 0;  // copper
  int soldMoney = 0;    // copper; stones are never offered for sale
  std::string color;    // opening colour tag before the name in feed and shop lines
  std::string description;

  const std::string& Information() const { return information; }

  void Start() override;
  // Shows the stack's count.
  void Update() override;

  void SetUpXuanJingInformation();
  // Bound to the item's button.
  void XuanJingOnClicked();
};

}  // namespace q
