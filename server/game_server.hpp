// The game server: accepts client connections, answers registration, login and nickname
// requests, and passes trade messages between logged-in players.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "accounts.hpp"
#include "chat_secret.hpp"
#include "login_throttle.hpp"
#include "password.hpp"
#include "presence.hpp"
#include "session.hpp"
#include "trade_table.hpp"

namespace quendrith::server {

class GameServer {
 public:
  // Binds and listens at once (throws std::system_error); `workers` runs the password hashing.
  GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& listen, AccountStore& store,
             asio::thread_pool& workers, Presence& presence, TradeTable::Settings trade);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  unsigned short port() const { return port_; }
  void start();
  // Stops accepting and closes every connection.
  void stop();
  // Chat tokens ("2\n0") are signed with `secret`; until it is set, none are issued.
  void set_chat_secret(const ChatSecret& secret) { chat_secret_ = secret; }

  // Called by sessions.
  void on_message(Session& session, std::string_view body);
  void on_closed(Session& session);
  std::array<char, 64 * 1024>& read_buffer() { return read_buffer_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void accept();
  void handle_sign_in(Session& session, const std::vector<std::string_view>& fields);
  void register_account(Session& session, std::string_view account, std::string_view password);
  void log_in(Session& session, std::string_view account, std::string_view password);
  void set_nickname(Session& session, std::string_view account, std::string_view password,
                    std::string_view nickname);
  void handle_trade(Session& session, const std::vector<std::string_view>& fields);
  // The player's trade ends: its partner is told.
  void leave_trades(std::string_view nickname);
  void deliver(const std::vector<TradeTable::Delivery>& deliveries);
  void handle_chat(Session& session, const std::vector<std::string_view>& fields);

  // Runs `job` on a worker with the session's later messages held back; `done` then runs on
  // the I/O thread with the job's result, for a session that is still open.
  template <typename Job, typename Done>
  void run_account_job(Session& session, Job job, Done done);

  void bind_login(Session& session, Session::Login login);
  void release_login(Session& session);
  void rename(Session& session, const std::string& nickname);

  asio::io_context& io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  unsigned short port_ = 0;
  AccountStore& store_;
  asio::thread_pool& workers_;
  Presence& presence_;
  PasswordDigest digest_;
  LoginThrottle throttle_;
  TradeTable trades_;
  TradeTable::Online online_;
  std::optional<ChatSecret> chat_secret_;
  std::uint64_t next_id_ = 1;
  bool stopped_ = false;
  std::array<char, 64 * 1024> read_buffer_{};
  std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  std::unordered_map<std::int64_t, Session*> by_account_;
  std::unordered_map<std::string, Session*, Hash, std::equal_to<>> by_nickname_;
};

}  // namespace quendrith::server
