#include "options.hpp"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace quendrith::server {
namespace {

std::optional<unsigned short> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<unsigned short>(value);
}

}  // namespace

std::variant<Options, ShowHelp, OptionError> parse_options(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return ShowHelp{};
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const bool known = name == "--listen" || name == "--game-port" || name == "--relay-port" ||
                       name == "--db" || name == "--item-catalogue" || name == "--log-level" ||
                       name == "--world" || name == "--chat-secret";
    if (!known) return OptionError{"unknown option " + std::string(arg)};
    if (!value) {
      if (i + 1 >= argc) return OptionError{std::string(name) + " needs a value"};
      value = argv[++i];
    }
    if (name == "--listen") {
      options.listen = std::string(*value);
    } else if (name == "--db") {
      if (value->empty()) return OptionError{"--db needs a path"};
      options.db = std::string(*value);
    } else if (name == "--item-catalogue") {
      if (value->empty()) return OptionError{"--item-catalogue needs a path"};
      options.item_catalogue = std::string(*value);
    } else if (name == "--world") {
      options.world = std::string(*value);
    } else if (name == "--chat-secret") {
      if (value->empty()) return OptionError{"--chat-secret needs a path"};
      options.chat_secret = std::string(*value);
    } else if (name == "--log-level") {
      const auto level = parse_log_level(*value);
      if (!level) return OptionError{"--log-level takes error, warn, info or debug"};
      options.log_level = *level;
    } else {
      const auto port = parse_port(*value);
      if (!port) return OptionError{std::string(name) + " takes a port from 0 to 65535"};
      (name == "--game-port" ? options.game_port : options.relay_port) = *port;
    }
  }
  if (options.chat_secret.empty()) {
    options.chat_secret =
        (std::filesystem::path(options.db).parent_path() / "chat.secret").string();
  }
  return options;
}

std::string usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "Game server (accounts, nicknames, trade messages; TCP) and position relay (UDP).\n"
         "\n"
         "  --listen ADDR      address to listen on (default 127.0.0.1)\n"
         "  --game-port N      TCP port of the game server (default 7700; 0 picks a free one)\n"
         "  --relay-port N     UDP port of the position relay (default 7701; 0 picks a free one)\n"
         "  --db PATH          account database, created if missing (default quendrith.db in\n"
         "                     the working directory)\n"
         "  --item-catalogue PATH\n"
         "                     the game's item catalogue; a traded item id must be one of its\n"
         "                     entries (default " +
         std::string(kDefaultItemCatalogue) +
         ")\n"
         "  --world PATH       world file with the maps' places; the relay sends each client\n"
         "                     only the players on its own map (default: the shipped\n"
         "                     maps/quendrith.world); --world= sends every client every player\n"
         "  --chat-secret PATH the secret shared with the chat server, made (owner-only) if\n"
         "                     missing (default chat.secret next to the database)\n"
         "  --log-level LEVEL  error, warn, info or debug (default info); logs go to stderr\n"
         "  --help             show this text\n"
         "\n"
         "Before serving, the server prints \"game-port N\" and \"relay-port N\" on stdout.\n";
}

}  // namespace quendrith::server
