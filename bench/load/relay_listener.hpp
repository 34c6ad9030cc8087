// The receiving side of the simulated players: threads that drain every player's UDP socket and
// count what the relay delivers; for a sample of players ("probes") they also read each record,
// measure how long its position took from the sender's report to this receiver, tell whether it
// was owed at every report or once a second, and note how long each player of the probe's map
// went unheard.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "owed.hpp"
#include "stats.hpp"
#include "walk.hpp"
#include "walking.hpp"

namespace quendrith::load {

struct Delivery {
  std::uint64_t bytes = 0;
  std::uint64_t datagrams = 0;
  std::uint64_t near_records = 0;       // others' timed records owed at every report, received
  std::uint64_t far_records = 0;        // the same, of records owed once a second
  std::uint64_t unplaced = 0;           // records no walk explains, or older than a round
  std::int64_t longest_silence_ns = 0;  // a player of a probe's map not heard by the probe
  DelayHistogram delays;
};

// Datagrams this machine's UDP dropped so far because a receiving socket's buffer was full.
unsigned long long udp_receive_drops();

class RelayListener {
 public:
  // `udp[p]` is player p's socket; the players whose `probe[p]` is set read their records.
  RelayListener(const std::vector<int>& udp, const std::vector<bool>& probe,
                const std::vector<LoopWalk>& walks, const DelayBook& book, const Interest& interest,
                const std::vector<std::size_t>& map_of_player, int threads);
  ~RelayListener();
  RelayListener(const RelayListener&) = delete;
  RelayListener& operator=(const RelayListener&) = delete;

  // Bytes and datagrams are counted only while measuring, from `from_ns` on; draining goes on
  // always.
  void set_measuring(bool on, std::int64_t from_ns = 0) {
    if (on) measured_from_.store(from_ns, std::memory_order_relaxed);
    measuring_.store(on, std::memory_order_relaxed);
  }
  // The probes time the records of positions sent from `from_ns` to before `to_ns`.
  void time_sends(std::int64_t from_ns, std::int64_t to_ns) {
    timed_to_.store(to_ns, std::memory_order_relaxed);
    timed_from_.store(from_ns, std::memory_order_relaxed);
  }
  // Stops the threads and returns what they counted; the silences run to `end_ns`.
  Delivery stop(std::int64_t end_ns);

 private:
  struct Share {
    std::vector<int> players;
    std::vector<int> probes;
    // For each probe, when it last heard each player, while measured.
    std::vector<std::vector<std::int64_t>> heard;
    Delivery delivery;
  };
  void run(Share& share);
  void read_records(Share& share, std::size_t probe, int receiver, const char* data,
                    std::size_t size, std::int64_t now_ns) const;

  const std::vector<int>& udp_;
  const std::vector<bool>& probe_;
  const std::vector<LoopWalk>& walks_;
  const DelayBook& book_;
  const Interest& interest_;
  const std::vector<std::size_t>& map_of_player_;
  WalkClock clock_;
  std::atomic<std::int64_t> measured_from_{0};
  std::atomic<bool> running_{true};
  std::atomic<bool> measuring_{false};
  std::atomic<std::int64_t> timed_from_{-1};
  std::atomic<std::int64_t> timed_to_{-1};
  std::vector<Share> shares_;
  std::vector<std::thread> threads_;
};

}  // namespace quendrith::load
