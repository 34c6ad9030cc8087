#include "record_edit.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace quendrith::server {

namespace {

// Where the value of a key of the top-level object lies in the text.
struct Span {
  std::size_t begin = 0, end = 0;
};

// The spans of the values of `keys` at depth 1 of a JSON object text known to be well formed.
std::vector<std::optional<Span>> value_spans(std::string_view text,
                                             const std::vector<std::string_view>& keys) {
  std::vector<std::optional<Span>> spans(keys.size());
  int depth = 0;
  bool in_string = false, escaped = false;
  std::size_t string_start = 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t pending = kNone;  // the key just read, waiting for its value
  std::size_t value_key = kNone;
  std::size_t value_start = 0;
  int value_depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        if (depth == 1 && value_key == kNone) {
          // A key (a string at depth 1 outside a value): is it one we look for?
          const std::string_view name = text.substr(string_start + 1, i - string_start - 1);
          pending = kNone;
          for (std::size_t k = 0; k < keys.size(); ++k) {
            if (name == keys[k]) pending = k;
          }
        }
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      string_start = i;
    } else if (c == ':' && depth == 1 && pending != kNone) {
      value_key = pending;
      pending = kNone;
      value_start = i + 1;
      value_depth = depth;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      if (value_key != kNone && depth == value_depth) {
        spans[value_key] = Span{value_start, i + 1};
        value_key = kNone;
      }
    } else if (c == ',' && value_key != kNone && depth == value_depth) {
      value_key = kNone;  // a scalar value: not one of the lists looked for
    }
  }
  return spans;
}

std::string list_text(const std::vector<int>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out + "]";
}

// Takes one copy of `id` out of `items`: the lowest value, the highest slot among equals.
bool take_one(std::vector<RecordItem>& items, int id) {
  auto best = items.end();
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id != id || it->chest) continue;
    if (best == items.end() || it->value < best->value ||
        (it->value == best->value && it->slot > best->slot)) {
      best = it;
    }
  }
  if (best == items.end()) return false;
  items.erase(best);
  return true;
}

}  // namespace

Exchanged exchange_items(std::string_view text, const CharacterRecord& record,
                         const std::vector<int>& given, const std::vector<int>& received,
                         int bag_slots) {
  Exchanged out;
  out.record = record;
  CharacterRecord& r = out.record;
  bool worn_changed = false;
  for (const int id : given) {
    if (take_one(r.bag, id)) continue;
    if (take_one(r.equipped, id)) worn_changed = true;
  }
  for (const int id : received) {
    int slot = 0;
    while (slot < bag_slots && std::any_of(r.bag.begin(), r.bag.end(),
                                           [&](const RecordItem& i) { return i.slot == slot; })) {
      ++slot;
    }
    if (slot >= bag_slots) {
      out.left_out.push_back(id);
      continue;
    }
    r.bag.push_back({id, slot, 0});
  }
  // The client writes the bag in slot order.
  std::sort(r.bag.begin(), r.bag.end(),
            [](const RecordItem& a, const RecordItem& b) { return a.slot < b.slot; });

  const auto column = [](const std::vector<RecordItem>& items, int RecordItem::*field) {
    std::vector<int> values;
    for (const auto& item : items) values.push_back(item.*field);
    return values;
  };
  std::vector<std::pair<std::string_view, std::string>> lists = {
      {"slotsSaveID", list_text(column(r.bag, &RecordItem::id))},
      {"slotsID", list_text(column(r.bag, &RecordItem::slot))},
      {"slotsEnhanceLevel", list_text(column(r.bag, &RecordItem::value))},
  };
  if (worn_changed) {
    lists.push_back({"equipmentSlotsSaveID", list_text(column(r.equipped, &RecordItem::id))});
    lists.push_back({"equipmentSlotsID", list_text(column(r.equipped, &RecordItem::slot))});
    lists.push_back({"equipmentEnhanceLevel", list_text(column(r.equipped, &RecordItem::value))});
  }
  std::vector<std::string_view> keys;
  for (const auto& [key, value] : lists) keys.push_back(key);
  const auto spans = value_spans(text, keys);

  // Replaced from the back, so that the spans in front stay where they are.
  std::vector<std::pair<Span, const std::string*>> edits;
  for (std::size_t k = 0; k < lists.size(); ++k) {
    if (spans[k]) edits.push_back({*spans[k], &lists[k].second});
  }
  std::sort(edits.begin(), edits.end(),
            [](const auto& a, const auto& b) { return a.first.begin > b.first.begin; });
  out.text = std::string(text);
  for (const auto& [span, value] : edits) {
    out.text.replace(span.begin, span.end - span.begin, *value);
  }
  return out;
}

}  // namespace quendrith::server
