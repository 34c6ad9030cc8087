// How many entries the item catalogue has. The server checks the item id of a trade against it;
// the catalogue itself is the client's content data, shared with the server.
#pragma once

#include <string>
#include <variant>

namespace quendrith::server {

// The number of entries of the catalogue file at `path` ({"items": [...]}), or why it could
// not be read.
std::variant<int, std::string> read_item_count(const std::string& path);

}  // namespace quendrith::server
