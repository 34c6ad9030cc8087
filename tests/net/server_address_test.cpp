// The game server's address: scene values and the QUENDRITH_SERVER override.
#include "net/server_address.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "net_testkit.hpp"

namespace q {
namespace {

TEST(ServerAddress, ParsesHostAndPort) {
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
      {"::1:7700", std::nullopt},
      {"host name:7700", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseServerAddress(text), expected);
  }
}

class ServerEnv : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("QUENDRITH_SERVER"); }
};

TEST_F(ServerEnv, OverridesTheSceneValuesOnlyWhenValid) {
  const ServerAddress scene{"127.0.0.1", 7700};
  ::unsetenv("QUENDRITH_SERVER");
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  ::setenv("QUENDRITH_SERVER", "", 1);
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  ::setenv("QUENDRITH_SERVER", "127.0.0.9:4242", 1);
  EXPECT_EQ(ResolveServerAddress(scene), (ServerAddress{"127.0.0.9", 4242}));
  testkit::LogRecorder log;
  ::setenv("QUENDRITH_SERVER", "127.0.0.9", 1);
  EXPECT_EQ(ResolveServerAddress(scene), scene);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace q
