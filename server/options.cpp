/*
 * Reads the command line into an Options value, or into a request for help or an error text.
 * parse_options walks the arguments once, checks each name against kNames, finds its value and
 * hands the text to a small parser that gives nothing back unless the whole text is valid. The
 * first error ends the walk, and when an option is repeated the last one counts. Paths that depend
 * on the database are filled in after the walk, once its final place is known. The help text is
 * built apart from the parsing, so a changed limit or default has to be changed in both.
 */
#include "options.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <asio/ip/address.hpp>

namespace quendrith::server {
namespace {

// The whole text must be digits: an empty text, a sign, a space or a tail as in 80x is refused.
// The number is read into a wider type first, so 70000 is refused instead of wrapping to 4464.
// Port 0 passes, and callers that can't use it must check for themselves.
std::optional<unsigned short> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<unsigned short>(value);
}

// Decimal digits only, to the end of the text. A number too large for size_t comes back from
// from_chars as an error, so it is refused, not cut down.
std::optional<std::size_t> parse_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Bytes, with an optional K, M or G (binary multiples).
std::optional<std::size_t> parse_bytes(std::string_view text) {
  // A scale of 1 doubles as the sign that no suffix was found, which decides below whether a
  // character is cut off.
  std::size_t scale = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        scale = std::size_t{1} << 10;
        break;
      case 'M':
        scale = std::size_t{1} << 20;
        break;
      case 'G':
        scale = std::size_t{1} << 30;
        break;
      default:
        break;
    }
    // A lone K leaves an empty text, which parse_count refuses.
    if (scale != 1) text.remove_suffix(1);
  }
  const auto value = parse_count(text);
  // Dividing the limit avoids the overflow that multiplying first would cause. 64M gives 64 *
  // 1048576 = 67108864, while with a 64-bit size_t 17179869184G would be exactly 2^64 and is
  // refused.
  if (!value || *value > SIZE_MAX / scale) return std::nullopt;
  return *value * scale;
}

// Seconds, fractions allowed; at most a day.
std::optional<std::chrono::steady_clock::duration> parse_seconds(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads inf and nan. A nan is neither below 0 nor above 86400, so the range
  // tests alone would let it through; isfinite stops it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value < 0 || value > 86400) {
    return std::nullopt;
  }
  // The cast goes to the clock's whole ticks and drops what is finer: 0.5 becomes 500
  // milliseconds.
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(value));
}

// "X,Y" in world units, both positive and finite, or "0" for none.
std::optional<std::pair<double, double>> parse_extent(std::string_view text) {
  // Only the exact text 0 switches the extent off. 0,0 goes on to the loop and is refused there,
  // since each side must be above zero.
  if (text == "0") return std::pair<double, double>{0, 0};
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  double v[2] = {0, 0};
  // Split at the first comma: 15,10.625 gives 15 and 10.625. In 1,2,3 the second part is 2,3,
  // whose parse stops at the comma short of the end, so the text is refused.
  const std::string_view parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    const auto [end, error] =
        std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v[i]);
    if (parts[i].empty() || error != std::errc() || end != parts[i].data() + parts[i].size() ||
        !std::isfinite(v[i]) || v[i] <= 0 || v[i] > 1e6) {
      return std::nullopt;
    }
  }
  return std::pair<double, double>{v[0], v[1]};
}

// Compares text, so it needs an address already read and written back by parse_endpoint. There a
// long form such as 0:0:0:0:0:0:0:1 has become ::1, and a host name that merely starts with 127.
// has been refused.
bool is_loopback(const std::string& address) {
  return address == "::1" || address.starts_with("127.");
}

// An option must stand both here and in the chain of branches in parse_options. Missing here, it
// is reported as unknown; missing there, it would be accepted with its value and do nothing. The
// array size has to grow with the list.
constexpr std::array<std::string_view, 27> kNames = {"--listen",
                                                     "--game-port",
                                                     "--relay-port",
                                                     "--db",
                                                     "--item-catalogue",
                                                     "--scene-values",
                                                     "--world",
                                                     "--chat-secret",
                                                     "--log-level",
                                                     "--log-format",
                                                     "--admin-socket",
                                                     "--resume-key",
                                                     "--chat-address",
                                                     "--metrics",
                                                     "--max-connections",
                                                     "--max-connections-per-address",
                                                     "--sign-in-timeout",
                                                     "--message-timeout",
                                                     "--output-limit",
                                                     "--output-budget",
                                                     "--hash-threads",
                                                     "--hash-queue",
                                                     "--hash-jobs-per-address",
                                                     "--relay-rebind-after",
                                                     "--relay-segmentation",
                                                     "--relay-near",

                                                     "--trade-rate"};

}  // namespace

