#pragma once
// The trade window: the incoming request, the two rows of offered equipment (own and the
// partner's), taking back, lock and unlock, confirming, closing, and the category "1" messages
// of the game server. What each press and message means is the trade state's
// (trade/trade_state.hpp), which also tells the kinds of message apart; this component moves the
// item objects, sends, writes the feed and draws the window from that state. Items come into the
// bag through the bag's own interface (TakeFromTrade, FreeSlotsForTrade); ids become items
// through the catalogue's templates the scene hands in.
//
// Items are never lost to a trade:
// - own items offered, and items waiting for bag room after a trade, count as the bag's when
//   saving (items/bag_claims.hpp) and keep their bag room free of new items;
// - the save is written right after every exchange and every cancel (a failure shows
//   "保存失败"), and only then is the server told that the exchange is applied;
// - a quit with a trade open cancels it first (the partner is told, the items come back);
// - a commit the server holds that this client never applied (its "9" was lost) is applied to
//   the bag when the server names it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/services/wired.hpp"
#include "items/bag_claims.hpp"
#include "items/item_clicks.hpp"
#include "items/slot_model.hpp"
#include "items/templates_by_id.hpp"
#include "net/reply_mailbox.hpp"
#include "trade/trade_state.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class EquipmentManager;
class InventoryManager;
class Text;

