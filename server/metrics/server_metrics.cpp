/*
 * Turns the server's counters into one Prometheus page and checks that its two event loops still
 * turn. The callback from gather_metrics hops to the game loop, copies the game counts there and
 * hands the answer a second callback, which reads the relay, queue, chat and process figures and
 * passes them all to render_metrics. Rendering keeps no state between calls: it writes each family
 * line ahead of its samples.
 */
#include "metrics/server_metrics.hpp"

#include <asio/post.hpp>

#include <memory>

#include "admin/chat_operator.hpp"
#include "metrics/prometheus_text.hpp"

namespace quendrith::server {
namespace {

// Entry i labels game.logins[i], so the order must match the game server's numbering; swapping two
// words would compile and mislabel the counts.
constexpr std::array<const char*, GameServer::kLoginResults> kLoginResultNames = {
    "ok", "resumed", "wrong", "locked", "busy", "banned", "expired", "refused", "error"};
constexpr std::array<const char*, GameServer::kRegisterResults> kRegisterResultNames = {
    "created", "exists", "refused", "error"};

}  // namespace

std::string render_metrics(const GameServer::Stats& game, const GameServer::QueueStats& queue,
                           const RelaySnapshot& relay, const std::vector<std::string>& map_names,
                           bool chat_configured, bool chat_ready, const ProcessStats& process) {
  PrometheusText out;
  // Writes a family with a single unlabelled sample. The cast would cut 12.7 to 12, so fractional
  // figures such as CPU seconds call family and sample directly.
  const auto one = [&](const char* name, const char* type, const char* help, auto value) {
    out.family(name, type, help);
    out.sample(name, static_cast<std::uint64_t>(value));
  };
  one("quendrith_players_online", "gauge", "Players logged in.", game.players);
  one("quendrith_connections", "gauge", "Open game connections, logged in or not.",
      game.connections);
  one("quendrith_connections_accepted_total", "counter", "Game connections accepted.",
      game.accepted);
  one("quendrith_connections_turned_away_total", "counter",
      "Connections and account requests turned away by the server's limits.", game.turned_away);

  out.family("quendrith_logins_total", "counter", "Logins by result.");
  for (std::size_t i = 0; i < kLoginResultNames.size(); ++i) {
    out.sample("quendrith_logins_total", game.logins[i], {{"result", kLoginResultNames[i]}});
  }
  out.family("quendrith_registrations_total", "counter", "Registrations by result.");
  for (std::size_t i = 0; i < kRegisterResultNames.size(); ++i) {
    out.sample("quendrith_registrations_total", game.registrations[i],
               {{"result", kRegisterResultNames[i]}});
  }

  // The clamp comes before the cast to unsigned: a depth of -1 would otherwise show as
  // 18446744073709551615.
  one("quendrith_account_queue_depth", "gauge",
      "Account requests (password hashing) waiting for a worker.",
      std::max<std::int64_t>(0, queue.waiting.load()));
  out.family("quendrith_account_queue_wait_seconds", "histogram",
             "How long account requests waited for a worker.");
  // Nothing is summed here, and the format wants cumulative buckets, so wait_at_most[i] has to
  // count every wait up to its bound.
  for (std::size_t i = 0; i < queue.kWaitBuckets.size(); ++i) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", queue.kWaitBuckets[i]);
    out.sample("quendrith_account_queue_wait_seconds_bucket", queue.wait_at_most[i].load(),
               {{"le", bound}});
  }
  // Loaded once for two samples: the +Inf bucket and the count must agree, and a second load could
  // see a request started in between.
  const std::uint64_t started = queue.started.load();
  out.sample("quendrith_account_queue_wait_seconds_bucket", started, {{"le", "+Inf"}});
  out.sample("quendrith_account_queue_wait_seconds_sum",
             static_cast<double>(queue.wait_microseconds.load()) / 1e6);
  out.sample("quendrith_account_queue_wait_seconds_count", started);

  one("quendrith_received_bytes_total", "counter", "Bytes read from game connections.",
      game.traffic.bytes_in);
  one("quendrith_sent_bytes_total", "counter", "Bytes written to game connections.",
      game.traffic.bytes_out);
  one("quendrith_trades_open", "gauge", "Trades under way between two players.", game.trades_open);
  one("quendrith_trades_committed_total", "counter", "Trades both players confirmed.",
      game.trades_committed);
  one("quendrith_chat_tokens_issued_total", "counter", "Chat logins issued to players.",
      game.chat_tokens);
  one("quendrith_resume_tokens_issued_total", "counter", "Resume tokens issued.",
      game.resume_tokens);
  one("quendrith_kicks_total", "counter", "Players removed by the operator.", game.kicks);

