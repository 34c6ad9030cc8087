// The game server: accepts client connections, answers registration, login and nickname
// requests, passes trade messages between logged-in players and keeps their characters.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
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
#include "characters/character_book.hpp"
#include "chat_secret.hpp"
#include "connection_limits.hpp"
#include "login_throttle.hpp"
#include "nickname_hold.hpp"
#include "password.hpp"
#include "presence.hpp"
#include "resume_token.hpp"
#include "session.hpp"
#include "trade_rate.hpp"
#include "trade_table.hpp"

namespace quendrith::server {

class OperatorStore;

class GameServer {
 public:
  // Binds and listens at once (throws std::system_error); `workers` run the account requests.
  // `limits.max_connections` 0 means as many as the descriptor limit allows.
  GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& listen, AccountStore& store,
             AccountWorkers& workers, Presence& presence, CharacterBook& characters,
             TradeTable::Settings trade, ConnectionLimits limits = {},
             TradeRate::Settings trade_rate = {});

  // Trade messages wait for a client only up to this much of its output; past it they are
  // dropped, so that no sender can make the server close the player it names. An honest
  // client reading as it should never has a tenth of it waiting.
  static constexpr std::size_t kRoutedOutputLimit = 64 * 1024;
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
  // Resume tokens ("3\n0", "0\n3") are signed with `key`; until it is set, none are issued.
  void set_resume_key(const ChatSecret& key) { resume_key_ = key; }
  // Logins check bans, and resumes find their account, in `store`; until it is set, no account
  // is banned and no resume is taken.
  void set_operator_store(OperatorStore& store) { operator_store_ = &store; }

  // For the operator, on the I/O thread.
  struct OnlinePlayer {
    std::int64_t account_id = 0;
    std::string account;
    std::string nickname;  // empty before one is set
    std::string address;
    std::chrono::system_clock::time_point since{};
    bool resumed = false;
  };
  std::vector<OnlinePlayer> online_players() const;
  // Tells the player why ("3\n1\n<reason>"), takes it offline at once and closes its
  // connection once that is sent. False when nobody is online under that nickname or account.
  bool kick(std::string_view nickname, std::string_view reason);
  bool kick_account(std::int64_t account_id, std::string_view reason);
  // "3\n2\n<text>" to every logged-in connection; how many got it.
  std::size_t broadcast(std::string_view text);

  // Counts for the metrics, on the I/O thread.
  enum class LoginResult { ok, resumed, wrong, locked, busy, banned, expired, refused, error };
  static constexpr std::size_t kLoginResults = 9;
  enum class RegisterResult { created, exists, refused, error };
  static constexpr std::size_t kRegisterResults = 4;
  struct Traffic {
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
  };
  struct Stats {
    std::size_t connections = 0;
    std::size_t players = 0;  // logged in
    std::uint64_t accepted = 0;
    std::uint64_t turned_away = 0;
    Traffic traffic;
    std::array<std::uint64_t, kLoginResults> logins{};
    std::array<std::uint64_t, kRegisterResults> registrations{};
    std::size_t trades_open = 0;
    std::uint64_t trades_committed = 0;
    std::uint64_t chat_tokens = 0;
    std::uint64_t resume_tokens = 0;
    std::uint64_t kicks = 0;
  };
  Stats stats() const;
  // The account request queue, from any thread: requests waiting, and how long each waited.
  struct QueueStats {
    static constexpr std::array<double, 11> kWaitBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                            0.5,   1,    2.5,   5,    10};
    std::atomic<std::int64_t> waiting{0};
    std::atomic<std::uint64_t> started{0};
    std::atomic<std::uint64_t> wait_microseconds{0};
    std::array<std::atomic<std::uint64_t>, kWaitBuckets.size()> wait_at_most{};
  };
  const QueueStats& queue_stats() const { return queue_stats_; }
  Traffic& traffic() { return traffic_; }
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
  // Stores a committed trade and tells both players, or cancels it for both if it cannot be
  // stored.
  void commit_trade(const TradeTable::Commit& commit, std::int64_t first, std::int64_t second);
  void handle_character(Session& session, const std::vector<std::string_view>& fields);
  // The player's trade ends: its partner is told.
  void leave_trades(std::string_view nickname);
  void deliver(const std::vector<TradeTable::Delivery>& deliveries);
  void handle_chat(Session& session, const std::vector<std::string_view>& fields);
  void handle_session(Session& session, const std::vector<std::string_view>& fields);
  void resume(Session& session, std::string_view account, std::string_view token);
  void count(LoginResult result) { ++logins_[static_cast<std::size_t>(result)]; }
  void count(RegisterResult result) { ++registrations_[static_cast<std::size_t>(result)]; }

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
  CharacterBook& characters_;
  ConnectionLimits limits_;
  PasswordDigest digest_;
  LoginThrottle throttle_;
  TradeTable trades_;
  TradeTable::Online online_;
  TradeRate trade_rate_;
  std::uint64_t routed_dropped_ = 0;
  std::chrono::steady_clock::time_point routed_reported_{};
  std::optional<ChatSecret> chat_secret_;
  std::optional<ChatSecret> resume_key_;
  SpentTokens spent_resume_tokens_;
  OperatorStore* operator_store_ = nullptr;
  Traffic traffic_;
  QueueStats queue_stats_;
  std::array<std::uint64_t, kLoginResults> logins_{};
  std::array<std::uint64_t, kRegisterResults> registrations_{};
  std::uint64_t accepted_ = 0;
  std::uint64_t trades_committed_ = 0;
  std::uint64_t chat_tokens_ = 0;
  std::uint64_t resume_tokens_ = 0;
  std::uint64_t kicks_ = 0;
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
