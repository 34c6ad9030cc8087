/*
 * Turns named float parameters into a playing clip and a visible frame. LateUpdate hands the
 * animator to the controller's rule, which reads the parameters back through GetFloat and answers
 * with a clip index. A changed index restarts the clock, an unchanged one advances it by the
 * engine's delta time, and the frame found from that time goes to the SpriteRenderer.
 */
#include "engine/render/animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace q {

int AnimatorController::IndexOf(std::string_view clipName) const {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clipName) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::FourDirectionWalk(FourDirectionClips c,
                                                                          float threshold) {
  // Clip index = direction + (walking ? 4 : 0); directions: down, left, right, up.
  enum { kDown, kLeft, kRight, kUp };
  auto ctl = std::make_shared<AnimatorController>();
  AnimationClip* all[] = {&c.idleDown, &c.idleLeft, &c.idleRight, &c.idleUp,
                          &c.walkDown, &c.walkLeft, &c.walkRight, &c.walkUp};
  const char* names[] = {"idle_down", "idle_left", "idle_right", "idle_up",
                         "walk_down", "walk_left", "walk_right", "walk_up"};
  for (int i = 0; i < 8; ++i) {
    if (all[i]->name.empty()) all[i]->name = names[i];
    ctl->clips.push_back(std::move(*all[i]));
  }
  ctl->rule = [threshold](const Animator& a) {
    float h = a.GetFloat("Horizontal"), v = a.GetFloat("Vertical");
    bool walking = a.GetFloat("Magnitude") > threshold;
    int dir;
    // The idle clips come first, so % 4 strips the walking offset: stopping in clip 6 (walk right)
    // with both axes at zero gives 6 % 4 = 2, idle right.
    if (h == 0 && v == 0)
      dir = a.currentClip() >= 0 ? a.currentClip() % 4 : kDown;
    else if (std::fabs(h) >= std::fabs(v))
      dir = h > 0 ? kRight : kLeft;
    else
      dir = v > 0 ? kUp : kDown;
    return dir + (walking ? 4 : 0);
  };
  return ctl;
}

void Animator::SetFloat(std::string_view name, float value) {
  for (auto& [n, v] : params_)
    if (n == name) {
      v = value;
      return;
    }
  params_.emplace_back(std::string(name), value);
}

float Animator::GetFloat(std::string_view name) const {
  for (auto& [n, v] : params_)
    if (n == name) return v;
  return 0;
}

const AnimationClip* Animator::currentClipData() const {
  // The controller field can be replaced by one with fewer clips, so the kept index is checked
  // against the present list.
  if (!controller || clip_ < 0 || clip_ >= static_cast<int>(controller->clips.size()))
    return nullptr;
  return &controller->clips[clip_];
}

void Animator::LateUpdate() {
  if (!controller || controller->clips.empty()) return;
  const int count = static_cast<int>(controller->clips.size());
  int next = controller->rule ? controller->rule(*this) : (clip_ >= 0 ? clip_ : 0);
  if (next < 0 || next >= count) next = clip_ >= 0 && clip_ < count ? clip_ : 0;
  // The initial clip_ of -1 makes the first call take this branch too.
  if (next != clip_) {
    clip_ = next;
    time_ = 0;
  } else {
    time_ += Engine::Current().deltaTime();
  }
  const AnimationClip& clip = controller->clips[clip_];
  const int n = static_cast<int>(clip.frames.size());
  // An empty clip leaves frame_ and the sprite as they were.
  if (n == 0) return;
  // A little slack, so that a fixed step that should land on a frame boundary does.
  double f = std::floor(time_ * std::max(clip.framesPerSecond, 0.f) + 1e-6);
  // At 8 frames per second and 1.3 s, f is 10: with 4 frames a looping clip shows 10 % 4 = 2, a
  // non-looping one stays on 3.
  long long k = static_cast<long long>(f);
  frame_ = clip.loop ? static_cast<int>(k % n) : static_cast<int>(std::min<long long>(k, n - 1));
  if (auto* sr = gameObject().GetComponent<SpriteRenderer>()) sr->sprite = clip.frames[frame_];
}

}  // namespace q
