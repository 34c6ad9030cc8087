// In the unit tests a fault point throws, when a test names it, as a failed write would.
#include "fault_point_throw.hpp"

#include "accounts.hpp"

namespace quendrith::server {

std::string fault_to_throw_at;

void fault_point(const char* name) {
  if (fault_to_throw_at == name) throw StoreError(std::string("fault at ") + name);
}

}  // namespace quendrith::server
