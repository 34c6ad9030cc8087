// The relay's sending on real loopback sockets: with segmentation offload, without it, and
// where the kernel refuses it (a socket without UDP checksums cannot be segmented), every
// receiver gets exactly its datagrams, in order.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <string>
#include <vector>

#include "position.hpp"
#include "relay_send.hpp"
#include "test_client.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;

PackedRecords records(int count, const std::string& tag) {
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) all.push_back(tag + std::to_string(i) + "\n1.00,2.00,0.00\n7\n");
  return pack_records({all.begin(), all.end()}, 200);
}

TEST(ServerRelaySend, EveryReceiverGetsItsDatagramsOnEveryPath) {
  const struct {
    const char* name;
    bool segmentation;
    bool refused;  // no UDP checksums on the socket: the kernel refuses to segment
    bool segmenting_after;
  } cases[] = {
      {"segmentation offload", true, false, true},
      {"one datagram at a time", false, false, false},
      {"refused by the kernel", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    asio::ip::udp::socket socket(io, {asio::ip::make_address("127.0.0.1"), 0});
    if (c.refused) {
      const int on = 1;
      ASSERT_EQ(setsockopt(socket.native_handle(), SOL_SOCKET, SO_NO_CHECK, &on, sizeof on), 0);
    }
    testkit::UdpPeer a, b, c_peer;
    const int size = 1 << 22;
    for (const auto* peer : {&a, &b, &c_peer}) {
      setsockopt(peer->fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    auto endpoint_of = [](const testkit::UdpPeer& peer) {
      sockaddr_in address{};
      socklen_t length = sizeof address;
      getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&address), &length);
      return asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), ntohs(address.sin_port));
    };
    // Two receivers share one set; a third gets more than one message can carry.
    std::vector<RelayTable::Outgoing> sends(3);
    sends[0] = {records(12, "甲"), {endpoint_of(a), endpoint_of(b)}};
    sends[1] = {records(1, "单"), {endpoint_of(c_peer)}};
    sends[2] = {records(800, "乙"), {endpoint_of(c_peer)}};
    ASSERT_GT(sends[0].records.count(), 1u);
    ASSERT_GT(sends[2].records.count(), 64u);

    RelaySender sender(socket.native_handle(), c.segmentation);
    const auto result = sender.send(sends);
    EXPECT_EQ(sender.segmenting(), c.segmenting_after);
    EXPECT_EQ(result.failed, 0u) << result.first_error.message();
    const std::size_t expected_datagrams =
        2 * sends[0].records.count() + 1 + sends[2].records.count();
    EXPECT_EQ(result.datagrams, expected_datagrams);

    auto expect_received = [](testkit::UdpPeer& peer,
                              const std::vector<const PackedRecords*>& all) {
      std::vector<std::string> expected;
      for (const auto* r : all) {
        for (std::size_t i = 0; i < r->count(); ++i) expected.emplace_back(r->datagram(i));
      }
      std::vector<std::string> got;
      while (got.size() < expected.size()) {
        const auto d = peer.receive(2s);
        if (!d) break;
        got.push_back(*d);
      }
      EXPECT_EQ(got, expected);
      EXPECT_FALSE(peer.receive(0ms));
    };
    expect_received(a, {&sends[0].records});
    expect_received(b, {&sends[0].records});
    expect_received(c_peer, {&sends[1].records, &sends[2].records});

    // A later tick goes the same way.
    const auto again = sender.send({sends[1]});
    EXPECT_EQ(again.datagrams, 1u);
    expect_received(c_peer, {&sends[1].records});
  }
}

}  // namespace
}  // namespace quendrith::server
