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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presence.hpp"
#include "relay_send.hpp"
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
    // Each receiver's tick in one message that the kernel cuts into datagrams, where it can.
    bool segmentation = true;
  };

  // What the relay has done since it started, for whoever watches the server. Read from any
  // thread.
  struct Counters {
    std::atomic<std::uint64_t> datagrams_in{0};
    std::atomic<std::uint64_t> reports_refused{0};  // malformed, or not believed
    std::atomic<std::uint64_t> datagrams_out{0};
    std::atomic<std::uint64_t> bytes_out{0};
    std::atomic<std::uint64_t> datagrams_dropped{0};  // the kernel would not take them
    std::atomic<std::uint64_t> ticks{0};
    std::atomic<std::uint64_t> late_ticks{0};    // took longer than the tick interval
    std::atomic<std::uint64_t> tick_busy_ns{0};  // building and sending ticks, in all
  };

  // Binds at once (throws std::system_error).
  Relay(asio::io_context& io, const asio::ip::udp::endpoint& listen, const Presence& presence,
        Settings settings);

  unsigned short port() const { return port_; }
  void start();
  void stop();

  const Counters& counters() const { return counters_; }
  // Players the relay knows on each map of the world layout, the last entry for those on no
  // map (all of them without a layout); as of the last tick. Any thread.
  std::vector<std::size_t> players_by_map() const;
  // On the relay's thread: every player it knows and its map's name ("" for none).
  std::vector<std::pair<std::string, std::string>> player_maps() const;
  // False once the relay sends one datagram at a time (switched off, or refused by the kernel).
  bool segmenting() const { return sender_ && sender_->segmenting(); }

 private:
  void receive();
  void handle(std::string_view datagram, bool cut, const asio::ip::udp::endpoint& from);
  void schedule_tick();
  void on_tick();
  void note_send_failures(const RelaySender::Result& sent);
  void note_late_tick(RelayTable::Clock::duration busy);
  std::size_t maps() const;

  asio::ip::udp::socket socket_;
  asio::steady_timer timer_;
  const Presence& presence_;
  Settings settings_;
  RelayTable table_;
  unsigned short port_ = 0;
  RelayTable::Clock::time_point next_tick_{};
  // Reports are read many to a system call.
  static constexpr std::size_t kReadBatch = 64;
  static constexpr std::size_t kReportLimit = 2048;  // longer than any report
  std::vector<char> buffers_ = std::vector<char>(kReadBatch * kReportLimit);
  std::array<asio::ip::udp::endpoint, kReadBatch> senders_{};
  std::unique_ptr<RelaySender> sender_;
  Counters counters_;
  mutable std::mutex players_by_map_mutex_;
  std::vector<std::size_t> players_by_map_;
  std::uint64_t send_failures_ = 0;
  RelayTable::Clock::time_point last_late_log_{};
  bool stopped_ = false;
};

}  // namespace quendrith::server
