/*
 * Tests the packet format, a four-byte little-endian body length followed by the body. A table of
 * streams goes through PacketDecoder chunk by chunk, drained after each feed, and the bodies, the
 * last status and the leftover bytes are compared. Hand-written byte strings pin the encoder too,
 * and a seeded random test sends encoded bodies through arbitrary cut points by two routes:
 * buffering everything, or cutting packets straight from the received piece.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framing.hpp"

namespace quendrith::server {
namespace {

using namespace std::string_literals;

// Appends one char at a time, so zero bytes are kept, and takes ints so that values above 0x7F
// need no cast in the lists.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

struct StreamCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> chunks;  // fed one after the other
  std::vector<std::string> bodies;  // every body cut, in order
  PacketDecoder::Status final_status;
  // Counts the prefix bytes too, as long as their packet has not been cut.
  std::size_t left_buffered;
};

class ServerFramingStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ServerFramingStream, CutsExactlyTheCompletePackets) {
  const auto& c = GetParam();
  PacketDecoder decoder;
  std::vector<std::string> cut;
  PacketDecoder::Status status = PacketDecoder::Status::incomplete;
  for (const auto& chunk : c.chunks) {
    decoder.feed(chunk);
    // A view, not a copy: each body is copied into cut before the decoder is called again.
    std::string_view body;
    while ((status = decoder.next(body)) == PacketDecoder::Status::packet) cut.emplace_back(body);
  }
  EXPECT_EQ(cut, c.bodies);
  EXPECT_EQ(status, c.final_status);
  EXPECT_EQ(decoder.buffered(), c.left_buffered);
}

const std::string kLockA1B2 =
    bytes({0x09, 0, 0, 0, 0x31, 0x0A, 0x35, 0x0A, 0x41, 0x31, 0x0A, 0x42, 0x32});
// The prefix is 11 for seven characters, because the two Chinese ones take three bytes each in
// UTF-8: 5 + 6 = 11.
const std::string kLockJiaYi =
    bytes({0x0B, 0, 0, 0, 0x31, 0x0A, 0x35, 0x0A, 0xE7, 0x94, 0xB2, 0x0A, 0xE4, 0xB9, 0x99});
// Also the status after a tidy end, when nothing is left to cut; only left_buffered tells that
// from a packet broken off.
constexpr auto kIncomplete = PacketDecoder::Status::incomplete;
constexpr auto kBad = PacketDecoder::Status::bad_length;

// The body limit lies at 0x1000 = 4096: that prefix waits for its body with 4 + 1 = 5 bytes held,
// while 4097 is refused before the body arrives. A bad length consumes nothing, so prefix and
// following bytes stay buffered, 4 + 3 = 7. Good packets ahead of a bad prefix are still
// delivered.
INSTANTIATE_TEST_SUITE_P(
    ServerFraming, ServerFramingStream,
    testing::Values(
        StreamCase{"lock_message", {kLockA1B2}, {"1\n5\nA1\nB2"}, kIncomplete, 0},
        StreamCase{"length_counts_bytes", {kLockJiaYi}, {"1\n5\n甲\n乙"}, kIncomplete, 0},
        StreamCase{"split_inside_prefix",
                   {kLockA1B2.substr(0, 2), kLockA1B2.substr(2, 5), kLockA1B2.substr(7)},
                   {"1\n5\nA1\nB2"},
                   kIncomplete,
                   0},
        StreamCase{"two_packets_in_one_read",
                   {kLockA1B2 + kLockJiaYi},
                   {"1\n5\nA1\nB2", "1\n5\n甲\n乙"},
                   kIncomplete,
                   0},
        StreamCase{"packet_and_start_of_next",
                   {kLockA1B2 + kLockJiaYi.substr(0, 6)},
                   {"1\n5\nA1\nB2"},
                   kIncomplete,
                   6},
        StreamCase{"rest_of_next_completes_it",
                   {kLockA1B2 + kLockJiaYi.substr(0, 6), kLockJiaYi.substr(6)},
                   {"1\n5\nA1\nB2", "1\n5\n甲\n乙"},
                   kIncomplete,
                   0},
        StreamCase{"empty_body", {bytes({0, 0, 0, 0})}, {""}, kIncomplete, 0},
        StreamCase{"prefix_only_waits", {bytes({5, 0, 0})}, {}, kIncomplete, 3},
        StreamCase{
            "largest_allowed_body_waits", {bytes({0x00, 0x10, 0, 0}) + "x"}, {}, kIncomplete, 5},
        StreamCase{"oversized_prefix", {bytes({0x01, 0x10, 0, 0}) + "abc"}, {}, kBad, 7},
        StreamCase{"negative_prefix", {bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "abc"}, {}, kBad, 7},
        StreamCase{"good_packet_before_bad_prefix",
                   {kLockA1B2 + bytes({0x00, 0x00, 0x00, 0x80})},
                   {"1\n5\nA1\nB2"},
                   kBad,
                   4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerFraming, EncodesTheWorkedExamples) {
  // Compared with bytes written by hand, because a mistake made alike in encoder and decoder would
  // cancel out in the round trip below.
  EXPECT_EQ(encode_packet("1\n5\nA1\nB2"), kLockA1B2);
  EXPECT_EQ(encode_packet("1\n5\n甲\n乙"), kLockJiaYi);
  EXPECT_EQ(encode_packet(""), bytes({0, 0, 0, 0}));
}

// Whatever the cut points, the bodies that come out are the bodies that went in, whether every
// byte goes through the decoder or packets are cut straight from each piece and the decoder
// keeps only a packet begun and not finished.
TEST(ServerFraming, RandomCutsGiveBackTheSameBodies) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const bool straight = round % 2 == 1;
    std::vector<std::string> sent;
    std::string stream;
    const int packets = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < packets; ++i) {
      // Bodies run from 0 to 299 bytes with arbitrary values, so empty bodies and bytes that look
      // like prefixes occur.
      std::string body(random() % 300, '\0');
      for (char& ch : body) ch = static_cast<char>(random());
      stream += encode_packet(body);
      sent.push_back(std::move(body));
    }
    PacketDecoder decoder;
    std::vector<std::string> got;
    std::size_t pos = 0;
    while (pos < stream.size()) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 700, stream.size() - pos);
      std::string_view piece = std::string_view(stream).substr(pos, n);
      pos += n;
      std::string_view body;
      if (straight) {
        // This call and cut below must move piece past what they take, because the remainder is
        // fed to the decoder afterwards; a byte taken twice would break the stream.
        decoder.feed_rest_of_packet(piece);
        while (decoder.next(body) == PacketDecoder::Status::packet) got.emplace_back(body);
        // While the decoder holds the start of a packet, that packet comes first; cutting from the
        // piece then would put bodies out of order.
        if (decoder.buffered() == 0) {
          while (PacketDecoder::cut(piece, body, decoder.max_body()) ==
                 PacketDecoder::Status::packet) {
            got.emplace_back(body);
          }
        }
      }
      // In a straight round only an unfinished tail is left to feed here; otherwise it is the
      // whole piece.
      decoder.feed(piece);
      while (decoder.next(body) == PacketDecoder::Status::packet) got.emplace_back(body);
      if (straight) {
        // A body has at most 299 bytes, so one unfinished packet stays below this bound.
        EXPECT_LT(decoder.buffered(), 4u + 300u) << "round " << round;
      }
    }
    ASSERT_EQ(got, sent) << "round " << round;
    EXPECT_EQ(decoder.buffered(), 0u);
  }
}

}  // namespace
}  // namespace quendrith::server
