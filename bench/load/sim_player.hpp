// One simulated player: its game link, its sign-in (register, log in, set a nickname, as the
// client drives it) and, once signed in, its activities.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wire.hpp"

namespace quendrith::load {

using Clock = std::chrono::steady_clock;
class SimPlayer;

// What a signed-in player does, called by the player loop (one thread, so an activity needs no
// locks of its own): walking by the relay, trading (category "1" on the game link) and chat
// (its login asked on the game link, category "2").
class Activity {
 public:
  virtual ~Activity() = default;
  // Once per report interval (100 ms) from sign-in on, at the player's own phase.
  virtual void on_tick(SimPlayer& player, Clock::time_point now) = 0;
  // A game-server message after sign-in; true if this activity took it.
  virtual bool on_game_message(SimPlayer& /*player*/,
                               const std::vector<std::string_view>& /*fields*/) {
    return false;
  }
};

class SimPlayer {
 public:
  enum class Stage { waiting, connecting, registering, logging_in, naming, playing, failed };

  // Account "load" + 6 digits, password "pass" + the same, nickname "n" + the same: the lengths
  // the client allows (8 to 10, and at most 7). Its connections go out from `source`.
  SimPlayer(int index, in_addr source);
  ~SimPlayer();
  SimPlayer(const SimPlayer&) = delete;
  SimPlayer& operator=(const SimPlayer&) = delete;

  int index() const { return index_; }
  const std::string& nickname() const { return nickname_; }
  in_addr source() const { return source_; }
  Stage stage() const { return stage_; }
  const std::string& failure() const { return failure_; }
  int game_fd() const { return tcp_; }

  // Starts connecting to the game server from source(); false (and failed) if
  // the socket cannot be made.
  bool connect(unsigned short game_port, Clock::time_point now);
  // The socket became writable: finishes the connection or flushes what waits to go out.
  void on_writable(Clock::time_point now);
  // Bytes arrived: handles every whole message.
  void on_readable(Clock::time_point now);
  // Sends a game-link message, keeping what the socket cannot take yet.
  void send_game(std::string_view body);

  // Ends a sign-in that takes too long; the player counts as failed.
  void give_up(std::string why);

  void add_activity(std::unique_ptr<Activity> activity);
  void tick(Clock::time_point now);

  // Sign-in times, in seconds: each request to its reply, and connect to the nickname set.
  double register_s = 0, login_s = 0, nickname_s = 0, total_s = 0;

 private:
  void flush();
  void fail(std::string why);
  void on_message(const std::vector<std::string_view>& fields, Clock::time_point now);

  int index_;
  in_addr source_;
  std::string account_, password_, nickname_;
  int tcp_ = -1;
  Stage stage_ = Stage::waiting;
  std::string failure_;
  PacketReader reader_;
  std::string outbox_;
  Clock::time_point started_{}, asked_{};
  std::vector<std::unique_ptr<Activity>> activities_;
};

}  // namespace quendrith::load
