// Named points inside the server's multi-step writes. The server does nothing there; the test
// build of the server (tests/server/fault_point_kill.cpp) stops the process at the point named
// in its environment, to show what a crash at that moment leaves behind.
#pragma once

namespace quendrith::server {

void fault_point(const char* name);

}  // namespace quendrith::server
