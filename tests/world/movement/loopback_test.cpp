// The UDP exchange over loopback, with a socket of the test acting as the position relay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/services/date_time.hpp"
#include "engine/services/log.hpp"
#include "world_fixture.hpp"

namespace movement_test {
namespace {

using namespace std::chrono_literals;

// Lines of the log while it lives.
struct LogLines {
  // Must stay declared before `id`: members are initialised in this order, and the sink registered
  // for `id` writes into this vector.
  std::vector<std::string> lines;
  int id;
  LogLines()
      : id(q::Log::AddSink([this](q::LogLevel, std::string_view l) { lines.emplace_back(l); })) {}
  // The sink holds `this`, so it has to be gone before the vector is destroyed, and a `LogLines`
  // must not be copied or moved while registered.
  ~LogLines() { q::Log::RemoveSink(id); }
};

// Holds the clock still for one scope. The destructor gives the real time back even when a failed
// ASSERT leaves the test early, so later tests are not affected.
struct FixedClock {
  explicit FixedClock(q::DateTime t) { q::SetFixedNow(t); }
  ~FixedClock() { q::SetFixedNow(std::nullopt); }
};

TEST(Loopback, FirstDatagramGoesOutAtStartWithTheThreeLines) {
  // With the clock fixed, the time written into the datagram equals the one read after the wait,
  // however long receiving takes.
  FixedClock clock({2026, 12, 23, 13, 57, 39});
  World w;
  w.MakePlayer({12.5f, -3.25f, 0});
  w.RunFrames(1);
  auto d = w.relay.Receive(2s);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, "张三\n(12.50, -3.25, 0.00)\n" + q::DateTime::Now().ToString());
  EXPECT_NE(d->back(), '\n');
}

TEST(Loopback, AStandingPlayerSendsEveryFrequencySecondsFromOneSocket) {
  World w;
  w.MakePlayer({1, 2, 0});
  w.RunFrames(1);
  unsigned short clientPort = 0;
  // Takes the start datagram out of the count below and learns the port that all later ones must
  // come from.
  ASSERT_TRUE(w.relay.Receive(2s, &clientPort));
  w.RunFrames(60);  // one second at 0.1 s: ten more
  int count = 0;
  unsigned short from = 0;
  // No frames run during this loop, so nothing new is sent; it drains what has arrived and ends
  // after 300 ms of silence.
  while (auto d = w.relay.Receive(300ms, &from)) {
    ++count;
    EXPECT_EQ(from, clientPort);
    // Cut at the last newline, because the third line is the time and differs between datagrams.
    EXPECT_EQ(d->substr(0, d->rfind('\n')), "张三\n(1.00, 2.00, 0.00)");
  }
  EXPECT_EQ(count, 10);
}

TEST(Loopback, OnlyTheRelaysAddressAndPortAreBelieved) {
  World w;
  w.MakePlayer();
  w.RunFrames(1);
  unsigned short clientPort = 0;
  ASSERT_TRUE(w.relay.Receive(2s, &clientPort));

  UdpPeer otherPort;                                  // the relay's address, another port
  // The same port number can be bound again because the address differs, which leaves the address
  // as the only thing that tells this sender from the relay.
  UdpPeer otherAddress("127.0.0.2", w.relay.port());  // the relay's port, another address
  otherPort.SendTo(clientPort, "王五\n5, 5, 0\nt");
  otherAddress.SendTo(clientPort, "赵六\n6, 6, 0\nt");
  w.relay.SendTo(clientPort, "李四\n1, 2, 0\nt");
  ASSERT_TRUE(w.RunUntil([&] { return w.Named("李四") != nullptr; }));
  EXPECT_EQ(w.Named("李四")->GetComponent<q::OtherPlayerPositionSync>()->position,
            q::Vec3(1, 2, 0));
  // Both arrived before the relay's datagram, which has been handled.
  EXPECT_EQ(w.Named("王五"), nullptr);
  EXPECT_EQ(w.Named("赵六"), nullptr);
}

TEST(Loopback, DatagramsOfOneRelayTickAllCount) {
  World w;
  w.MakePlayer();
  w.RunFrames(1);
  unsigned short clientPort = 0;
  ASSERT_TRUE(w.relay.Receive(2s, &clientPort));
  // All five are sent before another frame runs, so they can wait in the socket together; one must
  // not replace another. Unlike the datagrams of the other tests they end in a newline, which is
  // accepted as well.
  const std::vector<std::string> names = {"甲", "乙", "丙", "丁", "戊"};
  for (std::size_t i = 0; i < names.size(); ++i)
    w.relay.SendTo(clientPort, names[i] + "\n" + std::to_string(i) + ", 0, 0\nt\n");
  ASSERT_TRUE(w.RunUntil([&] {
    for (auto& n : names)
      if (!w.Named(n)) return false;
    return true;
  }));
}

TEST(Loopback, RelayAddressFromTheEnvironmentOverridesTheSceneValues) {
  struct Case {
    std::string override;  // "@" stands for the overriding peer's port
    bool used;
  };
  // Only a numeric address with a full, valid port is used. The others lack a port, give 0 or more
  // than 65535, have a character after the number or name a host; each falls back to the scene's
  // values.
  for (const Case& c : {Case{"127.0.0.1:@", true}, Case{"garbage", false}, Case{"127.0.0.1", false},
                        Case{"127.0.0.1:0", false}, Case{"127.0.0.1:70000", false},
                        Case{"127.0.0.1:@x", false}, Case{"localhost:@", false}}) {
    SCOPED_TRACE(c.override);
    World w;
    UdpPeer overriding;
    std::string value = c.override;
    if (auto at = value.find('@'); at != std::string::npos)
      value.replace(at, 1, std::to_string(overriding.port()));
    auto& move = w.MakePlayer();
    ::setenv("QUENDRITH_RELAY", value.c_str(), 1);
    // The variable is set just for this first frame, in which the component starts and reads it,
    // and is then removed so that it cannot reach the next case or test.
    w.RunFrames(1);
    ::unsetenv("QUENDRITH_RELAY");
    const UdpPeer& expected = c.used ? overriding : w.relay;
    const UdpPeer& other = c.used ? w.relay : overriding;
    unsigned short clientPort = 0;
    EXPECT_TRUE(expected.Receive(2s, &clientPort));
    EXPECT_FALSE(other.Receive(100ms));
    ASSERT_TRUE(move.relayEndpoint());
    EXPECT_EQ(move.relayEndpoint()->port(), expected.port());
    // Replies are believed from the relay in use only.
    other.SendTo(clientPort, "王五\n5, 5, 0\nt");
    // Sent after the other peer's datagram, so once this avatar exists the absence of the other
    // one means something.
    expected.SendTo(clientPort, "李四\n1, 2, 0\nt");
    ASSERT_TRUE(w.RunUntil([&] { return w.Named("李四") != nullptr; }));
    EXPECT_EQ(w.Named("王五"), nullptr);
  }
}

TEST(Loopback, AnAddressThatIsNoIpLiteralStopsTheStart) {
  struct Case {
    const char* ip;
    int port;  // 0: the relay peer's
  };
  // Besides texts that are not complete IPv4 literals, the table tries the ports just outside the
  // range, -1 and 65536.
  for (Case c : {Case{"localhost", 0}, Case{"", 0}, Case{"127.0.0.256", 0}, Case{"1.2.3", 0},
                 Case{"127.0.0.1", -1}, Case{"127.0.0.1", 65536}}) {
    SCOPED_TRACE(testing::Message() << c.ip << ":" << c.port);
    World w;
    LogLines log;
    auto& move = w.MakePlayer();
    move.serverIP = c.ip;
    if (c.port) move.serverPort = c.port;
    w.RunFrames(30);
    EXPECT_FALSE(move.relayEndpoint());
    EXPECT_FALSE(w.relay.Receive(100ms));
    // An ASSERT, because `back()` on an empty vector is undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("position relay address"), std::string::npos);
    // Nothing is received either: the pass that would read it never started.
    move.receivedDatagrams().Push("李四\n1, 2, 0\nt");
    // The datagram was put straight into the queue, past the socket, so only a running pass could
    // turn it into an avatar.
    w.RunFrames(30);
    EXPECT_EQ(w.Named("李四"), nullptr);
  }
}

TEST(Loopback, DestroyingThePlayerClosesTheSocket) {
  World w;
  auto& move = w.MakePlayer();
  w.RunFrames(1);
  unsigned short clientPort = 0;
  ASSERT_TRUE(w.relay.Receive(2s, &clientPort));
  // Shows that the check sees the port as taken while the player lives; without this, the free
  // port below would prove nothing.
  EXPECT_FALSE(LoopbackPortFree(clientPort));
  w.engine.Destroy(move.gameObject());
  w.RunFrames(1);
  EXPECT_TRUE(LoopbackPortFree(clientPort));
  // Half a second of frames, in which a living player would send about five times.
  w.RunFrames(30);
  EXPECT_FALSE(w.relay.Receive(200ms));
}

TEST(Loopback, AvatarsStayWhenThePlayerGoes) {
  World w;
  auto& move = w.MakePlayer();
  w.RunFrames(1);
  unsigned short clientPort = 0;
  ASSERT_TRUE(w.relay.Receive(2s, &clientPort));
  w.relay.SendTo(clientPort, "李四\n1, 2, 0\nt");
  ASSERT_TRUE(w.RunUntil([&] { return w.Named("李四") != nullptr; }));
  w.engine.Destroy(move.gameObject());
  w.RunFrames(15 * 60);  // longer than the removal time: nothing removes them any more
  EXPECT_NE(w.Named("李四"), nullptr);
}

}  // namespace
}  // namespace movement_test