// One socket for each database name, so servers with differently named databases in one folder
// don't share it: /srv/game.db gives /srv/admin/game.sock. A bare file name gives a path relative
// to the working directory.
std::string default_admin_socket(const std::string& db) {
  const std::filesystem::path path(db);
  return (path.parent_path() / "admin" / (path.stem().string() + ".sock")).string();
}

// Splits IP:PORT or [IPv6]:PORT and gives the address back in its standard spelling, which
// is_loopback relies on. Port 0 is let through: --metrics accepts it, --chat-address does not.
std::optional<Endpoint> parse_endpoint(std::string_view text) {
  std::string_view host, port;
  if (text.starts_with('[')) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    // In [::1]:9770 the closing pair is found at 4, so the host is the 3 characters from 1 and the
    // port starts at 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // A second colon means an IPv6 address without brackets. In ::1:80 nobody could tell whether
    // 80 is the port or part of the address, so it is refused.
    if (colon == std::string_view::npos || text.find(':') != colon) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  const auto number = parse_port(port);
  if (!number || host.empty()) return std::nullopt;
  // Numbers only: a name would need a lookup, and the bracket form is for IPv6 alone.
  std::error_code error;
  const auto address = asio::ip::make_address(std::string(host), error);
  if (error || address.is_v6() != text.starts_with('[')) return std::nullopt;
  return Endpoint{address.to_string(), *number};
}

