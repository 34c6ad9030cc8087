/*
 * Runs an item trade with another player: button presses and server messages become calls on
 * `state_`, which judges them and answers with a `trade::Effects`. Apply carries those effects out
 * as messages, moved or destroyed item objects, prompts and saves, and ends in Refresh, which
 * copies the state into the controls. The state knows an own item by id and key, and `ownItems_`
 * ties that key to the offered object, so the two must be kept in step. Items that find no room
 * wait in the state's held list until Update sees free bag slots. `state_` exists from Start on,
 * and calls that come before it change no trade.
 */
#include "trade/player_trading_manager.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "net/client_tcp_socket.hpp"
#include "protocol/catalogue.hpp"
#include "session/session.hpp"
#include "trade/other_player_stats_sync.hpp"
#include "trade/trade_texts.hpp"

namespace q {

PlayerTradingManager* PlayerTradingManager::instance = nullptr;

namespace {

// Skipping a call that would change nothing matters because Refresh runs after each Apply and
// passes every window and button through here. An unset reference is left alone.
void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj && obj->activeSelf() != shown) obj->SetActive(shown);
}

void SetText(const Ref<Text>& text, std::string_view value) {
  if (text && text->text != value) text->text = std::string(value);
}

// Without a link the message is dropped, not queued. The state has already taken its step by then,
// so nothing here rolls it back.
void Send(const std::string& body) {
  if (ClientTcpSocket* link = ClientTcpSocket::instance) {
    link->Send(body);
  } else {
    Log::Warning("没有服务器连接，交易消息未发送。");
  }
}

// Gone from its slot at once, so the slot is empty within the frame; destroyed at its end.
void DestroyAtOnce(GameObject& item) {
  item.SetActive(false);
  Engine::Current().Destroy(item);
  item.transform().SetParent(nullptr);
}

}  // namespace

// ---------- life ----------

void PlayerTradingManager::Awake() {
  instance = this;
  items::ItemClicks::trading = this;
  items::BagClaims::current = this;
  ReceiveCategory(protocol::kTradeCategory);
  // Own items that find no bag slot when a trade closes are parked under this object by
  // HoldLeftOwnItems. It is inactive, so they stay alive without being shown.
  GameObject& held = Engine::Current().CreateObject("HeldTradeItems", &transform());
  held.SetActive(false);
  held_ = &held;
}

void PlayerTradingManager::Start() {
  if (!bag)
    if (const InventoryManager* bagManager = inventory.get()) bag = bagManager->bagUI;
  // A template that is empty or carries no Equipment still adds a blank entry, so catalogue entry
  // i stands for `templates[i]`. Skipping one would shift the ids after it.
  std::vector<trade::CatalogueItem> catalogue;
  for (const auto& tmpl : templates) {
    const Equipment* e = tmpl ? tmpl->GetComponent<Equipment>() : nullptr;
    catalogue.push_back(e ? trade::CatalogueItem{true, e->equipmentName, e->color}
                          : trade::CatalogueItem{});
  }
  // Both rows show the same trade: a row longer than the other would hold what the other
  // cannot.
  if (tradingSlots.size() != targetTradingSlots.size())
    Log::Warning("交易栏的格子数不一致：我方" + std::to_string(tradingSlots.size()) + "，对方" +
                 std::to_string(targetTradingSlots.size()) + "，按较少的一方交易。");
  // Rows of 6 and 4 slots give a trade of 4. The extra slots of the longer row stay unused.
  const auto slots = std::min(tradingSlots.size(), targetTradingSlots.size());
  // The nickname is copied in at this moment, so the session must be signed in before this
  // component starts.
  state_.emplace(Session::Current().nickname, static_cast<int>(slots), std::move(catalogue));
  Refresh();
}

void PlayerTradingManager::Update() {
  DealWaitingReplies(receivedMessage, ifDealServersReply);
  // Held items trickle back as slots come free: with three waiting and one free slot, the state is
  // asked for one and the rest wait for a later frame. The plain free count is used, not
  // RoomForTrade, because these are the very items that RoomForTrade sets slots aside for. Apply
  // saves such a return by itself when no trade is open; the Save here also covers one that
  // happens during a trade.
  if (state_ && state_->HasHeld()) {
    if (const int room = FreeBagSlots(); room > 0) {
      Apply(state_->TakeHeld(room));
      Save();
    }
  }
}

