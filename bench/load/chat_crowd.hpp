// The chat side of the simulated players: threads that keep every player's chat connection
// (from the player's own address: log in with its token, join the rooms, publish at a set
// rate) and time each room message from its publish to every other player hearing it.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim_player.hpp"
#include "stats.hpp"

namespace quendrith::load {

struct ChatSettings {
  // The chat server's on 127.0.0.1: its one port, or its nodes', each player to one in turn.
  std::vector<unsigned short> ports;
  double interval_s = 60;  // between one player's messages
  int threads = 2;
  std::vector<std::string> rooms;
  std::string domain, room_domain;
};

struct ChatFigures {
  int joined = 0;
  int failed = 0;
  int live = 0;  // joined and still connected at the end
  std::string first_failure;
  std::vector<double> join_s;  // chat login asked of the game server to the last room joined
  std::uint64_t timed_messages = 0;
  std::uint64_t owed = 0;  // deliveries the timed messages owed: one to every other player in
  std::uint64_t refused = 0;
  std::uint64_t unplaced = 0;  // heard, but no publish of ours explains it
  DelayHistogram delays;       // one per delivery of a timed message
};

class ChatCrowd {
 public:
  ChatCrowd(ChatSettings settings, int players);
  ~ChatCrowd();
  ChatCrowd(const ChatCrowd&) = delete;
  ChatCrowd& operator=(const ChatCrowd&) = delete;

  // From the player loop: `player` got its chat login from the game server at `asked`.
  void join(int player, in_addr source, std::string nickname, std::string user, std::string token,
            Clock::time_point asked);
  int joined() const { return joined_.load(std::memory_order_relaxed); }
  int failed() const { return failed_.load(std::memory_order_relaxed); }
  // Messages published from `from_ns` to before `to_ns` are timed.
  void time_sends(std::int64_t from_ns, std::int64_t to_ns) {
    timed_to_.store(to_ns, std::memory_order_relaxed);
    timed_from_.store(from_ns, std::memory_order_relaxed);
  }
  // Stops the threads, closes the connections and returns the figures.
  ChatFigures stop();

 private:
  struct Worker;
  struct Connection;
  void run(Worker& worker);
  void on_event(Worker& worker, std::uint32_t connection, std::uint32_t events);
  void publish(Worker& worker, Connection& c, Clock::time_point now);
  void fail(Worker& worker, Connection& c, std::string why);
  void flush(Worker& worker, Connection& c);

  // When each player's recent messages went out (steady-clock ns), by sequence modulo kSlots.
  static constexpr int kSlots = 64;
  struct Sent {
    std::atomic<long long> sequence{-1};
    std::atomic<std::int64_t> ns{0};
  };
  std::int64_t sent_at(int player, long long sequence) const;

  ChatSettings settings_;
  int players_;
  std::unique_ptr<Sent[]> sent_;
  std::atomic<bool> running_{true};
  std::atomic<int> joined_{0};
  std::atomic<int> failed_{0};
  std::atomic<int> live_{0};  // joined and not failed since
  std::atomic<std::int64_t> timed_from_{-1};
  std::atomic<std::int64_t> timed_to_{-1};
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace quendrith::load
