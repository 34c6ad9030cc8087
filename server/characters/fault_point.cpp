#include "fault_point.hpp"

namespace quendrith::server {

// Weak: the test build links a definition of its own.
__attribute__((weak)) void fault_point(const char* /*name*/) {}

}  // namespace quendrith::server
