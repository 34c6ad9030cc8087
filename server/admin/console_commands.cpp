/*
 * Carries out the operator's console commands and answers with text and an exit code. run picks
 * the method by the command's name and its argument count, and hands it a respond that first logs
 * the outcome. A method works on the running game directly, on the database through off_thread, or
 * on the chat through ChatOperator; what the last two bring back is posted to game_io before the
 * answer goes out. Wrong argument counts and options are answered at once with the usage text. The
 * lambdas hold copies, because the answer may come after the method has returned.
 */
#include "admin/console_commands.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

#include "admin/character_text.hpp"
#include "admin/chat_operator.hpp"
#include "admin/duration.hpp"
#include "admin/operator_store.hpp"
#include "admin/operator_text.hpp"
#include "chat_token.hpp"
#include "game_server.hpp"
#include "log.hpp"

namespace quendrith::server {
namespace {

using console::Reply;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t unix_of(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A start past the end gives an empty text, which is how a kick without a REASON gets an empty
// reason.
std::string joined(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) text += ' ';
    text += words[i];
  }
  return text;
}

std::string until_text(const std::optional<std::int64_t>& until) {
  return until ? "until " + format_utc(*until) : std::string("until lifted");
}

Reply usage_error(const std::string& what) {
  return {console::kUsage, what + "\n\n" + ConsoleCommands::usage()};
}

// The result of a player-facing text check, or the reply that refuses it.
std::optional<std::string> one_line(const std::string& text, Reply& refusal, const char* what) {
  // refusal is filled only when no line comes back, so callers test the result before they use it.
  // An empty line is not refused here: kick and ban allow an empty reason, while broadcast tests
  // for it.
  auto line = operator_line(text);
  if (!line) {
    refusal = {console::kUsage, std::string(what) + " must be UTF-8 of at most " +
                                    std::to_string(kMaxOperatorTextChars) + " characters"};
  }
  return line;
}

constexpr std::int64_t kDefaultTradeLimit = 20;
constexpr std::int64_t kMaxTradeLimit = 10000;

// A whole number from 1 to `max`, written plainly.
std::optional<std::int64_t> count_of(const std::string& text, std::int64_t max) {
  // With at most six digits std::stoll cannot overflow, and signs and spaces are refused. "000020"
  // gives 20, while "0" and "10001" pass this test and fail the range below when max is 10000.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::int64_t n = std::stoll(text);
  if (n < 1 || n > max) return std::nullopt;
  return n;
}

}  // namespace

ConsoleCommands::ConsoleCommands(Parts parts) : parts_(std::move(parts)) {}

ConsoleCommands::~ConsoleCommands() {
  // Work on the pool uses this object's parts, so the destructor waits for it to end.
  pool_.join();
}

// Printed by help and below usage errors. A command added to run needs its line here and its name
// in the list at the end of run, or a wrong use of it is reported as an unknown command.
std::string ConsoleCommands::usage() {
  return "Commands:\n"
         "  online                          who is logged in: nickname, account, address, map,\n"
         "                                  since when\n"
         "  who NICK                        one player, online or not\n"
         "  broadcast TEXT                  a system message to every player, in the feed and\n"
         "                                  in the chat's system channel\n"
         "  kick NICK [REASON]              send a player back to the sign-in, with the reason\n"
         "  ban ACCOUNT [DURATION] [REASON] refuse the account's logins (for DURATION, else\n"
         "                                  until unbanned) and kick it if online\n"
         "  unban ACCOUNT                   lift a ban\n"
         "  mute NICK DURATION              refuse the player's chat messages for DURATION\n"
         "                                  (0 lifts it)\n"
         "  backup PATH                     a consistent copy of the account database, taken\n"
         "                                  while players play\n"
         "  character ACCOUNT [--json]      the account's stored character: version, when\n"
         "                                  stored, level, money, items; --json: the record\n"
         "                                  as stored, alone\n"
         "  trades ACCOUNT [--limit N]      the account's trades, newest first (the last 20,\n"
         "                                  or N): partner, items each side gave, whether its\n"
         "                                  client has applied it\n"
         "DURATION: 90s, 30m, 2h, 7d, 1w or combined (1h30m); a bare number is seconds.\n";
}

