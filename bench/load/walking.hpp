// Walking by the relay: every 100 ms a signed-in player reports the next step of its walk from
// its own UDP socket, as the client does, and notes when it sent which step.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim_player.hpp"
#include "walk.hpp"

namespace quendrith::load {

// When each player last sent each step of its walk (steady-clock nanoseconds), so that a
// receiver can tell how long the relay took to deliver a position. Written by the player loop,
// read by the receiving threads.
class DelayBook {
 public:
  DelayBook(int players, int steps);
  void sent(int player, int step, std::int64_t ns) {
    times_[slot(player, step)].store(ns, std::memory_order_release);
  }
  std::int64_t sent_at(int player, int step) const {
    return times_[slot(player, step)].load(std::memory_order_acquire);
  }
  // When `player` would have sent its first report, had it gone out at the player's phase as
  // the later ones do, 100 ms apart; 0 before its second.
  std::int64_t first_sent(int player) const {
    return first_[static_cast<std::size_t>(player)].load(std::memory_order_acquire);
  }
  void first(int player, std::int64_t ns) {
    first_[static_cast<std::size_t>(player)].store(ns, std::memory_order_release);
  }

 private:
  std::size_t slot(int player, int step) const {
    return static_cast<std::size_t>(player) * static_cast<std::size_t>(steps_) +
           static_cast<std::size_t>(step);
  }
  int steps_;
  std::unique_ptr<std::atomic<std::int64_t>[]> times_;
  std::unique_ptr<std::atomic<std::int64_t>[]> first_;
};

class WalkActivity : public Activity {
 public:
  WalkActivity(const LoopWalk& walk, int udp_fd, const sockaddr_in& relay, DelayBook& book,
               long long& reports_sent);
  void on_tick(SimPlayer& player, Clock::time_point now) override;

 private:
  const LoopWalk& walk_;
  int udp_fd_;
  sockaddr_in relay_;
  DelayBook& book_;
  long long& reports_sent_;
  long long step_ = 0;
};

std::int64_t nanoseconds(Clock::time_point t);

}  // namespace quendrith::load
