#pragma once
// The chat server's address: the content data's value, or QUENDRITH_CHAT=host:port when set.
#include <optional>
#include <string>
#include <string_view>

namespace q::chat {

struct ChatAddress {
  std::string host;  // a numeric IPv4 or IPv6 address
  int port = 0;
  bool operator==(const ChatAddress&) const = default;
};

// "a.b.c.d:port" or "[v6]:port" with a numeric address (the chat client never looks names up:
// that would block the frame) and a port from 1 to 65535; none for anything else.
std::optional<ChatAddress> ParseChatAddress(std::string_view text);

// Whether `host` is a numeric IPv4 or IPv6 address.
bool IsNumericAddress(const std::string& host);

// Whether `host` is a numeric address in 127.0.0.0/8 or ::1.
bool IsLoopback(const std::string& host);

// `environment` (the value of QUENDRITH_CHAT, or null) if it is set and valid, else
// `contentValue`; `*ignored` is set when a value was given but could not be parsed.
ChatAddress ResolveChatAddress(ChatAddress contentValue, const char* environment,
                               bool* ignored = nullptr);

}  // namespace q::chat
