// The client against the real quendrith-server: players sign in over TCP, which is what makes
// the relay believe their position datagrams, and then see each other through it.
#include <gtest/gtest.h>

#include <string>

#include "server_process.hpp"
#include "test_client.hpp"
#include "world_fixture.hpp"

namespace movement_test {
namespace {

using namespace std::chrono_literals;
namespace kit = quendrith::testkit;

// Registers, logs in and sets the nickname as the sign-in scene does; the link stays open.
kit::GameClient SignIn(unsigned short gamePort, const std::string& account,
                       const std::string& password, const std::string& nickname) {
  kit::GameClient c(gamePort);
  EXPECT_EQ(c.request("0\n0\n" + account + "\n" + password), "0\n2");
  EXPECT_EQ(c.request("0\n1\n" + account + "\n" + password), "0\n5\n");
  EXPECT_EQ(c.request("0\n2\n" + account + "\n" + password + "\n" + nickname),
            "0\n10\n" + nickname);
  return c;
}

TEST(RelayIntegration, TwoSignedInPlayersSeeEachOther) {
  kit::TempDir dir;
  kit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"));
  auto myLink = SignIn(server.game_port(), "account01", "secret0001", "张三");
  auto otherLink = SignIn(server.game_port(), "account02", "secret0002", "李四");

  World w("张三");
  auto& me = w.MakePlayer({1, 1, 0});
  me.serverPort = server.relay_port();
  // The other player's client, reduced to its socket.
  UdpPeer other;
  bool otherHeardMe = false;
  int frames = 0;
  ASSERT_TRUE(w.RunUntil(
      [&] {
        if (++frames % 10 == 1)
          other.SendTo(server.relay_port(), "李四\n(3.00, 4.00, 0.00)\n2026/12/23 13:57:39");
        while (auto d = other.Receive(0ms))
          if (d->find("张三\n1.00,1.00,0.00\n") != std::string::npos) otherHeardMe = true;
        q::GameObject* avatar = w.Named("李四");
        return otherHeardMe && avatar &&
               avatar->GetComponent<q::OtherPlayerPositionSync>()->position == q::Vec3(3, 4, 0);
      },
      10s))
      << server.log();
  // The relay sends every client its own record too; it makes no avatar.
  EXPECT_EQ(w.CountNamed("张三"), 1);
  EXPECT_EQ(w.Named("李四")->GetComponentInChildren<q::Text>()->text, "李四");
}

TEST(RelayIntegration, APlayerWhoIsNotSignedInIsNotRelayed) {
  kit::TempDir dir;
  kit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"));
  auto myLink = SignIn(server.game_port(), "account01", "secret0001", "张三");
  auto otherLink = SignIn(server.game_port(), "account02", "secret0002", "李四");

  World w("张三");
  auto& me = w.MakePlayer();
  me.serverPort = server.relay_port();
  UdpPeer signedIn, impostor;
  int frames = 0;
  ASSERT_TRUE(w.RunUntil(
      [&] {
        if (++frames % 10 == 1) {
          impostor.SendTo(server.relay_port(), "王五\n(7.00, 7.00, 0.00)\nt");
          signedIn.SendTo(server.relay_port(), "李四\n(3.00, 4.00, 0.00)\nt");
        }
        return w.Named("李四") != nullptr && frames > 120;
      },
      10s));
  EXPECT_EQ(w.Named("王五"), nullptr);
}

}  // namespace
}  // namespace movement_test
