#include "world/camera/player_camera.hpp"

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"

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

float PlayerCamera::SideSlack() const {
  const Camera* camera = gameObject().GetComponent<Camera>();
  if (!camera || !Engine::HasCurrent()) return 0;
  const InputState& in = Engine::Current().input();
  if (in.screenWidth <= 0 || in.screenHeight <= 0) return 0;
  const float aspect = static_cast<float>(in.screenWidth) / static_cast<float>(in.screenHeight);
  return camera->orthographicSize * (kBoundsAspect - aspect);
}

void PlayerCamera::LateUpdate() {
  if (!maxPositon || !minPositon) return;
  Vec3 p = transform().position();
  Vec3 hi = maxPositon->transform().position();
  Vec3 lo = minPositon->transform().position();
  if (lo.x <= hi.x) {
    const float slack = SideSlack();
    lo.x -= slack;
    hi.x += slack;
    if (lo.x > hi.x) lo.x = hi.x = (lo.x + hi.x) / 2;
  }
  transform().SetPosition({ClampAxis(p.x, lo.x, hi.x), ClampAxis(p.y, lo.y, hi.y), -10});
}

}  // namespace q
