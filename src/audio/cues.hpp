#pragma once
// The game's sounds by what they mean: the events that play an effect, the grounds a step can
// fall on, and the music of each place. The files lie under assets/audio/ (tools/audio makes
// them).
#include <cstdint>
#include <optional>
#include <string_view>

namespace q::audio {

enum class Cue : std::uint8_t {
  Button,
  WindowOpen,
  WindowClose,
  Pickup,
  Buy,
  Sell,
  EnhanceSuccess,
  EnhanceFailure,
  ChestOpen,
  Strike,
  Heal,
  Win,
  Loss,
  LevelUp,
  TradeRequest,
  ChatMessage,
  Notice,
  Count
};

enum class Ground : std::uint8_t { Grass, Dirt, Sand, Stone, Wood, Count };

enum class Music : std::uint8_t {
  None,
  SignIn,
  Town,
  BambooForest,
  PineRidge,
  Dungeon,
  Battle,
  Count
};

// Paths inside the content folder.
std::string_view EffectFile(Cue cue);
// Two steps per ground, left and right foot (`step` 0 or 1).
std::string_view FootstepFile(Ground ground, int step);
// Empty for Music::None.
std::string_view MusicFile(Music music);
// For the log: "town", "battle", "none".
std::string_view MusicName(Music music);
// The loop of a map by its key ("town", "bamboo_forest", …), if it has one.
std::optional<Music> MusicOfMap(std::string_view mapKey);
// The ground of a terrain name of the maps' tileset (草地, 土路, 沙地, 水, 石子路, 石板).
// Water is only walked on over a bridge.
std::optional<Ground> GroundOfTerrain(std::string_view terrain);

}  // namespace q::audio