void PlayerTradingManager::LateUpdate() {
  // Quitting: the trade is cancelled before anything is torn down, so the partner is told and
  // the own items are back in the bag for the last save.
  if (quitHandled_ || !Engine::Current().quitRequested()) return;
  // Set before closing, so the frames that still run while the game quits don't close the trade
  // again.
  quitHandled_ = true;
  if (IsTrading()) CloseTradingBtnOnClicked();
}

// The trade is closed first, while the receiver and the bag claims are still registered, since
// closing sends a message and moves items back. `instance` is cleared only if it still points
// here, so a manager that has taken over keeps its place.
void PlayerTradingManager::OnDestroy() {
  if (IsTrading()) CloseTradingBtnOnClicked();
  StopReceiving();
  items::ItemClicks::Unregister(items::ItemClicks::trading, this);
  items::BagClaims::Unregister(this);
  if (instance == this) instance = nullptr;
}

// ---------- presses ----------

void PlayerTradingManager::RequestTrading(std::string_view target) {
  if (state_) Apply(state_->Request(target));
}

void PlayerTradingManager::AcceptTradingBtnOnClicked() {
  if (state_) Apply(state_->Accept());
}

void PlayerTradingManager::RefuseTradingBtnOnClicked() {
  if (state_) Apply(state_->Refuse());
}

void PlayerTradingManager::TradingSlot0BtnOnClicked(int id) {
  // Only an empty slot of an open trade leads to the bag; a press on a filled slot ends here.
  if (!IsTrading() || items::ItemIn(items::SlotAt(tradingSlots, id))) return;
  InventoryManager* bagManager = inventory.get();
  if (bagManager) bagManager->CloseBag();
  if (EquipmentManager* window = equipment.get()) window->CloseEquipmentWindow();
  // Off and on again, because SetShown does nothing for a panel that is already active. This way
  // the bag is activated afresh even if it was open.
  SetShown(bag, false);
  SetShown(bag, true);
  // Puts the bag in trading mode. ClosingReset looks for this value to decide whether the bag must
  // close together with the trade.
  if (bagManager) bagManager->btnCase = 2;
}

void PlayerTradingManager::AddItemToTrading() {
  if (!state_) return;
  InventoryManager* bagManager = inventory.get();
  // `equipmentIDInBag` is a bag slot number, not an item id; the id sent to the state is the
  // item's `saveID`.
  Equipment* item = bagManager ? bagManager->EquipmentInSlot(equipmentIDInBag) : nullptr;
  trade::Effects effects;
  if (item) {
    // The same object keeps its key, so an item taken back and offered again is one item.
    GameObject& object = item->gameObject();
    // Zero means that no key was found. An item offered under key 3 and put back keeps its entry
    // in `ownItems_` while the trade lasts, so offering it again finds 3 and draws no new key.
    std::uint64_t key = 0;
    for (const auto& [k, ref] : ownItems_)
      if (ref.get() == &object) key = k;
    if (key == 0) key = nextKey_++;
    // The state may turn the item down. `placedInSlot` is then empty, and the object stays in the
    // bag, with no key recorded.
    effects = state_->AddItem({item->saveID, key});
    if (effects.placedInSlot) {
      // The key must be recorded before Apply runs, because Apply and the bag claims find the
      // object through it.
      ownItems_[key] = &object;
      // Only the id travels: the partner gets the catalogue's item.
      if (item->enhancement > 0)
        effects.feed.push_back(
            trade::FeedEnhancementLost(item->color, item->equipmentName, item->enhancement));
      if (GameObject* slot = items::SlotAt(tradingSlots, *effects.placedInSlot))
        items::MoveInto(object, *slot, items::kSlotScale);
    }
  } else {
    Log::Warning("背包格子" + std::to_string(equipmentIDInBag) + "里没有装备，无法加入交易。");
  }
  if (bagManager) bagManager->CloseBag();
  SetShown(bag, false);
  // Runs even when the slot held no equipment: the effects are then empty and Apply just refreshes
  // the controls.
  Apply(std::move(effects));
}

void PlayerTradingManager::PutItemBack() {
  if (state_) Apply(state_->PutBack(FreeBagSlots()));
}

