#include "net/client_tcp_socket.hpp"

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "net/protocol.hpp"
#include "net/reply_mailbox.hpp"

namespace q {

ClientTcpSocket* ClientTcpSocket::instance = nullptr;

void ClientTcpSocket::Awake() {
  instance = this;
}

void ClientTcpSocket::Start() {
  Engine::Current().DontDestroyOnLoad(gameObject());
  const ServerAddress address = ResolveServerAddress({serverIP, serverPort});
  serverIP = address.host;
  serverPort = address.port;
  clientSocket = std::make_shared<TcpConnection>(&ClientTcpSocket::HandOver);
  clientSocket->Connect(serverIP, serverPort);
}

void ClientTcpSocket::OnDestroy() {
  if (clientSocket) clientSocket->Close();
  if (instance == this) instance = nullptr;
}

void ClientTcpSocket::Send(std::string_view body) {
  if (!clientSocket) {
    Log::Warning("未连接服务器，消息未发送。");
    return;
  }
  clientSocket->Send(ConcatMessageToReply(body));
}

void ClientTcpSocket::HandOver(std::vector<std::string>&& fields) {
  const std::string& category = fields.front();  // a message has at least one field
  if (!protocol::IsClientCategory(category)) {
    Log::Info("没有得到暗号或暗号错误！");
    return;
  }
  // Deliver leaves the fields alone when the category has no addressee.
  if (!ReplyRouter::Deliver(std::move(fields)))
    Log::Warning("消息没有接收者，已丢弃：类别" + category + "，种类" +
                 (fields.size() > 1 ? fields[1] : std::string()));
}

}  // namespace q
