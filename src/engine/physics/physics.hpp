#pragma once
// Small 2D physics: bodies, box and circle colliders, triggers and solid push-out.
//
// Triggers: a trigger collider reports enter and leave to the components of both objects
// when a collider whose body is dynamic or kinematic overlaps it. Colliders without a body
// and static bodies never set off a trigger; a trigger's `triggeredBy` narrows it further to
// dynamic or kinematic bodies. Solid (non-trigger) colliders without a body or on a static body
// push dynamic bodies out of themselves; moving bodies (the figures) pass through each other.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"

namespace q {

enum class BodyType { Dynamic, Kinematic, Static };

// The moving bodies whose colliders set a trigger off (bits).
enum TriggerBodies : unsigned {
  kDynamicBodies = 1u << 0,
  kKinematicBodies = 1u << 1,
  kMovingBodies = kDynamicBodies | kKinematicBodies,
};

class Rigidbody2D : public Component {
 public:
  Q_CLONEABLE(Rigidbody2D)
  BodyType bodyType = BodyType::Dynamic;
};

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;
  // For a trigger: which moving bodies set it off. A trigger that only cares about the one
  // dynamic body (the local player) takes kDynamicBodies and is then tested against it alone.
  unsigned triggeredBy = kMovingBodies;

  void OnEnable() override;
  void OnDisable() override;
  Rigidbody2D* attachedRigidbody() const;
  virtual Rect Bounds() const = 0;  // world-space bounding box
  Vec2 Center() const;
  // This collider as a circle; null for a box.
  virtual const class CircleCollider2D* AsCircle() const { return nullptr; }

 private:
  friend class PhysicsWorld;
  // Whether the world holds this collider, and where; a copy starts unregistered.
  struct Registered {
    bool on = false;
    std::size_t index = 0;
    Registered() = default;
    Registered(const Registered&) {}
    Registered& operator=(const Registered&) { return *this; }
  } registered_;
  // The body found last, kept while no object gains or loses a component or a parent.
  struct BodyFound {
    std::uint64_t version = 0;
    Rigidbody2D* body = nullptr;
    BodyFound() = default;
    BodyFound(const BodyFound&) {}
    BodyFound& operator=(const BodyFound&) { return *this; }
  };
  mutable BodyFound body_;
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
  const CircleCollider2D* AsCircle() const override { return this; }
};

// Overlap test and the shortest move that separates `a` from `b` (zero when apart).
bool Overlaps(const Collider2D& a, const Collider2D& b);
Vec2 Separation(const Collider2D& a, const Collider2D& b);

class PhysicsWorld {
 public:
  // Side of the broad phase's square cells, in world units.
  static constexpr float kCellSize = 2;

  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  // Push-out of dynamic bodies, then trigger enter and leave calls.
  void Step();
  std::size_t colliderCount() const { return colliders_.size() - holes_; }
  // (trigger, collider) pairs the last step looked at closer: what the broad phase let through.
  std::size_t pairsTested() const { return pairsTested_; }

 private:
  struct Entry {
    Collider2D* collider;
    Rigidbody2D* body;
    BodyType type;
    Rect bounds;  // world bounding box at the start of the step (kept current when pushed)
  };
  // The moving colliders of one body type, by the cell of their centre, for the triggers.
  struct Grid {
    struct Member {
      std::int64_t cell;
      std::uint32_t entry;
      bool operator<(const Member& o) const {
        return cell != o.cell ? cell < o.cell : entry < o.entry;
      }
    };
    std::vector<Member> members;       // sorted
    std::vector<std::uint32_t> large;  // more than a cell across: met by every query
    float reach = 0;                   // largest half extent among the members
    void Build(const std::vector<Entry>& entries, const std::vector<std::uint32_t>& moving,
               BodyType type);
    // Adds the entries that may meet `area` to `out`.
    void Query(const Rect& area, std::vector<std::uint32_t>& out) const;
  };
  using SlotPair = std::pair<const ObjectSlot*, const ObjectSlot*>;
  struct Contact {
    Ref<Collider2D> trigger, other;
    SlotPair key;
    bool entered = false;  // its enter was told (an exit is told only after one)
    bool ended = false;    // a collider of it was switched off; dropped at the next step
  };

  void ResolveSolids();
  void FindContacts();
  void UpdateTriggers();
  static void Notify(Collider2D& trigger, Collider2D& other, bool enter);

  // In the order they registered; an unregistered one leaves a hole until the next step, so
  // that many avatars going at once cost no more than one pass.
  std::vector<Ref<Collider2D>> colliders_;
  std::size_t holes_ = 0;
  std::vector<Entry> entries_;         // this step's colliders
  std::vector<std::uint32_t> moving_;  // indexes of those on dynamic or kinematic bodies
  Grid grids_[2];                      // dynamic, kinematic
  std::vector<std::uint32_t> candidates_;
  std::size_t pairsTested_ = 0;
  // Overlapping (trigger, other) pairs of the last step in the order they were found, and the
  // keys of the entered ones, sorted; both kept between steps so nothing is allocated anew.
  std::vector<Contact> contacts_, found_, ended_;
  std::vector<SlotPair> enteredKeys_, foundKeys_;
};

}  // namespace q
