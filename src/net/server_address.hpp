#pragma once
// The game server's address: the scene values, or QUENDRITH_SERVER=host:port when it is set.
#include <optional>
#include <string>
#include <string_view>

namespace q {

// The port quendrith-server listens on by default; the content data uses it too.
inline constexpr int kDefaultServerPort = 7700;
inline constexpr std::string_view kDefaultServerIP = "127.0.0.1";

struct ServerAddress {
  std::string host;
  int port = 0;
  bool operator==(const ServerAddress&) const = default;
};

// "host:port" with a non-empty host (a name or a dotted IPv4 address) and a decimal port
// from 1 to 65535; none for anything else.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

// The address to connect to: QUENDRITH_SERVER if it is set and valid, else `sceneValue`.
// An invalid QUENDRITH_SERVER is logged and ignored.
ServerAddress ResolveServerAddress(ServerAddress sceneValue);

}  // namespace q
