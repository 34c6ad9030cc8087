// Uploads: a signed-in player sends its save record to the game server (category "4") as the
// client does after every save: when it starts playing, every save interval, when a trade opens
// and after each trade. Its record holds the one item its trade activity offers; after a trade
// it acknowledges the commit and, having won a battle meanwhile (its experience grows), holds
// that item again, so that the pair can trade on.
#pragma once

#include <string>
#include <vector>

#include "sim_player.hpp"

namespace quendrith::load {

struct UploadBook {
  bool measuring = false;
  long long uploads = 0;  // sent while measured
  long long bytes = 0;    // their packets, prefixes included
  long long stored = 0;   // answers, all the round
  long long refused = 0;
  long long offers_dropped = 0;
};

class UploadActivity : public Activity {
 public:
  // `item` is the equipment id the player trades (-1: none); `interval_s` the save interval.
  UploadActivity(int item, double interval_s, UploadBook& book);
  void on_tick(SimPlayer& player, Clock::time_point now) override;
  bool on_game_message(SimPlayer& player, const std::vector<std::string_view>& fields) override;

  // The record this player uploads now.
  std::string record() const;

 private:
  void upload(SimPlayer& player, Clock::time_point now);

  int item_;
  Clock::duration interval_;
  UploadBook& book_;
  int exp_ = 0;
  Clock::time_point next_{};
  bool started_ = false;
};

}  // namespace quendrith::load