// Runs work on the pool, then passes its result to then on game_io, which keeps database work off
// the game's thread. An exception derived from std::exception becomes failure, its message, and
// leaves the result empty; then must therefore test failure before it dereferences the result.
template <typename Work, typename Then>
void ConsoleCommands::off_thread(Work work, Then then) {
  asio::post(pool_, [this, work = std::move(work), then = std::move(then)]() mutable {
    using Result = decltype(work());
    // An optional, since there is no Result when work throws and the type need not have a default
    // constructor; shared, so the posted handler carries only a pointer.
    auto result = std::make_shared<std::optional<Result>>();
    std::string failure;
    try {
      result->emplace(work());
    } catch (const std::exception& e) {
      failure = e.what();
    }
    asio::post(parts_.game_io,
               [result, failure = std::move(failure), then = std::move(then)]() mutable {
                 then(std::move(*result), failure);
               });
  });
}

// argv holds the command first, then its arguments, and must not be empty. help ignores arguments;
// character and trades take any number here and check them themselves, while the others are
// matched by count.
void ConsoleCommands::run(const ConsoleSocket::Caller& caller, std::vector<std::string> argv,
                          ConsoleSocket::Respond respond) {
  // Every action goes to the log with who asked, once its outcome is known.
  auto logged = [caller, line = joined(argv, 0), command = argv[0],
                 respond = std::move(respond)](Reply reply) {
    // The gist: the first line, or the count below a table; never a whole record.
    const bool table = command == "online" || (command == "trades" && reply.exit == console::kDone);
    const bool record = command == "character" && reply.output.starts_with('{');
    // For a table, the text after the last newline is the count, such as "2 players online". The
    // reply "bob (id 4, no nickname) has no trades" has no newline: rfind gives npos, npos + 1
    // wraps to 0, and the whole line is taken.
    const auto first =
        table    ? reply.output.substr(reply.output.rfind('\n') + 1)
        : record ? "the record as stored, " + std::to_string(reply.output.size()) + " bytes"
                 : reply.output.substr(0, reply.output.find('\n'));
    log_event(LogLevel::info, "admin",
              "admin " + printable(caller.user) + " (uid " + std::to_string(caller.uid) + ", pid " +
                  std::to_string(caller.pid) + ") ran \"" + printable(line, 300) + "\": exit " +
                  std::to_string(reply.exit) + ", " + printable(first, 300),
              {{"user", printable(caller.user)},
               {"uid", static_cast<std::int64_t>(caller.uid)},
               {"pid", static_cast<std::int64_t>(caller.pid)},
               {"command", printable(command)},
               {"line", printable(line, 300)},
               {"exit", std::int64_t{reply.exit}},
               {"result", printable(first, 300)}});
    // This comes last because the reply is moved away here, and the log event above still reads
    // it.
    respond(std::move(reply));
  };
  const std::string command = argv[0];
  const Args args(argv.begin() + 1, argv.end());
  if (command == "help") {
    logged({console::kDone, usage()});
  } else if (command == "online" && args.empty()) {
    online(std::move(logged));
  } else if (command == "who" && args.size() == 1) {
    who(args[0], std::move(logged));
  } else if (command == "broadcast" && !args.empty()) {
    broadcast(args, std::move(logged));
  } else if (command == "kick" && !args.empty()) {
    kick(args, std::move(logged));
  } else if (command == "ban" && !args.empty()) {
    ban(caller, args, std::move(logged));
  } else if (command == "unban" && args.size() == 1) {
    unban(args, std::move(logged));
  } else if (command == "mute" && args.size() == 2) {
    mute(args, std::move(logged));
  } else if (command == "backup" && args.size() == 1) {
    backup(args, std::move(logged));
  } else if (command == "character") {
    character(args, std::move(logged));
  } else if (command == "trades") {
    trades(args, std::move(logged));
  } else {
    // A known name gets here with the wrong number of arguments: "who" alone gives "wrong
    // arguments for who", while "whom" gives "unknown command whom".
    const bool known = command == "online" || command == "who" || command == "broadcast" ||
                       command == "kick" || command == "ban" || command == "unban" ||
                       command == "mute" || command == "backup" || command == "character" ||
                       command == "trades";
    logged(usage_error(known ? "wrong arguments for " + command : "unknown command " + command));
  }
}

void ConsoleCommands::online(Respond respond) {
  // Held by a shared pointer, so the list lives until the maps arrive and is not copied along with
  // the callback.
  auto players =
      std::make_shared<std::vector<GameServer::OnlinePlayer>>(parts_.game.online_players());
  std::sort(players->begin(), players->end(),
            [](const auto& a, const auto& b) { return a.since < b.since; });
  // Players and maps are two snapshots taken one after the other: a player without a map shows
  // "-", and a map whose player is not listed is left out.
  parts_.player_maps([players, respond = std::move(respond)](PlayerMaps maps) {
    std::unordered_map<std::string, std::string> map_of(maps.begin(), maps.end());
    std::string text = "NICKNAME\tACCOUNT\tADDRESS\tMAP\tSINCE\n";
    for (const auto& p : *players) {
      const auto map = map_of.find(p.nickname);
      const std::string where = map == map_of.end() || map->second.empty() ? "-" : map->second;
      text += (p.nickname.empty() ? "-" : p.nickname) + "\t" + p.account + "\t" + p.address + "\t" +
              where + "\t" + format_utc(unix_of(p.since)) + "\n";
    }
    // No newline follows the count, as run takes what stands after the last newline for its log.
    text += std::to_string(players->size()) + (players->size() == 1 ? " player" : " players") +
            " online";
    respond({console::kDone, text});
  });
}

