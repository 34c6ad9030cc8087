/*
 * Runs an enhancement attempt from the click on an item to the removal of the stones.
 * SelectForEnhancing must come before PutXuanJingIn, which prices each stone against the level
 * stored by the click. Slots and successRate run in parallel by index, and allSuccessRate is the
 * sum that ConfirmEnhance compares with the roll. After a roll, Reset clears the numbers and
 * ConsumeStones empties the slots, so both are needed to keep them in step.
 */
#include "items/enhance_manager.hpp"

#include <chrono>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "items/enhancement.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/item_texts.hpp"
#include "items/xuan_jing.hpp"

namespace q {

EnhanceManager* EnhanceManager::instance = nullptr;

namespace {

void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

std::string RollText(double roll) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", roll);
  return buf;
}

}  // namespace

void EnhanceManager::Awake() {
  instance = this;
  items::ItemClicks::enhance = this;
}

void EnhanceManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  items::ItemClicks::Unregister(items::ItemClicks::enhance, this);
}

void EnhanceManager::Start() {
  if (successRate.size() < enhanceSlots.size())
    Log::Error("the enhancement rate table has " + std::to_string(successRate.size()) +
               " entries for " + std::to_string(enhanceSlots.size()) +
               " enhancement slots: the slots past it take no stone");
  PreviewSuccessInfo(allSuccessRate);
}

int EnhanceManager::UsableSlots() const {
  return static_cast<int>(std::min(enhanceSlots.size(), successRate.size()));
}

bool EnhanceManager::AnyStoneIn() const {
  for (const auto& slot : enhanceSlots)
    if (items::ItemIn<XuanJing>(slot.get())) return true;
  return false;
}

void EnhanceManager::SelectForEnhancing(const Equipment& item) {
  whichEquipment = item.slotsID;
  curEnhance = item.enhancement;
  // Built afresh: an item that has not drawn a frame yet has no text of its own.
  BeforeEnhanceInfo(items::EquipmentInformation(item));
  AfterEnhanceInfo(items::EquipmentPreviewInformation(item));
  selected_ = &item;
  Prompt("");
}

void EnhanceManager::BeforeEnhanceInfo(const std::string& itemDescription) {
  if (equipmentInfo) equipmentInfo->text = itemDescription;
}

void EnhanceManager::AfterEnhanceInfo(const std::string& itemDescription) {
  if (previewInfo) previewInfo->text = itemDescription;
}

void EnhanceManager::PreviewSuccessInfo(float rate) {
  if (successInfo) successInfo->text = items::SuccessRateText(rate);
}

void EnhanceManager::PutXuanJingIn(int id) {
  InventoryManager* bag = InventoryManager::instance;
  XuanJing* source = bag ? bag->XuanJingInSlot(id) : nullptr;
  // The search stops at the usable slots, so a slot found here is also a valid index into
  // successRate: five slots with three rates leave only the first three to search.
  const int free = items::FirstEmptySlot(
      items::SlotList(enhanceSlots.begin(), enhanceSlots.begin() + UsableSlots()));
  if (source && free >= 0 && source->xuanJingHeld > 0) {
    // The copy is made before the stack is reduced, because the source is removed below when its
    // last stone goes. A stack of 5 becomes 4 plus a copy holding 1.
    GameObject& copy =
        items::PlaceCopy(source->gameObject(), enhanceSlots, free, source->xuanJingName);
    auto& stone = *copy.GetComponent<XuanJing>();
    stone.xuanJingHeld = 1;
    source->xuanJingHeld -= 1;
    if (source->xuanJingHeld <= 0) items::RemoveItem(*items::SlotAt(bag->xuanJingSlots, id));
    // An item at level 2 and a stone of level 2 give 1/3; a second such stone brings the total to
    // 2/3.
    const float rate = items::EnhanceSuccessRate(curEnhance, stone.xuanJingLevel);
    successRate[static_cast<std::size_t>(free)] = rate;
    allSuccessRate += rate;
  }
  PreviewSuccessInfo(allSuccessRate);
  if (bag) bag->ShowXuanJingInBag();
}

