#pragma once
// The floating joystick: appears where the finger goes down outside the HUD and turns the
// drag into a unit direction.
#include "engine/core/component.hpp"

namespace q {

class Image;

// Sits on the joystick's scene object (the one the moving-mode switch shows and hides), which
// must not itself be hit by the UI ray cast. `smallCircle` is the knob; its parent is the base
// that is shown under the finger. The base must not be this component's own object, or hiding
// it would stop the joystick.
class MovingCircle : public Component {
 public:
  Q_CLONEABLE(MovingCircle)

  static MovingCircle* instance;

  Ref<Image> smallCircle;

 private:
  Vec3 beginPosition;

 public:
  // A unit vector while held and moved, (0, 0) when the finger has not moved; the movement
  // step decays it after release.
  Vec2 direction;
  bool isMouseButtonUp = false;

  // Largest distance of the knob from the base's centre.
  static constexpr float kKnobRange = 100;

  void Awake() override;
  // Takes the joystick's own images out of the UI ray cast.
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The joystick state machine for this frame's pointer.
  void CircleToMove();
  // True if the UI ray cast at screen point (x, y) hits at least one UI element.
  bool IsPointerOverUIObject(float x, float y) const;

 private:
  GameObject* Base() const;
  void SetBaseShown(bool shown);
  void Release();
};

}  // namespace q
