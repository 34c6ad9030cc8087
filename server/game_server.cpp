/*
 * Runs the game server's connections on one I/O context: it accepts and limits them, routes their
 * messages by category, and carries out trades between players. A socket passes from accept
 * through admit into sessions_, its packets arrive in on_message, and on_closed undoes what admit
 * and a login set up. by_account_ and by_nickname_ hold plain pointers to sessions, so they must
 * be cleared before a session goes. Sending or closing may change these maps, which is why the
 * code copies names, ids or shared pointers before it does either.
 */
#include "game_server.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <asio/post.hpp>

#include <algorithm>

#include "chat_token.hpp"
#include "framing.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"
#include "trade_router.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

namespace {

// Descriptors kept for everything but client connections: the database and its WAL, the
// listening and relay sockets, the I/O contexts' own, and some room.
constexpr std::size_t kReservedDescriptors = 32;

// Keeps the reserve back from the process's descriptor limit: 1024 leaves 992 for connections. At
// 64 or less half is used instead, so a limit of 40 gives 20 and the subtraction cannot wrap. A
// wanted count of 0 means as many as allowed.
std::size_t connections_allowed(std::size_t wanted) {
  rlimit limit{};
  std::size_t available = 1024 - kReservedDescriptors;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
    available = descriptors > 2 * kReservedDescriptors ? descriptors - kReservedDescriptors
                                                       : descriptors / 2;
  } else if (limit.rlim_cur == RLIM_INFINITY) {
    // With no descriptor limit a fixed ceiling of 1048576 applies.
    available = std::size_t{1} << 20;
  }
  return wanted == 0 ? available : std::min(wanted, available);
}

// Uses whole seconds where nothing is lost, so 10000 ms reads "10 s" and 2500 ms stays "2500 ms".
std::string seconds_text(ConnectionLimits::Clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

// Binds and listens here, and a failure throws; no connection is taken until start().
GameServer::GameServer(asio::io_context& io, const asio::ip::tcp::endpoint& listen,
                       AccountStore& store, AccountWorkers& workers, Presence& presence,
                       CharacterBook& characters, TradeTable::Settings trade,
                       ConnectionLimits limits, TradeRate::Settings trade_rate)
    : io_(io),
      acceptor_(io),
      accept_retry_(io),
      housekeeping_(io),
      store_(store),
      workers_(workers),
      presence_(presence),
      characters_(characters),
      limits_(limits),
      trades_(trade,
              [this](std::string_view nickname, int id) {
                // Ownership is looked up through the live login at each call, so a player who is
                // offline owns nothing as far as a trade is concerned.
                const auto it = by_nickname_.find(nickname);
                if (it == by_nickname_.end() || !it->second->login) return 0;
                return characters_.owns(it->second->login->account_id, id);
              }),
      online_([this](std::string_view nickname) { return by_nickname_.contains(nickname); }),
      trade_rate_(trade_rate),
      nickname_hold_(kChatTokenLifetime) {
  limits_.max_connections = connections_allowed(limits.max_connections);
  acceptor_.open(listen.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  // Accepted connections take these from the start, before their window is agreed.
  acceptor_.set_option(asio::socket_base::receive_buffer_size(Session::kSocketBuffer));
  acceptor_.set_option(asio::socket_base::send_buffer_size(Session::kSocketBuffer));
  acceptor_.bind(listen);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  // Read back from the socket, because a requested port of 0 lets the system choose one.
  port_ = acceptor_.local_endpoint().port();
  // Held open for shed_connection to give up. It is -1 if the open fails, hence the tests before
  // closing it.
  spare_descriptor_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

GameServer::~GameServer() {
  stop();
  if (spare_descriptor_ >= 0) ::close(spare_descriptor_);
}

void GameServer::start() {
  accept();
  schedule_housekeeping();
}

// May run more than once, as the destructor calls it too. The flag is set first, so handlers that
// still fire see it and do not start new work.
void GameServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  std::error_code ignored;
  acceptor_.close(ignored);
  accept_retry_.cancel();
  housekeeping_.cancel();
  // Closing a session can lead to on_closed, which erases from sessions_, so the loop runs over a
  // copy. The shared pointers also keep the sessions alive meanwhile.
  std::vector<std::shared_ptr<Session>> open;
  open.reserve(sessions_.size());
  for (auto& [id, session] : sessions_) open.push_back(session);
  for (auto& session : open) session->close();
}

// One accept is pending at a time, and each path that goes on arms the next. Descriptor shortage
// is met by shedding a connection and accepting again at once; other errors, or a failed shedding,
// wait 100 ms so that a lasting error does not spin the loop.
void GameServer::accept() {
  acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
    if (stopped_ || error == asio::error::operation_aborted) return;
    const bool out_of_descriptors = error == std::errc::too_many_files_open ||
                                    error == std::errc::too_many_files_open_in_system;
    if (out_of_descriptors && shed_connection()) {
      accept();
      return;
    }
    if (error) {
      log_warn("accepting a connection failed: " + error.message());
      accept_retry_.expires_after(std::chrono::milliseconds(100));
      accept_retry_.async_wait([this](const std::error_code& e) {
        if (!e && !stopped_) accept();
      });
      return;
    }
    admit(std::move(socket));
    accept();
  });
}

