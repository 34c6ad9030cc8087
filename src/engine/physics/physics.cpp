/*
 * Finds overlaps between 2D colliders and acts on them. Colliders join the world when enabled and
 * leave it when disabled. Each step lists the live ones with their body and bounds, pushes dynamic
 * bodies out of static solids, and then compares the overlapping trigger pairs with those of the
 * step before to tell enters from leaves. The push comes first, so triggers are tested after
 * bodies have been moved. Bounding boxes rule out distant pairs before the exact shape tests run.
 */
#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.hpp"

namespace q {

// ---------- colliders ----------

void Collider2D::OnEnable() {
  Engine::Current().physics().Register(*this);
}
void Collider2D::OnDisable() {
  // A collider can be switched off when no engine is current, and then there is no world to leave.
  if (Engine::HasCurrent()) Engine::Current().physics().Unregister(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // The search starts at the collider's own object and goes up, so colliders on child objects
  // belong to the nearest body above them.
  return gameObject().GetComponentInParent<Rigidbody2D>();
}

Vec2 Collider2D::Center() const {
  Vec3 s = transform().lossyScale();
  // The offset is in local units and has to be scaled by the world scale, axis by axis.
  return transform().position().xy() + Vec2{offset.x * s.x, offset.y * s.y};
}

Rect BoxCollider2D::Bounds() const {
  Vec3 s = transform().lossyScale();
  // A mirrored object has a negative scale; the absolute value keeps width and height positive.
  // Size 2 at scale -3 gives a half extent of 3.
  Vec2 half{std::abs(size.x * s.x) / 2, std::abs(size.y * s.y) / 2};
  Vec2 c = Center();
  return {c.x - half.x, c.y - half.y, half.x * 2, half.y * 2};
}

float CircleCollider2D::WorldRadius() const {
  Vec3 s = transform().lossyScale();
  // The larger axis wins, so the shape stays a circle under uneven scale: radius 0.5 at scale (2,
  // -3) becomes 1.5.
  return radius * std::max(std::abs(s.x), std::abs(s.y));
}

Rect CircleCollider2D::Bounds() const {
  float r = WorldRadius();
  Vec2 c = Center();
  return {c.x - r, c.y - r, 2 * r, 2 * r};
}

namespace {
const CircleCollider2D* AsCircle(const Collider2D& c) {
  return dynamic_cast<const CircleCollider2D*>(&c);
}

// Shortest move along one axis that takes a out of b, or zero when they are apart or only touch.
// With a spanning 0..2 on both axes and b spanning 1.5..3.5 by 0..2, dx2 is 0.5 and both dy are 2,
// so the result is (-0.5, 0). A tie between the axes goes to the vertical move.
Vec2 BoxBox(const Rect& a, const Rect& b) {
  float dx1 = b.x + b.w - a.x;  // move a right by this to clear
  float dx2 = a.x + a.w - b.x;  // move a left by this to clear
  float dy1 = b.y + b.h - a.y;
  float dy2 = a.y + a.h - b.y;
  if (dx1 <= 0 || dx2 <= 0 || dy1 <= 0 || dy2 <= 0) return {};
  float mx = dx1 < dx2 ? dx1 : -dx2;
  float my = dy1 < dy2 ? dy1 : -dy2;
  return std::abs(mx) < std::abs(my) ? Vec2{mx, 0} : Vec2{0, my};
}

Vec2 CircleCircle(Vec2 ca, float ra, Vec2 cb, float rb) {
  Vec2 d = ca - cb;
  float dist = d.Magnitude();
  float depth = ra + rb - dist;
  if (depth <= 0) return {};
  // Coinciding centres give no direction to push in, so the move goes straight up by the full
  // depth.
  if (dist < 1e-6f) return {0, depth};
  return d / dist * depth;
}

// Separation of circle (c, r) from box b.
Vec2 CircleBox(Vec2 c, float r, const Rect& b) {
  // Clamping the centre to the box gives the box point nearest to it. The distance is zero when
  // the centre lies inside, which needs the other method below.
  Vec2 nearest{std::clamp(c.x, b.x, b.x + b.w), std::clamp(c.y, b.y, b.y + b.h)};
  Vec2 d = c - nearest;
  float dist = d.Magnitude();
  if (dist > 1e-6f) {
    if (dist >= r) return {};
    return d / dist * (r - dist);
  }
  // Centre inside the box: leave by the nearest side.
  Vec2 fromBox = BoxBox({c.x - r, c.y - r, 2 * r, 2 * r}, b);
  // The circle is treated as its bounding square here, so the move carries all of it past the side
  // and not just its centre.
  return fromBox;
}
}  // namespace

Vec2 Separation(const Collider2D& a, const Collider2D& b) {
  const CircleCollider2D* ca = AsCircle(a);
  const CircleCollider2D* cb = AsCircle(b);
  if (ca && cb)
    return CircleCircle(ca->Center(), ca->WorldRadius(), cb->Center(), cb->WorldRadius());
  if (ca) return CircleBox(ca->Center(), ca->WorldRadius(), b.Bounds());
  // CircleBox moves the circle, which is b here; the sign is turned because the result must move
  // a.
  if (cb) return CircleBox(cb->Center(), cb->WorldRadius(), a.Bounds()) * -1.f;
  return BoxBox(a.Bounds(), b.Bounds());
}

bool Overlaps(const Collider2D& a, const Collider2D& b) {
  Rect ra = a.Bounds(), rb = b.Bounds();
  if (ra.x > rb.x + rb.w || rb.x > ra.x + ra.w || ra.y > rb.y + rb.h || rb.y > ra.y + ra.h)
    return false;
  const CircleCollider2D* ca = AsCircle(a);
  const CircleCollider2D* cb = AsCircle(b);
  // For two boxes the bounds are the shapes, so this is exact. The strict comparisons leave out
  // boxes that merely share an edge.
  if (!ca && !cb)
    return ra.x < rb.x + rb.w && rb.x < ra.x + ra.w && ra.y < rb.y + rb.h && rb.y < ra.y + ra.h;
  return Separation(a, b).SqrMagnitude() > 0;
}

// ---------- world ----------

void PhysicsWorld::Register(Collider2D& c) {
  for (auto& r : colliders_)
    if (r.get() == &c) return;
  colliders_.emplace_back(c);
}

void PhysicsWorld::Unregister(Collider2D& c) {
  std::erase_if(colliders_, [&](const Ref<Collider2D>& r) { return !r || r.get() == &c; });
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> ended;
  // The ended pairs are taken out of the list before any hook is called, because a hook may
  // disable another collider and so come back into this method.
  std::erase_if(contactRefs_, [&](auto& p) {
    if (p.first.get() != &c && p.second.get() != &c) return false;
    ended.push_back(p);
    return true;
  });
  for (auto& [t, o] : ended) {
    contacts_.erase({t->Slot().get(), o->Slot().get()});
    Notify(*t, *o, false);
  }
}

void PhysicsWorld::Step() {
  // Handles of destroyed colliders must go first, since the loop below uses each target without a
  // null test.
  std::erase_if(colliders_, [](const Ref<Collider2D>& r) { return !r; });
  // What the step looks at, worked out once: each collider's body type; the colliders that
  // move (the only ones that can set off a trigger or be pushed out).
  entries_.clear();
  moving_.clear();
  for (auto& ref : colliders_) {
    Collider2D* c = ref.get();
    Rigidbody2D* rb = c->attachedRigidbody();
    entries_.push_back({c, rb, rb ? rb->bodyType : BodyType::Static, c->Bounds()});
    // Indexes are kept instead of pointers because entries_ may still move in memory as it grows.
    if (entries_.back().type != BodyType::Static) moving_.push_back(entries_.size() - 1);
  }
  ResolveSolids();
  UpdateTriggers();
}

namespace {
bool BoundsMeet(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
}  // namespace

void PhysicsWorld::ResolveSolids() {
  for (std::size_t mi : moving_) {
    Entry& a = entries_[mi];
    if (a.collider->isTrigger || a.type != BodyType::Dynamic) continue;
    for (const Entry& b : entries_) {
      // Colliders of one body never push each other, or a compound body would shove itself along.
      if (b.collider == a.collider || b.collider->isTrigger || b.body == a.body) continue;
      if (b.type != BodyType::Static) continue;  // moving bodies pass through each other
      if (!BoundsMeet(a.bounds, b.bounds)) continue;
      Vec2 sep = Separation(*a.collider, *b.collider);
      if (sep.SqrMagnitude() == 0) continue;
      Transform& t = a.body->transform();
      // The body's object is moved, not the collider's, which may be a child of it.
      t.SetPosition(t.position() + Vec3(sep));
      // The next solids in this pass must be tested against the place the collider was just pushed
      // to.
      a.bounds = a.collider->Bounds();
    }
  }
}

// Both objects hear of it; an enter needs both colliders on, a leave is told to whichever
// side is still on (a collider switched off or destroyed ends its contacts).
void PhysicsWorld::Notify(Collider2D& trigger, Collider2D& other, bool enter) {
  auto tell = [enter](GameObject& obj, Collider2D& peer) {
    // Hooks may add or remove components, so the loop runs over a copy of the list, and a
    // component destroyed on the way reads as empty.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj.components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (c && c->isActiveAndEnabled())
        enter ? c->OnTriggerEnter2D(peer) : c->OnTriggerExit2D(peer);
  };
  // Both states are read before any hook runs, so the first side's hooks cannot change which sides
  // are visited.
  bool tOn = trigger.isActiveAndEnabled(), oOn = other.isActiveAndEnabled();
  if (enter && !(tOn && oOn)) return;
  if (tOn) tell(trigger.gameObject(), other);
  if (oOn) tell(other.gameObject(), trigger);
}

void PhysicsWorld::UpdateTriggers() {
  std::set<std::pair<const ObjectSlot*, const ObjectSlot*>> now;
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> nowRefs;
  for (const Entry& te : entries_) {
    Collider2D* t = te.collider;
    if (!t->isTrigger) continue;
    const Rect& tb = te.bounds;
    for (std::size_t mi : moving_) {
      const Entry& oe = entries_[mi];
      Collider2D* o = oe.collider;
      // Colliders on the same object do not trigger each other.
      if (o == t || &o->gameObject() == &t->gameObject()) continue;
      // Two triggers on moving bodies would see each other twice; keep one order.
      if (o->isTrigger && te.type != BodyType::Static && std::less<>{}(o, t)) continue;
      if (!BoundsMeet(tb, oe.bounds) || !Overlaps(*t, *o)) continue;
      now.insert({t->Slot().get(), o->Slot().get()});
      nowRefs.emplace_back(*t, *o);
    }
  }
  for (auto& [t, o] : contactRefs_) {
    bool alive = t && o && t->isActiveAndEnabled() && o->isActiveAndEnabled();
    // A pair that still overlaps stays silent. One overlapping in steps 1 to 3 gives an enter in
    // step 1 and a leave in step 4.
    if (alive && now.count({t->Slot().get(), o->Slot().get()})) continue;
    if (t && o) Notify(*t, *o, false);
  }
  for (auto& [t, o] : nowRefs)
    if (!contacts_.count({t->Slot().get(), o->Slot().get()})) Notify(*t, *o, true);
  // The old set is replaced only after the enters are sent, since it is what tells a new pair from
  // a known one.
  contacts_ = std::move(now);
  contactRefs_ = std::move(nowRefs);
}

}  // namespace q
