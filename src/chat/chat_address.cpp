/*
 * Parses numeric host:port text and chooses between the content data's address and an environment
 * override. Numeric checks the host for both ParseChatAddress and IsNumericAddress through
 * inet_pton, so host names are refused without a lookup. ResolveChatAddress puts a non-empty
 * override through the same parser and falls back to the content value when that fails.
 */
#include "chat/chat_address.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace q::chat {
namespace {

bool Numeric(const std::string& host, int& family) {
  unsigned char buffer[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), buffer) == 1) {
    family = AF_INET;
    return true;
  }
  if (inet_pton(AF_INET6, host.c_str(), buffer) == 1) {
    family = AF_INET6;
    return true;
  }
  return false;
}

}  // namespace

std::optional<ChatAddress> ParseChatAddress(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view digits = text.substr(colon + 1);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  int family = 0;
  const std::string hostText(host);
  // IPv6 must be bracketed and IPv4 must not: [::1]:80 passes, ::1:80 does not.
  if (!Numeric(hostText, family) || (family == AF_INET6) != bracketed) return std::nullopt;
  // Five digits keep the value at 99999 or less, so int cannot overflow.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return ChatAddress{hostText, port};
}

bool IsNumericAddress(const std::string& host) {
  int family = 0;
  return Numeric(host, family);
}

bool IsLoopback(const std::string& host) {
  in_addr v4{};
  // In host order the top byte is the first number, so all of 127.x.x.x matches.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 &&
         std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

ChatAddress ResolveChatAddress(ChatAddress contentValue, const char* environment, bool* ignored) {
  if (ignored) *ignored = false;
  if (!environment || !*environment) return contentValue;
  if (auto parsed = ParseChatAddress(environment)) return *parsed;
  if (ignored) *ignored = true;
  return contentValue;
}

}  // namespace q::chat
