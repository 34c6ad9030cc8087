// Whole trade sessions through the game server with 1 000 pairs at once, against the bare
// routing of trade messages measured on the same server in the same run.
//
// A session is what two clients send from the request to the commit: A asks, B accepts, A puts
// an item in and locks, B locks, A confirms, B confirms, and the server sends both the commit.
// That is 7 messages in and 9 out, in 5 hops one after the other; A asks again as soon as its
// commit arrives. The routing figure is run_routing_load: lock messages inside open trades,
// 8 in flight per pair.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench_util.hpp"
#include "protocol/fields.hpp"
#include "server_process.hpp"
#include "trade_load.hpp"
#include "trade_table.hpp"

namespace quendrith::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDeliveriesPerSession = 9;

std::string packet(std::string_view kind, const std::string& own, const std::string& other,
                   std::string_view extra = "") {
  std::string body = "1\n" + std::string(kind) + "\n" + own + "\n" + other;
  if (!extra.empty()) body += "\n" + std::string(extra);
  return server::encode_packet(body);
}

class SessionPair {
 public:
  SessionPair(std::unique_ptr<Link> a, std::unique_ptr<Link> b, const std::string& A,
              const std::string& B, std::atomic<long>& sessions)
      : a_(std::move(a)),
        b_(std::move(b)),
        request_(packet("0", A, B)),
        accept_(packet("1", A, B)),
        offer_and_lock_(packet("3", A, B, "0") + packet("5", A, B)),
        confirm_a_(packet("7", A, B)),
        lock_b_(packet("5", B, A)),
        confirm_b_(packet("7", B, A)),
        sessions_(sessions) {}

  void start() {
    send(*a_, request_);
    read(*a_);
    read(*b_);
  }

 private:
  // What each side does on each message, as a client would.
  void on_message(Link& link, char kind) {
    if (&link == b_.get()) {
      if (kind == '0') send(*b_, accept_);
      if (kind == '5') send(*b_, lock_b_);
      if (kind == '7') send(*b_, confirm_b_);
      return;
    }
    if (kind == '1') send(*a_, offer_and_lock_);
    if (kind == '5') send(*a_, confirm_a_);
    if (kind == '9') {
      sessions_.fetch_add(1, std::memory_order_relaxed);
      send(*a_, request_);
    }
  }
  void send(Link& link, const std::string& bytes) {
    link.out += bytes;
    flush(link);
  }
  void flush(Link& link) {
    if (link.writing || link.out.empty()) return;
    link.writing = true;
    auto data = std::make_shared<std::string>();
    data->swap(link.out);
    asio::async_write(link.socket, asio::buffer(*data),
                      [this, &link, data](std::error_code e, std::size_t) {
                        link.writing = false;
                        if (!e) flush(link);
                      });
  }
  void read(Link& link) {
    link.socket.async_read_some(
        asio::buffer(link.buffer), [this, &link](std::error_code e, std::size_t n) {
          if (e) return;
          link.decoder.feed(std::string_view(link.buffer.data(), n));
          std::string_view body;
          while (link.decoder.next(body) == server::PacketDecoder::Status::packet) {
            if (body.size() > 3 && body[0] == '1' && body[1] == '\n' && body[3] == '\n') {
              on_message(link, body[2]);
            }
          }
          read(link);
        });
  }

  std::unique_ptr<Link> a_, b_;
  std::string request_, accept_, offer_and_lock_, confirm_a_, lock_b_, confirm_b_;
  std::atomic<long>& sessions_;
};

// Sessions completed per second over kMeasure.
double run_session_load(unsigned short port, const std::vector<testkit::SeedAccount>& accounts) {
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < kLoadThreads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
  std::atomic<long> sessions{0};
  std::vector<std::unique_ptr<SessionPair>> pairs;
  for (int p = 0; p < kPairs; ++p) {
    auto& io = *ios[static_cast<std::size_t>(p % kLoadThreads)];
    const auto& a = accounts[static_cast<std::size_t>(2 * p)];
    const auto& b = accounts[static_cast<std::size_t>(2 * p + 1)];
    auto la = std::make_unique<Link>(connect(io, port, &a));
    auto lb = std::make_unique<Link>(connect(io, port, &b));
    pairs.push_back(std::make_unique<SessionPair>(std::move(la), std::move(lb), a.nickname,
                                                  b.nickname, sessions));
  }
  for (auto& p : pairs) p->start();
  std::vector<std::thread> threads;
  for (auto& io : ios) threads.emplace_back([&io] { io->run(); });
  std::this_thread::sleep_for(kWarmUp);
  const long before = sessions.load();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kMeasure);
  const long after = sessions.load();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  for (auto& io : ios) io->stop();
  for (auto& t : threads) t.join();
  pairs.clear();
  return static_cast<double>(after - before) / seconds;
}

