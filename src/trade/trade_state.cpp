/*
 * Turns each press and each received trade message into a change of the trade's state and a
 * returned Effects value; nothing is sent, logged or moved here, so the caller has to carry the
 * effects out. A trade runs from Open, reached through Accept or an accepting answer, to EndTrade,
 * which Close, a cancel by the partner and Complete all call last. Row and lock changes in between
 * go through Change, while Confirm also keeps a copy of both rows for Complete to work from. Items
 * that go back when a trade ends, or come in with it, pass through IntoBagOrHeld, and what finds
 * no room stays in held_ beyond the trade. The free-slot counts are the caller's, taken at the
 * moment of the call.
 */
#include "trade/trade_state.hpp"

#include <algorithm>
#include <utility>

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "trade/trade_texts.hpp"

namespace q::trade {

namespace protocol = q::protocol;

// A negative slot count gives empty rows. partnerRow_ takes its size from ownRow_, which works
// because ownRow_ is declared first and so is initialised first.
TradeState::TradeState(std::string ownNickname, int slots, std::vector<CatalogueItem> catalogue)
    : own_(std::move(ownNickname)),
      catalogue_(std::move(catalogue)),
      ownRow_(static_cast<std::size_t>(std::max(slots, 0))),
      partnerRow_(ownRow_.size()) {}

// ---------- presses ----------

Effects TradeState::Request(std::string_view target) {
  Effects out;
  if (trading_) {
    out.log.push_back(
        {LogLine::Level::Info, "交易中，不能再向玩家" + std::string(target) + "发出交易请求。"});
    return out;
  }
  // Only the latest player asked is remembered: after asking A and then B, an answer from A no
  // longer matches asked_ and Receive ignores it.
  asked_ = std::string(target);
  out.send.push_back(protocol::TradeRequest(own_, target));
  out.feed.push_back(FeedRequestSent(target));
  return out;
}

Effects TradeState::Accept() {
  Effects out;
  if (trading_ || !requester_) return out;
  std::string partner = *requester_;
  // The asker's name comes first in a request and in both answers to it, so own_ is the second
  // argument here and in Refuse; the messages of an open trade put own_ first.
  out.send.push_back(protocol::TradeAccept(partner, own_));
  Open(std::move(partner));
  return out;
}

Effects TradeState::Refuse() {
  Effects out;
  // trading_ needs no check: Open clears requester_ and Receive stores no request during a trade.
  if (!requester_) return out;
  out.send.push_back(protocol::TradeRefuse(*requester_, own_));
  requester_.reset();
  return out;
}

// Whenever the item is not accepted, placedInSlot stays unset; that is how the caller learns that
// the item has not moved.
Effects TradeState::AddItem(OwnItem item) {
  Effects out;
  if (!trading_) return out;
  const CatalogueItem* entry = Item(item.itemId);
  if (!entry || !entry->equipment) {
    out.log.push_back(
        {LogLine::Level::Warning,
         "只能交易装备，物品编号" + std::to_string(item.itemId) + "不能放入交易栏。"});
    return out;
  }
  const auto slot = std::find(ownRow_.begin(), ownRow_.end(), std::nullopt);
  if (slot == ownRow_.end()) return out;  // the row is full: nothing moves, nothing is sent
  *slot = item;
  out.placedInSlot = static_cast<int>(slot - ownRow_.begin());
  ownLocked_ = false;  // putting an item in shows the own side unlocked, here and there
  Change();
  out.send.push_back(protocol::TradeAddItem(own_, partner_, item.itemId));
  return out;
}

// Unlike the end of a trade, this never holds an item: without a free bag slot nothing changes and
// nothing is sent. The search from the back finds the highest filled slot, so [A, B, empty] gives
// back B.
Effects TradeState::PutBack(int emptyBagSlots) {
  Effects out;
  if (!trading_ || ownLocked_ || emptyBagSlots < 1) return out;
  const auto last = std::find_if(ownRow_.rbegin(), ownRow_.rend(),
                                 [](const auto& slot) { return slot.has_value(); });
  if (last == ownRow_.rend()) return out;
  out.intoBag.push_back({(*last)->itemId, (*last)->key});
  last->reset();
  Change();
  out.send.push_back(protocol::TradeTakeBack(own_, partner_));
  return out;
}

Effects TradeState::LockOrUnlock() {
  Effects out;
  if (!trading_) return out;
  if (!ownLocked_) {
    ownLocked_ = true;
    Change();
    out.send.push_back(protocol::TradeLock(own_, partner_));
  } else {
    ownLocked_ = false;
    Change();
    out.send.push_back(protocol::TradeUnlock(own_, partner_));
  }
  return out;
}

// With 3 partner items and 2 free bag slots only the prompt is set: the side stays unconfirmed and
// no message goes out, so the player can make room and press again.
Effects TradeState::Confirm(int emptyBagSlots) {
  Effects out;
  if (!trading_ || !ownLocked_ || ownConfirmed_) return out;
  const auto partnerItems = PartnerItems();
  if (emptyBagSlots < static_cast<int>(partnerItems.size())) {
    out.prompt = kBagFull;
    return out;
  }
  ownConfirmed_ = true;
  confirmedOwn_ = OwnItems();
  confirmedPartner_ = partnerItems;
  out.send.push_back(protocol::TradeConfirm(own_, partner_));
  out.feed.emplace_back(kFeedWaitingForPartner);
  return out;
}

// The cancel message and the returned items are made before EndTrade, which clears partner_ and
// both rows. held_ can also contain items of an earlier trade, so the prompt may appear although
// all of this trade's items fitted.
Effects TradeState::Close(int emptyBagSlots) {
  Effects out;
  if (!trading_) return out;
  out.send.push_back(protocol::TradeCancel(own_, partner_));
  ReturnOwnItems(out, emptyBagSlots);
  out.feed.emplace_back(kFeedOwnCancel);
  EndTrade(out);
  if (!held_.empty()) out.prompt = kBagFull;
  return out;
}

// ---------- from the game server ----------

Effects TradeState::Receive(const std::vector<std::string>& fields, int emptyBagSlots) {
  Effects out;
  const std::string_view kind = fields.size() > 1 ? std::string_view(fields[1]) : "";
  const bool known = protocol::IsTradeKind(kind) || kind == protocol::kTradeCommit;
  if (!known) {
    out.log.push_back({LogLine::Level::Info, std::string(kLogUnknownKind)});
    return out;
  }
  // Guards the reads of fields[2] and, for an added item, fields[3] further down.
  if (fields.size() < 3 || (kind == protocol::kTradeAddItem && fields.size() < 4)) {
    Ignore(out, kind, "", "字段不全", LogLine::Level::Warning);
    return out;
  }
  const std::string& from = fields[2];

  if (kind == protocol::kTradeRequest) {
    if (trading_) {
      Ignore(out, kind, from, "交易中不接受新的交易请求");
      return out;
    }
    requester_ = from;
    out.log.push_back({LogLine::Level::Info, std::string(kLogRequestReceived)});
    out.feed.push_back(FeedRequestReceived(from));
    return out;
  }
  if (kind == protocol::kTradeAccept || kind == protocol::kTradeRefuse) {
    // An empty asked_ compares unequal to any name, so an answer is also ignored when nobody was
    // asked.
    if (trading_ || asked_ != from) {
      Ignore(out, kind, from, trading_ ? "已在交易中" : "没有向该玩家发出交易请求");
      return out;
    }
    if (kind == protocol::kTradeAccept) {
      Open(from);
    } else {
      asked_.reset();
      out.prompt = RefusalPrompt(from);
      out.feed.push_back(FeedRefused(from));
    }
    return out;
  }

  if (!trading_) {
    Ignore(out, kind, from, "没有进行中的交易");
    return out;
  }
  if (from != partner_) {
    Ignore(out, kind, from, "不是当前的交易对象");
    return out;
  }
  if (kind == protocol::kTradeAddItem) {
    // Done before the item is checked, so even an item refused below unlocks the partner's side
    // and clears both confirmations. It matches AddItem, which unlocks the sender's own side.
    partnerLocked_ = false;
    Change();
    const auto id = protocol::ReadItemId(fields[3]);
    // An unreadable id also ends in a null entry, so *id is used below only when it holds a value.
    const CatalogueItem* entry = id ? Item(*id) : nullptr;
    if (!entry || !entry->equipment) {
      Ignore(out, kind, from, "物品编号不是装备：" + fields[3], LogLine::Level::Warning);
      return out;
    }
    const auto slot = std::find(partnerRow_.begin(), partnerRow_.end(), std::nullopt);
    if (slot == partnerRow_.end()) {
      Ignore(out, kind, from, "对方交易栏已满", LogLine::Level::Warning);
      return out;
    }
    *slot = *id;
  } else if (kind == protocol::kTradeTakeBack) {
    Change();
    const auto last = std::find_if(partnerRow_.rbegin(), partnerRow_.rend(),
                                   [](const auto& slot) { return slot.has_value(); });
    if (last == partnerRow_.rend()) {
      Ignore(out, kind, from, "对方交易栏是空的", LogLine::Level::Warning);
      return out;
    }
    last->reset();
  } else if (kind == protocol::kTradeLock) {
    partnerLocked_ = true;
    // Must come before Change, which clears ownConfirmed_; afterwards the player would not be told
    // to confirm again.
    if (ownConfirmed_) out.feed.emplace_back(kFeedConfirmAgain);
    Change();
  } else if (kind == protocol::kTradeUnlock) {
    partnerLocked_ = false;
    Change();
  } else if (kind == protocol::kTradeConfirm) {
    // Only a mark: Complete does not read it, and the exchange waits for the commit message.
    partnerConfirmed_ = true;
  } else if (kind == protocol::kTradeCancel) {
    ReturnOwnItems(out, emptyBagSlots);
    out.feed.emplace_back(kFeedPartnerCancel);
    EndTrade(out);
    if (!held_.empty()) out.prompt = kBagFull;
  } else {
    Complete(out, emptyBagSlots);
  }
  return out;
}

// With own ids [7, 3, 7], a drop of 7 empties the third slot. If the item is no longer in the row,
// only a log line results.
Effects TradeState::OfferDropped(int itemId, int emptyBagSlots) {
  Effects out;
  const auto last = std::find_if(ownRow_.rbegin(), ownRow_.rend(),
                                 [&](const auto& slot) { return slot && slot->itemId == itemId; });
  if (!trading_ || last == ownRow_.rend()) {
    out.log.push_back({LogLine::Level::Info,
                       "服务器退回了物品" + std::to_string(itemId) + "，但交易栏里没有它。"});
    return out;
  }
  out.log.push_back({LogLine::Level::Warning,
                     "服务器没有接受物品" + std::to_string(itemId) + "：角色记录里没有它。"});
  std::vector<IntoBag> back{{(*last)->itemId, (*last)->key}};
  last->reset();
  IntoBagOrHeld(out, std::move(back), emptyBagSlots);
  out.feed.emplace_back(kFeedOfferDropped);
  out.prompt = kOfferDropped;
  return out;
}

// Does not depend on an open trade and leaves the rows and marks alone. With 1 free slot, 2 items
// given and 4 received, the room is 3: three go into the bag and one is held.
Effects TradeState::ApplyOwedCommit(std::string_view partner, const std::vector<int>& given,
                                    const std::vector<int>& received, int emptyBagSlots) {
  Effects out;
  out.log.push_back({LogLine::Level::Info, "补上与" + std::string(partner) + "的交易：交出" +
                                               std::to_string(given.size()) + "件，得到" +
                                               std::to_string(received.size()) + "件。"});
  out.takenFromBag = given;
  out.feed.push_back(FeedOwedCommit(partner));
  std::vector<IntoBag> items;
  for (const int id : received) items.push_back({id, std::nullopt});
  // What is given leaves the bag first and frees its slots.
  IntoBagOrHeld(out, std::move(items), emptyBagSlots + static_cast<int>(given.size()));
  if (!held_.empty()) out.prompt = kBagFull;
  return out;
}

Effects TradeState::TakeHeld(int emptyBagSlots) {
  Effects out;
  // The list is moved out first because IntoBagOrHeld appends to held_ whatever still does not
  // fit. With 3 held and room for 1, the first is placed and the other two stay in their order.
  std::vector<IntoBag> items = std::move(held_);
  held_.clear();
  IntoBagOrHeld(out, std::move(items), emptyBagSlots);
  return out;
}

// ---------- state ----------

std::string_view TradeState::ownLockText() const {
  return ownLocked_ ? kOwnLocked : kOwnUnlocked;
}

std::string_view TradeState::partnerLockText() const {
  return partnerLocked_ ? kPartnerLocked : kPartnerUnlocked;
}

std::string_view TradeState::lockButtonText() const {
  return ownLocked_ ? kUnlockButton : kLockButton;
}

std::string TradeState::windowTitle() const {
  return trading_ ? WindowTitle(partner_) : std::string();
}

std::string TradeState::requestText() const {
  return requester_ ? RequestText(*requester_) : std::string();
}

// ---------- inner steps ----------

const CatalogueItem* TradeState::Item(int id) const {
  // The id is the index into the catalogue. Negative ids must be caught before the cast, which
  // would turn them into huge indexes.
  if (id < 0 || id >= static_cast<int>(catalogue_.size())) return nullptr;
  return &catalogue_[static_cast<std::size_t>(id)];
}

// Only logs: the caller has to return by itself, and state it changed before the call stays
// changed.
void TradeState::Ignore(Effects& out, std::string_view kind, std::string_view from,
                        std::string_view why, LogLine::Level level) const {
  out.log.push_back({level, "忽略交易消息（种类" + std::string(kind) +
                                (from.empty() ? std::string() : "，来自" + std::string(from)) +
                                "）：" + std::string(why)});
}

// Leaves confirmedOwn_ and confirmedPartner_ in place, so a commit that arrives after a later
// change still finds what was confirmed.
void TradeState::Change() {
  ownConfirmed_ = false;
  partnerConfirmed_ = false;
}

// Does not clear the rows or locks; it relies on EndTrade having left them empty.
void TradeState::Open(std::string partner) {
  trading_ = true;
  partner_ = std::move(partner);
  requester_.reset();
  asked_.reset();
}

// Has to be the last step of an ending, since the rows, the partner and the confirmed copies are
// gone afterwards. held_ is kept on purpose: those items still belong to the player.
void TradeState::EndTrade(Effects& out) {
  trading_ = false;
  partner_.clear();
  std::fill(ownRow_.begin(), ownRow_.end(), std::nullopt);
  std::fill(partnerRow_.begin(), partnerRow_.end(), std::nullopt);
  ownLocked_ = partnerLocked_ = ownConfirmed_ = partnerConfirmed_ = false;
  confirmedOwn_.reset();
  confirmedPartner_.clear();
  out.closed = true;
}

// With own items [A, B, C] and room for 2, C and B go into the bag and A is held. The row itself
// is emptied by EndTrade.
void TradeState::ReturnOwnItems(Effects& out, int emptyBagSlots) {
  std::vector<IntoBag> items;
  for (auto slot = ownRow_.rbegin(); slot != ownRow_.rend(); ++slot) {
    if (*slot) items.push_back({(*slot)->itemId, (*slot)->key});
  }
  IntoBagOrHeld(out, std::move(items), emptyBagSlots);
}

void TradeState::Complete(Effects& out, int emptyBagSlots) {
  if (!confirmedOwn_) {
    Ignore(out, protocol::kTradeCommit, partner_, "我方没有确认过这次交易",
           LogLine::Level::Warning);
    return;
  }
  const std::vector<OwnItem> given = *confirmedOwn_;
  const auto partnerItems = PartnerItems();
  // A difference is only logged; the exchange goes on with the row as it is now. The comparison
  // minds order, so [5, 9] and [9, 5] count as different.
  if (partnerItems != confirmedPartner_) {
    out.log.push_back({LogLine::Level::Warning, "交易完成时对方的交易栏与我方确认时不同。"});
  }

  // Given items taken back since the confirmation lie in the bag: they leave it and free a slot.
  const auto inRow = [this](const OwnItem& item) {
    // Equality covers the key as well as the id, so two copies of the same equipment are told
    // apart.
    return std::find(ownRow_.begin(), ownRow_.end(), std::optional<OwnItem>(item)) != ownRow_.end();
  };
  // If A and B were confirmed and B was then taken back, inBag is 1: B is still handed over, now
  // out of the bag, and its slot counts as room. The caller must therefore remove handedOver
  // before it places intoBag.
  const auto inBag = static_cast<int>(
      std::count_if(given.begin(), given.end(), [&](const OwnItem& item) { return !inRow(item); }));
  out.handedOver = given;

  std::vector<IntoBag> items;
  // Partner items are listed first, so they get the room before own items offered later. Confirmed
  // items still in the row are not listed at all and leave it with EndTrade.
  for (const int id : partnerItems) items.push_back({id, std::nullopt});
  // Items offered after the confirmation were not part of the exchange.
  for (auto slot = ownRow_.rbegin(); slot != ownRow_.rend(); ++slot) {
    if (*slot && std::find(given.begin(), given.end(), **slot) == given.end()) {
      items.push_back({(*slot)->itemId, (*slot)->key});
    }
  }
  IntoBagOrHeld(out, std::move(items), emptyBagSlots + inBag);
  out.feed.emplace_back(kFeedTradeDone);
  EndTrade(out);
  if (!held_.empty()) out.prompt = kBagFull;
}

void TradeState::IntoBagOrHeld(Effects& out, std::vector<IntoBag> items, int room) {
  for (auto& item : items) {
    if (room <= 0) {
      held_.push_back(std::move(item));
      continue;
    }
    --room;
    // Only new items get a feed line; own ones return without it. A held new item gets its line
    // when TakeHeld places it, and one with an id outside the catalogue is placed without a line.
    if (!item.key) {
      if (const CatalogueItem* entry = Item(item.itemId)) {
        out.feed.push_back(FeedReceived(entry->color, entry->name));
      }
    }
    out.intoBag.push_back(std::move(item));
  }
}

// Empty slots are skipped, so a position in the result is not a slot number.
std::vector<OwnItem> TradeState::OwnItems() const {
  std::vector<OwnItem> items;
  for (const auto& slot : ownRow_) {
    if (slot) items.push_back(*slot);
  }
  return items;
}

std::vector<int> TradeState::PartnerItems() const {
  std::vector<int> items;
  for (const auto& slot : partnerRow_) {
    if (slot) items.push_back(*slot);
  }
  return items;
}

}  // namespace q::trade
