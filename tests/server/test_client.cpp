#include "test_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quendrith::testkit {
namespace {

// An empty address means 127.0.0.1. With port 0, bind lets the system pick a free port.
sockaddr_in loopback(const std::string& address, unsigned short port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.empty() ? "127.0.0.1" : address.c_str(), &a.sin_addr) != 1) {
    throw std::runtime_error("bad address " + address);
  }
  return a;
}

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Never negative, because poll takes a negative timeout as waiting forever.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

GameClient::GameClient(unsigned short port, const std::string& local_address, int receive_buffer) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // The size has to be set before connect, since the TCP window scale is agreed during the
  // handshake.
  if (receive_buffer > 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  if (!local_address.empty()) {
    const auto local = loopback(local_address, 0);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      close(fd_);
      throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    }
  }
  const auto remote = loopback("127.0.0.1", port);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    // Keeps the error of connect, which close may overwrite. The close is needed here because the
    // destructor does not run for an object whose constructor throws.
    const int e = errno;
    close(fd_);
    throw std::runtime_error(std::string("connect: ") + std::strerror(e));
  }
  const int one = 1;
  // Small packets leave at once instead of waiting for earlier ones to be acknowledged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

GameClient::~GameClient() {
  if (fd_ >= 0) close(fd_);
}

GameClient::GameClient(GameClient&& other) noexcept
    : fd_(other.fd_), decoder_(std::move(other.decoder_)), eof_(other.eof_) {
  other.fd_ = -1;
}

GameClient& GameClient::operator=(GameClient&& other) noexcept {
  if (this != &other) {
    // Assigning over a connected client closes its connection, which the relay test uses to log a
    // player out.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    decoder_ = std::move(other.decoder_);
    eof_ = other.eof_;
    other.fd_ = -1;
  }
  return *this;
}

void GameClient::send_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test program. A short write is continued by the loop.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the server closed on us; receive() reports it
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<std::string> GameClient::receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::string_view body;
    // Asks the decoder before the socket, because one read may bring several packets and the later
    // ones wait there. For the same reason eof_ is checked afterwards: packets that arrived before
    // the close are still returned.
    const auto status = decoder_.next(body);
    if (status == server::PacketDecoder::Status::packet) return std::string(body);
    if (status == server::PacketDecoder::Status::bad_length) {
      throw std::runtime_error("server sent a bad packet length");
    }
    if (eof_) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, remaining_ms(deadline)) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // A read error, such as a reset connection, counts as the end of the stream too.
    if (n <= 0) {
      eof_ = true;
      continue;
    }
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

std::optional<std::string> GameClient::request(std::string_view body,
                                               std::chrono::milliseconds timeout) {
  send(body);
  return receive(timeout);
}

// Throws away whatever it reads without passing it to the decoder, so packets that arrive
// meanwhile are lost to receive(). Returns false if the connection is still open at the deadline.
bool GameClient::closed_by_server(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!eof_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) eof_ = true;
  }
  return true;
}

UdpPeer::UdpPeer(const std::string& local_address) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // Binding at once fixes the peer's address and port before its first datagram.
  const auto local = loopback(local_address, 0);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd_);
    throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
  }
}

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) close(fd_);
}

void UdpPeer::send_to(unsigned short port, std::string_view datagram) {
  const auto remote = loopback("127.0.0.1", port);
  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
         sizeof remote);
}

std::optional<std::string> UdpPeer::receive(std::chrono::milliseconds timeout,
                                            unsigned short* from_port) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  char buffer[65536];
  sockaddr_in from{};
  socklen_t from_size = sizeof from;
  const ssize_t n =
      recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
  // Zero is a valid length here: an empty datagram comes back as an empty string, unlike a
  // timeout.
  if (n < 0) return std::nullopt;
  if (from_port) *from_port = ntohs(from.sin_port);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::vector<std::string> UdpPeer::receive_for(std::chrono::milliseconds window) {
  std::vector<std::string> out;
  const auto deadline = std::chrono::steady_clock::now() + window;
  // When the time is up the timeout becomes zero, but the loop goes on while datagrams are queued,
  // so a window of zero empties the queue.
  while (auto d = receive(std::chrono::milliseconds(remaining_ms(deadline)))) {
    out.push_back(std::move(*d));
  }
  return out;
}

}  // namespace quendrith::testkit
