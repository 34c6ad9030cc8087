/*
 * Generates trade traffic over pairs of connections and measures how fast it is delivered.
 * run_routing_load sets the pairs up with blocking calls, starts them and hands them to the client
 * threads. From there each Pair sustains itself: a read counts the packets that arrived and queues
 * as many new ones. Pairs on different threads share only the delivery counter, whose growth after
 * the warm-up gives the result.
 */
#include "trade_load.hpp"

#include <atomic>
#include <memory>
#include <thread>

namespace quendrith::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindow = 8;

// The callbacks hold raw pointers to the pair and its links, so it must outlive every handler that
// runs. No locks are needed, as one thread runs its io_context.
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
    // The first send starts a write; the other seven gather in `out` and leave together in the
    // next.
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
    // Asio forbids overlapping async_write calls on one stream, so bytes queued meanwhile wait for
    // the completion handler to flush them.
    if (a_->writing || a_->out.empty()) return;
    a_->writing = true;
    // The handler's copy of this pointer keeps the bytes alive until the write ends.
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
            // Refills the window: if one read completes 3 packets, 3 new ones are queued.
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

}  // namespace

asio::ip::tcp::socket connect(asio::io_context& io, unsigned short port,
                              const testkit::SeedAccount* who) {
  asio::ip::tcp::socket s(io);
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  s.set_option(asio::ip::tcp::no_delay(true));
  if (who) {
    asio::write(
        s, asio::buffer(server::encode_packet("0\n1\n" + who->account + "\n" + who->password)));
    server::PacketDecoder d;
    read_message(s, d);
  }
  return s;
}

// Bytes past the first packet stay in `decoder`, so later reads of the same socket must use it
// too. A closed connection makes read_some throw.
std::string read_message(asio::ip::tcp::socket& s, server::PacketDecoder& decoder) {
  std::array<char, 256> buf{};
  std::string_view body;
  while (decoder.next(body) != server::PacketDecoder::Status::packet) {
    decoder.feed(std::string_view(buf.data(), s.read_some(asio::buffer(buf))));
  }
  return std::string(body);
}

double run_routing_load(unsigned short port, bool echo,
                        const std::vector<testkit::SeedAccount>& accounts) {
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int t = 0; t < kLoadThreads; ++t) ios.push_back(std::make_unique<asio::io_context>(1));
  std::atomic<long> delivered{0};
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int p = 0; p < kPairs; ++p) {
    // Pairs 0, 4, 8 and so on share the first io_context.
    auto& io = *ios[static_cast<std::size_t>(p % kLoadThreads)];
    const auto& a = accounts[static_cast<std::size_t>(2 * p)];
    const auto& b = accounts[static_cast<std::size_t>(2 * p + 1)];
    std::unique_ptr<Link> links[2];
    for (int side = 0; side < 2; ++side) {
      links[side] = std::make_unique<Link>(connect(io, port, echo ? nullptr : side ? &b : &a));
    }
    if (!echo) {
      // Lock messages pass only inside an open trade.
      Link& la = *links[0];
      Link& lb = *links[1];
      asio::write(la.socket,
                  asio::buffer(server::encode_packet("1\n0\n" + a.nickname + "\n" + b.nickname)));
      read_message(lb.socket, lb.decoder);
      asio::write(lb.socket,
                  asio::buffer(server::encode_packet("1\n1\n" + a.nickname + "\n" + b.nickname)));
      read_message(la.socket, la.decoder);
    }
    const std::string packet = server::encode_packet("1\n5\n" + a.nickname + "\n" + b.nickname);
    pairs.push_back(
        std::make_unique<Pair>(std::move(links[0]), std::move(links[1]), packet, echo, delivered));
  }
  // Started before the threads, because run() returns at once on an io_context without work.
  for (auto& p : pairs) p->start();
  std::vector<std::thread> threads;
  for (auto& io : ios) threads.emplace_back([&io] { io->run(); });
  std::this_thread::sleep_for(kWarmUp);
  const long before = delivered.load();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kMeasure);
  const long after = delivered.load();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // Pending reads would keep run() going, so stop() ends it; the pairs go only after the joins,
  // when no handler can run.
  for (auto& io : ios) io->stop();
  for (auto& t : threads) t.join();
  pairs.clear();
  return static_cast<double>(after - before) / seconds;
}

}  // namespace quendrith::bench
