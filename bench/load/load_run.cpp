#include "load_run.hpp"

#include <sys/epoll.h>
#include <unistd.h>

#include <stdexcept>
#include <variant>

#include "characters/character_layout.hpp"
#include "round_figures.hpp"
#include "round_phases.hpp"
#include "round_players.hpp"
#include "round_servers.hpp"
#include "sources.hpp"
#include "world_layout.hpp"

namespace quendrith::load {
namespace {

constexpr int kSlots = 100;  // 1 ms slots: the players' report phases spread over the interval

struct Content {
  std::vector<server::WorldMap> maps;
  std::vector<int> equipment;  // the ids the players trade
};

Content read_content(const Config& config) {
  std::string error;
  const auto layout = server::WorldLayout::load(config.world, error);
  if (!layout) throw std::runtime_error(error);
  // Traded ids are equipment: only equipment can lie in a stored character's bag.
  const auto read = server::read_character_layout(config.item_catalogue, config.scene_values);
  if (const auto* why = std::get_if<std::string>(&read)) throw std::runtime_error(*why);
  const auto& items = std::get<server::CharacterLayout>(read).items;
  std::vector<int> equipment;
  for (std::size_t id = 0; id < items.size(); ++id) {
    if (items[id].kind == server::ItemKind::equipment) equipment.push_back(static_cast<int>(id));
  }
  if (config.trade && equipment.empty()) {
    throw std::runtime_error(config.item_catalogue + " has no equipment to trade");
  }
  return {layout->maps(), std::move(equipment)};
}

// The players' loop: connects the arrivals, runs every player's tick at its phase, reads and
// writes the game links, and moves the round through its phases until the measuring is over.
class Round {
 public:
  Round(const Config& config, RoundServers& servers, RoundPlayers& players,
        const std::atomic<bool>& interrupted, RoundResult& result)
      : config_(config),
        servers_(servers),
        players_(players),
        phases_(config, servers, players),
        interrupted_(interrupted),
        r_(result),
        ep_(epoll_create1(EPOLL_CLOEXEC)) {}
  ~Round() { close(ep_); }
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;

  const RoundPhases& play() {
    for (;;) {
      const auto now = Clock::now();
      connect_arrivals(now);
      tick_phases(now);
      if (phases_.advance(now, settled_, r_.signed_in)) break;
      if (phases_.signing_in() &&
          now - phases_.start > std::chrono::duration<double>(config_.sign_in_limit_s)) {
        give_up_sign_ins(now);
        continue;
      }
      if (interrupted_.load()) throw std::runtime_error("interrupted");
      servers_.check_running();
      wait_and_serve();
    }
    return phases_;
  }

 private:
  // A player whose stage moved on since `before`: counted as settled, and playing if signed in;
  // or lost, if it was playing.
  void settle(SimPlayer& sim, SimPlayer::Stage before, Clock::time_point now) {
    if (sim.stage() == before) return;
    if (before == SimPlayer::Stage::playing) {  // lost after signing in
      if (r_.lost++ == 0) r_.first_loss = sim.nickname() + ": " + sim.failure();
      return;
    }
    if (sim.stage() == SimPlayer::Stage::playing) {
      ++settled_;
      ++r_.signed_in;
      players_.start_playing(sim, now);
    } else if (sim.stage() == SimPlayer::Stage::failed) {
      ++settled_;
      if (r_.first_failure.empty()) r_.first_failure = sim.nickname() + ": " + sim.failure();
    }
  }

  void connect_arrivals(Clock::time_point now) {
    while (
        started_ < players_.count() &&
        (config_.arrival_rate <= 0 ||
         now - phases_.start >= std::chrono::duration<double>(started_ / config_.arrival_rate))) {
      SimPlayer& sim = players_.sim(started_++);
      const auto before = sim.stage();
      if (sim.connect(servers_.game().game_port(), now)) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        ev.data.u32 = static_cast<std::uint32_t>(sim.index());
        epoll_ctl(ep_, EPOLL_CTL_ADD, sim.game_fd(), &ev);
      } else {
        settle(sim, before, now);
      }
    }
  }

  // The players whose phase has come round.
  void tick_phases(Clock::time_point now) {
    while (phases_.start + next_slot_ * std::chrono::milliseconds(1) <= now) {
      for (int p = static_cast<int>(next_slot_ % kSlots); p < players_.count(); p += kSlots) {
        players_.sim(p).tick(now);
      }
      ++next_slot_;
    }
  }

  void give_up_sign_ins(Clock::time_point now) {
    for (int p = 0; p < players_.count(); ++p) {
      SimPlayer& sim = players_.sim(p);
      const auto before = sim.stage();
      if (before != SimPlayer::Stage::playing) sim.give_up("not signed in in time");
      settle(sim, before, now);
    }
  }

  // Sleeps until the next slot, rounded up to whole milliseconds so as not to spin, serving the
  // game links that have something to read or room to write meanwhile.
  void wait_and_serve() {
    const auto next = phases_.start + next_slot_ * std::chrono::milliseconds(1);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    const int wait_ms = static_cast<int>(std::max<long long>(0, wait));
    const int n = epoll_wait(ep_, events_.data(), static_cast<int>(events_.size()), wait_ms);
    const auto at = Clock::now();
    for (int i = 0; i < n; ++i) {
      const auto& ev = events_[static_cast<std::size_t>(i)];
      SimPlayer& sim = players_.sim(static_cast<int>(ev.data.u32));
      const auto before = sim.stage();
      if (before == SimPlayer::Stage::failed) continue;
      if (ev.events & EPOLLOUT) sim.on_writable(at);
      if (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) sim.on_readable(at);
      settle(sim, before, at);
    }
  }

  const Config& config_;
  RoundServers& servers_;
  RoundPlayers& players_;
  RoundPhases phases_;
  const std::atomic<bool>& interrupted_;
  RoundResult& r_;
  int ep_;
  std::vector<epoll_event> events_ = std::vector<epoll_event>(1024);
  int started_ = 0;
  int settled_ = 0;  // signed in or failed
  long long next_slot_ = 0;
};

}  // namespace

RoundResult run_round(const Config& config, int players, const std::atomic<bool>& interrupted) {
  const Content content = read_content(config);
  RoundServers servers(config);
  RoundPlayers crowd(config, players, content.maps, content.equipment, servers);
  RoundResult r;
  r.players = players;
  r.source_addresses = source_addresses_used(players, config.clients_per_address);
  Round round(config, servers, crowd, interrupted, r);
  const RoundPhases& phases = round.play();
  const Delivery delivery = crowd.listener.stop(nanoseconds(phases.ended_at));
  const ChatFigures chat = crowd.crowd ? crowd.crowd->stop() : ChatFigures{};
  gather_figures(config, phases, crowd, servers.interest(), delivery, &chat, r);
  judge(config, r);
  return r;
}

}  // namespace quendrith::load
