#include "scenes/item_templates.hpp"

#include "engine/ui/builder.hpp"
#include "engine/ui/ui.hpp"
#include "items/equipment.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/template_store.hpp"

namespace q::scenes {

namespace {

// The item fills its slot, inset a little so the slot's frame shows around the icon.
constexpr float kInset = 6;

std::unique_ptr<GameObject> IconButton(const items::CatalogueEntry& entry) {
  auto obj = std::make_unique<GameObject>(entry.name());
  ui::Apply(obj->AddComponent<RectTransform>(), ui::Place::Fill(kInset, kInset, kInset, kInset));
  auto& icon = obj->AddComponent<Image>();
  icon.sprite = Picture(entry.icon);
  icon.preserveAspect = true;
  obj->AddComponent<Button>();
  return obj;
}

// The count of a stack, in the lower right corner over the icon.
Text& CountText(GameObject& item) {
  ui::TextOptions o;
  o.fontSize = 28;
  o.color = style::kLight;
  o.bold = true;
  o.richText = false;
  o.alignment = TextAnchor::LowerRight;
  return ui::MakeText(item, "Count", ui::Place::Fill(0, 2, 6, 0), "", o);
}

// The button calls the handler of the component on the same object. The handle is copied
// with the template, so each copy's button reaches the copy's own component.
template <class T>
void Bind(GameObject& obj, T& item, void (T::*handler)()) {
  obj.GetComponent<Button>()->onClick.AddListener([target = Ref<T>(&item), handler] {
    if (T* t = target.get()) (t->*handler)();
  });
}

}  // namespace

std::unique_ptr<GameObject> MakeItemTemplate(const items::CatalogueEntry& entry, int id) {
  if (entry.kind() == items::ItemKind::None) return nullptr;
  auto obj = IconButton(entry);
  if (auto* e = std::get_if<items::EquipmentEntry>(&entry.item)) {
    auto& item = obj->AddComponent<Equipment>();
    items::Fill(item, *e, id);
    Bind(*obj, item, &Equipment::EquipmentOnClicked);
  } else if (auto* x = std::get_if<items::XuanJingEntry>(&entry.item)) {
    auto& item = obj->AddComponent<XuanJing>();
    items::Fill(item, *x, id);
    item.xuanJingHeldText = &CountText(*obj);
    Bind(*obj, item, &XuanJing::XuanJingOnClicked);
  } else if (auto* c = std::get_if<items::ChestEntry>(&entry.item)) {
    auto& item = obj->AddComponent<TreasureChest>();
    items::Fill(item, *c);
    item.chestHeldText = &CountText(*obj);
    Bind(*obj, item, &TreasureChest::ChestOnClicked);
  }
  return obj;
}

std::vector<Ref<GameObject>> BuildItemTemplates(TemplateStore& store,
                                                const items::ItemCatalogue& catalogue) {
  std::vector<Ref<GameObject>> templates;
  templates.reserve(catalogue.entries().size());
  for (int id = 0; id < catalogue.size(); ++id) {
    auto tmpl = MakeItemTemplate(*catalogue.At(id), id);
    templates.emplace_back(tmpl ? &store.Keep(std::move(tmpl)) : nullptr);
  }
  return templates;
}

}  // namespace q::scenes
