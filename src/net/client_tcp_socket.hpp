#pragma once
// The client's only TCP link to the game server. It lives in the sign-in scene, connects
// before its first frame without holding up the frame loop, survives the change of scene, and
// hands every received message to the addressee registered for its category: "0" to
// `SignupAndLogin` (in the world: the connection's manager while it logs in again), "1" to
// `PlayerTradingManager`, "2" to `Chat`, "3" to the connection's manager, "4" to
// `CharacterLink` (see ServerReplyReceiver). A lost link is replaced by a fresh one on request,
// never while one is alive.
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

  // Made in Start (and again by Reconnect); null before. Senders and the sign-in screen use it
  // through the helpers below.
  std::shared_ptr<TcpConnection> clientSocket;
  // Scene values; QUENDRITH_SERVER=host:port overrides them when the link starts.
  std::string serverIP{kDefaultServerIP};
  std::int32_t serverPort = kDefaultServerPort;

  ClientTcpSocket();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // True once the connect has succeeded, until the server closes the connection.
  bool IsConnected() const { return clientSocket && clientSocket->Connected(); }
  // Connecting or connected: a link that may still carry messages.
  bool IsAlive() const;
  TcpConnection::State LinkState() const;

  // A fresh connection to the same address in place of one that has ended (failed, closed by
  // either side); false, and nothing done, while the current one is alive. What the old link
  // had logged in is gone with it.
  bool Reconnect();
  // Ends the current connection (a sign-in that gave up waiting, a return to the sign-in).
  void Close();

  // The newest resume token the server sent ("3\n0\n<token>"), held in memory only; "" when
  // there is none. A kick ("3\n1") forgets it: a kicked player does not come back by itself.
  std::string ResumeToken() const;
  void ForgetResumeToken();

  // A packet ready to send: the body's UTF-8 byte count (4 bytes, little-endian), then the
  // body.
  static std::vector<std::uint8_t> ConcatMessageToReply(std::string_view message) {
    return q::ConcatMessageToReply(message);
  }
  // Packs `body` and queues it for sending; packets go out whole and in the order sent.
  void Send(std::string_view body);

  // Where a complete message goes (runs on the socket thread): the catalogue's categories to
  // their registered addressee, anything else is logged and dropped. A resume token stays with
  // the link (`instance`'s when handed over from outside a connection).
  static void HandOver(std::vector<std::string>&& fields);

 private:
  struct Tokens;
  static void HandOver(std::vector<std::string>&& fields, Tokens* tokens);
  void StartConnection();

  std::shared_ptr<Tokens> tokens_;
};

}  // namespace q