void BM_TradeSessionsVsRouting(benchmark::State& state) {
  raise_fd_limit();
  testkit::TempDir dir;
  const auto accounts = testkit::seed_accounts(dir.file("accounts.db"), 2 * kPairs, "pair");
  for (auto _ : state) {
    testkit::ServerProcess server(dir.file("accounts.db"), dir.file("server.log"),
                                  with_load_limits_lifted({"--log-level", "warn"}));
    double cpu0 = cpu_seconds(server.pid());
    const double routed = run_routing_load(server.game_port(), false, accounts);
    state.counters["routing_cpu_s"] = cpu_seconds(server.pid()) - cpu0;
    cpu0 = cpu_seconds(server.pid());
    const double sessions = run_session_load(server.game_port(), accounts);
    state.counters["sessions_cpu_s"] = cpu_seconds(server.pid()) - cpu0;

    state.counters["routed_msgs_per_s"] = routed;
    state.counters["sessions_per_s"] = sessions;
    state.counters["session_msgs_per_s"] = sessions * kDeliveriesPerSession;
    // Messages out of the server per second, sessions against bare routing.
    state.counters["ratio"] = routed > 0 ? sessions * kDeliveriesPerSession / routed : 0;
    // What one session costs in routed messages.
    state.counters["routed_msgs_per_session"] = sessions > 0 ? routed / sessions : 0;
    state.SetIterationTime(2.0 * std::chrono::duration<double>(kWarmUp + kMeasure).count());
  }
}
BENCHMARK(BM_TradeSessionsVsRouting)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same sessions through the trade table alone, without sockets: what the bookkeeping costs.
void BM_TradeTableSessions(benchmark::State& state) {
  // Every player's stored character owns one of item 0, the one offered.
  server::TradeTable table({.item_count = 30}, [](std::string_view, int id) { return id == 0; });
  const server::TradeTable::Online everyone = [](std::string_view) { return true; };
  struct Message {
    int side;  // 0: A sends, 1: B sends
    std::string body;
  };
  std::vector<std::vector<Message>> sessions;
  for (int p = 0; p < kPairs; ++p) {
    const std::string A = "pairA" + std::to_string(p), B = "pairB" + std::to_string(p);
    sessions.push_back({{0, "1\n0\n" + A + "\n" + B},
                        {1, "1\n1\n" + A + "\n" + B},
                        {0, "1\n3\n" + A + "\n" + B + "\n0"},
                        {0, "1\n5\n" + A + "\n" + B},
                        {1, "1\n5\n" + B + "\n" + A},
                        {0, "1\n7\n" + A + "\n" + B},
                        {1, "1\n7\n" + B + "\n" + A}});
  }
  std::vector<std::string> names;
  for (int p = 0; p < kPairs; ++p) {
    names.push_back("pairA" + std::to_string(p));
    names.push_back("pairB" + std::to_string(p));
  }
  std::size_t next = 0, delivered = 0;
  for (auto _ : state) {
    const std::size_t p = next++ % sessions.size();
    for (const auto& m : sessions[p]) {
      const auto fields = q::protocol::SplitFields(m.body);
      const auto result =
          table.handle(names[2 * p + static_cast<std::size_t>(m.side)], fields, everyone);
      // A commit is told to both by the server, after it has stored it.
      delivered += result.deliveries.size() + (result.commit ? 2 : 0);
    }
  }
  if (delivered != static_cast<std::size_t>(state.iterations()) * kDeliveriesPerSession) {
    state.SkipWithError("no commit");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TradeTableSessions);

}  // namespace
}  // namespace quendrith::bench
