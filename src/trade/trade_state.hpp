#pragma once
// One client's side of player trading, without any scene: the request asked and the one
// received, the partner, both rows of offered items, the lock and confirmation marks, and what
// each press or received message does. The trade window's component feeds it the presses and
// the category "1" messages, applies the returned effects (messages, feed lines, item moves) and
// draws its widgets from the state.
//
// What it keeps honest:
// - The partner is fixed when a trade opens. Messages from anyone else, a request while trading
//   and kinds "1" to "9" without a trade (or an answer from a player not asked) are ignored,
//   with a log line.
// - Any change to either row (own add, put-back or unlock; a received "3", "4" or "6") and a
//   lock of either side clear both confirmations, as the server's do: a confirmation is of what
//   both sides showed locked at that moment.
// - The exchange completes only on the server's "9", and only once this side has confirmed in
//   this trade (a "9" without is ignored: the server sends none). The own items handed over are
//   those in the own row at the last confirmation; the partner's are those its row holds when
//   "9" arrives, which is what the server committed (every message of the partner before the
//   commit has come by then, none after it ever comes).
// - An own offer the server dropped (its stored character does not own the item) comes back
//   to the bag; a commit the server holds for this account that was never applied (its "9" was
//   lost) is applied to the bag as the server committed it.
// - Confirming needs empty bag slots for all the partner's items; at completion and cancel,
//   whatever the bag cannot take waits (held) instead of staying in a row, so no row that a
//   later trade hands over keeps anything.
// - A received "3" must carry a plain decimal id of an equipment entry of the catalogue.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q::trade {

// What a trade needs to know of one catalogue entry.
struct CatalogueItem {
  bool equipment = false;
  std::string name;
  std::string color;  // the entry's opening colour tag
};

// An own item: its catalogue id and a key by which the component finds its scene object.
struct OwnItem {
  int itemId = 0;
  std::uint64_t key = 0;
  bool operator==(const OwnItem&) const = default;
};

// One item going into the bag: an own item moved back (`key` set) or a new item made from the
// catalogue entry `itemId`.
struct IntoBag {
  int itemId = 0;
  std::optional<std::uint64_t> key;
  bool operator==(const IntoBag&) const = default;
};

struct LogLine {
  enum class Level { Info, Warning };
  Level level = Level::Info;
  std::string text;
};

// What one call asks of the component, each list in order.
struct Effects {
  std::vector<std::string> send;  // message bodies for the game server
  std::vector<std::string> feed;  // system-feed lines
  std::vector<LogLine> log;
  std::string prompt;               // the short-lived prompt ("" for none)
  std::optional<int> placedInSlot;  // AddItem: the own slot the item went into
  std::vector<IntoBag> intoBag;     // into the first empty bag slots, in this order
  std::vector<OwnItem> handedOver;  // own items given away: destroy them wherever they lie
  // Catalogue ids of equipment in the bag given away by a commit owed: one bag item each (of
  // the copies of an id, the least enhanced, the highest slot among equals).
  std::vector<int> takenFromBag;
  bool closed = false;  // the trade ended: hide the window, reset its widgets
};

class TradeState {
 public:
  // `slots` is the number of slots of each row (both rows have the same); `catalogue` is the
  // item catalogue by id.
  TradeState(std::string ownNickname, int slots, std::vector<CatalogueItem> catalogue);

  // ---- presses ----
  // The trade button of another player's avatar.
  Effects Request(std::string_view target);
  // The request window's buttons.
  Effects Accept();
  Effects Refuse();
  // The bag's add-to-trade button with the chosen equipment item.
  Effects AddItem(OwnItem item);
  // Takes the last offered item back into the bag.
  Effects PutBack(int emptyBagSlots);
  // The lock button: locks when unlocked, unlocks when locked.
  Effects LockOrUnlock();
  Effects Confirm(int emptyBagSlots);
  // The window's close button.
  Effects Close(int emptyBagSlots);

  // ---- from the game server ----
  // A category "1" message (all its fields, field 0 the category).
  Effects Receive(const std::vector<std::string>& fields, int emptyBagSlots);
  // The server dropped this side's offer of catalogue item `itemId` ("4\n4"): the partner
  // never saw it, and the last own item of that id goes back.
  Effects OfferDropped(int itemId, int emptyBagSlots);
  // A trade with `partner` that the server committed and this client never applied: `given`
  // leaves the bag, `received` comes in.
  Effects ApplyOwedCommit(std::string_view partner, const std::vector<int>& given,
                          const std::vector<int>& received, int emptyBagSlots);

  // Items that found no bag slot when the trade ended, placed as room appears.
  bool HasHeld() const { return !held_.empty(); }
  const std::vector<IntoBag>& held() const { return held_; }
  Effects TakeHeld(int emptyBagSlots);

  // ---- state, for drawing the widgets ----
  bool trading() const { return trading_; }
  const std::string& partner() const { return partner_; }  // "" when not trading
  // The player whose request is shown in the request window.
  const std::optional<std::string>& requester() const { return requester_; }
  // The player last asked, until the answer comes or a trade opens.
  const std::optional<std::string>& asked() const { return asked_; }
  const std::vector<std::optional<OwnItem>>& ownRow() const { return ownRow_; }
  const std::vector<std::optional<int>>& partnerRow() const { return partnerRow_; }
  bool ownLocked() const { return ownLocked_; }
  bool partnerLocked() const { return partnerLocked_; }
  bool ownConfirmed() const { return ownConfirmed_; }
  bool partnerConfirmed() const { return partnerConfirmed_; }
  bool putBackShown() const { return !ownLocked_; }
  bool confirmShown() const { return ownLocked_ && !ownConfirmed_; }
  std::string_view ownLockText() const;
  std::string_view partnerLockText() const;
  std::string_view lockButtonText() const;
  std::string windowTitle() const;
  std::string requestText() const;  // "" with no request shown

 private:
  const CatalogueItem* Item(int id) const;
  void Ignore(Effects& out, std::string_view kind, std::string_view from, std::string_view why,
              LogLine::Level level = LogLine::Level::Info) const;
  void Change();  // a row changed: both confirmations go
  void Open(std::string partner);
  void EndTrade(Effects& out);
  // Own items left in the row go back, highest slot first; partner items are dropped.
  void ReturnOwnItems(Effects& out, int emptyBagSlots);
  void Complete(Effects& out, int emptyBagSlots);
  // Puts `items` into the bag while room lasts; the rest is held.
  void IntoBagOrHeld(Effects& out, std::vector<IntoBag> items, int room);
  std::vector<OwnItem> OwnItems() const;
  std::vector<int> PartnerItems() const;

  std::string own_;
  std::vector<CatalogueItem> catalogue_;
  bool trading_ = false;
  std::string partner_;
  std::optional<std::string> requester_;
  std::optional<std::string> asked_;
  std::vector<std::optional<OwnItem>> ownRow_;
  std::vector<std::optional<int>> partnerRow_;
  bool ownLocked_ = false;
  bool partnerLocked_ = false;
  bool ownConfirmed_ = false;
  bool partnerConfirmed_ = false;
  // The rows at the last own confirmation of this trade.
  std::optional<std::vector<OwnItem>> confirmedOwn_;
  std::vector<int> confirmedPartner_;
  std::vector<IntoBag> held_;
};

}  // namespace q::trade
