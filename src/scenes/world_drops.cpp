#include "scenes/world_drops.hpp"

#include <array>

#include "battle/monster_reward.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "items/inventory_manager.hpp"
#include "scenes/world_pickups.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes {

namespace {

// The solids under `obj`: what pushes the player away and so keeps it off a pickup. Figures
// carry bodies and are left out (the player's is static while it fights).
void CollectSolids(const GameObject& obj, std::vector<const Collider2D*>& out) {
  if (!obj.activeSelf()) return;
  if (!obj.GetComponent<Rigidbody2D>())
    for (const auto& c : obj.components())
      if (auto* collider = dynamic_cast<const Collider2D*>(c.get());
          collider && !collider->isTrigger && collider->enabled())
        out.push_back(collider);
  for (const auto& child : obj.children()) CollectSolids(*child, out);
}

}  // namespace

Rect FigureArea(Vec3 feet) {
  return {feet.x - 0.8f, feet.y - 0.3f, 1.6f, 2.9f};
}

Vec3 DropSpot(const Engine& engine, GameObject& pickup, Vec3 wanted, Vec3 monsterPlace,
              std::optional<Rect> keepClear) {
  const Collider2D* trigger = pickup.GetComponent<Collider2D>();
  if (!trigger) return wanted;
  std::vector<const Collider2D*> solids;
  for (const auto& root : engine.roots()) CollectSolids(*root, solids);
  // Tried on the spots by moving it; it is put back where it was.
  Transform& at = pickup.transform();
  const Vec3 was = at.position();
  auto free = [&](Vec3 spot) {
    at.SetPosition(spot);
    for (const Collider2D* s : solids)
      if (Overlaps(*trigger, *s)) return false;
    if (keepClear) {
      const Rect b = trigger->Bounds(), k = *keepClear;
      if (b.x < k.x + k.w && k.x < b.x + b.w && b.y < k.y + k.h && k.y < b.y + b.h) return false;
    }
    return true;
  };
  Vec3 found = monsterPlace;
  // As far from the monster's place as the wanted spot, right and left first.
  const std::array<Vec3, 7> around{{{2, 0, 0},
                                    {-2, 0, 0},
                                    {0, -2, 0},
                                    {1.4f, 1.4f, 0},
                                    {-1.4f, 1.4f, 0},
                                    {1.4f, -1.4f, 0},
                                    {-1.4f, -1.4f, 0}}};
  if (free(wanted)) {
    found = wanted;
  } else {
    for (Vec3 step : around)
      if (free(monsterPlace + step)) {
        found = monsterPlace + step;
        break;
      }
  }
  at.SetPosition(was);
  return found;
}

void ConnectBattleRewards(MonsterReward& reward, const WorldParts& parts) {
  if (parts.bag)
    reward.sink.addCopper = [bag = Ref<InventoryManager>(parts.bag)](int copper) {
      if (bag) bag->AddCopper(copper);
    };
  reward.sink.dropItem = [templates = parts.templates, feed = parts.Feed(),
                          ui = Ref<UIManager>(parts.ui)](int itemId, Vec3 where,
                                                         GameObject* parent) {
    GameObject* tmpl = items::TemplateAt(templates, itemId);
    auto pickup = tmpl ? MakePickup(*tmpl, feed) : nullptr;
    if (!pickup) {
      Log::Error("the drop " + std::to_string(itemId) +
                 " is no equipment or stone of the catalogue");
      return;
    }
    Engine& engine = Engine::Current();
    // Never under the player, where its figure and labels would hide it.
    std::optional<Rect> player;
    if (ui && ui->player) player = FigureArea(ui->player->transform().position());
    const Vec3 spot = DropSpot(engine, *pickup, where, where - MonsterReward::kDropOffset, player);
    GameObject& placed = engine.Adopt(std::move(pickup), parent ? &parent->transform() : nullptr);
    placed.transform().SetPosition(spot);
  };
}

}  // namespace q::scenes
