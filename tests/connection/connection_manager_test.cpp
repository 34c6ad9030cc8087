// The link's watch in a small world: the link, the manager and the notice's parts, headless on
// the fixed clock, against a loopback peer that plays the game server byte by byte.
#include "connection/connection_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/ui/text.hpp"
#include "net/client_tcp_socket.hpp"
#include "net_testkit.hpp"
#include "session/session.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using testkit::LogRecorder;
using testkit::LoopbackPeer;
using testkit::Packet;
using testkit::RunFramesUntil;
using Phase = ConnectionManager::Phase;

// A signed-in player's world: the link connected to the peer, the manager wired as the scene
// wires it, and the first token given.
struct LinkWorld {
  // `configure` sets the manager's values before it starts.
  explicit LinkWorld(const std::function<void(ConnectionManager&)>& configure = {}) {
    ::unsetenv("QUENDRITH_SERVER");
    Session::Current().SignIn("account1", "郭靖");
    link = &engine.CreateObject("ServerLink").AddComponent<ClientTcpSocket>();
    link->serverIP = "127.0.0.1";
    link->serverPort = peer.port();
    engine.RunFrame();
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(RunFramesUntil(engine, [&] { return link->IsConnected(); }));

    GameObject& obj = engine.CreateObject("ConnectionManager");
    obj.SetActive(false);
    m = &obj.AddComponent<ConnectionManager>();
    m->noticeTitle = &engine.CreateObject("Title").AddComponent<Text>();
    m->noticeText = &engine.CreateObject("Text").AddComponent<Text>();
    m->reconnectButton = &engine.CreateObject("Reconnect");
    m->signInButton = &engine.CreateObject("SignIn");
    m->link = link;
    m->saveGame = [this] {
      ++saves;
      return true;
    };
    m->showNotice = [this](bool shown) { noticeShown = shown; };
    m->toSignIn = [this] { ++signIns; };
    m->feed = [this](std::string_view line) { feed += line; };
    m->lost.AddListener([this] { ++losses; });
    m->resumed.AddListener([this] { ++resumes; });
    m->retrySeconds = 0.05;
    if (configure) configure(*m);
    obj.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(peer.ReadPacket(), "3\n0");  // asked on arrival
    GiveToken("tok1");
  }
  ~LinkWorld() { Session::Current().SignOut(); }

  void GiveToken(const std::string& token) {
    EXPECT_TRUE(peer.Write(Packet("3\n0\n" + token)));
    EXPECT_TRUE(RunFramesUntil(engine, [&] { return link->ResumeToken() == token; }));
  }
  // The peer's end of the link goes, as with a killed server; the notice follows.
  void LoseTheLink() {
    peer.CloseConnection();
    EXPECT_TRUE(RunFramesUntil(engine, [&] { return m->phase() != Phase::Online; }));
  }
  // Reconnect pressed; the peer takes the fresh link and reads what it sends first.
  std::optional<std::string> Reconnect() {
    m->ReconnectBtnOnClicked();
    if (!peer.Accept()) return std::nullopt;
    // The frames send it once the link is connected.
    EXPECT_TRUE(RunFramesUntil(engine, [&] { return m->phase() != Phase::Connecting; }));
    return peer.ReadPacket();
  }
  bool Until(Phase phase) {
    return RunFramesUntil(engine, [&] { return m->phase() == phase; });
  }
  static bool Shows(const Ref<GameObject>& button) { return button->activeSelf(); }

  LogRecorder log;
  Engine engine{{.fixedStep = 1.0 / 60}};
  LoopbackPeer peer;
  ClientTcpSocket* link = nullptr;
  ConnectionManager* m = nullptr;
  int saves = 0, signIns = 0, losses = 0, resumes = 0;
  bool noticeShown = false;
  std::string feed;
};

