// What the operator's console asks of the game server: who is online, removing a player, a
// message to everyone, and the counts the metrics show.
#include "game_server.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"

namespace quendrith::server {

std::vector<GameServer::OnlinePlayer> GameServer::online_players() const {
  std::vector<OnlinePlayer> players;
  players.reserve(by_account_.size());
  for (const auto& [id, session] : by_account_) {
    const Session::Login& login = *session->login;
    players.push_back({login.account_id, login.account, login.nickname, session->address_text(),
                       login.since, login.resumed});
  }
  return players;
}

namespace {

void end_by_operator(Session& session, std::string_view reason) {
  session.send(q::protocol::KickedNotice(reason));
  session.close_after_flush();
}

}  // namespace

bool GameServer::kick(std::string_view nickname, std::string_view reason) {
  const auto it = by_nickname_.find(nickname);
  if (it == by_nickname_.end()) return false;
  Session& session = *it->second;
  // Offline at once: the nickname, its trades and its relay presence go now, not when the
  // client has read the notice.
  release_login(session);
  end_by_operator(session, reason);
  ++kicks_;
  return true;
}

bool GameServer::kick_account(std::int64_t account_id, std::string_view reason) {
  const auto it = by_account_.find(account_id);
  if (it == by_account_.end()) return false;
  Session& session = *it->second;
  release_login(session);
  end_by_operator(session, reason);
  ++kicks_;
  return true;
}

std::size_t GameServer::broadcast(std::string_view text) {
  const std::string body = q::protocol::OperatorMessage(text);
  // Sending may close a connection (one that does not read): the list is taken first.
  std::vector<std::shared_ptr<Session>> players;
  players.reserve(by_account_.size());
  for (const auto& [id, session] : sessions_) {
    if (session->login) players.push_back(session);
  }
  for (const auto& session : players) session->send(body);
  return players.size();
}

GameServer::Stats GameServer::stats() const {
  Stats stats;
  stats.connections = sessions_.size();
  stats.players = by_account_.size();
  stats.accepted = accepted_;
  stats.turned_away = turned_away_;
  stats.traffic = traffic_;
  stats.logins = logins_;
  stats.registrations = registrations_;
  stats.trades_open = trades_.open_trades();
  stats.trades_committed = trades_committed_;
  stats.chat_tokens = chat_tokens_;
  stats.resume_tokens = resume_tokens_;
  stats.kicks = kicks_;
  return stats;
}

}  // namespace quendrith::server
