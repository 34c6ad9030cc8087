#include "round_servers.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <variant>

#include "options.hpp"

namespace quendrith::load {
namespace {

Interest interest_of(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"quendrith-server"};
  for (const auto& a : args) argv.push_back(a.c_str());
  const auto parsed = server::parse_options(static_cast<int>(argv.size()), argv.data());
  const auto* options = std::get_if<server::Options>(&parsed);
  if (!options) throw std::runtime_error("the server would not take its options");
  return Interest(options->relay_near_x, options->relay_near_y);
}

}  // namespace

// The server's limits for one address and on the account queue are for abuse; a round brings
// thousands of players at once, whose sign-ins would otherwise be refused. The tool's own
// sign-in limit decides who took too long.
std::vector<std::string> game_server_args(const Config& config) {
  std::vector<std::string> args = {"--max-connections-per-address", "0", "--hash-jobs-per-address",
                                   "0", "--hash-queue", "1000000", "--sign-in-timeout", "0",
                                   // The pairs trade far faster than two hands do.
                                   "--trade-rate", "0"};
  args.insert(args.end(), config.server_args.begin(), config.server_args.end());
  return args;
}

RoundServers::RoundServers(const Config& config)
    : interest_(interest_of(game_server_args(config))) {
  const std::string chat_secret = dir_.file("chat.secret");
  std::vector<std::string> args = {"--chat-secret", chat_secret, "--item-catalogue",
                                   config.item_catalogue};
  const auto lifted = game_server_args(config);
  args.insert(args.end(), lifted.begin(), lifted.end());
  game_ = std::make_unique<testkit::ServerProcess>(dir_.file("accounts.db"),
                                                   dir_.file("server.log"), args, 0, config.server);
  // Started after the game server, which has made the secret by then.
  if (!config.chat) return;
  ChatServerScripts scripts{config.prosody_start, "", config.chat_server_args};
  if (config.ejabberd) {
    scripts = {
        config.cluster_start, config.cluster_stop, {"--nodes", std::to_string(config.chat_nodes)}};
    scripts.extra.insert(scripts.extra.end(), config.chat_server_args.begin(),
                         config.chat_server_args.end());
  }
  std::string chat_dir = dir_.file("chat");
  if (!config.chat_dir.empty()) {
    // A folder of the round's own there, kept for reading its configuration and logs.
    std::filesystem::create_directories(config.chat_dir);
    std::string pattern = config.chat_dir + "/chat-XXXXXX";
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a folder in " + config.chat_dir);
    chat_dir = pattern;
  }
  chat_.emplace(scripts, chat_secret, chat_dir);
}

void RoundServers::check_running() {
  if (!game_->running()) throw std::runtime_error("the server stopped during the round");
  if (chat_ && !chat_->running())
    throw std::runtime_error("the chat server stopped during the round");
}

}  // namespace quendrith::load
