// quendrith-server: the game server and the position relay in one process.
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>

#include "account_workers.hpp"
#include "accounts.hpp"
#include "chat_secret.hpp"
#include "game_server.hpp"
#include "item_count.hpp"
#include "log.hpp"
#include "options.hpp"
#include "presence.hpp"
#include "relay.hpp"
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
  qs::Relay::Settings relay_settings;
  try {
    relay_settings.world = qs::world_layout_for(options.world);
    store.emplace(options.db, qs::HashCost::interactive());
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

  // The message names the file and what is wrong with it, never its content.
  qs::ChatSecret chat_secret{};
  try {
    chat_secret = qs::load_or_create_chat_secret(options.chat_secret);
  } catch (const std::exception& e) {
    qs::log_error(std::string(e.what()) + " (--chat-secret)");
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
                 presence, qs::TradeTable::Settings{.item_count = item_count}, options.connections);
    game->set_chat_secret(chat_secret);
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
  std::printf("game-port %u\nrelay-port %u\n", game->port(), relay->port());
  std::fflush(stdout);
  qs::log_info("game server on " + options.listen + ":" + std::to_string(game->port()) +
               ", position relay on " + options.listen + ":" + std::to_string(relay->port()) +
               ", accounts in " + options.db + ", " + std::to_string(item_count) + " items in " +
               options.item_catalogue + ", chat secret in " + options.chat_secret + "; at most " +
               std::to_string(game->limits().max_connections) + " connections, " +
               std::to_string(hash_threads) + " hashing threads");

  std::thread relay_thread([&] { relay_io.run(); });
  pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
  game_io.run();
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  relay_io.stop();
  relay_thread.join();
  relay->stop();
  workers.stop();  // requests still queued get no answer: their connections are gone
  qs::log_info("stopped");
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
  try {
    return run(options);
  } catch (const std::exception& e) {
    qs::log_error(std::string("fatal: ") + e.what());
    return 1;
  }
}
