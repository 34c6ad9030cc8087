// Packets on the game link: a 4-byte little-endian signed body length, then the UTF-8 body,
// whose fields are separated by line feeds (protocol/packet.hpp, protocol/fields.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendrith::server {

// A body longer than this from a client ends its connection: no honest client comes near it.
inline constexpr std::size_t kMaxInboundBody = 4096;

// Appends the packet for `body` to `out`.
void append_packet(std::string& out, std::string_view body);
std::string encode_packet(std::string_view body);

// Cuts packets out of a byte stream that arrives in arbitrary pieces.
class PacketDecoder {
 public:
  enum class Status { packet, incomplete, bad_length };

  explicit PacketDecoder(std::size_t max_body = kMaxInboundBody) : max_body_(max_body) {}

  void feed(std::string_view bytes);

  // On Status::packet, `body` views the decoder's storage; it stays valid until the next feed().
  // After bad_length the stream cannot be resynchronised and the decoder keeps answering it.
  Status next(std::string_view& body);

  // Cuts one packet off the front of `bytes` without copying: on Status::packet `body` views it
  // and `bytes` goes on after it. Lets a reader handle most packets straight from its read
  // buffer and keep only a packet that is not complete yet.
  static Status cut(std::string_view& bytes, std::string_view& body, std::size_t max_body);
  // Feeds only what the packet begun in the decoder still lacks, and takes it off `bytes`;
  // nothing when no packet has begun or its length is out of bounds.
  void feed_rest_of_packet(std::string_view& bytes);
  std::size_t max_body() const { return max_body_; }

  std::size_t buffered() const { return data_.size() - start_; }

  // Zeroes the packets handed out so far: they may hold a password, and an idle connection would
  // otherwise keep its login request in memory for as long as it stays.
  void wipe_consumed();

 private:
  std::size_t max_body_;
  std::string data_;
  std::size_t start_ = 0;
  std::size_t wiped_ = 0;  // bytes before this offset are zero
};

}  // namespace quendrith::server
