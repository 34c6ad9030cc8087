#pragma once
// Small 2D physics: bodies, box and circle colliders, triggers and solid push-out.
//
// Triggers: a trigger collider reports enter and leave to the components of both objects
// when a collider whose body is dynamic or kinematic overlaps it. Colliders without a body
// and static bodies never set off a trigger. Solid (non-trigger) colliders without a body or
// on a static body push dynamic bodies out of themselves; moving bodies (the figures) pass
// through each other.
#include <set>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"

namespace q {

enum class BodyType { Dynamic, Kinematic, Static };

class Rigidbody2D : public Component {
 public:
  Q_CLONEABLE(Rigidbody2D)
  BodyType bodyType = BodyType::Dynamic;
};

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;

  void OnEnable() override;
  void OnDisable() override;
  Rigidbody2D* attachedRigidbody() const;
  virtual Rect Bounds() const = 0;  // world-space bounding box
  Vec2 Center() const;
};

class BoxCollider2D : public Collider2D {
 public:
  Q_CLONEABLE(BoxCollider2D)
  Vec2 size{1, 1};
  Rect Bounds() const override;
};

class CircleCollider2D : public Collider2D {
 public:
  Q_CLONEABLE(CircleCollider2D)
  float radius = 0.5f;
  float WorldRadius() const;
  Rect Bounds() const override;
};

// Overlap test and the shortest move that separates `a` from `b` (zero when apart).
bool Overlaps(const Collider2D& a, const Collider2D& b);
Vec2 Separation(const Collider2D& a, const Collider2D& b);

class PhysicsWorld {
 public:
  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  // Push-out of dynamic bodies, then trigger enter and leave calls.
  void Step();
  std::size_t colliderCount() const { return colliders_.size(); }

 private:
  void ResolveSolids();
  void UpdateTriggers();
  static void Notify(Collider2D& trigger, Collider2D& other, bool enter);
  struct Entry {
    Collider2D* collider;
    Rigidbody2D* body;
    BodyType type;
    Rect bounds;  // world bounding box at the start of the step (kept current when pushed)
  };
  std::vector<Ref<Collider2D>> colliders_;
  std::vector<Entry> entries_;       // this step's colliders
  std::vector<std::size_t> moving_;  // indexes of those on dynamic or kinematic bodies
  // Overlapping (trigger, other) pairs of the last step, as the colliders' slots.
  std::set<std::pair<const ObjectSlot*, const ObjectSlot*>> contacts_;
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> contactRefs_;
};

}  // namespace q
