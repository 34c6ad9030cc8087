/*
 * Receives the relay's datagrams for all players on a few threads and measures how late and how
 * completely positions arrive. Each thread owns one Share of the players and writes only to that,
 * so counting needs no locks; stop joins the threads and then merges the shares. All datagrams are
 * counted while measuring is on, but only those of probes are read. A record's position gives the
 * step of the sender's walk, the DelayBook gives the time that step was sent, and the difference
 * is the delay.
 */
#include "relay_listener.hpp"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "wire.hpp"

namespace quendrith::load {
namespace {

// "n000123" -> 123.
bool player_of(std::string_view nickname, int& player) {
  // from_chars also takes a minus sign, so "n-5" gives -5; the caller has to check the range.
  if (nickname.size() < 2 || nickname[0] != 'n') return false;
  const auto [end, error] =
      std::from_chars(nickname.data() + 1, nickname.data() + nickname.size(), player);
  return error == std::errc() && end == nickname.data() + nickname.size();
}

}  // namespace

// The kernel's count for the whole machine since it started, so a round's drops are the difference
// of two readings. It is 0 if the file or the field is missing.
unsigned long long udp_receive_drops() {
  std::ifstream in("/proc/net/snmp");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Udp:", 0) != 0) continue;
    std::istringstream words(line.substr(4));
    // The file has two lines starting with "Udp:", first the field names and then their values in
    // the same order.
    if (names.empty()) {
      for (std::string w; words >> w;) names.push_back(w);
      continue;
    }
    std::string value;
    for (const auto& name : names) {
      if (!(words >> value)) break;
      if (name == "RcvbufErrors") return std::stoull(value);
    }
  }
  return 0;
}

RelayListener::RelayListener(const std::vector<int>& udp, const std::vector<bool>& probe,
                             const std::vector<LoopWalk>& walks, const DelayBook& book,
                             const Interest& interest,
                             const std::vector<std::size_t>& map_of_player, int threads)
    : udp_(udp),
      probe_(probe),
      walks_(walks),
      book_(book),
      interest_(interest),
      map_of_player_(map_of_player),
      clock_(walks, book),
      shares_(static_cast<std::size_t>(threads)) {
  for (std::size_t p = 0; p < udp.size(); ++p) {
    // Players are dealt out in turn: with 4 threads player 5 goes to share 1.
    Share& share = shares_[p % shares_.size()];
    share.players.push_back(static_cast<int>(p));
    if (probe[p]) {
      share.probes.push_back(static_cast<int>(p));
      // Added together with the probe, so that heard[i] belongs to probes[i]; it holds one arrival
      // time per sender, 0 for none yet.
      share.heard.emplace_back(udp.size(), 0);
    }
  }
  // Started only once the shares are complete, as each thread keeps a reference into shares_.
  for (auto& share : shares_) threads_.emplace_back([this, &share] { run(share); });
}

RelayListener::~RelayListener() {
  // Joins the threads if stop was not called; an end of 0 skips the open silences.
  if (!threads_.empty()) stop(0);
}

Delivery RelayListener::stop(std::int64_t end_ns) {
  running_ = false;
  // The shares may be read only after this, since their threads write to them without locks.
  for (auto& t : threads_) t.join();
  threads_.clear();
  const std::int64_t from = measured_from_.load();
  Delivery all;
  for (auto& share : shares_) {
    const Delivery& d = share.delivery;
    all.bytes += d.bytes;
    all.datagrams += d.datagrams;
    all.near_records += d.near_records;
    all.far_records += d.far_records;
    all.unplaced += d.unplaced;
    all.longest_silence_ns = std::max(all.longest_silence_ns, d.longest_silence_ns);
    all.delays.merge(d.delays);
    // The silences still going at the end, of every walking player of the probe's map.
    for (std::size_t i = 0; i < share.probes.size(); ++i) {
      const int probe = share.probes[i];
      if (end_ns == 0 || !clock_.walking(probe)) continue;
      for (std::size_t sender = 0; sender < udp_.size(); ++sender) {
        if (static_cast<int>(sender) == probe || !clock_.walking(static_cast<int>(sender)) ||
            map_of_player_[sender] != map_of_player_[static_cast<std::size_t>(probe)]) {
          continue;
        }
        // A sender never heard, or last heard before measuring, counts as silent from the start of
        // measuring.
        const std::int64_t last = std::max(share.heard[i][sender], from);
        all.longest_silence_ns = std::max(all.longest_silence_ns, end_ns - last);
      }
    }
  }
  return all;
}

