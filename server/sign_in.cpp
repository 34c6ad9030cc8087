// Registration, login and nickname requests of the game server.
#include <asio/post.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "admin/duration.hpp"
#include "admin/operator_store.hpp"
#include "game_server.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "text.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

namespace {

void reply(Session& session, std::string_view code) {
  session.send(protocol::SignInReply(code));
}

// Replies "5" and "10" always carry field 2, even when it is empty.
void reply(Session& session, std::string_view code, std::string_view nickname) {
  session.send(protocol::SignInReply(code, nickname));
}

std::string who(const Session& session) {
  return "connection " + std::to_string(session.id()) + " from " + session.address_text();
}

// Wall-clock time for `ban_of`; the throttle and the queue timing use clocks of their own.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Log text only, such as "banned until lifted by admin: spam". Without an end time it says "until
// lifted", and an empty reason drops the colon too.
std::string ban_text(const OperatorStore::Ban& ban) {
  return "banned " + (ban.until ? "until " + format_utc(*ban.until) : std::string("until lifted")) +
         " by " + printable(ban.by) + (ban.reason.empty() ? "" : ": " + printable(ban.reason, 200));
}

}  // namespace

// Runs `work` on a worker and then `done` on the I/O thread, with a null session if the connection
// has closed by then. `abandon` is for a job taken out before it started. On false the job was not
// queued and none of the three runs, so the caller must answer the client and undo its own
// bookkeeping. `work` must not touch the session, which belongs to the I/O thread.
template <typename Work, typename Done>
bool GameServer::run_account_job(Session& session, Work work, Done done,
                                 std::function<void()> abandon) {
  using Result = std::invoke_result_t<Work&>;
  const std::uint64_t id = session.id();
  // Shared by both closures: the worker fills it, and `done` moves the value out later on the I/O
  // thread.
  auto result = std::make_shared<std::optional<Result>>();
  // Counted before submitting, because a worker may start the job, and count it down again, before
  // `submit` returns.
  ++queue_stats_.waiting;
  auto submitted = workers_.submit(
      session.host_text(),
      {[result, work = std::move(work), &stats = queue_stats_,
        queued = std::chrono::steady_clock::now()]() mutable {
         const auto waited =
             std::chrono::duration<double>(std::chrono::steady_clock::now() - queued);
         --stats.waiting;
         ++stats.started;
         // Kept in whole microseconds: a wait of 0.25 s adds 250000.
         stats.wait_microseconds += static_cast<std::uint64_t>(waited.count() * 1e6);
         // The buckets are cumulative: a wait of 0.25 s adds one to every bucket whose bound is
         // 0.25 s or more, not just to the nearest.
         for (std::size_t i = 0; i < QueueStats::kWaitBuckets.size(); ++i) {
           if (waited.count() <= QueueStats::kWaitBuckets[i]) ++stats.wait_at_most[i];
         }
         result->emplace(work());
       },
       [this, id, weak = session.weak_from_this(), result, done = std::move(done)]() mutable {
         // Posting brings the result back to the I/O thread, where sessions and `pending_jobs_`
         // are used. It also runs after the handler that submitted the job, so the entry erased
         // here has been stored by then. The session is held weakly, so a waiting job does not
         // keep a closed connection alive.
         asio::post(io_, [this, id, weak = std::move(weak), result = std::move(result),
                          done = std::move(done)]() mutable {
           pending_jobs_.erase(id);
           const auto session = weak.lock();
           // `session` keeps the object alive for the raw pointer until this handler ends.
           Session* open = session && session->is_open() ? session.get() : nullptr;
           done(open, std::move(**result));
           // Last, so that the messages held back meanwhile are handled with the outcome in place,
           // for instance the new login.
           if (open) open->resume();
         });
       }});
  const auto* ticket = std::get_if<JobQueue::Ticket>(&submitted);
  if (!ticket) {
    // Takes back the count from above, since no worker will.
    --queue_stats_.waiting;
    const bool full = std::get<JobQueue::Refusal>(submitted) == JobQueue::Refusal::full;
    note_turned_away("answered a request of " + who(session) + " at once: " +
                     (full ? "the account request queue is full"
                           : "its address has as many requests under way as it may"));
    return false;
  }
  // Taken out before it started: it waits no more.
  pending_jobs_[id] = PendingJob{*ticket, [this, abandon = std::move(abandon)] {
                                   // The worker's closure, which otherwise counts the job down,
                                   // never runs for a job taken out, so it is done here.
                                   --queue_stats_.waiting;
                                   if (abandon) abandon();
                                 }};
  // One job at a time for a connection: its later messages wait until `resume`, which keeps its
  // requests in order and leaves a single `pending_jobs_` entry for its id.
  session.suspend();
  return true;
}

