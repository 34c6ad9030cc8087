// Load generators for trade traffic through the game server: 1 000 connected pairs of logged-in
// players, driven from a few client threads.
#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "framing.hpp"
#include "server_process.hpp"

namespace quendrith::bench {

inline constexpr int kPairs = 1000;
inline constexpr int kLoadThreads = 4;
inline constexpr auto kWarmUp = std::chrono::milliseconds(500);
inline constexpr auto kMeasure = std::chrono::seconds(2);

// One connection of a load generator, reading packets.
struct Link {
  explicit Link(asio::ip::tcp::socket s) : socket(std::move(s)) {}
  asio::ip::tcp::socket socket;
  server::PacketDecoder decoder{1 << 16};
  std::array<char, 16384> buffer{};
  std::string out;
  bool writing = false;
};

// Connects to 127.0.0.1:`port`; with `who`, logs in synchronously before returning.
asio::ip::tcp::socket connect(asio::io_context& io, unsigned short port,
                              const testkit::SeedAccount* who);
// The next message on `s`, read synchronously (set-up only).
std::string read_message(asio::ip::tcp::socket& s, server::PacketDecoder& decoder);

// Trade messages routed between kPairs pairs with a fixed window in flight, or (`echo`) the
// same packets sent to a bare echo and back. Through the server every pair first opens a trade,
// then A's lock messages reach B. Messages per second over kMeasure.
double run_routing_load(unsigned short port, bool echo,
                        const std::vector<testkit::SeedAccount>& accounts);

}  // namespace quendrith::bench
