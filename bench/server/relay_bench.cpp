// The position relay with 1 000 simulated players sending 10 reports a second each: against a
// bare UDP echo of the same traffic, sending each client only its own map against every client
// every record, what a client on one map receives as players are added to the others, a
// crowded map by distance against the whole map, and segmentation offload against one datagram
// at a time.
// Figures: CPU used by the server and bytes received per client.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "server_process.hpp"
#include "test_client.hpp"
#include "world_layout.hpp"

namespace quendrith::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPlayers = 1000;
constexpr int kReceiverThreads = 4;
constexpr auto kInterval = std::chrono::milliseconds(100);  // 10 reports a second
constexpr auto kWarmUp = std::chrono::milliseconds(1500);
constexpr auto kMeasure = std::chrono::seconds(3);

struct Totals {
  std::atomic<long long> bytes{0};
  std::atomic<long long> datagrams{0};
};

struct Socket {
  int fd;
  bool counted;  // what it receives goes into the figures
};

// Drains the players' sockets and counts what the counted ones receive while `measuring` is set.
void receive_loop(const std::vector<Socket>& sockets, const std::atomic<bool>& running,
                  const std::atomic<bool>& measuring, Totals& totals) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  for (const Socket& s : sockets) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = static_cast<std::uint64_t>(s.fd) | (s.counted ? 1ull << 32 : 0);
    epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
  }
  std::vector<epoll_event> events(256);
  constexpr int kBatch = 32;
  std::vector<std::array<char, 2048>> buffers(kBatch);
  std::vector<iovec> iov(kBatch);
  std::vector<mmsghdr> msgs(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    iov[i] = {buffers[i].data(), buffers[i].size()};
    msgs[i] = {};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  long long bytes = 0, datagrams = 0;
  while (running.load(std::memory_order_relaxed)) {
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 50);
    for (int e = 0; e < n; ++e) {
      const int fd = static_cast<int>(events[e].data.u64 & 0xffffffffu);
      const bool counted = (events[e].data.u64 >> 32) != 0;
      for (;;) {
        const int got = recvmmsg(fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        if (counted && measuring.load(std::memory_order_relaxed)) {
          datagrams += got;
          for (int i = 0; i < got; ++i) bytes += msgs[i].msg_len;
        }
        if (got < kBatch) break;
      }
    }
  }
  totals.bytes += bytes;
  totals.datagrams += datagrams;
  close(ep);
}

struct Result {
  double cpu_per_s = 0;
  double bytes_per_s_per_client = 0;
  double datagrams_per_s_per_client = 0;
  double sent_per_s = 0;
};

// Where player `p` stands in reporting round `round`.
using Walk = std::function<void(int p, long round, double& x, double& y)>;