  out.family("quendrith_relay_players", "gauge",
             "Players the position relay hears, by map (none: between maps or no world).");
  for (std::size_t i = 0; i < relay.players_by_map.size(); ++i) {
    // The last entry stands for no map and never takes a name: with two names and three entries,
    // entry 2 becomes none. The second test keeps a short name list from being read past its end.
    const bool named = i + 1 < relay.players_by_map.size() && i < map_names.size();
    out.sample("quendrith_relay_players", static_cast<std::uint64_t>(relay.players_by_map[i]),
               {{"map", named ? map_names[i] : std::string("none")}});
  }
  one("quendrith_relay_datagrams_received_total", "counter", "Datagrams the relay took in.",
      relay.received);
  one("quendrith_relay_datagrams_sent_total", "counter", "Datagrams the relay sent.", relay.sent);
  one("quendrith_relay_sent_bytes_total", "counter", "Bytes of the datagrams the relay sent.",
      relay.bytes_sent);
  out.family("quendrith_relay_datagrams_dropped_total", "counter",
             "Datagrams dropped: reports unreadable or not believed, sends the kernel refused.");
  out.sample("quendrith_relay_datagrams_dropped_total", relay.refused, {{"reason", "refused"}});
  out.sample("quendrith_relay_datagrams_dropped_total", relay.send_failures,
             {{"reason", "send_failed"}});

  // Left out altogether without a chat operator, so a 0 means a session that is set up but not
  // ready.
  if (chat_configured) {
    one("quendrith_operator_chat_ready", "gauge",
        "1 while the server's own chat session sits in the system channel.", chat_ready ? 1 : 0);
  }

  out.family("process_cpu_seconds_total", "counter", "User and system CPU time spent.");
  out.sample("process_cpu_seconds_total", process.cpu_seconds);
  one("process_resident_memory_bytes", "gauge", "Resident memory.", process.resident_bytes);
  one("process_virtual_memory_bytes", "gauge", "Virtual memory.", process.virtual_bytes);
  one("process_open_fds", "gauge", "Open file descriptors.", process.open_descriptors);
  one("process_max_fds", "gauge", "The limit of open file descriptors.", process.max_descriptors);
  one("process_threads", "gauge", "Threads.", process.threads);
  out.family("process_start_time_seconds", "gauge", "Start time, unix seconds.");
  out.sample("process_start_time_seconds", process.start_time_seconds);
  return out.text();
}

MetricsServer::Gather gather_metrics(MetricsSources sources) {
  // Shared by the nested callbacks, which run after this call has returned. The sources hold
  // references, so the loop, game server and relay must outlive the returned callback.
  auto shared = std::make_shared<const MetricsSources>(std::move(sources));
  return [shared](MetricsServer::Answer answer) {
    asio::post(shared->game_io, [shared, answer = std::move(answer)] {
      // stats() runs in the capture, so on the game loop and before the answer is called; the
      // inner callback owns that copy and may be run later.
      answer([shared, game = shared->game.stats()] {
        const auto& c = shared->relay.counters();
        // Filled by position, in the order of RelaySnapshot's fields. Each counter is loaded on
        // its own, so the figures may be a few datagrams apart.
        const RelaySnapshot relay{c.datagrams_in.load(),      c.reports_refused.load(),
                                  c.datagrams_out.load(),     c.bytes_out.load(),
                                  c.datagrams_dropped.load(), shared->relay.players_by_map()};
        return render_metrics(game, shared->game.queue_stats(), relay, shared->map_names,
                              shared->chat != nullptr, shared->chat && shared->chat->ready(),
                              read_process_stats());
      });
    });
  };
}

// The second post is made from inside the first, so alive runs on the relay loop after the game
// loop's turn. If either loop is stuck, it isn't called.
MetricsServer::Probe probe_loops(asio::io_context& game_io, asio::io_context& relay_io) {
  return [&game_io, &relay_io](MetricsServer::Alive alive) {
    asio::post(game_io, [&relay_io, alive = std::move(alive)]() mutable {
      asio::post(relay_io, std::move(alive));
    });
  };
}

}  // namespace quendrith::server
