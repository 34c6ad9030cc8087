#include "load_run.hpp"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "chat/channels.hpp"
#include "chat_crowd.hpp"
#include "chat_server_child.hpp"
#include "chatting.hpp"
#include "item_count.hpp"
#include "relay_listener.hpp"
#include "server_child.hpp"
#include "sim_player.hpp"
#include "sources.hpp"
#include "stats.hpp"
#include "trading.hpp"
#include "walk.hpp"
#include "walking.hpp"
#include "world_layout.hpp"

namespace quendrith::load {
namespace {

constexpr double kReportSeconds = 0.1;
constexpr int kSlots = 100;  // 1 ms slots: the players' report phases spread over the interval

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendrith-load-XXXXXX");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Each player's relay socket, on its own source address: the relay believes a report only from
// the address its player logged in from.
class UdpSockets {
 public:
  UdpSockets(int count, int per_address) {
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) throw std::runtime_error("cannot open UDP socket " + std::to_string(i));
      fds.push_back(fd);
      const int size = 1 << 20;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      const in_addr source = source_address(i, per_address);
      if (!bind_source(fd, source)) {
        throw std::runtime_error("cannot bind a UDP socket to " + address_text(source));
      }
    }
  }
  ~UdpSockets() {
    for (int fd : fds) close(fd);
  }
  std::vector<int> fds;
};

// The server's limits for one address and on the account queue are for abuse; a round brings
// thousands of players at once, ten to an address, whose sign-ins would otherwise be refused.
// The tool's own sign-in limit decides who took too long. --server-arg options come after these
// and win.
std::vector<std::string> server_args(const Config& config) {
  std::vector<std::string> args = {"--max-connections-per-address",
                                   "0",
                                   "--hash-jobs-per-address",
                                   "0",
                                   "--hash-queue",
                                   "1000000",
                                   "--sign-in-timeout",
                                   "0"};
  args.insert(args.end(), config.server_args.begin(), config.server_args.end());
  return args;
}

Spread spread(const std::vector<double>& seconds, double scale = 1) {
  return {percentile(seconds, 0.5) * scale, percentile(seconds, 0.99) * scale};
}

Clock::duration span(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> room_names() {
  std::vector<std::string> rooms;
  for (const auto& channel : q::chat::GameChannels()) rooms.push_back(channel.room);
  return rooms;
}

}  // namespace

