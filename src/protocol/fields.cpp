/*
 * Adds up the field lengths first, so that the body is allocated at most once.
 */
#include "protocol/fields.hpp"

namespace q::protocol {

std::string JoinFields(std::initializer_list<std::string_view> fields) {
  // Counts a separator per field, one too many: "0", "1" and "ab" reserve 7 bytes for 6.
  std::size_t size = fields.size();
  for (auto f : fields) size += f.size();
  std::string body;
  body.reserve(size);
  bool first = true;
  for (auto f : fields) {
    if (!first) body += kFieldSeparator;
    first = false;
    body += f;
  }
  return body;
}

}  // namespace q::protocol