void RelayListener::run(Share& share) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<int> probe_slot(udp_.size(), -1);
  for (std::size_t i = 0; i < share.probes.size(); ++i) {
    probe_slot[static_cast<std::size_t>(share.probes[i])] = static_cast<int>(i);
  }
  for (int p : share.players) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(p);
    epoll_ctl(ep, EPOLL_CTL_ADD, udp_[static_cast<std::size_t>(p)], &ev);
  }
  constexpr int kBatch = 32;
  std::vector<epoll_event> events(256);
  std::vector<std::array<char, 2048>> buffers(kBatch);
  std::array<iovec, kBatch> iov{};
  std::array<mmsghdr, kBatch> messages{};
  for (int i = 0; i < kBatch; ++i) {
    iov[i] = {buffers[static_cast<std::size_t>(i)].data(), buffers[0].size()};
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  Delivery& out = share.delivery;
  while (running_.load(std::memory_order_relaxed)) {
    // The 50 ms limit lets the thread notice that running_ was cleared even when nothing arrives.
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 50);
    for (int e = 0; e < n; ++e) {
      const int player = static_cast<int>(events[static_cast<std::size_t>(e)].data.u32);
      const int fd = udp_[static_cast<std::size_t>(player)];
      for (;;) {
        const int got = recvmmsg(fd, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        // Sockets are emptied before measuring too, or old datagrams would fill their buffers and
        // be counted later.
        if (measuring_.load(std::memory_order_relaxed)) {
          const std::int64_t now = nanoseconds(Clock::now());
          out.datagrams += static_cast<std::uint64_t>(got);
          for (int i = 0; i < got; ++i) {
            out.bytes += messages[i].msg_len;
            const int slot = probe_slot[static_cast<std::size_t>(player)];
            if (slot >= 0) {
              read_records(share, static_cast<std::size_t>(slot), player,
                           buffers[static_cast<std::size_t>(i)].data(), messages[i].msg_len, now);
            }
          }
        }
        // A batch that is not full means the socket is empty, which saves a call; epoll reports
        // later arrivals again.
        if (got < kBatch) break;
      }
    }
  }
  close(ep);
}

void RelayListener::read_records(Share& share, std::size_t probe, int receiver, const char* data,
                                 std::size_t size, std::int64_t now_ns) const {
  Delivery& out = share.delivery;
  for (const Record& r : records_of(std::string_view(data, size))) {
    int sender = -1;
    long long x = 0, y = 0;
    if (!player_of(r.nickname, sender) || sender < 0 ||
        static_cast<std::size_t>(sender) >= walks_.size() ||
        !position_hundredths(r.position, x, y)) {
      ++out.unplaced;
      continue;
    }
    if (sender == receiver) continue;  // its own record, which the client skips
    const LoopWalk& walk = walks_[static_cast<std::size_t>(sender)];
    const auto step = walk.step_of(x, y);
    const std::int64_t sent = step ? book_.sent_at(sender, *step) : 0;
    // The walk is a loop, so a position names its step only within one round. A walk of 600 steps
    // repeats after 60 s, and older records cannot be placed.
    const std::int64_t round_ns = static_cast<std::int64_t>(walk.steps()) * 100'000'000;
    if (!step || sent == 0 || now_ns - sent < 0 || now_ns - sent >= round_ns) {
      ++out.unplaced;
      continue;
    }
    auto& last = share.heard[probe][static_cast<std::size_t>(sender)];
    const std::int64_t from = std::max(last, measured_from_.load(std::memory_order_relaxed));
    // Measured before the window test below, so every placed record ends a silence, whenever it
    // was sent.
    out.longest_silence_ns = std::max(out.longest_silence_ns, now_ns - from);
    last = now_ns;
    // Chosen by when the report was sent, not when it arrived, so slow records of the window still
    // count.
    if (sent < timed_from_.load(std::memory_order_relaxed) ||
        sent >= timed_to_.load(std::memory_order_relaxed)) {
      continue;
    }
    out.delays.add(now_ns - sent);
    switch (clock_.owed(interest_, sender, clock_.step_sent(sender, sent), receiver)) {
      case Interest::Owed::every_report:
        ++out.near_records;
        break;
      case Interest::Owed::once_a_second:
        ++out.far_records;
        break;
      // Its delay is counted above, but near the edge neither share can claim the record.
      case Interest::Owed::either:
        break;
    }
  }
}

}  // namespace quendrith::load