// Chooses the request by its second field. The size checks come before the indexing, so a short
// message falls through to the last branch, gets no reply and is only logged. Fields beyond those
// needed are ignored. The views point into the received packet, so whatever a job needs later must
// be copied.
void GameServer::handle_sign_in(Session& session, const std::vector<std::string_view>& fields) {
  const std::string_view kind = fields.size() > 1 ? fields[1] : std::string_view();
  if (kind == protocol::kRegisterKind && fields.size() >= 4) {
    register_account(session, fields[2], fields[3]);
  } else if (kind == protocol::kLoginKind && fields.size() >= 4) {
    log_in(session, fields[2], fields[3]);
  } else if (kind == protocol::kNicknameKind && fields.size() >= 5) {
    set_nickname(session, fields[2], fields[3], fields[4]);
  } else if (kind == protocol::kResumeKind && fields.size() >= 4) {
    resume(session, fields[2], fields[3]);
  } else {
    log_debug(who(session) + " sent a malformed sign-in request; dropped");
  }
}

// Checks the form of the name and password at once and leaves storing the account to a worker.
// Every path counts one result; the client gets a reply if it is still connected.
void GameServer::register_account(Session& session, std::string_view account,
                                  std::string_view password) {
  if (!credential_length_ok(account) || !credential_length_ok(password)) {
    count(RegisterResult::refused);
    reply(session, protocol::kRegisterBadLength);
    return;
  }
  if (!account_characters_allowed(account)) {
    log_info(who(session) + ": account name " + printable(account) +
             " holds control characters; not registered");
    count(RegisterResult::refused);
    reply(session, protocol::kRegisterFailed);
    return;
  }
  // `ok` is false when the store threw; `result` means something only when it is true.
  struct Outcome {
    bool ok = false;
    AccountStore::CreateResult result{};
  };
  // The worker reads the password long after the packet's bytes are gone, so it gets its own copy,
  // cleared as soon as the store has used it.
  auto secret = std::make_shared<Secret>(password);
  const bool queued = run_account_job(
      session,
      [&store = store_, account = std::string(account), secret] {
        Outcome outcome;
        try {
          outcome = {true, store.create(account, secret->view())};
        } catch (const std::exception& e) {
          // Caught on the worker, so the job still yields an outcome and the client gets an
          // answer.
          log_error(std::string("registration failed: ") + e.what());
        }
        secret->clear();
        return outcome;
      },
      [this, account = std::string(account)](Session* s, Outcome outcome) {
        if (!outcome.ok) {
          count(RegisterResult::error);
          if (s) reply(*s, protocol::kRegisterUnknownError);
          return;
        }
        switch (outcome.result) {
          case AccountStore::CreateResult::created:
            count(RegisterResult::created);
            // The account exists and has been counted even if the client has left; only the log
            // entry and the reply need the session.
            if (!s) return;
            log_event(LogLevel::info, "account.registered",
                      who(*s) + " registered account " + printable(account),
                      {{"account", printable(account)}, {"address", s->address_text()}});
            reply(*s, protocol::kRegistered);
            break;
          case AccountStore::CreateResult::exists:
            count(RegisterResult::exists);
            if (s) reply(*s, protocol::kAccountExists);
            break;
          case AccountStore::CreateResult::failed:
            count(RegisterResult::error);
            log_error("storing account " + printable(account) + " failed");
            if (s) reply(*s, protocol::kRegisterFailed);
            break;
        }
      });
  if (!queued) {
    count(RegisterResult::error);
    reply(session, protocol::kRegisterUnknownError);
  }
}