// `lockOrUnlock` tells what the next press does, true for lock. Refresh sets it from the state, so
// after the own side locks it is false and the next press unlocks.
void PlayerTradingManager::LockOrUnlockTrading() {
  if (lockOrUnlock)
    LockTrading();
  else
    UnlockTrading();
}

void PlayerTradingManager::LockTrading() {
  // Locking and unlocking share one call on the state, so the check on `ownLocked` is what gives
  // this method its direction. Without it a repeated lock would unlock.
  if (state_ && !state_->ownLocked()) Apply(state_->LockOrUnlock());
}

void PlayerTradingManager::UnlockTrading() {
  if (state_ && state_->ownLocked()) Apply(state_->LockOrUnlock());
}

void PlayerTradingManager::ConfirmBtnOnClicked() {
  if (state_) Apply(state_->Confirm(RoomForTrade()));
}

void PlayerTradingManager::CloseTradingBtnOnClicked() {
  if (state_) Apply(state_->Close(RoomForTrade()));
}

void PlayerTradingManager::ShowTradingItem(const std::string& information) {
  if (!tradingItemInfo) return;
  tradingItemInfo->text = information;
  if (GameObject* panel = tradingItemInfo->gameObject().parent()) panel->SetActive(true);
}

// ---------- messages ----------

void PlayerTradingManager::DealServersReply() {
  Receive();
}

// Every kind is the state's to judge (who sent it, whether a trade is open).
void PlayerTradingManager::ReceivedTradingRequest() {
  Receive();
}
void PlayerTradingManager::TargetAcceptMyTradingRequest() {
  Receive();
}
void PlayerTradingManager::TargetRefuseMyTradingRequest() {
  Receive();
}
void PlayerTradingManager::TargetAddItemToTrading() {
  Receive();
}
void PlayerTradingManager::TargetPutItemBack() {
  Receive();
}
void PlayerTradingManager::TargetLockTrading() {
  Receive();
}
void PlayerTradingManager::TargetUnlockTrading() {
  Receive();
}
void PlayerTradingManager::TargetConfirmTrading() {
  Receive();
}
void PlayerTradingManager::TargetCancelTrading() {
  Receive();
}
void PlayerTradingManager::IfTradingSuccess() {
  Receive();
}

// Common end of all message handlers. It reads `receivedMessage`, which must still hold the
// message being handled.
void PlayerTradingManager::Receive() {
  if (!state_) return;
  // Taken before the state handles the message, because a message that ends the trade can change
  // both. The partner's name is needed afterwards for SettleCommit.
  const bool wasTrading = state_->trading();
  const std::string partner = state_->partner();
  // The kind is the second field. A shorter message gives an empty kind, which matches no commit,
  // and is still passed to the state to judge.
  const std::string_view kind =
      receivedMessage.size() > 1 ? std::string_view(receivedMessage[1]) : std::string_view();
  auto effects = state_->Receive(receivedMessage, RoomForTrade());
  // A commit counts as completed when a trade was open and this message closed it. It is worked
  // out before `effects` is moved into Apply.
  const bool completed = wasTrading && kind == protocol::kTradeCommit && effects.closed;
  const bool saved = Apply(std::move(effects));
  // With a failed save `savedExchange_` stays unset, so the commit is not reported as applied.
  if (completed && saved) {
    savedExchange_ = partner;
    SettleCommit();
  }
}

// Brings the trade's id, which the commit handled in Receive does not supply. The two may come in
// either order.
void PlayerTradingManager::CommitRecorded(long long tradeId, const std::string& partner) {
  commitId_ = std::pair{tradeId, partner};
  SettleCommit();
}

// Reports a commit once both halves are there: its id from CommitRecorded and the saved exchange
// from Receive. If id 17 with partner A comes first, nothing happens until the exchange with A is
// saved; then 17 is reported. Different partner names don't match, and both halves stay as they
// are.
void PlayerTradingManager::SettleCommit() {
  if (!commitId_ || !savedExchange_ || commitId_->second != *savedExchange_) return;
  if (commitApplied) commitApplied(commitId_->first);
  // Both halves are cleared together, so one commit is reported once and its id can't pair with a
  // later exchange.
  commitId_.reset();
  savedExchange_.reset();
}

