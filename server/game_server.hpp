// The game server: accepts client connections, answers registration, login and nickname
// requests, and passes trade messages between logged-in players.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account_workers.hpp"
#include "accounts.hpp"
#include "chat_secret.hpp"
#include "connection_limits.hpp"
#include "login_throttle.hpp"
#include "nickname_hold.hpp"
#include "password.hpp"
#include "presence.hpp"
#include "session.hpp"
#include "trade_table.hpp"

namespace quendrith::server {

class GameServer {
 public:
  // Binds and listens at once (throws std::system_error); `workers` run the account requests.
  // `limits.max_connections` 0 means as many as the descriptor limit allows.
  GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& listen, AccountStore& store,
             AccountWorkers& workers, Presence& presence, TradeTable::Settings trade,
             ConnectionLimits limits = {});
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  unsigned short port() const { return port_; }
  const ConnectionLimits& limits() const { return limits_; }
  void start();
  // Stops accepting and closes every connection.
  void stop();
  // Chat tokens ("2\n0") are signed with `secret`; until it is set, none are issued.
  void set_chat_secret(const ChatSecret& secret) { chat_secret_ = secret; }
  // Called when a logged-in account changes its nickname: its chat session and tokens still
  // carry the old one, and the chat server should end them (a kick from the operator session).
  using Renamed = std::function<void(std::int64_t account_id, const std::string& old_nickname,
                                     const std::string& new_nickname)>;
  void set_on_renamed(Renamed renamed) { on_renamed_ = std::move(renamed); }

  // Called by sessions.
  void on_message(Session& session, std::string_view body);
  void on_closed(Session& session);
  // A session's output held went from `before` to `after` bytes.
  void output_changed(Session& session, std::size_t before, std::size_t after);
  std::array<char, 64 * 1024>& read_buffer() { return read_buffer_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // An account request handed to the workers and not answered yet.
  struct PendingJob {
    JobQueue::Ticket ticket;
    std::function<void()> abandon;  // when it is taken out before it ran
  };

  void accept();
  void admit(asio::ip::tcp::socket socket);
  bool make_room(const asio::ip::address& newcomer_host);
  bool shed_connection();
  void schedule_housekeeping();
  void housekeeping();
  void enforce_output_budget();
  void note_turned_away(const std::string& what);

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

  // Hands `work` to a worker with the session's later messages held back; `done` then runs on
  // the I/O thread with the work's result and the session, or nullptr for one that has closed
  // meanwhile. `abandon` runs instead if the session closes before the work has started.
  // False when the queue or the host's share is full: nothing is queued and nothing is called.
  template <typename Work, typename Done>
  bool run_account_job(Session& session, Work work, Done done, std::function<void()> abandon = {});

  void bind_login(Session& session, Session::Login login);
  void release_login(Session& session);
  void rename(Session& session, const std::string& nickname);

  asio::io_context& io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  asio::steady_timer housekeeping_;
  unsigned short port_ = 0;
  AccountStore& store_;
  AccountWorkers& workers_;
  Presence& presence_;
  ConnectionLimits limits_;
  PasswordDigest digest_;
  LoginThrottle throttle_;
  TradeTable trades_;
  TradeTable::Online online_;
  std::optional<ChatSecret> chat_secret_;
  NicknameHold nickname_hold_;
  Renamed on_renamed_;
  int spare_descriptor_ = -1;  // given up to turn a connection away when none are left
  std::uint64_t next_id_ = 1;
  std::uint64_t turned_away_ = 0;
  std::size_t output_total_ = 0;
  bool stopped_ = false;
  std::array<char, 64 * 1024> read_buffer_{};
  std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  std::unordered_map<std::uint64_t, PendingJob> pending_jobs_;
  HostCounts hosts_;
  std::unordered_map<std::int64_t, Session*> by_account_;
  std::unordered_map<std::string, Session*, Hash, std::equal_to<>> by_nickname_;
};

}  // namespace quendrith::server
