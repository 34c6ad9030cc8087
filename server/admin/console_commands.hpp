// The operator console's commands, run against the game server on its I/O thread; database
// work and backups go to a thread of their own so that play goes on meanwhile. Every command is
// written to the log with the console's user and its outcome.
#pragma once

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "admin/console_socket.hpp"

namespace quendrith::server {

class ChatOperator;
class GameServer;
struct CharacterLayout;
class OperatorStore;

class ConsoleCommands {
 public:
  using PlayerMaps = std::vector<std::pair<std::string, std::string>>;  // nickname, map
  struct Parts {
    asio::io_context& game_io;
    GameServer& game;
    OperatorStore& store;
    const CharacterLayout& layout;  // the item catalogue's kinds and names
    ChatOperator* chat = nullptr;   // none: no chat server
    // Asks the relay where its players are; the answer is handed back on the game's thread.
    std::function<void(std::function<void(PlayerMaps)>)> player_maps;
  };

  explicit ConsoleCommands(Parts parts);
  ~ConsoleCommands();  // waits for work under way
  ConsoleCommands(const ConsoleCommands&) = delete;
  ConsoleCommands& operator=(const ConsoleCommands&) = delete;

  // On the game's I/O thread; `respond` is called once, there too.
  void run(const ConsoleSocket::Caller& caller, std::vector<std::string> argv,
           ConsoleSocket::Respond respond);

  static std::string usage();

 private:
  using Args = std::vector<std::string>;
  using Respond = std::function<void(console::Reply)>;

  void online(Respond respond);
  void who(const std::string& nickname, Respond respond);
  void broadcast(const Args& args, Respond respond);
  void kick(const Args& args, Respond respond);
  void ban(const ConsoleSocket::Caller& caller, const Args& args, Respond respond);
  void unban(const Args& args, Respond respond);
  void mute(const Args& args, Respond respond);
  void backup(const Args& args, Respond respond);
  void character(const Args& args, Respond respond);
  void trades(const Args& args, Respond respond);
  void end_chat(std::int64_t account_id);

  // Runs `work` on the console's thread, then `then` with its result on the game's thread.
  template <typename Work, typename Then>
  void off_thread(Work work, Then then);

  Parts parts_;
  asio::thread_pool pool_{1};
};

}  // namespace quendrith::server
