#pragma once
// Scene objects: a tree of named objects with an active flag, a transform and components.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace q {

class Component;
class Engine;
class GameObject;

// Position and scale relative to the parent; no rotation is used by the game.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 position() const;  // world position
  void SetPosition(Vec3 world);
  Vec3 lossyScale() const;

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const;
  void SetParent(Transform* parent, bool keepWorldPosition = true);
  int childCount() const;
  Transform& GetChild(int i) const;
  Transform* Find(std::string_view path) const;  // by child names, '/' separated
  void DetachChildren();
  // Moves this object to the end of its parent's children (drawn last, over its siblings).
  void SetAsLastSibling();

 private:
  friend class GameObject;
  GameObject* owner_;
  Vec3 localPosition_{};
  Vec3 localScale_{1, 1, 1};
};

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // Objects in the running scene get their hooks called; templates do not.
  bool inScene() const { return inScene_; }
  bool destroyPending() const { return destroyPending_; }

  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* FindChild(std::string_view path) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Changes whenever any object gains or loses a component, a parent or a child, or goes:
  // what was looked up in the trees may be kept while it stays the same.
  static std::uint64_t treeVersion() { return treeVersion_.load(std::memory_order_relaxed); }

  // Takes ownership of a detached subtree and makes it a child (world position kept).
  GameObject& AddChild(std::unique_ptr<GameObject> child, bool keepWorldPosition = false);
  // Removes the subtree from its parent and hands its ownership to the caller.
  std::unique_ptr<GameObject> Release();

  // Deep copy of the subtree; handles inside it point at the copies.
  std::unique_ptr<GameObject> Clone() const;

 private:
  friend class Transform;
  friend class Engine;
  friend class Component;
  static void TreeChanged() { treeVersion_.fetch_add(1, std::memory_order_relaxed); }
  void Attach(std::unique_ptr<Component> c);
  void SetInScene(bool inScene);
  void PropagateActive(bool wasActive);
  std::unique_ptr<GameObject> CloneShell(detail::SlotRemap& remap) const;
  void CloneComponentsInto(GameObject& copy) const;

  Transform transform_;
  bool activeSelf_ = true;
  bool inScene_ = false;
  bool destroyPending_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  inline static std::atomic<std::uint64_t> treeVersion_{1};
};

}  // namespace q
