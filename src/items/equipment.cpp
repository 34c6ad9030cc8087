/*
 * Scales the template stats once at Start, then rebuilds both description texts from the current
 * values on each Update; a click is handed on to ItemClicks.
 */
#include "items/equipment.hpp"

#include "items/enhancement.hpp"
#include "items/item_clicks.hpp"
#include "items/item_texts.hpp"

namespace q {

void Equipment::Start() {
  SetUpValueByEnhancement();
}

void Equipment::Update() {
  SetupEquipmentInfo();
  SetUpPreviewInfo();
}

void Equipment::SetUpValueByEnhancement() {
  if (valuesScaled) return;
  valuesScaled = true;
  // A stat of 20 at level 3 becomes 26, from 26.62 truncated.
  for (int* stat : {&agile, &power, &wise, &damage, &health, &magic, &armor})
    *stat = items::StatAtEnhancement(*stat, enhancement);
}

void Equipment::SetupEquipmentInfo() {
  information = items::EquipmentInformation(*this);
}

void Equipment::SetUpPreviewInfo() {
  previewInformation = items::EquipmentPreviewInformation(*this);
}

void Equipment::EquipmentOnClicked() {
  items::ItemClicks::EquipmentClicked(*this);
}

}  // namespace q
