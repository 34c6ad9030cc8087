/*
 * Turns item data into rich-text strings and keeps no state of its own. Both equipment texts go
 * through one builder, which is given the level to show and a flag choosing between stored integer
 * stats and grown ones, so the two layouts stay in step. Stones and chests share a shorter
 * name-and-description form, and the shop text puts a price line above a text it is handed.
 */
#include "items/item_texts.hpp"

#include "engine/services/format.hpp"
#include "items/enhancement.hpp"
#include "items/equipment.hpp"
#include "money/coins.hpp"

namespace q::items {

namespace {

// The label of a stat line: in the item's colour up to the colon, then yellow from the sign on.
std::string Label(std::string_view name) {
  // The caller writes the item's colour tag before this and the value with a closing tag after it.
  // The closing tag in here ends the item's colour, and the yellow one stays open until the caller
  // closes it.
  return "\n[" + std::string(name) + "]:</color><color=\"#FFFF00\">+";
}

// Builds an equipment text; the preview differs in the level it shows and in how it writes the
// seven integer stats.
std::string Describe(const Equipment& e, long long shownLevel, bool preview) {
  const std::string& c = e.color;
  std::string s;
  s += c + "<size=48>" + e.equipmentName + "</size></color>";
  // The suffix is left out at level 0, while the enhancement line below is written even then. An
  // item at 0 has no suffix in its current text but shows (+1) in its preview.
  if (shownLevel != 0) s += c + "<size=48>(+" + FormatInt(shownLevel) + ")</size></color>";
  s += c + "\n[等级]:" + FormatInt(e.level) + "\n[强化]:" + FormatInt(shownLevel) +
       "\n[类型]:" + e.type + "</color>";
  if (e.equipmentPart == EquipmentPart::Weapons) s += c + "\n[职业]:" + e.occupation + "</color>";
  s += c + "\n[耐久]:" + FormatInt(e.curDurability) + "/" + FormatInt(e.maxDurability) + "</color>";

  auto intStat = [&](const char* name, int v) {
    if (preview) {
      float grown = PreviewStat(v);
      if (grown != 0) s += c + Label(name) + FormatFloat(grown) + "</color>";
    } else if (v != 0) {
      s += c + Label(name) + FormatInt(v) + "</color>";
    }
  };
  // These stats, and the resistance below, ignore the preview flag and read the same in both
  // texts.
  auto floatStat = [&](const char* name, float v) {
    if (v != 0) s += c + Label(name) + FormatFloat(v) + "</color>";
  };
  intStat("敏捷", e.agile);
  intStat("力量", e.power);
  intStat("智慧", e.wise);
  intStat("物攻", e.damage);
  intStat("气血", e.health);
  intStat("法力", e.magic);
  intStat("护甲", e.armor);
  floatStat("躲闪", e.evation);
  floatStat("命中", e.hitRate);
  floatStat("暴击", e.critical);
  if (e.resisitance != 0) s += c + Label("抗性") + FormatInt(e.resisitance) + "</color>";

  s += "\n" + c + e.description + "</color>";
  return s;
}

std::string NameAndDescription(std::string_view nameColor, std::string_view name,
                               std::string_view description) {
  // nameColor is a bare colour value that gets its tag here, unlike Equipment's color, which is
  // already an opening tag.
  std::string s = "<color=\"";
  s += nameColor;
  s += "\"><size=48>";
  s += name;
  s += "</size></color>\n<color=\"#00CED1\">";
  s += description;
  s += "</color>";
  return s;
}

}  // namespace

std::string EquipmentInformation(const Equipment& item) {
  return Describe(item, item.enhancement, false);
}

std::string EquipmentPreviewInformation(const Equipment& item) {
  // Widened: a level read from a save file may be the largest integer.
  return Describe(item, static_cast<long long>(item.enhancement) + 1, true);
}

std::string XuanJingInformation(std::string_view name, std::string_view description) {
  return NameAndDescription("#FF8C00", name, description);
}

std::string ChestInformation(std::string_view name, std::string_view description) {
  return NameAndDescription("#FFFF00", name, description);
}

std::string ShopItemText(int boughtPrice, std::string_view information) {
  std::string s = "<color=yellow><size=48>售价:" + FormatInt(money::WholeGold(boughtPrice)) +
                  "金</size></color>\n";
  s += information;
  return s;
}

std::string SuccessRateText(float rate) {
  return "成功率：" + FormatFloat(rate * 100.0f) + "%";
}

}  // namespace q::items
