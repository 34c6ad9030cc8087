// Feeds arbitrary bytes to the item catalogue's reader, the file a modder edits to add items.
// Whatever the bytes, what it accepts is what the bag, the shop and the windows rely on: every
// listed item keeps its place (a refused one is a hole, and its problem is named), names read as
// written inside their colour, counts and prices are not negative, stones have distinct levels,
// and lookups stay inside the list.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/rich_text.hpp"
#include "items/item_catalogue.hpp"

namespace {

using q::items::ItemCatalogue;
using q::items::ItemKind;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckShown(const std::string& color, const std::string& name) {
  Check(!name.empty() && q::items::IsColorTag(color));
  Check(q::text::StripRichText(color + name + "</color>") == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const ItemCatalogue catalogue = ItemCatalogue::Parse(text, errors);

  // One entry per listed item, whatever the list holds.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  const bool listed = doc.is_object() && doc.contains("items") && doc["items"].is_array();
  Check(catalogue.size() == (listed ? static_cast<int>(doc["items"].size()) : 0));
  if (!listed) Check(!errors.empty());

  std::size_t holes = 0;
  std::set<int> stoneLevels;
  for (int id = 0; id < catalogue.size(); ++id) {
    const auto& entry = *catalogue.At(id);
    Check(catalogue.KindOf(id) == entry.kind());
    Check(catalogue.IsEquipment(id) == (catalogue.EquipmentAt(id) != nullptr));
    Check(catalogue.IsXuanJing(id) == (catalogue.XuanJingAt(id) != nullptr));
    Check(catalogue.IsChest(id) == (catalogue.ChestAt(id) != nullptr));
    Check(catalogue.PartOf(id).has_value() == catalogue.IsEquipment(id));
    if (entry.kind() == ItemKind::None) {
      ++holes;
      Check(entry.name().empty() && entry.icon.empty());
      continue;
    }
    Check(!entry.icon.empty());
    if (const auto* e = catalogue.EquipmentAt(id)) {
      CheckShown(e->color, e->equipmentName);
      Check(e->level >= 0 && e->boughtPrice >= 0 && e->soldMoney >= 0);
      Check(e->curDurability >= 0 && e->curDurability <= e->maxDurability);
    } else if (const auto* x = catalogue.XuanJingAt(id)) {
      CheckShown(x->color, x->xuanJingName);
      Check(x->xuanJingLevel >= 1 && x->xuanJingHeld >= 1);
      Check(x->boughtPrice >= 0 && x->soldMoney >= 0);
      Check(stoneLevels.insert(x->xuanJingLevel).second);
    } else if (const auto* c = catalogue.ChestAt(id)) {
      CheckShown(c->color, c->chestName);
      Check(c->chestHeld >= 1);
    }
  }
  // Every refused entry says why; a clean read refuses nothing.
  Check(errors.size() >= holes);
  if (errors.empty()) Check(holes == 0);
  for (int id : {-1, catalogue.size(), INT32_MIN, INT32_MAX}) {
    Check(catalogue.At(id) == nullptr && catalogue.KindOf(id) == ItemKind::None);
    Check(!catalogue.PartOf(id));
  }
  return 0;
}
