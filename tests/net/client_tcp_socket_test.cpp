// The link against a TCP peer on loopback: connect, receive, hand-over, send, close.
#include "net/client_tcp_socket.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.hpp"
#include "net/protocol.hpp"
#include "net_testkit.hpp"
#include "recording_receiver.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using testkit::Bytes;
using testkit::Concat;
using testkit::LogRecorder;
using testkit::LoopbackPeer;
using testkit::Packet;
using testkit::RecordingReceiver;
using testkit::RunFramesUntil;
using testkit::ToBytes;
using Fields = std::vector<std::string>;
using State = TcpConnection::State;

// Counts the frames that reached the update step.
struct FrameCounter : Component {
  // Grows by one per frame, so a test can compare it with the number of RunFrame calls and see
  // that no frame was cut short before its update.
  int updates = 0;
  void Update() override { ++updates; }
};

class LinkTest : public ::testing::Test {
 protected:
  // The variable takes precedence over the address set in MakeLink, so one left in the shell would
  // send every link away from the test's peer.
  void SetUp() override { ::unsetenv("QUENDRITH_SERVER"); }

  // The link's object, as the sign-in scene has it, pointed at `port`.
  ClientTcpSocket& MakeLink(int port) {
    // Adding the component does not connect yet. The link does that in the next frame, which
    // leaves time to set the address here.
    auto& link = engine.CreateObject("ClientTcpSocket").AddComponent<ClientTcpSocket>();
    link.serverIP = "127.0.0.1";
    link.serverPort = port;
    return link;
  }
  // Starts the link and waits until the peer has accepted it and the link reports itself
  // connected.
  ClientTcpSocket& Connected(LoopbackPeer& peer) {
    auto& link = MakeLink(peer.port());
    engine.RunFrame();
    // EXPECT is used because this function returns a value, and the ASSERT macros compile only in
    // functions returning void. A failure here is therefore reported but does not stop the test.
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(RunFramesUntil(engine, [&] { return link.IsConnected(); }));
    return link;
  }

  // Declared before the engine, so it is destroyed after it and still there for lines logged while
  // the engine shuts down.
  LogRecorder log;
  Engine engine{{.fixedStep = 1.0 / 60}};
};

TEST_F(LinkTest, ConnectsBeforeTheFirstFrameAndLogs) {
  LoopbackPeer peer;
  auto& link = MakeLink(peer.port());
  EXPECT_EQ(ClientTcpSocket::instance, &link);
  EXPECT_FALSE(link.IsConnected());
  // The instance is registered as soon as the component is added, but the socket is made only in
  // the first frame.
  EXPECT_EQ(link.clientSocket, nullptr);
  engine.RunFrame();
  ASSERT_NE(link.clientSocket, nullptr);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return link.IsConnected(); }));
  EXPECT_EQ(log.Count("连接服务器成功。"), 1);
}

TEST_F(LinkTest, TwoTradeMessagesInOneReceiveAreBothHandled) {
  LoopbackPeer peer;
  auto& trade = engine.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  Connected(peer);
  ASSERT_TRUE(peer.Write(Concat({Packet("1\n3\nB2\n7"), Packet("1\n5\nB2")})));
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return trade.handled.size() >= 2; }));
  EXPECT_EQ(trade.handled[0].fields, (Fields{"1", "3", "B2", "7"}));
  EXPECT_EQ(trade.handled[1].fields, (Fields{"1", "5", "B2"}));
  EXPECT_TRUE(trade.handled[0].flagRaised && trade.handled[1].flagRaised);
  // The flag was up while each message was handled, and it is down again once the last one is
  // done.
  EXPECT_FALSE(trade.ifDealServersReply);
}

