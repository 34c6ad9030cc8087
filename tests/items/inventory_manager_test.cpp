// The bag: money carried upward every frame and held within its bounds, the sale with its
// confirmation, stones stacking by level and their copies in the bag, the pickups, and the
// handlers that must find equipment in the selected slot.
#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/physics.hpp"
#include "items/pickups.hpp"
#include "items/slot_model.hpp"
#include "scenes/world_pickups.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

struct Money {
  int gold, silver, copper;
  bool operator==(const Money&) const = default;
};
// GoogleTest prints values through this operator, so a failed comparison shows the coins instead
// of raw bytes.
std::ostream& operator<<(std::ostream& o, const Money& m) {
  return o << m.gold << "金" << m.silver << "银" << m.copper << "铜";
}
Money Of(const InventoryManager& bag) {
  return {bag.gold, bag.silver, bag.copper};
}

// `dir` is declared before `world` because the world is built on its path and must be gone before
// the directory is. `bag` only points into the world and is valid as long as that world lives.
struct BagTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<BagWorld> world;
  InventoryManager* bag = nullptr;

  // The world is started before `bag` is read from it. Derived fixtures call this with their own
  // options from SetUp.
  void Make(BagWorldOptions options = {}) {
    world = std::make_unique<BagWorld>(dir.path, options);
    world->Start();
    bag = world->bag;
  }
  void SetUp() override { Make(); }
  void TearDown() override { world.reset(); }

  GameObject* StoneSlotItem(int i) const { return items::ItemIn(bag->xuanJingSlots[i].get()); }
};

// A hundred copper make a silver and a hundred silver a gold. The bound is the largest 32-bit
// number counted in copper: 2147483647 is 214748 gold, 36 silver and 47 copper.
TEST_F(BagTest, MoneyIsCarriedUpwardOnTheNextFrameAndStaysWithinItsBounds) {
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    const char* what;
    Money before;
    long long income;
    Money after;
  } cases[] = {
      {"250 copper", {0, 0, 0}, 250, {0, 2, 50}},
      {"copper first, then silver", {0, 99, 150}, 0, {1, 0, 50}},
      {"at the bound", {214748, 36, 40}, 100, {214748, 36, 47}},
      {"far past the bound", {5, 0, 0}, 3LL * kMax, {214748, 36, 47}},
      {"a loss beyond the copper", {1, 2, 3}, -10203, {0, 0, 0}},
      {"never negative", {0, 0, 5}, -kMax, {0, 0, 0}},
      {"silver written past the bound", {0, kMax, 0}, 0, {214748, 36, 47}},
      {"the largest income", {0, 0, 0}, std::numeric_limits<long long>::max(), {214748, 36, 47}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bag->gold = c.before.gold;
    bag->silver = c.before.silver;
    bag->copper = c.before.copper;
    // The coins are compared only after a frame, since that is when they are carried and the texts
    // are brought up to date.
    bag->AddCopper(c.income);
    world->Frame();
    EXPECT_EQ(Of(*bag), c.after);
    EXPECT_EQ(bag->GoldText->text, std::to_string(c.after.gold));
    EXPECT_EQ(bag->CopperText->text, std::to_string(c.after.copper));
    EXPECT_LE(bag->MoneyInCopper(), kMax);
  }
}