bool GameServer::shed_connection() {
  // Out of descriptors although the connections stay below the limit (something else took
  // them): the spare descriptor is given up for a moment to take the next connection off the
  // backlog and close it. A full backlog would drop new clients' SYNs, and they would wait for
  // seconds to try again even once descriptors are free.
  if (spare_descriptor_ >= 0) ::close(spare_descriptor_);
  const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  // Taken again straight away, even if nothing was accepted, so that the next shortage finds a
  // spare.
  spare_descriptor_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  note_turned_away("out of descriptors: closed a new connection at once");
  return true;
}

// The socket is still owned by the parameter on the early returns, so returning closes it. The
// host limit comes before the total, so a host already at its limit cannot push out someone else's
// connection.
void GameServer::admit(asio::ip::tcp::socket socket) {
  std::error_code error;
  const auto peer = socket.remote_endpoint(error);
  if (error) return;  // gone already
  const auto host = host_of(plain_address(peer.address()));
  if (limits_.per_host != 0 && hosts_.count(host) >= limits_.per_host) {
    note_turned_away("refused a connection from " + host.to_string() + ", which has " +
                     std::to_string(hosts_.count(host)) + " already");
    return;  // the socket closes as it goes
  }
  if (sessions_.size() >= limits_.max_connections && !make_room(host)) {
    note_turned_away("refused a connection from " + host.to_string() + ": all " +
                     std::to_string(limits_.max_connections) + " connections are in use");
    return;
  }
  const std::uint64_t id = next_id_++;
  auto session = std::make_shared<Session>(std::move(socket), *this, id);
  if (log_enabled(LogLevel::debug)) {
    log_debug("connection " + std::to_string(id) + " from " + session->address_text());
  }
  // Balanced by the removal in on_closed. The session is counted and in the map before start(), so
  // whatever it reports from then on finds it registered.
  hosts_.add(session->host());
  sessions_.emplace(id, session);
  ++accepted_;
  session->start();
}

// Frees a place by closing a connection that has not logged in; logged-in ones are not candidates.
// False means that none was picked and the newcomer must be refused.
bool GameServer::make_room(const asio::ip::address& newcomer_host) {
  std::vector<EvictionCandidate> candidates;
  for (const auto& [id, session] : sessions_) {
    if (!session->login) {
      candidates.push_back({id, hosts_.count(session->host()), session->connected_at()});
    }
  }
  const auto victim = pick_eviction(candidates, hosts_.count(newcomer_host));
  if (!victim) return false;
  const auto it = sessions_.find(*victim);
  note_turned_away("all " + std::to_string(limits_.max_connections) +
                   " connections in use: closed connection " + std::to_string(*victim) + " from " +
                   it->second->address_text() + ", which had not logged in, for a newcomer");
  // Must come after the log line, since closing may erase the entry `it` points to.
  it->second->close();
  return true;
}

void GameServer::note_turned_away(const std::string& what) {
  // These come in floods; a line now and then says how many.
  ++turned_away_;
  if (log_enabled(LogLevel::debug)) {
    // At debug level each case gets a line; otherwise the 1st, 1000th, 2000th and so on do.
    log_debug(what);
  } else if (turned_away_ == 1 || turned_away_ % 1000 == 0) {
    log_info(what + " (" + std::to_string(turned_away_) +
             " connections or requests turned away so far)");
  }
}

