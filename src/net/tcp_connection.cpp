#include "net/tcp_connection.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <atomic>
#include <deque>
#include <thread>

#include "engine/services/log.hpp"
#include "net/message.hpp"

namespace q {

using asio::ip::tcp;

struct TcpConnection::Impl {
  explicit Impl(MessageHandler handler) : onMessage(std::move(handler)) {}

  // Declared first so that it outlives the socket and the resolver.
  asio::io_context io;
  // Keeps io.run() from returning while no operation is pending, such as before the first post;
  // Close releases it.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::socket socket{io};
  tcp::resolver resolver{io};
  std::thread thread;
  std::atomic<State> state{State::Idle};
  // Set before the thread starts, so the socket thread can read it without a lock.
  std::string peer;  // "host:port", for the log
  MessageHandler onMessage;

  // Used on the socket thread only.
  Message message;
  // A deque, because adding or erasing at the back leaves the front packet in place while a write
  // is using its bytes.
  std::deque<std::vector<std::uint8_t>> writes;
  // True while a write is outstanding; the front of `writes` then belongs to it.
  bool writing = false;

  void StartConnect(const std::string& host, int port);
  void Connected(const asio::error_code& ec);
  void ReceiveMessage();
  void ReceiveCallback(const asio::error_code& ec, std::size_t n);
  void QueueWrite(std::vector<std::uint8_t> packet);
  void WriteNext();
  void DropWrites();
  void NoticeADeadPeer();
  void Shutdown();
};

// A server that vanishes without closing (its host or the network gone) sends no end of stream:
// keep-alive probes on an idle link, and a limit on unacknowledged writes, end the link within
// about half a minute instead of the system's hours.
void TcpConnection::Impl::NoticeADeadPeer() {
  asio::error_code ignored;
  socket.set_option(asio::socket_base::keep_alive(true), ignored);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
  const int fd = socket.native_handle();
  const int idle = 10, interval = 5, probes = 3;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
#ifdef TCP_USER_TIMEOUT
  const unsigned int unacknowledgedMs = 25000;
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs,
               sizeof unacknowledgedMs);
#endif
}

void TcpConnection::Impl::StartConnect(const std::string& host, int port) {
  if (state != State::Connecting) return;
  asio::error_code ec;
  // A dotted address is connected to directly; an error here only means that the host is a name to
  // resolve.
  const auto address = asio::ip::make_address_v4(host, ec);
  if (!ec) {
    socket.async_connect(tcp::endpoint(address, static_cast<unsigned short>(port)),
                         [this](const asio::error_code& e) { Connected(e); });
    return;
  }
  // A name: looked up here, off the main thread, IPv4 only.
  resolver.async_resolve(
      tcp::v4(), host, std::to_string(port),
      [this](const asio::error_code& e, const tcp::resolver::results_type& results) {
        if (e) {
          Connected(e);
          return;
        }
        // Tries the resolved addresses in turn and reports once, when one connects or none is
        // left.
        asio::async_connect(
            socket, results,
            [this](const asio::error_code& e2, const tcp::endpoint&) { Connected(e2); });
      });
}

void TcpConnection::Impl::Connected(const asio::error_code& ec) {
  if (state != State::Connecting) return;
  if (ec) {
    state = State::Failed;
    Log::Warning("连接服务器失败：" + peer + "，" + ec.message());
    DropWrites();
    return;
  }
  asio::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);  // small messages go out at once
  NoticeADeadPeer();
  // The completions run on this thread, so none sees the state before it is set below.
  ReceiveMessage();
  Log::Info("连接服务器成功。");
  state = State::Connected;
  WriteNext();
}

void TcpConnection::Impl::ReceiveMessage() {
  // There is room here: complete packets have been cut out, and an incomplete one is smaller than
  // the buffer. A read into no space would return 0 bytes and be taken for a disconnect.
  const auto space = message.FreeSpace();
  socket.async_read_some(
      asio::buffer(space.data(), space.size()),
      [this](const asio::error_code& ec, std::size_t n) { ReceiveCallback(ec, n); });
}

