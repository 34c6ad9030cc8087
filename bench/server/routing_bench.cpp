// Trade messages routed between 1 000 connected pairs, against a bare echo of the same packets.
//
// Each pair keeps a fixed window of lock messages in flight: a new one leaves as soon as one
// arrives. Through the server, A's message reaches B; through the echo, it comes back to A. The
// same load generator, packets and number of connections serve both runs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_util.hpp"
#include "server_process.hpp"
#include "trade_load.hpp"

namespace quendrith::bench {
namespace {

void BM_TradeRoutingVsEcho(benchmark::State& state) {
  raise_fd_limit();
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), 2 * kPairs, "pair");
  for (auto _ : state) {
    double routed = 0;
    double echoed = 0;
    {
      testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                    with_load_limits_lifted({"--log-level", "warn"}));
      const double cpu0 = cpu_seconds(server.pid());
      routed = run_routing_load(server.game_port(), false, accounts);
      state.counters["server_cpu_s"] = cpu_seconds(server.pid()) - cpu0;
    }
    {
      EchoProcess echo("tcp");
      const double cpu0 = cpu_seconds(echo.pid());
      echoed = run_routing_load(echo.port(), true, accounts);
      state.counters["echo_cpu_s"] = cpu_seconds(echo.pid()) - cpu0;
    }
    state.counters["routed_msgs_per_s"] = routed;
    state.counters["echo_msgs_per_s"] = echoed;
    state.counters["ratio"] = echoed > 0 ? routed / echoed : 0;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_TradeRoutingVsEcho)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quendrith::bench
