#include "trade_router.hpp"

namespace quendrith::server {

std::optional<TradeDelivery> route_trade(std::string_view sender,
                                         const std::vector<std::string_view>& fields) {
  if (fields.size() < 4) return std::nullopt;
  const std::string_view kind = fields[1];
  if (kind.size() != 1 || kind[0] < '0' || kind[0] > '8') return std::nullopt;
  const char k = kind[0];
  if (k == '3' && fields.size() < 5) return std::nullopt;

  TradeDelivery out;
  out.addressee = (k == '1' || k == '2') ? fields[2] : fields[3];
  const std::string_view last = k == '3' ? fields[4] : out.addressee;
  out.body.reserve(6 + sender.size() + last.size());
  out.body += "1\n";
  out.body += k;
  out.body += '\n';
  out.body += sender;
  out.body += '\n';
  out.body += last;
  return out;
}

}  // namespace quendrith::server
