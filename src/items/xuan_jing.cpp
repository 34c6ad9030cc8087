/*
 * Builds the stone's information text once at start, writes the stack's count into its label each
 * frame, and passes clicks on to ItemClicks.
 */
#include "items/xuan_jing.hpp"

#include "engine/services/format.hpp"
#include "engine/ui/text.hpp"
#include "items/item_clicks.hpp"
#include "items/item_texts.hpp"

namespace q {

void XuanJing::Start() {
  SetUpXuanJingInformation();
}

void XuanJing::Update() {
  if (xuanJingHeldText) xuanJingHeldText->text = FormatInt(xuanJingHeld);
}

void XuanJing::SetUpXuanJingInformation() {
  information = items::XuanJingInformation(xuanJingName, description);
}

void XuanJing::XuanJingOnClicked() {
  items::ItemClicks::XuanJingClicked(*this);
}

}  // namespace q
