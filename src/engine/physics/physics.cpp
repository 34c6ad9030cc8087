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
  // Asked for every collider every step: the search through the components is kept.
  const std::uint64_t now = GameObject::treeVersion();
  if (body_.version != now) {
    body_.body = gameObject().GetComponentInParent<Rigidbody2D>();
    body_.version = now;
  }
  return body_.body;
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
  return c.AsCircle();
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
  if (c.registered_.on) return;
  c.registered_.on = true;
  c.registered_.index = colliders_.size();
  colliders_.emplace_back(c);
}

void PhysicsWorld::Unregister(Collider2D& c) {
  if (!c.registered_.on) return;
  c.registered_.on = false;
  if (c.registered_.index < colliders_.size() && colliders_[c.registered_.index].get() == &c) {
    colliders_[c.registered_.index] = nullptr;
    ++holes_;
  }
  // Marked rather than erased: a step may be telling its contacts right now.
  for (std::size_t i = 0; i < contacts_.size(); ++i) {
    Contact& k = contacts_[i];
    if (k.ended || (k.trigger.get() != &c && k.other.get() != &c)) continue;
    k.ended = true;
    if (!k.entered) continue;
    k.entered = false;
    Ref<Collider2D> t = k.trigger, o = k.other;  // the call may grow nothing, but keep it safe
    if (t && o) Notify(*t, *o, false);
  }
}