RoundResult run_round(const Config& config, int players, const std::atomic<bool>& interrupted) {
  std::string error;
  const auto layout = server::WorldLayout::load(config.world, error);
  if (!layout) throw std::runtime_error(error);
  const auto& maps = layout->maps();
  int item_count = 0;
  {
    const auto count = server::read_item_count(config.item_catalogue);
    if (const auto* why = std::get_if<std::string>(&count)) throw std::runtime_error(*why);
    item_count = std::get<int>(count);
    if (config.trade && item_count < 1)
      throw std::runtime_error(config.item_catalogue + " has no items to trade");
  }

  TempDir dir;
  const std::string chat_secret = dir.file("chat.secret");
  std::vector<std::string> args = {"--chat-secret", chat_secret, "--item-catalogue",
                                   config.item_catalogue};
  const std::vector<std::string> lifted = server_args(config);
  args.insert(args.end(), lifted.begin(), lifted.end());
  ServerChild server(config.server, dir.file("accounts.db"), dir.file("server.log"), args);
  // Started after the game server, which has made the secret by then.
  std::optional<ChatServerChild> chat_server;
  std::optional<ChatCrowd> crowd;
  if (config.chat) {
    // QUENDRITH_LOAD_CHAT_DIR keeps the chat server's configuration and logs for reading.
    const char* kept = std::getenv("QUENDRITH_LOAD_CHAT_DIR");
    const std::string chat_dir = kept && *kept ? std::string(kept) : dir.file("chat");
    if (config.ejabberd) {
      const std::string scripts = config.prosody_start.substr(0, config.prosody_start.rfind('/'));
      std::vector<std::string> args = {"--nodes", std::to_string(config.chat_nodes)};
      args.insert(args.end(), config.chat_server_args.begin(), config.chat_server_args.end());
      chat_server.emplace(scripts + "/ejabberd-cluster-start", chat_secret, chat_dir, args,
                          scripts + "/ejabberd-cluster-stop");
    } else {
      chat_server.emplace(config.prosody_start, chat_secret, chat_dir, config.chat_server_args);
    }
    std::vector<unsigned short> ports{chat_server->port()};
    if (config.chat_direct && !chat_server->node_ports().empty()) {
      ports = chat_server->node_ports();
    }
    crowd.emplace(ChatSettings{ports, config.chat_interval_s, config.chat_threads, room_names(),
                               std::string(q::chat::kDefaultDomain),
                               std::string(q::chat::kDefaultRoomDomain)},
                  players);
  }

  std::vector<LoopWalk> walks;
  for (int p = 0; p < players; ++p) walks.push_back(walk_for(p, maps));
  DelayBook book(players, walks.front().steps());
  UdpSockets udp(players, config.clients_per_address);
  std::vector<bool> probe(static_cast<std::size_t>(players), false);
  // An odd stride, so that the probes fall on every map.
  const int stride = std::max(1, players / std::max(1, config.probes)) | 1;
  for (int p = 0; p < players; p += stride) probe[static_cast<std::size_t>(p)] = true;
  RelayListener listener(udp.fds, probe, walks, book, config.receiver_threads);

  sockaddr_in relay{};
  relay.sin_family = AF_INET;
  relay.sin_port = htons(server.relay_port());
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  std::vector<std::unique_ptr<SimPlayer>> sims;
  for (int p = 0; p < players; ++p) {
    sims.push_back(std::make_unique<SimPlayer>(p, source_address(p, config.clients_per_address)));
  }
  // A pair's shared state lives at its asker, the lower index.
  std::vector<TradePair> pairs(static_cast<std::size_t>(players));
  TradeBook trades;
  RoundResult r;
  r.players = players;
  r.source_addresses = source_addresses_used(players, config.clients_per_address);
  if (config.trade) {
    for (int p = 0; p < players; ++p) {
      const auto partner = trade_partner(p, players, maps.size());
      if (!partner || *partner < p) continue;
      pairs[static_cast<std::size_t>(p)] = {sims[static_cast<std::size_t>(p)].get(),
                                            sims[static_cast<std::size_t>(*partner)].get(),
                                            {}};
      ++r.trading_pairs;
    }
  }

  const int ep = epoll_create1(EPOLL_CLOEXEC);
  long long reports_sent = 0;
  const auto start = Clock::now();
  const double cpu_at_start = server.figures().cpu_s;
  const double chat_cpu_at_start = chat_server ? chat_server->figures().cpu_s : 0;
  int started = 0;
  int settled = 0;  // signed in or failed
  Clock::time_point signed_in_at{}, ready_at{}, measure_from{}, measure_to{};
  // Positions sent in the last moments of the round may still be on their way at its end.
  const auto lateness = span(std::min(0.5, config.measure_s / 2));
  const auto chat_lateness = span(std::min(1.0, config.measure_s / 2));
  Clock::time_point timed_to{};
  double cpu_at_sign_in = 0, cpu_from = 0, tool_cpu_from = 0, chat_cpu_at_ready = 0,
         chat_cpu_from = 0;
  std::vector<ProcessFigures> nodes_from;
  long long reports_from = 0;
  unsigned long long drops_from = 0;
  bool measuring = false;
  long long next_slot = 0;
  std::vector<epoll_event> events(1024);

  auto settle = [&](SimPlayer& sim, SimPlayer::Stage before, Clock::time_point now) {
    if (sim.stage() == before) return;
    if (sim.stage() == SimPlayer::Stage::playing) {
      ++settled;
      ++r.signed_in;
      const auto p = static_cast<std::size_t>(sim.index());
      if (config.walk) {
        sim.add_activity(
            std::make_unique<WalkActivity>(walks[p], udp.fds[p], relay, book, reports_sent));
      }
      if (config.trade) {
        if (const auto partner = trade_partner(sim.index(), players, maps.size())) {
          const bool asks = sim.index() < *partner;
          TradePair& pair = pairs[static_cast<std::size_t>(asks ? sim.index() : *partner)];
          sim.add_activity(std::make_unique<TradeActivity>(pair, asks, sim.index() % item_count,
                                                           config.trade_pause_s, trades));
        }
      }
      if (crowd) sim.add_activity(std::make_unique<ChatActivity>(*crowd));
      sim.tick(now);
    } else if (sim.stage() == SimPlayer::Stage::failed) {
      ++settled;
      if (r.first_failure.empty()) r.first_failure = sim.nickname() + ": " + sim.failure();
    }
  };

  for (;;) {
    const auto now = Clock::now();
    // New arrivals.
    while (started < players &&
           (config.arrival_rate <= 0 ||
            now - start >= std::chrono::duration<double>(started / config.arrival_rate))) {
      SimPlayer& sim = *sims[static_cast<std::size_t>(started++)];
      const auto before = sim.stage();
      if (sim.connect(server.game_port(), now)) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        ev.data.u32 = static_cast<std::uint32_t>(sim.index());
        epoll_ctl(ep, EPOLL_CTL_ADD, sim.game_fd(), &ev);
      } else {
        settle(sim, before, now);
      }
    }
    // The players whose phase has come round.
    while (start + next_slot * std::chrono::milliseconds(1) <= now) {
      for (int p = static_cast<int>(next_slot % kSlots); p < players; p += kSlots) {
        sims[static_cast<std::size_t>(p)]->tick(now);
      }
      ++next_slot;
    }
    // Phases of the round: signing in, logging in to the chat, warming up, measuring.
    const bool over_time = now - start > std::chrono::duration<double>(config.sign_in_limit_s);
    if (settled == players && signed_in_at == Clock::time_point{}) {
      signed_in_at = now;
      cpu_at_sign_in = server.figures().cpu_s;
    }
    if (signed_in_at != Clock::time_point{} && ready_at == Clock::time_point{} &&
        (!crowd || crowd->joined() + crowd->failed() >= r.signed_in ||
         now - signed_in_at > std::chrono::duration<double>(config.chat_join_limit_s))) {
      ready_at = now;
      if (chat_server) chat_cpu_at_ready = chat_server->figures().cpu_s;
      measure_from = now + span(config.warm_up_s);
      measure_to = measure_from + span(config.measure_s);
      timed_to = measure_to - lateness;
    }
    if (ready_at != Clock::time_point{} && !measuring && now >= measure_from) {
      measuring = true;
      listener.set_measuring(true);
      listener.time_sends(nanoseconds(measure_from), nanoseconds(timed_to));
      if (crowd)
        crowd->time_sends(nanoseconds(measure_from), nanoseconds(measure_to - chat_lateness));
      trades.measuring = true;
      cpu_from = server.figures().cpu_s;
      if (chat_server) {
        chat_cpu_from = chat_server->figures().cpu_s;
        nodes_from = chat_server->node_figures();
      }
      tool_cpu_from = figures_of(getpid()).cpu_s;
      reports_from = reports_sent;
      drops_from = udp_receive_drops();
    }
    if (measuring && now >= measure_to) break;
    if (signed_in_at == Clock::time_point{} && over_time) {
      for (auto& sim : sims) {
        const auto before = sim->stage();
        if (before != SimPlayer::Stage::playing) sim->give_up("not signed in in time");
        settle(*sim, before, now);
      }
      continue;
    }
    if (interrupted.load()) throw std::runtime_error("interrupted");
    if (!server.running()) throw std::runtime_error("the server stopped during the round");
    if (chat_server && !chat_server->running()) {
      throw std::runtime_error("the chat server stopped during the round");
    }

    // Sleep until the next slot, rounded up to whole milliseconds so as not to spin.
    const auto next = start + next_slot * std::chrono::milliseconds(1);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    const int wait_ms = static_cast<int>(std::max<long long>(0, wait));
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), wait_ms);
    const auto at = Clock::now();
    for (int i = 0; i < n; ++i) {
      const auto& ev = events[static_cast<std::size_t>(i)];
      SimPlayer& sim = *sims[ev.data.u32];
      const auto before = sim.stage();
      if (sim.stage() == SimPlayer::Stage::failed) continue;
      if (ev.events & EPOLLOUT) sim.on_writable(at);
      if (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) sim.on_readable(at);
      settle(sim, before, at);
    }
  }
  trades.measuring = false;
  const auto end = Clock::now();
  const auto server_end = server.figures();
  const auto chat_end = chat_server ? chat_server->figures() : ProcessFigures{};
  const auto nodes_end = chat_server ? chat_server->node_figures() : std::vector<ProcessFigures>{};
  const double tool_cpu_to = figures_of(getpid()).cpu_s;
  r.udp_drops = udp_receive_drops() - drops_from;
  listener.set_measuring(false);
  const Delivery delivery = listener.stop();
  const ChatFigures chat = crowd ? crowd->stop() : ChatFigures{};
  close(ep);

  std::vector<double> register_s, login_s, nickname_s, total_s;
  for (const auto& sim : sims) {
    if (sim->stage() != SimPlayer::Stage::playing) continue;
    register_s.push_back(sim->register_s);
    login_s.push_back(sim->login_s);
    nickname_s.push_back(sim->nickname_s);
    total_s.push_back(sim->total_s);
  }
  r.register_s = spread(register_s);
  r.login_s = spread(login_s);
  r.nickname_s = spread(nickname_s);
  r.total_s = spread(total_s);
  const double sign_in_wall = std::chrono::duration<double>(signed_in_at - start).count();
  r.sign_in_wall_s = sign_in_wall;
  r.server_sign_in_cores = sign_in_wall > 0 ? (cpu_at_sign_in - cpu_at_start) / sign_in_wall : 0;

  const double measured = std::chrono::duration<double>(end - measure_from).count();
  r.reports_per_s = static_cast<double>(reports_sent - reports_from) / measured;
  const double clients = std::max(1, r.signed_in);
  r.bytes_per_client_s = static_cast<double>(delivery.bytes) / measured / clients;
  r.datagrams_per_client_s = static_cast<double>(delivery.datagrams) / measured / clients;
  r.delay_ms = {delivery.delays.percentile_ms(0.5), delivery.delays.percentile_ms(0.99)};
  r.delay_samples = delivery.delays.count();
  r.unplaced = delivery.unplaced;
  // Each probe can hear every other playing player on its map once per report.
  std::vector<int> playing_on(maps.size(), 0);
  for (const auto& sim : sims) {
    if (sim->stage() == SimPlayer::Stage::playing) ++playing_on[map_of(sim->index(), maps)];
  }
  double expected = 0;
  for (int p = 0; p < players; ++p) {
    if (!probe[static_cast<std::size_t>(p)] ||
        sims[static_cast<std::size_t>(p)]->stage() != SimPlayer::Stage::playing) {
      continue;
    }
    expected += (playing_on[map_of(p, maps)] - 1) *
                std::chrono::duration<double>(timed_to - measure_from).count() / kReportSeconds;
  }
  r.coverage = expected > 0 ? static_cast<double>(delivery.probe_records) / expected : 0;

  r.server_playing_cores = (server_end.cpu_s - cpu_from) / measured;
  r.server_rss_mib = static_cast<double>(server_end.rss_kib) / 1024;
  r.server_peak_mib = static_cast<double>(server_end.peak_kib) / 1024;
  r.server_threads = server_end.threads;
  r.tool_playing_cores = (tool_cpu_to - tool_cpu_from) / measured;

  r.trade_sessions_per_s = static_cast<double>(trades.session_s.size()) / measured;
  r.trade_s = spread(trades.session_s);
  r.trade_sessions = trades.committed;
  r.trade_stalled = trades.stalled;
  r.trade_cancelled = trades.cancelled;

  if (crowd) {
    r.chat_joined = chat.joined;
    r.chat_failed = r.signed_in - chat.live;
    r.chat_first_failure = chat.first_failure;
    if (r.chat_first_failure.empty() && r.chat_failed > 0) {
      r.chat_first_failure = "not in the six rooms within the join limit";
    }
    r.chat_join_s = spread(chat.join_s);
    const double timed_s =
        std::chrono::duration<double>(measure_to - chat_lateness - measure_from).count();
    r.chat_messages_per_s = static_cast<double>(chat.timed_messages) / timed_s;
    r.chat_delay_ms = {chat.delays.percentile_ms(0.5), chat.delays.percentile_ms(0.99)};
    r.chat_deliveries = chat.delays.count();
    r.chat_coverage =
        chat.owed > 0 ? static_cast<double>(chat.delays.count()) / static_cast<double>(chat.owed)
                      : 0;
    r.chat_refused = chat.refused;
    r.chat_unplaced = chat.unplaced;
    const double joining_s = std::chrono::duration<double>(ready_at - start).count();
    r.chat_server_join_cores =
        joining_s > 0 ? (chat_cpu_at_ready - chat_cpu_at_start) / joining_s : 0;
    r.chat_server_cores = (chat_end.cpu_s - chat_cpu_from) / measured;
    for (std::size_t i = 0; i < nodes_end.size() && i < nodes_from.size(); ++i) {
      r.chat_node_cores.push_back((nodes_end[i].cpu_s - nodes_from[i].cpu_s) / measured);
    }
    r.chat_server_rss_mib = static_cast<double>(chat_end.rss_kib) / 1024;
    r.chat_server_peak_mib = static_cast<double>(chat_end.peak_kib) / 1024;
  }

  // What a machine that holds the load shows: everyone in, reports at 10 a second each, the
  // relay delivering nearly all of them within a few of its ticks, every trade through quickly
  // and every chat message to everyone within a second.
  if (r.signed_in < players) {
    r.limit = std::to_string(players - r.signed_in) + " not signed in (" + r.first_failure + ")";
  } else if (config.walk && r.reports_per_s < 0.98 * players / kReportSeconds) {
    r.limit = "the players could not keep up 10 reports a second";
  } else if (config.walk && r.coverage < 0.95) {
    r.limit = "the relay delivered under 95 % of the positions";
  } else if (config.walk && r.delay_ms.p99 > 250) {
    r.limit = "99th percentile delivery delay above 250 ms";
  } else if (config.trade && r.trading_pairs > 0 && trades.session_s.empty()) {
    r.limit = "no trade committed while measured";
  } else if (config.trade && r.trade_stalled + r.trade_cancelled > 0) {
    r.limit = std::to_string(r.trade_stalled + r.trade_cancelled) + " trades did not commit";
  } else if (config.trade && r.trade_s.p99 > 0.25) {
    r.limit = "99th percentile trade session above 250 ms";
  } else if (config.chat && r.chat_failed > 0) {
    r.limit = std::to_string(r.chat_failed) + " not in the chat (" + r.chat_first_failure + ")";
  } else if (config.chat && r.chat_refused > 0) {
    r.limit = "the chat server refused " + std::to_string(r.chat_refused) + " messages";
  } else if (config.chat && r.chat_coverage < 0.99) {
    r.limit = "under 99 % of the chat messages reached everyone within a second";
  } else if (config.chat && r.chat_delay_ms.p99 > 1000) {
    r.limit = "99th percentile chat delay above 1 s";
  }
  r.holds = r.limit.empty();
  return r;
}

}  // namespace quendrith::load