void PlayerTradingManager::CommitOwed(long long tradeId, const std::string& partner,
                                      const std::vector<int>& given,
                                      const std::vector<int>& received) {
  if (!state_) return;
  auto effects = state_->ApplyOwedCommit(partner, given, received, RoomForTrade());
  // Repeats the condition under which Apply saves for items entering the bag, and must change
  // along with it. It has to be read before the move empties `effects`. When it is false, Apply's
  // true may just mean that there was nothing to save, so Save is called here and its result
  // decides whether the commit is reported.
  const bool savesItself = !IsTrading() && !effects.intoBag.empty();
  const bool saved = Apply(std::move(effects));
  if ((savesItself ? saved : Save()) && commitApplied) commitApplied(tradeId);
}

void PlayerTradingManager::OfferDropped(int itemId) {
  if (state_) Apply(state_->OfferDropped(itemId, FreeBagSlots()));
}

// ---------- carrying out ----------

bool PlayerTradingManager::Apply(trade::Effects e) {
  // The order of the steps counts. Items given away leave before new ones enter the bag, and the
  // bag is filled before HoldLeftOwnItems drops the keys that are no longer needed. Refresh comes
  // after the closing steps, and the save is last so that it records the finished result.
  for (const auto& line : e.log) {
    if (line.level == trade::LogLine::Level::Warning)
      Log::Warning(line.text);
    else
      Log::Info(line.text);
  }
  for (const auto& body : e.send) Send(body);
  for (const auto& given : e.handedOver) {
    if (GameObject* item = OwnItemObject(given.key)) DestroyAtOnce(*item);
    // The key goes even if its object is already gone, so no entry is left for an item that now
    // belongs to the partner.
    ownItems_.erase(given.key);
  }
  // These are known by item id alone, with no key to an object, so TakeFromBag has to choose which
  // bag item to give up.
  for (const int id : e.takenFromBag) {
    if (!TakeFromBag(id)) Log::Warning("背包里没有交易中交出的物品" + std::to_string(id) + "。");
  }
  IntoBag(e.intoBag);
  for (const auto& line : e.feed) feed(line);
  if (!e.prompt.empty()) ShowPrompt(std::move(e.prompt));
  if (e.closed) {
    HoldLeftOwnItems();
    ClosingReset();
  }
  Refresh();
  // What the trade gave or gave back is written at once: a crash after it loses nothing.
  if (e.closed || (!IsTrading() && !e.intoBag.empty())) return Save();
  // True here means that no save was due, not that one was made. Callers that need a written
  // record must tell the two apart, as CommitOwed does.
  return true;
}

bool PlayerTradingManager::TakeFromBag(int itemId) {
  InventoryManager* bagManager = inventory.get();
  if (!bagManager) return false;
  // Among items with the same id the least enhanced one goes. With +3 in slot 2 and +0 in slots 5
  // and 7, the choice moves from 2 to 5 to 7, and slot 7 is emptied. It stays -1 when nothing
  // matches, and the method returns false.
  int chosen = -1;
  for (int slot = 0; slot < static_cast<int>(bagManager->slots.size()); ++slot) {
    const Equipment* e = bagManager->EquipmentInSlot(slot);
    // `<=`: among equals the highest slot.
    if (e && e->saveID == itemId &&
        (chosen < 0 || e->enhancement <= bagManager->EquipmentInSlot(chosen)->enhancement)) {
      chosen = slot;
    }
  }
  if (chosen < 0) return false;
  bagManager->RemoveItem(chosen);
  return true;
}

void PlayerTradingManager::IntoBag(const std::vector<trade::IntoBag>& items) {
  InventoryManager* bagManager = inventory.get();
  if (items.empty() || !bagManager) return;
  std::vector<InventoryManager::FromTrade> coming;
  // An entry with a key is the player's own object and goes back as itself, keeping its
  // enhancement. One without a key came from the partner and is made from the catalogue template.
  for (const trade::IntoBag& item : items) {
    if (item.key) {
      // An own item that is gone (destroyed with the scene) has nothing to bring back.
      if (GameObject* object = OwnItemObject(*item.key))
        coming.push_back({item.itemId, object, nullptr});
    } else {
      coming.push_back({item.itemId, nullptr, Template(item.itemId)});
    }
  }
  bagManager->TakeFromTrade(coming);
}

