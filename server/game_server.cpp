#include "game_server.hpp"

#include <asio/post.hpp>

#include "framing.hpp"
#include "log.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"
#include "trade_router.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

GameServer::GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& listen,
                       AccountStore& store, asio::thread_pool& workers, Presence& presence)
    : io_(io),
      acceptor_(io),
      accept_retry_(io),
      store_(store),
      workers_(workers),
      presence_(presence) {
  acceptor_.open(listen.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(listen);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  port_ = acceptor_.local_endpoint().port();
}

GameServer::~GameServer() {
  stop();
}

void GameServer::start() {
  accept();
}

void GameServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  std::error_code ignored;
  acceptor_.close(ignored);
  accept_retry_.cancel();
  std::vector<std::shared_ptr<Session>> open;
  open.reserve(sessions_.size());
  for (auto& [id, session] : sessions_) open.push_back(session);
  for (auto& session : open) session->close();
}

void GameServer::accept() {
  acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
    if (stopped_ || error == asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors, most often: wait for connections to go before trying again.
      log_warn("accepting a connection failed: " + error.message());
      accept_retry_.expires_after(std::chrono::milliseconds(100));
      accept_retry_.async_wait([this](const std::error_code& e) {
        if (!e && !stopped_) accept();
      });
      return;
    }
    const std::uint64_t id = next_id_++;
    auto session = std::make_shared<Session>(std::move(socket), *this, id);
    if (log_enabled(LogLevel::debug)) {
      log_debug("connection " + std::to_string(id) + " from " + session->address_text());
    }
    sessions_.emplace(id, session);
    session->start();
    accept();
  });
}

void GameServer::on_closed(Session& session) {
  release_login(session);
  if (log_enabled(LogLevel::debug)) {
    log_debug("connection " + std::to_string(session.id()) + " closed");
  }
  // The session may be running a handler right now; keep it alive until that returns.
  const auto it = sessions_.find(session.id());
  if (it == sessions_.end()) return;
  asio::post(io_, [keep = std::move(it->second)] {});
  sessions_.erase(it);
}

void GameServer::on_message(Session& session, std::string_view body) {
  const auto fields = protocol::SplitFields(body);
  if (fields[0] == protocol::kSignInCategory) {
    handle_sign_in(session, fields);
  } else if (fields[0] == protocol::kTradeCategory) {
    handle_trade(session, fields);
  } else if (fields[0] == protocol::kChatCategory) {
    handle_chat(session, fields);
  } else if (log_enabled(LogLevel::debug)) {
    log_debug("connection " + std::to_string(session.id()) + " sent unknown category \"" +
              printable(fields[0]) + "\"; dropped");
  }
}

void GameServer::handle_trade(Session& session, const std::vector<std::string_view>& fields) {
  if (!session.login || session.login->nickname.empty()) {
    log_debug("trade message from connection " + std::to_string(session.id()) +
              " without a nickname; dropped");
    return;
  }
  const std::string& sender = session.login->nickname;
  auto delivery = route_trade(sender, fields);
  if (!delivery) {
    log_debug("malformed trade message from " + printable(sender) + "; dropped");
    return;
  }
  const auto it = by_nickname_.find(delivery->addressee);
  if (it == by_nickname_.end()) {
    if (log_enabled(LogLevel::debug)) {
      log_debug("trade message from " + printable(sender) + " for " +
                printable(delivery->addressee) + ", who is not online; dropped");
    }
    return;
  }
  it->second->send(delivery->body);
}

void GameServer::bind_login(Session& session, Session::Login login) {
  // One account, and so one nickname, on one connection: the newer login wins.
  if (const auto it = by_account_.find(login.account_id);
      it != by_account_.end() && it->second != &session) {
    Session* older = it->second;
    log_info("account " + printable(login.account) + " logged in again from " +
             session.address_text() + "; closing its older connection " +
             std::to_string(older->id()));
    older->close();
  }
  release_login(session);
  by_account_[login.account_id] = &session;
  session.login = std::move(login);
  if (!session.login->nickname.empty()) {
    by_nickname_[session.login->nickname] = &session;
    presence_.set(session.login->nickname, session.address());
  }
}

void GameServer::release_login(Session& session) {
  if (!session.login) return;
  if (const auto it = by_account_.find(session.login->account_id);
      it != by_account_.end() && it->second == &session) {
    by_account_.erase(it);
  }
  const std::string& nickname = session.login->nickname;
  if (const auto it = by_nickname_.find(nickname);
      it != by_nickname_.end() && it->second == &session) {
    by_nickname_.erase(it);
    presence_.erase(nickname);
  }
  session.login.reset();
}

void GameServer::rename(Session& session, const std::string& nickname) {
  Session::Login& login = *session.login;
  if (const auto it = by_nickname_.find(login.nickname);
      it != by_nickname_.end() && it->second == &session) {
    by_nickname_.erase(it);
    presence_.erase(login.nickname);
  }
  login.nickname = nickname;
  by_nickname_[nickname] = &session;
  presence_.set(nickname, session.address());
}

}  // namespace quendrith::server