// Options not given keep the values Options starts with. Help is returned as soon as it is
// reached, so an error earlier on the line wins over it, and one later is not seen.
std::variant<Options, ShowHelp, OptionError> parse_options(int argc, const char* const* argv) {
  Options options;
  bool admin_socket_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return ShowHelp{};
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Cut at the first equals sign, so a value may hold more of them: --db=a=b names the file a=b.
    // The short -h has no such form.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    bool known = false;
    // Checked before a value is looked for, so a mistyped name at the end of the line is called
    // unknown, not short of a value.
    for (const auto n : kNames) known |= name == n;
    if (!known) return OptionError{"unknown option " + std::string(arg)};
    // Tests whether a value is there, not whether it is empty: --world= carries an empty value and
    // must not swallow the next argument.
    if (!value) {
      if (i + 1 >= argc) return OptionError{std::string(name) + " needs a value"};
      // The next argument is taken whatever it looks like and skipped by the loop, so --db --help
      // names a file called --help.
      value = argv[++i];
    }
    const std::string option(name);
    // The three helpers here share one contract: on success they write the target and return
    // nothing, on failure they leave it alone and return the message. The branches put that result
    // in error, which is looked at once after the chain.
    auto count = [&](std::size_t& out, std::size_t minimum) -> std::optional<OptionError> {
      const auto n = parse_count(*value);
      if (!n || *n < minimum) {
        return OptionError{option + " takes a whole number of at least " + std::to_string(minimum)};
      }
      out = *n;
      return std::nullopt;
    };
    auto bytes = [&](std::size_t& out) -> std::optional<OptionError> {
      const auto n = parse_bytes(*value);
      // Zero is refused, so these limits can't be switched off the way a count or a timeout can.
      if (!n || *n == 0) return OptionError{option + " takes a size in bytes (K, M, G allowed)"};
      out = *n;
      return std::nullopt;
    };
    auto seconds = [&](std::chrono::steady_clock::duration& out) -> std::optional<OptionError> {
      const auto d = parse_seconds(*value);
      if (!d) return OptionError{option + " takes seconds from 0 to 86400"};
      out = *d;
      return std::nullopt;
    };
    std::optional<OptionError> error;
    auto& limits = options.connections;
    if (name == "--listen") {
      options.listen = std::string(*value);
    } else if (name == "--db") {
      if (value->empty()) return OptionError{"--db needs a path"};
      options.db = std::string(*value);
    } else if (name == "--item-catalogue") {
      if (value->empty()) return OptionError{"--item-catalogue needs a path"};
      options.item_catalogue = std::string(*value);
    } else if (name == "--scene-values") {
      if (value->empty()) return OptionError{"--scene-values needs a path"};
      options.scene_values = std::string(*value);
    } else if (name == "--world") {
      // An empty value is allowed here, unlike for the other input files, because it means running
      // without a world file.
      options.world = std::string(*value);
    } else if (name == "--chat-secret") {
      if (value->empty()) return OptionError{"--chat-secret needs a path"};
      options.chat_secret = std::string(*value);
    } else if (name == "--log-level") {
      const auto level = parse_log_level(*value);
      if (!level) return OptionError{"--log-level takes error, warn, info or debug"};
      options.log_level = *level;
    } else if (name == "--log-format") {
      const auto format = parse_log_format(*value);
      if (!format) return OptionError{"--log-format takes text or json"};
      options.log_format = *format;
    } else if (name == "--admin-socket") {
      options.admin_socket = std::string(*value);
      // Remembered apart from the value: an empty path is a valid choice, no console, and must not
      // be replaced by the default after the loop.
      admin_socket_given = true;
    } else if (name == "--resume-key") {
      if (value->empty()) return OptionError{"--resume-key needs a path"};
      options.resume_key = std::string(*value);
    } else if (name == "--chat-address") {
      options.chat_address = parse_endpoint(*value);
      // Port 0 parses but can't be connected to, so it is refused for an address the server has to
      // dial.
      if (!options.chat_address || options.chat_address->port == 0) {
        return OptionError{"--chat-address takes IP:PORT (e.g. 127.0.0.1:5222)"};
      }
    } else if (name == "--metrics") {
      options.metrics = parse_endpoint(*value);
      // The endpoint is kept to this machine by refusing all but loopback addresses. Port 0 is
      // fine here, as the server listens on it and the system picks one.
      if (!options.metrics || !is_loopback(options.metrics->address)) {
        return OptionError{
            "--metrics takes a loopback IP:PORT (e.g. 127.0.0.1:9770; 0 picks a port)"};
      }
    } else if (name == "--game-port" || name == "--relay-port") {
      // Both ports share one check; the name then chooses which field is written. 0 is allowed and
      // asks for a free port.
      const auto port = parse_port(*value);
      if (!port) return OptionError{option + " takes a port from 0 to 65535"};
      (name == "--game-port" ? options.game_port : options.relay_port) = *port;
    } else if (name == "--max-connections") {
      error = count(limits.max_connections, 0);
    } else if (name == "--max-connections-per-address") {
      error = count(limits.per_host, 0);
    } else if (name == "--sign-in-timeout") {
      error = seconds(limits.sign_in_timeout);
    } else if (name == "--message-timeout") {
      error = seconds(limits.message_timeout);
    } else if (name == "--output-limit") {
      error = bytes(limits.output_limit);
    } else if (name == "--output-budget") {
      error = bytes(limits.output_budget);
    } else if (name == "--hash-threads") {
      error = count(options.hash_threads, 0);
      // The upper bound is tested only if the count was read, so the message about a malformed
      // number isn't replaced by this one.
      if (!error && options.hash_threads > 256) error = OptionError{"--hash-threads: at most 256"};
    } else if (name == "--hash-queue") {
      // At least 1, where its neighbours take 0.
      error = count(options.hash_queue, 1);
    } else if (name == "--hash-jobs-per-address") {
      error = count(options.hash_jobs_per_host, 0);
    } else if (name == "--relay-rebind-after") {
      error = seconds(options.relay_rebind_after);
    } else if (name == "--relay-segmentation") {
      // Only these two words pass, so a value such as true is reported instead of being read as
      // off.
      if (*value != "on" && *value != "off")
        return OptionError{"--relay-segmentation takes on or off"};
      options.relay_segmentation = *value == "on";
    } else if (name == "--relay-near") {
      // The text 0 arrives as the pair 0 and 0, so both fields are set together and never one
      // without the other.
      const auto extent = parse_extent(*value);
      if (!extent) return OptionError{"--relay-near takes X,Y in world units, or 0"};
      options.relay_near_x = extent->first;
      options.relay_near_y = extent->second;
    } else if (name == "--trade-rate") {
      error = count(options.trade_rate, 0);
      if (!error && options.trade_rate > 100000)
        error = OptionError{"--trade-rate: at most 100000"};
    }
    // Branches that return their own message don't come this far; this catches what the shared
    // helpers and the upper bounds left in error.
    if (error) return *error;
  }
  // Has to wait for the end of the loop, as --db may come after the options that depend on it.
  // With /srv/game.db the secret becomes /srv/chat.secret; a bare file name leaves it in the
  // working directory.
  const auto beside_db = [&](const char* name) {
    return (std::filesystem::path(options.db).parent_path() / name).string();
  };
  // An empty path can stand for not given here, because --chat-secret and --resume-key refuse an
  // empty value.
  if (options.chat_secret.empty()) options.chat_secret = beside_db("chat.secret");
  if (options.resume_key.empty()) options.resume_key = beside_db("resume.key");
  if (!admin_socket_given) options.admin_socket = default_admin_socket(options.db);
  return options;
}

