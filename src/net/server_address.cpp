#include "net/server_address.hpp"

#include <cstdlib>

#include "engine/services/log.hpp"

namespace q {

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view host = text.substr(0, colon);
  const std::string_view digits = text.substr(colon + 1);
  for (char c : host)
    if (c == ':' || c == '/' || static_cast<unsigned char>(c) <= ' ') return std::nullopt;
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
  const char* env = std::getenv("QUENDRITH_SERVER");
  if (!env || !*env) return sceneValue;
  if (auto parsed = ParseServerAddress(env)) return *parsed;
  Log::Warning(std::string("QUENDRITH_SERVER 的格式应为 host:port，已忽略：") + env);
  return sceneValue;
}

}  // namespace q