// Checks at least four times within the shortest timeout, but not less than 50 ms or more than 1 s
// apart. A 2 s timeout gives 500 ms; the default 10 s would give 2.5 s and is capped at 1 s.
void GameServer::schedule_housekeeping() {
  auto period =
      std::chrono::duration_cast<ConnectionLimits::Clock::duration>(std::chrono::seconds(1));
  for (const auto timeout : {limits_.sign_in_timeout, limits_.message_timeout}) {
    // Zero stands for no timeout and must be skipped, or it would pull the period down to the
    // minimum.
    if (timeout > ConnectionLimits::Clock::duration::zero()) period = std::min(period, timeout / 4);
  }
  period = std::max(period, std::chrono::duration_cast<ConnectionLimits::Clock::duration>(
                                std::chrono::milliseconds(50)));
  housekeeping_.expires_after(period);
  housekeeping_.async_wait([this](const std::error_code& error) {
    if (error || stopped_) return;
    housekeeping();
    schedule_housekeeping();
  });
}

void GameServer::housekeeping() {
  const auto now = ConnectionLimits::Clock::now();
  // Late sessions are gathered first and closed after the scan, because closing can remove entries
  // from the map being walked.
  std::vector<std::shared_ptr<Session>> late_sign_in, late_message;
  for (const auto& [id, session] : sessions_) {
    switch (expiry(limits_, session->login.has_value(), session->connected_at(),
                   session->partial_since(), now)) {
      case Expiry::sign_in:
        late_sign_in.push_back(session);
        break;
      case Expiry::message:
        late_message.push_back(session);
        break;
      case Expiry::none:
        break;
    }
  }
  if (!late_sign_in.empty()) {
    log_info("closing " + std::to_string(late_sign_in.size()) +
             " connection(s) that did not log in within " + seconds_text(limits_.sign_in_timeout));
  }
  if (!late_message.empty()) {
    log_info("closing " + std::to_string(late_message.size()) +
             " connection(s) that left a message unfinished for " +
             seconds_text(limits_.message_timeout));
  }
  for (auto* list : {&late_sign_in, &late_message}) {
    for (const auto& session : *list) {
      if (log_enabled(LogLevel::debug)) {
        log_debug("closing connection " + std::to_string(session->id()) + " from " +
                  session->address_text() + ": too slow");
      }
      session->close();
    }
  }
}

void GameServer::output_changed(Session& session, std::size_t before, std::size_t after) {
  (void)session;
  // The total already contains `before`, so subtracting first does not wrap: 100 with a change
  // from 30 to 50 becomes 120.
  output_total_ = output_total_ - before + after;
  // Output that shrinks cannot start a round of closing.
  if (after > before && output_total_ > limits_.output_budget) enforce_output_budget();
}

// Closes the connections holding the most unread output until the total would fall to the target:
// a 64 MiB budget aims at 56 MiB.
void GameServer::enforce_output_budget() {
  std::vector<OutputHolder> holders;
  for (const auto& [id, session] : sessions_) {
    if (session->queued_output() > 0) holders.push_back({id, session->queued_output()});
  }
  // Down to seven eighths, so that a budget kept full does not scan on every message.
  const std::size_t target = limits_.output_budget / 8 * 7;
  const auto victims = pick_over_budget(std::move(holders), output_total_, target);
  log_warn("output waiting for clients came to " + std::to_string(output_total_) +
           " bytes, over the budget of " + std::to_string(limits_.output_budget) + ": closing " +
           std::to_string(victims.size()) + " connection(s) that hold the most");
  for (const auto id : victims) {
    const auto it = sessions_.find(id);
    // An earlier close in this loop may have taken this session along, so each id is looked up
    // anew.
    if (it == sessions_.end()) continue;
    const auto session = it->second;
    log_info("connection " + std::to_string(id) + " from " + session->address_text() + " holds " +
             std::to_string(session->queued_output()) + " bytes it has not read; closing it");
    session->close();
  }
}

// Drops all that the server keeps for a connection. The order counts: release_login still needs
// the session and may send notices to trade partners, so the map entry goes last.
void GameServer::on_closed(Session& session) {
  hosts_.remove(session.host());
  if (const auto it = pending_jobs_.find(session.id()); it != pending_jobs_.end()) {
    // A job that has not started is dropped; one that runs settles when it is done.
    if (workers_.cancel(it->second.ticket)) {
      auto abandon = std::move(it->second.abandon);
      // The callback is moved out and the entry erased before it runs, so it finds no pending job
      // for this connection.
      pending_jobs_.erase(it);
      if (abandon) abandon();
    }
  }
  release_login(session);
  characters_.connection_closed(session.id());
  trade_rate_.forget(session.id());
  if (log_enabled(LogLevel::debug)) {
    log_debug("connection " + std::to_string(session.id()) + " closed");
  }
  // The session may be running a handler right now; keep it alive until that returns.
  const auto it = sessions_.find(session.id());
  // Searched for only now, because the steps above may have changed the map. A session no longer
  // in it needs nothing more.
  if (it == sessions_.end()) return;
  asio::post(io_, [keep = std::move(it->second)] {});
  sessions_.erase(it);
}