TEST_F(LinkTest, UnaddressedAndUnknownMessagesAreDroppedAndReceivingGoesOn) {
  LoopbackPeer peer;
  auto& signIn = engine.CreateObject("SignIn").AddComponent<RecordingReceiver>("0");
  Connected(peer);
  // No trade window and no chat exist during the sign-in; category "7" does not exist at all;
  // an empty body is one empty field, an unknown category too.
  ASSERT_TRUE(peer.Write(Concat({Packet("1\n0\nA1"), Packet("2\n0\nu1\nt"), Packet("7\n1"),
                                 Packet(""), Packet("0\r\n5"), Packet("0\n2")})));
  // The last packet is the only one with a receiver. Messages are handled in order, so once it has
  // arrived the five before it have been dealt with and the log counts below are final.
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return signIn.handled.size() >= 1; }));
  // The first message handled is "0\n2" and not "0\r\n5": the carriage return stays in the field,
  // so "0\r" does not match category "0".
  EXPECT_EQ(signIn.handled[0].fields, (Fields{"0", "2"}));
  EXPECT_EQ(log.Count("消息没有接收者，已丢弃：类别1，种类0"), 1);
  EXPECT_EQ(log.Count("消息没有接收者，已丢弃：类别2，种类0"), 1);
  // Three packets have no known category: "7", the empty body and "0\r". Categories 1 and 2 are
  // known and get the other log line, which names category and kind.
  EXPECT_EQ(log.Count("没有得到暗号或暗号错误！"), 3);
  // Still receiving.
  ASSERT_TRUE(peer.Write(Packet("0\n6")));
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return signIn.handled.size() >= 2; }));
  EXPECT_EQ(signIn.handled[1].fields, (Fields{"0", "6"}));
}

TEST_F(LinkTest, APacketSplitOverReceivesArrivesWhole) {
  LoopbackPeer peer;
  auto& trade = engine.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  Connected(peer);
  // The first packet takes 15 bytes: 4 for the length prefix, 4 for "1\n5\n", 3 for each Chinese
  // character in UTF-8 and 1 for the newline between them. The first character thus covers offsets
  // 8 to 10, and the cut at 9 falls inside it.
  const Bytes p = Concat({Packet("1\n5\n甲\n乙"), Packet("1\n6\n甲")});
  // Pieces end inside the prefix, inside a character, and between the packets.
  const std::vector<std::pair<std::size_t, std::size_t>> pieces = {
      {0, 2}, {2, 9}, {9, 15}, {15, 17}, {17, p.size()}};
  for (auto [from, to] : pieces) {
    ASSERT_TRUE(peer.Write(Bytes(p.begin() + static_cast<std::ptrdiff_t>(from),
                                 p.begin() + static_cast<std::ptrdiff_t>(to))));
    // Frames and short pauses after each piece let the link read it before the next is written.
    // Otherwise the pieces could run together and arrive in a single receive.
    for (int i = 0; i < 5; ++i) {
      engine.RunFrame();
      std::this_thread::sleep_for(2ms);
    }
  }
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return trade.handled.size() >= 2; }));
  EXPECT_EQ(trade.handled[0].fields, (Fields{"1", "5", "甲", "乙"}));
  EXPECT_EQ(trade.handled[1].fields, (Fields{"1", "6", "甲"}));
}

TEST_F(LinkTest, ManyPacketsInAStreamArriveInOrder) {
  LoopbackPeer peer;
  auto& trade = engine.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  Connected(peer);
  Bytes stream;
  constexpr int kCount = 3000;  // far more than one buffer's worth
  for (int i = 0; i < kCount; ++i) {
    // The running number is the last of five fields, so fields[4] below tells which packet a
    // message came from.
    Bytes p = Packet(protocol::TradeAddItem("B2", "A1", i));
    stream.insert(stream.end(), p.begin(), p.end());
  }
  ASSERT_TRUE(peer.Write(stream));
  ASSERT_TRUE(RunFramesUntil(
      engine, [&] { return trade.handled.size() >= kCount; }, 20s));
  // ASSERT ends the test at the first message out of place. After one lost packet all the later
  // ones would differ too.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(trade.handled[i].fields[4], std::to_string(i));
}

