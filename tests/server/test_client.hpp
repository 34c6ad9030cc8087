// Blocking loopback clients for talking to the server in tests and benchmarks.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framing.hpp"

namespace quendrith::testkit {

using namespace std::chrono_literals;

class GameClient {
 public:
  // Connects to 127.0.0.1:`port`, from `local_address` if given, with a receive buffer of
  // `receive_buffer` bytes if given (the kernel's own choice otherwise). Throws on failure.
  explicit GameClient(unsigned short port, const std::string& local_address = "",
                      int receive_buffer = 0);
  ~GameClient();
  GameClient(GameClient&& other) noexcept;
  GameClient& operator=(GameClient&& other) noexcept;
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;

  void send(std::string_view body) { send_raw(server::encode_packet(body)); }
  void send_raw(std::string_view bytes);
  // The next message body, or nullopt after `timeout` or when the connection has closed.
  std::optional<std::string> receive(std::chrono::milliseconds timeout = 5s);
  // Sends and waits for the next message.
  std::optional<std::string> request(std::string_view body,
                                     std::chrono::milliseconds timeout = 15s);
  // True once the server has closed the connection (waits up to `timeout` for it).
  bool closed_by_server(std::chrono::milliseconds timeout = 5s);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  server::PacketDecoder decoder_{1 << 20};
  bool eof_ = false;
};

class UdpPeer {
 public:
  // A UDP socket bound to `local_address` on a port the system picks.
  explicit UdpPeer(const std::string& local_address = "127.0.0.1");
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  void send_to(unsigned short port, std::string_view datagram);
  // `from_port`, if given, receives the sender's port.
  std::optional<std::string> receive(std::chrono::milliseconds timeout,
                                     unsigned short* from_port = nullptr);
  // Every datagram that arrives within `window`.
  std::vector<std::string> receive_for(std::chrono::milliseconds window);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace quendrith::testkit
