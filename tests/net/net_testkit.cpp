/*
 * Plays the far end of a TCP link on the loopback interface and records log lines, so that tests
 * can drive and watch a client without a real server. A peer listens as soon as it is built;
 * Accept must succeed before bytes are written or read, since those calls share the one accepted
 * descriptor. Each accept and receive is preceded by a poll, so silence from the client ends in a
 * false or empty result, not a hang. Recorded lines are shared between the logging threads and the
 * test under a mutex.
 */
#include "net_testkit.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "net/message.hpp"

namespace q::testkit {

Bytes ToBytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Uses the packing code of the client itself, so a test that must not depend on it has to spell
// out its bytes.
Bytes Packet(std::string_view body) {
  return ConcatMessageToReply(body);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The sink keeps a pointer to this object and may run on whichever thread logs, hence the lock.
// The text is copied, as the view need not outlive the call.
LogRecorder::LogRecorder() {
  sink_ = Log::AddSink([this](LogLevel, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

// Unregisters before the members go away, because the sink writes to them.
LogRecorder::~LogRecorder() {
  Log::RemoveSink(sink_);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<std::string> LogRecorder::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Counts whole lines equal to `line`; a line that merely contains it does not match.
int LogRecorder::Count(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

void LogRecorder::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

namespace {
// Port and address are stored in network byte order. Port 0 asks the system to pick a free one at
// bind.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Also true when the peer has hung up, so that the receive that follows can report the end. A
// timeout and a failed poll both give false.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}
}  // namespace

LoopbackPeer::LoopbackPeer(int backlog) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in a = Loopback(0);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, backlog) != 0)
    throw std::runtime_error(std::string("cannot listen on loopback: ") + std::strerror(errno));
  // Read and written by getsockname, so it must hold the size of the address before the call.
  socklen_t len = sizeof a;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  CloseConnection();
  for (int f : fillers_) ::close(f);
  if (listener_ >= 0) ::close(listener_);
}

bool LoopbackPeer::Accept(std::chrono::milliseconds timeout) {
  if (!WaitReadable(listener_, timeout)) return false;
  conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return conn_ >= 0;
}

// A send may take only part of the bytes, so it repeats from where the last one stopped.
// MSG_NOSIGNAL makes a connection closed by the client a false result here; without it SIGPIPE
// would end the test process.
bool LoopbackPeer::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<Bytes> LoopbackPeer::Read(std::size_t n, std::chrono::milliseconds timeout) {
  Bytes out(n);
  std::size_t done = 0;
  // One deadline for all pieces: a client that trickles single bytes does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (done < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond left is rounded down to 0 and counts as timed out. This also
    // keeps a negative timeout, which means forever, away from poll.
    if (left.count() <= 0 || !WaitReadable(conn_, left)) return std::nullopt;
    const ssize_t got = ::recv(conn_, out.data() + done, n - done, 0);
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return out;
}

// Reads the four prefix bytes, then as many as they announce: 09 00 00 00 leads to a read of nine.
// Each of the two reads gets the full timeout, so the call can take up to twice as long.
std::optional<std::string> LoopbackPeer::ReadPacket(std::chrono::milliseconds timeout) {
  auto prefix = Read(4, timeout);
  if (!prefix) return std::nullopt;
  const std::uint32_t len = std::uint32_t{(*prefix)[0]} | std::uint32_t{(*prefix)[1]} << 8 |
                            std::uint32_t{(*prefix)[2]} << 16 | std::uint32_t{(*prefix)[3]} << 24;
  auto body = Read(len, timeout);
  if (!body) return std::nullopt;
  return std::string(body->begin(), body->end());
}

// Throws away data still on its way until the stream ends. A receive error, such as a reset,
// counts as closed too.
bool LoopbackPeer::WaitForClose(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char scratch[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(conn_, left)) return false;
    const ssize_t got = ::recv(conn_, scratch, sizeof scratch, 0);
    if (got <= 0) return true;
  }
}

void LoopbackPeer::ShutdownWrite() {
  if (conn_ >= 0) ::shutdown(conn_, SHUT_WR);
}

void LoopbackPeer::CloseConnection() {
  if (conn_ >= 0) ::close(conn_);
  // Makes connected() false and a second call harmless.
  conn_ = -1;
}

// Tries at most eight connects that do not block. One that becomes writable within 300 ms got
// through and takes up room; the first that does not shows that the queue is full. False means
// that all eight got an answer.
bool LoopbackPeer::FillAcceptQueue() {
  sockaddr_in a = Loopback(port_);
  for (int i = 0; i < 8; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Stored before the wait, so that the hanging one is closed later too.
    fillers_.push_back(fd);
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 300) == 0) return true;  // this one hangs: the queue is full
  }
  return false;
}

void LoopbackPeer::DrainAcceptQueue() {
  // Ends the filler connections (a waiting one is aborted), then takes the finished ones off
  // the queue. A connect that was waiting besides them gets in at its next retry.
  for (int f : fillers_) ::close(f);
  fillers_.clear();
  // A zero timeout takes what is queued now and stops without waiting for more.
  while (WaitReadable(listener_, std::chrono::milliseconds(0))) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    ::close(fd);
  }
}

// The socket is bound but never listens, so once it is closed a connect to the port is refused as
// long as nothing else binds it.
int ClosedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace q::testkit
