// Tells the service manager how the server is doing, when it runs under one that asked
// ($NOTIFY_SOCKET, as a unit of Type=notify sets it); otherwise does nothing.
#pragma once

#include <string_view>

namespace quendrith::server {

// "READY=1" once serving, "STOPPING=1" when stopping.
void notify_service(std::string_view state);

}  // namespace quendrith::server