// The three sales share one bag, so `after` is a running total: 150 copper, then 50 more make 2
// silver, then the sabre adds 1 gold.
TEST_F(BagTest, ASaleOffersThePriceInCoinsAndPaysOnConfirmation) {
  struct Case {
    int item;
    const char* name;
    const char* coins;
    Money after;
  } cases[] = {
      {kSword,
       "<color=#FFFFFF>铁剑</color>",
       "0<color='#FFFF00'>金</color>1<color='#C0C0C0'>银</color>50<color='#CD661D'>铜</color>",
       {0, 1, 50}},
      {kHelmet,
       "<color=#FFFFFF>青布头巾</color>",
       "0<color='#FFFF00'>金</color>0<color='#C0C0C0'>银</color>50<color='#CD661D'>铜</color>",
       {0, 2, 0}},
      {kSabre,
       "<color=#1E90FF>青锋剑</color>",
       "1<color='#FFFF00'>金</color>0<color='#C0C0C0'>银</color>0<color='#CD661D'>铜</color>",
       {1, 2, 0}},
  };
  bag->btnCase = 1;  // the shop keeper's sell button
  bag->OpenBag();
  GameObject* window = bag->confirmSellText->gameObject().parent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Equipment& item = world->PutInBag(c.item);
    // The slot number is kept aside because the item must not be touched once it is sold.
    const int slot = item.slotsID;
    world->Frame();
    item.EquipmentOnClicked();
    EXPECT_TRUE(bag->sellBtn->activeSelf());
    EXPECT_FALSE(bag->useBtn->activeSelf());
    EXPECT_FALSE(bag->enhanceBtn->activeSelf());

    // This only puts the question and opens the window; nothing is sold or paid until the
    // confirmation below.
    bag->SellBtnClicked();
    EXPECT_EQ(bag->confirmSellText->text,
              std::string("出售") + c.name + "将获得" + c.coins + "，是否出售？");
    EXPECT_TRUE(window->activeInHierarchy());

    bag->ConfirmSellBtnClicked();
    EXPECT_EQ(bag->ItemInSlot(slot), nullptr) << "the slot is empty within the frame";
    EXPECT_FALSE(window->activeSelf());
    EXPECT_FALSE(bag->sellBtn->activeSelf());
    EXPECT_TRUE(world->Feed().ends_with(std::string("\n[系]获得 ") + c.coins + "。"));
    // The slot and the feed line are settled within the click, but the coins need this frame:
    // after the helmet the bag would otherwise still hold 1 silver and 100 copper.
    world->Frame();
    EXPECT_EQ(Of(*bag), c.after);
  }
}

// An enhanced item is asked about a second time, naming its level; cancelling there keeps it,
// and the next sale asks both questions again.
TEST_F(BagTest, SellingAnEnhancedItemAsksAgainNamingItsLevel) {
  bag->btnCase = 1;
  bag->OpenBag();
  GameObject* window = bag->confirmSellText->gameObject().parent();
  // Level 0 is the counterpart: there a single confirmation sells the item, while level 3 needs
  // two.
  for (int enhancement : {0, 3}) {
    SCOPED_TRACE(enhancement);
    Equipment& item = world->PutInBag(kSabre);
    item.enhancement = enhancement;
    const int slot = item.slotsID;
    world->Frame();
    item.EquipmentOnClicked();
    const std::string second = "<color=#1E90FF>青锋剑</color>已强化到+" +
                               std::to_string(enhancement) + "，卖出后强化随之失去，确定出售吗？";
    if (enhancement > 0) {
      bag->SellBtnClicked();
      bag->ConfirmSellBtnClicked();
      EXPECT_EQ(bag->confirmSellText->text, second);
      EXPECT_TRUE(window->activeSelf());
      // Cancelling must also forget that the first question was answered. If it did not, the next
      // sale would open with the second question, or a single confirmation would sell the item.
      bag->CancelSellBtnClicked();
      EXPECT_EQ(bag->ItemInSlot(slot), &item.gameObject()) << "kept";
    }
    bag->SellBtnClicked();
    EXPECT_TRUE(bag->confirmSellText->text.starts_with("出售")) << bag->confirmSellText->text;
    bag->ConfirmSellBtnClicked();
    // For the enhanced item the first confirmation only swaps the text, so the slot must still
    // hold the very same object before the second one.
    if (enhancement > 0) {
      EXPECT_EQ(bag->confirmSellText->text, second);
      EXPECT_EQ(bag->ItemInSlot(slot), &item.gameObject()) << "not yet sold";
      bag->ConfirmSellBtnClicked();
    }
    EXPECT_EQ(bag->ItemInSlot(slot), nullptr) << "sold";
    EXPECT_FALSE(window->activeSelf());
    world->Frame();
  }
}