TEST_F(LinkTest, TheServerClosingEndsReceivingQuietly) {
  LoopbackPeer peer;
  auto& link = Connected(peer);
  const std::string line = "服务器断开连接了，IP：127.0.0.1:" + std::to_string(peer.port());
  peer.CloseConnection();
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return log.Contains(line); }));
  EXPECT_FALSE(link.IsConnected());
  // A connection that was made and then ended is Disconnected. Failed is the state after a refused
  // connect.
  EXPECT_EQ(link.clientSocket->state(), State::Disconnected);
  auto& counter = engine.CreateObject("Counter").AddComponent<FrameCounter>();
  // Ten more frames show two things: the loop is not held up by the closed connection, and the
  // notice is logged once rather than in every frame.
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  EXPECT_EQ(counter.updates, 10);
  EXPECT_EQ(log.Count(line), 1);
}

TEST_F(LinkTest, TheServerClosingWhileAPacketIsBeingWrittenDropsTheRest) {
  LoopbackPeer peer;
  auto& link = Connected(peer);
  // Far more than the socket buffers hold, so the write is still under way when the server
  // ends the connection; three more wait behind it.
  link.Send(std::string(32 << 20, 'z'));
  for (int i = 0; i < 3; ++i) link.Send(protocol::TradeLock("甲", "乙"));
  ASSERT_TRUE(peer.Read(1).has_value());  // the big write has started
  // Ends only the peer's sending direction. The link sees the end of the stream, while its own
  // write stays blocked because nobody reads.
  peer.ShutdownWrite();                   // the link reads the end first...
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return !link.IsConnected(); }));
  // The count covers the three packets still waiting and not the big one under way, which gets its
  // own failure line later.
  ASSERT_TRUE(
      RunFramesUntil(engine, [&] { return log.Contains("未连接服务器，3条消息未发送。"); }));
  peer.CloseConnection();  // ...and only then does the write under way fail
  ASSERT_TRUE(RunFramesUntil(engine, [&] {
    // Only the beginning of the line is compared, as the text behind it gives the reason and is
    // not fixed here.
    for (auto& l : log.lines())
      if (l.rfind("发送消息失败：", 0) == 0) return true;
    return false;
  }));
  link.Send("0\n1\nfjpmxdi8\nauktms91");
  engine.RunFrame();
  EXPECT_TRUE(log.Contains("未连接服务器，消息未发送。"));
}

// The longest body accepted from the server is 1020 bytes, so 1021 is the first length refused. A
// stream with a wrong length has no findable next packet, which is why the link closes instead of
// skipping.
TEST_F(LinkTest, AnImpossibleLengthPrefixClosesTheLink) {
  struct Case {
    const char* name;
    std::int32_t prefix;
    std::string logLine;
  };
  const std::vector<Case> cases = {
      {"above 1020", 1021, "消息长度不合法：1021字节，断开连接。"},
      {"negative", -2, "消息长度不合法：-2字节，断开连接。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPeer peer;
    auto& signIn = engine.CreateObject("SignIn").AddComponent<RecordingReceiver>("0");
    auto& link = Connected(peer);
    Bytes bad(4);
    const auto u = static_cast<std::uint32_t>(c.prefix);
    // Writes the prefix with the lowest byte first: 1021 is 0x3FD and becomes FD 03 00 00, and -2
    // becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) bad[i] = static_cast<std::uint8_t>(u >> (8 * i));
    // A good packet stands on each side of the bad one. The first must still be delivered, the
    // last must not.
    ASSERT_TRUE(peer.Write(Concat({Packet("0\n2"), bad, ToBytes("0\n5\nxx"), Packet("0\n6")})));
    // No frame runs during this wait, so the link must close the connection without help from the
    // frame loop.
    EXPECT_TRUE(peer.WaitForClose());  // the client ends the connection
    ASSERT_TRUE(RunFramesUntil(engine, [&] { return !link.IsConnected(); }));
    engine.RunFrame();
    ASSERT_EQ(signIn.handled.size(), 1u);  // nothing after the bad prefix
    EXPECT_EQ(signIn.handled[0].fields, (Fields{"0", "2"}));
    EXPECT_TRUE(log.Contains(c.logLine));
    // Both objects must be gone before the next case makes its own, or two links and two receivers
    // of category "0" would exist at once. The frame below carries the destruction out.
    engine.Destroy(link.gameObject());
    engine.Destroy(signIn.gameObject());
    engine.RunFrame();
  }
}

TEST_F(LinkTest, SendsWholePacketsInTheOrderSent) {
  LoopbackPeer peer;
  auto& link = Connected(peer);
  std::vector<std::string> bodies;
  for (int i = 0; i < 200; ++i) bodies.push_back(protocol::TradeAddItem("甲", "乙", i));
  // The limit of 1020 bytes applies to receiving. A body sent may be longer, and this one needs
  // several writes.
  bodies.push_back(std::string(300000, 'z'));  // larger than a socket's send buffer
  // A short packet behind the long one would show up in the middle of it if a partial write let
  // the next packet start.
  bodies.push_back(protocol::TradeCancel("甲", "乙"));
  for (auto& b : bodies) link.Send(b);
  // One frame is run, and the reads below go on without any more, so the sending must not depend
  // on later frames.
  engine.RunFrame();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    auto got = peer.ReadPacket();
    ASSERT_TRUE(got.has_value()) << "packet " << i;
    ASSERT_EQ(*got, bodies[i]) << "packet " << i;
  }
}

