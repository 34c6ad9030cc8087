// The game server's address: scene values and the QUENDRITH_SERVER override.
#include "net/server_address.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "net_testkit.hpp"

namespace q {
namespace {

TEST(ServerAddress, ParsesHostAndPort) {
  // The port must be digits only, from 1 to 65535. Leading zeros are fine, so 00080 is 80, but a
  // sign, a letter or 65536 is refused. Brackets are for IPv6 only, and they are required there
  // because its own colons would hide where the port begins.
  const std::vector<std::pair<std::string, std::optional<ServerAddress>>> cases = {
      {"127.0.0.1:7700", ServerAddress{"127.0.0.1", 7700}},
      {"game.example:1", ServerAddress{"game.example", 1}},
      {"localhost:65535", ServerAddress{"localhost", 65535}},
      {"127.0.0.2:00080", ServerAddress{"127.0.0.2", 80}},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {":7700", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:123456", std::nullopt},
      {"127.0.0.1:77a0", std::nullopt},
      {"127.0.0.1:-1", std::nullopt},
      {"127.0.0.1:+80", std::nullopt},
      {"[::1]:7701", ServerAddress{"::1", 7701}},
      {"[fe80::1%lo]:80", ServerAddress{"fe80::1%lo", 80}},
      {"::1:7700", std::nullopt},  // an IPv6 address goes in brackets
      {"[::1]", std::nullopt},
      {"[]:7700", std::nullopt},
      {"[game]:7700", std::nullopt},
      {"[::1]x:7700", std::nullopt},
      {"a/b:7700", std::nullopt},
      {"host name:7700", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseServerAddress(text), expected);
  }
}

// Environment variables belong to the whole process, so both are removed after each test, even a
// failed one; otherwise a later test would pick up the override.
class ServerEnv : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("QUENDRITH_SERVER");
    ::unsetenv("QUENDRITH_RELAY");
  }
};

TEST_F(ServerEnv, OverridesTheSceneValuesOnlyWhenValid) {
  const ServerAddress scene{"127.0.0.1", 7700};
  ::unsetenv("QUENDRITH_SERVER");
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  ::setenv("QUENDRITH_SERVER", "", 1);
  // An empty value counts as not set.
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  ::setenv("QUENDRITH_SERVER", "127.0.0.9:4242", 1);
  EXPECT_EQ(ResolveServerAddress(scene), (ServerAddress{"127.0.0.9", 4242}));
  // Starts recording only here, so the counts below cover just the two refused values.
  testkit::LogRecorder log;
  ::setenv("QUENDRITH_SERVER", "127.0.0.9", 1);
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  // A refused override falls back to the scene's address and leaves one log line to say so.
  EXPECT_EQ(log.lines().size(), 1u);
  // The game link is IPv4: a name or a dotted address.
  ::setenv("QUENDRITH_SERVER", "[::1]:4242", 1);
  // ParseServerAddress accepts this text, but the game link does not take an IPv6 address, so the
  // scene's address stays and a second line is logged.
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  EXPECT_EQ(log.lines().size(), 2u);
}

// Unlike the game link, the relay takes IPv6 but no host name: localhost:4242 has a valid form and
// still falls back to the scene's address.
TEST_F(ServerEnv, TheRelayTakesOnlyAnIpAddressLiteral) {
  const ServerAddress scene{"127.0.0.1", 7701};
  struct Case {
    const char* value;
    ServerAddress expected;
  };
  for (const Case& c :
       {Case{"127.0.0.9:4242", {"127.0.0.9", 4242}}, Case{"[::1]:4242", {"::1", 4242}},
        Case{"localhost:4242", scene}, Case{"127.0.0.256:4242", scene}, Case{"127.0.0.9", scene},
        Case{"127.0.0.9:0", scene}}) {
    SCOPED_TRACE(c.value);
    testkit::LogRecorder log;
    ::setenv("QUENDRITH_RELAY", c.value, 1);
    EXPECT_EQ(ResolveRelayAddress(scene), c.expected);
    // None of the accepted values equals the scene's address, so getting that address back means
    // that the override was refused, and just then one line is expected.
    EXPECT_EQ(log.lines().size(), c.expected == scene ? 1u : 0u);
  }
}

}  // namespace
}  // namespace q
