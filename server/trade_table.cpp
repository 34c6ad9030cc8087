/*
 * Keeps the standing trade requests and the open trades, and decides for each message whether it
 * is passed on, dropped or answered. handle has the message routed, then hands it on by kind: a
 * request is recorded, an accept turns it into a trade, and the remaining kinds act on that trade
 * until a cancel or a second confirmation ends it. asked_ maps a requester to the one player
 * asked, asked_by_ is its reverse index, and trading_ holds each trade under both names; these
 * must change together. Results carry the messages to send and, for a completed trade, the commit
 * for the caller.
 */
#include "trade_table.hpp"

#include <algorithm>

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "trade_router.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

namespace {

TradeTable::Result dropped(std::string why) {
  TradeTable::Result result;
  result.dropped = std::move(why);
  return result;
}

TradeTable::Result passed(std::string_view addressee, std::string body) {
  TradeTable::Result result;
  result.deliveries.push_back({std::string(addressee), std::move(body)});
  return result;
}

}  // namespace

TradeTable::Result TradeTable::handle(std::string_view sender,
                                      const std::vector<std::string_view>& fields,
                                      const Online& online) {
  auto routed = route_trade(sender, fields);
  if (!routed) return dropped("malformed");
  const std::string_view kind = fields[1];
  if (kind == protocol::kTradeRequest) {
    // Moving the body leaves the addressee valid, since that view points into the message's
    // fields.
    return request(sender, routed->addressee, std::move(routed->body), online);
  }
  if (kind == protocol::kTradeAccept || kind == protocol::kTradeRefuse) {
    return answer(sender, kind, routed->addressee, std::move(routed->body));
  }
  return in_trade(sender, kind, fields, routed->addressee, std::move(routed->body));
}

TradeTable::Result TradeTable::request(std::string_view sender, std::string_view target,
                                       std::string body, const Online& online) {
  if (target == sender) return dropped("a request to oneself");
  if (!online(target)) return dropped("a request for a player who is not online");
  if (trading(sender)) return dropped("a request from a player who is trading");
  if (trading(target)) return dropped("a request for a player who is trading");
  // Only the same target counts as a repeat. A request to someone else replaces the standing one,
  // and the earlier target is not told.
  if (const auto it = asked_.find(sender); it != asked_.end() && it->second == target) {
    return dropped("a request repeated while it stands");
  }
  withdraw(sender);
  asked_.emplace(std::string(sender), std::string(target));
  auto it = asked_by_.find(target);
  if (it == asked_by_.end()) it = asked_by_.emplace(std::string(target), Names{}).first;
  it->second.emplace(sender);
  return passed(target, std::move(body));
}

TradeTable::Result TradeTable::answer(std::string_view sender, std::string_view kind,
                                      std::string_view requester, std::string body) {
  const auto it = asked_.find(requester);
  // If A asks B and then C, asked_ holds C for A. An accept from B no longer matches, and B is
  // sent a cancel in A's name. A refusal, or an accept from someone already trading, is dropped
  // without that cancel.
  if (it == asked_.end() || it->second != sender) {
    if (kind != protocol::kTradeAccept || requester == sender || trading(sender)) {
      return dropped("an answer to no standing request");
    }
    // The accepting client opened its window when its player pressed accept: close it again.
    Result result = dropped("an answer to no standing request; the accepting player is told");
    result.deliveries.push_back({std::string(sender), protocol::TradeCancel(requester, sender)});
    return result;
  }
  if (kind == protocol::kTradeAccept) {
    // A request made before either started another trade waits for its end.
    if (trading(sender)) return dropped("an accept from a player who is trading");
    // The request is used up before the trade opens, so a second accept of it finds nothing. `it`
    // is invalid from here on.
    withdraw(requester);
    open(requester, sender);
  } else {
    withdraw(requester);
  }
  return passed(requester, std::move(body));
}

