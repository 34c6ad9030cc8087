#include "bench_util.hpp"

#include <sys/resource.h>
#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "process_figures.hpp"

namespace quendrith::bench {

std::vector<std::string> with_load_limits_lifted(std::vector<std::string> args) {
  args.insert(args.end(), {"--max-connections-per-address", "0", "--hash-jobs-per-address", "0",
                           "--hash-queue", "1000000", "--trade-rate", "0"});
  return args;
}

long raise_fd_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  // Read back so that the result is the limit really in force, even if the call to raise it was
  // refused.
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}

double cpu_seconds(pid_t pid) {
  return testkit::figures_of(pid).cpu_s;
}

long rss_kib(pid_t pid) {
  return testkit::figures_of(pid).rss_kib;
}

long peak_rss_kib(pid_t pid) {
  return testkit::figures_of(pid).peak_kib;
}

EchoProcess::EchoProcess(const std::string& kind)
    : child_({"/proc/self/exe", "--serve-echo=" + kind}, testkit::ChildProcess::Options{}) {
  if (const auto port =
          testkit::value_of(child_.read_until({"port"}, std::chrono::seconds(5)), "port")) {
    port_ = static_cast<unsigned short>(std::stoul(*port));
  }
  child_.stop_reading();
  if (port_ == 0) throw std::runtime_error("echo server did not start");
}

namespace {

// Writes back whatever each connection sends, as soon as it arrives.
class TcpEcho : public std::enable_shared_from_this<TcpEcho> {
 public:
  explicit TcpEcho(asio::ip::tcp::socket s) : socket_(std::move(s)) {
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  // Must be called on an object already held by a shared_ptr. Each handler holds a reference, so
  // the connection lives while an operation is pending and closes when an error or end of stream
  // starts no new one. The next read waits for the write to finish, so the single buffer is never
  // overwritten while being sent.
  void read() {
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](std::error_code e, std::size_t n) {
                              if (e) return;
                              asio::async_write(self->socket_, asio::buffer(self->buffer_, n),
                                                [self](std::error_code e2, std::size_t) {
                                                  if (!e2) self->read();
                                                });
                            });
  }

 private:
  asio::ip::tcp::socket socket_;
  std::array<char, 16384> buffer_{};
};

[[noreturn]] void serve_tcp() {
  asio::io_context io(1);
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  std::printf("port %u\n", acceptor.local_endpoint().port());
  std::fflush(stdout);
  std::function<void()> accept = [&] {
    acceptor.async_accept([&](std::error_code e, asio::ip::tcp::socket s) {
      if (!e) std::make_shared<TcpEcho>(std::move(s))->read();
      accept();
    });
  };
  accept();
  io.run();
  std::exit(0);
}

[[noreturn]] void serve_udp() {
  asio::io_context io(1);
  asio::ip::udp::socket socket(io, {asio::ip::make_address("127.0.0.1"), 0});
  socket.set_option(asio::socket_base::receive_buffer_size(4 << 20));
  std::printf("port %u\n", socket.local_endpoint().port());
  std::fflush(stdout);
  std::array<char, 2048> buffer{};
  asio::ip::udp::endpoint from;
  for (;;) {
    std::error_code e;
    const std::size_t n = socket.receive_from(asio::buffer(buffer), from, 0, e);
    if (!e) socket.send_to(asio::buffer(buffer.data(), n), from, 0, e);
  }
}

}  // namespace

void serve_echo_if_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--serve-echo=tcp") serve_tcp();
    if (arg == "--serve-echo=udp") serve_udp();
  }
}

}  // namespace quendrith::bench