void TcpConnection::Impl::ReceiveCallback(const asio::error_code& ec, std::size_t n) {
  if (state != State::Connected || ec == asio::error::operation_aborted) return;
  if (ec || n == 0) {
    if (ec && ec != asio::error::eof) Log::Warning("接收消息出错：" + ec.message());
    Log::Info("服务器断开连接了，IP：" + peer);
    state = State::Disconnected;
    DropWrites();
    return;
  }
  message.AddIndex(static_cast<std::int32_t>(n));
  while (auto& fields = message.AnalyzeMessage()) onMessage(std::move(*fields));
  if (message.corrupt()) {
    // Nothing after a bad length prefix can be framed again: end the link.
    state = State::Disconnected;
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    DropWrites();
    Log::Error("已断开与服务器的连接，IP：" + peer);
    return;
  }
  ReceiveMessage();  // exactly one receive outstanding
}

void TcpConnection::Impl::QueueWrite(std::vector<std::uint8_t> packet) {
  const State s = state;
  // Checked again here, since the link may have ended between Send's check and this posted call.
  if (s != State::Connecting && s != State::Connected) {
    Log::Warning("未连接服务器，消息未发送。");
    return;
  }
  writes.push_back(std::move(packet));
  if (s == State::Connected) WriteNext();
}

void TcpConnection::Impl::WriteNext() {
  // One write at a time: async_write may send a packet in several pieces, and a second one started
  // meanwhile could mix its bytes in.
  if (writing || writes.empty() || state != State::Connected) return;
  writing = true;
  asio::async_write(socket, asio::buffer(writes.front()),
                    [this](const asio::error_code& ec, std::size_t) {
                      writing = false;
                      writes.pop_front();  // the packet just written, or given up
                      if (ec == asio::error::operation_aborted) return;
                      if (ec) {
                        Log::Warning("发送消息失败：" + ec.message());
                        DropWrites();
                        return;
                      }
                      WriteNext();
                    });
}

void TcpConnection::Impl::DropWrites() {
  // A packet being written stays until its completion takes it off: the write still uses it.
  const std::size_t inFlight = writing ? 1 : 0;
  if (writes.size() <= inFlight) return;
  Log::Warning("未连接服务器，" + std::to_string(writes.size() - inFlight) + "条消息未发送。");
  writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(inFlight), writes.end());
}

void TcpConnection::Impl::Shutdown() {
  // Set first, so that a handler that still runs finds the link closed and does nothing.
  state = State::Closed;
  asio::error_code ignored;
  resolver.cancel();
  if (socket.is_open()) {
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }
  io.stop();  // what is still queued goes with the connection
}

TcpConnection::TcpConnection(MessageHandler onMessage)
    : impl_(std::make_unique<Impl>(std::move(onMessage))) {}

TcpConnection::~TcpConnection() {
  Close();
}

void TcpConnection::Connect(const std::string& host, int port) {
  Impl& m = *impl_;
  State expected = State::Idle;
  // Only a call that finds the state Idle goes on; a second Connect, or one after Close, does
  // nothing.
  if (!m.state.compare_exchange_strong(expected, State::Connecting)) return;
  m.peer = host + ":" + std::to_string(port);
  // Checked before the port is narrowed to 16 bits. No thread has been started yet, so Close has
  // nothing to join.
  if (port < 1 || port > 65535) {
    m.state = State::Failed;
    Log::Error("服务器端口不合法：" + m.peer);
    return;
  }
  m.thread = std::thread([&m] { m.io.run(); });
  asio::post(m.io, [&m, host, port] { m.StartConnect(host, port); });
}

TcpConnection::State TcpConnection::state() const {
  return impl_->state;
}

void TcpConnection::Send(std::vector<std::uint8_t> packet) {
  Impl& m = *impl_;
  const State s = m.state;
  // An early refusal for the caller; while connecting, packets are accepted and wait in the queue.
  if (s != State::Connecting && s != State::Connected) {
    Log::Warning("未连接服务器，消息未发送。");
    return;
  }
  asio::post(m.io, [&m, p = std::move(packet)]() mutable { m.QueueWrite(std::move(p)); });
}

void TcpConnection::Close() {
  Impl& m = *impl_;
  // Without a thread there is nothing to stop. Idle becomes Closed, which bars a later Connect,
  // while Failed stays as it is.
  if (!m.thread.joinable()) {
    State expected = State::Idle;
    m.state.compare_exchange_strong(expected, State::Closed);
    return;
  }
  // Posted, so that the socket is closed on the thread that uses it.
  asio::post(m.io, [&m] { m.Shutdown(); });
  m.work.reset();
  // Handlers hold a bare pointer to the Impl, so the thread must have ended before it is
  // destroyed. Close must therefore not be called from the message handler, where the thread would
  // be joining itself.
  m.thread.join();
  m.state = State::Closed;
}

}  // namespace q
