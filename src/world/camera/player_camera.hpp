#pragma once
// Keeps the world camera inside the rectangle spanned by two marker objects.
#include "engine/core/component.hpp"

namespace q {

// Sits on the camera's scene object. The movement step puts the camera on the player during
// the frame's updates; after them, this clamps it to the current bounds.
class PlayerCamera : public Component {
 public:
  Q_CLONEABLE(PlayerCamera)

  static PlayerCamera* instance;

  // Markers whose x and y are the camera's largest and smallest x and y. Whoever moves the
  // player to another map assigns both together; the markers are read afresh every frame.
  Ref<GameObject> maxPositon;
  Ref<GameObject> minPositon;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Assigns both bounds at once.
  void SetBounds(Ref<GameObject> max, Ref<GameObject> min);
};

}  // namespace q
