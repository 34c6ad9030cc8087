// The position relay with 1 000 simulated players sending 10 reports a second each, against a
// bare UDP echo of the same traffic: CPU used and bytes received per client.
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
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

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

// Drains the players' sockets and counts what arrives while `measuring` is set.
void receive_loop(const std::vector<int>& fds, const std::atomic<bool>& running,
                  const std::atomic<bool>& measuring, Totals& totals) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int fd : fds) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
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
      for (;;) {
        const int got = recvmmsg(events[e].data.fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        if (measuring.load(std::memory_order_relaxed)) {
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

// Every player reports every 100 ms, the players' phases spread evenly over the interval.
Result run_traffic(pid_t target_pid, unsigned short port, const std::vector<int>& fds,
                   const std::vector<std::string>& nicknames, bool moving) {
  std::atomic<bool> running{true};
  std::atomic<bool> measuring{false};
  Totals totals;
  std::vector<std::thread> receivers;
  std::vector<std::vector<int>> shares(kReceiverThreads);
  for (std::size_t i = 0; i < fds.size(); ++i) shares[i % kReceiverThreads].push_back(fds[i]);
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
    for (int p = slot; p < kPlayers; p += slots) {
      char text[96];
      const double x = moving ? 0.5 * static_cast<double>(round) : 10.0;
      const int len =
          std::snprintf(text, sizeof text, "%s\n(%.2f, %.2f, 0.00)\n2024/5/1 10:00:00",
                        nicknames[static_cast<std::size_t>(p)].c_str(), x, -static_cast<double>(p));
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
  r.bytes_per_s_per_client = static_cast<double>(totals.bytes) / seconds / kPlayers;
  r.datagrams_per_s_per_client = static_cast<double>(totals.datagrams) / seconds / kPlayers;
  r.sent_per_s = static_cast<double>(sent) / seconds;
  return r;
}

std::vector<int> open_players() {
  std::vector<int> fds;
  for (int i = 0; i < kPlayers; ++i) {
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

void BM_RelayVsUdpEcho(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  raise_fd_limit();
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), kPlayers, "relay");
  std::vector<std::string> nicknames;
  for (const auto& a : accounts) nicknames.push_back(a.nickname);

  for (auto _ : state) {
    Result relay, echo;
    {
      testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                    with_load_limits_lifted({"--log-level", "warn"}));
      // All from 127.0.0.1, where the relay believes the reports: in batches below the login
      // attempts one address may have in flight.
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
      const auto fds = open_players();
      relay = run_traffic(server.pid(), server.relay_port(), fds, nicknames, moving);
      for (int fd : fds) close(fd);
    }
    {
      EchoProcess server("udp");
      const auto fds = open_players();
      echo = run_traffic(server.pid(), server.port(), fds, nicknames, moving);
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

}  // namespace
}  // namespace quendrith::bench