// Asks the throttle first, has a worker check the password and look for a ban, then binds the
// login on the I/O thread. Each admission by `throttle_.begin` is matched by one `throttle_.end`
// for the same account and host: in the completion, in the abandon callback, or at the end when
// the job was not queued. A new return path after the admission must keep that pairing.
void GameServer::log_in(Session& session, std::string_view account, std::string_view password) {
  const auto refused = [&](LoginResult result, std::string_view code, const std::string& why) {
    count(result);
    log_event(
        LogLevel::info, "login.refused",
        who(session) + ": login for " + printable(account) + " refused " + why,
        {{"account", printable(account)}, {"address", session.address_text()}, {"reason", why}});
    reply(session, code);
  };
  // Such a password is turned away before the throttle, so it takes no worker and is not charged
  // as a failure there.
  if (!credential_length_ok(account) || !credential_length_ok(password)) {
    count(LoginResult::wrong);
    reply(session, protocol::kLoginWrong);
    return;
  }
  using Admission = LoginThrottle::Admission;
  using Settled = LoginThrottle::Outcome;
  // Copied, because `throttle_.end` needs the same key after the session may be gone.
  const std::string host = session.host_text();
  switch (throttle_.begin(account, host, LoginThrottle::Clock::now())) {
    case Admission::admitted:
      break;
    case Admission::locked:
      // The password was not checked: "wrong password" would be a lie, and would tell a
      // guesser nothing it may not know. "Unknown error" is what a busy account gets too.
      refused(LoginResult::locked, protocol::kLoginUnknownError,
              "unchecked: too many failures (locked out)");
      return;
    case Admission::busy:
      refused(LoginResult::busy, protocol::kLoginUnknownError,
              "while another one for it is being checked");
      return;
  }
  struct Outcome {
    bool ok = false;
    AccountStore::Login login;
    std::optional<OperatorStore::Ban> ban;
  };
  auto secret = std::make_shared<Secret>(password);
  const bool queued = run_account_job(
      session,
      [&store = store_, bans = operator_store_, account = std::string(account), secret] {
        Outcome outcome;
        try {
          outcome = {true, store.login(account, secret->view()), std::nullopt};
          // Only once the password is right: a stranger learns nothing of a ban.
          if (bans && outcome.login.status == AccountStore::Login::Status::ok) {
            // A throw here fails the whole login: when the ban cannot be read, the account is not
            // let in.
            outcome.ban = bans->ban_of(outcome.login.id, unix_now());
          }
        } catch (const std::exception& e) {
          log_error(std::string("login failed: ") + e.what());
          // Needed because `ok` is already true when it is the ban lookup that throws.
          outcome.ok = false;
        }
        secret->clear();
        return outcome;
      },
      [this, account = std::string(account), host, digest = digest_.of(password)](Session* s,
                                                                                  Outcome outcome) {
        const auto now = LoginThrottle::Clock::now();
        if (!outcome.ok || outcome.login.status == AccountStore::Login::Status::failed) {
          // Nothing was learned about the password, so the attempt ends as abandoned rather than
          // failed.
          throttle_.end(account, host, Settled::abandoned, now);
          count(LoginResult::error);
          if (!s) return;
          // Only a failed status is logged here; an exception was logged on the worker.
          if (outcome.ok)
            log_error(who(*s) + ": reading account " + printable(account) + " failed");
          reply(*s, protocol::kLoginUnknownError);
          return;
        }
        if (outcome.login.status == AccountStore::Login::Status::wrong) {
          throttle_.end(account, host, Settled::failed, now);
          count(LoginResult::wrong);
          if (!s) return;
          log_event(LogLevel::info, "login.failed",
                    who(*s) + ": wrong account or password for " + printable(account),
                    {{"account", printable(account)}, {"address", s->address_text()}});
          reply(*s, protocol::kLoginWrong);
          return;
        }
        // The password was right, so the throttle sees a success even when a ban refuses the login
        // just below.
        throttle_.end(account, host, Settled::succeeded, now);
        if (outcome.ban) {
          count(LoginResult::banned);
          if (!s) return;
          const std::string why = ban_text(*outcome.ban);
          log_event(
              LogLevel::info, "login.refused",
              who(*s) + ": login for " + printable(account) + " refused: " + why,
              {{"account", printable(account)}, {"address", s->address_text()}, {"reason", why}});
          // The same code as for a wrong password; the ban is named only in the log.
          reply(*s, protocol::kLoginWrong);
          return;
        }
        count(LoginResult::ok);
        if (!s) return;
        log_event(LogLevel::info, "login.ok", who(*s) + " logged in as " + printable(account),
                  {{"account", printable(account)}, {"address", s->address_text()}});
        const std::string nickname = outcome.login.nickname;
        // The session keeps a digest, not the password, for `set_nickname` to compare with. It was
        // taken when the request came in, while the password's bytes were still there. Binding
        // comes before the reply, so a client that reads the success is already logged in.
        bind_login(*s, Session::Login{outcome.login.id, account, digest, nickname,
                                      std::chrono::system_clock::now(), false});
        reply(*s, protocol::kLoggedIn, nickname);
      },
      [this, account = std::string(account), host] {
        // Runs when the job is taken out before it starts; without it the account would stay busy
        // in the throttle.
        throttle_.end(account, host, Settled::abandoned, LoginThrottle::Clock::now());
      });
  if (!queued) {
    // Neither callback runs for a job that was not queued, so the admission is given back here.
    throttle_.end(account, host, Settled::abandoned, LoginThrottle::Clock::now());
    count(LoginResult::error);
    reply(session, protocol::kLoginUnknownError);
  }
}

