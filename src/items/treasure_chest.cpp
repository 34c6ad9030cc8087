/*
 * Builds the chest's information text once at start, writes the stack's count into its label each
 * frame, and passes clicks on to ItemClicks.
 */
#include "items/treasure_chest.hpp"

#include "engine/services/format.hpp"
#include "engine/ui/text.hpp"
#include "items/item_clicks.hpp"
#include "items/item_texts.hpp"

namespace q {

void TreasureChest::Start() {
  SetUpChestInformation();
}

void TreasureChest::Update() {
  if (chestHeldText) chestHeldText->text = FormatInt(chestHeld);
}

void TreasureChest::SetUpChestInformation() {
  information = items::ChestInformation(chestName, description);
}

void TreasureChest::ChestOnClicked() {
  items::ItemClicks::ChestClicked(*this);
}

}  // namespace q
