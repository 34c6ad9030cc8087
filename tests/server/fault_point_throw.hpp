#pragma once

#include <string>

#include "characters/fault_point.hpp"

namespace quendrith::server {

// The fault point that throws StoreError next; "" for none.
extern std::string fault_to_throw_at;

}  // namespace quendrith::server
