#pragma once
// Components: behaviour attached to a scene object, called by the engine at fixed moments.
#include <functional>
#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"

namespace q {

class Collider2D;
struct PointerEvent;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  // A copy for a template instance; components that can live in templates override it
  // (Q_CLONEABLE does it for plain copyable classes).
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const { return gameObject_->transform(); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Hooks. Awake: created; OnEnable/OnDisable: becomes (in)active; Start: before its first
  // frame; Update: every frame; LateUpdate: after every frame's updates.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}
  virtual void OnDestroy() {}

  // Runs `r` until its first wait, then on the engine's schedule; owned by this component.
  RoutineId StartRoutine(Routine r);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  // Calls `fn` after `seconds` (a routine of this component, ended like the others).
  RoutineId Invoke(std::function<void()> fn, float seconds);

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable has run and OnDisable not since
};

}  // namespace q

// Declares the copy a template instance gets: a member-wise copy of the component.
#define Q_CLONEABLE(Type)                                  \
  std::unique_ptr<::q::Component> Clone() const override { \
    return std::make_unique<Type>(*this);                  \
  }