TradeTable::Result TradeTable::in_trade(std::string_view sender, std::string_view kind,
                                        const std::vector<std::string_view>& fields,
                                        std::string_view partner, std::string body) {
  const auto found = trading_.find(sender);
  if (found == trading_.end()) return dropped("no trade open");
  // This copy of the pointer keeps the trade, and the references taken into it below, alive after
  // close erases both map entries.
  const std::shared_ptr<Trade> trade = found->second;
  const bool first = trade->sides[0].name == sender;
  Side& me = trade->sides[first ? 0 : 1];
  Side& other = trade->sides[first ? 1 : 0];
  // The partner comes from the open trade, so naming another player in the message cannot redirect
  // it.
  if (other.name != partner) return dropped("a message for someone other than the partner");

  // Confirmations hold for one exact state of the trade, so whatever alters a row or a lock clears
  // both.
  const auto change = [&] {
    me.confirmed = false;
    other.confirmed = false;
  };
  if (kind == protocol::kTradeAddItem) {
    const auto id = protocol::ReadItemId(fields[4]);
    if (!id || *id >= settings_.item_count) return dropped("an item id outside the catalogue");
    if (me.row.size() >= settings_.max_row_items) return dropped("an item for a full row");
    // The row may hold the same id several times, so ownership is compared by count: with one
    // owned, the first offer passes (1 <= 0 is false) and the second is dropped (1 <= 1).
    const auto offered = static_cast<int>(std::count(me.row.begin(), me.row.end(), *id));
    if (owns_(sender, *id) <= offered) {
      Result result = dropped("an item the sender's stored character does not own (" +
                              std::to_string(offered) + " offered already)");
      // The refused item goes back to the sender as a message, while the partner hears nothing and
      // the row stays as it was.
      result.deliveries.push_back({me.name, protocol::CharacterOfferDropped(*id)});
      return result;
    }
    me.row.push_back(*id);
    me.locked = false;  // putting an item in shows the sender unlocked on both sides
    change();
  } else if (kind == protocol::kTradeTakeBack) {
    if (me.row.empty()) return dropped("a take-back with nothing offered");
    // Takes back the item added last; the message does not choose which.
    me.row.pop_back();
    change();
  } else if (kind == protocol::kTradeLock) {
    // The partner may have confirmed before an unlock and this lock: it confirms what it sees
    // now, again.
    me.locked = true;
    change();
  } else if (kind == protocol::kTradeUnlock) {
    me.locked = false;
    change();
  } else if (kind == protocol::kTradeConfirm) {
    if (!me.locked) return dropped("a confirmation from a player who is not locked");
    me.confirmed = true;
    // The second confirmation completes the trade. If A locks and confirms before B locks, B's
    // lock clears A's confirmation, so A has to confirm again before this can hold.
    if (other.confirmed && other.locked) {
      Result result = passed(partner, std::move(body));
      const Side& a = trade->sides[0];
      const Side& b = trade->sides[1];
      // The names and rows are copied out before the trade closes. Side 0 is the player who made
      // the request, side 1 the one who accepted.
      result.commit = Commit{a.name, b.name, a.row, b.row};
      close(*trade);
      return result;
    }
  } else if (kind == protocol::kTradeCancel) {
    Result result = passed(partner, std::move(body));
    close(*trade);
    return result;
  }
  return passed(partner, std::move(body));
}

std::vector<TradeTable::Delivery> TradeTable::leave(std::string_view nickname) {
  withdraw(nickname);
  if (const auto it = asked_by_.find(nickname); it != asked_by_.end()) {
    for (const auto& requester : it->second) {
      // Erases directly instead of calling withdraw, which would remove names from the very set
      // this loop walks.
      if (const auto a = asked_.find(requester); a != asked_.end()) asked_.erase(a);
    }
    asked_by_.erase(it);
  }
  std::vector<Delivery> out;
  const auto found = trading_.find(nickname);
  if (found == trading_.end()) return out;
  const std::shared_ptr<Trade> trade = found->second;
  const Side& other = trade->sides[trade->sides[0].name == nickname ? 1 : 0];
  // The cancel goes out in the leaving player's name, to the partner alone. Players whose requests
  // to the leaver are erased above get no message.
  out.push_back({other.name, protocol::TradeCancel(nickname, other.name)});
  close(*trade);
  return out;
}

void TradeTable::withdraw(std::string_view requester) {
  const auto it = asked_.find(requester);
  if (it == asked_.end()) return;
  if (const auto by = asked_by_.find(it->second); by != asked_by_.end()) {
    if (const auto name = by->second.find(requester); name != by->second.end()) {
      by->second.erase(name);
    }
    // Empty sets are removed, so asked_by_ lists only players whom somebody is asking.
    if (by->second.empty()) asked_by_.erase(by);
  }
  // Erased last, because the lookup in asked_by_ above reads the target's name from this entry.
  asked_.erase(it);
}

// Expects that neither player is trading and that the requester's own request is already
// withdrawn; emplace would leave an older trade entry in place. Requests made to either player by
// others stay standing.
void TradeTable::open(std::string_view requester, std::string_view addressee) {
  withdraw(addressee);  // who trades asks nobody
  auto trade = std::make_shared<Trade>();
  trade->sides[0].name = requester;
  trade->sides[1].name = addressee;
  trading_.emplace(std::string(requester), trade);
  trading_.emplace(std::string(addressee), std::move(trade));
}

void TradeTable::close(const Trade& trade) {
  // Copies: erasing the entries may free the trade the names live in.
  const std::string a = trade.sides[0].name;
  const std::string b = trade.sides[1].name;
  if (const auto it = trading_.find(a); it != trading_.end()) trading_.erase(it);
  if (const auto it = trading_.find(b); it != trading_.end()) trading_.erase(it);
}

std::size_t TradeTable::open_trades() const {
  // Each trade has two entries, one per player, so four entries mean two trades.
  return trading_.size() / 2;
}

std::optional<std::string> TradeTable::partner_of(std::string_view nickname) const {
  const auto it = trading_.find(nickname);
  if (it == trading_.end()) return std::nullopt;
  const Trade& trade = *it->second;
  return trade.sides[trade.sides[0].name == nickname ? 1 : 0].name;
}

}  // namespace quendrith::server
