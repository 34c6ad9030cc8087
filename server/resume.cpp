// "3\n0": a logged-in client asks for a resume token; "0\n3": a client logs in again with one,
// answered like a login. A resume checks a signature and reads the account: no password, no
// hash, so a whole crowd can come back at once after a restart.
#include <chrono>

#include "admin/duration.hpp"
#include "admin/operator_store.hpp"
#include "game_server.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"
#include "text.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

namespace {

// Wall-clock seconds, the scale that token expiries are kept in, so a deadline means the same
// after the process restarts.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Issues a token only for the account in the session's own login; the client has no field to name
// one. A malformed request, a connection without a login and a server without a resume key all get
// no reply.
void GameServer::handle_session(Session& session, const std::vector<std::string_view>& fields) {
  if (fields.size() != 2 || fields[1] != protocol::kResumeTokenKind) {
    log_debug("connection " + std::to_string(session.id()) +
              " sent a malformed session request; dropped");
    return;
  }
  if (!session.login) {
    log_debug("resume token asked on connection " + std::to_string(session.id()) +
              " before logging in; none");
    return;
  }
  if (!resume_key_) return;
  session.send(protocol::ResumeTokenReply(make_resume_token(*resume_key_, session.login->account_id,
                                                            std::chrono::system_clock::now())));
  ++resume_tokens_;
}

// Works through lengths, setup, signature and expiry, the account row and then the token's single
// use. Each failure goes through `refuse` and returns before `bind_login`, so the session's login
// is untouched unless every check passes.
void GameServer::resume(Session& session, std::string_view account, std::string_view token) {
  const std::string who =
      "connection " + std::to_string(session.id()) + " from " + session.address_text();
  // `why` goes to the log alone; the client gets just the code, so a forged, a used and a
  // mismatched token look the same to it.
  const auto refuse = [&](LoginResult result, std::string_view code, const std::string& why) {
    count(result);
    log_event(LogLevel::info, "login.refused",
              who + ": resume for " + printable(account) + " refused: " + why,
              {{"account", printable(account)},
               {"address", session.address_text()},
               {"resume", std::int64_t{1}},
               {"reason", why}});
    session.send(protocol::SignInReply(code));
  };
  if (!credential_length_ok(account)) {
    refuse(LoginResult::refused, protocol::kLoginWrong, "account name of a wrong length");
    return;
  }
  if (!resume_key_ || !operator_store_) {
    refuse(LoginResult::error, protocol::kLoginUnknownError, "resuming is not set up");
    return;
  }
  // One reading of the clock serves the expiry, the ban and the spending, so they cannot disagree
  // across a second's boundary.
  const std::int64_t now = unix_now();
  const auto verified = verify_resume_token(*resume_key_, token, now);
  if (const auto* error = std::get_if<ResumeTokenError>(&verified)) {
    if (*error == ResumeTokenError::expired) {
      refuse(LoginResult::expired, protocol::kLoginExpired, "the token has expired");
    } else {
      refuse(LoginResult::refused, protocol::kLoginWrong,
             *error == ResumeTokenError::bad_signature ? "the token is not ours" : "no token");
    }
    return;
  }
  const auto& claims = std::get<ResumeClaims>(verified);
  std::optional<OperatorStore::Account> row;
  std::optional<OperatorStore::Ban> ban;
  try {
    row = operator_store_->account_with_id(claims.account_id);
    // The ban is read here but judged further down: a database failure then comes before the token
    // is spent, and the client can try again with the same one.
    if (row) ban = operator_store_->ban_of(row->id, now);
  } catch (const std::exception& e) {
    log_error(std::string("reading an account to resume failed: ") + e.what());
    refuse(LoginResult::error, protocol::kLoginUnknownError, "the account could not be read");
    return;
  }
  // The signed id picks the row, and the name the client sent must equal the stored one exactly.
  // An account that no longer exists is refused the same way.
  if (!row || row->account != account) {
    refuse(LoginResult::refused, protocol::kLoginWrong, "the token is for another account");
    return;
  }
  // Spent only after the name matched, so a wrong name does not use the token up. From here on it
  // is used, even when a ban refuses the login.
  if (!spent_resume_tokens_.spend(claims, now)) {
    refuse(LoginResult::refused, protocol::kLoginWrong, "the token was used before");
    return;
  }
  if (ban) {
    refuse(LoginResult::banned, protocol::kLoginWrong,
           "banned " +
               (ban->until ? "until " + format_utc(*ban->until) : std::string("until lifted")) +
               " by " + printable(ban->by) +
               (ban->reason.empty() ? "" : ": " + printable(ban->reason, 200)));
    return;
  }
  // One link an account: a link it still has is most likely one the network has lost without
  // the server noticing yet, and the token's holder is its owner. bind_login closes it.
  const std::string nickname = row->nickname;
  // The empty digest and the final `true` mark a login made without a password; `set_nickname`
  // turns such a login away.
  bind_login(
      session,
      Session::Login{row->id, row->account, {}, nickname, std::chrono::system_clock::now(), true});
  count(LoginResult::resumed);
  log_event(LogLevel::info, "login.ok", who + " logged in again as " + printable(account),
            {{"account", printable(account)},
             {"address", session.address_text()},
             {"resume", std::int64_t{1}}});
  session.send(protocol::SignInReply(protocol::kLoggedIn, nickname));
}

}  // namespace quendrith::server
