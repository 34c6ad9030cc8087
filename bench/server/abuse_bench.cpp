// The server under abuse: a flood of connections at a descriptor limit of a few thousand, a
// flood of registrations whose connections close at once, and clients that send requests but
// never read the answers. Each prints what a genuine player sees meanwhile and what the server
// and the kernel hold.
//
//   (ulimit -Sn 3000; build/bin/server_bench --benchmark_filter=Abuse)
//
// The server gets the soft descriptor limit this program starts with (at most 8192); the
// program itself raises its own to the hard limit, so that it can hold more connections than
// the server. QUENDRITH_SERVER_BINARY=path runs another build of the server instead.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "framing.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long soft_descriptor_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}
// Taken before any benchmark raises it: what the shell gave this program.
const long kStartingLimit = soft_descriptor_limit();

std::string host(int first, int k) {
  return "127.0." + std::to_string(first + k / 250) + "." + std::to_string(1 + k % 250);
}

// A connection begun without waiting for it; -1 if no socket could be made.
int connect_nonblocking(const std::string& local, unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, local.c_str(), &a.sin_addr);
  bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  a.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  return fd;
}

enum class State { open, closed, connecting };
State state_of(int fd) {
  pollfd p{fd, POLLIN | POLLOUT, 0};
  poll(&p, 1, 0);
  if (!(p.revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) return State::connecting;
  if (p.revents & (POLLHUP | POLLERR)) return State::closed;
  if (p.revents & POLLIN) {
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return State::closed;
  }
  return State::open;
}

int descriptors_of(pid_t pid) {
  std::error_code e;
  int n = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
    (void)entry;
    ++n;
  }
  return n;
}

