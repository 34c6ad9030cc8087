#include "world/movement/position_link.hpp"

#include <asio/error.hpp>

#include <utility>

#include "engine/text/utf.hpp"

namespace q {

PositionLink::~PositionLink() {
  Close();
}

void PositionLink::Open(const UdpClient::Endpoint& relay) {
  if (udpClient) return;
  udpClient = UdpClient::Create();
  endPoint = relay;
  udpClient->Open(endPoint.protocol());
  udpState = UdpState{udpClient, endPoint};
}

void PositionLink::Send(std::string report, const UdpClient::Endpoint& to) {
  if (udpClient) udpClient->SendTo(std::move(report), to, &PositionLink::SendCallback);
}

void PositionLink::StartReceiving(std::shared_ptr<ReceivedDatagrams> into) {
  if (udpClient) ReceivePositionInfo(udpState, std::move(into));
}

void PositionLink::Close() {
  if (udpClient) udpClient->Close();
}

std::optional<UdpClient::Endpoint> PositionLink::relayEndpoint() const {
  if (!udpClient) return std::nullopt;
  return endPoint;
}

void PositionLink::SendCallback(const std::shared_ptr<UdpClient>& /*client*/,
                                const std::error_code& /*error*/, std::size_t /*bytes*/) {
  // Nothing to finish: a failed send is not retried; the next one follows on schedule.
}

void PositionLink::ReceivePositionInfo(UdpState state, std::shared_ptr<ReceivedDatagrams> into) {
  auto client = state.u;
  client->Receive([state = std::move(state), into = std::move(into)](
                      const std::error_code& error, std::string_view data,
                      const UdpClient::Endpoint& from) mutable {
    ReceiveCallback(std::move(state), std::move(into), error, data, from);
  });
}

void PositionLink::ReceiveCallback(UdpState state, std::shared_ptr<ReceivedDatagrams> into,
                                   const std::error_code& error, std::string_view data,
                                   const UdpClient::Endpoint& from) {
  if (error == asio::error::operation_aborted || state.u->closed()) return;
  // Anything but the relay's own address and port is dropped. An error here is an earlier
  // send's ICMP report; the socket goes on receiving.
  if (!error && from == state.e) {
    std::string text;
    text.reserve(data.size());
    for (std::size_t pos = 0; pos < data.size();)
      text::AppendUtf8(text, text::NextCodePoint(data, pos));
    into->Push(std::move(text));
  }
  ReceivePositionInfo(std::move(state), std::move(into));
}

}  // namespace q
