// Items in a running scene: equipment rebuilds both texts every frame, stones and chests build
// theirs once when they start and show their count every frame.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "items/equipment.hpp"
#include "items/item_texts.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty engine and
// RunFrame is the only thing that moves its objects on.
struct ItemComponents : ::testing::Test {
  Engine engine{{.fixedStep = 1.0 / 60}};
};

TEST_F(ItemComponents, EquipmentTextsFollowEveryChangeOnTheNextFrame) {
  GameObject& obj = engine.CreateObject("铁剑");
  Equipment& e = obj.AddComponent<Equipment>();
  e.equipmentName = "铁剑";
  e.color = "<color=#FFFFFF>";
  e.damage = 10;
  e.maxDurability = e.curDurability = 80;
  engine.RunFrame();
  EXPECT_EQ(e.information, items::EquipmentInformation(e));
  EXPECT_EQ(e.previewInformation, items::EquipmentPreviewInformation(e));
  // The preview shows the item one enhancement further on: damage 10 at +0 is shown as 11. The
  // colour tags are stripped first, as they could stand inside the text searched for.
  EXPECT_NE(text::StripRichText(e.previewInformation).find("[物攻]:+11"), std::string::npos);

  // Enhancement and damage are set by hand, as the game's enhancing would leave them; raising the
  // enhancement alone doesn't change the damage field.
  e.enhancement = 1;
  e.damage = 11;
  e.curDurability = 79;
  engine.RunFrame();
  const std::string shown = text::StripRichText(e.information);
  EXPECT_NE(shown.find("铁剑(+1)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[耐久]:79/80"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[物攻]:+11"), std::string::npos) << shown;
  // Again one step ahead: an item at +1 is previewed as +2.
  EXPECT_NE(text::StripRichText(e.previewInformation).find("(+2)"), std::string::npos);
  EXPECT_EQ(e.damage, 11) << "a change after the start is never scaled";
}

TEST_F(ItemComponents, StonesAndChestsDescribeThemselvesAtStartAndCountEveryFrame) {
  GameObject& stoneObj = engine.CreateObject("一级玄晶");
  XuanJing& stone = stoneObj.AddComponent<XuanJing>();
  stone.xuanJingName = "一级玄晶";
  stone.description = "强化之用。";
  stone.xuanJingHeld = 3;
  // The count is written into a Text on a child object, which has to be linked by hand here
  // because no template is involved.
  stone.xuanJingHeldText =
      &engine.CreateObject("Count", &stoneObj.transform()).AddComponent<Text>();

  GameObject& chestObj = engine.CreateObject("江湖宝箱");
  TreasureChest& chest = chestObj.AddComponent<TreasureChest>();
  chest.chestName = "江湖宝箱";
  chest.description = "打开看看。";
  chest.chestHeld = 2;
  chest.chestHeldText = &engine.CreateObject("Count", &chestObj.transform()).AddComponent<Text>();

  engine.RunFrame();
  EXPECT_EQ(stone.Information(), items::XuanJingInformation("一级玄晶", "强化之用。"));
  EXPECT_EQ(chest.information, items::ChestInformation("江湖宝箱", "打开看看。"));
  EXPECT_EQ(stone.xuanJingHeldText->text, "3");
  EXPECT_EQ(chest.chestHeldText->text, "2");

  // The count must follow on the next frame, 3 becoming 12, while the new name must not reach the
  // text that was built at the start. A count of 0 is shown as "0", not left blank.
  stone.xuanJingHeld = 12;
  stone.xuanJingName = "改名";
  chest.chestHeld = 0;
  engine.RunFrame();
  EXPECT_EQ(stone.xuanJingHeldText->text, "12");
  EXPECT_EQ(chest.chestHeldText->text, "0");
  EXPECT_EQ(stone.Information(), items::XuanJingInformation("一级玄晶", "强化之用。"))
      << "built once, at start";
}

}  // namespace
}  // namespace q
