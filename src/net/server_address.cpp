/*
 * Chooses between a scene address and one given in the environment. Both Resolve functions go
 * through FromEnvironment, which parses the variable and then applies the caller's own test of the
 * host. A value that fails either step is logged and the scene value is used.
 */
#include "net/server_address.hpp"

#include <asio/ip/address.hpp>

#include <cstdlib>
#include <functional>
#include <utility>

#include "engine/services/log.hpp"

namespace q {

namespace {

bool BadHostCharacter(char c) {
  // Without the cast, bytes above 127 would be negative where char is signed, and would be refused
  // as if they were control characters.
  return c == '/' || c == '[' || c == ']' || static_cast<unsigned char>(c) <= ' ';
}

// `variable`'s address when it is set, well formed and `usable`; else `sceneValue`.
ServerAddress FromEnvironment(const char* variable, ServerAddress sceneValue,
                              const std::function<bool(const ServerAddress&)>& usable,
                              const std::string& ignoredWarning) {
  const char* env = std::getenv(variable);
  // A variable set to an empty string counts as unset and gives no warning.
  if (!env || !*env) return sceneValue;
  if (auto parsed = ParseServerAddress(env); parsed && usable(*parsed)) return *parsed;
  Log::Warning(ignoredWarning + env);
  return sceneValue;
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  // The last colon divides host from port: in "[::1]:7701" it is the one at index 5, which leaves
  // "[::1]" as the host.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view digits = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);  // an IPv6 address: it holds colons of its own
    // Brackets are for IPv6 only, so "[name]:7700" is refused.
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else if (host.find(':') != std::string_view::npos) {
    // Without brackets, the end of an IPv6 host and the start of the port could not be told apart.
    return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (BadHostCharacter(c)) return std::nullopt;
  // Five digits give at most 99999, so the sum below cannot overflow; leading zeros count as
  // digits, and "00080" is port 80.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return ServerAddress{std::string(host), port};
}

ServerAddress ResolveServerAddress(ServerAddress sceneValue) {
  // A host that still holds a colon after parsing came from brackets and is IPv6, which this link
  // does not take.
  return FromEnvironment(
      "QUENDRITH_SERVER", std::move(sceneValue),
      [](const ServerAddress& a) { return a.host.find(':') == std::string::npos; },
      "QUENDRITH_SERVER 的格式应为 host:port，已忽略：");
}

ServerAddress ResolveRelayAddress(ServerAddress sceneValue) {
  return FromEnvironment(
      "QUENDRITH_RELAY", std::move(sceneValue),
      [](const ServerAddress& a) {
        std::error_code error;
        // This overload reports a host that is no IP literal through `error` instead of throwing.
        asio::ip::make_address(a.host, error);
        return !error;
      },
      "QUENDRITH_RELAY is not ip:port, ignored: ");
}

}  // namespace q
