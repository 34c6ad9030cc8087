// Registration, login and nickname requests of the game server.
#include <asio/post.hpp>

#include <exception>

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

}  // namespace

template <typename Job, typename Done>
void GameServer::run_account_job(Session& session, Job job, Done done) {
  session.suspend();
  asio::post(workers_, [this, weak = session.weak_from_this(), job = std::move(job),
                        done = std::move(done)]() mutable {
    auto result = job();
    asio::post(io_, [weak = std::move(weak), result = std::move(result),
                     done = std::move(done)]() mutable {
      const auto session = weak.lock();
      if (!session) return;
      if (session->is_open()) done(*session, std::move(result));
      session->resume();
    });
  });
}

void GameServer::handle_sign_in(Session& session, const std::vector<std::string_view>& fields) {
  const std::string_view kind = fields.size() > 1 ? fields[1] : std::string_view();
  if (kind == protocol::kRegisterKind && fields.size() >= 4) {
    register_account(session, fields[2], fields[3]);
  } else if (kind == protocol::kLoginKind && fields.size() >= 4) {
    log_in(session, fields[2], fields[3]);
  } else if (kind == protocol::kNicknameKind && fields.size() >= 5) {
    set_nickname(session, fields[2], fields[3], fields[4]);
  } else {
    log_debug(who(session) + " sent a malformed sign-in request; dropped");
  }
}

void GameServer::register_account(Session& session, std::string_view account,
                                  std::string_view password) {
  if (!credential_length_ok(account) || !credential_length_ok(password)) {
    reply(session, protocol::kRegisterBadLength);
    return;
  }
  struct Outcome {
    bool ok = false;
    AccountStore::CreateResult result{};
  };
  run_account_job(
      session,
      [&store = store_, account = std::string(account), password = std::string(password)] {
        try {
          return Outcome{true, store.create(account, password)};
        } catch (const std::exception& e) {
          log_error(std::string("registration failed: ") + e.what());
          return Outcome{};
        }
      },
      [account = std::string(account)](Session& s, Outcome outcome) {
        if (!outcome.ok) {
          reply(s, protocol::kRegisterUnknownError);
          return;
        }
        switch (outcome.result) {
          case AccountStore::CreateResult::created:
            log_info(who(s) + " registered account " + printable(account));
            reply(s, protocol::kRegistered);
            break;
          case AccountStore::CreateResult::exists:
            reply(s, protocol::kAccountExists);
            break;
          case AccountStore::CreateResult::failed:
            log_error(who(s) + ": storing account " + printable(account) + " failed");
            reply(s, protocol::kRegisterFailed);
            break;
        }
      });
}

void GameServer::log_in(Session& session, std::string_view account, std::string_view password) {
  if (!credential_length_ok(account) || !credential_length_ok(password)) {
    reply(session, protocol::kLoginWrong);
    return;
  }
  const auto now = LoginThrottle::Clock::now();
  if (throttle_.locked(account, session.address_text(), now)) {
    log_info(who(session) + ": login for " + printable(account) + " refused while locked out");
    reply(session, protocol::kLoginWrong);
    return;
  }
  struct Outcome {
    bool ok = false;
    AccountStore::Login login;
  };
  run_account_job(
      session,
      [&store = store_, account = std::string(account), password = std::string(password)] {
        try {
          return Outcome{true, store.login(account, password)};
        } catch (const std::exception& e) {
          log_error(std::string("login failed: ") + e.what());
          return Outcome{};
        }
      },
      [this, account = std::string(account), digest = digest_.of(password)](Session& s,
                                                                            Outcome outcome) {
        if (!outcome.ok) {
          reply(s, protocol::kLoginUnknownError);
          return;
        }
        switch (outcome.login.status) {
          case AccountStore::Login::Status::ok: {
            throttle_.succeeded(account, LoginThrottle::Clock::now());
            log_info(who(s) + " logged in as " + printable(account));
            const std::string nickname = outcome.login.nickname;
            bind_login(s, Session::Login{outcome.login.id, account, digest, nickname});
            reply(s, protocol::kLoggedIn, nickname);
            break;
          }
          case AccountStore::Login::Status::wrong:
            throttle_.failed(account, s.address_text(), LoginThrottle::Clock::now());
            log_info(who(s) + ": wrong account or password for " + printable(account));
            reply(s, protocol::kLoginWrong);
            break;
          case AccountStore::Login::Status::failed:
            log_error(who(s) + ": reading account " + printable(account) + " failed");
            reply(s, protocol::kLoginUnknownError);
            break;
        }
      });
}

void GameServer::set_nickname(Session& session, std::string_view account, std::string_view password,
                              std::string_view nickname) {
  const auto& login = session.login;
  if (!login || login->account != account ||
      !PasswordDigest::same(login->password_digest, digest_.of(password))) {
    reply(session, protocol::kLoginExpired);
    return;
  }
  const auto units = utf16_length(nickname);
  if (!units || !nickname_characters_allowed(nickname)) {
    reply(session, protocol::kNicknameFailed);
    return;
  }
  if (*units < 1 || *units > kMaxNicknameUnits) {
    reply(session, protocol::kNicknameBadLength);
    return;
  }
  struct Outcome {
    bool ok = false;
    AccountStore::NicknameResult result{};
  };
  const std::int64_t account_id = login->account_id;
  run_account_job(
      session,
      [&store = store_, account_id, nickname = std::string(nickname)] {
        try {
          return Outcome{true, store.set_nickname(account_id, nickname)};
        } catch (const std::exception& e) {
          log_error(std::string("setting a nickname failed: ") + e.what());
          return Outcome{};
        }
      },
      [this, account_id, nickname = std::string(nickname)](Session& s, Outcome outcome) {
        if (!outcome.ok) {
          reply(s, protocol::kNicknameUnknownError);
          return;
        }
        switch (outcome.result) {
          case AccountStore::NicknameResult::set:
            if (s.login && s.login->account_id == account_id) rename(s, nickname);
            log_info(who(s) + " set nickname " + printable(nickname));
            reply(s, protocol::kNicknameSet, nickname);
            break;
          case AccountStore::NicknameResult::taken:
            reply(s, protocol::kNicknameTaken);
            break;
          case AccountStore::NicknameResult::failed:
            log_error(who(s) + ": storing nickname " + printable(nickname) + " failed");
            reply(s, protocol::kNicknameFailed);
            break;
        }
      });
}

}  // namespace quendrith::server
