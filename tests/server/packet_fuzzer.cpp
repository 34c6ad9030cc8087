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
      for (const auto field : fields) {
        (void)qs::utf16_length(field);
        (void)qs::nickname_characters_allowed(field);
      }
    }
    if (status == qs::PacketDecoder::Status::bad_length) break;
  }
  return 0;
}
