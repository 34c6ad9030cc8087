// Command-line options of quendrith-server.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "connection_limits.hpp"
#include "log.hpp"
#include "relay_view.hpp"

namespace quendrith::server {

inline constexpr unsigned short kDefaultGamePort = 7700;
inline constexpr unsigned short kDefaultRelayPort = 7701;
// The item catalogue shipped with the game's content data.
inline constexpr const char* kDefaultItemCatalogue = QUENDRITH_DEFAULT_ITEM_CATALOGUE;
// The world scene's values shipped with it (the bag's and the stone slots' counts).
inline constexpr const char* kDefaultSceneValues = QUENDRITH_DEFAULT_SCENE_VALUES;
// The operator console's socket of a database: in a folder "admin" beside it, named after it
// ("/srv/q/quendrith.db": "/srv/q/admin/quendrith.sock"), so that servers of two databases in
// one folder each have their own.
std::string default_admin_socket(const std::string& db);

// An address and port given as "IP:PORT" ("[IPv6]:PORT" for IPv6).
struct Endpoint {
  std::string address;
  unsigned short port = 0;
  bool operator==(const Endpoint&) const = default;
};
std::optional<Endpoint> parse_endpoint(std::string_view text);

struct Options {
  std::string listen = "127.0.0.1";
  unsigned short game_port = kDefaultGamePort;
  unsigned short relay_port = kDefaultRelayPort;
  std::string db = "quendrith.db";
  std::string item_catalogue = kDefaultItemCatalogue;
  std::string scene_values = kDefaultSceneValues;
  // The secret shared with the chat server; parse_options puts it next to the database unless
  // --chat-secret names another file.
  std::string chat_secret;
  LogLevel log_level = LogLevel::info;
  LogFormat log_format = LogFormat::text;
  // The operator's console socket; parse_options puts it at default_admin_socket(db) unless
  // --admin-socket names another path; empty: no console.
  std::string admin_socket;
  // The key resume tokens are signed with; next to the database unless --resume-key says.
  std::string resume_key;
  // The chat server the game server posts operator messages through; unset: none.
  std::optional<Endpoint> chat_address;
  // The metrics and health endpoint, on a loopback address; unset: none.
  std::optional<Endpoint> metrics;
  // The world file the relay reads the maps from; unset: the shipped one; empty: none, so
  // every client hears every player.
  std::optional<std::string> world;

  ConnectionLimits connections;
  // Account requests: password hashing takes ~70 ms and 64 MiB a go.
  std::size_t hash_threads = 0;  // 0: one per core
  std::size_t hash_queue = 64;   // requests waiting; more are answered "unknown error" at once
  std::size_t hash_jobs_per_host = 4;  // waiting or running for one host; 0: no limit
  // A player's relay stream moves to a new port of its address only after the old one has been
  // silent this long.
  std::chrono::steady_clock::duration relay_rebind_after = std::chrono::seconds(3);
  // Each client's tick in one message that the kernel cuts into datagrams, where it can.
  bool relay_segmentation = true;
  // Units each way within which a client hears the players of its map at every tick; 0: all.
  double relay_near_x = kNearHalfWidth;
  double relay_near_y = kNearHalfHeight;
  // Trade messages a second one connection may have passed on (trade_rate.hpp); 0: no limit.
  std::size_t trade_rate = 10;
};

struct ShowHelp {};
struct OptionError {
  std::string message;
};

std::variant<Options, ShowHelp, OptionError> parse_options(int argc, const char* const* argv);
std::string usage(const std::string& program);

}  // namespace quendrith::server
