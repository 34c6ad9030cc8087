// Trading: pairs of players on the same map trade one item each, over and over, as two clients
// do: one asks ("0"), the other accepts ("1"), each offers an item ("3"), each locks once it
// has seen the other's item ("5"), each confirms once both are locked ("7"), and the server's
// commit ("9") ends the session for both. The asking side times the session and, after a
// pause, asks again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim_player.hpp"

namespace quendrith::load {

// The partner `player` trades with: the next (or the previous) player the walks put on the
// same map, so players pair up map by map; nullopt for the odd one out.
std::optional<int> trade_partner(int player, int players, std::size_t maps);

// The round's trade figures, written by the player loop.
struct TradeBook {
  bool measuring = false;
  std::vector<double> session_s;  // request to commit, of the sessions committed while measured
  long long committed = 0;        // all sessions, measured or not
  long long stalled = 0;          // no commit within the limit: given up and cancelled
  long long cancelled = 0;        // ended by the server's "8" (a partner gone) or refused
};

// What both players of a pair share (one thread: no locks).
struct TradePair {
  const SimPlayer* asker = nullptr;
  const SimPlayer* answerer = nullptr;
  Clock::time_point next_at{};  // when the asker may ask again
};

class TradeActivity : public Activity {
 public:
  static constexpr double kSessionLimitSeconds = 10;

  // `asks`: this player is the pair's asker. `item` is the catalogue id it offers.
  TradeActivity(TradePair& pair, bool asks, int item, double pause_s, TradeBook& book);
  void on_tick(SimPlayer& player, Clock::time_point now) override;
  bool on_game_message(SimPlayer& player, const std::vector<std::string_view>& fields) override;

 private:
  enum class Stage { idle, asked, trading };

  const SimPlayer& partner() const { return asks_ ? *pair_.answerer : *pair_.asker; }
  void reset(Clock::time_point now);
  void advance(SimPlayer& player);

  TradePair& pair_;
  bool asks_;
  int item_;
  Clock::duration pause_;
  TradeBook& book_;
  Stage stage_ = Stage::idle;
  Clock::time_point started_{};
  bool offered_ = false, got_offer_ = false, locked_ = false, partner_locked_ = false,
       confirmed_ = false;
};

}  // namespace quendrith::load
