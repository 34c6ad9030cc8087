/*
 * A single thread runs the I/O context that accepts connections, and each connection reads one
 * request head, sends one answer and closes. Metrics and health answers are produced through
 * callbacks that may fire on other threads, so they are posted back through the mailbox and
 * sockets are touched on the endpoint's thread. start() launches that thread; stop() cuts off the
 * mailbox before it ends the loop.
 */
#include "metrics/metrics_server.hpp"

#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <atomic>

#include "log.hpp"

namespace quendrith::server {
namespace {

// The limit of the input buffer; a head that fills it without ending is answered 431.
constexpr std::size_t kMaxRequestHead = 8 * 1024;

// For HEAD, Content-Length still gives the size of the body left out.
std::string response(int status, const char* reason, const std::string& type,
                     const std::string& body, bool head_only) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                     "\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (!head_only) text += body;
  return text;
}

}  // namespace

// Pending handlers own the connection through shared pointers, so it goes when the last of them
// does. Callbacks handed to other threads hold weak pointers only, which keeps its destruction,
// and the change to open_, off those threads.
class MetricsServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(MetricsServer& owner, asio::ip::tcp::socket socket)
      : owner_(owner), socket_(std::move(socket)), timer_(owner.io_), input_(kMaxRequestHead) {
    ++owner_.open_;
  }
  ~Connection() { --owner_.open_; }

  // Separate from the constructor because shared_from_this() needs an owning shared pointer first.
  void start() {
    // A request must arrive, and be answered, within this; a stuck game loop is answered 503.
    // The wait keeps the connection alive while the other threads answer.
    timer_.expires_after(std::chrono::seconds(5));
    timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
      // close() cancels the timer, which ends up here.
      if (error) return;
      if (self->reading_) {
        self->close();
      } else {
        self->write(503, "Service Unavailable", "the server did not answer in time\n");
      }
    });
    asio::async_read_until(
        socket_, input_, "\r\n\r\n",
        [self = shared_from_this()](const std::error_code& e, std::size_t) { self->on_head(e); });
  }

 private:
  void on_head(const std::error_code& error) {
    // From here on the timer answers 503 instead of just closing.
    reading_ = false;
    if (error) {
      // async_read_until reports not_found when the buffer is full and holds no delimiter.
      if (error == asio::error::not_found) return write(431, "Request Header Fields Too Large", "");
      return close();
    }
    std::string line(asio::buffers_begin(input_.data()), asio::buffers_end(input_.data()));
    line = line.substr(0, line.find("\r\n"));
    const auto first = line.find(' ');
    // Without a first space, first + 1 wraps to 0 and this search fails too; the check below
    // catches both.
    const auto second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      return write(400, "Bad Request", "");
    }
    const std::string method = line.substr(0, first);
    // In "GET /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16, so 12 characters are taken, and
    // cutting the query leaves "/metrics".
    std::string target = line.substr(first + 1, second - first - 1);
    target = target.substr(0, target.find('?'));
    // Set before the method check, so that every later answer to a HEAD request goes without its
    // body.
    head_only_ = method == "HEAD";
    if (method != "GET" && method != "HEAD") return write(405, "Method Not Allowed", "");
    if (target == "/metrics") {
      // The mailbox is shared, so the callback may outlive both connection and server. The text is
      // rendered only if the connection still exists.
      owner_.gather_(
          [mail = owner_.mailbox_, weak = weak_from_this()](std::function<std::string()> render) {
            deliver(*mail, [weak, render = std::move(render)] {
              if (const auto self = weak.lock()) {
                self->write(200, "OK", render(), "text/plain; version=0.0.4; charset=utf-8");
              }
            });
          });
    } else if (target == "/health") {
      owner_.probe_([mail = owner_.mailbox_, weak = weak_from_this()] {
        deliver(*mail, [weak] {
          if (const auto self = weak.lock()) self->write(200, "OK", "ok\n");
        });
      });
    } else {
      write(404, "Not Found", "");
    }
  }

  void write(int status, const char* reason, const std::string& body,
             const std::string& type = "text/plain; charset=utf-8") {
    // The first answer wins: metrics arriving after the 503 are dropped, and so is a 503 after the
    // metrics.
    if (written_) return;
    written_ = true;
    // Kept in a member because async_write refers to these bytes until its handler runs.
    output_ = response(status, reason, type, body, head_only_);
    asio::async_write(
        socket_, asio::buffer(output_),
        [self = shared_from_this()](const std::error_code&, std::size_t) { self->close(); });
  }

  void close() {
    std::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // Frees the timer's hold on the connection, which would otherwise last the full five seconds.
    timer_.cancel();
  }

  template <typename Handler>
  static void deliver(Mailbox& mail, Handler handler) {
    // Held across the post, so stop() cannot retire the context between the test and its use.
    std::lock_guard lock(mail.mutex);
    if (mail.io) asio::post(*mail.io, std::move(handler));
  }

  MetricsServer& owner_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  asio::streambuf input_;
  std::string output_;
  bool reading_ = true;
  bool written_ = false;
  bool head_only_ = false;
};

MetricsServer::MetricsServer(const asio::ip::tcp::endpoint& listen, Gather gather, Probe probe)
    : acceptor_(io_), gather_(std::move(gather)), probe_(std::move(probe)) {
  acceptor_.open(listen.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(listen);
  acceptor_.listen();
  // Read back from the socket, since a requested port of 0 lets the system choose one.
  port_ = acceptor_.local_endpoint().port();
  mailbox_->io = &io_;
}

MetricsServer::~MetricsServer() {
  stop();
}

void MetricsServer::start() {
  // Queued before the thread starts: run() returns at once when it has no work.
  accept();
  thread_ = std::thread([this] { io_.run(); });
}

// May be called again, as the destructor does. It must not run on the endpoint's own thread, which
// it joins; the acceptor is closed only after that thread has ended.
void MetricsServer::stop() {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->io = nullptr;
  }
  io_.stop();
  if (thread_.joinable()) thread_.join();
  std::error_code ignored;
  acceptor_.close(ignored);
}

void MetricsServer::accept() {
  acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (!error) {
      // A refused socket gets no reply; it closes as the handler's parameter is destroyed.
      if (open_ >= kMaxConnections) {
        log_debug("metrics: " + std::to_string(open_) + " requests under way; one more refused");
      } else {
        std::make_shared<Connection>(*this, std::move(socket))->start();
      }
    }
    if (acceptor_.is_open()) accept();
  });
}

}  // namespace quendrith::server
