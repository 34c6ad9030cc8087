/*
 * Cuts a byte stream into messages and packs outgoing ones. The receiver writes into the free
 * space, reports the count with AddIndex, then calls AnalyzeMessage until it returns none, as one
 * read may bring several packets or part of one. Between calls, messageIndex and remainSize add up
 * to the buffer size.
 */
#include "net/message.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/services/log.hpp"
#include "protocol/fields.hpp"

namespace q {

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
    const std::int32_t length = protocol::ReadPacketLength(buffer.data());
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
  const std::int32_t length = protocol::ReadPacketLength(buffer.data());
  const std::int32_t packet = length + kPrefixSize;
  // The length was checked above, so the whole packet is known to fit the buffer once the rest
  // arrives.
  if (messageIndex < packet) {
    Log::Info("不能解析出一条完整的消息，发生拆包。");
    return questMessage;
  }
  questMessage = protocol::SplitFields<std::string>(
      std::string_view(reinterpret_cast<const char*>(buffer.data() + kPrefixSize),
                       static_cast<std::size_t>(length)));
  const std::int32_t rest = messageIndex - packet;
  // With 20 bytes held and a body of 10, the packet is 14 bytes and the last 6 move to the front.
  // The ranges may overlap, hence memmove.
  std::memmove(buffer.data(), buffer.data() + packet, static_cast<std::size_t>(rest));
  messageIndex -= packet;
  remainSize += packet;
  return questMessage;
}

std::vector<std::uint8_t> ConcatMessageToReply(std::string_view message) {
  if (message.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("message too long for a packet");
  const auto n = static_cast<std::uint32_t>(message.size());
  std::vector<std::uint8_t> packet(Message::kPrefixSize + message.size());
  protocol::WritePacketLength(n, packet.data());
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!message.empty())
    std::memcpy(packet.data() + Message::kPrefixSize, message.data(), message.size());
  return packet;
}

}  // namespace q
