#pragma once
// Packets of the game-server link: a 4-byte little-endian signed body length, then the body,
// UTF-8 text whose fields are separated by line feeds. `Message` is the receive buffer: bytes
// are appended at `messageIndex` and complete packets are cut off its front in place.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/packet.hpp"

namespace q {

class Message {
 public:
  static constexpr std::int32_t kBufferSize = protocol::kClientReceiveBufferSize;
  static constexpr std::int32_t kPrefixSize = protocol::kPacketPrefixSize;
  // The largest body that fits the buffer together with its length prefix.
  static constexpr std::int32_t kMaxBodySize = kBufferSize - kPrefixSize;

  std::array<std::uint8_t, kBufferSize> buffer{};
  std::int32_t messageIndex = 0;                         // bytes held at the start of `buffer`
  std::int32_t remainSize = kBufferSize;                 // free space after them
  std::optional<std::vector<std::string>> questMessage;  // fields of the message cut last

  // Counts `length` more received bytes as held. They must already be in the free space, so
  // `length` is at most `remainSize`; anything else throws std::out_of_range.
  void AddIndex(std::int32_t length);

  // Cuts one complete message off the front and returns its fields (in `questMessage`), or
  // returns none when no complete message is held. A length prefix that no packet can have
  // (negative, or a body larger than the buffer allows) marks the buffer corrupt: it then
  // yields nothing more, and the link must be closed.
  std::optional<std::vector<std::string>>& AnalyzeMessage();

  bool corrupt() const { return corrupt_; }
  // Where the next received bytes go.
  std::span<std::uint8_t> FreeSpace() {
    return {buffer.data() + messageIndex, static_cast<std::size_t>(remainSize)};
  }

 private:
  bool corrupt_ = false;
};

// A packet ready to send: the 4-byte little-endian byte count of `message`, then its bytes.
std::vector<std::uint8_t> ConcatMessageToReply(std::string_view message);

}  // namespace q
