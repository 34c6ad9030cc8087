/*
 * Maintains the tree in which a parent owns its children and an object owns its components, and
 * derives world positions and activity from it. Moving an object means taking its unique_ptr out
 * of one list and putting it into another, with activity compared before and after.
 * PropagateActive turns such a change into Awake, OnEnable and OnDisable calls, which happen only
 * inside a scene. Copies of templates are built in two passes, objects first and components
 * second, so that references within the tree can be redirected to the copy.
 */
#include "engine/core/game_object.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace q {

// ---------- Transform ----------

Transform* Transform::parent() const {
  // Derived from the owner's link, so there is no second parent pointer to keep in step.
  return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (GameObject* p = owner_->parent_; p; p = p->parent_) s = s.Scaled(p->transform_.localScale_);
  return s;
}

// Works up the tree: a local x of 6 under a parent at 4 with a scale of 0.5 gives 4 + 6 × 0.5 = 7.
Vec3 Transform::position() const {
  Transform* p = parent();
  if (!p) return localPosition_;
  return p->position() + localPosition_.Scaled(p->lossyScale());
}

// The inverse of position(). An axis on which the parents' scale is zero has no solution and gets
// 0.
void Transform::SetPosition(Vec3 world) {
  Transform* p = parent();
  if (!p) {
    localPosition_ = world;
    return;
  }
  Vec3 s = p->lossyScale();
  Vec3 d = world - p->position();
  localPosition_ = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

int Transform::childCount() const {
  return static_cast<int>(owner_->children_.size());
}
Transform& Transform::GetChild(int i) const {
  // An index out of range throws, because at() checks it.
  return owner_->children_.at(i)->transform_;
}

Transform* Transform::Find(std::string_view path) const {
  GameObject* o = owner_->FindChild(path);
  return o ? &o->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorldPosition) {
  GameObject& self = *owner_;
  if (newParent && &newParent->gameObject() == self.parent_) return;
  Vec3 world = position();
  if (!newParent) {
    if (!self.parent_) return;
    auto tree = self.Release();
    if (Engine::HasCurrent() && tree->inScene()) {
      GameObject& moved = Engine::Current().Adopt(std::move(tree));
      if (keepWorldPosition) moved.transform_.SetPosition(world);
    }
    return;
  }
  std::unique_ptr<GameObject> tree;
  if (self.parent_) {
    tree = self.Release();
  } else if (Engine::HasCurrent()) {
    // A root is owned by the engine's list, so it is taken from there. No hooks run at this point;
    // AddChild compares its activity before and after the move.
    auto& roots = const_cast<std::vector<std::unique_ptr<GameObject>>&>(Engine::Current().roots());
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == &self; });
    if (it == roots.end()) return;
    tree = std::move(*it);
    roots.erase(it);
  }
  if (!tree) return;
  newParent->gameObject().AddChild(std::move(tree), keepWorldPosition);
}

void Transform::SetAsLastSibling() {
  GameObject* p = owner_->parent_;
  if (!p) return;
  auto& sib = p->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == owner_; });
  // Moves this object to the end and keeps the others in order: B in A, B, C, D gives A, C, D, B.
  std::rotate(it, it + 1, sib.end());
}

void Transform::DetachChildren() {
  while (!owner_->children_.empty()) owner_->children_.back()->transform_.SetParent(nullptr);
}

// ---------- GameObject ----------

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(*this) {}

GameObject::~GameObject() {
  // Children go first, then components, while this object's own members still exist for their
  // destructors to use.
  children_.clear();
  components_.clear();
  TreeChanged();
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Read before the flag changes. Under an inactive parent the result is false before and after,
  // so no hooks run; outside a scene only the flag is stored.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (inScene_) PropagateActive(was);
}

// Calls the enable or disable hooks of a subtree whose effective activation may have changed.
void GameObject::PropagateActive(bool wasActive) {
  bool now = activeInHierarchy();
  if (now == wasActive) return;
  if (now) {
    // Walks by index because Awake may attach components. Those run their own hooks in Attach, and
    // their flags keep them from being called again here.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->awoken_) {
        c->awoken_ = true;
        Engine::Current().ComponentAwoken(*c);
        c->Awake();
      }
      // Activity is tested again, since an Awake just run may have deactivated this object.
      if (c->enabled_ && !c->enableCalled_ && activeInHierarchy()) {
        c->enableCalled_ = true;
        Engine::Current().ComponentEnabled(*c);
        c->OnEnable();
      }
    }
  } else {
    for (auto& c : components_) {
      if (c->enableCalled_) {
        // Cleared before the hook, so an OnDisable that changes activity again does not cause a
        // second call.
        c->enableCalled_ = false;
        Engine::Current().StopRoutinesOf(*c);
        c->OnDisable();
      }
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    GameObject* ch = children_[i].get();
    // A child switched off by itself was inactive before and stays so, hence its subtree is
    // skipped.
    if (ch->activeSelf_) ch->PropagateActive(wasActive);
  }
}