void PlayerTradingManager::HoldLeftOwnItems() {
  // The map is rebuilt from the held list: with keys 1, 2 and 3 known and only 2 still waiting, 1
  // and 3 are forgotten and the object of 2 moves under `held_`. Entries without a key need no
  // object, since their template can supply one later.
  std::unordered_map<std::uint64_t, Ref<GameObject>> kept;
  for (const trade::IntoBag& waiting : state_->held()) {
    if (!waiting.key) continue;
    if (GameObject* object = OwnItemObject(*waiting.key)) {
      if (held_) items::MoveInto(*object, *held_, items::kSlotScale);
      kept[*waiting.key] = object;
    }
  }
  ownItems_ = std::move(kept);
}

void PlayerTradingManager::ClosingReset() {
  SetText(tradingItemInfo, "");
  if (tradingItemInfo)
    if (GameObject* panel = tradingItemInfo->gameObject().parent()) panel->SetActive(false);
  // The bag leaves trading mode with the trade.
  if (InventoryManager* bagManager = inventory.get(); bagManager && bagManager->btnCase == 2) {
    bagManager->CloseBag();
    SetShown(bag, false);
  }
}

void PlayerTradingManager::Refresh() {
  if (!state_) return;
  const trade::TradeState& s = *state_;
  // An open trade hides the request window even if a requester is still set.
  SetShown(tradingRequestWindow, s.requester().has_value() && !s.trading());
  SetText(tradingRequestText, s.requestText());
  // `tradeShown_` remembers what was last shown, so the steps below run once per opening or
  // closing and not on each refresh.
  if (s.trading() != tradeShown_) {
    tradeShown_ = s.trading();
    OtherPlayerStatsSync::TradeOpen(tradeShown_);
    // The server checks what is offered against the newest record it holds.
    if (tradeShown_ && tradeOpened) tradeOpened();
    // What was left of an earlier trade's commit belongs to none that is still to be saved.
    if (tradeShown_) {
      commitId_.reset();
      savedExchange_.reset();
    }
  }
  SetShown(tradingWindow, s.trading());
  if (s.trading()) SetText(tradingWindowTitle, s.windowTitle());
  SetText(lockText, s.ownLockText());
  SetShown(lockImg, s.ownLocked());
  SetText(targetLockText, s.partnerLockText());
  SetShown(targetLockImg, s.partnerLocked());
  if (lockBtn)
    if (auto* label = lockBtn->GetComponentInChildren<Text>()) {
      if (label->text != s.lockButtonText()) label->text = std::string(s.lockButtonText());
    }
  SetShown(putItemBackBtn, s.putBackShown());
  SetShown(lockBtn, true);
  SetShown(confirmBtn, s.confirmShown());
  // These flags are copies for others to read. The state stays the authority, and the next refresh
  // overwrites whatever is written to them.
  lockOrUnlock = !s.ownLocked();
  ifConfirmTrading = s.ownConfirmed();
  ifTargetConfirmTrading = s.partnerConfirmed();
  SyncTargetRow();
}

void PlayerTradingManager::SyncTargetRow() {
  const auto& row = state_->partnerRow();
  for (std::size_t i = 0; i < targetTradingSlots.size(); ++i) {
    GameObject* slot = targetTradingSlots[i].get();
    if (!slot) continue;
    // A slot beyond the state's row counts as empty, which covers a partner row longer than the
    // agreed number of slots.
    const std::optional<int> wanted = i < row.size() ? row[i] : std::nullopt;
    GameObject* shown = items::ItemIn(slot);
    const Equipment* shownItem = shown ? shown->GetComponent<Equipment>() : nullptr;
    // An item goes when its slot should be empty, when it has no Equipment or when its id differs.
    // If the slot shows 4 and 7 is wanted, 4 is removed and `shown` is cleared, so a copy of 7 is
    // placed below.
    if (shown && (!wanted || !shownItem || shownItem->saveID != *wanted)) {
      items::RemoveItem(*slot);  // detached at once: a second removal this frame finds the next
      shown = nullptr;
    }
    // A matching item is left in place, so repeated refreshes don't rebuild the row.
    if (!wanted || shown) continue;
    // A new item of the catalogue entry, not a copy of the partner's own.
    if (const GameObject* tmpl = Template(*wanted))
      items::PlaceCopy(*tmpl, targetTradingSlots, static_cast<int>(i),
                       tmpl->GetComponent<Equipment>()->equipmentName);
  }
}