// The buttons were shown by an earlier click; the selected slot has changed hands since.
TEST_F(BagTest, TheHandlersOfTheSelectionDoNothingWithoutEquipmentInTheSelectedSlot) {
  bag->btnCase = 1;
  Equipment& sword = world->PutInBag(kSword);
  world->Frame();
  sword.EquipmentOnClicked();
  bag->SellBtnClicked();
  // The offer text is saved so that it can be put back later, making the window look as if a sale
  // were still waiting for its answer.
  const std::string offer = bag->confirmSellText->text;
  bag->ConfirmSellBtnClicked();
  world->Frame();
  // Taken after the frame, when the price has been carried, so that any later difference comes
  // from the handlers under test.
  const Money paid = Of(*bag);
  const std::string feed = world->Feed();

  // The slot is empty now; then a stone copy lies in it.
  for (bool stoneCopy : {false, true}) {
    SCOPED_TRACE(stoneCopy ? "a stone copy in the slot" : "an empty slot");
    if (stoneCopy) {
      // The sale left slot 0 free, and the stone's copy lands there. The handlers must therefore
      // look for equipment in the slot, not merely for something in it.
      bag->AddXuanJing(world->Template(kStone1));
      bag->ShowXuanJingInBag();
      ASSERT_NE(items::ItemIn<XuanJing>(bag->slots[0].get()), nullptr);
    }
    bag->confirmSellText->text = offer;
    bag->SellBtnClicked();
    bag->ConfirmSellBtnClicked();
    bag->useBtnCase = 0;
    bag->UseBtnOnClicked();  // equip
    world->Frame();
    EXPECT_EQ(Of(*bag), paid);
    EXPECT_EQ(world->Feed(), feed);
    EXPECT_EQ(world->equipment->EquippedIn(7), nullptr);
  }
}

TEST_F(BagTest, TheBagsButtonsFollowTheBagMode) {
  struct Case {
    int btnCase;
    bool use, enhance, sell, trade;
  } cases[] = {{0, true, true, false, false},
               {1, false, false, true, false},
               {2, false, false, false, true}};
  Equipment& sword = world->PutInBag(kSword);
  bag->OpenBag();
  world->Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.btnCase);
    // Closing puts the mode back to 0, as checked at the end, so the mode is set after it and
    // before the click that chooses the buttons.
    bag->CloseBag();
    bag->btnCase = c.btnCase;
    sword.EquipmentOnClicked();
    EXPECT_EQ(bag->useBtn->activeSelf(), c.use);
    EXPECT_EQ(bag->enhanceBtn->activeSelf(), c.enhance);
    EXPECT_EQ(bag->sellBtn->activeSelf(), c.sell);
    EXPECT_EQ(bag->addToTradingBtn->activeSelf(), c.trade);
    EXPECT_TRUE(bag->describeGameObject->activeSelf());
    EXPECT_EQ(bag->equipmentID, 0);
  }
  bag->CloseBag();
  EXPECT_EQ(bag->btnCase, 0);
  EXPECT_FALSE(bag->describeGameObject->activeSelf());
  EXPECT_TRUE(bag->bagUI->activeSelf()) << "closing resets the bag; the window is the caller's";
}

struct SmallBagTest : BagTest {
  // Two slots of each kind let a few pickups fill the bag. This replaces the base SetUp, so the
  // world is made once, with the small sizes.
  void SetUp() override { Make({.bagSlots = 2, .stoneSlots = 2}); }

  // A stone pickup walked over by the local player.
  void PickUpStone(int id, const std::string& name) {
    // The pickup takes its data from the template at this moment, so a test can change the
    // template beforehand. Adopt moves ownership to the engine, and the handler is called
    // directly, without any collision.
    auto pickup = scenes::MakePickup(world->Template(id), world->parts.Feed());
    pickup->name = name;
    GameObject& obj = world->engine.Adopt(std::move(pickup));
    obj.GetComponent<XuanJingOnWorld>()->AddNewXuanJing();
  }
  // An empty slot counts as 0, so sums over the slots need no check of their own.
  int Held(int stoneSlot) const {
    GameObject* item = StoneSlotItem(stoneSlot);
    return item ? item->GetComponent<XuanJing>()->xuanJingHeld : 0;
  }
};

TEST_F(SmallBagTest, StonesStackByLevelAndANewLevelWithFullStoneSlotsIsLost) {
  PickUpStone(kStone1, "一级玄晶");
  EXPECT_TRUE(world->Feed().ends_with("\n[系]获得 <color=#87CEFA>一级玄晶</color>×1"));
  PickUpStone(kStone2, "二级玄晶");
  EXPECT_EQ(Held(0), 1);
  EXPECT_EQ(Held(1), 1);
  EXPECT_EQ(StoneSlotItem(1)->name, "二级玄晶");
  EXPECT_EQ(StoneSlotItem(1)->GetComponent<XuanJing>()->xuanJingSlotsID, 1);

  // Both stone slots are taken: a level that has a stack still goes in.
  PickUpStone(kStone1, "一级玄晶");
  EXPECT_EQ(Held(0), 2);

  // A stone of a third level finds no room: it is used up with the bag-full line.
  GameObject& tmpl = world->Template(kStone2);
  // The third level is made by changing the level-2 template for the length of one pickup. It is
  // put back afterwards because later uses of the template would otherwise yield level 3.
  tmpl.GetComponent<XuanJing>()->xuanJingLevel = 3;
  // Emptied so that the bag-full line found below can only come from this pickup.
  world->log.clear();
  PickUpStone(kStone2, "三级玄晶");
  tmpl.GetComponent<XuanJing>()->xuanJingLevel = 2;
  EXPECT_TRUE(world->Feed().ends_with("\n[系]背包已满。"));
  EXPECT_TRUE(world->Logged("背包已满。"));
  EXPECT_EQ(Held(0) + Held(1), 3);
  // The removal takes effect with the frame, so the search by name comes after it.
  world->Frame();
  EXPECT_EQ(world->engine.Find("三级玄晶"), nullptr) << "the pickup is gone all the same";
}

