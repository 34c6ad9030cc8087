/*
 * Turns what a finished round gathered into the figures of a RoundResult, then decides from them
 * whether the machine held the load. Snapshots taken at the edges of a stretch are subtracted and
 * divided by its length, while books and histograms supply counts and percentiles. gather_figures
 * must run before judge, which reads its results. The counts of players, signed in and lost, and
 * the reasons kept with them, must be in the result beforehand, because neither function sets
 * them.
 */
#include "round_figures.hpp"

#include "stats.hpp"

namespace quendrith::load {
namespace {

// judge divides the player count by this, so 100 walking players are expected to send 1000 reports
// a second together.
constexpr double kReportSeconds = 0.1;

// The unit of the input carries through: seconds in, seconds out, unlike the delay figures, which
// their histograms give in milliseconds.
Spread spread(const std::vector<double>& seconds) {
  return {percentile(seconds, 0.5), percentile(seconds, 0.99)};
}

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void sign_in_figures(const RoundPhases& phases, RoundPlayers& players, RoundResult& r) {
  std::vector<double> register_s, login_s, nickname_s, total_s;
  for (const auto& sim : players.sims) {
    // Only players in the playing stage at this moment count, so the four lists keep the same
    // length and describe the same people.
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
  r.sign_in_wall_s = seconds_between(phases.start, phases.signed_in_at);
  // CPU seconds over wall seconds give the average number of busy cores: 30 s of CPU time in a 12
  // s sign-in is 2.5 cores. A stretch without length gives 0 instead of a division by zero.
  r.server_sign_in_cores =
      r.sign_in_wall_s > 0
          ? (phases.at_sign_in.game.process.cpu_s - phases.at_start.game.process.cpu_s) /
                r.sign_in_wall_s
          : 0;
  r.server_sign_in_split =
      cpu_split(phases.at_start.game, phases.at_sign_in.game, r.sign_in_wall_s);
}

void relay_figures(const RoundPhases& phases, RoundPlayers& players, const Interest& interest,
                   const Delivery& delivery, double measured, RoundResult& r) {
  r.reports_per_s =
      static_cast<double>(phases.at_end.reports - phases.at_measure.reports) / measured;
  // At least one, so that a round nobody signed in to still gives finite figures.
  const double clients = std::max(1, r.signed_in);
  r.bytes_per_client_s = static_cast<double>(delivery.bytes) / measured / clients;
  r.datagrams_per_client_s = static_cast<double>(delivery.datagrams) / measured / clients;
  r.delay_ms = {delivery.delays.percentile_ms(0.5), delivery.delays.percentile_ms(0.99)};
  r.delay_samples = delivery.delays.count();
  r.unplaced = delivery.unplaced;
  // The counter covers the whole machine and keeps growing, so only its growth between the two
  // snapshots belongs to the measuring.
  r.udp_drops = phases.at_end.udp_drops - phases.at_measure.udp_drops;
  r.longest_silence_s = static_cast<double>(delivery.longest_silence_ns) / 1e9;
  // What the relay owed is worked out from the walks, for the same window of send times that the
  // probes were given in RoundPhases::advance. Both sides of the coverage must use that window, or
  // the ratio compares different positions.
  const OwedPositions owed =
      owed_positions(WalkClock(players.walks, players.book), interest, players.playing_probes(),
                     players.playing_by_map(), players.map_of_player,
                     nanoseconds(phases.measure_from), nanoseconds(phases.timed_to));
  // 4900 records received of 5000 owed give 0.98. With nothing owed the figure is 0, so a walking
  // round without evidence of delivery falls below any positive minimum in judge.
  r.coverage =
      owed.every_report > 0 ? static_cast<double>(delivery.near_records) / owed.every_report : 0;
  // Having no far records to deliver counts as full coverage here; judge does not read this
  // figure.
  r.far_coverage =
      owed.once_a_second > 0 ? static_cast<double>(delivery.far_records) / owed.once_a_second : 1;
}

void server_figures(const RoundPhases& phases, double measured, RoundResult& r) {
  const auto& from = phases.at_measure.game.process;
  const auto& end = phases.at_end.game.process;
  r.server_playing_cores = (end.cpu_s - from.cpu_s) / measured;
  r.server_user_cores = (end.user_s - from.user_s) / measured;
  r.server_system_cores = (end.system_s - from.system_s) / measured;
  r.server_measured_split = cpu_split(phases.at_measure.game, phases.at_end.game, measured);
  // Memory is a level, not a running total, so it is taken from the last snapshot without
  // subtracting the first.
  r.server_rss_mib = static_cast<double>(end.rss_kib) / 1024;
  r.server_peak_mib = static_cast<double>(end.peak_kib) / 1024;
  r.server_threads = end.threads;
  r.tool_playing_cores = (phases.at_end.tool.cpu_s - phases.at_measure.tool.cpu_s) / measured;
}

void trade_figures(const RoundPlayers& players, double measured, RoundResult& r) {
  const TradeBook& trades = players.trades;
  r.trading_pairs = players.trading_pairs;
  r.trade_sessions_per_s = static_cast<double>(trades.session_s.size()) / measured;
  r.trade_s = spread(trades.session_s);
  r.trade_sessions = trades.committed;
  r.trade_stalled = trades.stalled;
  r.trade_cancelled = trades.cancelled;
  const UploadBook& uploads = players.uploads;
  const double players_n = std::max(1, r.players);
  // 600 uploads in 60 s by 100 players are 0.1 a second each, thus 6 a minute. The divisor is all
  // players of the round, not just those signed in.
  r.uploads_per_player_min = static_cast<double>(uploads.uploads) / measured / players_n * 60;
  r.upload_bytes_per_player_min = static_cast<double>(uploads.bytes) / measured / players_n * 60;
  r.uploads_stored = uploads.stored;
  r.uploads_refused = uploads.refused;
  r.offers_dropped = uploads.offers_dropped;
}

void chat_figures(const RoundPhases& phases, const ChatFigures& chat, double measured,
                  RoundResult& r) {
  r.chat_joined = chat.joined;
  // Anyone signed in but not live in the chat counts as failed, including players still joining
  // when the limit ran out. Those may have left no error behind, hence the general reason below.
  r.chat_failed = r.signed_in - chat.live;
  r.chat_first_failure = chat.first_failure;
  if (r.chat_first_failure.empty() && r.chat_failed > 0) {
    r.chat_first_failure = "not in the six rooms within the join limit";
  }
  r.chat_join_s = spread(chat.join_s);
  // The divisor ends at `chat_timed_to`, not at the end of the measuring, because the crowd was
  // told to time only messages sent before then.
  r.chat_messages_per_s = static_cast<double>(chat.timed_messages) /
                          seconds_between(phases.measure_from, phases.chat_timed_to);
  r.chat_delay_ms = {chat.delays.percentile_ms(0.5), chat.delays.percentile_ms(0.99)};
  r.chat_deliveries = chat.delays.count();
  // Each message is owed to several receivers, so this compares deliveries with deliveries owed,
  // not with messages sent. Nothing owed gives 0, which judge rejects when chat is on.
  r.chat_coverage =
      chat.owed > 0 ? static_cast<double>(chat.delays.count()) / static_cast<double>(chat.owed) : 0;
  r.chat_refused = chat.refused;
  r.chat_unplaced = chat.unplaced;
  const double joining_s = seconds_between(phases.start, phases.ready_at);
  r.chat_server_join_cores =
      joining_s > 0 ? (phases.at_ready.chat.cpu_s - phases.at_start.chat.cpu_s) / joining_s : 0;
  r.chat_server_cores = (phases.at_end.chat.cpu_s - phases.at_measure.chat.cpu_s) / measured;
  r.chat_server_user_cores = (phases.at_end.chat.user_s - phases.at_measure.chat.user_s) / measured;
  const auto& from = phases.at_measure.chat_nodes;
  const auto& to = phases.at_end.chat_nodes;
  // Nodes are matched by their position in the two snapshots; an entry present in only one of them
  // is left out.
  for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) {
    r.chat_node_cores.push_back(
        {(to[i].cpu_s - from[i].cpu_s) / measured, (to[i].user_s - from[i].user_s) / measured});
  }
  r.chat_server_rss_mib = static_cast<double>(phases.at_end.chat.rss_kib) / 1024;
  r.chat_server_peak_mib = static_cast<double>(phases.at_end.chat.peak_kib) / 1024;
}

}  // namespace

void gather_figures(const Config& config, const RoundPhases& phases, RoundPlayers& players,
                    const Interest& interest, const Delivery& delivery, const ChatFigures* chat,
                    RoundResult& r) {
  // Runs to the moment the measuring really ended, which can be later than planned, so that the
  // rates divide by the time in which the counts grew.
  const double measured = seconds_between(phases.measure_from, phases.ended_at);
  sign_in_figures(phases, players, r);
  relay_figures(phases, players, interest, delivery, measured, r);
  server_figures(phases, measured, r);
  trade_figures(players, measured, r);
  if (config.chat && chat) chat_figures(phases, *chat, measured, r);
}

// What a machine that holds the load shows: everyone in, reports at 10 a second each, the
// relay delivering nearly all of them within a few of its ticks and nobody's avatar left
// unheard for long, every trade through quickly and every chat message to everyone within a
// second.
void judge(const Config& config, RoundResult& r) {
  // Holds the two formatted messages; snprintf cuts a longer text short instead of writing past
  // the end.
  char text[96];
  // The first test that fails names the limit, so the order matters: missing or lost players come
  // before the delivery, trade and chat figures they would also spoil.
  r.limit.clear();
  if (r.signed_in < r.players) {
    r.limit = std::to_string(r.players - r.signed_in) + " not signed in (" + r.first_failure + ")";
  } else if (r.lost > 0) {
    r.limit = std::to_string(r.lost) + " lost after signing in (" + r.first_loss + ")";
  } else if (config.walk && r.reports_per_s < 0.98 * r.players / kReportSeconds) {
    // With 100 players the bar is 980 reports a second, 2 % below the nominal 1000.
    r.limit = "the players could not keep up 10 reports a second";
  } else if (config.walk && r.coverage < config.min_coverage) {
    std::snprintf(text, sizeof text, "the relay delivered under %.1f %% of the positions",
                  config.min_coverage * 100);
    r.limit = text;
  } else if (config.walk && r.delay_ms.p99 > config.max_delay_p99_ms) {
    std::snprintf(text, sizeof text, "99th percentile delivery delay above %.0f ms",
                  config.max_delay_p99_ms);
    r.limit = text;
  } else if (config.walk && r.longest_silence_s > 3) {
    r.limit = "a player of a probe's map went unheard for over 3 s";
  } else if (config.trade && r.trading_pairs > 0 && r.trade_sessions_per_s == 0) {
    // Applies only if some players have a partner; a round too small to form pairs does not fail
    // for lack of trades.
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
  // An empty `limit` is the sign of success, which is why it is cleared above before the tests.
  r.holds = r.limit.empty();
}

}  // namespace quendrith::load
