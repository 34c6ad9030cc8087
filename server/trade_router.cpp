/*
 * Rewrites a trade message for its addressee: checks the kind and the number of fields, picks the
 * addressee, and joins a new body around the sender's nickname that the caller passes in.
 */
#include "trade_router.hpp"

#include "protocol/bodies.hpp"
#include "protocol/fields.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

std::optional<TradeDelivery> route_trade(std::string_view sender,
                                         const std::vector<std::string_view>& fields) {
  if (fields.size() < 4) return std::nullopt;
  const std::string_view kind = fields[1];
  if (!protocol::IsTradeKind(kind)) return std::nullopt;
  const bool addItem = kind == protocol::kTradeAddItem;
  if (addItem && fields.size() < 5) return std::nullopt;

  TradeDelivery out;
  const bool answer = kind == protocol::kTradeAccept || kind == protocol::kTradeRefuse;
  // When B accepts A's request, field 2 is A: A is the addressee and the body ends in B, A.
  out.addressee = answer ? fields[2] : fields[3];
  const std::string_view last = addItem ? fields[4] : out.addressee;
  out.body = protocol::JoinFields({protocol::kTradeCategory, kind, sender, last});
  return out;
}

}  // namespace quendrith::server
