#include "framing.hpp"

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

void PacketDecoder::wipe_consumed() {
  if (start_ <= wiped_) return;
  explicit_bzero(data_.data() + wiped_, start_ - wiped_);
  wiped_ = start_;
}

PacketDecoder::Status PacketDecoder::next(std::string_view& body) {
  const std::size_t available = data_.size() - start_;
  constexpr std::size_t kPrefix = q::protocol::kPacketPrefixSize;
  if (available < kPrefix) return Status::incomplete;
  const std::int32_t length =
      q::protocol::ReadPacketLength(reinterpret_cast<const unsigned char*>(data_.data() + start_));
  if (length < 0 || static_cast<std::size_t>(length) > max_body_) return Status::bad_length;
  const auto size = static_cast<std::size_t>(length);
  if (available - kPrefix < size) return Status::incomplete;
  body = std::string_view(data_).substr(start_ + kPrefix, size);
  start_ += kPrefix + size;
  return Status::packet;
}

}  // namespace quendrith::server
