/*
 * Feeds command lines to parse_options and checks which of its three results comes back: filled-in
 * options, a request for help, or an error. Each case goes through parse(), which supplies the
 * program name, so the tests list only the arguments. Some defaults depend on other options, so
 * the expected paths change with --db. The accepted values and the refused ones further down
 * belong together: between them they mark the edges of each range and format.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <variant>
#include <vector>

#include "options.hpp"

namespace quendrith::server {
namespace {

// Puts a program name in front, as main's argv has it, so the real arguments start at index 1.
// `args` is taken by value, which leaves the caller's list unchanged.
std::variant<Options, ShowHelp, OptionError> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "quendrith-server");
  return parse_options(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptions, DefaultsAndValues) {
  // std::get throws if the result is help or an error, so a command line refused by mistake fails
  // the test at this point.
  const auto defaults = std::get<Options>(parse({}));
  EXPECT_EQ(defaults.listen, "127.0.0.1");
  EXPECT_EQ(defaults.game_port, 7700);
  EXPECT_EQ(defaults.relay_port, 7701);
  EXPECT_EQ(defaults.db, "quendrith.db");
  EXPECT_EQ(defaults.log_level, LogLevel::info);
  EXPECT_EQ(defaults.item_catalogue, kDefaultItemCatalogue);
  EXPECT_TRUE(defaults.item_catalogue.ends_with("assets/items/catalogue.json"));
  // Unset and empty differ here: without the option there is no value, while --world= below gives
  // an empty string.
  EXPECT_FALSE(defaults.world);  // the shipped world file
  EXPECT_EQ(defaults.chat_secret, "chat.secret");
  EXPECT_EQ(defaults.resume_key, "resume.key");
  EXPECT_EQ(defaults.admin_socket, "admin/quendrith.sock");
  EXPECT_EQ(defaults.log_format, LogFormat::text);
  EXPECT_FALSE(defaults.chat_address);
  EXPECT_FALSE(defaults.metrics);

  // Mixes the two ways to pass a value, as the next argument and after an equals sign. Ports 0 and
  // 65535 are both ends of the accepted range.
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
  // A path given outright wins over the one derived from the database.
  EXPECT_EQ(std::get<Options>(parse({"--db", "/tmp/x.db", "--chat-secret=/etc/q/s"})).chat_secret,
            "/etc/q/s");
  EXPECT_EQ(set.resume_key, "/tmp/resume.key");
  // The socket takes its name from the database file as well as its directory: /tmp/x.db gives
  // /tmp/admin/x.sock, just as the default quendrith.db gives admin/quendrith.sock.
  EXPECT_EQ(set.admin_socket, "/tmp/admin/x.sock");

  const auto ops = std::get<Options>(
      parse({"--admin-socket=", "--log-format", "json", "--chat-address", "127.0.0.1:5222",
             "--metrics", "[::1]:0", "--resume-key", "/etc/q/resume"}));
  EXPECT_EQ(ops.admin_socket, "") << "no console";
  EXPECT_EQ(ops.log_format, LogFormat::json);
  // Addresses are split at the port, and the brackets around an IPv6 address are dropped: [::1]:0
  // becomes ::1 and 0.
  EXPECT_EQ(ops.chat_address, (Endpoint{"127.0.0.1", 5222}));
  EXPECT_EQ(ops.metrics, (Endpoint{"::1", 0}));
  EXPECT_EQ(ops.resume_key, "/etc/q/resume");
  EXPECT_EQ(std::get<Options>(parse({"--chat-address=[2001:db8::5]:5222"})).chat_address,
            (Endpoint{"2001:db8::5", 5222}));
}

TEST(ServerOptions, Limits) {
  using namespace std::chrono_literals;
  const auto defaults = std::get<Options>(parse({}));
  EXPECT_EQ(defaults.connections.max_connections, 0u);
  EXPECT_EQ(defaults.connections.per_host, 128u);
  EXPECT_EQ(defaults.connections.sign_in_timeout, 300s);
  EXPECT_EQ(defaults.connections.message_timeout, 10s);
  // Sizes are held in bytes: 1u << 20 is 1,048,576, and the budget below is 64 times that.
  EXPECT_EQ(defaults.connections.output_limit, 1u << 20);
  EXPECT_EQ(defaults.connections.output_budget, 64u << 20);
  EXPECT_EQ(defaults.hash_threads, 0u);
  EXPECT_EQ(defaults.hash_queue, 64u);
  EXPECT_EQ(defaults.hash_jobs_per_host, 4u);
  EXPECT_EQ(defaults.relay_rebind_after, 3s);
  EXPECT_TRUE(defaults.relay_segmentation);
  EXPECT_EQ(defaults.relay_near_x, kNearHalfWidth);
  EXPECT_EQ(defaults.relay_near_y, kNearHalfHeight);

  // Durations are given in seconds and may have a fraction, so 0.5 becomes 500 ms and 1.25 becomes
  // 1250 ms. Sizes take a binary suffix: 256K is 256 × 1024 = 262,144 bytes.
  const auto set = std::get<Options>(
      parse({"--max-connections", "5000", "--max-connections-per-address=0", "--sign-in-timeout",
             "0.5", "--message-timeout", "0", "--output-limit", "256K", "--output-budget", "2G",
             "--hash-threads", "2", "--hash-queue", "8", "--hash-jobs-per-address", "1",
             "--relay-rebind-after", "1.25"}));
  EXPECT_EQ(set.connections.max_connections, 5000u);
  EXPECT_EQ(set.connections.per_host, 0u);
  EXPECT_EQ(set.connections.sign_in_timeout, 500ms);
  EXPECT_EQ(set.connections.message_timeout, 0s);
  EXPECT_EQ(set.connections.output_limit, 256u << 10);
  // The shift is done in std::size_t because 2 << 30 does not fit in a 32-bit int.
  EXPECT_EQ(set.connections.output_budget, std::size_t{2} << 30);
  EXPECT_EQ(set.hash_threads, 2u);
  EXPECT_EQ(set.hash_queue, 8u);
  EXPECT_EQ(set.hash_jobs_per_host, 1u);
  EXPECT_EQ(set.relay_rebind_after, 1250ms);

  // The value is a pair, x before y, and may have a fraction.
  const auto relay =
      std::get<Options>(parse({"--relay-segmentation", "off", "--relay-near=20,12.5"}));
  EXPECT_FALSE(relay.relay_segmentation);
  EXPECT_EQ(relay.relay_near_x, 20);
  EXPECT_EQ(relay.relay_near_y, 12.5);
  // A lone 0 is accepted, although any other single number, such as the 16 in the error list
  // below, lacks its second half.
  const auto whole_map = std::get<Options>(parse({"--relay-near", "0"}));
  EXPECT_EQ(whole_map.relay_near_x, 0);
}

TEST(ServerOptions, HelpAndErrors) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse({"--help"})));
  // Each inner list is one whole command line. Several sit just past an edge: 65536 is one above
  // the highest port, 12x has a letter after a valid number, M is a suffix without a number, and a
  // bare --game-port has no value at all. An address must be numeric with a port, so chat:5222 and
  // localhost:9770 are refused. An IPv6 address needs brackets to set it apart from the port, and
  // an IPv4 address may not have them. Port 0 is refused for --chat-address though --metrics takes
  // it, and --metrics refuses 0.0.0.0.
  for (const auto& args : std::vector<std::vector<const char*>>{{"--game-port", "65536"},
                                                                {"--game-port", "-1"},
                                                                {"--relay-port", "12x"},
                                                                {"--game-port"},
                                                                {"--log-level", "loud"},
                                                                {"--db="},
                                                                {"--item-catalogue="},
                                                                {"--chat-secret="},
                                                                {"--bogus"},
                                                                {"stray"},
                                                                {"--max-connections", "-1"},
                                                                {"--max-connections", ""},
                                                                {"--sign-in-timeout", "-1"},
                                                                {"--sign-in-timeout", "nan"},
                                                                {"--message-timeout", "99999"},
                                                                {"--output-limit", "0"},
                                                                {"--output-budget", "12T"},
                                                                {"--output-budget", "M"},
                                                                {"--hash-queue", "0"},
                                                                {"--hash-threads", "1000"},
                                                                {"--relay-rebind-after", "x"},
                                                                {"--relay-segmentation", "yes"},
                                                                {"--relay-near", "16"},
                                                                {"--relay-near", "16,-1"},
                                                                {"--relay-near", "0,5"},
                                                                {"--relay-near", "16,inf"},
                                                                {"--log-format", "xml"},
                                                                {"--resume-key="},
                                                                {"--chat-address", "10.0.0.1"},
                                                                {"--chat-address", "10.0.0.1:0"},
                                                                {"--chat-address", "chat:5222"},
                                                                {"--chat-address", "::1:5222"},
                                                                {"--chat-address", "[10.0.0.1]:1"},
                                                                {"--metrics", "0.0.0.0:9770"},
                                                                {"--metrics", "localhost:9770"},
                                                                {"--metrics", "127.0.0.1"}}) {
    // Asks for OptionError by name: a line that was accepted, or taken as a call for help, fails
    // here. The label gives only the option, so the row has to be found by its value.
    EXPECT_TRUE(std::holds_alternative<OptionError>(parse(args))) << args[0];
  }
}

}  // namespace
}  // namespace quendrith::server
