// Where a trade message goes and what its addressee receives.
//
// A trade message names its addressee in field 3 (kinds 0 and 3 to 8: target or partner) or in
// field 2 (kinds 1 and 2: the requester). The addressee receives the same category and kind with
// the sender's nickname in field 2; for kind 3 the item id follows in field 3, for every other
// kind the addressee's own nickname does. The sender is always the nickname logged in on the
// connection the message came from; whatever the message claims is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server {

struct TradeDelivery {
  std::string_view addressee;  // views the message's fields
  std::string body;
};

// nullopt for an unknown kind or too few fields. `fields` are the message's fields, field 0
// being the trade category.
std::optional<TradeDelivery> route_trade(std::string_view sender,
                                         const std::vector<std::string_view>& fields);

}  // namespace quendrith::server
