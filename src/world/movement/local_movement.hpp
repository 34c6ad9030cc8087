#pragma once
// The local player's walk: every frame the input of the moving mode in use (direction buttons
// of UIManager, or the joystick MovingCircle) becomes a step of the player, the camera goes
// along, the animator gets the facing and the pace, and a released control glides to a stop.
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/render/animator.hpp"

namespace q {

class LocalMovement {
 public:
  // One frame for the player at `player`, walking `speed` units per second. The camera
  // follows only when `followCamera` (the player's object bears the nickname). In a moving
  // mode other than buttons or joystick nothing happens.
  void Update(Transform& player, int speed, Animator* animator, bool followCamera);

 private:
  void Step(Transform& player, Vec3 input, int speed, bool followCamera);
  void SetAnimator(Animator* animator) const;

  Vec2 lookDirection{0, -1};  // the last facing, kept while standing; starts facing down
  Vec3 movement{};            // this frame's input vector (z always 0)
};

}  // namespace q
