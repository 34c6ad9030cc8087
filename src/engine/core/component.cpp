/*
 * Switches components on and off and starts their routines; the engine holds the routine list and
 * the start queue, while enableCalled_ makes OnEnable and OnDisable alternate.
 */
#include "engine/core/component.hpp"

#include "engine/core/engine.hpp"

namespace q {

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->inScene() && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an active object in the scene only the flag changes; PropagateActive reads it when the
  // object becomes active.
  if (!gameObject_ || !gameObject_->inScene() || !gameObject_->activeInHierarchy()) return;
  if (enabled && !enableCalled_) {
    enableCalled_ = true;
    Engine::Current().ComponentEnabled(*this);
    OnEnable();
  } else if (!enabled && enableCalled_) {
    enableCalled_ = false;
    Engine::Current().StopRoutinesOf(*this);
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine r) {
  if (!isActiveAndEnabled()) return 0;  // an inactive object runs no routines
  return Engine::Current().StartRoutine(*this, std::move(r));
}

void Component::StopRoutine(RoutineId id) {
  Engine::Current().StopRoutine(id);
}
void Component::StopAllRoutines() {
  Engine::Current().StopRoutinesOf(*this);
}

namespace {
// Takes its parameters by value: they move into the coroutine frame, which outlives the call to
// Invoke.
Routine DelayedCall(std::function<void()> fn, float seconds) {
  co_await Wait(seconds);
  fn();
}
}  // namespace

RoutineId Component::Invoke(std::function<void()> fn, float seconds) {
  return StartRoutine(DelayedCall(std::move(fn), seconds));
}

}  // namespace q