// An online player is answered from the game and the maps alone. The database is asked only when
// nobody online has the nickname, and that answer adds the registration time and a ban if one is
// found.
void ConsoleCommands::who(const std::string& nickname, Respond respond) {
  const auto players = parts_.game.online_players();
  const auto it = std::find_if(players.begin(), players.end(),
                               [&](const auto& p) { return p.nickname == nickname; });
  if (it != players.end()) {
    // This is a copy, as the callback may run when the local list is already gone.
    const GameServer::OnlinePlayer player = *it;
    parts_.player_maps([player, respond = std::move(respond)](PlayerMaps maps) {
      std::string map = "-";
      for (const auto& [name, where] : maps) {
        if (name == player.nickname && !where.empty()) map = where;
      }
      respond({console::kDone, player.nickname + ": online\naccount " + player.account + " (id " +
                                   std::to_string(player.account_id) + ", chat user " +
                                   chat_user_for_account(player.account_id) + ")\naddress " +
                                   player.address + "\nmap " + map + "\nsince " +
                                   format_utc(unix_of(player.since)) +
                                   (player.resumed ? " (came back with a resume token)" : "")});
    });
    return;
  }
  off_thread(
      [this, nickname] {
        auto account = parts_.store.account_with_nickname(nickname);
        std::optional<OperatorStore::Ban> ban;
        if (account) ban = parts_.store.ban_of(account->id, unix_now());
        return std::make_pair(account, ban);
      },
      [nickname, respond = std::move(respond)](auto found, const std::string& failure) {
        if (!failure.empty()) return respond({console::kServerError, failure});
        const auto& [account, ban] = *found;
        if (!account) return respond({console::kFailed, "no player has the nickname " + nickname});
        std::string text = nickname + ": offline\naccount " + account->account + " (id " +
                           std::to_string(account->id) + ", chat user " +
                           chat_user_for_account(account->id) + ")\nregistered " +
                           format_utc(account->created_at);
        if (ban) {
          text += "\nbanned " + until_text(ban->until) + " by " + ban->by +
                  (ban->reason.empty() ? "" : ": " + ban->reason);
        }
        respond({console::kDone, text});
      });
}

void ConsoleCommands::broadcast(const Args& args, Respond respond) {
  Reply refusal;
  const auto text = one_line(joined(args, 0), refusal, "the message");
  if (!text) return respond(refusal);
  if (text->empty()) return respond(usage_error("the message is empty"));
  // The game's players get the message first, and a refusal by the chat does not take that back:
  // the answer then tells both parts, with the exit code kFailed.
  const std::size_t reached = parts_.game.broadcast(*text);
  std::string game_part =
      "sent to " + std::to_string(reached) + " player" + (reached == 1 ? "" : "s") + " in the game";
  if (!parts_.chat) {
    return respond({console::kDone, game_part + "; no chat server is set (--chat-address)"});
  }
  parts_.chat->broadcast(
      *text, [&io = parts_.game_io, game_part, respond](ChatOperator::Result result) {
        // The callback can run on the chat session's thread; the post brings the answer back to
        // game_io.
        asio::post(io, [game_part, respond, result] {
          if (result.outcome == ChatOperator::Outcome::done) {
            respond({console::kDone, game_part + " and posted in the chat's system channel"});
          } else {
            respond({console::kFailed,
                     game_part + "; not posted in the chat's system channel: " + result.detail});
          }
        });
      });
}

void ConsoleCommands::end_chat(std::int64_t account_id) {
  // A client that ignores the notice keeps no chat session either; no answer awaited.
  if (parts_.chat) parts_.chat->kick(chat_user_for_account(account_id), {});
}

