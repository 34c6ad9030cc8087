#include "relay_listener.hpp"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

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
  if (nickname.size() < 2 || nickname[0] != 'n') return false;
  const auto [end, error] =
      std::from_chars(nickname.data() + 1, nickname.data() + nickname.size(), player);
  return error == std::errc() && end == nickname.data() + nickname.size();
}

}  // namespace

unsigned long long udp_receive_drops() {
  std::ifstream in("/proc/net/snmp");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Udp:", 0) != 0) continue;
    std::istringstream words(line.substr(4));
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
                             const std::vector<LoopWalk>& walks, const DelayBook& book, int threads)
    : udp_(udp), probe_(probe), walks_(walks), book_(book), per_thread_(threads) {
  std::vector<std::vector<int>> shares(static_cast<std::size_t>(threads));
  for (std::size_t p = 0; p < udp.size(); ++p) {
    shares[p % shares.size()].push_back(static_cast<int>(p));
  }
  for (std::size_t t = 0; t < shares.size(); ++t) {
    threads_.emplace_back([this, share = std::move(shares[t]), t] { run(share, per_thread_[t]); });
  }
}

RelayListener::~RelayListener() {
  if (!threads_.empty()) stop();
}

Delivery RelayListener::stop() {
  running_ = false;
  for (auto& t : threads_) t.join();
  threads_.clear();
  Delivery all;
  for (const auto& d : per_thread_) {
    all.bytes += d.bytes;
    all.datagrams += d.datagrams;
    all.probe_records += d.probe_records;
    all.unplaced += d.unplaced;
    all.delays.merge(d.delays);
  }
  return all;
}

void RelayListener::run(std::vector<int> players, Delivery& out) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int p : players) {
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
  while (running_.load(std::memory_order_relaxed)) {
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 50);
    for (int e = 0; e < n; ++e) {
      const int player = static_cast<int>(events[static_cast<std::size_t>(e)].data.u32);
      const int fd = udp_[static_cast<std::size_t>(player)];
      for (;;) {
        const int got = recvmmsg(fd, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        if (measuring_.load(std::memory_order_relaxed)) {
          const std::int64_t now = nanoseconds(Clock::now());
          out.datagrams += static_cast<std::uint64_t>(got);
          for (int i = 0; i < got; ++i) {
            out.bytes += messages[i].msg_len;
            if (probe_[static_cast<std::size_t>(player)]) {
              read_records(player, buffers[static_cast<std::size_t>(i)].data(), messages[i].msg_len,
                           now, out);
            }
          }
        }
        if (got < kBatch) break;
      }
    }
  }
  close(ep);
}

void RelayListener::read_records(int receiver, const char* data, std::size_t size,
                                 std::int64_t now_ns, Delivery& out) const {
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
    const std::int64_t round_ns = static_cast<std::int64_t>(walk.steps()) * 100'000'000;
    if (!step || sent == 0 || now_ns - sent < 0 || now_ns - sent >= round_ns) {
      ++out.unplaced;
      continue;
    }
    if (sent < timed_from_.load(std::memory_order_relaxed) ||
        sent >= timed_to_.load(std::memory_order_relaxed)) {
      continue;
    }
    ++out.probe_records;
    out.delays.add(now_ns - sent);
  }
}

}  // namespace quendrith::load
