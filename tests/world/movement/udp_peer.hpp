#pragma once
// A plain UDP socket on a loopback port the system picks, standing in for the position relay.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace movement_test {

class UdpPeer {
 public:
  // Bound to `address` (a loopback address) on `port`, 0: one the system picks.
  explicit UdpPeer(const char* address = "127.0.0.1", unsigned short port = 0);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  unsigned short port() const { return port_; }
  void SendTo(unsigned short port, std::string_view datagram) const;
  // The next datagram within `timeout`, and the port it came from.
  std::optional<std::string> Receive(std::chrono::milliseconds timeout,
                                     unsigned short* fromPort = nullptr) const;

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

// Whether a socket can be bound to 127.0.0.1:`port` right now (no one holds it).
bool LoopbackPortFree(unsigned short port);

}  // namespace movement_test