// Connect and log in from a fresh address; the time it takes, or -1 when no answer came.
double login_ms(unsigned short port, const std::string& local, const testkit::SeedAccount& who) {
  const auto t0 = Clock::now();
  try {
    testkit::GameClient client(port, local);
    const auto reply = client.request("0\n1\n" + who.account + "\n" + who.password, 60s);
    if (!reply || reply->rfind("0\n5\n", 0) != 0) {
      std::fprintf(stderr, "login from %s: %s\n", local.c_str(),
                   reply ? reply->c_str() : "no answer");
      return -1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "login from %s: %s\n", local.c_str(), e.what());
    return -1;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Connections from `addresses` addresses until the server refuses them, then a login from
// another address, and another once the flood's connections are gone.
void BM_AbuseConnectionFlood(benchmark::State& state) {
  const int addresses = static_cast<int>(state.range(0));
  const long server_limit = std::min<long>(kStartingLimit, 8192);
  raise_fd_limit();
  testkit::TempDir dir;
  const auto genuine = testkit::seed_accounts(dir.file("accounts.db"), 2, "gen");
  testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                {"--log-level", "warn"}, server_limit);
  for (auto _ : state) {
    const int attempts = addresses == 1 ? 1000 : static_cast<int>(server_limit) + 500;
    std::vector<int> flood;
    for (int i = 0; i < attempts; ++i) {
      flood.push_back(connect_nonblocking(host(100, i % addresses), server.game_port()));
    }
    std::this_thread::sleep_for(1s);
    int held = 0, refused = 0, waiting = 0;
    for (int fd : flood) {
      switch (fd < 0 ? State::closed : state_of(fd)) {
        case State::open:
          ++held;
          break;
        case State::closed:
          ++refused;
          break;
        case State::connecting:
          ++waiting;
          break;
      }
    }
    const int server_fds = descriptors_of(server.pid());
    const double during = login_ms(server.game_port(), "127.0.200.1", genuine[0]);
    for (int fd : flood) {
      if (fd >= 0) close(fd);
    }
    std::this_thread::sleep_for(200ms);
    const double after = login_ms(server.game_port(), "127.0.200.2", genuine[1]);
    state.SetIterationTime(std::max(0.001, (during + after) / 1000));
    state.counters["server_fd_limit"] = static_cast<double>(server_limit);
    state.counters["attempts"] = attempts;
    state.counters["held"] = held;
    state.counters["refused"] = refused;
    state.counters["still_connecting"] = waiting;
    state.counters["server_fds"] = server_fds;
    state.counters["login_ms"] = during;
    state.counters["login_after_freed_ms"] = after;
  }
  if (!server.running()) state.SkipWithError("server died");
}
BENCHMARK(BM_AbuseConnectionFlood)
    ->Arg(1)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

long long stored_accounts(const std::string& db, const std::string& pattern) {
  sqlite3* raw = nullptr;
  long long n = -1;
  if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM accounts WHERE account LIKE '" + pattern + "'";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(raw);
  return n;
}

// 2 000 connections, spread over `addresses` addresses, each sending a registration and closing
// at once; meanwhile a player logs in every 25 ms from an address of its own.
void BM_AbuseRegistrationFlood(benchmark::State& state) {
  const int addresses = static_cast<int>(state.range(0));
  constexpr int kFlood = 2000;
  raise_fd_limit();
  testkit::TempDir dir;
  const std::string db = dir.file("accounts.db");
  const auto genuine = testkit::seed_accounts(db, 1, "gen");
  testkit::ServerProcess server(db, dir.file("server.log"), {"--log-level", "warn"});
  for (auto _ : state) {
    std::atomic<bool> flooding{true};
    const auto t0 = Clock::now();
    std::thread flood([&] {
      for (int i = 0; i < kFlood; ++i) {
        try {
          testkit::GameClient c(server.game_port(), host(120, i % addresses));
          char name[16];
          std::snprintf(name, sizeof name, "fl%06d", i);
          c.send(std::string("0\n0\n") + name + "\npassword1");
        } catch (const std::exception&) {
        }
      }
      flooding = false;
    });
    std::vector<double> latencies;
    int unanswered = 0;
    for (int after = 0; flooding || after < 5; after += flooding ? 0 : 1) {
      const double ms = login_ms(server.game_port(), "127.0.201.1", genuine[0]);
      if (ms < 0) {
        ++unanswered;
      } else {
        latencies.push_back(ms);
      }
      std::this_thread::sleep_for(25ms);
    }
    flood.join();
    // Everything queued before this registration has been dealt with once it is answered.
    testkit::GameClient last(server.game_port(), "127.0.202.1");
    last.request("0\n0\nlastone1\npassword1", 120s);
    const double drained_s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::sort(latencies.begin(), latencies.end());
    state.SetIterationTime(drained_s);
    state.counters["addresses"] = addresses;
    state.counters["logins"] = static_cast<double>(latencies.size());
    state.counters["logins_unanswered"] = unanswered;
    state.counters["login_median_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.counters["login_max_ms"] = latencies.empty() ? 0 : latencies.back();
    state.counters["flood_stored"] = static_cast<double>(stored_accounts(db, "fl%"));
    state.counters["server_peak_rss_MiB"] = static_cast<double>(peak_rss_kib(server.pid())) / 1024;
  }
  if (!server.running()) state.SkipWithError("server died");
}
BENCHMARK(BM_AbuseRegistrationFlood)
    ->Arg(1)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Payload bytes the kernel holds for the game port, by side: what the server's sockets have not
// got out or not read yet, and the same of the clients' sockets (on a real network, the
// clients' share lies on their own machines).
struct KernelQueues {
  long long server_tx = 0;
  long long server_rx = 0;
  long long client_tx = 0;
  long long client_rx = 0;
  long long server() const { return server_tx + server_rx; }
};
KernelQueues kernel_queues(unsigned short port) {
  KernelQueues q;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, st, queues;
    f >> slot >> local >> remote >> st >> queues;
    const auto port_of = [](const std::string& a) {
      return static_cast<unsigned short>(std::stoul(a.substr(a.find(':') + 1), nullptr, 16));
    };
    const auto colon = queues.find(':');
    const long long tx = std::stoll(queues.substr(0, colon), nullptr, 16);
    const long long rx = std::stoll(queues.substr(colon + 1), nullptr, 16);
    if (port_of(local) == port) {
      q.server_tx += tx;
      q.server_rx += rx;
    }
    if (port_of(remote) == port) {
      q.client_tx += tx;
      q.client_rx += rx;
    }
  }
  return q;
}

// Pages the kernel has given to TCP, all sockets of the machine.
long long tcp_pages() {
  std::ifstream in("/proc/net/sockstat");
  for (std::string word; in >> word;) {
    if (word == "mem") {
      long long pages = 0;
      in >> pages;
      return pages;  // the first "mem" is TCP's
    }
  }
  return 0;
}

// Clients (a hundred to an address) that keep sending requests with an answer each and never
// read the answers.
void BM_AbuseSilentReaders(benchmark::State& state) {
  const int readers = static_cast<int>(state.range(0));
  raise_fd_limit();
  testkit::TempDir dir;
  testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                {"--log-level", "warn"});
  std::string requests;
  while (requests.size() < 64 * 1024) requests += server::encode_packet("0\n0\nshort\nshort");
  for (auto _ : state) {
    const long rss0 = rss_kib(server.pid());
    const long long pages0 = tcp_pages();
    std::vector<int> fds;
    for (int i = 0; i < readers; ++i) {
      fds.push_back(connect_nonblocking(host(150, i / 100), server.game_port()));
    }
    std::vector<bool> closed(fds.size(), false);
    long long peak_pages = 0, sent = 0;
    long peak_rss = 0;
    KernelQueues peak_queues;
    const auto until = Clock::now() + 4s;
    while (Clock::now() < until) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (closed[i] || fds[i] < 0) continue;
        const ssize_t n = send(fds[i], requests.data(), requests.size(), MSG_NOSIGNAL);
        if (n > 0) sent += n;
        if (n < 0 && errno != EAGAIN && errno != EINPROGRESS && errno != ENOTCONN) {
          closed[i] = true;
        }
      }
      peak_rss = std::max(peak_rss, rss_kib(server.pid()));
      peak_pages = std::max(peak_pages, tcp_pages() - pages0);
      const auto q = kernel_queues(server.game_port());
      if (q.server() > peak_queues.server()) peak_queues = q;
      std::this_thread::sleep_for(20ms);
    }
    int open = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] >= 0 && state_of(fds[i]) == State::open) ++open;
    }
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
    state.SetIterationTime(4);
    state.counters["readers"] = readers;
    state.counters["still_open"] = open;
    state.counters["requests_MiB"] = static_cast<double>(sent) / (1 << 20);
    state.counters["server_rss_peak_MiB_added"] = static_cast<double>(peak_rss - rss0) / 1024;
    state.counters["kernel_tcp_all_peak_MiB_added"] =
        static_cast<double>(peak_pages) * 4096 / (1 << 20);
    auto mib = [](long long bytes) { return static_cast<double>(bytes) / (1 << 20); };
    state.counters["kernel_server_unsent_MiB"] = mib(peak_queues.server_tx);
    state.counters["kernel_server_unread_MiB"] = mib(peak_queues.server_rx);
    state.counters["kernel_client_unsent_MiB"] = mib(peak_queues.client_tx);
    state.counters["kernel_client_unread_MiB"] = mib(peak_queues.client_rx);
  }
  if (!server.running()) state.SkipWithError("server died");
}
BENCHMARK(BM_AbuseSilentReaders)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quendrith::bench
