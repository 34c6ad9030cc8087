/*
 * Frames outgoing bodies and cuts incoming bytes back into packets. In the decoder, data_ holds
 * the stream, start_ marks where the unread part begins and wiped_ how far the consumed part is
 * already zeroed, with wiped_ never past start_. Consumed bytes stay in place until the next feed
 * moves the rest forward.
 */
#include "framing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "protocol/packet.hpp"

namespace quendrith::server {

void append_packet(std::string& out, std::string_view body) {
  unsigned char prefix[q::protocol::kPacketPrefixSize];
  q::protocol::WritePacketLength(static_cast<std::uint32_t>(body.size()), prefix);
  out.append(reinterpret_cast<const char*>(prefix), sizeof prefix);
  out.append(body);
}

std::string encode_packet(std::string_view body) {
  std::string out;
  out.reserve(body.size() + q::protocol::kPacketPrefixSize);
  append_packet(out, body);
  return out;
}

void PacketDecoder::feed(std::string_view bytes) {
  if (start_ > 0) {
    // Moves the rest to the front and zeroes what it leaves behind.
    const std::size_t rest = data_.size() - start_;
    // With 30 bytes held and 20 consumed, the last 10 move to the front and bytes 10 to 29 are
    // zeroed.
    std::memmove(data_.data(), data_.data() + start_, rest);
    explicit_bzero(data_.data() + rest, data_.size() - rest);
    data_.resize(rest);
    start_ = 0;
    wiped_ = 0;
  }
  // An idle connection should not keep the storage of a past burst.
  if (data_.empty() && data_.capacity() > 2 * kMaxInboundBody) std::string().swap(data_);
  data_.append(bytes);
}

// Zeroes only what was consumed since the last wipe. Views handed out by next read as zeros
// afterwards, so a body must be finished with first.
void PacketDecoder::wipe_consumed() {
  if (start_ <= wiped_) return;
  explicit_bzero(data_.data() + wiped_, start_ - wiped_);
  wiped_ = start_;
}

PacketDecoder::Status PacketDecoder::cut(std::string_view& bytes, std::string_view& body,
                                         std::size_t max_body) {
  constexpr std::size_t kPrefix = q::protocol::kPacketPrefixSize;
  if (bytes.size() < kPrefix) return Status::incomplete;
  const std::int32_t length =
      q::protocol::ReadPacketLength(reinterpret_cast<const unsigned char*>(bytes.data()));
  // The sign is tested before the cast, which would turn a negative length into a huge one. This
  // answer needs only the prefix, and bytes is left as it was.
  if (length < 0 || static_cast<std::size_t>(length) > max_body) return Status::bad_length;
  const auto size = static_cast<std::size_t>(length);
  if (bytes.size() - kPrefix < size) return Status::incomplete;
  body = bytes.substr(kPrefix, size);
  bytes.remove_prefix(kPrefix + size);
  return Status::packet;
}

PacketDecoder::Status PacketDecoder::next(std::string_view& body) {
  std::string_view rest = std::string_view(data_).substr(start_);
  const auto status = cut(rest, body, max_body_);
  // With 30 bytes held and a 10-byte packet cut, 20 remain and start_ becomes 10. On bad_length it
  // stays put, so the same answer comes again.
  if (status == Status::packet) start_ = data_.size() - rest.size();
  return status;
}

// Completes the prefix first, since the length is unknown until then, and then the body. Holding 2
// bytes of a 10-byte packet and given 20, it takes 2, then 6, and leaves 12 for cut.
void PacketDecoder::feed_rest_of_packet(std::string_view& bytes) {
  constexpr std::size_t kPrefix = q::protocol::kPacketPrefixSize;
  std::size_t held = buffered();
  if (held == 0 || bytes.empty()) return;
  if (held < kPrefix) {
    const std::size_t n = std::min(kPrefix - held, bytes.size());
    feed(bytes.substr(0, n));
    bytes.remove_prefix(n);
    held += n;
    if (held < kPrefix) return;
  }
  // Read through start_ again, as feed may just have moved the data.
  const std::int32_t length =
      q::protocol::ReadPacketLength(reinterpret_cast<const unsigned char*>(data_.data() + start_));
  if (length < 0 || static_cast<std::size_t>(length) > max_body_) return;
  const std::size_t whole = kPrefix + static_cast<std::size_t>(length);
  if (held >= whole) return;
  const std::size_t n = std::min(whole - held, bytes.size());
  feed(bytes.substr(0, n));
  bytes.remove_prefix(n);
}

}  // namespace quendrith::server