// Every player reports every 100 ms, the players' phases spread evenly over the interval.
// Bytes per client are over the first `counted` players.
Result run_traffic(pid_t target_pid, unsigned short port, const std::vector<int>& fds,
                   const std::vector<std::string>& nicknames, const Walk& walk, int counted) {
  const int players = static_cast<int>(fds.size());
  std::atomic<bool> running{true};
  std::atomic<bool> measuring{false};
  Totals totals;
  std::vector<std::thread> receivers;
  std::vector<std::vector<Socket>> shares(kReceiverThreads);
  for (int i = 0; i < players; ++i) {
    shares[static_cast<std::size_t>(i % kReceiverThreads)].push_back(
        {fds[static_cast<std::size_t>(i)], i < counted});
  }
  for (auto& share : shares) {
    receivers.emplace_back([&, share] { receive_loop(share, running, measuring, totals); });
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  const auto start = Clock::now();
  const auto measure_from = start + kWarmUp;
  const auto end = measure_from + kMeasure;
  double cpu0 = 0;
  long long sent = 0;
  const int slots = static_cast<int>(kInterval / std::chrono::milliseconds(1));
  for (long tick = 0;; ++tick) {
    const auto now = start + std::chrono::milliseconds(tick);
    if (now >= end) break;
    std::this_thread::sleep_until(now);
    if (!measuring && now >= measure_from) {
      cpu0 = cpu_seconds(target_pid);
      sent = 0;
      measuring = true;
    }
    const int slot = static_cast<int>(tick % slots);
    const long round = tick / slots;
    for (int p = slot; p < players; p += slots) {
      char text[96];
      double x = 0, y = 0;
      walk(p, round, x, y);
      const int len = std::snprintf(text, sizeof text, "%s\n(%.2f, %.2f, 0.00)\n2024/5/1 10:00:00",
                                    nicknames[static_cast<std::size_t>(p)].c_str(), x, y);
      sendto(fds[static_cast<std::size_t>(p)], text, static_cast<std::size_t>(len), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
      ++sent;
    }
  }
  const double cpu1 = cpu_seconds(target_pid);
  measuring = false;
  running = false;
  for (auto& t : receivers) t.join();
  const double seconds = std::chrono::duration<double>(kMeasure).count();
  Result r;
  r.cpu_per_s = (cpu1 - cpu0) / seconds;
  r.bytes_per_s_per_client = static_cast<double>(totals.bytes) / seconds / counted;
  r.datagrams_per_s_per_client = static_cast<double>(totals.datagrams) / seconds / counted;
  r.sent_per_s = static_cast<double>(sent) / seconds;
  return r;
}

std::vector<int> open_players(int count = kPlayers) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    fds.push_back(fd);
  }
  return fds;
}

// Logs every account in over its own connection; the links must stay open while the relay
// believes their reports. All from 127.0.0.1, where the relay believes the reports: in batches
// below the login attempts one address may have in flight.
std::vector<testkit::GameClient> log_in_all(const testkit::ServerProcess& server,
                                            const std::vector<testkit::SeedAccount>& accounts,
                                            benchmark::State& state) {
  std::vector<testkit::GameClient> links;
  for (std::size_t begin = 0; begin < accounts.size(); begin += 16) {
    const std::size_t end = std::min(accounts.size(), begin + 16);
    for (std::size_t i = begin; i < end; ++i) {
      links.emplace_back(server.game_port());
      links.back().send("0\n1\n" + accounts[i].account + "\n" + accounts[i].password);
    }
    for (std::size_t i = begin; i < end; ++i) {
      const auto reply = links[i].receive(std::chrono::seconds(30));
      if (!reply || reply->rfind("0\n5\n", 0) != 0) state.SkipWithError("login failed");
    }
  }
  return links;
}

std::vector<std::string> nicknames_of(const std::vector<testkit::SeedAccount>& accounts) {
  std::vector<std::string> nicknames;
  for (const auto& a : accounts) nicknames.push_back(a.nickname);
  return nicknames;
}

// The relay's CPU and what its first `counted` clients receive, with the server's own options.
Result run_relay(const testkit::TempDir& dir, const std::vector<testkit::SeedAccount>& accounts,
                 const std::vector<std::string>& options, const Walk& walk, int counted,
                 benchmark::State& state) {
  std::vector<std::string> args = with_load_limits_lifted({"--log-level", "warn"});
  args.insert(args.end(), options.begin(), options.end());
  testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"), args);
  const auto links = log_in_all(server, accounts, state);
  const auto fds = open_players(static_cast<int>(accounts.size()));
  const Result r =
      run_traffic(server.pid(), server.relay_port(), fds, nicknames_of(accounts), walk, counted);
  for (int fd : fds) close(fd);
  return r;
}

// Each player walks east along a row of its own map, half a unit a report (5 units a second),
// wrapping round inside the map's border.
class MapWalk {
 public:
  MapWalk() {
    std::string error;
    const auto layout = server::WorldLayout::load(QUENDRITH_BENCH_WORLD, error);
    if (!layout) throw std::runtime_error(error);
    maps_ = layout->maps();
  }
  std::size_t maps() const { return maps_.size(); }
  void at(int p, std::size_t map, long round, double& x, double& y) const {
    const auto& m = maps_[map];
    const double width = m.right - m.left - 4;
    const double height = m.top - m.bottom - 4;
    x = m.left + 2 + std::fmod(1.37 * p + 0.5 * static_cast<double>(round), width);
    y = m.bottom + 2 + std::fmod(0.61 * p, height);
  }