void PhysicsWorld::Step() {
  std::erase_if(colliders_, [](const Ref<Collider2D>& r) { return !r; });
  holes_ = 0;
  for (std::size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->registered_.index = i;
  // What the step looks at, worked out once: each collider's body type; the colliders that
  // move (the only ones that can set off a trigger or be pushed out).
  entries_.clear();
  moving_.clear();
  for (auto& ref : colliders_) {
    Collider2D* c = ref.get();
    Rigidbody2D* rb = c->attachedRigidbody();
    entries_.push_back({c, rb, rb ? rb->bodyType : BodyType::Static, c->Bounds()});
    if (entries_.back().type != BodyType::Static)
      moving_.push_back(static_cast<std::uint32_t>(entries_.size() - 1));
  }
  ResolveSolids();
  UpdateTriggers();
}

namespace {
bool BoundsMeet(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

constexpr std::int32_t kCellLimit = 1 << 30;

std::int32_t CellOf(float v) {
  float c = std::floor(v / PhysicsWorld::kCellSize);
  if (!(c > -kCellLimit)) return -kCellLimit;  // NaN too
  if (c > kCellLimit) return kCellLimit;
  return static_cast<std::int32_t>(c);
}

// Rows first, so that the cells of one row lie together.
std::int64_t CellKey(std::int32_t cx, std::int32_t cy) {
  return static_cast<std::int64_t>(cy) * (std::int64_t{1} << 32) +
         (static_cast<std::int64_t>(cx) + (std::int64_t{1} << 31));
}

unsigned BodyBit(BodyType t) {
  return t == BodyType::Dynamic ? kDynamicBodies : kKinematicBodies;
}
}  // namespace

void PhysicsWorld::ResolveSolids() {
  for (std::uint32_t mi : moving_) {
    Entry& a = entries_[mi];
    if (a.collider->isTrigger || a.type != BodyType::Dynamic) continue;
    for (const Entry& b : entries_) {
      if (b.collider == a.collider || b.collider->isTrigger || b.body == a.body) continue;
      if (b.type != BodyType::Static) continue;  // moving bodies pass through each other
      if (!BoundsMeet(a.bounds, b.bounds)) continue;
      Vec2 sep = Separation(*a.collider, *b.collider);
      if (sep.SqrMagnitude() == 0) continue;
      Transform& t = a.body->transform();
      t.SetPosition(t.position() + Vec3(sep));
      a.bounds = a.collider->Bounds();
    }
  }
}

void PhysicsWorld::Grid::Build(const std::vector<Entry>& entries,
                               const std::vector<std::uint32_t>& moving, BodyType type) {
  members.clear();
  large.clear();
  reach = 0;
  for (std::uint32_t mi : moving) {
    const Entry& e = entries[mi];
    if (e.type != type) continue;
    const float half = std::max(e.bounds.w, e.bounds.h) / 2;
    if (!(half <= kCellSize)) {  // NaN too
      large.push_back(mi);
      continue;
    }
    reach = std::max(reach, half);
    Vec2 c = e.bounds.Center();
    members.push_back({CellKey(CellOf(c.x), CellOf(c.y)), mi});
  }
  std::sort(members.begin(), members.end());
}

void PhysicsWorld::Grid::Query(const Rect& area, std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), large.begin(), large.end());
  if (members.size() <= 4) {  // the local player alone: no search pays
    for (const Member& m : members) out.push_back(m.entry);
    return;
  }
  // A member's centre lies within its reach of anything it meets.
  const std::int32_t x0 = CellOf(area.x - reach), x1 = CellOf(area.x + area.w + reach);
  const std::int32_t y0 = CellOf(area.y - reach), y1 = CellOf(area.y + area.h + reach);
  const std::int64_t cells =
      (std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1);  // a huge trigger: every member
  if (!(x0 <= x1 && y0 <= y1) || cells > static_cast<std::int64_t>(members.size())) {
    for (const Member& m : members) out.push_back(m.entry);
    return;
  }
  for (std::int32_t y = y0; y <= y1; ++y) {
    const std::int64_t last = CellKey(x1, y);
    auto it = std::lower_bound(members.begin(), members.end(), Member{CellKey(x0, y), 0});
    for (; it != members.end() && it->cell <= last; ++it) out.push_back(it->entry);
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

// This step's overlapping pairs into found_, in the order of the triggers, then of the moving
// colliders, as they registered.
void PhysicsWorld::FindContacts() {
  found_.clear();
  pairsTested_ = 0;
  grids_[0].Build(entries_, moving_, BodyType::Dynamic);
  grids_[1].Build(entries_, moving_, BodyType::Kinematic);
  for (const Entry& te : entries_) {
    Collider2D* t = te.collider;
    if (!t->isTrigger) continue;
    candidates_.clear();
    if (t->triggeredBy & kDynamicBodies) grids_[0].Query(te.bounds, candidates_);
    if (t->triggeredBy & kKinematicBodies) grids_[1].Query(te.bounds, candidates_);
    std::sort(candidates_.begin(), candidates_.end());
    pairsTested_ += candidates_.size();
    for (std::uint32_t mi : candidates_) {
      const Entry& oe = entries_[mi];
      Collider2D* o = oe.collider;
      if (o == t || &o->gameObject() == &t->gameObject()) continue;
      // Two triggers on moving bodies that both take the other would see each other twice;
      // keep one order.
      if (o->isTrigger && te.type != BodyType::Static && (o->triggeredBy & BodyBit(te.type)) &&
          std::less<>{}(o, t))
        continue;
      if (!BoundsMeet(te.bounds, oe.bounds) || !Overlaps(*t, *o)) continue;
      found_.push_back({*t, *o, {t->Slot().get(), o->Slot().get()}});
    }
  }
}

void PhysicsWorld::UpdateTriggers() {
  FindContacts();
  foundKeys_.clear();
  for (const Contact& k : found_) foundKeys_.push_back(k.key);
  std::sort(foundKeys_.begin(), foundKeys_.end());
  enteredKeys_.clear();
  ended_.clear();
  for (const Contact& k : contacts_) {
    if (k.ended || !k.entered) continue;
    const bool alive =
        k.trigger && k.other && k.trigger->isActiveAndEnabled() && k.other->isActiveAndEnabled();
    if (alive && std::binary_search(foundKeys_.begin(), foundKeys_.end(), k.key)) {
      enteredKeys_.push_back(k.key);
    } else {
      ended_.push_back(k);
    }
  }
  std::sort(enteredKeys_.begin(), enteredKeys_.end());
  for (Contact& k : found_)
    k.entered = std::binary_search(enteredKeys_.begin(), enteredKeys_.end(), k.key);
  contacts_.swap(found_);
  // The calls may switch colliders off; Unregister then ends their contacts in contacts_.
  for (Contact& k : ended_)
    if (k.trigger && k.other) Notify(*k.trigger, *k.other, false);
  for (std::size_t i = 0; i < contacts_.size(); ++i) {
    if (contacts_[i].entered || contacts_[i].ended) continue;
    Ref<Collider2D> t = contacts_[i].trigger, o = contacts_[i].other;
    if (!t || !o || !t->isActiveAndEnabled() || !o->isActiveAndEnabled()) continue;
    contacts_[i].entered = true;
    Notify(*t, *o, true);
  }
}

}  // namespace q
