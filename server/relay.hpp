// The position relay: a UDP socket that takes the players' position reports and sends every
// client the positions of the players it knows on the same map. Runs on its own I/O thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "presence.hpp"
#include "relay_table.hpp"
#include "world_layout.hpp"

namespace quendrith::server {

class Relay {
 public:
  struct Settings {
    RelayTable::Settings table;
    std::chrono::milliseconds tick = std::chrono::milliseconds(100);
    // Which map each position is on; without it every client hears every player.
    std::optional<WorldLayout> world;
  };

  // Binds at once (throws std::system_error).
  Relay(asio::io_context& io, const asio::ip::udp::endpoint& listen, const Presence& presence,
        Settings settings);

  unsigned short port() const { return port_; }
  void start();
  void stop();

  static constexpr std::size_t kMaxSendThreads = 4;

  // Datagrams taken, sent, and dropped (reports not believed or unreadable, sends that failed).
  // Read from any thread.
  struct Counters {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> dropped{0};
  };
  const Counters& counters() const { return counters_; }
  // On the relay's thread: every player it knows and its map's name ("" for none).
  std::vector<std::pair<std::string, std::string>> player_maps() const;

 private:
  void receive();
  void handle(std::size_t size, const asio::ip::udp::endpoint& from);
  void schedule_tick();
  void on_tick();
  void send_all(const std::vector<RelayTable::Outgoing>& sends);
  void note_send_failure(const std::error_code& error);

  asio::ip::udp::socket socket_;
  asio::steady_timer timer_;
  const Presence& presence_;
  Settings settings_;
  RelayTable table_;
  unsigned short port_ = 0;
  RelayTable::Clock::time_point next_tick_{};
  std::array<char, 2048> buffer_{};
  asio::ip::udp::endpoint from_;
  Counters counters_;
  std::uint64_t refused_ = 0;
  std::uint64_t send_failures_ = 0;
  bool stopped_ = false;
};

}  // namespace quendrith::server
