// Password hashes a second with every core hashing at once, as when thousands sign in together:
// libsodium's own hashing (which maps, faults in and unmaps its 64 MiB every time) against the
// server's (the reference library in memory each hashing thread keeps), at the cost the server
// stores with, on as many threads as the server's default, in one run.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <thread>
#include <vector>

#include "password.hpp"

namespace quendrith::bench {
namespace {

// Hashes a second over `threads` threads doing `each` hashes apiece.
template <class Hash>
double hashes_per_second(unsigned threads, int each, Hash hash) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      server::ReusedHashMemory memory;  // only the server's hashing uses it
      for (int i = 0; i < each; ++i) hash();
    });
  }
  for (auto& w : workers) w.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return threads * each / seconds;
}

void BM_HashesAllAtOnce(benchmark::State& state) {
  server::init_crypto();
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const int each = static_cast<int>(state.range(0));
  const auto cost = server::HashCost::interactive();
  bool failed = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double sodium = hashes_per_second(threads, each, [&] {
      char out[crypto_pwhash_STRBYTES];
      failed |= crypto_pwhash_str(out, "口令", 6, cost.ops, cost.mem_bytes) != 0;
    });
    const double reused = hashes_per_second(
        threads, each, [&] { failed |= !server::hash_password("口令", cost).has_value(); });
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["threads"] = threads;
    state.counters["libsodium_hashes_per_s"] = sodium;
    state.counters["server_hashes_per_s"] = reused;
    state.counters["ratio"] = reused / sodium;
    // A new player's sign-in hashes twice (registration, then login); a returning one once.
    state.counters["server_new_sign_ins_per_s"] = reused / 2;
    state.counters["libsodium_new_sign_ins_per_s"] = sodium / 2;
  }
  if (failed) state.SkipWithError("a hash failed");
}
BENCHMARK(BM_HashesAllAtOnce)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quendrith::bench
