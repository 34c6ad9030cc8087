// The relay's sending on real loopback sockets: with segmentation offload, without it, and
// where the kernel refuses it (a socket without UDP checksums cannot be segmented), every
// receiver gets exactly its datagrams, in order.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <memory>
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
    RelayTable::Tick tick;
    auto& sends = tick.shared;
    sends.resize(3);
    sends[0] = {records(12, "甲"), {endpoint_of(a), endpoint_of(b)}};
    sends[1] = {records(1, "单"), {endpoint_of(c_peer)}};
    sends[2] = {records(800, "乙"), {endpoint_of(c_peer)}};
    ASSERT_GT(sends[0].records.count(), 1u);
    ASSERT_GT(sends[2].records.count(), 64u);

    RelaySender sender(socket.native_handle(), c.segmentation);
    const auto result = sender.send(tick);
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
    const auto again = sender.send(RelayTable::Tick{{sends[1]}, {}});
    EXPECT_EQ(again.datagrams, 1u);
    expect_received(c_peer, {&sends[1].records});
  }
}

// A tick large enough to be shared among the sending threads, with clients sent by distance
// whose datagrams the threads pack themselves, more of them than one system call takes: each
// client gets exactly its own, with segmentation offload and without.
TEST(ServerRelaySend, LargeTicksAreSharedAmongThreads) {
  for (const bool segmentation : {true, false}) {
    SCOPED_TRACE(segmentation ? "segmentation offload" : "one datagram at a time");
    asio::io_context io;
    asio::ip::udp::socket socket(io, {asio::ip::make_address("127.0.0.1"), 0});
    constexpr int kPeers = 48;
    std::vector<std::unique_ptr<testkit::UdpPeer>> peers;
    std::vector<asio::ip::udp::endpoint> endpoints;
    for (int i = 0; i < kPeers; ++i) {
      peers.push_back(std::make_unique<testkit::UdpPeer>());
      const int size = 1 << 22;
      setsockopt(peers.back()->fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      sockaddr_in address{};
      socklen_t length = sizeof address;
      getsockname(peers.back()->fd(), reinterpret_cast<sockaddr*>(&address), &length);
      endpoints.emplace_back(asio::ip::make_address("127.0.0.1"), ntohs(address.sin_port));
    }
    RelayTable::Tick tick;
    // Half the peers share some 200 datagrams; each of the others is a client of a map sent by
    // distance: 2 200 records due to the whole map, and its own move, near only to itself.
    tick.shared.push_back({records(1500, "众"), {}});
    for (int i = 0; i < kPeers / 2; ++i) tick.shared[0].receivers.push_back(endpoints[i]);
    MapTick map;
    map.near_x = map.near_y = 1;
    map.datagram_limit = 200;
    std::vector<std::uint32_t> movers;
    for (int i = 0; i < 2200; ++i) {
      map.records.push_back("远" + std::to_string(i) + "\n900.00,900.00,0.00\n7\n");
      map.places.push_back({900, 900, 0});
      map.whole_map.push_back(static_cast<std::uint32_t>(i));
    }
    for (int i = kPeers / 2; i < kPeers; ++i) {
      const auto player = static_cast<std::uint32_t>(map.records.size());
      map.records.push_back("客" + std::to_string(i) + "\n1.00,2.00,0.00\n7\n");
      map.places.push_back({10.0 * i, 0, 0});
      movers.push_back(player);
      map.receivers.push_back({endpoints[i], player});
    }
    map.movers = PlaceGrid(movers, map.places);
    tick.by_distance.push_back(std::move(map));
    ASSERT_GT(tick.shared[0].records.count() * tick.shared[0].receivers.size(), 4096u);

    RelaySender sender(socket.native_handle(), segmentation);
    const auto result = sender.send(tick);
    EXPECT_EQ(result.failed, 0u) << result.first_error.message();
    std::size_t expected_datagrams = 0;
    for (int i = 0; i < kPeers; ++i) {
      std::vector<std::string> expected;
      const PackedRecords own =
          i < kPeers / 2 ? tick.shared[0].records
                         : tick.by_distance[0].pack(static_cast<std::size_t>(i - kPeers / 2));
      for (std::size_t d = 0; d < own.count(); ++d) expected.emplace_back(own.datagram(d));
      if (i >= kPeers / 2) {
        ASSERT_GT(expected.size(), 256u);  // more than one system call's batch
        EXPECT_NE(own.payload.find("客" + std::to_string(i) + "\n"), std::string::npos);
      }
      expected_datagrams += expected.size();
      std::vector<std::string> got;
      while (got.size() < expected.size()) {
        const auto d = peers[i]->receive(2s);
        if (!d) break;
        got.push_back(*d);
      }
      EXPECT_EQ(got, expected) << "peer " << i;
      EXPECT_FALSE(peers[i]->receive(0ms)) << "peer " << i;
    }
    EXPECT_EQ(result.datagrams, expected_datagrams);
  }
}

}  // namespace
}  // namespace quendrith::server