// Most defaults are typed into the text by hand and have to be kept equal to the values Options
// starts with; only the item catalogue and scene values paths are put in from their constants.
// Limits checked in parse_options, such as 256 hash threads, are not listed here.
std::string usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "Game server (accounts, nicknames, trade messages; TCP) and position relay (UDP).\n"
         "\n"
         "  --listen ADDR      address to listen on (default 127.0.0.1)\n"
         "  --game-port N      TCP port of the game server (default 7700; 0 picks a free one)\n"
         "  --relay-port N     UDP port of the position relay (default 7701; 0 picks a free one)\n"
         "  --db PATH          account database, created if missing and readable by its owner\n"
         "                     only (default quendrith.db in the working directory)\n"
         "  --item-catalogue PATH\n"
         "                     the game's item catalogue; a traded item id must be one of its\n"
         "                     entries (default " +
         std::string(kDefaultItemCatalogue) +
         ")\n"
         "  --scene-values PATH\n"
         "                     the world scene's values; a stored character's bag and stone\n"
         "                     slots are counted from it (default " +
         std::string(kDefaultSceneValues) +
         ")\n"
         "  --world PATH       world file with the maps' places; the relay sends each client\n"
         "                     only the players on its own map (default: the shipped\n"
         "                     maps/quendrith.world); --world= sends every client every player\n"
         "  --chat-secret PATH the secret shared with the chat server, made (owner-only) if\n"
         "                     missing (default chat.secret next to the database)\n"
         "  --resume-key PATH  the key that signs the tokens a client reconnects with, made\n"
         "                     (owner-only) if missing (default resume.key next to the database)\n"
         "  --chat-address IP:PORT\n"
         "                     the chat server, for the operator's messages to its system\n"
         "                     channel (default: none; encrypted unless on loopback)\n"
         "  --admin-socket PATH\n"
         "                     the operator console's socket (quendrith-admin), in a folder only\n"
         "                     the server's user may enter (default admin/NAME.sock beside the\n"
         "                     database NAME.db); --admin-socket= runs without a console\n"
         "  --metrics IP:PORT  serve /metrics (Prometheus text) and /health over HTTP on a\n"
         "                     loopback address (default: off; port 0 picks one)\n"
         "  --log-level LEVEL  error, warn, info or debug (default info); logs go to stderr\n"
         "  --log-format F     text (default) or json: one object a line with time, level,\n"
         "                     event and fields\n"
         "  --help             show this text\n"
         "\n"
         "Limits (an address is an IPv4 address or an IPv6 /64; players behind one NAT share it):\n"
         "  --max-connections N     game connections at once (default 0: as many as the\n"
         "                          descriptor limit allows, less a reserve); when all are taken,\n"
         "                          a newcomer replaces the oldest connection that has not\n"
         "                          logged in, from the address with the most connections\n"
         "  --max-connections-per-address N\n"
         "                          connections from one address (default 128; 0: no limit)\n"
         "  --sign-in-timeout S     close a connection that has not logged in after S seconds\n"
         "                          (default 300; 0: never)\n"
         "  --message-timeout S     close a connection that leaves a message unfinished for S\n"
         "                          seconds (default 10; 0: never)\n"
         "  --output-limit BYTES    output held for a client that does not read, before its\n"
         "                          connection is closed (default 1M; K, M, G allowed)\n"
         "  --output-budget BYTES   output held for all clients together; past it the\n"
         "                          connections holding the most are closed (default 64M)\n"
         "  --hash-threads N        threads for password hashing (default 0: one per core; each\n"
         "                          keeps 64 MiB while sign-ins come, given back after 30 s\n"
         "                          without)\n"
         "  --hash-queue N          account requests waiting for a thread; more are answered\n"
         "                          \"unknown error\" at once (default 64)\n"
         "  --hash-jobs-per-address N\n"
         "                          account requests waiting or running for one address\n"
         "                          (default 4; 0: no limit)\n"
         "  --relay-rebind-after S  a player's position stream moves to a new port of its\n"
         "                          address only once the old port has been silent for S\n"
         "                          seconds (default 3)\n"
         "  --relay-segmentation on|off\n"
         "                          send each client's tick in one message that the kernel cuts\n"
         "                          into datagrams (default on; off, or where the kernel refuses\n"
         "                          it, one datagram at a time)\n"
         "  --relay-near X,Y        a client hears the players of its map within X units across\n"
         "                          and Y up or down whenever they move, the others once a second\n"
         "                          (default 15,10.625: a 2560x1440 screen and a margin; 0: the\n"
         "                          whole map whenever they move)\n"
         "  --trade-rate N          trade messages a second one player may have passed on to\n"
         "                          others, in bursts of 4 N; a tenth of it for trade requests,\n"
         "                          in bursts of 3 (default 10; 0: no limit on these nor on\n"
         "                          the character uploads around trades, for load tests)\n"
         "\n"
         "Before serving, the server prints \"game-port N\" and \"relay-port N\" on stdout, and\n"
         "\"metrics-port N\" with --metrics.\n";
}

}  // namespace quendrith::server
