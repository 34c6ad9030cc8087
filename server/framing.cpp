#include "framing.hpp"

#include <cstdint>

namespace quendrith::server {

void append_packet(std::string& out, std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  for (int shift = 0; shift < 32; shift += 8) {
    out += static_cast<char>((length >> shift) & 0xffu);
  }
  out.append(body);
}

std::string encode_packet(std::string_view body) {
  std::string out;
  out.reserve(body.size() + 4);
  append_packet(out, body);
  return out;
}

std::vector<std::string_view> split_fields(std::string_view body) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = body.find('\n', begin);
    if (end == std::string_view::npos) {
      fields.push_back(body.substr(begin));
      return fields;
    }
    fields.push_back(body.substr(begin, end - begin));
    begin = end + 1;
  }
}

void PacketDecoder::feed(std::string_view bytes) {
  if (start_ > 0) {
    data_.erase(0, start_);
    start_ = 0;
  }
  // An idle connection should not keep the storage of a past burst.
  if (data_.empty() && data_.capacity() > 2 * kMaxInboundBody) std::string().swap(data_);
  data_.append(bytes);
}

PacketDecoder::Status PacketDecoder::next(std::string_view& body) {
  const std::size_t available = data_.size() - start_;
  if (available < 4) return Status::incomplete;
  std::uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) {
    raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[start_ + i])) << (8 * i);
  }
  const auto length = static_cast<std::int32_t>(raw);
  if (length < 0 || static_cast<std::size_t>(length) > max_body_) return Status::bad_length;
  const auto size = static_cast<std::size_t>(length);
  if (available - 4 < size) return Status::incomplete;
  body = std::string_view(data_).substr(start_ + 4, size);
  start_ += 4 + size;
  return Status::packet;
}

}  // namespace quendrith::server
