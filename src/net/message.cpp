#include "net/message.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/services/log.hpp"

namespace q {

namespace {
std::int32_t ReadLength(const std::uint8_t* p) {
  const std::uint32_t u = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(u);
}
}  // namespace

void Message::AddIndex(std::int32_t length) {
  if (length < 0 || length > remainSize)
    throw std::out_of_range("received more bytes than the buffer has room for");
  messageIndex += length;
  remainSize = kBufferSize - messageIndex;
}

std::optional<std::vector<std::string>>& Message::AnalyzeMessage() {
  questMessage.reset();
  if (corrupt_) return questMessage;
  // A prefix is judged as soon as it is whole: a bad one can never be completed, since the
  // buffer would fill up with no room left to receive into.
  if (messageIndex >= kPrefixSize) {
    const std::int32_t length = ReadLength(buffer.data());
    if (length < 0 || length > kMaxBodySize) {
      corrupt_ = true;
      Log::Error("消息长度不合法：" + std::to_string(length) + "字节，断开连接。");
      return questMessage;
    }
  }
  if (messageIndex <= kPrefixSize) {
    Log::Info("不构成一条消息");
    return questMessage;
  }
  const std::int32_t length = ReadLength(buffer.data());
  const std::int32_t packet = length + kPrefixSize;
  if (messageIndex < packet) {
    Log::Info("不能解析出一条完整的消息，发生拆包。");
    return questMessage;
  }
  questMessage =
      SplitFields(std::string_view(reinterpret_cast<const char*>(buffer.data() + kPrefixSize),
                                   static_cast<std::size_t>(length)));
  const std::int32_t rest = messageIndex - packet;
  std::memmove(buffer.data(), buffer.data() + packet, static_cast<std::size_t>(rest));
  messageIndex -= packet;
  remainSize += packet;
  return questMessage;
}

std::vector<std::string> SplitFields(std::string_view body) {
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) {
      fields.emplace_back(body.substr(start));
      return fields;
    }
    fields.emplace_back(body.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::uint8_t> ConcatMessageToReply(std::string_view message) {
  if (message.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("message too long for a packet");
  const auto n = static_cast<std::uint32_t>(message.size());
  std::vector<std::uint8_t> packet(Message::kPrefixSize + message.size());
  packet[0] = static_cast<std::uint8_t>(n);
  packet[1] = static_cast<std::uint8_t>(n >> 8);
  packet[2] = static_cast<std::uint8_t>(n >> 16);
  packet[3] = static_cast<std::uint8_t>(n >> 24);
  if (!message.empty())
    std::memcpy(packet.data() + Message::kPrefixSize, message.data(), message.size());
  return packet;
}

}  // namespace q
