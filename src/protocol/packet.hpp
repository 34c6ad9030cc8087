#pragma once
// Packets of the game-server link: a 4-byte little-endian signed body length, then the body.
#include <cstddef>
#include <cstdint>

namespace q::protocol {

inline constexpr std::size_t kPacketPrefixSize = 4;
// The client receives into one buffer of this size, prefix included, so no body sent to a
// client may be longer than kMaxBodyToClient.
inline constexpr std::size_t kClientReceiveBufferSize = 1024;
inline constexpr std::size_t kMaxBodyToClient = kClientReceiveBufferSize - kPacketPrefixSize;

// The body length in a prefix; negative for a prefix no packet can have.
inline std::int32_t ReadPacketLength(const unsigned char* prefix) {
  const std::uint32_t u = std::uint32_t{prefix[0]} | std::uint32_t{prefix[1]} << 8 |
                          std::uint32_t{prefix[2]} << 16 | std::uint32_t{prefix[3]} << 24;
  return static_cast<std::int32_t>(u);
}

// Writes the prefix of a body of `length` bytes.
inline void WritePacketLength(std::uint32_t length, unsigned char* prefix) {
  for (std::size_t i = 0; i < kPacketPrefixSize; ++i)
    prefix[i] = static_cast<unsigned char>(length >> (8 * i));
}

}  // namespace q::protocol
