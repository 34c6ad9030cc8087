// How many logged-in idle connections the server holds, and what they cost it.
#include <benchmark/benchmark.h>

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

void BM_IdleLoggedInConnections(benchmark::State& state) {
  const int wanted = static_cast<int>(state.range(0));
  const long fd_limit = raise_fd_limit();
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), wanted, "idle");
  testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                with_load_limits_lifted({"--log-level", "warn"}));
  const long rss_before = rss_kib(server.pid());

  for (auto _ : state) {
    std::vector<testkit::GameClient> clients;
    clients.reserve(static_cast<std::size_t>(wanted));
    const auto t0 = Clock::now();
    std::string failure;
    try {
      for (int i = 0; i < wanted; ++i) {
        // Ten players to an address, as many homes with a few players each would be.
        clients.emplace_back(server.game_port(), "127.1." + std::to_string(i / 2500) + "." +
                                                     std::to_string(1 + (i / 10) % 250));
        const auto& a = accounts[static_cast<std::size_t>(i)];
        clients.back().send("0\n1\n" + a.account + "\n" + a.password);
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    int logged_in = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].receive(std::chrono::seconds(30)) == "0\n5\n" + accounts[i].nickname) {
        ++logged_in;
      }
    }
    const double login_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(login_seconds);

    // Idle a while, then check that the connections still work: every 100th one asks the next
    // for a trade (the server passes other trade messages only inside an open trade).
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int alive = 0;
    int probes = 0;
    for (std::size_t i = 0; i + 1 < clients.size(); i += 100) {
      ++probes;
      clients[i].send("1\n0\n" + accounts[i].nickname + "\n" + accounts[i + 1].nickname);
      if (clients[i + 1].receive(std::chrono::seconds(5))) ++alive;
    }
    state.counters["connections"] = static_cast<double>(clients.size());
    state.counters["logged_in"] = logged_in;
    state.counters["probes_ok"] = probes > 0 ? static_cast<double>(alive) / probes : 0;
    state.counters["logins_per_s"] = logged_in / login_seconds;
    const long rss = rss_kib(server.pid());
    state.counters["server_rss_MiB"] = static_cast<double>(rss) / 1024.0;
    state.counters["server_KiB_per_conn"] =
        logged_in > 0 ? static_cast<double>(rss - rss_before) / logged_in : 0;
    state.counters["fd_limit"] = static_cast<double>(fd_limit);
    if (!failure.empty())
      state.SetLabel("stopped at " + std::to_string(clients.size()) + ": " + failure);
  }
  if (!server.running()) state.SkipWithError("server died");
}
BENCHMARK(BM_IdleLoggedInConnections)
    ->Arg(10000)
    ->Arg(19900)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quendrith::bench
