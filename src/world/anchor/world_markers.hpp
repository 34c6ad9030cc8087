#pragma once
// The places the game sends the local player to, taken from the town and dungeon maps by the
// scene: the square (stuck recovery) and the town position (the end of a dungeon stay, a game
// saved inside the dungeon), each with its camera bounds, and the corners of the dungeon
// rectangle. They are fields of the HUD's manager (UIManager derives from WorldMarkers).
#include "engine/core/game_object.hpp"

namespace q {

struct WorldMarkers {
  Ref<GameObject> squarePlayerPosition;
  Ref<GameObject> squareCameraMaxPosition;
  Ref<GameObject> squareCameraMinPosition;
  Ref<GameObject> dungeonMaxPosition;
  Ref<GameObject> dungeonMinPosition;
  Ref<GameObject> playerPosition;  // the town position
  Ref<GameObject> cameraMaxPosition;
  Ref<GameObject> cameraMinPosition;

  // Whether `at` lies inside the dungeon rectangle, borders included (x and y only); false when a
  // corner is missing.
  bool InDungeon(Vec3 at) const;
};

}  // namespace q
