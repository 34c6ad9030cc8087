/*
 * Builds and parses a byte string that wraps one text: a fixed 17-byte header, a string record
 * with its object id and length, and a closing byte. Writing appends the parts in that order;
 * reading walks the same order with one position and stops with a reason at the first mismatch.
 * The result of a successful read is a view, so the caller must keep the input bytes alive while
 * using it.
 */
#include "save/nrbf.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace q::save {

namespace {

constexpr std::uint8_t kSerializationHeader = 0x00;
constexpr std::uint8_t kObjectString = 0x06;
constexpr std::uint8_t kMessageEnd = 0x0B;
constexpr std::int32_t kObjectId = 1;

// Record type, root id 1, header id -1, major version 1, minor version 0.
constexpr std::array<std::uint8_t, 17> kHeader = {
    kSerializationHeader, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};

void PutInt32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// char may be signed: without this cast a 0xFF in the header would compare as -1 and never equal
// the table's 255.
std::uint8_t Byte(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

}  // namespace

std::string WrapNrbfString(std::string_view text) {
  std::string out;
  // Five bytes for the record type and id, at most five for the length, one for the end.
  out.reserve(kHeader.size() + 5 + 5 + text.size() + 1);
  out.append(reinterpret_cast<const char*>(kHeader.data()), kHeader.size());
  out.push_back(static_cast<char>(kObjectString));
  PutInt32(out, kObjectId);
  std::uint64_t n = text.size();
  // Seven bits go out per round, low bits first, with the top bit set while more follow. A length
  // of 300 gives 0xAC, 0x02; an empty text still writes one 0x00, hence do-while.
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    if (n != 0) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (n != 0);
  out.append(text);
  out.push_back(static_cast<char>(kMessageEnd));
  return out;
}

Decoded<std::string_view> UnwrapNrbfString(std::string_view bytes) {
  using R = Decoded<std::string_view>;
  if (bytes.size() < kHeader.size()) return R::Fail("truncated header");
  for (std::size_t i = 0; i < kHeader.size(); ++i)
    if (Byte(bytes, i) != kHeader[i]) return R::Fail("not a serialization header of one string");
  std::size_t pos = kHeader.size();
  if (bytes.size() - pos < 5) return R::Fail("truncated string record");
  if (Byte(bytes, pos) != kObjectString) return R::Fail("root record is not a string");
  const std::string_view objectId = bytes.substr(pos + 1, 4);
  if (objectId != std::string_view("\x01\x00\x00\x00", 4)) return R::Fail("wrong object id");
  pos += 5;

  // Seven bits per byte, low bits first; at most five bytes, value at most 2^31 - 1.
  std::uint64_t length = 0;
  // The shift reaches 28 on the fifth byte, so a sixth is refused before it is read.
  for (int shift = 0;; shift += 7) {
    if (shift > 28) return R::Fail("length field longer than five bytes");
    if (pos >= bytes.size()) return R::Fail("truncated length field");
    const std::uint8_t b = Byte(bytes, pos++);
    length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return R::Fail("string length out of range");
  // pos never passes bytes.size() here, so the subtraction cannot wrap.
  if (length > bytes.size() - pos) return R::Fail("string runs past the end of the file");
  const std::string_view text = bytes.substr(pos, static_cast<std::size_t>(length));
  pos += text.size();
  if (pos >= bytes.size()) return R::Fail("missing end record");
  if (Byte(bytes, pos) != kMessageEnd) return R::Fail("missing end record");
  if (pos + 1 != bytes.size()) return R::Fail("bytes after the end record");
  return R::Ok(text);
}

}  // namespace q::save
