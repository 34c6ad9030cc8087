// Sign-ins a second with every core hashing at once, as when thousands sign in together:
// libsodium's own hashing (which maps, faults in and unmaps its 64 MiB every time) against the
// server's (the reference library in memory each hashing thread keeps, and a registration's hash
// remembered for the login that follows), at the cost the server stores with, on as many threads
// as the server's default, in one run. A new player registers and logs in; a returning one only
// logs in.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "password.hpp"

namespace quendrith::bench {
namespace {

const std::string kPassword = "口令1234";

// Runs of `each` sign-ins a second over `threads` hashing threads.
template <class SignIn>
double per_second(unsigned threads, int each, SignIn sign_in) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      server::ReusedHashMemory memory;  // as the server's hashing threads; libsodium ignores it
      for (int i = 0; i < each; ++i) sign_in();
    });
  }
  for (auto& w : workers) w.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return threads * each / seconds;
}

void BM_SignInsAllAtOnce(benchmark::State& state) {
  server::init_crypto();
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const int each = static_cast<int>(state.range(0));
  const auto cost = server::HashCost::interactive();
  char made[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(made, kPassword.data(), kPassword.size(), cost.ops, cost.mem_bytes) != 0) {
    state.SkipWithError("cannot hash");
    return;
  }
  const std::string stored = made;  // a returning player's, made by libsodium as before
  std::atomic<int> failed{0};
  auto sodium_hash = [&] {
    char out[crypto_pwhash_STRBYTES];
    failed +=
        crypto_pwhash_str(out, kPassword.data(), kPassword.size(), cost.ops, cost.mem_bytes) != 0;
    return std::string(out);
  };
  auto sodium_verify = [&](const std::string& hash) {
    failed += crypto_pwhash_str_verify(hash.c_str(), kPassword.data(), kPassword.size()) != 0;
  };
  auto server_verify = [&](const std::string& hash) {
    failed += !server::verify_password(hash, kPassword);
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double sodium_new = per_second(threads, each, [&] { sodium_verify(sodium_hash()); });
    const double sodium_login = per_second(threads, each, [&] { sodium_verify(stored); });
    const double server_new = per_second(threads, each, [&] {
      const auto hash = server::hash_password(kPassword, cost);
      if (!hash) {
        ++failed;
        return;
      }
      server_verify(*hash);
    });
    const double server_login = per_second(threads, each, [&] { server_verify(stored); });
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["threads"] = threads;
    state.counters["libsodium_new_per_s"] = sodium_new;
    state.counters["server_new_per_s"] = server_new;
    state.counters["new_ratio"] = server_new / sodium_new;
    state.counters["libsodium_login_per_s"] = sodium_login;
    state.counters["server_login_per_s"] = server_login;
    state.counters["login_ratio"] = server_login / sodium_login;
  }
  if (failed > 0) state.SkipWithError("a hash or a verification failed");
}
BENCHMARK(BM_SignInsAllAtOnce)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quendrith::bench