// The fields are views into `body`, so a handler must copy what it wants to keep beyond the call.
// An unknown category is dropped and the connection stays open.
void GameServer::on_message(Session& session, std::string_view body) {
  const auto fields = protocol::SplitFields(body);
  if (fields[0] == protocol::kSignInCategory) {
    handle_sign_in(session, fields);
  } else if (fields[0] == protocol::kTradeCategory) {
    handle_trade(session, fields);
  } else if (fields[0] == protocol::kChatCategory) {
    handle_chat(session, fields);
  } else if (fields[0] == protocol::kSessionCategory) {
    handle_session(session, fields);
  } else if (fields[0] == protocol::kCharacterCategory) {
    handle_character(session, fields);
  } else if (log_enabled(LogLevel::debug)) {
    log_debug("connection " + std::to_string(session.id()) + " sent unknown category \"" +
              printable(fields[0]) + "\"; dropped");
  }
}

// Passes a trade message to the trade table and carries out what comes back. The rate limit stands
// in front, so a flood does not reach the table; dropped messages are reported through
// trade_rate_, which gives an empty line when there is nothing to log.
void GameServer::handle_trade(Session& session, const std::vector<std::string_view>& fields) {
  if (!session.login || session.login->nickname.empty()) {
    log_debug("trade message from connection " + std::to_string(session.id()) +
              " without a nickname; dropped");
    return;
  }
  const std::string& sender = session.login->nickname;
  const auto now = std::chrono::steady_clock::now();
  const bool request = fields.size() > 1 && fields[1] == protocol::kTradeRequest;
  if (!trade_rate_.allow(session.id(), request, now)) {
    if (auto line = trade_rate_.report(session.id(), sender, now); !line.empty()) log_info(line);
    return;
  }
  const auto result = trades_.handle(sender, fields, online_);
  if (!result.dropped.empty() && log_enabled(LogLevel::debug)) {
    const std::string kind = fields.size() > 1 ? printable(fields[1]) : std::string();
    log_debug("trade message \"" + kind + "\" from " + printable(sender) + ": " + result.dropped +
              (result.deliveries.empty() ? "; dropped" : ""));
  }
  // Both players of a commit are online now; sending may close a connection.
  std::int64_t accounts[2] = {0, 0};
  // The account ids are read before anything is delivered: a send that closes a connection would
  // release its login, and the nickname would no longer lead to the account.
  if (result.commit) {
    const std::string* names[2] = {&result.commit->first, &result.commit->second};
    for (int i = 0; i < 2; ++i) {
      const auto it = by_nickname_.find(*names[i]);
      if (it != by_nickname_.end() && it->second->login) {
        accounts[i] = it->second->login->account_id;
      }
    }
  }
  // `sender` may go with a closed connection.
  deliver(result.deliveries);
  if (result.commit) commit_trade(*result.commit, accounts[0], accounts[1]);
}

// Stores the exchange first and tells the players after, so neither hears of a finished trade that
// was not kept. If storing fails, both get a cancel instead.
void GameServer::commit_trade(const TradeTable::Commit& c, std::int64_t first,
                              std::int64_t second) {
  // Writes ids as [3,7], and an empty row as [].
  const auto ids = [](const std::vector<int>& row) {
    std::string text;
    for (const int id : row) text += (text.empty() ? "" : ",") + std::to_string(id);
    return "[" + text + "]";
  };
  const auto id =
      characters_.commit({first, c.first, c.first_gives}, {second, c.second, c.second_gives});
  if (!id) {
    log_warn("trade between " + printable(c.first) + " and " + printable(c.second) +
             " could not be stored; cancelled for both");
    deliver({{c.first, protocol::TradeCancel(c.second, c.first)},
             {c.second, protocol::TradeCancel(c.first, c.second)}});
    return;
  }
  ++trades_committed_;
  log_event(LogLevel::info, "trade.done",
            "trade " + std::to_string(*id) + " done: " + printable(c.first) + " gives " +
                ids(c.first_gives) + ", " + printable(c.second) + " gives " + ids(c.second_gives),
            {{"trade", std::to_string(*id)},
             {"first", printable(c.first)},
             {"first_gives", ids(c.first_gives)},
             {"second", printable(c.second)},
             {"second_gives", ids(c.second_gives)}});
  // The commit's record first: the client acknowledges it once the "9"'s exchange is saved.
  const auto record = [&](const std::string& partner, const std::vector<int>& gives,
                          const std::vector<int>& gets) {
    // Written from the addressee's side: if the first gives [3] and the second [7], the first's
    // record says gives [3], gets [7], and the second's the reverse.
    return protocol::CharacterCommit(protocol::kCharacterCommit, *id, partner, gives, gets);
  };
  deliver({{c.first, record(c.second, c.first_gives, c.second_gives)},
           {c.first, protocol::TradeDone(c.second, c.first)},
           {c.second, record(c.first, c.second_gives, c.first_gives)},
           {c.second, protocol::TradeDone(c.first, c.second)}});
}

