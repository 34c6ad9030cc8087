// The metrics endpoint: a small HTTP server on a loopback address, on a thread of its own.
// GET /metrics answers the Prometheus text that `gather` hands back; GET /health answers 200
// once `probe` has seen the server's loops turn, 503 if they have not within two seconds.
// Nothing else is served.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quendrith::server {

class MetricsServer {
 public:
  // Either may be called from any thread, once. `render` makes the text on the endpoint's own
  // thread, so that the loops that answer spend no time on it.
  using Answer = std::function<void(std::function<std::string()> render)>;
  using Gather = std::function<void(Answer answer)>;
  using Alive = std::function<void()>;
  using Probe = std::function<void(Alive alive)>;

  static constexpr std::size_t kMaxConnections = 16;

  // Binds at once (throws std::system_error).
  MetricsServer(const asio::ip::tcp::endpoint& listen, Gather gather, Probe probe);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  unsigned short port() const { return port_; }
  void start();
  void stop();

 private:
  class Connection;
  // What the answers from other threads reach this server's I/O context through; they hold no
  // connection (its socket belongs to this context), and once the server stops, they are dropped.
  struct Mailbox {
    std::mutex mutex;
    asio::io_context* io = nullptr;
  };
  void accept();

  std::size_t open_ = 0;  // before the context, whose end destroys the last connections
  asio::io_context io_{1};
  asio::ip::tcp::acceptor acceptor_;
  Gather gather_;
  Probe probe_;
  unsigned short port_ = 0;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  std::thread thread_;
};

}  // namespace quendrith::server