class PlayerTradingManager : public Component,
                             public ServerReplyReceiver,
                             public items::TradingItemClicks,
                             public items::BagClaims {
 public:
  static PlayerTradingManager* instance;

  static constexpr double kPromptSeconds = 2.5;

  Ref<GameObject> tradingWindow;
  Ref<GameObject> tradingRequestWindow;
  Ref<Text> tradingRequestText;
  Ref<Text> tradingWindowTitle;
  Ref<Text> tradingPromptText;  // refusals and a full bag, for kPromptSeconds
  Ref<GameObject> bag;          // the bag window (the bag's own when the scene gives none)
  Ref<Text> tradingItemInfo;    // its parent is the description panel
  items::SlotList tradingSlots;
  items::SlotList targetTradingSlots;  // as many as tradingSlots
  Ref<GameObject> putItemBackBtn;
  Ref<GameObject> lockBtn;  // its label reads "锁定" or "解锁"
  Ref<GameObject> confirmBtn;
  Ref<GameObject> lockImg;
  Ref<Text> lockText;
  Ref<GameObject> targetLockImg;
  Ref<Text> targetLockText;
  int equipmentIDInBag = 0;  // bag slot of the equipment last clicked in the bag
  bool ifDealServersReply = false;
  std::vector<std::string> receivedMessage;  // the last category "1" message
  // Mirrors of the trade state, for whoever reads them: the lock button locks next, own and
  // partner's confirmation.
  bool lockOrUnlock = true;
  bool ifConfirmTrading = false;
  bool ifTargetConfirmTrading = false;
  // Handed in by the scene.
  Part<InventoryManager> inventory{"PlayerTradingManager: the bag"};
  Part<EquipmentManager> equipment{"PlayerTradingManager: the equipment window"};
  items::TemplateList templates;  // the catalogue's templates, index = item id
  FeedWriter feed{"PlayerTradingManager: the system feed"};
  Wired<bool()> saveGame{"PlayerTradingManager: the save"};

  // Connected by the scene: a trade has opened (the record goes to the server first); the
  // exchange of trade `tradeId` is saved.
  std::function<void()> tradeOpened;
  std::function<void(long long tradeId)> commitApplied;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // ---- presses ----
  // The trade button of another player's avatar (OtherPlayerStatsSync).
  void RequestTrading(std::string_view target);
  void AcceptTradingBtnOnClicked();
  void RefuseTradingBtnOnClicked();
  // An own slot's button: an empty slot opens the bag in trading mode.
  void TradingSlot0BtnOnClicked(int id);
  void PutItemBack();
  void LockOrUnlockTrading();
  void LockTrading();
  void UnlockTrading();
  void ConfirmBtnOnClicked();
  void CloseTradingBtnOnClicked();

  // ---- items::TradingItemClicks ----
  const GameObject* TradingWindowObject() const override { return tradingWindow.get(); }
  void SelectForTrading(int bagSlot) override { equipmentIDInBag = bagSlot; }
  void ShowTradingItem(const std::string& information) override;
  // The bag's add-to-trade button: the equipment of bag slot equipmentIDInBag goes into the
  // first empty own slot.
  void AddItemToTrading() override;

  // ---- items::BagClaims ----
  std::vector<items::ClaimedItem> ItemsAwayFromBag() const override;
  int BagSlotsClaimed() const override;

  // ---- messages ----
  // Hands receivedMessage to the trade state, which tells its kind. The handlers below do the
  // same for a message of their kind; they keep the names a reader of the protocol looks for.
  void DealServersReply() override;
  void ReceivedTradingRequest();        // "0"
  void TargetAcceptMyTradingRequest();  // "1"
  void TargetRefuseMyTradingRequest();  // "2"
  void TargetAddItemToTrading();        // "3"
  void TargetPutItemBack();             // "4"
  void TargetLockTrading();             // "5"
  void TargetUnlockTrading();           // "6"
  void TargetConfirmTrading();          // "7"
  void TargetCancelTrading();           // "8"
  // "9", the server's commit: the exchange happens here and nowhere else.
  void IfTradingSuccess();

  // ---- from the server's copy of the character ----
  // The id of the trade with `partner` the server has just committed (it comes beside "9").
  void CommitRecorded(long long tradeId, const std::string& partner);
  // A commit this client never applied: `given` leaves the bag, `received` comes in.
  void CommitOwed(long long tradeId, const std::string& partner, const std::vector<int>& given,
                  const std::vector<int>& received);
  // The server dropped the own offer of item `itemId`.
  void OfferDropped(int itemId);

  bool IsTrading() const { return state_ && state_->trading(); }
  const trade::TradeState* state() const { return state_ ? &*state_ : nullptr; }

  Routine OpenThenCloseTradingPromptText();

 private:
  // Hands a received message to the trade state.
  void Receive();
  // Carries out what the state asked for, then draws the windows from it; false when a save it
  // wrote failed.
  bool Apply(trade::Effects effects);
  // Own items back and the partner's new ones into the bag, in order.
  void IntoBag(const std::vector<trade::IntoBag>& items);
  // The closing reset of the window's widgets and of the bag's trading mode.
  void ClosingReset();
  void Refresh();
  // The partner's row shows exactly what the state holds.
  void SyncTargetRow();
  // Own items of an ended trade that found no bag room wait out of every row.
  void HoldLeftOwnItems();
  void ShowPrompt(std::string text);
  // Writes the save; false (with "保存失败" shown) when it could not be written.
  bool Save();
  // Destroys one bag item of catalogue id `itemId`: the least enhanced, the highest slot among
  // equals (the one the server takes out of its copy).
  bool TakeFromBag(int itemId);
  // Tells the server a saved exchange is applied, once both its id and the save are there.
  void SettleCommit();

  // The bag's free slots for a trade (0 without the bag).
  int FreeBagSlots() const;
  // FreeBagSlots less what items waiting from an earlier trade need.
  int RoomForTrade() const;
  GameObject* OwnItemObject(std::uint64_t key) const;
  const GameObject* Template(int itemId) const;

  std::optional<trade::TradeState> state_;
  std::unordered_map<std::uint64_t, Ref<GameObject>> ownItems_;  // by the state's keys
  std::uint64_t nextKey_ = 1;
  Ref<GameObject> held_;  // hidden: own items waiting for bag room
  RoutineId promptRoutine_ = 0;
  bool quitHandled_ = false;
  bool tradeShown_ = false;  // the trade window was last drawn open
  // The commit of the trade ending now: its id (from the server's record of it) and whether
  // its exchange is saved; either may come first.
  std::optional<std::pair<long long, std::string>> commitId_;
  std::optional<std::string> savedExchange_;  // the partner of a saved exchange
};

}  // namespace q
