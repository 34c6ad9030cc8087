// The test build of the server: at the fault point named by QUENDRITH_FAULT_AT the process
// dies at once, as a kill -9 there would leave it.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "characters/fault_point.hpp"

namespace quendrith::server {

void fault_point(const char* name) {
  const char* at = std::getenv("QUENDRITH_FAULT_AT");
  if (at && std::strcmp(at, name) == 0) std::raise(SIGKILL);
}

}  // namespace quendrith::server
