// The receiving side of the simulated players: threads that drain every player's UDP socket and
// count what the relay delivers; for a sample of players ("probes") they also read each record
// and measure how long its position took from the sender's report to this receiver.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "stats.hpp"
#include "walk.hpp"
#include "walking.hpp"

namespace quendrith::load {

struct Delivery {
  std::uint64_t bytes = 0;
  std::uint64_t datagrams = 0;
  std::uint64_t probe_records = 0;  // others' timed records that probes received
  std::uint64_t unplaced = 0;       // records no walk explains, or older than a round
  DelayHistogram delays;
};

// Datagrams this machine's UDP dropped so far because a receiving socket's buffer was full.
unsigned long long udp_receive_drops();

class RelayListener {
 public:
  // `udp[p]` is player p's socket; the players whose `probe[p]` is set read their records.
  RelayListener(const std::vector<int>& udp, const std::vector<bool>& probe,
                const std::vector<LoopWalk>& walks, const DelayBook& book, int threads);
  ~RelayListener();
  RelayListener(const RelayListener&) = delete;
  RelayListener& operator=(const RelayListener&) = delete;

  // Bytes and datagrams are counted only while measuring; draining goes on always.
  void set_measuring(bool on) { measuring_.store(on, std::memory_order_relaxed); }
  // The probes time the records of positions sent from `from_ns` to before `to_ns`.
  void time_sends(std::int64_t from_ns, std::int64_t to_ns) {
    timed_to_.store(to_ns, std::memory_order_relaxed);
    timed_from_.store(from_ns, std::memory_order_relaxed);
  }
  // Stops the threads and returns what they counted.
  Delivery stop();

 private:
  void run(std::vector<int> players, Delivery& out);
  void read_records(int receiver, const char* data, std::size_t size, std::int64_t now_ns,
                    Delivery& out) const;

  const std::vector<int>& udp_;
  const std::vector<bool>& probe_;
  const std::vector<LoopWalk>& walks_;
  const DelayBook& book_;
  std::atomic<bool> running_{true};
  std::atomic<bool> measuring_{false};
  std::atomic<std::int64_t> timed_from_{-1};
  std::atomic<std::int64_t> timed_to_{-1};
  std::vector<Delivery> per_thread_;
  std::vector<std::thread> threads_;
};

}  // namespace quendrith::load
