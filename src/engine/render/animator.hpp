#pragma once
// Frame animation driven by float parameters. An AnimatorController, shared by every figure of
// a kind, holds the clips and the rule that picks the clip from the parameters; each Animator
// keeps its own parameters and playing time and puts the current frame into the SpriteRenderer
// of its object after every frame's updates.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"

namespace q {

class Animator;

struct AnimationClip {
  std::string name;
  std::vector<Sprite> frames;
  float framesPerSecond = 8;
  bool loop = true;  // otherwise it stays on the last frame
};

// The clips of the eight-clip walking figure, as FourDirectionWalk takes them.
struct FourDirectionClips {
  AnimationClip idleDown, idleLeft, idleRight, idleUp;
  AnimationClip walkDown, walkLeft, walkRight, walkUp;
};

class AnimatorController {
 public:
  // Picks the clip to play from the animator's parameters (and its current clip, -1 before the
  // first pick). An index outside the clips keeps the current clip.
  using Rule = std::function<int(const Animator&)>;

  std::vector<AnimationClip> clips;
  Rule rule;                                     // none: the first clip plays
  int IndexOf(std::string_view clipName) const;  // -1 when there is none

  // A figure walking in four directions. While "Magnitude" is above `threshold` it plays the
  // walk clip of the direction of ("Horizontal", "Vertical"): the horizontal one when
  // |Horizontal| >= |Vertical|, right for a positive value; else the vertical one, up for a
  // positive value. Otherwise it plays the idle clip of that direction, or, when both are
  // zero, of the direction it played last. Clips are kept in the order of FourDirectionClips
  // (clip 0, idle down, plays first); unnamed ones are named "idle_down" … "walk_up".
  static std::shared_ptr<AnimatorController> FourDirectionWalk(FourDirectionClips clips,
                                                               float threshold = 0.01f);
};

class Animator : public Component {
 public:
  Q_CLONEABLE(Animator)

  std::shared_ptr<const AnimatorController> controller;

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;  // 0 for a parameter never set

  int currentClip() const { return clip_; }
  const AnimationClip* currentClipData() const;
  int currentFrame() const { return frame_; }
  // Seconds the current clip has played.
  double clipTime() const { return time_; }

  void LateUpdate() override;

 private:
  std::vector<std::pair<std::string, float>> params_;
  int clip_ = -1;
  int frame_ = 0;
  double time_ = 0;
};

}  // namespace q
