#include "world/controls/moving_circle.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace q {

MovingCircle* MovingCircle::instance = nullptr;

namespace {
// The joystick shows up under the finger; if its own images took part in the ray cast it
// would count as HUD and release itself at once.
void PassPointerThrough(GameObject& obj) {
  for (auto& c : obj.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get())) g->raycastTarget = false;
  for (auto& child : obj.children()) PassPointerThrough(*child);
}
}  // namespace

void MovingCircle::Awake() {
  instance = this;
}

void MovingCircle::Start() {
  if (GameObject* base = Base()) PassPointerThrough(*base);
}

void MovingCircle::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void MovingCircle::Update() {
  CircleToMove();
}

GameObject* MovingCircle::Base() const {
  return smallCircle ? smallCircle->gameObject().parent() : nullptr;
}

void MovingCircle::SetBaseShown(bool shown) {
  if (GameObject* base = Base()) base->SetActive(shown);
}

bool MovingCircle::IsPointerOverUIObject(float x, float y) const {
  EventSystem* events = EventSystem::current();
  return events && events->IsPointerOverUI({x, y});
}

void MovingCircle::Release() {
  isMouseButtonUp = true;
  beginPosition = {};
  if (smallCircle) smallCircle->transform().SetLocalPosition({});
  SetBaseShown(false);
}

void MovingCircle::CircleToMove() {
  const InputState& in = Engine::Current().input();
  Vec3 pointer{in.pointer.x, in.pointer.y, 0};

  if (IsPointerOverUIObject(pointer.x, pointer.y)) {
    // Over the HUD the joystick lets go; the direction stays and the player glides to a stop.
    isMouseButtonUp = true;
    SetBaseShown(false);
    return;
  }
  if (in.pointerDown) {
    isMouseButtonUp = false;
    SetBaseShown(true);
    beginPosition = pointer;
    if (GameObject* base = Base())
      if (auto* rect = base->GetComponent<RectTransform>()) rect->SetScreenPosition(in.pointer);
    // A tap that went down and up within one frame is a press followed by a release;
    // otherwise the joystick would stay held and a gliding direction would never decay.
    if (in.pointerUp && !in.pointerHeld) Release();
    return;
  }
  if (in.pointerHeld) {
    isMouseButtonUp = false;
    Vec2 v = (pointer - beginPosition).xy();
    float length = v.Magnitude();
    direction = length <= 0.00001f ? Vec2{} : v / length;
    float reach = std::min(Vec3::Distance(beginPosition, pointer), kKnobRange);
    if (smallCircle) smallCircle->transform().SetLocalPosition({direction * reach});
    return;
  }
  if (in.pointerUp) Release();
}

}  // namespace q
