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
                       AccountStore& store, asio::thread_pool& workers, Presence& presence,
                       TradeTable::Settings trade)
    : io_(io),
      acceptor_(io),
      accept_retry_(io),
      store_(store),
      workers_(workers),
      presence_(presence),
      trades_(trade),
      online_([this](std::string_view nickname) { return by_nickname_.contains(nickname); }) {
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
  const auto result = trades_.handle(sender, fields, online_);
  if (!result.dropped.empty() && log_enabled(LogLevel::debug)) {
    const std::string kind = fields.size() > 1 ? printable(fields[1]) : std::string();
    log_debug("trade message \"" + kind + "\" from " + printable(sender) + ": " + result.dropped +
              (result.deliveries.empty() ? "; dropped" : ""));
  }
  if (result.commit) {
    const auto ids = [](const std::vector<int>& row) {
      std::string text;
      for (const int id : row) text += (text.empty() ? "" : ",") + std::to_string(id);
      return "[" + text + "]";
    };
    const auto& c = *result.commit;
    log_info("trade done: " + printable(c.first) + " gives " + ids(c.first_gives) + ", " +
             printable(c.second) + " gives " + ids(c.second_gives));
  }
  // Sending may close a connection whose partner is then told; `sender` may go with it.
  deliver(result.deliveries);
}

void GameServer::deliver(const std::vector<TradeTable::Delivery>& deliveries) {
  for (const auto& delivery : deliveries) {
    const auto it = by_nickname_.find(delivery.addressee);
    if (it == by_nickname_.end()) {
      if (log_enabled(LogLevel::debug)) {
        log_debug("trade message for " + printable(delivery.addressee) +
                  ", who is not online; dropped");
      }
      continue;
    }
    it->second->send(delivery.body);
  }
}

void GameServer::leave_trades(std::string_view nickname) {
  deliver(trades_.leave(nickname));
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
  const std::string nickname = session.login->nickname;
  session.login.reset();
  if (const auto it = by_nickname_.find(nickname);
      it != by_nickname_.end() && it->second == &session) {
    by_nickname_.erase(it);
    presence_.erase(nickname);
    leave_trades(nickname);
  }
}

void GameServer::rename(Session& session, const std::string& nickname) {
  Session::Login& login = *session.login;
  const std::string old = login.nickname;
  login.nickname = nickname;
  if (const auto it = by_nickname_.find(old); it != by_nickname_.end() && it->second == &session) {
    by_nickname_.erase(it);
    presence_.erase(old);
    leave_trades(old);
  }
  by_nickname_[nickname] = &session;
  presence_.set(nickname, session.address());
}

}  // namespace quendrith::server
