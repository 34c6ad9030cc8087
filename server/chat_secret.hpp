// The secret the game server shares with the chat server: 32 random bytes kept as 64 hex digits
// in a file that only its owner may read, made on first start. Its content never goes to a log.
#pragma once

#include <array>
#include <string>

namespace quendrith::server {

using ChatSecret = std::array<unsigned char, 32>;

// Reads the secret at `path`, or creates the file (mode 0600) with a fresh secret when there is
// none. Two processes starting at once end up with the same secret. Throws std::runtime_error,
// naming the path but never the content, when the file cannot be made or read, is not a regular
// file, is open to group or others, or does not hold exactly 64 hex digits.
ChatSecret load_or_create_chat_secret(const std::string& path);

}  // namespace quendrith::server
