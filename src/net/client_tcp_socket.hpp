#pragma once
// The client's only TCP link to the game server. It lives in the sign-in scene, connects
// before its first frame without holding up the frame loop, survives the change of scene, and
// hands every received message to the addressee registered for its category: "0" to
// `SignupAndLogin`, "1" to `PlayerTradingManager`, "2" to `Chat`, "4" to `CharacterLink` (see
// ServerReplyReceiver).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "net/message.hpp"
#include "net/server_address.hpp"
#include "net/tcp_connection.hpp"

namespace q {

class ClientTcpSocket : public Component {
 public:
  static ClientTcpSocket* instance;

  // Made in Start; null before. Senders and the sign-in screen use it through the helpers
  // below.
  std::shared_ptr<TcpConnection> clientSocket;
  // Scene values; QUENDRITH_SERVER=host:port overrides them when the link starts.
  std::string serverIP{kDefaultServerIP};
  std::int32_t serverPort = kDefaultServerPort;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // True once the connect has succeeded, until the server closes the connection.
  bool IsConnected() const { return clientSocket && clientSocket->Connected(); }

  // A packet ready to send: the body's UTF-8 byte count (4 bytes, little-endian), then the
  // body.
  static std::vector<std::uint8_t> ConcatMessageToReply(std::string_view message) {
    return q::ConcatMessageToReply(message);
  }
  // Packs `body` and queues it for sending; packets go out whole and in the order sent.
  void Send(std::string_view body);

  // Where a complete message goes (runs on the socket thread): categories "0", "1", "2" and "4"
  // to their registered addressee, anything else is logged and dropped.
  static void HandOver(std::vector<std::string>&& fields);
};

}  // namespace q
