#pragma once
// Handles to scene objects and components. A handle reads as empty once its target is
// destroyed, so nothing holds a raw pointer across frames. While a template is being copied,
// handles that point into the template are redirected to the matching copies.
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace q {

class Object;

// The shared cell a handle looks through; the target clears it when it is destroyed.
struct ObjectSlot {
  Object* target = nullptr;
};

namespace detail {
// Set only while a template is being copied: old slot -> slot of the copy.
using SlotRemap = std::unordered_map<const ObjectSlot*, std::shared_ptr<ObjectSlot>>;
inline thread_local const SlotRemap* activeRemap = nullptr;

inline std::shared_ptr<ObjectSlot> Remapped(const std::shared_ptr<ObjectSlot>& slot) {
  if (activeRemap && slot) {
    auto it = activeRemap->find(slot.get());
    if (it != activeRemap->end()) return it->second;
  }
  return slot;
}
}  // namespace detail

// Base of everything a handle can point at.
class Object {
 public:
  Object() : slot_(std::make_shared<ObjectSlot>(ObjectSlot{this})) {}
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { slot_->target = nullptr; }

  const std::shared_ptr<ObjectSlot>& Slot() const { return slot_; }
  // Gives this object the slot that was reserved for it before it existed (template copies).
  void AdoptSlot(std::shared_ptr<ObjectSlot> slot) {
    slot_->target = nullptr;
    slot_ = std::move(slot);
    slot_->target = this;
  }

 private:
  std::shared_ptr<ObjectSlot> slot_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : slot_(target ? target->Slot() : nullptr) {}
  Ref(T& target) : slot_(target.Slot()) {}
  Ref(const Ref& o) : slot_(detail::Remapped(o.slot_)) {}
  Ref(Ref&& o) noexcept : slot_(detail::Remapped(o.slot_)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
  Ref& operator=(const Ref& o) {
    slot_ = detail::Remapped(o.slot_);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    slot_ = detail::Remapped(o.slot_);
    return *this;
  }

  T* get() const { return slot_ ? static_cast<T*>(slot_->target) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  std::shared_ptr<ObjectSlot> slot_;
};

}  // namespace q