 private:
  std::vector<server::WorldMap> maps_;
};

// The players stand on a line south of every map, so all of them hear one another.
void BM_RelayVsUdpEcho(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  const Walk walk = [moving](int p, long round, double& x, double& y) {
    x = moving ? 0.5 * static_cast<double>(round) : 10.0;
    y = -1.0 - static_cast<double>(p);
  };
  raise_fd_limit();
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kPlayers, "relay");

  for (auto _ : state) {
    const Result relay = run_relay(dir, accounts, {}, walk, kPlayers, state);
    Result echo;
    {
      EchoProcess server("udp");
      const auto fds = open_players();
      echo = run_traffic(server.pid(), server.port(), fds, nicknames_of(accounts), walk, kPlayers);
      for (int fd : fds) close(fd);
    }
    state.counters["reports_per_s"] = relay.sent_per_s;
    state.counters["relay_cpu"] = relay.cpu_per_s;
    state.counters["echo_cpu"] = echo.cpu_per_s;
    state.counters["cpu_ratio"] = echo.cpu_per_s > 0 ? relay.cpu_per_s / echo.cpu_per_s : 0;
    state.counters["relay_B_per_s_client"] = relay.bytes_per_s_per_client;
    state.counters["echo_B_per_s_client"] = echo.bytes_per_s_per_client;
    state.counters["bytes_ratio"] = echo.bytes_per_s_per_client > 0
                                        ? relay.bytes_per_s_per_client / echo.bytes_per_s_per_client
                                        : 0;
    state.counters["relay_dgrams_per_s_client"] = relay.datagrams_per_s_per_client;
    state.counters["echo_dgrams_per_s_client"] = echo.datagrams_per_s_per_client;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_RelayVsUdpEcho)
    ->ArgName("moving")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 1 000 players spread evenly over the four maps, all walking: each client hearing only its own
// map (the shipped world file) against every client hearing every player (--world=).
void BM_RelayByMapVsAllRecords(benchmark::State& state) {
  raise_fd_limit();
  const MapWalk maps;
  const Walk walk = [&maps](int p, long round, double& x, double& y) {
    maps.at(p, static_cast<std::size_t>(p) % maps.maps(), round, x, y);
  };
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kPlayers, "relay");

  for (auto _ : state) {
    const Result by_map = run_relay(dir, accounts, {}, walk, kPlayers, state);
    const Result all = run_relay(dir, accounts, {"--world="}, walk, kPlayers, state);
    state.counters["reports_per_s"] = by_map.sent_per_s;
    state.counters["by_map_cpu"] = by_map.cpu_per_s;
    state.counters["all_cpu"] = all.cpu_per_s;
    state.counters["cpu_ratio"] = all.cpu_per_s > 0 ? by_map.cpu_per_s / all.cpu_per_s : 0;
    state.counters["by_map_B_per_s_client"] = by_map.bytes_per_s_per_client;
    state.counters["all_B_per_s_client"] = all.bytes_per_s_per_client;
    state.counters["bytes_ratio"] = all.bytes_per_s_per_client > 0
                                        ? by_map.bytes_per_s_per_client / all.bytes_per_s_per_client
                                        : 0;
    state.counters["by_map_dgrams_per_s_client"] = by_map.datagrams_per_s_per_client;
    state.counters["all_dgrams_per_s_client"] = all.datagrams_per_s_per_client;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_RelayByMapVsAllRecords)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 250 players walking in the town, and `others` more spread over the other three maps: what a
