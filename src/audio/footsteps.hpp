#pragma once
// Footsteps: one step each time the walker has covered a stride, on the ground under its feet.
// A jump of more than a few units in one frame (a map change, stuck recovery) is no walk.
#include <functional>
#include <optional>

#include "audio/cues.hpp"
#include "engine/core/component.hpp"

namespace q::audio {

class Footsteps : public Component {
 public:
  // The object whose steps are heard (the local player), or null while there is none.
  std::function<GameObject*()> walker;
  // The ground at a world position.
  std::function<Ground(Vec2)> groundAt;
  // Units between two steps: the walk animation puts four steps into a second at speed 5.
  float strideLength = 1.25f;
  // Farther than this in one frame is a jump.
  float jumpDistance = 2;

  void Update() override;

 private:
  std::optional<Vec2> last_;
  float walked_ = 0;
};

}  // namespace q::audio
