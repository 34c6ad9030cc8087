#pragma once
// The UDP link of the position exchange: one socket toward the position relay, the sends of
// the local player's reports, and the receive loop that hands every datagram from the relay to
// the main thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "net/hand_over_queue.hpp"
#include "net/udp_client.hpp"

namespace q {

// Datagrams from the relay waiting for the next pass, oldest first. A main thread that falls
// far behind loses the oldest.
class ReceivedDatagrams : public HandOverQueue<std::string> {
 public:
  static constexpr std::size_t kMaxDatagrams = 256;
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  ReceivedDatagrams() : HandOverQueue({.items = kMaxDatagrams, .bytes = kMaxBytes}) {}
};

// What every receive carries: the socket and the relay's end point.
struct UdpState {
  std::shared_ptr<UdpClient> u;
  UdpClient::Endpoint e;
};

class PositionLink {
 public:
  PositionLink() = default;
  ~PositionLink();  // closes
  PositionLink(const PositionLink&) = delete;
  PositionLink& operator=(const PositionLink&) = delete;

  // Opens the socket toward `relay` without binding it: the system picks the local port at the
  // first send, and the same socket then receives.
  void Open(const UdpClient::Endpoint& relay);
  // Sends one report to `to`; a send that fails is not retried. Nothing before Open.
  void Send(std::string report, const UdpClient::Endpoint& to);
  // Starts the receive loop; what comes from the relay goes into `into`. Call after the first
  // send.
  void StartReceiving(std::shared_ptr<ReceivedDatagrams> into);
  // Closes the socket; the pending receive ends with it.
  void Close();

  // The relay's end point; unset before Open.
  std::optional<UdpClient::Endpoint> relayEndpoint() const;

  static void SendCallback(const std::shared_ptr<UdpClient>& client, const std::error_code& error,
                           std::size_t bytes);
  // Posts one receive on `state.u`; what arrives goes into `into`.
  static void ReceivePositionInfo(UdpState state, std::shared_ptr<ReceivedDatagrams> into);
  // Keeps a datagram that came from the relay's end point (others are dropped), decoded as
  // UTF-8, and posts the next receive. Runs on the I/O thread and touches nothing but `into`.
  static void ReceiveCallback(UdpState state, std::shared_ptr<ReceivedDatagrams> into,
                              const std::error_code& error, std::string_view data,
                              const UdpClient::Endpoint& from);

 private:
  std::shared_ptr<UdpClient> udpClient;
  UdpClient::Endpoint endPoint;
  UdpState udpState;
};

}  // namespace q
