#pragma once
// The item templates by catalogue id (index = saveID): the one way from an id that a save, a
// trade message, a drop or a scene value carries to the item it makes. The scene builds the list
// from the catalogue (scenes/item_templates.hpp) and hands it to whoever turns ids into items; an
// empty handle stands where the content check refused an entry.
#include <vector>

#include "engine/core/game_object.hpp"

namespace q::items {

using TemplateList = std::vector<Ref<GameObject>>;

// The template of `id`; null for an id outside the list or a refused entry.
inline GameObject* TemplateAt(const TemplateList& templates, int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= templates.size()) return nullptr;
  return templates[static_cast<std::size_t>(id)].get();
}

// The template of `id` if its item is a T (Equipment, XuanJing, TreasureChest); null otherwise.
template <class T>
GameObject* TemplateWith(const TemplateList& templates, int id) {
  GameObject* tmpl = TemplateAt(templates, id);
  return tmpl && tmpl->GetComponent<T>() ? tmpl : nullptr;
}

}  // namespace q::items
