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

  // Markers whose x and y are the camera's largest and smallest x and y for a 16:9 view.
  // Whoever moves the player to another map assigns both together; the markers are read afresh
  // every frame. On another screen shape (with a Camera on this object) the side bounds move by
  // what the view gains or loses at each side: a narrower view comes nearer a map's side edges,
  // so that a player arriving there stays on the screen; a wider one keeps farther from them,
  // so that nothing beyond the map shows (in the middle of a map narrower than the view).
  static constexpr float kBoundsAspect = 16.f / 9.f;
  Ref<GameObject> maxPositon;
  Ref<GameObject> minPositon;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Assigns both bounds at once.
  void SetBounds(Ref<GameObject> max, Ref<GameObject> min);
  // How much nearer the side edges this screen lets the camera come (negative: farther).
  float SideSlack() const;
};

}  // namespace q