void ConsoleCommands::kick(const Args& args, Respond respond) {
  Reply refusal;
  const auto reason = one_line(joined(args, 1), refusal, "the reason");
  if (!reason) return respond(refusal);
  // The id is read before the kick, since the player may not be listed afterwards. It stays 0 when
  // nobody matches, and end_chat is reached only after game.kick has reported success.
  std::int64_t account_id = 0;
  for (const auto& player : parts_.game.online_players()) {
    if (player.nickname == args[0]) account_id = player.account_id;
  }
  if (!parts_.game.kick(args[0], *reason)) {
    return respond({console::kFailed, args[0] + " is not online"});
  }
  end_chat(account_id);
  respond({console::kDone, "kicked " + args[0] + (reason->empty() ? "" : " (" + *reason + ")")});
}

void ConsoleCommands::ban(const ConsoleSocket::Caller& caller, const Args& args, Respond respond) {
  const std::string account = args[0];
  std::optional<std::chrono::seconds> duration;
  std::size_t reason_from = 1;
  // The second word is the duration if it reads as one, otherwise the reason starts there. "ban
  // bob 7d spam" ends after 604800 seconds with the reason "spam"; "ban bob spam" has no end. A
  // reason that begins with a bare number needs a duration before it, as the number would count as
  // seconds.
  if (args.size() > 1) {
    duration = parse_duration(args[1]);
    if (duration) reason_from = 2;
  }
  Reply refusal;
  const auto reason = one_line(joined(args, reason_from), refusal, "the reason");
  if (!reason) return respond(refusal);
  const std::int64_t now = unix_now();
  OperatorStore::Ban ban;
  if (duration) ban.until = now + duration->count();
  ban.reason = *reason;
  ban.by = caller.user;
  ban.at = now;
  off_thread(
      [this, account, ban] {
        const auto found = parts_.store.account_named(account);
        if (found) parts_.store.ban(found->id, ban);
        return found;
      },
      [this, account, ban, duration, respond = std::move(respond)](auto found,
                                                                   const std::string& failure) {
        if (!failure.empty()) return respond({console::kServerError, failure});
        if (!*found) return respond({console::kFailed, "no account " + account});
        std::string text = "banned " + account + " " + until_text(ban.until) +
                           (duration ? " (" + format_duration(*duration) + ")" : "") +
                           (ban.reason.empty() ? "" : ": " + ban.reason);
        // The ban is already stored when the kick goes out, so a client that comes straight back
        // finds its login refused. In the other order it could log in again in between.
        if (parts_.game.kick_account((*found)->id, ban.reason)) text += "; it was online: kicked";
        // This is done whether or not the account was in the game, as the chat session is a
        // separate connection.
        end_chat((*found)->id);
        respond({console::kDone, text});
      });
}

void ConsoleCommands::unban(const Args& args, Respond respond) {
  const std::string account = args[0];
  off_thread(
      [this, account] {
        const auto found = parts_.store.account_named(account);
        // Two flags, so that an unknown account and an account without a ban get different
        // answers; unban is not called when the account is missing.
        return std::make_pair(found.has_value(),
                              found && parts_.store.unban(found->id, unix_now()));
      },
      [account, respond = std::move(respond)](auto result, const std::string& failure) {
        if (!failure.empty()) return respond({console::kServerError, failure});
        if (!result->first) return respond({console::kFailed, "no account " + account});
        if (!result->second) return respond({console::kFailed, account + " is not banned"});
        respond({console::kDone, "lifted the ban on " + account});
      });
}

void ConsoleCommands::mute(const Args& args, Respond respond) {
  const std::string nickname = args[0];
  const bool lift = args[1] == "0";
  const auto duration = parse_duration(args[1]);
  // Past this test the duration is set unless lift is true, and the lambdas below dereference it
  // only when lift is false. Only the exact text "0" sets lift.
  if (!lift && !duration) return respond(usage_error("not a duration: " + args[1]));
  if (!parts_.chat) {
    return respond({console::kFailed, "no chat server is set (--chat-address): nobody to mute"});
  }
  // Used for both ways of finding the account, in the game and in the database. It copies respond
  // instead of moving it, because the database path needs respond for its own failures too.
  const auto tell_chat = [this, nickname, lift, duration, respond](std::int64_t account_id) {
    // Counted from here, after the lookup, so a slow database does not shorten the mute: 30m adds
    // 1800 to the current Unix time.
    const std::int64_t until = lift ? 0 : unix_now() + duration->count();
    parts_.chat->mute(
        chat_user_for_account(account_id), until,
        [&io = parts_.game_io, nickname, lift, duration, until, respond](auto result) {
          asio::post(io, [=] {
            if (result.outcome != ChatOperator::Outcome::done) {
              return respond(
                  {console::kFailed, "the chat server did not take it: " + result.detail});
            }
            respond({console::kDone, lift ? "lifted the mute on " + nickname
                                          : "muted " + nickname + " in chat until " +
                                                format_utc(until) + " (" +
                                                format_duration(*duration) + ")"});
          });
        });
  };
  for (const auto& player : parts_.game.online_players()) {
    if (player.nickname == nickname) return tell_chat(player.account_id);
  }
  off_thread([this, nickname] { return parts_.store.account_with_nickname(nickname); },
             [nickname, tell_chat, respond](auto found, const std::string& failure) {
               if (!failure.empty()) return respond({console::kServerError, failure});
               if (!*found) {
                 return respond({console::kFailed, "no player has the nickname " + nickname});
               }
               tell_chat((*found)->id);
             });
}

