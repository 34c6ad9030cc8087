#include "bench_util.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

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
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {
long status_kib(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}
}  // namespace

long rss_kib(pid_t pid) {
  return status_kib(pid, "VmRSS:");
}

long peak_rss_kib(pid_t pid) {
  return status_kib(pid, "VmHWM:");
}

EchoProcess::EchoProcess(const std::string& kind) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    const std::string arg = "--serve-echo=" + kind;
    execl("/proc/self/exe", "echo-server", arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buffer[64] = {};
  pollfd p{out[0], POLLIN, 0};
  if (poll(&p, 1, 5000) > 0 && read(out[0], buffer, sizeof buffer - 1) > 0) {
    port_ = static_cast<unsigned short>(std::atoi(buffer));
  }
  close(out[0]);
  if (port_ == 0) throw std::runtime_error("echo server did not start");
}

EchoProcess::~EchoProcess() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

// Writes back whatever each connection sends, as soon as it arrives.
class TcpEcho : public std::enable_shared_from_this<TcpEcho> {
 public:
  explicit TcpEcho(asio::ip::tcp::socket s) : socket_(std::move(s)) {
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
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
  std::printf("%u\n", acceptor.local_endpoint().port());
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
  std::printf("%u\n", socket.local_endpoint().port());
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
