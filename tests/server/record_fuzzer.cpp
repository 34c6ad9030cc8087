// libFuzzer target for the server-held characters: an uploaded record's parts joined, the
// record checked, and the commit's rewrite of a record that passed, which must pass again.
//
//   scripts/fuzz 60 server_record_fuzzer
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "characters/record_edit.hpp"
#include "characters/record_rules.hpp"
#include "protocol/fields.hpp"
#include "protocol/record_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace qs = quendrith::server;
  namespace protocol = q::protocol;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Items 0..9 equipment (i worn as part i % 8), 10 and 11 stones, 12 a chest; 24 bag and 8
  // stone slots.
  static const qs::CharacterLayout layout = [] {
    qs::CharacterLayout l;
    for (int i = 0; i < 10; ++i) l.items.push_back({qs::ItemKind::equipment, i % 8, {}});
    l.items.push_back({qs::ItemKind::stone, -1, {}});
    l.items.push_back({qs::ItemKind::stone, -1, {}});
    l.items.push_back({qs::ItemKind::chest, -1, {}});
    l.bag_slots = 24;
    l.stone_slots = 8;
    return l;
  }();

  // Lines of the input as upload bodies, one after the other on one link.
  protocol::RecordJoiner joiner;
  std::vector<std::string> records{std::string(input)};
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = input.find('\x1e', start);  // bodies separated by RS
    const auto body = input.substr(start, end == std::string_view::npos ? end : end - start);
    if (joiner.Add(protocol::SplitFields(body)) == protocol::RecordJoiner::Status::Done) {
      records.push_back(joiner.Take());
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  for (const auto& text : records) {
    const auto check = qs::check_record(text, layout);
    if (!check.record) continue;
    // Give what the record owns and take in what the input's bytes name.
    std::vector<int> given, received;
    for (const auto& item : check.record->bag)
      if (!item.chest) given.push_back(item.id);  // chests are never traded
    // What a partner can give is equipment it owns.
    for (std::size_t i = 0; i < size && i < 30; ++i) received.push_back(data[i] % 10);
    const auto out = qs::exchange_items(text, *check.record, given, received, layout.bag_slots);
    const auto again = qs::check_record(out.text, layout);
    if (!again.record || again.record->bag != out.record.bag) __builtin_trap();
  }
  return 0;
}
