/*
 * Turns the item ids a scene lists in its JSON into item templates and gives them to the shop, the
 * enhancement and the chest managers. Reading and building are kept apart: ReadItemServiceLists
 * creates no objects and only collects lists and messages, while BuildItemServices logs the
 * messages and creates the managers from whatever was accepted. A bad entry therefore costs that
 * entry and not the scene. Ids are indexes into `parts.templates`, so the templates must be in
 * `parts` before the build.
 */
#include "scenes/item_services.hpp"

#include <climits>

#include "engine/services/log.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment.hpp"
#include "items/shop_manager.hpp"
#include "items/treasure_chest.hpp"
#include "items/treasure_chest_reward.hpp"
#include "items/xuan_jing.hpp"

namespace q::scenes {

namespace {

// What a list accepts; equipment and stones share one value because the shop and the chest rewards
// take both.
enum class Wanted { EquipmentOrStone, Chest };

// The templates of the ids listed under `key`.
std::vector<Ref<GameObject>> ReadList(const nlohmann::json& values, const char* key, Wanted wanted,
                                      const std::vector<Ref<GameObject>>& templates,
                                      std::vector<std::string>& errors) {
  std::vector<Ref<GameObject>> list;
  const auto it = values.find(key);
  if (it == values.end() || !it->is_array()) {
    errors.push_back(std::string("scene value \"") + key + "\" is not a list of item ids");
    return list;
  }
  // Accepted entries keep the order of the JSON, and an id listed twice stays twice. The index in
  // each message is the position in the JSON, which runs ahead of the result once an entry was
  // left out.
  for (std::size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& entry = (*it)[i];
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]: ";
    // A text, a null or a fraction becomes -1 and so fails the range check below instead of
    // throwing.
    const long long id = entry.is_number_integer() ? entry.get<long long>() : -1;
    // The range is checked before the cast to int: narrowed first, 4294967296 would turn into 0
    // and pick the first template.
    GameObject* tmpl =
        id >= 0 && id <= INT_MAX ? items::TemplateAt(templates, static_cast<int>(id)) : nullptr;
    if (!tmpl) {
      errors.push_back(where + entry.dump() + " is no item of the catalogue");
      continue;
    }
    const bool fits = wanted == Wanted::Chest
                          ? tmpl->GetComponent<TreasureChest>() != nullptr
                          : tmpl->GetComponent<Equipment>() || tmpl->GetComponent<XuanJing>();
    if (!fits) {
      errors.push_back(where + std::to_string(id) + " (" + tmpl->name + ") is not " +
                       (wanted == Wanted::Chest ? "a chest" : "equipment or a stone"));
      continue;
    }
    list.emplace_back(tmpl);
  }
  return list;
}

// Price in copper. Goods with neither component give 0, which raises no price warning.
int PriceOf(const GameObject& goods) {
  if (const auto* e = goods.GetComponent<Equipment>()) return e->boughtPrice;
  if (const auto* x = goods.GetComponent<XuanJing>()) return x->boughtPrice;
  return 0;
}

}  // namespace

ItemServiceLists ReadItemServiceLists(const nlohmann::json& values,
                                      const std::vector<Ref<GameObject>>& templates,
                                      std::vector<std::string>& errors,
                                      std::vector<std::string>& warnings) {
  ItemServiceLists lists;
  lists.shopGoods = ReadList(values, "shopGoods", Wanted::EquipmentOrStone, templates, errors);
  for (const auto& goods : lists.shopGoods) {
    const int price = PriceOf(*goods);
    // One gold is 10000 copper. Goods at 25000 leave a remainder of 5000 and are reported as
    // charged 2 gold; goods at 20000 pass silently.
    if (price % 10000 != 0)
      warnings.push_back("shopGoods: " + goods->name + " costs " + std::to_string(price) +
                         " copper; the shop charges " +
                         std::to_string(ShopManager::PriceInGold(price)) + " whole gold");
  }
  lists.chests = ReadList(values, "chests", Wanted::Chest, templates, errors);
  // Also reached when the key is missing or each entry was refused, so this error can follow more
  // precise ones from ReadList.
  if (lists.chests.empty())
    errors.push_back("scene value \"chests\" names no chest: the daily reward has none to give");
  lists.chestRewards =
      ReadList(values, "chestRewards", Wanted::EquipmentOrStone, templates, errors);
  if (lists.chestRewards.empty())
    errors.push_back("scene value \"chestRewards\" names no item: a chest has nothing to give");
  // The type is tested before the number is read, since reading a text as a number throws. On an
  // error the count stays 0 and the rate table is empty.
  const auto entries = values.find("successRateEntries");
  if (entries == values.end() || !entries->is_number_integer() || entries->get<long long>() < 0 ||
      entries->get<long long>() > 1000)
    errors.push_back("scene value \"successRateEntries\" is not a count of 0 to 1000");
  else
    lists.successRateEntries = entries->get<int>();
  return lists;
}

void BuildItemServices(Engine& engine, WorldParts& parts, const nlohmann::json& values) {
  std::vector<std::string> errors, warnings;
  ItemServiceLists lists = ReadItemServiceLists(values, parts.templates, errors, warnings);
  // Errors do not stop the build: the managers are created even with empty lists, so the pointers
  // in `parts` are set either way.
  for (const auto& e : errors) Log::Error(e);
  for (const auto& w : warnings) Log::Warning(w);

  parts.shop = &engine.CreateObject("ShopManager").AddComponent<ShopManager>();
  parts.shop->shopItemList = std::move(lists.shopGoods);
  parts.enhance = &engine.CreateObject("EnhanceManager").AddComponent<EnhanceManager>();
  // The table gets its length here with each rate at 0. The count cannot be negative after the
  // reader's check, so the cast to size_t does not wrap.
  parts.enhance->successRate.assign(static_cast<std::size_t>(lists.successRateEntries), 0.0f);
  parts.chests = &engine.CreateObject("TreasureChestReward").AddComponent<TreasureChestReward>();
  parts.chests->chest = std::move(lists.chests);
  parts.chests->reward = std::move(lists.chestRewards);
}

}  // namespace q::scenes
