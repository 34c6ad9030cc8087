#pragma once
// A UDP socket with its own I/O thread (the position exchange with the relay uses it).
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace q {

// One UDP socket. Every call may come from any thread; the socket itself is only touched on
// the client's I/O thread, in the order the calls were made, and completions run there too.
// The socket is never bound explicitly: the system picks the local port at the first send, and
// receives then arrive on that port.
class UdpClient : public std::enable_shared_from_this<UdpClient> {
 public:
  using Endpoint = asio::ip::udp::endpoint;
  using SendHandler =
      std::function<void(const std::shared_ptr<UdpClient>&, const std::error_code&, std::size_t)>;
  // `data` and `from` are valid only during the call.
  using ReceiveHandler =
      std::function<void(const std::error_code&, std::string_view data, const Endpoint& from)>;

  // Starts the I/O thread; the socket is opened by Open.
  static std::shared_ptr<UdpClient> Create();
  ~UdpClient();
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  void Open(asio::ip::udp protocol);
  // Sends `datagram` as one datagram; `done` gets this client, the outcome and the bytes sent.
  void SendTo(std::string datagram, const Endpoint& to, SendHandler done);
  // One receive; `done` runs when a datagram arrives or the receive fails or is cancelled.
  void Receive(ReceiveHandler done);
  // Closes the socket (pending operations complete with operation_aborted) and waits for the
  // I/O thread to finish them. Later calls do nothing; sends and receives after it are dropped.
  // Pending operations hold the client, so its owner closes it (never from a completion) and
  // then holds the last reference; the destructor closes too.
  void Close();
  bool closed() const { return closed_.load(); }

  // The end point of an IP address literal (IPv4 or IPv6, no name lookup) and a port from 1 to
  // 65535; none for anything else.
  static std::optional<Endpoint> EndpointOf(const std::string& ip, int port);

 private:
  UdpClient();

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::udp::socket socket_;
  std::vector<char> buffer_;  // the largest datagram UDP carries
  Endpoint from_;
  std::atomic<bool> closed_{false};
  std::mutex closeMutex_;
  std::thread thread_;
};

}  // namespace q
