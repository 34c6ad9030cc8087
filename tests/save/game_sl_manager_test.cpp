// The save as the game runs it: items, money and the enhancement level through a real save and
// load of the world, the ids assigned before any load, the timed saves with their notices,
// saves that fail and go on, and the exit save whatever the nickname holds.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "items/enhancement.hpp"
#include "items/slot_model.hpp"
#include "save/save_codec.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

namespace fs = std::filesystem;

struct SaveTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<BagWorld> world;

  SaveTest() { NewRun(); }
  ~SaveTest() override { world.reset(); }

  // Ends the running world (the player's exit save) and starts the next one, which loads.
  void NewRun(BagWorldOptions options = {}) {
    world.reset();
    world = std::make_unique<BagWorld>(dir.path, options);
    world->Start();
  }
  fs::path File() const { return dir.path / "Quendrith_Data" / "savedData.txt"; }
  GameData OnDisk() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto record = save::DecodeSave(s.str());
    if (!record) throw std::runtime_error("unreadable save: " + record.error);
    return *record.value;
  }
  void Equip(int id) const {
    Equipment& item = world->PutInBag(id);
    world->equipment->SelectForEquipping(item.slotsID, static_cast<int>(item.equipmentPart));
    world->equipment->Equip();
  }
};

TEST_F(SaveTest, EquippedAndBagItemsAndChestsComeBackWhereTheyLay) {
  Equip(kSword);
  world->PutInBag(kHelmet);  // bag slot 0
  // Two chests, the day's as the daily reward hands them out: one stack in bag slot 1.
  ASSERT_TRUE(world->bag->AddChest(world->Template(kChest)));
  ASSERT_TRUE(world->bag->AddChest(world->Template(kChest)));
  world->PutInBag(kRobe);  // bag slot 2
  world->bag->AddXuanJing(world->Template(kStone2));
  world->bag->ShowXuanJingInBag();  // its copy in bag slot 3
  ASSERT_TRUE(world->save->SaveGame());
  const GameData saved = OnDisk();
  EXPECT_EQ(saved.equipmentSlotsID, std::vector<std::int32_t>{7});
  // The chest stack is a bag entry like the equipment: its id, its slot, and its count where
  // equipment has its level. No other key enters the file.
  EXPECT_EQ(saved.slotsSaveID, (std::vector<std::int32_t>{kHelmet, kChest, kRobe}));
  EXPECT_EQ(saved.slotsID, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(saved.slotsEnhanceLevel, (std::vector<std::int32_t>{0, 2, 0}));
  EXPECT_EQ(saved.xuanJingHeld, std::vector<std::int32_t>{1});

  NewRun();
  ASSERT_NE(world->Equipped(7), nullptr);
  EXPECT_EQ(world->Equipped(7)->equipmentName, "铁剑");
  EXPECT_EQ(world->Equipped(7)->slotsID, 7);
  EXPECT_FLOAT_EQ(world->Equipped(7)->transform().localScale().x, 0.6f);
  ASSERT_NE(world->InBag(0), nullptr);
  EXPECT_EQ(world->InBag(0)->equipmentName, "青布头巾");
  EXPECT_EQ(world->InBag(2)->equipmentName, "犀皮软甲");
  ASSERT_NE(world->bag->XuanJingInSlot(0), nullptr);
  EXPECT_EQ(world->bag->XuanJingInSlot(0)->xuanJingLevel, 2);
  const TreasureChest* chests = items::ItemIn<TreasureChest>(world->bag->slots[1].get());
  ASSERT_NE(chests, nullptr);
  EXPECT_EQ(chests->chestHeld, 2);
  EXPECT_EQ(chests->gameObject().name, world->Template(kChest).name);
  // The stone copy, rebuilt after the bag items, takes the first slot they leave.
  EXPECT_NE(items::ItemIn<XuanJing>(world->bag->slots[3].get()), nullptr);
  // A loaded chest opens like a new one, and stacks with the next.
  ASSERT_TRUE(world->bag->AddChest(world->Template(kChest)));
  EXPECT_EQ(chests->chestHeld, 3);
  // The totals and the stats they give count the loaded items from the world's first frames on,
  // not from the next half-second recount.
  EXPECT_EQ(world->equipment->sumDamage, 15);
  EXPECT_EQ(world->Stats().baseDamage, 4 + 15);
}

TEST_F(SaveTest, MoneyIsSavedAsOneCopperTotalAndCarriedBackOnTheFirstFrame) {
  world->bag->gold = 3;
  world->bag->silver = 4;
  world->bag->copper = 5;
  NewRun();  // by the exit save
  EXPECT_EQ(OnDisk().money, 3 * 10000 + 4 * 100 + 5);
  EXPECT_EQ(world->bag->gold, 3);
  EXPECT_EQ(world->bag->silver, 4);
  EXPECT_EQ(world->bag->copper, 5);
}

// Two enhancements in play add a tenth each (15, 16, 17); the file keeps only the level, and
// the rebuilt item has 15 × 1.1² = 18.15.
TEST_F(SaveTest, AStatEnhancedTo17InPlayComesBackAs18) {
  Equip(kSword);
  Equipment& sword = *world->Equipped(7);
  for (int i = 0; i < 2; ++i) {
    sword.enhancement += 1;
    sword.damage = items::StatAfterEnhancementStep(sword.damage);
  }
  ASSERT_EQ(sword.damage, 17);
  NewRun();
  ASSERT_NE(world->Equipped(7), nullptr);
  EXPECT_EQ(world->Equipped(7)->enhancement, 2);
  EXPECT_EQ(world->Equipped(7)->damage, 18) << "scaled at once, with the window closed";
}

// Stones put into the enhancement slots have left their stacks: the save counts them back in,
// onto a stack of their level or as a new stack in a free stone slot, and one that finds no
// stone slot is named in the log.
TEST_F(SaveTest, StonesWaitingInTheEnhancementSlotsAreSavedWithTheStones) {
  NewRun({.stoneSlots = 2});
  InventoryManager& bag = *world->bag;
  for (int i = 0; i < 2; ++i) bag.AddXuanJing(world->Template(kStone1));
  bag.AddXuanJing(world->Template(kStone2));
  world->enhance->PutXuanJingIn(0);  // level 1: its stack keeps one
  world->enhance->PutXuanJingIn(1);  // level 2: its stack is used up, the slot free
  ASSERT_EQ(bag.XuanJingInSlot(1), nullptr);
  NewRun({.stoneSlots = 2});
  ASSERT_NE(world->bag->XuanJingInSlot(0), nullptr);
  EXPECT_EQ(world->bag->XuanJingInSlot(0)->xuanJingHeld, 2);
  ASSERT_NE(world->bag->XuanJingInSlot(1), nullptr);
  EXPECT_EQ(world->bag->XuanJingInSlot(1)->xuanJingLevel, 2);

  // One stone slot: the level-1 stone waits, and a level-2 stack takes the slot meanwhile.
  NewRun({.stoneSlots = 1});
  InventoryManager& small = *world->bag;
  small.RemoveItem(0);
  items::RemoveItem(*small.xuanJingSlots[0]);
  small.AddXuanJing(world->Template(kStone1));
  world->enhance->PutXuanJingIn(0);
  small.AddXuanJing(world->Template(kStone2));
  ASSERT_TRUE(world->save->SaveGame());
  EXPECT_TRUE(world->Logged("a stone in the enhancement slots finds no free stone slot"));
  EXPECT_EQ(OnDisk().xuanJingSlotsSaveID, std::vector<std::int32_t>{kStone2});
}

// A load gives the camera the saved bounds on markers of its own: the town's markers, which
// the dungeon and stuck recovery send the player back to, keep their places.
TEST_F(SaveTest, LoadedCameraBoundsLeaveTheTownMarkersWhereTheyAre) {
  GameObject& farMax = world->engine.CreateObject("远方上界");
  farMax.transform().SetPosition({120, 30, 0});
  GameObject& farMin = world->engine.CreateObject("远方下界");
  farMin.transform().SetPosition({80, 10, 0});
  world->camera->SetBounds(&farMax, &farMin);
  world->Player().transform().SetPosition({100, 20, 0});
  ASSERT_TRUE(world->save->SaveGame());
  NewRun();
  EXPECT_EQ(world->Player().transform().position(), Vec3(100, 20, 0));
  EXPECT_EQ(world->camera->maxPositon->transform().position(), Vec3(120, 30, 0));
  EXPECT_EQ(world->camera->minPositon->transform().position(), Vec3(80, 10, 0));
  EXPECT_EQ(world->townMax->transform().position(), Vec3(20, 20, 0));
  EXPECT_EQ(world->townMin->transform().position(), Vec3(-20, -20, 0));
}

TEST_F(SaveTest, TheIdsAreAssignedBeforeTheManagerCanLoad) {
  world.reset();
  Engine engine{{.fixedStep = BagWorld::kStep}};
  GameObject equipment("甲"), stone("玄晶"), chest("宝箱");
  equipment.AddComponent<Equipment>().saveID = 9;
  stone.AddComponent<XuanJing>().saveID = 9;
  chest.AddComponent<TreasureChest>().saveID = 9;
  GameObject& obj = engine.CreateObject("GameSLManager");
  obj.SetActive(false);
  auto& manager = obj.AddComponent<GameSLManager>();
  manager.itemList = {&chest, &equipment, &stone};
  obj.SetActive(true);
  EXPECT_EQ(equipment.GetComponent<Equipment>()->saveID, 1);
  EXPECT_EQ(stone.GetComponent<XuanJing>()->saveID, 2);
  EXPECT_EQ(chest.GetComponent<TreasureChest>()->saveID, 0) << "chests are saved by id too";
}

TEST_F(SaveTest, EveryTwoMinutesASaveWithItsNoticeAndAFailedWriteDoesNotStopTheNext) {
  Text& notice = *world->save->savedText;
  const double start = world->engine.time();
  // A file where the save folder belongs: the first automatic save cannot be written.
  fs::remove_all(dir.path / "Quendrith_Data");
  std::ofstream(dir.path / "Quendrith_Data") << "in the way";
  world->RunFor(GameSLManager::kAutoSaveInterval);
  EXPECT_NEAR(world->engine.time() - start, 120, BagWorld::kStep);
  EXPECT_TRUE(world->Logged("存档失败"));
  EXPECT_EQ(notice.text, "保存失败");
  EXPECT_FALSE(world->Logged("已存档"));

  fs::remove(dir.path / "Quendrith_Data");
  world->bag->copper = 77;
  world->RunFor(GameSLManager::kAutoSaveInterval);
  EXPECT_TRUE(world->Logged("已存档，位置：" + dir.path.string()));
  EXPECT_EQ(OnDisk().money, 77);
  EXPECT_TRUE(notice.gameObject().activeSelf());
  EXPECT_EQ(notice.text, "已自动保存");
  EXPECT_FALSE(world->Feed().ends_with("\n[系]已自动保存。")) << "the line comes with the hiding";
  world->RunFor(GameSLManager::kNoticeSeconds);
  EXPECT_FALSE(notice.gameObject().activeSelf());
  EXPECT_TRUE(world->Feed().ends_with("\n[系]已自动保存。"));
}

TEST_F(SaveTest, TheMenusSaveControlSavesAtOnceAndSaysSoForTwoSeconds) {
  Text& notice = *world->save->savedText;
  world->bag->copper = 42;
  world->save->SaveManually();
  EXPECT_EQ(OnDisk().money, 42);
  EXPECT_EQ(notice.text, "已手动保存");
  EXPECT_TRUE(notice.gameObject().activeSelf());
  world->RunFor(GameSLManager::kNoticeSeconds);
  EXPECT_FALSE(notice.gameObject().activeSelf());
  EXPECT_TRUE(world->Feed().ends_with("\n[系]已手动保存。"));
}

TEST_F(SaveTest, AFileThatCannotBeReadIsSaidInTheFeedAndTheGameStartsFresh) {
  world->PutInBag(kSword);
  world.reset();
  std::ofstream(File(), std::ios::binary | std::ios::trunc) << "not a save";
  fs::remove(File().string() + ".bak");
  NewRun();
  EXPECT_TRUE(world->Feed().ends_with(save::kFeedUnreadable));
  EXPECT_EQ(world->InBag(0), nullptr);
}

// With the save file and its backup both gone the server's copy is asked for; it becomes the
// save and the game plays on from it. A local file is never replaced by it.
TEST_F(SaveTest, ALostSaveComesBackFromTheServersCopy) {
  std::vector<std::string> uploaded;
  world->save->uploadRecord = [&](const std::string& json) { uploaded.push_back(json); };
  world->PutInBag(kSword);
  world->bag->copper = 777;
  ASSERT_TRUE(world->save->SaveGame());
  ASSERT_EQ(uploaded.size(), 1u);
  const std::string serverCopy = uploaded.back();
  world.reset();
  fs::remove(File());
  fs::remove(File().string() + ".bak");

  const auto run = [&](const std::function<void()>& beforeStart = {}) {
    world.reset();
    world = std::make_unique<BagWorld>(dir.path);
    if (beforeStart) beforeStart();
    world->Start();
  };
  int asked = 0, ready = 0;
  const auto wire = [&] {
    world->save->askServerCopy = [&] { ++asked; };
    world->save->characterReady = [&] { ++ready; };
  };
  run(wire);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ready, 0);
  EXPECT_TRUE(world->save->WaitingForServerCopy());
  EXPECT_FALSE(world->save->SaveGame()) << "a fresh character would hide the server's copy";
  EXPECT_FALSE(fs::exists(File()));
  world->save->RestoreFromServer(serverCopy);
  EXPECT_EQ(ready, 1);
  ASSERT_NE(world->InBag(0), nullptr);
  EXPECT_EQ(world->InBag(0)->equipmentName, "铁剑");
  world->Frame();
  EXPECT_EQ(world->bag->copper, 77);
  EXPECT_EQ(world->bag->silver, 7);
  EXPECT_TRUE(world->Feed().ends_with("\n[系]本地存档已无法读取，已从服务器取回角色记录。"));
  EXPECT_EQ(OnDisk().slotsSaveID, std::vector<std::int32_t>{kSword});
  EXPECT_TRUE(world->save->SaveGame());

  // A readable file loads as ever: nothing is asked.
  asked = ready = 0;
  run(wire);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ready, 1);

  // No answer: the game starts fresh after a while, and saves again.
  world.reset();
  fs::remove(File());
  fs::remove(File().string() + ".bak");
  asked = ready = 0;
  run(wire);
  EXPECT_EQ(asked, 1);
  // The player's own save while the copy is awaited is made once the wait ends, not refused.
  world->save->SaveManually();
  EXPECT_FALSE(fs::exists(File()));
  world->RunFor(GameSLManager::kServerCopyWait);
  EXPECT_FALSE(world->save->WaitingForServerCopy());
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(fs::exists(File()));
  world->RunFor(3.0);  // the notice's time, then its feed line
  EXPECT_TRUE(world->Feed().ends_with("\n[系]已手动保存。")) << world->Feed();
  EXPECT_EQ(world->InBag(0), nullptr);
  world->save->RestoreFromServer(serverCopy);  // too late: it changes nothing
  EXPECT_EQ(world->InBag(0), nullptr);
  EXPECT_TRUE(world->save->SaveGame());

  // A file that appeared while the copy was on its way is kept.
  world.reset();
  fs::remove(File());
  fs::remove(File().string() + ".bak");
  run(wire);
  const GameData fresh = [&] {
    GameData other;
    other.playerLevel = 3;
    std::ofstream(File(), std::ios::binary) << save::EncodeSave(other);
    return OnDisk();
  }();
  world->save->RestoreFromServer(serverCopy);
  EXPECT_EQ(OnDisk(), fresh);
  EXPECT_EQ(world->InBag(0), nullptr);
}

TEST_F(SaveTest, ANicknameThatIsNotValidUtf8DoesNotStopTheExitSave) {
  NewRun({.nickname = "\xFF\xFE侠"});
  world->bag->copper = 9;
  world.reset();
  const GameData saved = OnDisk();
  EXPECT_EQ(saved.money, 9);
  EXPECT_EQ(saved.playerName, "\xEF\xBF\xBD\xEF\xBF\xBD侠");
}

}  // namespace
}  // namespace q::testing
