#pragma once
// A remote player's avatar: walks toward the position the relay last reported for it.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/animator.hpp"

namespace q {

// Sits on the remote avatar template. The avatar's name is the other player's nickname;
// MoveAndPositionSync sets `position` from each record of that player.
class OtherPlayerPositionSync : public Component {
 public:
  // How often the avatar is put exactly on its target, whatever its walk has reached.
  static constexpr double kSnapInterval = 5;

  int speed = 5;
  Ref<Animator> animator;

 private:
  Vec2 lookDirection{0, -1};

 public:
  Vec3 position{};  // the last position reported for this player

 private:
  Vec3 movement{};  // what is still to walk

 public:
  Q_CLONEABLE(OtherPlayerPositionSync)

  void Start() override;
  void Update() override;

  // Endless: puts the avatar on `position`, then waits kSnapInterval seconds.
  Routine PositionSync();
};

}  // namespace q
