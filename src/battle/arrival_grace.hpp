#pragma once
// A player just placed in the world (on arrival, or through a map exit) meets no monster until
// it has walked away from where it was put or a few seconds have passed: arriving on a patrol's
// path, under the welcome board, is no way to start a fight. On the player's template.
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace q {

class ArrivalGrace : public Component {
 public:
  Q_CLONEABLE(ArrivalGrace)

  static constexpr double kSeconds = 3;
  static constexpr float kWalkAway = 0.5f;  // world units from where the player was put

  // A new grace from now; the player's place is taken at the end of the frame, once whatever
  // placed it (the load, the exit) has done so.
  void Begin();
  // Whether an encounter is held back now.
  bool Holds() const;

  void Start() override { Begin(); }
  void LateUpdate() override;

 private:
  double until_ = 0;
  std::optional<Vec3> placedAt_;
  bool walkedAway_ = false;
};

}  // namespace q
