// quendrith-load: plays N simulated players against a fresh quendrith-server (and chat server)
// at the protocol level: register, log in, set a nickname, then walk by the relay at 10
// reports a second, trade in pairs and chat in the six rooms. Reports sign-in times, the
// relay's delivery delay, trade sessions, chat delays and the servers' CPU and memory.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load_run.hpp"

namespace ql = quendrith::load;

namespace {

// What the command line asks for: config goes to each round, the other fields steer the loop over
// rounds in main and its exit status.
struct Options {
  ql::Config config;
  // A --players list replaces these two counts as a whole; it does not add to them.
  std::vector<int> players = {100, 1000};
  // All of them go into one extra round per count, not one extra round for each argument.
  std::vector<std::string> also_with;  // each count again with these server arguments added
  // Judged by the round with the plain config; a round run for --also-with has no say in it.
  bool until_full = false;
  // Looks at worked(), not at whether the machine held the round.
  bool check = false;
};

// Printed on standard output for --help, and on standard error after an unknown option or a
// missing value. The defaults are quoted as plain text here, so a default changed in Options or in
// ql::Config has to be changed in this text as well.
const char* kUsage =
    "Usage: quendrith-load [options]\n"
    "Plays simulated players against a quendrith-server it starts on free loopback ports, one\n"
    "round per player count, each with a fresh account database (and, for chat, a fresh chat\n"
    "server started by scripts/prosody-start with the game server's secret). The server is\n"
    "started with its limits per address, on the account queue and on the trade rate lifted,\n"
    "and without its sign-in time-out.\n"
    "\n"
    "  --players N,N,...   player counts, one round each (default 100,1000)\n"
    "  --activities LIST   what signed-in players do: walk, trade, chat, upload (default walk);\n"
    "                      trading uploads too, as the client does when a trade opens and\n"
    "                      after it\n"
    "  --upload-interval S seconds between one player's uploads of its save (default 120)\n"
    "  --trade-pause S     seconds a pair waits after a commit before asking again (default 1)\n"
    "  --item-catalogue P  the item catalogue the server checks trades against and the traded\n"
    "                      ids come from (default: the shipped one)\n"
    "  --chat-interval S   seconds between one player's chat messages (default 60)\n"
    "  --chat-threads N    threads keeping the chat connections (default 2)\n"
    "  --chat-join-limit S seconds after the last sign-in within which every player must be\n"
    "                      in the six rooms (default 120); the round goes on without the rest\n"
    "  --prosody-start P   the chat server's start script (default: scripts/prosody-start)\n"
    "  --chat-server S     prosody (the default) or ejabberd: a cluster started by\n"
    "                      scripts/ejabberd-cluster-start and stopped by its stop script\n"
    "  --chat-nodes N      the cluster's nodes (default 2)\n"
    "  --chat-direct       players connect to the cluster's nodes in turn, not to its balancer\n"
    "  --chat-server-arg A passed on to the chat server's start script; repeat for more\n"
    "  --chat-dir D        keep each round's chat server folder (configuration, logs) in D\n"
    "  --clients-per-address N  players per loopback source address (127.0.0.1, .2, ...;\n"
    "                      default 10, under the server's limit of logins in flight from one\n"
    "                      address); 0: all from 127.0.0.1\n"
    "  --profile           with each round, the server's CPU by thread (user and kernel)\n"
    "                      while signing in and while measured\n"
    "  --max-p99 MS        a round holds only if the relay's 99th percentile delay is at most\n"
    "                      MS (default 250)\n"
    "  --min-delivered P   ... and the probes receive at least P % of the positions owed\n"
    "                      (default 95)\n"
    "  --until-full        stop after the first round the machine does not hold\n"
    "  --seconds S         the players measured for S seconds (default 10)\n"
    "  --warm-up S         playing before the measuring starts (default 2)\n"
    "  --arrival R         players starting their sign-in per second (default 0: all at once)\n"
    "  --probes N          players that time every record they receive (default 100)\n"
    "  --receivers N       threads receiving the relay's datagrams (default 4)\n"
    "  --server PATH       the server binary (default: the one built with this tool)\n"
    "  --server-arg ARG    passed on to the server; repeat for more (e.g. --server-arg=--world=)\n"
    "  --also-with ARG     after each round, the same round again with ARG added to the\n"
    "                      server's arguments, side by side (repeat for more in that round,\n"
    "                      e.g. --also-with=--relay-segmentation=off)\n"
    "  --world PATH        world file the walks are placed by (default: the shipped one)\n"
    "  --check             exit with status 1 unless in every round all players signed in, the\n"
    "                      relay delivered the others' positions to them, trades committed and\n"
    "                      chat messages arrived (for the activities asked)\n"
    "  --help              show this text\n"
    "\n"
    "A round holds when every player signs in, the players keep up 10 reports a second, the\n"
    "probes receive at least 95 % of the positions owed them (every report of the players near\n"
    "them, as near as the server's --relay-near says), 99 % of the records arrive within 250 ms\n"
    "of being sent, and no player of a probe's map goes unheard for 3 s (the others' positions\n"
    "come once a second); with trading, when every trade commits and 99 %\n"
    "within 250 ms of the request; with chat, when every player is in the six rooms, nothing is\n"
    "refused and 99 % of the messages reach every other player, 99 % of them within 1 s.\n"
    "Limits the server sets per address can be raised with --server-arg for a load run.\n";

// A number of zero or more that takes up the whole text, or nullopt. Limits that belong to one
// option, such as a smallest value, are left to parse.
std::optional<double> number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer catches trailing characters: "10s" parses as 10 but stops at the s, so it is
  // refused. An empty text is refused through the error code.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "walk,trade,chat" in any order and choice; false for anything else.
bool activities(std::string_view text, ql::Config& config) {
  // Cleared first, so that a list replaces the activities set before instead of adding to them.
  // After a false return the flags may be half set; parse then gives up its Options altogether.
  config.walk = config.trade = config.chat = config.upload = false;
  while (!text.empty()) {
    const auto comma = text.find(',');
    // Without a comma, find gives npos and substr takes all that is left, which makes the last
    // name no special case.
    const auto name = text.substr(0, comma);
    if (name == "walk") {
      config.walk = true;
    } else if (name == "trade") {
      config.trade = true;
    } else if (name == "chat") {
      config.chat = true;
    } else if (name == "upload") {
      config.upload = true;
    } else {
      return false;
    }
    // For "walk,trade" the first pass leaves "trade" and the second leaves "", which ends the
    // loop. A comma at the end is therefore accepted, while one at the start gives an empty name
    // and is refused.
    text = comma == std::string_view::npos ? "" : text.substr(comma + 1);
  }
  // An empty list never enters the loop and leaves all four flags off, so it is refused here.
  return config.walk || config.trade || config.chat || config.upload;
}

// "100,1000" gives {100, 1000}, in the order written and with repeats kept, so "100,100" plays the
// same round twice. One bad piece refuses the whole list.
std::optional<std::vector<int>> counts(std::string_view text) {
  std::vector<int> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto piece = text.substr(0, comma);
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Refuses an empty piece as in "100,,200", a number too large for int, trailing characters as
    // in "5x", and counts below 1.
    if (error != std::errc() || end != piece.data() + piece.size() || value < 1) {
      return std::nullopt;
    }
    out.push_back(value);
    text = comma == std::string_view::npos ? "" : text.substr(comma + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// nullopt after printing why.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  // The paths come from macros set when the tool is built. The server, world, item catalogue and
  // prosody start script can be replaced by options below; the scene values and the two cluster
  // scripts cannot.
  o.config.server = QUENDRITH_LOAD_SERVER;
  o.config.world = QUENDRITH_LOAD_WORLD;
  o.config.item_catalogue = QUENDRITH_DEFAULT_ITEM_CATALOGUE;
  o.config.scene_values = QUENDRITH_DEFAULT_SCENE_VALUES;
  o.config.prosody_start = QUENDRITH_LOAD_PROSODY_START;
  o.config.cluster_start = QUENDRITH_LOAD_CLUSTER_START;
  o.config.cluster_stop = QUENDRITH_LOAD_CLUSTER_STOP;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first equals sign only, so --server-arg=--world= yields the value "--world="
    // with its own sign intact. A value given this way may be empty and still counts as given, so
    // the next argument is not taken for it.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name == "--help") {
      std::cout << kUsage;
      return std::nullopt;
    }
    // The options without a value have to be dealt with before the step below, which would
    // otherwise swallow the argument after them.
    if (name == "--until-full" || name == "--check" || name == "--profile" ||
        name == "--chat-direct") {
      (name == "--check"         ? o.check
       : name == "--profile"     ? o.config.profile
       : name == "--chat-direct" ? o.config.chat_direct
                                 : o.until_full) = true;
      continue;
    }
    // The next argument is taken as the value whatever it looks like, so "--server-arg --world=x"
    // passes "--world=x" on. Advancing i keeps the loop from reading that value as an option of
    // its own.
    if (!value) {
      if (i + 1 >= argc) {
        std::cerr << "quendrith-load: " << name << " needs a value\n" << kUsage;
        return std::nullopt;
      }
      value = argv[++i];
    }
    bool ok = true;
    if (name == "--players") {
      const auto list = counts(*value);
      ok = list.has_value();
      // Assigned only when the list parsed, since dereferencing an empty optional is undefined.
      if (ok) o.players = *list;
    } else if (name == "--activities") {
      ok = activities(*value, o.config);
    } else if (name == "--seconds" || name == "--warm-up" || name == "--arrival" ||
               name == "--trade-pause" || name == "--chat-interval" ||
               name == "--chat-join-limit" || name == "--upload-interval") {
      const auto v = number(*value);
      // Zero is a valid setting for most of these, such as --arrival 0 for all at once, but
      // --seconds must be above 0 and --chat-interval at least 0.1. Testing v first keeps *v from
      // being read when nothing was parsed.
      ok = v && (name != "--seconds" || *v > 0) && (name != "--chat-interval" || *v >= 0.1);
      // The chained conditional picks the field to assign, which works because its branches are
      // fields of one type. Its last branch is --arrival, so a name added to the condition above
      // needs a branch of its own or it would set the arrival rate.
      if (ok) {
        (name == "--seconds"           ? o.config.measure_s
         : name == "--warm-up"         ? o.config.warm_up_s
         : name == "--trade-pause"     ? o.config.trade_pause_s
         : name == "--chat-interval"   ? o.config.chat_interval_s
         : name == "--chat-join-limit" ? o.config.chat_join_limit_s
         : name == "--upload-interval" ? o.config.upload_interval_s
                                       : o.config.arrival_rate) = *v;
      }
    } else if (name == "--probes" || name == "--receivers" || name == "--chat-threads") {
      const auto v = number(*value);
      // The check for at least 1 comes before the cast, which cuts off the fraction: 2.7 becomes
      // 2, and 0.5 is refused rather than turned into 0.
      ok = v && *v >= 1;
      if (ok) {
        (name == "--probes"      ? o.config.probes
         : name == "--receivers" ? o.config.receiver_threads
                                 : o.config.chat_threads) = static_cast<int>(*v);
      }
    } else if (name == "--max-p99" || name == "--min-delivered") {
      const auto v = number(*value);
      // A percentage, so at most 100; --max-p99 has no upper bound here.
      ok = v && (name != "--min-delivered" || *v <= 100);
      if (ok) {
        if (name == "--max-p99") {
          o.config.max_delay_p99_ms = *v;
        } else {
          // Kept as a fraction, as the measured coverage is: 95 is stored as 0.95.
          o.config.min_coverage = *v / 100;
        }
      }
    } else if (name == "--clients-per-address") {
      const auto v = number(*value);
      // Zero has to pass, as it has a meaning of its own: all players share one source address.
      ok = v.has_value();
      if (ok) o.config.clients_per_address = static_cast<int>(*v);
    } else if (name == "--item-catalogue") {
      o.config.item_catalogue = std::string(*value);
    } else if (name == "--prosody-start") {
      o.config.prosody_start = std::string(*value);
    } else if (name == "--chat-server") {
      ok = *value == "prosody" || *value == "ejabberd";
      // Set before ok is looked at, which does no harm: for any other name the Options are thrown
      // away below.
      o.config.ejabberd = *value == "ejabberd";
    } else if (name == "--chat-nodes") {
      const auto v = number(*value);
      ok = v && *v >= 1 && *v <= 16;
      if (ok) o.config.chat_nodes = static_cast<int>(*v);
    } else if (name == "--chat-server-arg") {
      // Repeats pile up in the order given, as with --server-arg and --also-with; for an option
      // holding a single value the last one wins.
      o.config.chat_server_args.emplace_back(*value);
    } else if (name == "--chat-dir") {
      o.config.chat_dir = std::string(*value);
    } else if (name == "--server") {
      o.config.server = std::string(*value);
    } else if (name == "--server-arg") {
      o.config.server_args.emplace_back(*value);
    } else if (name == "--also-with") {
      o.also_with.emplace_back(*value);
    } else if (name == "--world") {
      o.config.world = std::string(*value);
    } else {
      std::cerr << "quendrith-load: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    }
    // The one place that reports a refused value. By now value is always filled, from behind the
    // equals sign or from the next argument, so it can be printed.
    if (!ok) {
      std::cerr << "quendrith-load: bad value for " << name << ": " << *value << "\n";
      return std::nullopt;
    }
  }
  return o;
}

// Global because a signal handler gets no context pointer, and atomic because the handler may run
// at any moment and on any thread. run_round receives it by argument.
std::atomic<bool> g_interrupted{false};

// Ctrl-C or a kill ends the round between two of its steps, so that the servers it started are
// stopped and its files removed.
void stop_on_signals() {
  // The struct keyword is needed: the function sigaction hides the type of the same name.
  struct sigaction action {};
  // The handler does nothing but store the flag, since little else may be done inside a signal
  // handler. A lambda without captures converts to the plain function pointer wanted here.
  action.sa_handler = [](int) { g_interrupted.store(true); };
  sigemptyset(&action.sa_mask);
  // Lets calls such as read and waitpid resume after the signal instead of failing with EINTR in
  // the middle of a step.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Lifts the soft limit on open files to the hard one, which needs no privilege. Each player takes
// at least a socket of its own, so a round of thousands can pass the usual soft limit. Child
// processes inherit the limit, which is why main calls this before the first round. If it fails,
// the old limit stays.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// A delay in milliseconds; past the histogram's 10 s, only that it is longer.
std::string delay_text(double ms) {
  // Exactly 10000 is still printed as a number; only values above it become the text.
  if (ms > 10'000) return "> 10 s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// Prints one round, with a section for each activity switched on in c. So c has to be the config
// the round was run with; main passes the other config for an --also-with round.
void print_round(const ql::Config& c, const ql::RoundResult& r) {
  std::printf("== %d players", r.players);
  if (r.source_addresses > 1) std::printf(" from %d loopback addresses", r.source_addresses);
  if (!r.variant.empty()) std::printf(", server with %s", r.variant.c_str());
  // The rate guards against a sign-in time of zero, for which it prints 0.0. With 900 players
  // signed in after 4.5 s it prints 200.0 a second.
  std::printf("\n  signed in          %d of %d in %.1f s (%.1f a second)%s%s\n", r.signed_in,
              r.players, r.sign_in_wall_s,
              r.sign_in_wall_s > 0 ? r.signed_in / r.sign_in_wall_s : 0.0,
              r.first_failure.empty() ? "" : "; first failure: ", r.first_failure.c_str());
  if (r.lost > 0)
    std::printf("  lost               %d after signing in; first: %s\n", r.lost,
                r.first_loss.c_str());
  // Spreads with names ending in _s hold seconds and go through here: 0.012 becomes 12 ms. The
  // relay and chat delays are in milliseconds already and must not.
  auto ms = [](const ql::Spread& s) { return std::pair{s.median * 1000, s.p99 * 1000}; };
  const auto [total_med, total_p99] = ms(r.total_s);
  const auto [reg_med, reg_p99] = ms(r.register_s);
  const auto [login_med, login_p99] = ms(r.login_s);
  const auto [nick_med, nick_p99] = ms(r.nickname_s);
  std::printf(
      "  sign-in per player median %.0f ms, 99th %.0f ms (register %.0f / %.0f, log in "
      "%.0f / %.0f, nickname %.1f / %.1f)\n",
      total_med, total_p99, reg_med, reg_p99, login_med, login_p99, nick_med, nick_p99);
  std::printf(
      "  server CPU         %.2f cores signing in, %.2f cores while measured (%.2f user, %.2f "
      "kernel)\n",
      r.server_sign_in_cores, r.server_playing_cores, r.server_user_cores, r.server_system_cores);
  if (c.profile) {
    std::printf("  server signing in  %s\n", ql::describe(r.server_sign_in_split).c_str());
    std::printf("  server measured    %s\n", ql::describe(r.server_measured_split).c_str());
  }
  std::printf("  server memory      %.1f MiB resident, %.1f MiB at most; %d threads\n",
              r.server_rss_mib, r.server_peak_mib, r.server_threads);
  if (c.walk) {
    std::printf("  reports            %.0f per second\n", r.reports_per_s);
    // The two shares are fractions from the round and become percentages here: 0.987 prints as
    // 98.7 %.
    std::printf(
        "  relay delivery     median %.1f ms, 99th %.1f ms over %llu records; %.1f %% of the "
        "positions of players near, %.1f %% of the once-a-second ones of the others; %llu "
        "unplaced\n",
        r.delay_ms.median, r.delay_ms.p99, r.delay_samples, r.coverage * 100, r.far_coverage * 100,
        r.unplaced);
    std::printf("  longest unheard    %.2f s (a player of a probe's map)\n", r.longest_silence_s);
    std::printf("  per client         %.0f B/s in %.1f datagrams/s\n", r.bytes_per_client_s,
                r.datagrams_per_client_s);
    std::printf("  UDP dropped        %llu datagrams for full receive buffers on this machine\n",
                r.udp_drops);
  }
  if (c.trade) {
    const auto [trade_med, trade_p99] = ms(r.trade_s);
    std::printf(
        "  trading            %d pairs, %.1f sessions per second, request to commit median "
        "%.1f ms, 99th %.1f ms; %lld committed in all, %lld stalled, %lld cancelled\n",
        r.trading_pairs, r.trade_sessions_per_s, trade_med, trade_p99, r.trade_sessions,
        r.trade_stalled, r.trade_cancelled);
  }
  // Trading players upload their saves too, so the line is printed for either activity.
  if (c.upload || c.trade) {
    std::printf(
        "  uploads            %.2f a minute per player, %.0f B a minute per player; %lld stored, "
        "%lld refused; %lld offers dropped\n",
        r.uploads_per_player_min, r.upload_bytes_per_player_min, r.uploads_stored,
        r.uploads_refused, r.offers_dropped);
  }
  if (c.chat) {
    const auto [join_med, join_p99] = ms(r.chat_join_s);
    std::printf(
        "  chat login         %d in the six rooms, %d not%s%s; login to joined median %.0f "
        "ms, 99th %.0f ms\n",
        r.chat_joined, r.chat_failed, r.chat_first_failure.empty() ? "" : ": ",
        r.chat_first_failure.c_str(), join_med, join_p99);
    // These delays go through delay_text because the histogram behind them ends at 10 s; a larger
    // figure would look more exact than it is.
    std::printf(
        "  chat delivery      %.1f messages per second; median %s, 99th %s over %llu "
        "deliveries; %.1f %% of those owed; %llu refused, %llu unplaced\n",
        r.chat_messages_per_s, delay_text(r.chat_delay_ms.median).c_str(),
        delay_text(r.chat_delay_ms.p99).c_str(), r.chat_deliveries, r.chat_coverage * 100,
        r.chat_refused, r.chat_unplaced);
    std::printf(
        "  chat server        %.2f cores while joining, %.2f while measured; %.1f MiB resident, "
        "%.1f MiB at most\n",
        r.chat_server_join_cores, r.chat_server_cores, r.chat_server_rss_mib,
        r.chat_server_peak_mib);
    // The kernel share is what the user time leaves of the total: 1.50 cores with 1.20 user gives
    // 0.30. The max keeps a user figure just above the total from printing as a negative share.
    // The line stays open for the nodes.
    std::printf("  chat server split  %.2f user, %.2f kernel while measured",
                r.chat_server_user_cores,
                std::max(0.0, r.chat_server_cores - r.chat_server_user_cores));
    double nodes_total = 0;
    for (std::size_t i = 0; i < r.chat_node_cores.size(); ++i) {
      const auto& n = r.chat_node_cores[i];
      // The first node follows a semicolon and the later ones a comma, continuing the line begun
      // above; nodes are numbered from 1.
      std::printf("%s node %zu %.2f (%.2f user)", i ? "," : ";", i + 1, n.cores, n.user);
      nodes_total += n.cores;
    }
    // What the nodes do not account for is put down to the balancer: 2.00 cores in all with nodes
    // at 0.80 and 0.90 leave 0.30. Without figures by node there is nothing to split, and the part
    // is left out.
    if (!r.chat_node_cores.empty()) {
      std::printf("; balancer %.2f", std::max(0.0, r.chat_server_cores - nodes_total));
    }
    std::printf("\n");
  }
  std::printf("  load tool CPU      %.2f cores while measured\n", r.tool_playing_cores);
  std::printf("  holds              %s%s\n", r.holds ? "yes" : "no: ", r.limit.c_str());
  // Output to a pipe or file is buffered in blocks; flushing shows each round as it ends and not
  // only when the buffer fills.
  std::fflush(stdout);
}

// Prints the rounds as a Markdown table. The header, the rule and the rows test the same
// activities in the same order, so a new column has to be added in all three or the table breaks.
// With walking alone each has eight columns: four fixed, three for the relay and the last one.
void print_summary(const ql::Config& c, const std::vector<ql::RoundResult>& rounds) {
  std::printf(
      "\n| players | sign-in median / p99 (s) | server CPU sign-in / measured (cores) | server "
      "RSS / peak (MiB) |");
  std::string rule = "|---|---|---|---|";
  if (c.walk) {
    std::printf(" relay delay median / p99 (ms) | positions delivered | B/s per client |");
    rule += "---|---|---|";
  }
  if (c.trade) {
    std::printf(" trades per s | request to commit median / p99 (ms) |");
    rule += "---|---|";
  }
  if (c.chat) {
    std::printf(
        " chat messages per s | chat delay median / p99 | chat delivered | chat server CPU "
        "(cores) | chat server RSS / peak (MiB) |");
    rule += "---|---|---|---|---|";
  }
  // The column that closes the table comes after the optional ones, so its piece of the rule is
  // added last.
  std::printf(" holds |\n%s---|\n", rule.c_str());
  // One config serves all rows, since the rounds with added server arguments have the same
  // activities.
  for (const auto& r : rounds) {
    std::printf("| %d%s%s | %.2f / %.2f | %.2f / %.2f | %.1f / %.1f |", r.players,
                r.variant.empty() ? "" : ", ", r.variant.c_str(), r.total_s.median, r.total_s.p99,
                r.server_sign_in_cores, r.server_playing_cores, r.server_rss_mib,
                r.server_peak_mib);
    if (c.walk) {
      std::printf(" %.1f / %.1f | %.1f %% | %.0f |", r.delay_ms.median, r.delay_ms.p99,
                  r.coverage * 100, r.bytes_per_client_s);
    }
    if (c.trade) {
      // Request to commit is held in seconds, unlike the relay delay above, hence the factor of
      // 1000.
      std::printf(" %.1f | %.1f / %.1f |", r.trade_sessions_per_s, r.trade_s.median * 1000,
                  r.trade_s.p99 * 1000);
    }
    if (c.chat) {
      // Builds a suffix such as " (nodes 0.80, 0.90)" for the CPU column; it stays empty for a
      // round without figures by node.
      std::string nodes;
      for (const auto& n : r.chat_node_cores) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%.2f", nodes.empty() ? "" : ", ", n.cores);
        nodes += text;
      }
      if (!nodes.empty()) nodes = " (nodes " + nodes + ")";
      std::printf(" %.1f | %s / %s | %.1f %% | %.2f%s | %.1f / %.1f |", r.chat_messages_per_s,
                  delay_text(r.chat_delay_ms.median).c_str(),
                  delay_text(r.chat_delay_ms.p99).c_str(), r.chat_coverage * 100,
                  r.chat_server_cores, nodes.c_str(), r.chat_server_rss_mib,
                  r.chat_server_peak_mib);
    }
    std::printf(" %s |\n", r.holds ? "yes" : "no");
  }
}

// Whether the round did what its activities are for, whether or not the machine held it.
bool worked(const ql::Config& c, const ql::RoundResult& r) {
  // An activity not asked for counts as done. Trading without a single pair passes, since no trade
  // could happen. Chat is stricter than walking: one timed record is enough for the relay, but no
  // player may have failed to reach the rooms.
  return r.signed_in == r.players && (!c.walk || r.delay_samples > 0) &&
         (!c.trade || r.trading_pairs == 0 || r.trade_sessions > 0) &&
         (!c.chat || (r.chat_failed == 0 && r.chat_deliveries > 0));
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  // Status 2 keeps a command line that starts no round apart from 1, which stands for a failed
  // run.
  if (!options) return argc > 1 && std::string_view(argv[1]) == "--help" ? 0 : 2;
  // Both calls come before the first round, so that the servers inherit the raised limit and an
  // early Ctrl-C is already caught.
  raise_descriptor_limit();
  stop_on_signals();
  std::vector<ql::RoundResult> rounds;
  bool all_worked = true;
  try {
    // A copy, so that the plain config stays as it is for the next count. The added arguments come
    // after those from --server-arg.
    ql::Config other = options->config;
    other.server_args.insert(other.server_args.end(), options->also_with.begin(),
                             options->also_with.end());
    std::string other_name;
    for (const auto& a : options->also_with) other_name += (other_name.empty() ? "" : " ") + a;
    for (int players : options->players) {
      rounds.push_back(ql::run_round(options->config, players, g_interrupted));
      print_round(options->config, rounds.back());
      all_worked &= worked(options->config, rounds.back());
      // Taken now, because back() will mean the second round once that is pushed.
      const bool held = rounds.back().holds;
      if (!options->also_with.empty()) {
        rounds.push_back(ql::run_round(other, players, g_interrupted));
        // Set before printing, as both print_round and the summary tell the two rounds of a count
        // apart by it.
        rounds.back().variant = other_name;
        print_round(other, rounds.back());
        all_worked &= worked(other, rounds.back());
      }
      // Tested after the second round, so that the count at which the plain server stopped holding
      // still has both results to compare.
      if (options->until_full && !held) break;
    }
  } catch (const std::exception& e) {
    std::cerr << "quendrith-load: " << e.what() << "\n";
    return 1;
  }
  print_summary(options->config, rounds);
  // Without --check a round that did not work still ends in status 0. With it, a round that worked
  // but was not held passes.
  return options->check && !all_worked ? 1 : 0;
}
