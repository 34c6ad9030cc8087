#include "world/camera/player_camera.hpp"

namespace q {

PlayerCamera* PlayerCamera::instance = nullptr;

namespace {
// Below the lower bound gives the lower bound, else above the upper one gives the upper one;
// with the markers crossed the lower bound is checked first.
float ClampAxis(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
}  // namespace

void PlayerCamera::Awake() {
  instance = this;
}

void PlayerCamera::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerCamera::SetBounds(Ref<GameObject> max, Ref<GameObject> min) {
  maxPositon = std::move(max);
  minPositon = std::move(min);
}

void PlayerCamera::LateUpdate() {
  if (!maxPositon || !minPositon) return;
  Vec3 p = transform().position();
  Vec3 hi = maxPositon->transform().position();
  Vec3 lo = minPositon->transform().position();
  transform().SetPosition({ClampAxis(p.x, lo.x, hi.x), ClampAxis(p.y, lo.y, hi.y), -10});
}

}  // namespace q
