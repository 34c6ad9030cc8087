#pragma once
// The anchor through which the game finds the local player: its template, where it is born and,
// once the world scene has started, its scene object. Fields of the HUD's manager (UIManager
// derives from PlayerAnchor); parts outside the world get the player handed in by the scene.
#include "engine/core/game_object.hpp"

namespace q {

struct PlayerAnchor {
  Ref<GameObject> playerPrefab;  // template of the local player
  Ref<GameObject> birthPoint;
  Ref<GameObject> player;  // made from playerPrefab at the birth point when the scene starts
  // Set while the player is held where it stands: a battle holds it from the encounter until its
  // body is released (the battle sets it through the scene's wiring). The movement then takes no
  // input and keeps none for afterwards.
  bool playerHeld = false;

  // Makes `player` from the template at the birth point; false (and nothing made) without a
  // template.
  bool MakePlayer();
};

}  // namespace q
