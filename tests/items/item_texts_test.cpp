// The description texts: each piece in the item's colour, stat values in yellow, the class line
// on weapons only, no line for a zero stat, the preview one level higher, stones, chests, shop.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/text/rich_text.hpp"
#include "items/equipment.hpp"
#include "items/item_texts.hpp"

namespace q::items {
namespace {

// An opening tag without its closing one. An item's colour field holds such a tag, and the text
// functions end each piece with "</color>" themselves.
const std::string kWhite = "<color=#FFFFFF>";

// Power, damage and hit rate are the stats set here, so a plain text of this sword has exactly
// three stat lines. The enhancement keeps its default, which the texts show as 0.
Equipment Sword() {
  Equipment e;
  e.equipmentName = "铁剑";
  e.level = 1;
  e.type = "剑";
  e.occupation = "侠客";
  e.maxDurability = 80;
  e.curDurability = 75;
  e.power = 1;
  e.damage = 3;
  e.hitRate = 0.02f;
  e.equipmentPart = EquipmentPart::Weapons;
  e.color = kWhite;
  e.description = "铁匠铺里的铁剑。";
  return e;
}

TEST(ItemTexts, AWeaponShowsEveryPieceInItsColourWithYellowValues) {
  // At enhancement 0 the name carries no "(+N)". Most pieces have their newline inside the colour
  // tag, but the description's newline stands before it.
  const std::string expected =
      "<color=#FFFFFF><size=48>铁剑</size></color>"
      "<color=#FFFFFF>\n[等级]:1\n[强化]:0\n[类型]:剑</color>"
      "<color=#FFFFFF>\n[职业]:侠客</color>"
      "<color=#FFFFFF>\n[耐久]:75/80</color>"
      "<color=#FFFFFF>\n[力量]:</color><color=\"#FFFF00\">+1</color>"
      "<color=#FFFFFF>\n[物攻]:</color><color=\"#FFFF00\">+3</color>"
      "<color=#FFFFFF>\n[命中]:</color><color=\"#FFFF00\">+0.02</color>"
      "\n<color=#FFFFFF>铁匠铺里的铁剑。</color>";
  EXPECT_EQ(EquipmentInformation(Sword()), expected);
  EXPECT_EQ(text::StripRichText(expected),
            "铁剑\n[等级]:1\n[强化]:0\n[类型]:剑\n[职业]:侠客\n[耐久]:75/80\n[力量]:+1\n[物攻]:+3"
            "\n[命中]:+0.02\n铁匠铺里的铁剑。");
}

TEST(ItemTexts, APlainItemHasFourPiecesAndNeverAClassLine) {
  Equipment e;
  e.equipmentName = "麻鞋";
  e.type = "鞋";
  e.occupation = "侠客";  // ignored off weapons
  e.equipmentPart = EquipmentPart::Boots;
  e.color = "<color=red>";
  e.description = "轻便。";
  EXPECT_EQ(EquipmentInformation(e),
            "<color=red><size=48>麻鞋</size></color>"
            "<color=red>\n[等级]:0\n[强化]:0\n[类型]:鞋</color>"
            "<color=red>\n[耐久]:0/0</color>"
            "\n<color=red>轻便。</color>");
}

TEST(ItemTexts, EveryStatInTableOrderNegativesWithTheirSign) {
  Equipment e;
  e.color = kWhite;
  e.agile = 1;
  e.power = 2;
  e.wise = 3;
  e.damage = 4;
  // The plus sign is a fixed prefix and not a sign format, so -5 comes out as "+-5".
  e.health = -5;
  e.magic = 6;
  e.armor = 7;
  e.evation = 16.5f;
  e.hitRate = -0.05f;
  e.critical = 100;
  e.resisitance = 11;
  std::string stats = text::StripRichText(EquipmentInformation(e));
  // Cuts away the lines before the first stat. If that stat were missing, find would return npos
  // and substr would throw, so the test fails either way.
  stats = stats.substr(stats.find("\n[敏捷]"));
  // The newline at the end belongs to the description, which gets its line even when empty.
  EXPECT_EQ(stats,
            "\n[敏捷]:+1\n[力量]:+2\n[智慧]:+3\n[物攻]:+4\n[气血]:+-5\n[法力]:+6\n[护甲]:+7"
            "\n[躲闪]:+16.5\n[命中]:+-0.05\n[暴击]:+100\n[抗性]:+11\n");
}

TEST(ItemTexts, ThePreviewShowsTheNextLevelAndIntegerStatsTimesOnePointOne) {
  Equipment e = Sword();
  // Times 1.1, 10 becomes 11 and is written without decimals, 15 becomes 16.5, 7 becomes 7.7 and
  // -5 becomes -5.5. The resistance of 3 and the hit rate of 0.02 are shown unscaled.
  e.agile = 10;
  e.power = 15;
  e.damage = 7;
  e.health = -5;
  e.resisitance = 3;
  const std::string preview = EquipmentPreviewInformation(e);
  // rfind with position 0 can match only at the start, so a result of 0 means that the preview
  // begins with this text.
  EXPECT_EQ(preview.rfind("<color=#FFFFFF><size=48>铁剑</size></color>"
                          "<color=#FFFFFF><size=48>(+1)</size></color>"
                          "<color=#FFFFFF>\n[等级]:1\n[强化]:1\n[类型]:剑</color>",
                          0),
            0u)
      << preview;
  EXPECT_EQ(text::StripRichText(preview),
            "铁剑(+1)\n[等级]:1\n[强化]:1\n[类型]:剑\n[职业]:侠客\n[耐久]:75/80\n[敏捷]:+11"
            "\n[力量]:+16.5\n[物攻]:+7.7\n[气血]:+-5.5\n[命中]:+0.02\n[抗性]:+3\n铁匠铺里的铁剑。");

  e.enhancement = 4;
  EXPECT_NE(EquipmentInformation(e).find("<size=48>(+4)</size>"), std::string::npos);
  EXPECT_NE(EquipmentPreviewInformation(e).find("<size=48>(+5)</size>"), std::string::npos);
}

TEST(ItemTexts, LevelsFromABrokenSaveFileStillGiveSoundTexts) {
  Equipment e = Sword();
  e.enhancement = -1;  // the preview's level is 0: no (+0)
  const std::string preview = text::StripRichText(EquipmentPreviewInformation(e));
  EXPECT_EQ(preview.rfind("铁剑\n[等级]:1\n[强化]:0\n", 0), 0u) << preview;
  // The suffix depends on the level being other than zero, not on its being positive, so -1 is
  // written too.
  EXPECT_EQ(text::StripRichText(EquipmentInformation(e)).rfind("铁剑(+-1)\n", 0), 0u);
  e.enhancement = INT_MAX;  // the next level is written without wrapping around
  EXPECT_NE(EquipmentPreviewInformation(e).find("(+2147483648)"), std::string::npos);
}

TEST(ItemTexts, StonesChestsAndTheShopPrice) {
  // Stones and chests take no colour from the caller: the name and description colours are fixed
  // in the functions.
  EXPECT_EQ(XuanJingInformation("一级玄晶", "可用于强化装备。"),
            "<color=\"#FF8C00\"><size=48>一级玄晶</size></color>\n"
            "<color=\"#00CED1\">可用于强化装备。</color>");
  EXPECT_EQ(ChestInformation("江湖宝箱", "打开看看。"),
            "<color=\"#FFFF00\"><size=48>江湖宝箱</size></color>\n"
            "<color=\"#00CED1\">打开看看。</color>");
  // One and a half gold shows as 1; below a gold as 0.
  EXPECT_EQ(ShopItemText(15000, "X"), "<color=yellow><size=48>售价:1金</size></color>\nX");
  // The price is divided by 10000 and the rest dropped: 15000 gives 1, 9999 gives 0. The newline
  // after the price stays even with no text to follow.
  EXPECT_EQ(ShopItemText(9999, ""), "<color=yellow><size=48>售价:0金</size></color>\n");
}

}  // namespace
}  // namespace q::items
