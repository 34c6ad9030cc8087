// The game server's side of the server-held characters (category "4", protocol/catalogue.hpp):
// uploads checked and stored, the stored copy handed back for a restore, the trade checks
// against the newest copy, the commit that rewrites both copies, and the commits a client has
// not acknowledged yet. Runs on the game server's I/O thread.
//
// What it can tell and what not: the client keeps battles, drops and the shop to itself, so a
// new item in an upload may be honest. What the server knows is what a player gave away. An
// upload is refused when it owns more of an item than the stored copy does and the player gave
// that item away in a trade that
// - its client has not acknowledged yet (the save does not show the exchange), or
// - was committed when the character stood where the upload stands or further (level, then
//   experience): a save file from before the trade, put back. Once the character has moved on
//   (a battle won since, say), a new copy of the item is taken as honest.
// So an item traded away cannot be offered again from an old save file; an item invented by
// editing the file can (nothing here can tell it from a drop).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "character_layout.hpp"
#include "character_store.hpp"
#include "protocol/record_parts.hpp"
#include "rate_bucket.hpp"
#include "record_rules.hpp"

namespace quendrith::server {

class CharacterBook {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    CharacterLayout layout;
    // Category "4" messages of one connection (a record is one or two): a client sends a few
    // a minute, after saves and around trades (three for each). 0: no limit.
    double messages_per_second = 2;
    double message_burst = 30;
  };

  CharacterBook(CharacterStore& store, Settings settings);

  // A category "4" message of connection `connection`, logged in as `account`; what to send
  // back to it, in order.
  std::vector<std::string> handle(std::uint64_t connection, std::int64_t account,
                                  const std::vector<std::string_view>& fields,
                                  Clock::time_point now);

  // Equipment of catalogue id `id` that the account's newest stored copy owns (0 without one).
  int owns(std::int64_t account, int id);

  struct Side {
    std::int64_t account = 0;
    std::string nickname;
    std::vector<int> gives;
  };
  // Rewrites both stored copies (what each gives leaves it, what the other gives comes in) and
  // logs the trade, in one transaction. The trade id, or nothing if the database failed, in
  // which case nothing changed.
  std::optional<std::int64_t> commit(const Side& first, const Side& second);

  void connection_closed(std::uint64_t connection);
  // Its cached copy goes; the next use reads it from the database.
  void logged_out(std::int64_t account);

 private:
  struct Copy {
    std::string text;
    CharacterRecord record;
  };
  struct Connection {
    q::protocol::RecordJoiner joiner;
    RateBucket rate;
    std::uint64_t dropped = 0;
  };

  // The newest stored copy, from the cache or the database; throws StoreError.
  const std::optional<Copy>& copy(std::int64_t account);
  std::string upload(std::int64_t account, const std::string& text);
  std::vector<std::string> hand_back(std::int64_t account);
  std::vector<std::string> unacknowledged(std::int64_t account);
  void acknowledge(std::int64_t account, std::string_view id);

  CharacterStore& store_;
  Settings settings_;
  std::unordered_map<std::uint64_t, Connection> connections_;
  std::unordered_map<std::int64_t, std::optional<Copy>> copies_;
};

}  // namespace quendrith::server
