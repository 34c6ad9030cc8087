/*
 * Maps each sound's meaning to its file through constant tables indexed by enum value, so the rows
 * have to keep the order of the enums in cues.hpp. A value outside its table gives an empty view
 * instead of a read past the end. Map keys and terrain names go the other way, from text to enum,
 * and an unknown name gives nullopt.
 */
#include "audio/cues.hpp"

#include <array>

namespace q::audio {

namespace {
constexpr std::array<std::string_view, static_cast<int>(Cue::Count)> kEffects = {
    "audio/effects/button.ogg",
    "audio/effects/window_open.ogg",
    "audio/effects/window_close.ogg",
    "audio/effects/pickup.ogg",
    "audio/effects/buy.ogg",
    "audio/effects/sell.ogg",
    "audio/effects/enhance_success.ogg",
    "audio/effects/enhance_failure.ogg",
    "audio/effects/chest_open.ogg",
    "audio/effects/strike.ogg",
    "audio/effects/heal.ogg",
    "audio/effects/win.ogg",
    "audio/effects/loss.ogg",
    "audio/effects/level_up.ogg",
    "audio/effects/trade_request.ogg",
    "audio/effects/chat_message.ogg",
    "audio/effects/notice.ogg"};
// A file missing from the list would leave the last entry empty and stop the build here; two
// swapped entries before the last would still pass.
static_assert(kEffects.back() == "audio/effects/notice.ogg");

constexpr std::array<std::array<std::string_view, 2>, static_cast<int>(Ground::Count)> kSteps = {{
    {"audio/effects/step_grass_1.ogg", "audio/effects/step_grass_2.ogg"},
    {"audio/effects/step_dirt_1.ogg", "audio/effects/step_dirt_2.ogg"},
    {"audio/effects/step_sand_1.ogg", "audio/effects/step_sand_2.ogg"},
    {"audio/effects/step_stone_1.ogg", "audio/effects/step_stone_2.ogg"},
    {"audio/effects/step_wood_1.ogg", "audio/effects/step_wood_2.ogg"},
}};

struct Track {
  std::string_view name, file, map;
};
constexpr std::array<Track, static_cast<int>(Music::Count)> kMusic = {{
    {"none", "", ""},
    {"signin", "audio/music/signin.ogg", ""},
    {"town", "audio/music/town.ogg", "town"},
    {"bamboo_forest", "audio/music/bamboo_forest.ogg", "bamboo_forest"},
    {"pine_ridge", "audio/music/pine_ridge.ogg", "pine_ridge"},
    {"dungeon", "audio/music/dungeon.ogg", "dungeon"},
    {"battle", "audio/music/battle.ogg", ""},
}};
}  // namespace

std::string_view EffectFile(Cue cue) {
  auto i = static_cast<std::size_t>(cue);
  return i < kEffects.size() ? kEffects[i] : "";
}

std::string_view FootstepFile(Ground ground, int step) {
  auto i = static_cast<std::size_t>(ground);
  // Only the lowest bit of step counts: 0 and 1 pick the two files, and 2 picks the first again.
  return i < kSteps.size() ? kSteps[i][step & 1] : "";
}

std::string_view MusicFile(Music music) {
  auto i = static_cast<std::size_t>(music);
  return i < kMusic.size() ? kMusic[i].file : "";
}

std::string_view MusicName(Music music) {
  auto i = static_cast<std::size_t>(music);
  return i < kMusic.size() ? kMusic[i].name : "";
}

std::optional<Music> MusicOfMap(std::string_view mapKey) {
  // Rows without a map are skipped, so an empty key finds nothing; "town" matches row 2, which is
  // Music::Town.
  for (std::size_t i = 0; i < kMusic.size(); ++i)
    if (!kMusic[i].map.empty() && kMusic[i].map == mapKey) return static_cast<Music>(i);
  return std::nullopt;
}

std::optional<Ground> GroundOfTerrain(std::string_view terrain) {
  if (terrain == "草地") return Ground::Grass;
  if (terrain == "土路") return Ground::Dirt;
  if (terrain == "沙地") return Ground::Sand;
  // Two terrains share the stone steps. Names have to match exactly, byte for byte.
  if (terrain == "石子路" || terrain == "石板") return Ground::Stone;
  if (terrain == "水") return Ground::Wood;
  return std::nullopt;
}

}  // namespace q::audio
