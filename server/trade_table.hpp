// The trades between logged-in players as the game server sees them: requests waiting for an
// answer, open trades with what each side has offered, the lock and confirmation marks, and the
// commit that tells both players the exchange is done.
//
// It keeps the exchange honest between two well-behaved clients and drops what no client in that
// state would send:
// - A request ("0") stands until it is answered, its requester asks someone else or starts a
//   trade, or either player leaves; the same request again while it stands is not passed on.
//   "1" and "2" only answer a standing request from the player they name. Nobody who is
//   trading asks or is asked.
// - "3" to "8" only pass between the two players of an open trade. A "3" carries an id of the
//   item catalogue that the sender's newest stored character owns more of than it has offered
//   already (Owns); otherwise the sender alone is told ("4\n4"). "4" needs something offered;
//   "7" comes only from a locked player.
// - "3", "4", "5" and "6" change the trade and clear both confirmations. When a "7" completes
//   two confirmations given since the last change, with both players locked, the trade is
//   committed (Result::commit; the game server stores it and tells both with "9") and over:
//   whatever of it arrives later is dropped.
// - A player who leaves (connection closed, replaced by a newer login, renamed) ends the trade;
//   the partner gets "8" naming that player.
// The sender of a message is always the nickname logged in on its connection.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quendrith::server {

class TradeTable {
 public:
  struct Settings {
    int item_count = 0;              // item ids run from 0 to item_count - 1
    std::size_t max_row_items = 64;  // more than any trade window holds
  };

  struct Delivery {
    std::string addressee;
    std::string body;
  };

  // What a commit exchanged; first is the player who asked.
  struct Commit {
    std::string first, second;
    std::vector<int> first_gives, second_gives;
  };

  struct Result {
    std::vector<Delivery> deliveries;  // in order of sending
    std::string dropped;               // why the message was not passed on; empty if it was
    std::optional<Commit> commit;      // the trade is done: both must be told
  };

  // Whether a nickname is logged in right now.
  using Online = std::function<bool(std::string_view nickname)>;
  // How many of catalogue item `id` the newest stored character of `nickname` owns.
  using Owns = std::function<int(std::string_view nickname, int id)>;

  TradeTable(Settings settings, Owns owns) : settings_(settings), owns_(std::move(owns)) {}

  // One trade message from `sender`; `fields` are the whole message, field 0 the category.
  Result handle(std::string_view sender, const std::vector<std::string_view>& fields,
                const Online& online);

  // `nickname` is no longer logged in on the connection that traded: its requests go and its
  // partner, if it was trading, is told.
  std::vector<Delivery> leave(std::string_view nickname);

  std::size_t open_trades() const;
  std::size_t standing_requests() const { return asked_.size(); }
  // The partner of an open trade, if `nickname` is trading.
  std::optional<std::string> partner_of(std::string_view nickname) const;

 private:
  struct Side {
    std::string name;
    std::vector<int> row;
    bool locked = false;
    bool confirmed = false;
  };
  struct Trade {
    Side sides[2];
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename Value>
  using ByName = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;
  using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;

  Result request(std::string_view sender, std::string_view target, std::string body,
                 const Online& online);
  Result answer(std::string_view sender, std::string_view kind, std::string_view requester,
                std::string body);
  Result in_trade(std::string_view sender, std::string_view kind,
                  const std::vector<std::string_view>& fields, std::string_view partner,
                  std::string body);

  bool trading(std::string_view nickname) const {
    return trading_.find(nickname) != trading_.end();
  }
  // Takes back the request `requester` has standing, if any.
  void withdraw(std::string_view requester);
  void open(std::string_view requester, std::string_view addressee);
  void close(const Trade& trade);

  Settings settings_;
  Owns owns_;
  ByName<std::string> asked_;               // requester -> the player asked
  ByName<Names> asked_by_;                  // player asked -> requesters
  ByName<std::shared_ptr<Trade>> trading_;  // both players of a trade -> the trade
};

}  // namespace quendrith::server
