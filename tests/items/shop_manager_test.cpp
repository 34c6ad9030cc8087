// The shop: copies of the goods in its slots, the price of the goods clicked and the question,
// and the purchase, paid in whole gold from the gold counter alone, into the bag or the stones.
#include <gtest/gtest.h>

#include "engine/ui/text_log.hpp"
#include "items/item_texts.hpp"
#include "items/slot_model.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

// The goods of BagWorld's shop, by place.
enum Goods { kShopSword, kShopSabre, kShopHelmet, kShopStone1, kShopStone2 };

// Fixture for the shop tests. The shop pointer is taken in Made, not once at construction, because
// a test may call Make again and must then work on the new world's shop.
struct ShopTest : BagWorldTest {
  ShopManager* shop = nullptr;

  void Made() override { shop = world->shop; }

  // Sets all three counters, so nothing left from an earlier purchase counts towards the next.
  void SetMoney(int gold, int silver) {
    bag->gold = gold;
    bag->silver = silver;
    bag->copper = 0;
  }
  // Buys without a click on the goods: shopID is set by hand, then the question is opened and
  // confirmed in that order. The number is the place in shopItemList.
  void Buy(int goods) {
    shop->shopID = goods;
    shop->BuyBtnClicked();
    shop->ConfirmPurchase();
  }
};

TEST_F(ShopTest, TheGoodsLieInTheShopAndAClickShowsThePriceAndAsks) {
  for (int i = 0; i < 5; ++i) {
    GameObject* copy = items::ItemIn(shop->shopSlots[i].get());
    ASSERT_NE(copy, nullptr) << i;
    EXPECT_EQ(copy->name, shop->shopItemList[i]->name);
  }
  // Five goods fill slots 0 to 4, so the sixth slot must exist and stay empty.
  EXPECT_EQ(items::ItemIn(shop->shopSlots[5].get()), nullptr);

  // Clicked in the frame the shop opens, before the goods have built their own texts.
  shop->OpenShop();
  auto* sword = items::ItemIn<Equipment>(shop->shopSlots[kShopSword].get());
  sword->EquipmentOnClicked();
  EXPECT_EQ(shop->shopID, kShopSword);
  EXPECT_TRUE(shop->buyBtn->activeInHierarchy());
  // The expected text is built from the copy's fields, as its own information may not be there yet
  // in this frame.
  EXPECT_EQ(shop->shopItemInfo->text, "<color=yellow><size=48>售价:2金</size></color>\n" +
                                          items::EquipmentInformation(*sword));
  EXPECT_TRUE(shop->shopItemInfo->text.ends_with("\n<color=#FFFFFF>铁剑。</color>"));
  items::ItemIn<XuanJing>(shop->shopSlots[kShopStone2].get())->XuanJingOnClicked();
  EXPECT_EQ(shop->shopID, kShopStone2);
  EXPECT_TRUE(shop->shopItemInfo->text.starts_with("<color=yellow><size=48>售价:4金"));

  // The last click chose the second stone, so the sword is chosen again before asking.
  shop->shopID = kShopSword;
  shop->BuyBtnClicked();
  EXPECT_EQ(shop->confirmPurchaseText->text,
            "购买<color=#FFFFFF>铁剑</color>需要<color=yellow>2金</color>，是否购买？");
  EXPECT_TRUE(shop->confirmPurchaseWindow->activeInHierarchy());
  shop->CancelPurchase();
  EXPECT_FALSE(shop->confirmPurchaseWindow->activeSelf());

  shop->CloseShop();
  // activeInHierarchy is also false when a parent is off, so this holds whether the button or the
  // window around it was hidden.
  EXPECT_FALSE(shop->buyBtn->activeInHierarchy());
  EXPECT_FALSE(shop->shopItemInfo->gameObject().parent()->activeSelf());
  EXPECT_FALSE(shop->shopUI->activeSelf());
}

