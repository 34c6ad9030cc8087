/*
 * Moves the character between the running scene and the save file. SaveData gathers a GameData,
 * which SaveGame writes to the file and then hands to the uploader; LoadGame reads the file
 * through the store's checks, and LoadData puts the result into the scene. When the file gives
 * nothing to load, the server is asked once for its copy, and until the answer or a timeout
 * waitingForServerCopy_ holds back saves and uploads. A copy that arrives is written to the file
 * and loaded the ordinary way. Item ids are indices into itemList and must be assigned before a
 * save or load.
 */
#include "save/scene/game_sl_manager.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "character/player_stats.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "engine/ui/text.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/slot_model.hpp"
#include "items/templates_by_id.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"
#include "save/nrbf.hpp"
#include "save/save_dates.hpp"
#include "save/save_json.hpp"
#include "world/camera/player_camera.hpp"

namespace q {

GameSLManager* GameSLManager::instance = nullptr;

namespace {

// The short texts are shown in savedText; the kFeed ones go to the system feed and bring their own
// leading line break.
constexpr std::string_view kAutoSaved = "已自动保存";
constexpr std::string_view kManuallySaved = "已手动保存";
constexpr std::string_view kFeedAutoSaved = "\n[系]已自动保存。";
constexpr std::string_view kFeedManuallySaved = "\n[系]已手动保存。";
constexpr std::string_view kSaveFailed = "保存失败";
constexpr std::string_view kFeedSaveFailed =
    "\n[系]<color='#FF6347'>保存失败，进度没有写入存档。</color>";
constexpr std::string_view kFeedRestoredFromServer =
    "\n[系]本地存档已无法读取，已从服务器取回角色记录。";

void Destroyed(const items::SlotList& slots) {
  for (const auto& slot : slots)
    if (slot) items::RemoveItem(*slot);
}

// One stone of `stone` into the record's stacks: onto the stack of its template, else as a new
// stack in the lowest stone slot the record leaves free.
void AddWaitingStone(GameData& r, const XuanJing& stone, int stoneSlots) {
  for (std::size_t i = 0; i < r.xuanJingSlotsSaveID.size(); ++i)
    if (r.xuanJingSlotsSaveID[i] == stone.saveID) {
      // At 2^31 - 1 the count stays where it is, since one more would overflow the 32-bit field.
      if (r.xuanJingHeld[i] < std::numeric_limits<std::int32_t>::max()) r.xuanJingHeld[i] += 1;
      return;
    }
  // With slots 0, 1 and 3 in the record, the new stack gets slot 2. It is appended at the end of
  // the lists, so from here on they need not be in slot order.
  for (int slot = 0; slot < stoneSlots; ++slot)
    if (std::find(r.xuanJingSlotsID.begin(), r.xuanJingSlotsID.end(), slot) ==
        r.xuanJingSlotsID.end()) {
      r.xuanJingSlotsSaveID.push_back(stone.saveID);
      r.xuanJingSlotsID.push_back(slot);
      r.xuanJingHeld.push_back(1);
      return;
    }
  Log::Warning("not saved: a stone in the enhancement slots finds no free stone slot");
}

}  // namespace

void GameSLManager::Awake() {
  instance = this;
  AssignItemIds();
}

void GameSLManager::OnDestroy() {
  // A manager destroyed after another one has taken over must not clear the newer one's pointer.
  if (instance == this) instance = nullptr;
}

void GameSLManager::Start() {
  // The routine waits before its first save, so starting it here does not write anything yet.
  StartRoutine(AutoSaveGame());
  AssignItemIds();
}

// The position in itemList is the id stored in save files. Reordering the list or inserting a
// template in the middle would make existing saves load other items; new templates belong at the
// end. Null entries are skipped but keep their index. Running this repeatedly gives the same ids.
void GameSLManager::AssignItemIds() {
  for (std::size_t i = 0; i < itemList.size(); ++i) {
    GameObject* tmpl = itemList[i].get();
    if (!tmpl) continue;
    if (auto* e = tmpl->GetComponent<Equipment>()) e->saveID = static_cast<int>(i);
    if (auto* x = tmpl->GetComponent<XuanJing>()) x->saveID = static_cast<int>(i);
    if (auto* c = tmpl->GetComponent<TreasureChest>()) c->saveID = static_cast<int>(i);
  }
}

save::SaveLayout GameSLManager::Layout() const {
  save::SaveLayout layout;
  layout.catalogue.reserve(itemList.size());
  // A null template still gets an entry, of kind Other, so that the catalogue index stays equal to
  // saveID. If a template had several of these components, the last match would decide.
  for (const auto& tmpl : itemList) {
    auto kind = save::ItemKind::Other;
    if (tmpl && tmpl->GetComponent<Equipment>()) kind = save::ItemKind::Equipment;
    if (tmpl && tmpl->GetComponent<XuanJing>()) kind = save::ItemKind::Stone;
    if (tmpl && tmpl->GetComponent<TreasureChest>()) kind = save::ItemKind::Chest;
    layout.catalogue.push_back(kind);
  }
  // Without a bag both counts stay 0 and the check would drop every bag and stone entry, which is
  // why LoadGame makes sure of the bag first.
  if (const InventoryManager* b = bag.get()) {
    layout.bagSlots = static_cast<int>(b->slots.size());
    layout.stoneSlots = static_cast<int>(b->xuanJingSlots.size());
  }
  if (const EquipmentManager* e = equipment.get())
    layout.equipmentSlots = static_cast<int>(e->equipmentSlots.size());
  return layout;
}

save::SaveFileStore& GameSLManager::Store() {
  // Built on first use and then kept, so dataDirectory has to be set before the first save or
  // load; a later change has no effect.
  if (!store_)
    store_.emplace(dataDirectory.empty() ? Storage::PersistentDataPath() : dataDirectory);
  return *store_;
}

// Gives a full record or none. If the player, the bag, the equipment or the camera bounds are
// missing, nothing is collected, so a partial record cannot replace a good file.
std::optional<GameData> GameSLManager::SaveData() const {
  GameObject* player = localPlayer();
  const PlayerStats* stats = player ? player->GetComponent<PlayerStats>() : nullptr;
  const InventoryManager* bag = this->bag.get();
  const EquipmentManager* equipment = this->equipment.get();
  const PlayerCamera* camera = this->camera.get();
  const char* missing = !stats       ? "the player"
                        : !bag       ? "the bag"
                        : !equipment ? "the equipment"
                        : !camera || !camera->maxPositon || !camera->minPositon
                            ? "the camera bounds"
                            : nullptr;
  if (missing) {
    Log::Warning(std::string("not saved: ") + missing + " is not there to be saved");
    return std::nullopt;
  }

  GameData r;
  r.playerName = player->name;
  r.playerLevel = stats->playerLevel;
  r.currentExp = stats->currentExp;
  r.levelUpExp = stats->levelUpExp;
  r.currentHP = stats->currentHP;
  r.playerPosition = player->transform().position();
  r.cameraMaxPosition = camera->maxPositon->transform().position();
  r.cameraMinPosition = camera->minPositon->transform().position();
  r.money = bag->MoneyInCopper();
  r.gotChestTime = save::DateText(gotChestTime);
  r.enterDungeonTime = save::DateText(enterDungeonTime);
  r.remainingDungeonTimes = remainingDungeonTimes;
  // The index in this list is the bag slot, and an empty slot has no value. A slot's value goes
  // into slotsEnhanceLevel, which holds an enhancement level for equipment and a count for chests.
  const std::vector<std::optional<items::SavedBagItem>> bagItems = bag->ItemsToSave();
  for (std::size_t i = 0; i < bagItems.size(); ++i)
    if (bagItems[i]) {
      r.slotsSaveID.push_back(bagItems[i]->saveID);
      r.slotsID.push_back(static_cast<std::int32_t>(i));
      r.slotsEnhanceLevel.push_back(bagItems[i]->value);
    }
  for (std::size_t i = 0; i < bag->xuanJingSlots.size(); ++i)
    if (const XuanJing* x = items::ItemIn<XuanJing>(bag->xuanJingSlots[i].get())) {
      r.xuanJingSlotsSaveID.push_back(x->saveID);
      r.xuanJingSlotsID.push_back(static_cast<std::int32_t>(i));
      r.xuanJingHeld.push_back(x->xuanJingHeld);
    }
  // Stones waiting in the enhancement slots are saved with their stacks (one template per
  // level), a new level in a free stone slot: a reload puts them back in the stone slots rather
  // than losing them.
  if (const EnhanceManager* waiting = enhance.get())
    for (const auto& slot : waiting->enhanceSlots)
      if (const XuanJing* x = items::ItemIn<XuanJing>(slot.get()))
        AddWaitingStone(r, *x, static_cast<int>(bag->xuanJingSlots.size()));
  for (std::size_t i = 0; i < equipment->equipmentSlots.size(); ++i)
    if (const Equipment* e = items::ItemIn<Equipment>(equipment->equipmentSlots[i].get())) {
      r.equipmentSlotsSaveID.push_back(e->saveID);
      r.equipmentSlotsID.push_back(static_cast<std::int32_t>(i));
      r.equipmentEnhanceLevel.push_back(e->enhancement);
    }
  return r;
}

// False means that nothing was written: the server's answer is pending, a part of the scene is
// missing, or the store failed.
bool GameSLManager::SaveGame() {
  if (waitingForServerCopy_) {
    // The server's copy may still come back: a fresh character written now would hide it.
    Log::Warning("not saved: waiting for the server's copy of the character");
    return false;
  }
  auto record = SaveData();
  if (!record) return false;
  const std::string json = save::WriteGameDataJson(*record);
  // The upload waits for a successful write, so the server is not sent a record that the device
  // failed to keep. It gets the bare JSON; ApplyServerCopy adds the file's outer layer again.
  if (!Store().Write(save::WrapNrbfString(json))) return false;
  if (uploadRecord) uploadRecord(json);
  return true;
}

// Sends the present state without touching the local file. While the server's answer is pending it
// does nothing, since a fresh character would otherwise be sent up as the record.
void GameSLManager::UploadRecordNow() {
  if (!uploadRecord || waitingForServerCopy_) return;
  if (auto record = SaveData()) uploadRecord(save::WriteGameDataJson(*record));
}

// Returns true only when a record was applied. On false the character may become ready later, once
// the server has answered or the wait has run out.
bool GameSLManager::LoadGame() {
  AssignItemIds();
  if (!localPlayer() || !bag.get() || !equipment.get()) {
    Log::Error("存档未加载：玩家或背包还不存在。");
    return false;
  }
  save::LoadOutcome outcome = Store().Load(Layout());
  if (auto line = outcome.FeedLine(); !line.empty()) feed(line);
  if (outcome.status != save::LoadStatus::Loaded) {
    // Nothing to play on from here: the server may hold the character.
    if (askServerCopy && !serverAsked_) {
      serverAsked_ = true;  // once a run: a copy that does not load is not asked for again
      // The flag and the timeout are set before askServerCopy runs, because RestoreFromServer
      // ignores an answer while the flag is down, even one given from inside that call.
      waitingForServerCopy_ = true;
      serverCopyWait_ = StartRoutine(GiveUpOnServerCopy());
      askServerCopy();
    } else if (!waitingForServerCopy_) {
      // Reached when no server can be asked or it was asked before. If an answer is still pending,
      // this is skipped and the end of that wait calls Ready instead.
      Ready();
    }
    return false;
  }
  LoadData(outcome.record);
  Ready();
  return true;
}

void GameSLManager::Ready() {
  if (characterReady) characterReady();
}

Routine GameSLManager::GiveUpOnServerCopy() {
  co_await Wait(kServerCopyWait);
  // This routine is now running its last steps. Clearing the handle keeps RestoreFromServer from
  // stopping the very routine that calls it.
  serverCopyWait_ = 0;
  if (!waitingForServerCopy_) co_return;
  Log::Warning("服务器没有及时送回角色记录，从初始状态开始。");
  RestoreFromServer(std::nullopt);
}

void GameSLManager::RestoreFromServer(const std::optional<std::string>& json) {
  if (!waitingForServerCopy_) return;  // given up already, or never asked
  // Lowered before the copy is applied: the LoadGame inside must be able to reach Ready if it
  // fails, and the save held back below must not be put off again. An answer that comes after this
  // is ignored.
  waitingForServerCopy_ = false;
  if (serverCopyWait_) StopRoutine(std::exchange(serverCopyWait_, 0));
  ApplyServerCopy(json);
  // Runs after the copy is applied, so the delayed save holds the restored character and not the
  // fresh one.
  if (std::exchange(manualSaveWaiting_, false)) SaveManually();
}

void GameSLManager::ApplyServerCopy(const std::optional<std::string>& json) {
  std::error_code ec;
  // The error_code form of exists reports trouble without throwing. The backup counts too: either
  // file on the device takes precedence over the server's copy.
  const bool fileThere = std::filesystem::exists(Store().FilePath(), ec) ||
                         std::filesystem::exists(Store().BackupPath(), ec);
  if (!json || fileThere) {
    if (json) Log::Warning("服务器送回了角色记录，但本地已有存档文件，不覆盖。");
    if (!json) Log::Info("服务器上没有这个账号的角色记录。");
    Ready();
    return;
  }
  // The copy goes through the file so that LoadGame decodes and checks it like a local save. This
  // cannot loop: serverAsked_ is already set, so a copy that fails to load does not lead to
  // another request.
  if (!Store().Write(save::WrapNrbfString(*json))) {
    Log::Error("服务器送回的角色记录未能写入存档。");
    Ready();
    return;
  }
  Log::Info("已从服务器取回角色记录。");
  if (LoadGame()) feed(kFeedRestoredFromServer);
}

void GameSLManager::SetLoadedCameraBounds(Vec3 max, Vec3 min) {
  PlayerCamera* shown = camera.get();
  if (!shown) return;
  // The record has only positions, while SetBounds takes objects. The two markers are created on
  // the first load and just moved on later ones.
  if (!loadedCameraMax_)
    loadedCameraMax_ = &Engine::Current().CreateObject("LoadedCameraMax", &transform());
  if (!loadedCameraMin_)
    loadedCameraMin_ = &Engine::Current().CreateObject("LoadedCameraMin", &transform());
  loadedCameraMax_->transform().SetPosition(max);
  loadedCameraMin_->transform().SetPosition(min);
  shown->SetBounds(loadedCameraMax_, loadedCameraMin_);
}

void GameSLManager::LoadData(const save::CheckedRecord& r) {
  GameObject* player = localPlayer();
  InventoryManager* bag = this->bag.get();
  EquipmentManager* equipment = this->equipment.get();
  // Tested before the first change, so a missing part leaves the scene as it was.
  if (!player || !bag || !equipment) return;

  if (auto* stats = player->GetComponent<PlayerStats>()) {
    stats->playerLevel = r.playerLevel;
    stats->currentExp = r.currentExp;
    stats->levelUpExp = r.levelUpExp;
    stats->currentHP = r.currentHP;
  }
  player->transform().SetPosition(r.playerPosition);
  SetLoadedCameraBounds(r.cameraMaxPosition, r.cameraMinPosition);

  bag->SetMoneyInCopper(r.money);

  gotChestTime = r.gotChestTime;
  enterDungeonTime = r.enterDungeonTime;
  remainingDungeonTimes = r.remainingDungeonTimes;

  // The old items leave their slots at once: the new ones must be the slots' first children.
  Destroyed(bag->xuanJingSlots);
  Destroyed(bag->slots);
  Destroyed(equipment->equipmentSlots);

  // The checked record names only ids of the kinds it found in the catalogue.
  auto templateOf = [this](int saveID) -> const GameObject& {
    // Dereferenced without a test because Layout gives a null template the kind Other, and the
    // check drops such ids. This holds only while itemList stays the same between Layout and this
    // call. The GetComponent results below rely on the checked kind in the same way.
    return *items::TemplateAt(itemList, saveID);
  };
  for (const auto& s : r.stones) {
    const GameObject& tmpl = templateOf(s.saveID);
    GameObject& copy = items::PlaceCopy(tmpl, bag->xuanJingSlots, s.slot, tmpl.name);
    copy.GetComponent<XuanJing>()->xuanJingHeld = s.held;
  }
  // The level is set before the item starts, and the stats are scaled at once: an item in a
  // closed window does not start until the window opens, and the totals must not wait for that.
  auto placeEquipment = [&](const save::SavedEquipment& s, const items::SlotList& slots,
                            float scale) {
    const GameObject& tmpl = templateOf(s.saveID);
    GameObject& copy = items::PlaceCopy(tmpl, slots, s.slot, tmpl.name, scale);
    auto* e = copy.GetComponent<Equipment>();
    e->enhancement = s.enhancement;
    e->SetUpValueByEnhancement();
  };
  for (const auto& s : r.bag) placeEquipment(s, bag->slots, items::kSlotScale);
  // Chests go into the same slots as the bag equipment above; the check has already made sure that
  // no slot is used twice.
  for (const auto& s : r.chests) {
    const GameObject& tmpl = templateOf(s.saveID);
    items::PlaceCopy(tmpl, bag->slots, s.slot, tmpl.name, items::kSlotScale)
        .GetComponent<TreasureChest>()
        ->chestHeld = s.held;
  }
  bag->ShowXuanJingInBag();
  for (const auto& s : r.equipment)
    placeEquipment(s, equipment->equipmentSlots, items::kEquipmentSlotScale);
  // The totals and the stats they give now, not at the next half-second recount: the world's
  // first frame may already hold a fight.
  equipment->SumValues();
  // Comes after SumValues so that the derived stats rest on the new equipment totals, and after
  // the level was set above.
  if (auto* stats = player->GetComponent<PlayerStats>()) stats->DeriveBaseStats();
}

// The texts are taken by value so that they live in the coroutine's frame across the wait;
// references to the caller's temporaries would dangle by then.
Routine GameSLManager::ShowSaveNotice(std::string notice, std::string feedLine) {
  GameObject* shown = savedText ? &savedText->gameObject() : nullptr;
  // Held as a Ref and tested again after the wait, since the notice object may be destroyed in the
  // meantime.
  Ref<GameObject> noticeObject = shown;
  if (savedText) savedText->text = std::move(notice);
  if (noticeObject) noticeObject->SetActive(true);
  co_await Wait(kNoticeSeconds);
  if (noticeObject) noticeObject->SetActive(false);
  // The feed line comes when the notice goes away, and it is sent even if there is no savedText to
  // show the notice in.
  feed(feedLine);
}

Routine GameSLManager::ShowAutoSavedText() {
  return ShowSaveNotice(std::string(kAutoSaved), std::string(kFeedAutoSaved));
}

Routine GameSLManager::ShowManualSavedText() {
  return ShowSaveNotice(std::string(kManuallySaved), std::string(kFeedManuallySaved));
}

Routine GameSLManager::AutoSaveGame() {
  for (;;) {
    // The wait comes first, so the first automatic save is made one full interval after Start. The
    // notices run as routines of their own and do not lengthen the interval.
    co_await Wait(kAutoSaveInterval);
    // A failed write is in the log; the next one is tried all the same.
    if (SaveGame())
      StartRoutine(ShowAutoSavedText());
    else
      StartRoutine(ShowSaveNotice(std::string(kSaveFailed), std::string(kFeedSaveFailed)));
  }
}

// Says nothing on success and leaves that to the caller. Unlike SaveManually it does not put the
// save off while the server's answer is pending: it fails at once and shows so.
bool GameSLManager::SaveOrShowFailure() {
  if (SaveGame()) return true;
  StartRoutine(ShowSaveNotice(std::string(kSaveFailed), std::string(kFeedSaveFailed)));
  return false;
}

void GameSLManager::SaveManually() {
  // The request is kept as a flag, so several presses during the wait lead to one save.
  if (waitingForServerCopy_) {
    // A few seconds at most: the save the player asked for is made, and shown, once the
    // server's answer is in.
    manualSaveWaiting_ = true;
    return;
  }
  if (SaveGame())
    StartRoutine(ShowManualSavedText());
  else
    StartRoutine(ShowSaveNotice(std::string(kSaveFailed), std::string(kFeedSaveFailed)));
}

}  // namespace q
