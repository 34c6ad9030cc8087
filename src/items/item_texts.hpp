#pragma once
// The description texts items build for themselves, in the UI's rich-text mark-up. Each piece
// is opened by the item's own colour tag and closed by "</color>"; stat values are yellow.
// Names and descriptions are authored content, never player text.
#include <string>
#include <string_view>

namespace q {
class Equipment;
}

namespace q::items {

// The item as it is: name, (+level), level, enhancement, type, class (weapons), durability,
// every stat that is not 0, description.
std::string EquipmentInformation(const Equipment& item);
// The same item one enhancement level higher: the level plus one, the seven integer stats × 1.1
// written as floats (a stat of 15 shows 16.5).
std::string EquipmentPreviewInformation(const Equipment& item);
std::string XuanJingInformation(std::string_view name, std::string_view description);
std::string ChestInformation(std::string_view name, std::string_view description);
// The shop's description of an item: its price in whole gold (rounded down) over `information`.
std::string ShopItemText(int boughtPrice, std::string_view information);
// The total success rate of an enhancement: "成功率：" with the rate in per cent (33.33334).
std::string SuccessRateText(float rate);

}  // namespace q::items