// A gold is 10000 in boughtPrice and the remainder is dropped: 60000 costs 6, 59999 costs 5 and
// 9999 costs 0. With 5 gold and 99 silver the first is refused, while the second leaves 0 gold and
// the silver untouched.
TEST_F(ShopTest, EquipmentCostsWholeGoldFromTheGoldCounterAlone) {
  struct Case {
    const char* what;
    int gold, silver, price;
    bool bought;
    int goldAfter;
  } cases[] = {
      {"6 gold against 5 gold 99 silver", 5, 99, 60000, false, 5},
      {"one copper less costs 5 gold", 5, 99, 59999, true, 0},
      {"exactly the price", 6, 0, 60000, true, 0},
      {"under one gold is free", 0, 0, 9999, true, 0},
  };
  // This is the entry in the goods list, not the copy in the slot. The purchase has to read its
  // price here for the cases below to take effect.
  GameObject& sabre = *shop->shopItemList[kShopSabre];
  std::string lastOutcome;
  // The cases run refused, bought, bought, bought, so the count goes 1, 1, 2, 3 and the last two
  // expect a repeat mark.
  int inARow = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the first slot, so what lies there afterwards comes from this case's purchase.
    bag->RemoveItem(0);
    sabre.GetComponent<Equipment>()->boughtPrice = c.price;
    SetMoney(c.gold, c.silver);
    Buy(kShopSabre);
    EXPECT_EQ(bag->gold, c.goldAfter);
    EXPECT_EQ(bag->silver, c.silver) << "silver is neither counted nor spent";
    EXPECT_FALSE(shop->confirmPurchaseWindow->activeSelf());
    EXPECT_TRUE(shop->purchasePromptText->gameObject().activeSelf());
    const std::string outcome =
        c.bought ? "成功购买 <color=#1E90FF>青锋剑</color>" : "购买失败，金钱不足。";
    EXPECT_EQ(shop->purchasePromptText->text, outcome);
    // The same line again is counted at its end.
    inARow = outcome == lastOutcome ? inARow + 1 : 1;
    lastOutcome = outcome;
    EXPECT_TRUE(world->Feed().ends_with("\n[系]" + outcome +
                                        (inARow > 1 ? TextLog::RepeatMark(inARow) : "")))
        << world->Feed();
    Equipment* got = world->InBag(0);
    ASSERT_EQ(got != nullptr, c.bought);
    if (got) {
      EXPECT_EQ(got->gameObject().name, "青锋剑");
      EXPECT_EQ(got->slotsID, 0);
    }
  }
}

// Two slots of each kind, so that one stone and one sword fill the bag.
struct SmallShopTest : ShopTest {
  void SetUp() override { Make({.bagSlots = 2, .stoneSlots = 2}); }
};

// A new kind of stone needs a stone slot and a bag slot for its copy; a level held only stacks.
TEST_F(SmallShopTest, StonesStackWhateverTheRoomAndANewLevelNeedsRoomInTheBagToo) {
  SetMoney(10, 0);
  Buy(kShopStone1);
  EXPECT_EQ(Held(0), 1);
  EXPECT_EQ(shop->purchasePromptText->text, "成功购买 <color=#87CEFA>一级玄晶</color>×1");
  EXPECT_NE(items::ItemIn<XuanJing>(bag->slots[0].get()), nullptr) << "its copy in the bag";
  // The sword takes the last bag slot while one stone slot is still free, so the refusal below
  // comes from the bag alone.
  world->PutInBag(kSword);
  ASSERT_EQ(items::FirstEmptySlot(bag->slots), -1);

  Buy(kShopStone2);
  EXPECT_EQ(shop->purchasePromptText->text, "背包已满。");
  EXPECT_TRUE(world->Feed().ends_with("\n[系]背包已满。"));
  EXPECT_EQ(Held(1), 0);
  EXPECT_EQ(bag->gold, 9) << "nothing charged";

  // The level is already held, so the full bag does not matter: the stack grows to 2 and gold goes
  // from 9 to 8.
  Buy(kShopStone1);
  EXPECT_EQ(Held(0), 2);
  EXPECT_EQ(bag->gold, 8);
  // No repeat mark here, because the full-bag line came between the two equal ones.
  EXPECT_TRUE(world->Feed().ends_with("\n[系]成功购买 <color=#87CEFA>一级玄晶</color>×1"));
}

TEST_F(ShopTest, AShopWithFewerSlotsThanGoodsShowsWhatFitsAndWarns) {
  Make({.shopSlots = 3});
  EXPECT_TRUE(world->Logged("the shop has 3 slots for 5 goods"));
  for (int i = 0; i < 3; ++i) {
    auto* copy = items::ItemIn(shop->shopSlots[i].get());
    ASSERT_NE(copy, nullptr);
    const auto* e = copy->GetComponent<Equipment>();
    // A copy's shopID must be its place in the goods list, since a click hands that number to the
    // shop.
    EXPECT_EQ(e ? e->shopID : copy->GetComponent<XuanJing>()->shopID, i);
  }
}

}  // namespace
}  // namespace q::testing
