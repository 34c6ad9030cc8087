#pragma once
// An exit trigger that takes the local player to the next map.
#include "engine/core/component.hpp"
#include "engine/services/wired.hpp"

namespace q {

// When the local player's body enters the trigger: the player goes to the arrival point, the
// camera bounds switch to the next map's, `arrived` fires (the scene connects it to the
// battle's revive place), the loading bar runs (on this component) and the system feed names
// the map. Other bodies, remote avatars among them, are ignored.
class MoveToNextMap : public Component {
 public:
  Q_CLONEABLE(MoveToNextMap)

  // Arrival point in the next map; its parent object is named after the map.
  Ref<GameObject> playerPosition;
  Ref<GameObject> cameraMaxPosition;
  Ref<GameObject> cameraMinPosition;
  Wired<void(const MoveToNextMap& exit)> arrived{"MoveToNextMap: what follows an arrival"};

  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace q
