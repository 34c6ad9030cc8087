// Trade messages routed between 1 000 connected pairs, against a bare echo of the same packets.
//
// Each pair keeps a fixed window of lock messages in flight: a new one leaves as soon as one
// arrives. Through the server, A's message reaches B; through the echo, it comes back to A. The
// same load generator, packets and number of connections serve both runs.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "framing.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace quendrith::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPairs = 1000;
constexpr int kWindow = 8;
constexpr int kThreads = 4;
constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasure = std::chrono::seconds(2);

// One connection of the load generator, reading packets and counting them.
struct Link {
  explicit Link(asio::ip::tcp::socket s) : socket(std::move(s)) {}
  asio::ip::tcp::socket socket;
  server::PacketDecoder decoder{1 << 16};
  std::array<char, 16384> buffer{};
  std::string out;
  bool writing = false;
};

class Pair {
 public:
  Pair(std::unique_ptr<Link> a, std::unique_ptr<Link> b, std::string packet, bool echo,
       std::atomic<long>& delivered)
      : a_(std::move(a)),
        b_(std::move(b)),
        packet_(std::move(packet)),
        echo_(echo),
        delivered_(delivered) {}

  void start() {
    for (int i = 0; i < kWindow; ++i) send();
    read(echo_ ? *a_ : *b_);
    if (!echo_) read(*a_);  // keeps A's side drained (nothing comes)
  }

 private:
  void send() {
    a_->out += packet_;
    flush();
  }
  void flush() {
    if (a_->writing || a_->out.empty()) return;
    a_->writing = true;
    auto data = std::make_shared<std::string>();
    data->swap(a_->out);
    asio::async_write(a_->socket, asio::buffer(*data),
                      [this, data](std::error_code e, std::size_t) {
                        a_->writing = false;
                        if (!e) flush();
                      });
  }
  void read(Link& link) {
    link.socket.async_read_some(
        asio::buffer(link.buffer), [this, &link](std::error_code e, std::size_t n) {
          if (e) return;
          link.decoder.feed(std::string_view(link.buffer.data(), n));
          std::string_view body;
          int got = 0;
          while (link.decoder.next(body) == server::PacketDecoder::Status::packet) ++got;
          if (&link == (echo_ ? a_.get() : b_.get())) {
            delivered_.fetch_add(got, std::memory_order_relaxed);
            for (int i = 0; i < got; ++i) a_->out += packet_;
            flush();
          }
          read(link);
        });
  }

  std::unique_ptr<Link> a_, b_;
  std::string packet_;
  bool echo_;
  std::atomic<long>& delivered_;
};

// Messages per second over kMeasure, with `kPairs` pairs connected to `port`.
double run_load(unsigned short port, bool echo, const std::vector<testkit::SeedAccount>& accounts) {
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < kThreads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
  std::atomic<long> delivered{0};
  std::vector<std::unique_ptr<Pair>> pairs;
  const asio::ip::tcp::endpoint target(asio::ip::make_address("127.0.0.1"), port);
  for (int p = 0; p < kPairs; ++p) {
    auto& io = *ios[static_cast<std::size_t>(p % kThreads)];
    const auto& a = accounts[static_cast<std::size_t>(2 * p)];
    const auto& b = accounts[static_cast<std::size_t>(2 * p + 1)];
    std::unique_ptr<Link> links[2];
    for (int side = 0; side < 2; ++side) {
      asio::ip::tcp::socket s(io);
      s.connect(target);
      s.set_option(asio::ip::tcp::no_delay(true));
      if (!echo) {
        // Log in synchronously before the load starts.
        const auto& who = side == 0 ? a : b;
        asio::write(
            s, asio::buffer(server::encode_packet("0\n1\n" + who.account + "\n" + who.password)));
        server::PacketDecoder d;
        std::array<char, 256> buf{};
        std::string_view body;
        while (d.next(body) != server::PacketDecoder::Status::packet) {
          d.feed(std::string_view(buf.data(), s.read_some(asio::buffer(buf))));
        }
      }
      links[side] = std::make_unique<Link>(std::move(s));
    }
    const std::string packet = server::encode_packet("1\n5\n" + a.nickname + "\n" + b.nickname);
    pairs.push_back(
        std::make_unique<Pair>(std::move(links[0]), std::move(links[1]), packet, echo, delivered));
  }
  for (auto& p : pairs) p->start();
  std::vector<std::thread> threads;
  for (auto& io : ios) threads.emplace_back([&io] { io->run(); });
  std::this_thread::sleep_for(kWarmUp);
  const long before = delivered.load();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kMeasure);
  const long after = delivered.load();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  for (auto& io : ios) io->stop();
  for (auto& t : threads) t.join();
  pairs.clear();
  return static_cast<double>(after - before) / seconds;
}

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
      routed = run_load(server.game_port(), false, accounts);
      state.counters["server_cpu_s"] = cpu_seconds(server.pid()) - cpu0;
    }
    {
      EchoProcess echo("tcp");
      const double cpu0 = cpu_seconds(echo.pid());
      echoed = run_load(echo.port(), true, accounts);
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