void PlayerTradingManager::ShowPrompt(std::string text) {
  if (!tradingPromptText) return;
  tradingPromptText->text = std::move(text);
  // The earlier routine must stop first, or the end of its wait would hide the new prompt too
  // soon.
  if (promptRoutine_) StopRoutine(promptRoutine_);
  promptRoutine_ = StartRoutine(OpenThenCloseTradingPromptText());
}

Routine PlayerTradingManager::OpenThenCloseTradingPromptText() {
  // Held as a Ref across the wait, so the object is checked again before it is hidden.
  Ref<GameObject> prompt = tradingPromptText ? &tradingPromptText->gameObject() : nullptr;
  SetShown(prompt, true);
  co_await Wait(kPromptSeconds);
  SetShown(prompt, false);
  promptRoutine_ = 0;
}

bool PlayerTradingManager::Save() {
  return saveGame();
}

// ---------- the bag ----------

std::vector<items::ClaimedItem> PlayerTradingManager::ItemsAwayFromBag() const {
  std::vector<items::ClaimedItem> away;
  if (!state_) return away;
  // The object is preferred because it knows the real enhancement. If it is gone, the item is
  // still listed by its id, with enhancement 0.
  auto own = [this](std::uint64_t key, int itemId) {
    const GameObject* object = OwnItemObject(key);
    const Equipment* e = object ? object->GetComponent<Equipment>() : nullptr;
    return e ? items::ClaimedItem{e->saveID, e->enhancement} : items::ClaimedItem{itemId, 0};
  };
  // Only the own row and the held items are listed. What the partner offers is not the player's
  // before the commit.
  for (const auto& slot : state_->ownRow())
    if (slot) away.push_back(own(slot->key, slot->itemId));
  for (const trade::IntoBag& waiting : state_->held()) {
    if (waiting.key) {
      away.push_back(own(*waiting.key, waiting.itemId));
    } else {
      const GameObject* tmpl = Template(waiting.itemId);
      const Equipment* e = tmpl ? tmpl->GetComponent<Equipment>() : nullptr;
      away.push_back({waiting.itemId, e ? e->enhancement : 0});
    }
  }
  return away;
}

int PlayerTradingManager::BagSlotsClaimed() const {
  if (!state_) return 0;
  const auto filled = [](const auto& row) {
    return static_cast<int>(
        std::count_if(row.begin(), row.end(), [](const auto& slot) { return slot.has_value(); }));
  };
  // Held items claim a slot each whether or not a trade is open.
  int claimed = static_cast<int>(state_->held().size());
  if (state_->trading()) {
    // The own items come back on a cancel; once confirmed, the partner's come in on the commit.
    const int partner = state_->ownConfirmed() ? filled(state_->partnerRow()) : 0;
    // The larger count is enough, because a trade ends with either the own items or the partner's
    // coming in, not both. With 2 held, 3 own and 5 from the partner, the claim is 2 + 3 = 5
    // before the own confirmation and 2 + 5 = 7 after it.
    claimed += std::max(filled(state_->ownRow()), partner);
  }
  return claimed;
}

int PlayerTradingManager::FreeBagSlots() const {
  const InventoryManager* bagManager = inventory.get();
  // Without an inventory manager there is no room, so Update leaves held items waiting.
  return bagManager ? bagManager->FreeSlotsForTrade() : 0;
}

int PlayerTradingManager::RoomForTrade() const {
  const int waiting = state_ ? static_cast<int>(state_->held().size()) : 0;
  // Items already waiting come first: 5 free slots with 2 held leave 3 for the trade, and 1 free
  // with 3 held gives 0, not -2.
  return std::max(FreeBagSlots() - waiting, 0);
}

GameObject* PlayerTradingManager::OwnItemObject(std::uint64_t key) const {
  auto it = ownItems_.find(key);
  if (it == ownItems_.end()) return nullptr;
  GameObject* object = it->second.get();
  // A destroyed object lives on until the end of the frame, so one with its destruction pending
  // already counts as gone. Otherwise it could be put back into the bag and vanish from there.
  return object && !object->destroyPending() ? object : nullptr;
}

const GameObject* PlayerTradingManager::Template(int itemId) const {
  return items::TemplateWith<Equipment>(templates, itemId);
}

}  // namespace q
