/*
 * Gives the tests a real UDP socket on loopback, used as the relay or as another client. The
 * constructor binds it and stores the actual port, which a test hands to whoever should send to
 * it. Sending and receiving share that one descriptor, so a receiver sees the peer's own port as
 * the source.
 */
#include "udp_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace movement_test {

namespace {
sockaddr_in Loopback(unsigned short port, const char* address = "127.0.0.1") {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address, &a.sin_addr) != 1) throw std::runtime_error("address");
  return a;
}
}  // namespace

UdpPeer::UdpPeer(const char* address, unsigned short port) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket");
  sockaddr_in a = Loopback(port, address);
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    throw std::runtime_error(std::string("bind ") + address + ":" + std::to_string(port));
  }
  // With port 0 the system picks a port during bind, so it has to be read back.
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) ::close(fd_);
}

void UdpPeer::SendTo(unsigned short port, std::string_view datagram) const {
  sockaddr_in to = Loopback(port);
  ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<std::string> UdpPeer::Receive(std::chrono::milliseconds timeout,
                                            unsigned short* fromPort) const {
  pollfd p{fd_, POLLIN, 0};
  // Zero means the time ran out. A timeout of 0 ms returns at once, which lets callers drain the
  // queue in a loop.
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  // Larger than any UDP payload over IPv4, so nothing is cut off.
  char buf[65536];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return std::nullopt;
  if (fromPort) *fromPort = ntohs(from.sin_port);
  return std::string(buf, static_cast<std::size_t>(n));
}

bool LoopbackPortFree(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = Loopback(port);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace movement_test