TEST_F(LinkTest, UnconnectedLinkKeepsTheFrameLoopRunning) {
  struct Case {
    const char* name;
    bool hostAnswers;  // false: a host that never completes the handshake
  };
  for (const Case& c : {Case{"refused port", true}, Case{"host that does not answer", false}}) {
    SCOPED_TRACE(c.name);
    // Made in both cases but used only in the second, where its full accept queue leaves the
    // link's connect unanswered.
    LoopbackPeer stuck(0);
    const int port = c.hostAnswers ? testkit::ClosedLoopbackPort() : stuck.port();
    if (!c.hostAnswers) {
      ASSERT_TRUE(stuck.FillAcceptQueue());
    }
    auto& link = MakeLink(port);
    auto& counter = engine.CreateObject("Counter").AddComponent<FrameCounter>();
    for (int i = 0; i < 30; ++i) {
      engine.RunFrame();
      // Checked after every frame, so a link that reported itself connected for only a moment
      // would be noticed.
      EXPECT_FALSE(link.IsConnected());
    }
    EXPECT_EQ(counter.updates, 30);
    if (c.hostAnswers) {
      ASSERT_TRUE(
          RunFramesUntil(engine, [&] { return link.clientSocket->state() == State::Failed; }));
    } else {
      // Thirty frames have passed and the connect is still pending, which is neither a failure nor
      // a reason to hold up the loop.
      EXPECT_EQ(link.clientSocket->state(), State::Connecting);
    }
    link.Send("0\n1\nfjpmxdi8\nauktms91");  // goes nowhere, stops nothing
    engine.RunFrame();
    EXPECT_FALSE(log.Contains("连接服务器成功。"));
    // Destroying a link whose connect is still under way does not wait for it.
    engine.Destroy(link.gameObject());
    engine.Destroy(counter.gameObject());
    engine.RunFrame();
    EXPECT_EQ(ClientTcpSocket::instance, nullptr);
  }
  // The recorder spans both cases, so the line may come from either of them. A packet sent while
  // still connecting is kept rather than dropped.
  EXPECT_TRUE(log.Contains("未连接服务器，消息未发送。"));
}