// Needs a password login on this connection, with the account and password sent again and matching
// it. The form and the hold are checked at once, and the store decides on a worker whether the
// name is free.
void GameServer::set_nickname(Session& session, std::string_view account, std::string_view password,
                              std::string_view nickname) {
  const auto& login = session.login;
  // A resumed login has no password to compare: the player logs in with it again.
  if (!login || login->resumed || login->account != account ||
      !PasswordDigest::same(login->password_digest, digest_.of(password))) {
    reply(session, protocol::kLoginExpired);
    return;
  }
  // No value means the text could not be measured; that is answered as bad characters, and it must
  // be ruled out before `*units` is read below. Length counts UTF-16 units, so a character outside
  // the basic plane, such as most emoji, counts as two.
  const auto units = utf16_length(nickname);
  if (!units || !nickname_characters_allowed(nickname)) {
    reply(session, protocol::kNicknameBadCharacters);
    return;
  }
  if (*units < 1 || *units > kMaxNicknameUnits) {
    reply(session, protocol::kNicknameBadLength);
    return;
  }
  // Given up by another account a moment ago: its chat tokens may still carry it.
  if (nickname_hold_.held_from(nickname, login->account_id, NicknameHold::Clock::now())) {
    reply(session, protocol::kNicknameTaken);
    return;
  }
  struct Outcome {
    bool ok = false;
    AccountStore::NicknameResult result{};
  };
  // Copied out, since `login` refers into the session, which the worker must not read.
  const std::int64_t account_id = login->account_id;
  const bool queued = run_account_job(
      session,
      [&store = store_, account_id, nickname = std::string(nickname)] {
        try {
          return Outcome{true, store.set_nickname(account_id, nickname)};
        } catch (const std::exception& e) {
          log_error(std::string("setting a nickname failed: ") + e.what());
          return Outcome{};
        }
      },
      [this, account_id, nickname = std::string(nickname)](Session* s, Outcome outcome) {
        // A nickname already stored stays stored when the client has left; there is just nobody to
        // tell.
        if (!s) return;
        if (!outcome.ok) {
          reply(*s, protocol::kNicknameUnknownError);
          return;
        }
        switch (outcome.result) {
          case AccountStore::NicknameResult::set:
            // The login is looked at again because time has passed since the request; the session
            // is renamed only if it still holds the same account.
            if (s->login && s->login->account_id == account_id) rename(*s, nickname);
            log_info(who(*s) + " set nickname " + printable(nickname));
            reply(*s, protocol::kNicknameSet, nickname);
            break;
          case AccountStore::NicknameResult::taken:
            reply(*s, protocol::kNicknameTaken);
            break;
          case AccountStore::NicknameResult::failed:
            log_error(who(*s) + ": storing nickname " + printable(nickname) + " failed");
            reply(*s, protocol::kNicknameFailed);
            break;
        }
      });
  if (!queued) reply(session, protocol::kNicknameUnknownError);
}

}  // namespace quendrith::server