TEST(Connection, ALostLinkIsToldAndSavedAndComesBackWithTheTokenAlone) {
  LinkWorld w;
  w.LoseTheLink();
  EXPECT_EQ(w.m->phase(), Phase::Lost);
  EXPECT_TRUE(w.noticeShown);
  EXPECT_EQ(w.m->noticeTitle->text, "与服务器的连接已断开");
  EXPECT_EQ(w.m->noticeText->text, "进度已保存。重新连接后可以接着玩。");
  EXPECT_TRUE(w.Shows(w.m->reconnectButton));
  EXPECT_TRUE(w.Shows(w.m->signInButton));
  EXPECT_EQ(w.saves, 1);
  EXPECT_EQ(w.losses, 1);

  EXPECT_EQ(w.Reconnect(), "0\n3\naccount1\ntok1");  // no password: the token stands for it
  EXPECT_EQ(w.m->phase(), Phase::Resuming);
  EXPECT_FALSE(w.Shows(w.m->reconnectButton));
  // Pressing again while the fresh link lives makes no second one.
  const TcpConnection* fresh = w.link->clientSocket.get();
  w.m->ReconnectBtnOnClicked();
  EXPECT_FALSE(w.link->Reconnect());
  EXPECT_EQ(w.link->clientSocket.get(), fresh);

  ASSERT_TRUE(w.peer.Write(Packet("0\n5\n郭靖")));
  ASSERT_TRUE(w.Until(Phase::Online));
  EXPECT_FALSE(w.noticeShown);
  EXPECT_EQ(w.peer.ReadPacket(), "3\n0");  // a new token for the next time
  EXPECT_EQ(w.feed, "\n[系]已重新连接服务器。");
  EXPECT_EQ(w.resumes, 1);
  EXPECT_EQ(w.saves, 1);
  EXPECT_EQ(w.signIns, 0);
  EXPECT_EQ(w.link->clientSocket.get(), fresh);

  // The token went out once: lost again before a new one came, only the sign-in is left.
  w.LoseTheLink();
  EXPECT_EQ(w.m->phase(), Phase::Ended);
  EXPECT_EQ(w.m->noticeText->text, "进度已保存。这次无法直接恢复，请重新登录。");
  EXPECT_FALSE(w.Shows(w.m->reconnectButton));
  w.m->SignInBtnOnClicked();
  EXPECT_EQ(w.signIns, 1);
}

TEST(Connection, EveryAnswerButTheLoginEndsAtTheSignInOrOffersTheReconnectAgain) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // none: the link ends without one; "": silence
    const char* text;
    bool offeredAgain;
  };
  const std::vector<Case> cases = {
      {"refused", "0\n6", "这次登录无法恢复。", false},
      {"expired", "0\n12", "离开太久，登录已过期。", false},
      {"renamed meanwhile", "0\n5\n黄蓉", "昵称已经变了。", false},
      {"link ends unanswered", std::nullopt, "服务器没有回应这次登录。", false},
      {"no answer in time", "", "服务器没有回应这次登录。", false},
      {"server cannot tell", "0\n7", "服务器暂时无法恢复登录，请稍后再试。", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkWorld w;
    w.m->answerSeconds = 0.3;
    w.LoseTheLink();
    ASSERT_EQ(w.Reconnect(), "0\n3\naccount1\ntok1");
    if (!c.answer) {
      w.peer.CloseConnection();
    } else if (!c.answer->empty()) {
      ASSERT_TRUE(w.peer.Write(Packet(*c.answer)));
    }
    ASSERT_TRUE(RunFramesUntil(w.engine, [&] { return w.m->phase() != Phase::Resuming; }));
    EXPECT_EQ(w.m->noticeText->text, c.text);
    EXPECT_EQ(w.Shows(w.m->reconnectButton), c.offeredAgain);
    EXPECT_TRUE(w.Shows(w.m->signInButton));
    EXPECT_TRUE(w.noticeShown);
    // A link that did not log in is not kept.
    if (c.answer) {
      EXPECT_TRUE(w.peer.WaitForClose());
    }
    EXPECT_TRUE(RunFramesUntil(w.engine, [&] { return !w.link->IsAlive(); }));
    if (c.offeredAgain) {
      EXPECT_EQ(w.m->phase(), Phase::Lost);
      // The server could not tell: the same token is tried again.
      w.peer.CloseConnection();
      EXPECT_EQ(w.Reconnect(), "0\n3\naccount1\ntok1");
      ASSERT_TRUE(w.peer.Write(Packet("0\n5\n郭靖")));
      EXPECT_TRUE(w.Until(Phase::Online));
    } else {
      EXPECT_EQ(w.m->phase(), Phase::Ended);
      w.m->ReconnectBtnOnClicked();  // not offered, and does nothing
      EXPECT_EQ(w.m->phase(), Phase::Ended);
      w.m->SignInBtnOnClicked();
      EXPECT_EQ(w.signIns, 1);
      EXPECT_EQ(w.link->ResumeToken(), "");
    }
    EXPECT_EQ(w.saves, 1);
  }
}