// client in the town receives, by map (by_map:1) or every record (by_map:0).
void BM_RelayTownClientWithPlayersElsewhere(benchmark::State& state) {
  constexpr int kInTown = 250;
  const int others = static_cast<int>(state.range(0));
  const bool by_map = state.range(1) != 0;
  raise_fd_limit();
  const MapWalk maps;
  const Walk walk = [&maps](int p, long round, double& x, double& y) {
    const std::size_t map =
        p < kInTown ? 0 : 1 + static_cast<std::size_t>(p - kInTown) % (maps.maps() - 1);
    maps.at(p, map, round, x, y);
  };
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kInTown + others, "relay");

  for (auto _ : state) {
    const Result r = run_relay(
        dir, accounts, by_map ? std::vector<std::string>{} : std::vector<std::string>{"--world="},
        walk, kInTown, state);
    state.counters["players"] = kInTown + others;
    state.counters["relay_cpu"] = r.cpu_per_s;
    state.counters["town_B_per_s_client"] = r.bytes_per_s_per_client;
    state.counters["town_dgrams_per_s_client"] = r.datagrams_per_s_per_client;
    state.SetIterationTime(std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_RelayTownClientWithPlayersElsewhere)
    ->ArgNames({"others", "by_map"})
    ->ArgsProduct({{0, 250, 750}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 1 000 players all walking on the town map, spread over it: each client hearing the players
// near it at every tick and the rest of the map once a second (the default), against every
// player of the map at every tick (--relay-near 0), in the same run.
void BM_RelayCrowdedMapNearVsWholeMap(benchmark::State& state) {
  raise_fd_limit();
  const MapWalk maps;
  const Walk walk = [&maps](int p, long round, double& x, double& y) {
    maps.at(p, 0, round, x, y);
  };
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kPlayers, "relay");

  for (auto _ : state) {
    const Result near = run_relay(dir, accounts, {}, walk, kPlayers, state);
    const Result whole = run_relay(dir, accounts, {"--relay-near", "0"}, walk, kPlayers, state);
    state.counters["near_cpu"] = near.cpu_per_s;
    state.counters["whole_cpu"] = whole.cpu_per_s;
    state.counters["near_B_per_s_client"] = near.bytes_per_s_per_client;
    state.counters["whole_B_per_s_client"] = whole.bytes_per_s_per_client;
    state.counters["bytes_ratio"] = whole.bytes_per_s_per_client > 0
                                        ? near.bytes_per_s_per_client / whole.bytes_per_s_per_client
                                        : 0;
    state.counters["near_dgrams_per_s_client"] = near.datagrams_per_s_per_client;
    state.counters["whole_dgrams_per_s_client"] = whole.datagrams_per_s_per_client;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_RelayCrowdedMapNearVsWholeMap)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 1 000 players on the four maps, all walking, every player of a map heard at every tick (so
// that each client gets several datagrams a tick): each client's tick cut by the kernel from one
// message against one datagram a message, in the same run.
void BM_RelaySegmentationVsOneByOne(benchmark::State& state) {
  raise_fd_limit();
  const MapWalk maps;
  const Walk walk = [&maps](int p, long round, double& x, double& y) {
    maps.at(p, static_cast<std::size_t>(p) % maps.maps(), round, x, y);
  };
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kPlayers, "relay");

  for (auto _ : state) {
    const Result segmented = run_relay(dir, accounts, {"--relay-near", "0"}, walk, kPlayers, state);
    const Result single = run_relay(
        dir, accounts, {"--relay-near", "0", "--relay-segmentation", "off"}, walk, kPlayers, state);
    state.counters["segmented_cpu"] = segmented.cpu_per_s;
    state.counters["single_cpu"] = single.cpu_per_s;
    state.counters["cpu_ratio"] = single.cpu_per_s > 0 ? segmented.cpu_per_s / single.cpu_per_s : 0;
    state.counters["segmented_B_per_s_client"] = segmented.bytes_per_s_per_client;
    state.counters["single_B_per_s_client"] = single.bytes_per_s_per_client;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_RelaySegmentationVsOneByOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quendrith::bench
