#pragma once
// Helpers for tests of the server link: a loopback TCP peer the test drives byte by byte, a
// log recorder, and running frames until something has happened.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"

namespace q::testkit {

using Bytes = std::vector<std::uint8_t>;
Bytes ToBytes(std::string_view s);
Bytes Packet(std::string_view body);  // length prefix + body
Bytes Concat(std::initializer_list<Bytes> parts);

// Records every log line while it lives.
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;
  std::vector<std::string> lines() const;
  int Count(std::string_view line) const;
  bool Contains(std::string_view line) const { return Count(line) > 0; }
  void Clear();

 private:
  int sink_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A TCP listener on 127.0.0.1 at a port the system picks, serving one connection.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(int backlog = 8);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int port() const { return port_; }
  bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool connected() const { return conn_ >= 0; }
  bool Write(const Bytes& bytes);
  // Exactly `n` bytes, or none if they do not come in time or the connection ends.
  std::optional<Bytes> Read(std::size_t n,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The body of the next packet.
  std::optional<std::string> ReadPacket(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True once the other side has closed the connection (reads end of stream).
  bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Ends this side's sending; the other side reads the end of the stream.
  void ShutdownWrite();
  void CloseConnection();
  // Fills the accept queue with connections nobody accepts, so that the next connect to this
  // port waits for the handshake (a host that does not answer). Needs a backlog of 0.
  bool FillAcceptQueue();
  // Ends the connections FillAcceptQueue made, making room in the queue again.
  void DrainAcceptQueue();

 private:
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A loopback port nobody listens on (bound once, then released).
int ClosedLoopbackPort();

// Runs frames until `done()` holds, sleeping a little between frames; false after `timeout`.
template <class Pred>
bool RunFramesUntil(Engine& e, Pred done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    e.RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace q::testkit