TEST(Connection, RefusedConnectsAreTriedAgainAndSpendNoToken) {
  LinkWorld w;
  w.m->connectTries = 3;
  w.LoseTheLink();
  // Nobody listens at the link's address any more: three refused connects, then the offer.
  w.link->serverPort = testkit::ClosedLoopbackPort();
  w.m->ReconnectBtnOnClicked();
  EXPECT_EQ(w.m->noticeText->text, "正在重新连接……");
  ASSERT_TRUE(RunFramesUntil(w.engine, [&] { return w.m->phase() == Phase::Lost; }));
  EXPECT_EQ(w.log.Count("重新连接服务器：127.0.0.1:" + std::to_string(w.link->serverPort)), 3);
  EXPECT_EQ(w.m->noticeText->text, "服务器暂时连不上，请稍后再试。");
  EXPECT_TRUE(w.Shows(w.m->reconnectButton));
  // The server is back: the token was never sent, so it still logs in.
  w.link->serverPort = w.peer.port();
  w.peer.CloseConnection();
  EXPECT_EQ(w.Reconnect(), "0\n3\naccount1\ntok1");
  ASSERT_TRUE(w.peer.Write(Packet("0\n5\n郭靖")));
  EXPECT_TRUE(w.Until(Phase::Online));
}

TEST(Connection, AnOperatorsMessageGoesToTheFeedAndAKickEndsWithItsReason) {
  LinkWorld w;
  ASSERT_TRUE(w.peer.Write(Packet("3\n2\n今晚<b>维护</b>")));
  ASSERT_TRUE(RunFramesUntil(w.engine, [&] { return !w.feed.empty(); }));
  EXPECT_EQ(w.feed, "\n[系]<color='#FFD700'>今晚<\u200bb>维护<\u200b/b></color>");
  // The server closes right after the kick: the kick is told, not a lost link.
  ASSERT_TRUE(w.peer.Write(Packet("3\n1\n刷屏<i>")));
  w.peer.CloseConnection();
  ASSERT_TRUE(w.Until(Phase::Ended));
  w.engine.RunFrame();
  EXPECT_EQ(w.m->phase(), Phase::Ended);
  EXPECT_EQ(w.m->noticeTitle->text, "你已被请出江湖");
  EXPECT_EQ(w.m->noticeText->text, "刷屏<i>");  // plain text in the notice
  EXPECT_FALSE(w.Shows(w.m->reconnectButton));
  EXPECT_TRUE(w.Shows(w.m->signInButton));
  EXPECT_EQ(w.link->ResumeToken(), "");
  EXPECT_EQ(w.saves, 1);
  EXPECT_EQ(w.losses, 0);
}

TEST(Connection, TheTokenIsAskedForAgainWhileOnline) {
  LinkWorld w([](ConnectionManager& m) { m.tokenRefreshSeconds = 0.2; });
  const auto until = std::chrono::steady_clock::now() + 300ms;
  ASSERT_TRUE(RunFramesUntil(w.engine, [&] { return std::chrono::steady_clock::now() > until; }));
  EXPECT_EQ(w.peer.ReadPacket(), "3\n0");
  w.GiveToken("tok2");
  w.LoseTheLink();
  EXPECT_EQ(w.Reconnect(), "0\n3\naccount1\ntok2");  // the newest
}

TEST(Connection, AWorldWithoutALinkHasNothingToWatch) {
  Engine engine{{.fixedStep = 1.0 / 60}};
  Session::Current().SignOut();
  auto& m = engine.CreateObject("ConnectionManager").AddComponent<ConnectionManager>();
  m.link = nullptr;
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(m.phase(), Phase::Offline);
}

}  // namespace
}  // namespace q