void EnhanceManager::RemoveAll() {
  InventoryManager* bag = InventoryManager::instance;
  if (!bag) return;
  bool kept = false;
  for (std::size_t i = 0; i < enhanceSlots.size(); ++i) {
    GameObject* slot = enhanceSlots[i].get();
    const XuanJing* stone = items::ItemIn<XuanJing>(slot);
    if (!stone) continue;
    // The bag has to accept the stone before it is taken out of its slot, so a refusal loses
    // nothing.
    if (bag->AddXuanJing(stone->gameObject()) == InventoryManager::XuanJingAdded::SlotsFull) {
      // No stack of its level and no free stone slot: it stays here rather than being lost.
      Log::Info("背包已满");
      kept = true;
      continue;
    }
    if (i < successRate.size()) successRate[i] = 0;
    items::RemoveItem(*slot);
  }
  // What stays keeps its rate.
  allSuccessRate = 0;
  // Adding up the remaining rates anew leaves no rounding residue, as subtracting could: if a
  // stone of 1/3 goes back and one of 1/9 stays, the total is 1/9.
  for (std::size_t i = 0; i < successRate.size() && i < enhanceSlots.size(); ++i)
    if (items::ItemIn<XuanJing>(enhanceSlots[i].get())) allSuccessRate += successRate[i];
  PreviewSuccessInfo(allSuccessRate);
  bag->ShowXuanJingInBag();
  Prompt(kept ? "玄晶栏已满，放不回去的玄晶留在强化栏中。" : "");
}

Equipment* EnhanceManager::SelectedItem() const {
  InventoryManager* bag = InventoryManager::instance;
  Equipment* inSlot = bag ? bag->EquipmentInSlot(whichEquipment) : nullptr;
  return inSlot && inSlot == selected_.get() ? inSlot : nullptr;
}

double EnhanceManager::Roll() const {
  // A set `roll` decides the outcome; otherwise each call builds a new generator from the current
  // clock count.
  if (roll) return roll();
  std::mt19937_64 generator(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void EnhanceManager::ConfirmEnhance() {
  // Without a stone there is nothing to roll against: the attempt fails and uses up nothing.
  if (!AnyStoneIn()) {
    SetShown(failureWindow, true);
    StartRoutine(CloseWindow());
    Reset();
    return;
  }
  Equipment* item = SelectedItem();
  if (!item) {
    // Sold, equipped or traded since the click: another item may lie in its slot now.
    Log::Warning("enhancement: the item clicked is no longer in bag slot " +
                 std::to_string(whichEquipment));
    // Stones, rates and total stay untouched on this path, so another item can be selected and the
    // attempt repeated.
    Prompt("要强化的装备已不在行囊中，请重新选择。");
    return;
  }
  const double judge = Roll();
  Log::Info("judge:" + RollText(judge));
  // The first test matters for a roll of exactly 0, which would otherwise pass against a total of
  // 0. With a total of 2/3 a roll of 0.5 succeeds and 0.7 fails; a total of 1 succeeds for any
  // roll in [0, 1).
  const bool success = allSuccessRate > 0 && judge <= static_cast<double>(allSuccessRate);
  if (success) {
    SetShown(successWindow, true);
    StartRoutine(CloseWindow());
    // At the largest int the level stays put, since adding 1 would overflow.
    if (item->enhancement < std::numeric_limits<int>::max()) item->enhancement += 1;
    // The step adds stat / 10 in integers, so 25 becomes 27 while 9 stays 9.
    for (int* stat : {&item->agile, &item->power, &item->wise, &item->damage, &item->health,
                      &item->magic, &item->armor})
      *stat = items::StatAfterEnhancementStep(*stat);
    Reset();
    if (InventoryManager* bag = InventoryManager::instance)
      SetShown(bag->describeGameObject, false);
  } else {
    SetShown(failureWindow, true);
    StartRoutine(CloseWindow());
    Reset();
  }
  ConsumeStones();
}

void EnhanceManager::Reset() {
  // The table is zeroed at its current length; emptying it would make UsableSlots return 0, and no
  // slot would take a stone.
  successRate.assign(successRate.size(), 0.0f);
  allSuccessRate = 0;
  PreviewSuccessInfo(0);
  SetShown(enhanceWindow, false);
}

void EnhanceManager::ConsumeStones() {
  if (InventoryManager* bag = InventoryManager::instance) {
    SetShown(bag->useBtn, false);
    SetShown(bag->enhanceBtn, false);
  }
  for (const auto& slot : enhanceSlots)
    if (slot) items::RemoveItem(*slot);
}

Routine EnhanceManager::CloseWindow() {
  co_await Wait(kNoticeSeconds);
  SetShown(successWindow, false);
  SetShown(failureWindow, false);
}

void EnhanceManager::OpenEnhanceWindow() {
  Prompt("");
  // Closing the window leaves stones in their slots, so the total may come from stones put in
  // earlier.
  PreviewSuccessInfo(allSuccessRate);
  SetShown(enhanceWindow, true);
}

void EnhanceManager::CloseEnhanceWindow() {
  SetShown(enhanceWindow, false);
}

void EnhanceManager::Prompt(const std::string& text) {
  if (!promptText) return;
  promptText->text = text;
  promptText->gameObject().SetActive(!text.empty());
}

}  // namespace q
