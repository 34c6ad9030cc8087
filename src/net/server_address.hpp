#pragma once
// The addresses of the game server and of the position relay: the scene values, or the
// environment's QUENDRITH_SERVER=host:port and QUENDRITH_RELAY=ip:port when they are set.
#include <optional>
#include <string>
#include <string_view>

namespace q {

// The ports quendrith-server listens on by default; the content data uses them too.
inline constexpr int kDefaultServerPort = 7700;
inline constexpr int kDefaultRelayPort = 7701;
inline constexpr std::string_view kDefaultServerIP = "127.0.0.1";

struct ServerAddress {
  std::string host;
  int port = 0;
  bool operator==(const ServerAddress&) const = default;
};

// "host:port": the host a name, a dotted IPv4 address, or an IPv6 address in brackets
// ("[::1]:7701", host "::1"); the port decimal digits only, from 1 to 65535. None for anything
// else.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

// The game server to connect to: QUENDRITH_SERVER if it is set and valid, else `sceneValue`.
// The link is IPv4: its host is a name or a dotted address. Anything else is logged and
// ignored.
ServerAddress ResolveServerAddress(ServerAddress sceneValue);

// The position relay: QUENDRITH_RELAY if it is set and valid, else `sceneValue`. Its host must
// be an IP address literal (the relay's address is never looked up); anything else is logged
// and ignored.
ServerAddress ResolveRelayAddress(ServerAddress sceneValue);

}  // namespace q
