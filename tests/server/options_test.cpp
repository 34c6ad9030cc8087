#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "options.hpp"

namespace quendrith::server {
namespace {

std::variant<Options, ShowHelp, OptionError> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "quendrith-server");
  return parse_options(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptions, DefaultsAndValues) {
  const auto defaults = std::get<Options>(parse({}));
  EXPECT_EQ(defaults.listen, "127.0.0.1");
  EXPECT_EQ(defaults.game_port, 7700);
  EXPECT_EQ(defaults.relay_port, 7701);
  EXPECT_EQ(defaults.db, "quendrith.db");
  EXPECT_EQ(defaults.log_level, LogLevel::info);
  EXPECT_EQ(defaults.item_catalogue, kDefaultItemCatalogue);
  EXPECT_TRUE(defaults.item_catalogue.ends_with("assets/items/catalogue.json"));
  EXPECT_FALSE(defaults.world);  // the shipped world file
  EXPECT_EQ(defaults.chat_secret, "chat.secret");

  const auto set = std::get<Options>(
      parse({"--listen", "0.0.0.0", "--game-port=0", "--relay-port", "65535", "--db", "/tmp/x.db",
             "--log-level=debug", "--item-catalogue=/srv/items.json"}));
  EXPECT_EQ(set.listen, "0.0.0.0");
  EXPECT_EQ(set.game_port, 0);
  EXPECT_EQ(set.relay_port, 65535);
  EXPECT_EQ(set.db, "/tmp/x.db");
  EXPECT_EQ(set.log_level, LogLevel::debug);
  EXPECT_EQ(set.item_catalogue, "/srv/items.json");

  EXPECT_EQ(std::get<Options>(parse({"--world", "/srv/q.world"})).world, "/srv/q.world");
  EXPECT_EQ(std::get<Options>(parse({"--world="})).world, "");  // no layout
  EXPECT_EQ(set.chat_secret, "/tmp/chat.secret") << "next to the database";
  EXPECT_EQ(std::get<Options>(parse({"--db", "/tmp/x.db", "--chat-secret=/etc/q/s"})).chat_secret,
            "/etc/q/s");
}

TEST(ServerOptions, HelpAndErrors) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse({"--help"})));
  for (const auto& args : std::vector<std::vector<const char*>>{{"--game-port", "65536"},
                                                                {"--game-port", "-1"},
                                                                {"--relay-port", "12x"},
                                                                {"--game-port"},
                                                                {"--log-level", "loud"},
                                                                {"--db="},
                                                                {"--item-catalogue="},
                                                                {"--chat-secret="},
                                                                {"--bogus"},
                                                                {"stray"}}) {
    EXPECT_TRUE(std::holds_alternative<OptionError>(parse(args))) << args[0];
  }
}

}  // namespace
}  // namespace quendrith::server