TEST_F(LinkTest, APacketSentWhileConnectingIsWrittenOnceConnected) {
  LoopbackPeer peer(0);
  ASSERT_TRUE(peer.FillAcceptQueue());
  auto& link = MakeLink(peer.port());
  engine.RunFrame();
  // Makes sure the two packets below really are sent before the connection exists. Otherwise the
  // test would pass without checking the queue.
  ASSERT_EQ(link.clientSocket->state(), State::Connecting);
  link.Send("0\n1\nfjpmxdi8\nauktms91");
  link.Send("0\n2\naccount1\nsecret12\n郭靖");
  peer.DrainAcceptQueue();  // the host answers the connect's next try
  // A filler that got into the queue meanwhile reads as ended at once; the link's connection
  // brings the packets.
  std::optional<std::string> first;
  // The system repeats an unanswered connect at growing intervals, so the wait has to be far
  // longer than on an open port.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!first && std::chrono::steady_clock::now() < deadline) {
    engine.RunFrame();
    if (!peer.Accept(200ms)) continue;
    first = peer.ReadPacket(10s);
    // No packet came, so this was a filler's connection. It is closed and the loop accepts the
    // next one.
    if (!first) peer.CloseConnection();
  }
  // An empty optional is unequal to any string, so running out of time fails here as well.
  EXPECT_EQ(first, "0\n1\nfjpmxdi8\nauktms91");
  EXPECT_EQ(peer.ReadPacket(), "0\n2\naccount1\nsecret12\n郭靖");
  EXPECT_TRUE(RunFramesUntil(engine, [&] { return link.IsConnected(); }));
}

TEST_F(LinkTest, TheEnvironmentOverridesTheSceneAddress) {
  LoopbackPeer peer;
  const std::string env = "127.0.0.1:" + std::to_string(peer.port());
  ::setenv("QUENDRITH_SERVER", env.c_str(), 1);
  // The scene's address leads nowhere: the port is closed and the IP is not the peer's. A
  // connection can come only from the variable.
  auto& link = MakeLink(testkit::ClosedLoopbackPort());
  link.serverIP = "127.0.0.3";
  // The link reads the variable in this first frame, so it can be unset straight afterwards
  // without affecting the link.
  engine.RunFrame();
  ::unsetenv("QUENDRITH_SERVER");
  EXPECT_TRUE(peer.Accept());
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return link.IsConnected(); }));
  // The override is written back into the link's own fields, which then name the server really
  // used.
  EXPECT_EQ(link.serverIP, "127.0.0.1");
  EXPECT_EQ(link.serverPort, peer.port());
}

TEST_F(LinkTest, AHostNameIsResolved) {
  LoopbackPeer peer;
  auto& link = MakeLink(peer.port());
  link.serverIP = "localhost";
  engine.RunFrame();
  if (!peer.Accept()) GTEST_SKIP() << "localhost does not name 127.0.0.1 here";
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return link.IsConnected(); }));
}

TEST_F(LinkTest, TheLinkSurvivesTheChangeOfSceneAndClosesWhenDestroyed) {
  LoopbackPeer peer;
  engine.RegisterScene(0, [](Engine&) {});
  engine.RegisterScene(
      1, [](Engine& e) { e.CreateObject("World").AddComponent<RecordingReceiver>("1"); });
  // Loads the scene at once, so the link made next belongs to scene 0 and has a change of scene to
  // survive.
  engine.LoadSceneNow(0);
  auto& link = Connected(peer);
  // An ordinary object for comparison. Its disappearance below proves that the old scene was
  // really cleared, and so that the link was spared.
  engine.CreateObject("SignInOnly");
  // Unlike LoadSceneNow, this only asks for the change, which happens in the frame that follows.
  engine.LoadScene(1);
  engine.RunFrame();
  EXPECT_EQ(engine.FindAny("SignInOnly"), nullptr);
  // It must be the same object and not a new link that has connected again.
  ASSERT_EQ(ClientTcpSocket::instance, &link);
  EXPECT_TRUE(link.IsConnected());
  // The trade window of the world scene gets its messages over the same connection.
  ASSERT_TRUE(peer.Write(Packet("1\n0\nB2")));
  auto* world = engine.Find("World")->GetComponent<RecordingReceiver>();
  ASSERT_TRUE(RunFramesUntil(engine, [&] { return world->handled.size() == 1; }));
  link.Send("1\n1\nB2\nA1");
  EXPECT_EQ(peer.ReadPacket(), "1\n1\nB2\nA1");
  // Leaving the scene kept the connection open, but destroying the object must end it: the peer
  // sees the close and the instance is cleared.
  engine.Destroy(link.gameObject());
  engine.RunFrame();
  EXPECT_TRUE(peer.WaitForClose());
  EXPECT_EQ(ClientTcpSocket::instance, nullptr);
}

}  // namespace
}  // namespace q
