// quendrith-server: the game server and the position relay in one process.
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "account_workers.hpp"
#include "accounts.hpp"
#include "admin/chat_operator.hpp"
#include "admin/console_commands.hpp"
#include "admin/console_socket.hpp"
#include "admin/operator_store.hpp"
#include "characters/character_book.hpp"
#include "characters/character_layout.hpp"
#include "characters/character_store.hpp"
#include "chat_secret.hpp"
#include "chat_token.hpp"
#include "game_server.hpp"
#include "item_count.hpp"
#include "log.hpp"
#include "metrics/metrics_server.hpp"
#include "metrics/server_metrics.hpp"
#include "options.hpp"
#include "presence.hpp"
#include "relay.hpp"
#include "service_notify.hpp"
#include "world_layout.hpp"

namespace qs = quendrith::server;

namespace {

// Every connection takes a descriptor; take all the system allows this process.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The process holds passwords in memory while it hashes them: no core files of it.
void disable_core_dumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);  // also covers a core pattern that pipes to a program
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

int run(const qs::Options& options) {
  // SIGINT and SIGTERM are blocked in every thread but the game I/O thread, and there only while
  // it waits for them. Once stopping has begun they stay blocked: the signal set puts the default
  // action back when it goes, and a second signal must not kill a process still closing its
  // database. Threads started below inherit the block.
  const sigset_t stopping = stop_signals();
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  raise_descriptor_limit();
  disable_core_dumps();
  std::signal(SIGPIPE, SIG_IGN);  // a client gone mid-write is an error code, not an exit
  std::error_code error;
  const auto address = asio::ip::make_address(options.listen, error);
  if (error) {
    qs::log_error("--listen: not an IP address: " + options.listen);
    return 2;
  }

  std::optional<qs::AccountStore> store;
  std::optional<qs::OperatorStore> operator_store;
  std::optional<qs::CharacterStore> character_store;
  qs::Relay::Settings relay_settings;
  try {
    relay_settings.world = qs::world_layout_for(options.world);
    store.emplace(options.db, qs::HashCost::interactive());
    operator_store.emplace(options.db);
    character_store.emplace(options.db);
  } catch (const std::exception& e) {
    qs::log_error(e.what());
    return 1;
  }

  const auto items = qs::read_item_count(options.item_catalogue);
  if (const auto* problem = std::get_if<std::string>(&items)) {
    qs::log_error(*problem);
    return 1;
  }
  const int item_count = std::get<int>(items);
  if (item_count == 0) qs::log_warn("the item catalogue is empty: no item can be traded");
  auto layout = qs::read_character_layout(options.item_catalogue, options.scene_values);
  if (const auto* problem = std::get_if<std::string>(&layout)) {
    qs::log_error(*problem);
    return 1;
  }
  qs::CharacterBook::Settings character_settings{.layout = std::get<qs::CharacterLayout>(layout)};
  if (options.trade_rate == 0) character_settings.messages_per_second = 0;  // a load test's
  qs::CharacterBook characters(*character_store, std::move(character_settings));

  // The message names the file and what is wrong with it, never its content.
  qs::ChatSecret chat_secret{};
  try {
    chat_secret = qs::load_or_create_chat_secret(options.chat_secret);
  } catch (const std::exception& e) {
    qs::log_error(std::string(e.what()) + " (--chat-secret)");
    return 1;
  }
  // A key of its own: whoever holds the chat secret (the chat server) cannot make resume tokens.
  qs::ChatSecret resume_key{};
  try {
    resume_key = qs::load_or_create_chat_secret(options.resume_key);
  } catch (const std::exception& e) {
    qs::log_error(std::string(e.what()) + " (--resume-key)");
    return 1;
  }

  // A hash takes a core for ~50 ms and 64 MiB, which each thread keeps while sign-ins come.
  const std::size_t hash_threads = options.hash_threads != 0
                                       ? options.hash_threads
                                       : std::max(std::thread::hardware_concurrency(), 1u);
  qs::AccountWorkers workers(hash_threads, {options.hash_queue, options.hash_jobs_per_host});
  asio::io_context game_io(1);
  asio::io_context relay_io(1);
  qs::Presence presence;

  std::optional<qs::GameServer> game;
  std::optional<qs::Relay> relay;
  try {
    game.emplace(game_io, asio::ip::tcp::endpoint(address, options.game_port), *store, workers,
                 presence, characters, qs::TradeTable::Settings{.item_count = item_count},
                 options.connections, qs::TradeRate::scaled(options.trade_rate));
    game->set_chat_secret(chat_secret);
    game->set_resume_key(resume_key);
    game->set_operator_store(*operator_store);
    relay_settings.table.rebind_after = options.relay_rebind_after;
    relay_settings.table.near_x = options.relay_near_x;
    relay_settings.table.near_y = options.relay_near_y;
    relay_settings.segmentation = options.relay_segmentation;
    relay.emplace(relay_io, asio::ip::udp::endpoint(address, options.relay_port), presence,
                  relay_settings);
  } catch (const std::system_error& e) {
    qs::log_error("cannot listen on " + options.listen + ": " + e.what());
    return 1;
  }

  std::unique_ptr<qs::ChatOperator> chat;
  if (options.chat_address) {
    chat = std::make_unique<qs::ChatOperator>(
        qs::ChatOperator::Settings{.address = options.chat_address->address,
                                   .port = options.chat_address->port,
                                   .secret = chat_secret});
    // A renamed player's chat session and tokens still carry the old nickname: the chat server
    // ends them, and the client logs in again with a token for the new one.
    game->set_on_renamed([&chat](std::int64_t account_id, const std::string& old_nickname,
                                 const std::string& new_nickname) {
      chat->kick(qs::chat_user_for_account(account_id),
                 [old_nickname, new_nickname](const qs::ChatOperator::Result& result) {
                   if (result.outcome != qs::ChatOperator::Outcome::done)
                     qs::log_warn("the chat session of " + qs::printable(old_nickname) + " (now " +
                                  qs::printable(new_nickname) +
                                  ") was not ended: " + result.detail);
                 });
    });
  }

  std::optional<qs::ConsoleCommands> commands;
  std::optional<qs::ConsoleSocket> console;
  if (!options.admin_socket.empty()) {
    commands.emplace(qs::ConsoleCommands::Parts{
        .game_io = game_io,
        .game = *game,
        .store = *operator_store,
        .layout = std::get<qs::CharacterLayout>(layout),
        .chat = chat.get(),
        .player_maps = [&](std::function<void(qs::ConsoleCommands::PlayerMaps)> done) {
          asio::post(relay_io, [&, done = std::move(done)]() mutable {
            asio::post(game_io, [maps = relay->player_maps(), done = std::move(done)]() mutable {
              done(std::move(maps));
            });
          });
        }});
    try {
      console.emplace(game_io, options.admin_socket,
                      [&](const qs::ConsoleSocket::Caller& caller, std::vector<std::string> argv,
                          qs::ConsoleSocket::Respond respond) {
                        commands->run(caller, std::move(argv), std::move(respond));
                      });
    } catch (const std::exception& e) {
      qs::log_error(std::string(e.what()) + " (--admin-socket)");
      return 1;
    }
  }

  std::unique_ptr<qs::MetricsServer> metrics;
  if (options.metrics) {
    std::vector<std::string> map_names;
    if (relay_settings.world) {
      for (const auto& map : relay_settings.world->maps()) {
        map_names.push_back(std::filesystem::path(map.name).stem().string());
      }
    }
    try {
      metrics = std::make_unique<qs::MetricsServer>(
          asio::ip::tcp::endpoint(asio::ip::make_address(options.metrics->address),
                                  options.metrics->port),
          qs::gather_metrics({game_io, *game, *relay, map_names, chat.get()}),
          qs::probe_loops(game_io, relay_io));
    } catch (const std::system_error& e) {
      qs::log_error("cannot serve metrics on " + options.metrics->address + ":" +
                    std::to_string(options.metrics->port) + ": " + e.what());
      return 1;
    }
  }

  asio::signal_set signals(game_io, SIGINT, SIGTERM);
  signals.async_wait([&](const std::error_code& e, int number) {
    if (e) return;
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    qs::log_info(std::string("stopping on ") + (number == SIGINT ? "SIGINT" : "SIGTERM"));
    game->stop();
    relay_io.stop();
    game_io.stop();
  });

  game->start();
  relay->start();
  if (console) console->start();
  if (metrics) metrics->start();
  // The metrics port first: readers that stop at the relay's port still see it.
  if (metrics) std::printf("metrics-port %u\n", metrics->port());
  std::printf("game-port %u\nrelay-port %u\n", game->port(), relay->port());
  std::fflush(stdout);
  std::string extras;
  if (console) extras += ", operator console at " + console->path();
  if (metrics) {
    extras += ", metrics on http://" + options.metrics->address + ":" +
              std::to_string(metrics->port()) + "/metrics";
  }
  if (chat) {
    extras += ", chat server at " + options.chat_address->address + ":" +
              std::to_string(options.chat_address->port);
  }
  qs::log_event(qs::LogLevel::info, "server.start",
                "game server on " + options.listen + ":" + std::to_string(game->port()) +
                    ", position relay on " + options.listen + ":" + std::to_string(relay->port()) +
                    ", accounts in " + options.db + ", " + std::to_string(item_count) +
                    " items in " + options.item_catalogue + ", chat secret in " +
                    options.chat_secret + extras + "; at most " +
                    std::to_string(game->limits().max_connections) + " connections, " +
                    std::to_string(hash_threads) + " hashing threads",
                {{"game_port", std::int64_t{game->port()}},
                 {"relay_port", std::int64_t{relay->port()}},
                 {"metrics_port", std::int64_t{metrics ? metrics->port() : 0}},
                 {"max_connections", static_cast<std::int64_t>(game->limits().max_connections)}});
  qs::notify_service("READY=1");

  std::thread relay_thread([&] { relay_io.run(); });
  pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
  game_io.run();
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  qs::notify_service("STOPPING=1");
  if (metrics) metrics->stop();
  if (console) console->stop();
  relay_io.stop();
  relay_thread.join();
  relay->stop();
  workers.stop();    // requests still queued get no answer: their connections are gone
  commands.reset();  // waits for a backup under way
  chat.reset();
  qs::log_event(qs::LogLevel::info, "server.stop", "stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = qs::parse_options(argc, argv);
  if (std::holds_alternative<qs::ShowHelp>(parsed)) {
    std::cout << qs::usage(argv[0]);
    return 0;
  }
  if (const auto* error = std::get_if<qs::OptionError>(&parsed)) {
    std::cerr << argv[0] << ": " << error->message << "\n" << qs::usage(argv[0]);
    return 2;
  }
  const auto& options = std::get<qs::Options>(parsed);
  qs::set_log_level(options.log_level);
  qs::set_log_format(options.log_format);
  try {
    return run(options);
  } catch (const std::exception& e) {
    qs::log_error(std::string("fatal: ") + e.what());
    return 1;
  }
}