// Sets flags only; the caller follows with PropagateActive where hooks are due.
void GameObject::SetInScene(bool inScene) {
  inScene_ = inScene;
  for (auto& ch : children_) ch->SetInScene(inScene);
}

// Descends one name at a time and takes the first child that matches, active or not. An empty path
// yields the object itself.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(std::move(c));
  TreeChanged();
  Component& added = *components_.back();
  // On an inactive object or outside a scene, Awake waits until PropagateActive first finds the
  // object active.
  if (inScene_ && activeInHierarchy()) {
    added.awoken_ = true;
    Engine::Current().ComponentAwoken(added);
    added.Awake();
    if (added.enabled_ && !added.enableCalled_ && activeInHierarchy()) {
      added.enableCalled_ = true;
      Engine::Current().ComponentEnabled(added);
      added.OnEnable();
    }
  }
}

GameObject& GameObject::AddChild(std::unique_ptr<GameObject> child, bool keepWorldPosition) {
  // Position and activity are read while the child still has its old place; both would come out
  // differently once `parent_` is set.
  Vec3 world = child->transform_.position();
  bool wasActive = inScene_ && child->inScene_ && child->activeInHierarchy();
  bool wasInScene = child->inScene_;
  child->parent_ = this;
  TreeChanged();
  GameObject& ref = *child;
  children_.push_back(std::move(child));
  if (keepWorldPosition) ref.transform_.SetPosition(world);
  if (inScene_) {
    if (!wasInScene) {
      ref.SetInScene(true);
      // A tree new to the scene counts as inactive before, so its active objects get Awake and
      // OnEnable.
      wasActive = false;
    }
    ref.PropagateActive(wasActive);
  } else {
    ref.SetInScene(false);
  }
  return ref;
}

std::unique_ptr<GameObject> GameObject::Release() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  sib.erase(it);
  // Must precede clearing `parent_`, because both activity and world position depend on the old
  // ancestors. The world position then becomes the local one; the scale is left as it was.
  bool wasActive = activeInHierarchy();
  Vec3 world = transform_.position();
  parent_ = nullptr;
  TreeChanged();
  transform_.localPosition_ = world;
  if (inScene_) PropagateActive(wasActive);
  return self;
}

// First pass of Clone: copies objects without their components, but reserves a slot for each
// component as well. The map is thus complete before any component is copied, and a reference to
// one copied later can still be redirected.
std::unique_ptr<GameObject> GameObject::CloneShell(detail::SlotRemap& remap) const {
  auto copy = std::make_unique<GameObject>(name);
  copy->activeSelf_ = activeSelf_;
  copy->transform_.localPosition_ = transform_.localPosition_;
  copy->transform_.localScale_ = transform_.localScale_;
  remap[Slot().get()] = copy->Slot();
  for (auto& c : components_) remap[c->Slot().get()] = std::make_shared<ObjectSlot>();
  for (auto& ch : children_) {
    auto cc = ch->CloneShell(remap);
    cc->parent_ = copy.get();
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

void GameObject::CloneComponentsInto(GameObject& copy) const {
  for (auto& c : components_) {
    std::unique_ptr<Component> nc = c->Clone();
    if (!nc) {
      std::fprintf(stderr, "[error] component on '%s' cannot be copied from a template\n",
                   name.c_str());
      continue;
    }
    nc->AdoptSlot(detail::Remapped(c->Slot()));
    nc->gameObject_ = &copy;
    copy.components_.push_back(std::move(nc));
  }
  // Pairs children by index, which works because CloneShell created them in the same order.
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->CloneComponentsInto(*copy.children_[i]);
}

std::unique_ptr<GameObject> GameObject::Clone() const {
  detail::SlotRemap remap;
  auto copy = CloneShell(remap);
  // The previous map is saved and put back, so a clone made while another is in progress does not
  // lose the outer one.
  const detail::SlotRemap* outer = detail::activeRemap;
  detail::activeRemap = &remap;
  CloneComponentsInto(*copy);
  detail::activeRemap = outer;
  return copy;
}

}  // namespace q