void ConsoleCommands::backup(const Args& args, Respond respond) {
  const std::string path = args[0];
  // The server opens the path, so a relative one would start from the server's working folder and
  // not from the operator's.
  if (!path.starts_with('/')) {
    return respond(usage_error("backup needs an absolute path (the server's folder is not yours)"));
  }
  // Taken before the work is queued, so the time shown includes any wait for the pool and for
  // game_io.
  const auto started = std::chrono::steady_clock::now();
  off_thread(
      [this, path] { return parts_.store.backup_to(path); },
      [path, started, respond = std::move(respond)](auto bytes, const std::string& failure) {
        if (!failure.empty()) {
          return respond({console::kServerError, "backup failed: " + failure});
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        respond({console::kDone, "backup of " + std::to_string(*bytes) + " bytes written to " +
                                     path + " in " + std::to_string(ms) + " ms"});
      });
}

void ConsoleCommands::character(const Args& args, Respond respond) {
  std::string account;
  bool as_json = false;
  // The account and --json may come in either order, each once: "--json bob" and "bob --json" mean
  // the same, while a second name or a second --json is refused.
  for (const auto& arg : args) {
    if (arg == "--json" && !as_json) {
      as_json = true;
    } else if (account.empty() && !arg.empty() && arg != "--json") {
      account = arg;
    } else {
      return respond(usage_error("wrong arguments for character"));
    }
  }
  if (account.empty()) return respond(usage_error("character needs an ACCOUNT"));
  // Formatted there too: the game's thread only hands the answer on.
  off_thread(
      [this, account, as_json]() -> Reply {
        const auto found = parts_.store.account_named(account);
        if (!found) return {console::kFailed, "no account " + account};
        const auto character = parts_.store.character_of(found->id);
        if (!character) {
          return {console::kFailed,
                  account + " has no stored character (its client has not uploaded one)"};
        }
        // With --json the stored text goes out as it is and skips the checks that character_text
        // makes.
        return {console::kDone,
                as_json ? character->record : character_text(*found, *character, parts_.layout)};
      },
      [respond = std::move(respond)](auto reply, const std::string& failure) {
        // The result is dereferenced only when failure is empty. A refusal that the work returned
        // itself, such as "no account bob", passes through with its own exit code.
        respond(failure.empty() ? std::move(*reply) : Reply{console::kServerError, failure});
      });
}

void ConsoleCommands::trades(const Args& args, Respond respond) {
  std::string account;
  std::optional<std::int64_t> limit;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The option may stand before or after the account, once. args[++i] takes the number and moves
    // past it: in "bob --limit 5", i goes from 1 to 2, so the 5 is not read as a second account.
    if (args[i] == "--limit" && !limit) {
      if (i + 1 == args.size()) return respond(usage_error("--limit needs a number"));
      limit = count_of(args[++i], kMaxTradeLimit);
      if (!limit) {
        return respond(usage_error("--limit takes a number from 1 to " +
                                   std::to_string(kMaxTradeLimit) + ", not " + args[i]));
      }
    } else if (account.empty() && !args[i].empty() && args[i] != "--limit") {
      account = args[i];
    } else {
      return respond(usage_error("wrong arguments for trades"));
    }
  }
  if (account.empty()) return respond(usage_error("trades needs an ACCOUNT"));
  // The table is built on the pool too, since a limit of up to 10000 trades can make it long.
  // Without --limit the store is asked for 20.
  off_thread(
      [this, account, limit = limit.value_or(kDefaultTradeLimit)]() -> Reply {
        const auto found = parts_.store.account_named(account);
        if (!found) return {console::kFailed, "no account " + account};
        return {console::kDone,
                trades_text(*found, parts_.store.trades_of(found->id, limit), parts_.layout)};
      },
      [respond = std::move(respond)](auto reply, const std::string& failure) {
        respond(failure.empty() ? std::move(*reply) : Reply{console::kServerError, failure});
      });
}

}  // namespace quendrith::server
