// libFuzzer target for the parsers that read what clients send: the packet stream, the fields of
// sign-in and trade messages, and the position reports and records of the relay.
//
//   cmake -DCMAKE_CXX_COMPILER=clang++ ... && server_packet_fuzzer -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framing.hpp"
#include "protocol/fields.hpp"
#include "protocol/position.hpp"
#include "text.hpp"
#include "trade_router.hpp"
#include "trade_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace qs = quendrith::server;
  namespace protocol = q::protocol;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto report = protocol::ReadPositionReport(input)) {
    (void)protocol::BarePosition(report->x, report->y, report->z);
  }
  for (const auto& record : protocol::ReadPositionRecords(input))
    (void)protocol::ReadRecordPosition(record.position);

  // The first byte chooses how the rest is cut into reads.
  if (input.empty()) return 0;
  const std::size_t step = 1 + static_cast<unsigned char>(input[0]) % 64;
  std::string_view stream = input.substr(1);
  qs::PacketDecoder decoder;
  // Everyone owns two of each item: offers pass until a row holds both.
  qs::TradeTable trades({.item_count = 30, .max_row_items = 4},
                        [](std::string_view, int) { return 2; });
  const qs::TradeTable::Online everyone = [](std::string_view) { return true; };
  const std::string_view names[] = {"A", "B", "C"};
  std::size_t turn = 0;
  while (!stream.empty()) {
    const std::size_t n = step < stream.size() ? step : stream.size();
    decoder.feed(stream.substr(0, n));
    stream.remove_prefix(n);
    std::string_view body;
    qs::PacketDecoder::Status status;
    while ((status = decoder.next(body)) == qs::PacketDecoder::Status::packet) {
      const auto fields = protocol::SplitFields(body);
      if (const auto delivery = qs::route_trade("sender", fields)) {
        if (protocol::SplitFields(delivery->body).size() < 3) __builtin_trap();
      }
      // The same message from each player in turn; now and then one of them leaves.
      const std::string_view sender = names[turn++ % 3];
      for (const auto& d : trades.handle(sender, fields, everyone).deliveries) {
        if (protocol::SplitFields(d.body).size() < 3) __builtin_trap();
      }
      if (body.size() % 7 == 0) (void)trades.leave(names[body.size() % 3]);
      if (trades.open_trades() > 1) __builtin_trap();  // three players hold one trade at most
      for (const auto field : fields) {
        (void)qs::utf16_length(field);
        (void)qs::nickname_characters_allowed(field);
      }
    }
    if (status == qs::PacketDecoder::Status::bad_length) break;
  }
  return 0;
}
