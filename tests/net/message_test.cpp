// Framing of the game-server link: cutting packets out of the receive buffer, and packing.
#include "net/message.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net_testkit.hpp"

namespace q {
namespace {

using testkit::Bytes;
using testkit::Concat;
using testkit::Packet;
using testkit::ToBytes;
using Fields = std::vector<std::string>;

// Lays the length out lowest byte first. The cast to unsigned comes first so that the shifts act
// on a plain bit pattern: 1021 (0x3FD) gives FD 03 00 00, and -1 gives FF FF FF FF, which a
// receiver reading a signed length sees as negative.
Bytes Prefix(std::int32_t length) {
  const auto u = static_cast<std::uint32_t>(length);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// Half-open range: the byte at `to` is left out. Needs from <= to <= b.size(), since nothing is
// checked here.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Makes every byte a receive of its own, so that Feed tries to cut after each single byte and
// passes through all partial states.
std::vector<Bytes> OneBytePieces(const Bytes& b) {
  std::vector<Bytes> out;
  for (auto byte : b) out.push_back({byte});
  return out;
}

// The worked examples: a lock message from A1 to B2, and from 甲 to 乙.
const Bytes kLockA1B2 = {0x09, 0x00, 0x00, 0x00, 0x31, 0x0A, 0x35,
                         0x0A, 0x41, 0x31, 0x0A, 0x42, 0x32};
// Each of the two names takes three bytes in UTF-8, so the body is 5 + 3 + 3 = 11 (0x0B) bytes
// although it has only seven characters.
const Bytes kLockJiaYi = {0x0B, 0x00, 0x00, 0x00, 0x31, 0x0A, 0x35, 0x0A,
                          0xE7, 0x94, 0xB2, 0x0A, 0xE4, 0xB9, 0x99};

struct FramingCase {
  const char* name;
  std::vector<Bytes> receives;   // what each receive brings
  std::vector<Fields> messages;  // every message cut, in order
  // Compared only for cases that are not corrupt.
  Bytes left;                    // what stays at the front of the buffer
  bool corrupt = false;
};

// Feeds the receives as the socket thread does: append, count, cut until nothing is whole.
struct Fed {
  std::vector<Fields> messages;
  Message m;
};
// Copies each cut message out before asking for the next, because AnalyzeMessage hands back a
// reference and a later call changes what the message holds. The loop ends at the first call that
// yields nothing: too few bytes, or a corrupt prefix.
void Feed(Fed& f, const Bytes& bytes) {
  auto space = f.m.FreeSpace();
  // A fatal assertion leaves only this helper, not the test that called it, so callers have to
  // look at HasFatalFailure themselves.
  ASSERT_LE(bytes.size(), space.size()) << "a receive never brings more than the free space";
  // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(space.data(), bytes.data(), bytes.size());
  f.m.AddIndex(static_cast<std::int32_t>(bytes.size()));
  while (auto& fields = f.m.AnalyzeMessage()) f.messages.push_back(*fields);
}

TEST(MessageFraming, CutsByteStreams) {
  // Twelve bytes in all: four of prefix and eight of body. The cases that slice it at 6 therefore
  // leave the prefix and "0\n" waiting.
  const Bytes next = Packet("0\n5\nnick");
  // The "0\n" in front takes two bytes of the body, hence the - 2: the body is then exactly
  // kMaxBodySize long and, with its prefix, leaves no free byte in the buffer.
  const Bytes largest = Packet("0\n" + std::string(Message::kMaxBodySize - 2, 'a'));
  const std::vector<FramingCase> cases = {
      {"worked example A1 to B2", {kLockA1B2}, {{"1", "5", "A1", "B2"}}, {}},
      {"worked example 甲 to 乙: the length counts bytes",
       {kLockJiaYi},
       {{"1", "5", "甲", "乙"}},
       {}},
      {"split inside the prefix",
       {Slice(kLockA1B2, 0, 2), Slice(kLockA1B2, 2, 7), Slice(kLockA1B2, 7, 13)},
       {{"1", "5", "A1", "B2"}},
       {}},
      {"one byte per receive", OneBytePieces(kLockJiaYi), {{"1", "5", "甲", "乙"}}, {}},
      {"fewer than four bytes wait", {Slice(kLockA1B2, 0, 3)}, {}, Slice(kLockA1B2, 0, 3)},
      {"prefix whole, body missing", {Slice(kLockA1B2, 0, 4)}, {}, Slice(kLockA1B2, 0, 4)},
      {"two packets in one receive",
       {Concat({Packet("0\n2"), kLockA1B2})},
       {{"0", "2"}, {"1", "5", "A1", "B2"}},
       {}},
      {"a packet and the start of the next",
       {Concat({Packet("0\n6"), Slice(next, 0, 6)})},
       {{"0", "6"}},
       Slice(next, 0, 6)},
      {"a packet and three bytes of the next prefix",
       {Concat({Packet("0\n6"), Slice(next, 0, 3)})},
       {{"0", "6"}},
       Slice(next, 0, 3)},
      {"the next receive completes the partial packet",
       {Concat({Packet("0\n6"), Slice(next, 0, 6)}), Slice(next, 6, next.size())},
       {{"0", "6"}, {"0", "5", "nick"}},
       {}},
      {"empty body alone is not cut at a fill of four", {Prefix(0)}, {}, Prefix(0)},
      {"empty body is cut once one more byte has come", {Prefix(0), {0x05}}, {{""}}, {0x05}},
      {"body ending in a line feed has an empty last field",
       {Packet("0\n5\n")},
       {{"0", "5", ""}},
       {}},
      {"carriage return stays inside its field", {Packet("0\r\n5")}, {{"0\r", "5"}}, {}},
      {"empty fields in the middle count", {Packet("1\n\n\nx")}, {{"1", "", "", "x"}}, {}},
      {"the largest body fills the buffer exactly",
       {largest},
       {{"0", std::string(Message::kMaxBodySize - 2, 'a')}},
       {}},
      {"prefix above the limit", {Concat({Prefix(1021), ToBytes("0\n5")})}, {}, {}, true},
      {"prefix above the limit is judged once whole", {Prefix(5000)}, {}, {}, true},
      {"largest prefix", {Concat({Prefix(0x7FFFFFFF), ToBytes("x")})}, {}, {}, true},
      {"negative prefix", {Concat({Prefix(-1), ToBytes("x")})}, {}, {}, true},
      {"negative prefix split over receives",
       {Slice(Prefix(-4), 0, 3), Slice(Prefix(-4), 3, 4)},
       {},
       {},
       true},
      {"bad prefix after a good packet",
       {Concat({Packet("0\n2"), Prefix(2000), ToBytes("zz")})},
       {{"0", "2"}},
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fed f;
    for (const auto& r : c.receives) {
      Feed(f, r);
      // Stops the test if Feed gave up halfway; the comparisons below would only report follow-on
      // errors.
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(f.messages, c.messages);
    EXPECT_EQ(f.m.corrupt(), c.corrupt);
    // Fill and free space add up to the whole buffer after every stream, corrupt ones included.
    EXPECT_EQ(f.m.messageIndex + f.m.remainSize, Message::kBufferSize);
    if (!c.corrupt) {
      // The fill is checked first, so that the bytes compared next are known to be held ones and
      // not remains of a packet already cut.
      ASSERT_EQ(f.m.messageIndex, static_cast<std::int32_t>(c.left.size()));
      EXPECT_EQ(Slice(Bytes(f.m.buffer.begin(), f.m.buffer.end()), 0, c.left.size()), c.left);
    }
  }
}

TEST(MessageFraming, CorruptBufferYieldsNothingMore) {
  Fed f;
  // 1021 is the smallest length refused: the buffer has 1024 bytes and the prefix takes four of
  // them, leaving 1020 for a body.
  Feed(f, Concat({Prefix(1021), ToBytes("0\n2")}));
  ASSERT_TRUE(f.m.corrupt());
  // Even bytes that would look like a packet are not cut any more.
  Feed(f, Packet("0\n2"));
  EXPECT_TRUE(f.messages.empty());
  EXPECT_FALSE(f.m.AnalyzeMessage().has_value());
}

// questMessage follows the latest call, not the latest success. The first call cuts "0\n2"; the
// five bytes then left are a prefix announcing nine body bytes and just one of them, so the second
// call empties it again.
TEST(MessageFraming, QuestMessageHoldsTheLastCutOrNone) {
  Message m;
  const Bytes p = Concat({Packet("0\n2"), Slice(kLockA1B2, 0, 5)});
  std::memcpy(m.buffer.data(), p.data(), p.size());
  m.AddIndex(static_cast<std::int32_t>(p.size()));
  ASSERT_TRUE(m.AnalyzeMessage().has_value());
  EXPECT_EQ(m.questMessage, (Fields{"0", "2"}));
  EXPECT_FALSE(m.AnalyzeMessage().has_value());
  EXPECT_FALSE(m.questMessage.has_value());
}

// Every call that cuts nothing writes one line, and the line tells waiting apart from a broken
// stream.
TEST(MessageFraming, LogsWhyNothingWasCut) {
  struct Case {
    const char* name;
    Bytes held;
    const char* line;
  };
  // Four held bytes are a turning point. A length out of range is reported at once, as with 1021
  // and -7, while a length of zero still counts as no message until a fifth byte has come.
  const std::vector<Case> cases = {
      {"nothing held", {}, "不构成一条消息"},
      {"half a prefix", {0x09, 0x00}, "不构成一条消息"},
      {"an empty body's prefix alone (four bytes)", Prefix(0), "不构成一条消息"},
      {"a partial body", Slice(kLockA1B2, 0, 8), "不能解析出一条完整的消息，发生拆包。"},
      {"a prefix above the limit", Prefix(1021), "消息长度不合法：1021字节，断开连接。"},
      {"a negative prefix", Prefix(-7), "消息长度不合法：-7字节，断开连接。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that lines of an earlier case are not counted.
    testkit::LogRecorder log;
    Message m;
    if (!c.held.empty()) std::memcpy(m.buffer.data(), c.held.data(), c.held.size());
    // Also runs with 0 for the first case: adding nothing is allowed.
    m.AddIndex(static_cast<std::int32_t>(c.held.size()));
    EXPECT_FALSE(m.AnalyzeMessage().has_value());
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
}

// The limits are tried from a fill of 1000, where 24 bytes are free: 25 is one too many, 24 fits
// exactly. A refused call throws and leaves the fill as it was, which the second look at
// messageIndex shows.
TEST(MessageFraming, AddIndexKeepsTheFillInsideTheBuffer) {
  Message m;
  m.AddIndex(1000);
  EXPECT_EQ(m.messageIndex, 1000);
  EXPECT_EQ(m.remainSize, 24);
  EXPECT_THROW(m.AddIndex(25), std::out_of_range);
  EXPECT_THROW(m.AddIndex(-1), std::out_of_range);
  EXPECT_EQ(m.messageIndex, 1000);
  m.AddIndex(24);
  EXPECT_EQ(m.remainSize, 0);
  EXPECT_TRUE(m.FreeSpace().empty());
}

// The prefix counts bytes, lowest first: 300 is 0x012C, so 2C 01 00 00, and 70000 is 0x11170, so
// 70 11 01 00. Packing has no upper limit of its own, unlike receiving.
TEST(ConcatMessageToReply, PacksLengthInBytesLittleEndian) {
  struct Case {
    const char* name;
    std::string body;
    Bytes prefix;
  };
  const std::vector<Case> cases = {
      {"empty", "", {0, 0, 0, 0}},
      {"worked example A1 to B2", "1\n5\nA1\nB2", {9, 0, 0, 0}},
      {"worked example 甲 to 乙", "1\n5\n甲\n乙", {11, 0, 0, 0}},
      {"second byte used", std::string(300, 'x'), {0x2C, 0x01, 0, 0}},
      {"third byte used, above the receive limit", std::string(70000, 'y'), {0x70, 0x11, 0x01, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConcatMessageToReply(c.body), Concat({c.prefix, ToBytes(c.body)}));
  }
  // Compared with the bytes written out by hand as well, so the result does not rest on the Concat
  // helper alone.
  EXPECT_EQ(ConcatMessageToReply("1\n5\nA1\nB2"), kLockA1B2);
  EXPECT_EQ(ConcatMessageToReply("1\n5\n甲\n乙"), kLockJiaYi);
}

}  // namespace
}  // namespace q
