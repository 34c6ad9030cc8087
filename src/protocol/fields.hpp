#pragma once
// The fields of a message body, separated by single line feeds. The client never ends its
// bodies with a line feed; a carriage return is no separator and stays inside its field.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace q::protocol {

inline constexpr char kFieldSeparator = '\n';

// Splits a body at every line feed; empty fields count, so "0\n5\n" gives "0", "5" and "".
// `Field` is std::string_view (views into `body`) or std::string (copies).
template <class Field = std::string_view>
std::vector<Field> SplitFields(std::string_view body) {
  std::vector<Field> fields;
  fields.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), kFieldSeparator)) +
                 1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find(kFieldSeparator, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(body.substr(start));
      return fields;
    }
    fields.emplace_back(body.substr(start, end - start));
    start = end + 1;
  }
}

// Joins fields with line feeds, no line feed after the last.
std::string JoinFields(std::initializer_list<std::string_view> fields);

}  // namespace q::protocol
