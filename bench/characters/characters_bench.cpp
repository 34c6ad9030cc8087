// What the server-held characters cost the game server, for 1 000 players: one upload (parts
// joined, the record checked against the catalogue and the player's trades, stored), and one
// commit (both records rewritten and the trade logged in one transaction). The database is a
// file on disk in WAL mode, as the server runs it.
//
// Per player, an upload comes after every save: every 120 s, plus one when a trade opens and one
// after it. bytes_per_player_min is what the link carries for the 120 s saves alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "character_fixture.hpp"
#include "characters/character_book.hpp"
#include "characters/character_store.hpp"
#include "characters/record_rules.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"
#include "protocol/record_parts.hpp"
#include "server_process.hpp"

namespace quendrith::bench {
namespace {

using server::CharacterBook;
using testkit::TestCharacter;
namespace protocol = q::protocol;

constexpr int kPlayers = 1000;

server::CharacterLayout layout() {
  server::CharacterLayout l;
  for (int i = 0; i < 24; ++i) l.items.push_back({server::ItemKind::equipment, i % 8, {}});
  for (int i = 0; i < 4; ++i) l.items.push_back({server::ItemKind::stone, -1, {}});
  l.bag_slots = 24;
  l.stone_slots = 8;
  return l;
}

// A player some way into the game: a dozen items in the bag, stones, six parts worn.
TestCharacter typical(int player, int exp) {
  TestCharacter c;
  c.name = "侠客" + std::to_string(player % 100);
  c.level = 20;
  c.exp = exp;
  c.money = 1234567;
  for (int slot = 0; slot < 12; ++slot) c.bag.push_back({(player + slot) % 24, slot, slot % 4});
  c.stones = {{24, 0, 12}, {25, 1, 3}, {27, 5, 1}};
  for (int part = 0; part < 6; ++part) c.worn.push_back({part + 8, part, 2});
  return c;
}

struct Fixture {
  testkit::TempDir dir;
  server::CharacterStore store{dir.file("game.db")};
  CharacterBook book{store, {.layout = layout(), .messages_per_second = 0}};
  CharacterBook::Clock::time_point now = CharacterBook::Clock::now();

  std::vector<std::string> send(std::int64_t account, const std::string& json) {
    std::vector<std::string> out;
    for (const auto& body : protocol::RecordParts(protocol::kCharacterUpload, json)) {
      for (auto& r : book.handle(static_cast<std::uint64_t>(account), account,
                                 protocol::SplitFields(body), now)) {
        out.push_back(std::move(r));
      }
    }
    return out;
  }
};

void BM_RecordCheck(benchmark::State& state) {
  const auto l = layout();
  const std::string json = testkit::record_json(typical(7, 100));
  for (auto _ : state) benchmark::DoNotOptimize(server::check_record(json, l));
  state.counters["record_bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_RecordCheck);

// One upload of one of 1 000 players, each with trades in its log (the watch on given items
// reads them).
void BM_Upload(benchmark::State& state) {
  Fixture f;
  std::vector<std::string> records;
  std::size_t bytes = 0;
  for (int p = 0; p < kPlayers; ++p) {
    records.push_back(testkit::record_json(typical(p, 100)));
    for (const auto& body : protocol::RecordParts(protocol::kCharacterUpload, records.back())) {
      bytes += body.size() + 4;
    }
    f.send(p + 1, records.back());
  }
  for (int p = 0; p + 1 < kPlayers; p += 2) {
    f.book.commit({p + 1, "a", {p % 24}}, {p + 2, "b", {(p + 1) % 24}});
  }
  for (int p = 0; p < kPlayers; ++p) f.store.acknowledge_all(p + 1);  // applied by the clients
  int exp = 100, p = 0;
  std::size_t refused = 0;
  for (auto _ : state) {
    // Past the commits' point, so every upload is stored.
    state.PauseTiming();
    if (p == 0) ++exp;
    const std::string json = testkit::record_json(typical(p, exp));
    state.ResumeTiming();
    const auto answer = f.send(p + 1, json);
    refused += answer.size() != 1 || answer[0] != "4\n0\n0";
    p = (p + 1) % kPlayers;
  }
  if (refused) state.SkipWithError("an upload was refused");
  state.counters["bytes_per_player_min"] =
      static_cast<double>(bytes) / kPlayers / 2;  // one upload each 120 s
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMicrosecond);

// One trade commit between two of 1 000 players: each gives the other an item, back and forth.
void BM_Commit(benchmark::State& state) {
  Fixture f;
  for (int p = 0; p < kPlayers; ++p) f.send(p + 1, testkit::record_json(typical(p, 100)));
  int pair = 0;
  bool back = false;
  std::size_t failed = 0;
  for (auto _ : state) {
    const std::int64_t a = 2 * pair + 1, b = a + 1;
    // a gives its first item to b and b its first to a; the next round gives them back.
    const int x = static_cast<int>(a - 1) % 24, y = static_cast<int>(b - 1) % 24;
    const auto id = back ? f.book.commit({a, "a", {y}}, {b, "b", {x}})
                         : f.book.commit({a, "a", {x}}, {b, "b", {y}});
    failed += !id;
    if (++pair == kPlayers / 2) {
      pair = 0;
      back = !back;
    }
  }
  if (failed) state.SkipWithError("a commit failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Commit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quendrith::bench
