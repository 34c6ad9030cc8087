/*
 * Owns the current TcpConnection and sorts what arrives on it. The component's own methods open,
 * replace and close the connection, while its message handler runs on the socket thread and goes
 * through HandOver. There unknown categories are dropped, resume tokens are kept, and the rest
 * goes to ReplyRouter, whose mailboxes the main thread drains. The token is the state both threads
 * touch, so each access takes the lock in Tokens.
 */
#include "net/client_tcp_socket.hpp"

#include <mutex>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "net/protocol.hpp"
#include "net/reply_mailbox.hpp"

namespace q {

ClientTcpSocket* ClientTcpSocket::instance = nullptr;

// Written on the socket thread, read on the main thread.
struct ClientTcpSocket::Tokens {
  mutable std::mutex mutex;
  std::string resume;
};

ClientTcpSocket::ClientTcpSocket() : tokens_(std::make_shared<Tokens>()) {}

void ClientTcpSocket::Awake() {
  instance = this;
}

void ClientTcpSocket::Start() {
  Engine::Current().DontDestroyOnLoad(gameObject());
  // The resolved address is written back to the fields, so Reconnect uses it without resolving
  // again.
  const ServerAddress address = ResolveServerAddress({serverIP, serverPort});
  serverIP = address.host;
  serverPort = address.port;
  StartConnection();
}

void ClientTcpSocket::StartConnection() {
  // The handler holds its own reference to the token store, so it does not depend on `instance`,
  // and a token outlives the connection that brought it.
  clientSocket =
      std::make_shared<TcpConnection>([tokens = tokens_](std::vector<std::string>&& fields) {
        HandOver(std::move(fields), tokens.get());
      });
  clientSocket->Connect(serverIP, serverPort);
}

void ClientTcpSocket::OnDestroy() {
  // Close joins the socket thread, so no handler of this connection is running once `instance` is
  // cleared.
  if (clientSocket) clientSocket->Close();
  if (instance == this) instance = nullptr;
}

TcpConnection::State ClientTcpSocket::LinkState() const {
  return clientSocket ? clientSocket->state() : TcpConnection::State::Idle;
}

bool ClientTcpSocket::IsAlive() const {
  const auto s = LinkState();
  return s == TcpConnection::State::Connecting || s == TcpConnection::State::Connected;
}

bool ClientTcpSocket::Reconnect() {
  if (IsAlive()) return false;
  if (clientSocket) clientSocket->Close();  // its thread ends before the new one starts
  Log::Info("重新连接服务器：" + serverIP + ":" + std::to_string(serverPort));
  StartConnection();
  return true;
}

void ClientTcpSocket::Close() {
  if (clientSocket) clientSocket->Close();
}

std::string ClientTcpSocket::ResumeToken() const {
  std::lock_guard lock(tokens_->mutex);
  // Copied while the lock is held, because the socket thread may replace the string right
  // afterwards.
  return tokens_->resume;
}

void ClientTcpSocket::ForgetResumeToken() {
  std::lock_guard lock(tokens_->mutex);
  tokens_->resume.clear();
}

void ClientTcpSocket::Send(std::string_view body) {
  // Covers only the time before Start; a connection that has ended refuses the packet itself and
  // logs that.
  if (!clientSocket) {
    Log::Warning("未连接服务器，消息未发送。");
    return;
  }
  clientSocket->Send(ConcatMessageToReply(body));
}

void ClientTcpSocket::HandOver(std::vector<std::string>&& fields) {
  HandOver(std::move(fields), instance ? instance->tokens_.get() : nullptr);
}

void ClientTcpSocket::HandOver(std::vector<std::string>&& fields, Tokens* tokens) {
  const std::string& category = fields.front();  // a message has at least one field
  if (!protocol::IsClientCategory(category)) {
    Log::Info("没有得到暗号或暗号错误！");
    return;
  }
  if (category == protocol::kSessionCategory && fields.size() >= 2) {
    // A token message ends here in every case and is never passed to the router.
    if (fields[1] == protocol::kResumeTokenKind) {
      // The token is a credential: it stays in memory and never reaches a log line.
      if (fields.size() == 3 && !fields[2].empty()) {
        if (!tokens) return;
        std::lock_guard lock(tokens->mutex);
        tokens->resume = std::move(fields[2]);
      } else {
        Log::Warning("恢复登录凭据的格式不对，已丢弃。");
      }
      return;
    }
    // Unlike a token, a kick travels on to Deliver after the token is cleared, so the category's
    // addressee hears of it too.
    if (fields[1] == protocol::kKickedKind && tokens) {
      std::lock_guard lock(tokens->mutex);
      tokens->resume.clear();
    }
  }
  // Deliver leaves the fields alone when the category has no addressee.
  if (!ReplyRouter::Deliver(std::move(fields)))
    Log::Warning("消息没有接收者，已丢弃：类别" + category + "，种类" +
                 (fields.size() > 1 ? fields[1] : std::string()));
}

}  // namespace q