// Looks each addressee up by nickname just before sending, because an earlier delivery in the same
// list may have closed that connection. Messages for players who are offline are dropped.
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
    Session& addressee = *it->second;
    // Half the connection's own limit at most, so that an operator's smaller limit still leaves
    // room for its own replies.
    const std::size_t routed_limit = std::min(kRoutedOutputLimit, limits_.output_limit / 2);
    // Counts the new body too, so a message that would cross the limit is dropped whole.
    if (addressee.queued_output() + delivery.body.size() > routed_limit) {
      // Not read for long: what others send it waits no more, and it is not closed for it.
      ++routed_dropped_;
      const auto now = std::chrono::steady_clock::now();
      // The first drop is logged at once, later ones at most every 10 seconds with the running
      // count.
      if (routed_dropped_ == 1 || now - routed_reported_ >= std::chrono::seconds(10)) {
        routed_reported_ = now;
        log_info("trade message for " + printable(delivery.addressee) + ", who has " +
                 std::to_string(addressee.queued_output()) + " bytes unread, dropped (" +
                 std::to_string(routed_dropped_) + " such so far)");
      }
      continue;
    }
    addressee.send(delivery.body);
  }
}

void GameServer::leave_trades(std::string_view nickname) {
  deliver(trades_.leave(nickname));
}

// Makes `session` the holder of the account and, if there is one, the nickname.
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
  // A connection may log in a second time, perhaps to another account; its former login has to be
  // undone before the new one overwrites it.
  release_login(session);
  by_account_[login.account_id] = &session;
  session.login = std::move(login);
  if (!session.login->nickname.empty()) {
    by_nickname_[session.login->nickname] = &session;
    presence_.set(session.login->nickname, session.address());
  }
}

// Takes the login out of both maps, and does nothing if there is none. Entries go only while they
// still point to this session: when a newer connection has taken the account over, a late release
// of the older one leaves the newer entries alone.
void GameServer::release_login(Session& session) {
  if (!session.login) return;
  if (const auto it = by_account_.find(session.login->account_id);
      it != by_account_.end() && it->second == &session) {
    by_account_.erase(it);
  }
  // Copied, because the reset below destroys the login that holds it.
  const std::string nickname = session.login->nickname;
  characters_.logged_out(session.login->account_id);
  session.login.reset();
  if (const auto it = by_nickname_.find(nickname);
      it != by_nickname_.end() && it->second == &session) {
    // Erased before leaving the trades, so the notices sent then go to partners and not to this
    // session.
    by_nickname_.erase(it);
    presence_.erase(nickname);
    leave_trades(nickname);
  }
}

// Needs a logged-in session, as it reads the login unchecked. It also serves an account that had
// no nickname, for which the old name is empty and nothing is held or reported.
void GameServer::rename(Session& session, const std::string& nickname) {
  Session::Login& login = *session.login;
  const std::string old = login.nickname;
  login.nickname = nickname;
  if (!old.empty() && old != nickname) {
    // The hold is set up with kChatTokenLifetime, which is as long as a chat token issued under
    // the old name can stay good.
    nickname_hold_.release(old, login.account_id, NicknameHold::Clock::now());
    if (on_renamed_) on_renamed_(login.account_id, old, nickname);
  }
  if (const auto it = by_nickname_.find(old); it != by_nickname_.end() && it->second == &session) {
    by_nickname_.erase(it);
    presence_.erase(old);
    // Trades are kept by nickname, so those under the old name end here instead of moving to the
    // new one.
    leave_trades(old);
  }
  by_nickname_[nickname] = &session;
  presence_.set(nickname, session.address());
}

}  // namespace quendrith::server