TEST_F(SmallBagTest, TheBagShowsACopyOfEveryStoneStackWhileItHasRoom) {
  PickUpStone(kStone1, "一级玄晶");
  PickUpStone(kStone1, "一级玄晶");
  // A copy does not follow its stack, so the second pickup has to bring a fresh one: the copy from
  // the first would still show 1.
  auto* copy = items::ItemIn<XuanJing>(bag->slots[0].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->gameObject().name, "一级玄晶");
  EXPECT_EQ(copy->xuanJingHeld, 2) << "the copy shows the stack as it was when made";
  EXPECT_NE(&copy->gameObject(), StoneSlotItem(0));

  // The only free bag slot goes to the equipment: the new stack has no copy but is stored.
  world->PutInBag(kSword);
  PickUpStone(kStone2, "二级玄晶");
  EXPECT_EQ(Held(1), 1);
  EXPECT_NE(items::ItemIn<XuanJing>(bag->slots[0].get()), nullptr);
  EXPECT_NE(bag->EquipmentInSlot(1), nullptr);
  EXPECT_EQ(items::FirstEmptySlot(bag->slots), -1);
}

TEST_F(SmallBagTest, EquipmentLyingInTheWorldGoesOnlyToTheLocalPlayerAndWaitsForRoom) {
  auto make = [&](Vec3 at) -> GameObject& {
    GameObject& p =
        world->engine.Adopt(scenes::MakePickup(world->Template(kSword), world->parts.Feed()));
    p.transform().SetPosition(at);
    return p;
  };
  // A kinematic body with a collider, enough to touch the pickup, so that only its name sets it
  // apart from the local player.
  auto body = [&](const std::string& name, Vec3 at) -> GameObject& {
    GameObject& o = world->engine.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
    o.AddComponent<BoxCollider2D>().size = {0.5f, 0.3f};
    return o;
  };
  GameObject& first = make({50, 0, 0});
  body("别人", {50, 0, 0});  // a remote avatar of that name
  // Contacts are found while frames run, so the objects are placed first and then given two
  // frames. The same wait is used for the player below, which keeps the two cases comparable.
  world->Frames(2);
  EXPECT_EQ(bag->ItemInSlot(0), nullptr);
  EXPECT_FALSE(first.destroyPending());

  world->Player().transform().SetPosition({50, 0, 0});
  world->Frames(2);
  ASSERT_NE(bag->EquipmentInSlot(0), nullptr);
  EXPECT_EQ(bag->ItemInSlot(0)->name, "铁剑");
  EXPECT_EQ(bag->EquipmentInSlot(0)->slotsID, 0);
  EXPECT_TRUE(world->Feed().ends_with("\n[系]获得 <color=#FFFFFF>铁剑</color>"));
  EXPECT_EQ(world->engine.Find("铁剑"), nullptr) << "the pickup is gone (the bag is closed)";

  // The sword picked up holds slot 0 and the helmet takes slot 1. Unlike a stone without room,
  // which is used up, the second sword must remain in the world.
  world->PutInBag(kHelmet);  // the bag is full now
  // Placed ten units away from the first spot, so the remote body still standing there plays no
  // part.
  GameObject& second = make({60, 0, 0});
  world->Player().transform().SetPosition({60, 0, 0});
  world->Frames(2);
  EXPECT_TRUE(world->Feed().ends_with("\n[系]背包已满。"));
  EXPECT_FALSE(second.destroyPending()) << "equipment stays on the ground";
}

}  // namespace
}  // namespace q::testing
