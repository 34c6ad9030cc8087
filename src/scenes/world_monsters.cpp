/*
 * Places a monster on each route that has a home, two stops and a known kind. BuildMonsters reads
 * the routes and looks up the kind; Monster then assembles the figure from its walk clips, stats,
 * patrol, encounter trigger and name label. The result goes into the battle manager's monsterList.
 * The map roots must already exist for the monsters to be grouped under them, and battle.BattleUI
 * must be set beforehand, since each encounter takes it while being built.
 */
#include "scenes/world_monsters.hpp"

#include <string>

#include "battle/battle_manager.hpp"
#include "battle/into_battle.hpp"
#include "battle/monster_kinds.hpp"
#include "battle/monster_move.hpp"
#include "battle/monster_stats.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/world_label.hpp"
#include "items/item_catalogue.hpp"
#include "scenes/content.hpp"

namespace q::scenes {

namespace {

constexpr float kPixelsPerUnit = 32;

// Walking: columns 0, 1, 0, 2 at eight frames a second; standing: column 0. Rows are down, left,
// right, up. Frame size and feet come from the sprite catalogue.
std::shared_ptr<AnimatorController> MonsterWalk(const std::string& sheet) {
  // One controller per sheet, shared by all monsters that use it, so changing it for one changes
  // it for the others.
  static std::map<std::string, std::shared_ptr<AnimatorController>> made;
  if (auto it = made.find(sheet); it != made.end()) return it->second;
  const auto& entry = CatalogEntry(sheet);
  auto frame = Value<std::vector<int>>(entry, "frame", {32, 48});
  auto anchor = Value<std::vector<int>>(entry, "anchor", {16, 45});
  // A malformed size or anchor resets both, since an anchor only makes sense with the frame it was
  // measured in.
  if (frame.size() != 2 || anchor.size() != 2) frame = {32, 48}, anchor = {16, 45};
  auto frames = SpriteAssets::LoadSheet("sprites/" + sheet, frame[0], frame[1], kPixelsPerUnit,
                                        FeetPivot(frame[0], frame[1], anchor[0], anchor[1]));
  const int columns =
      static_cast<int>(Value<std::vector<std::string>>(entry, "columns", {}).size());
  auto clip = [&](const char* name, int row, bool walk) {
    AnimationClip c;
    c.name = name;
    c.framesPerSecond = walk ? 8 : 1;
    for (int col : walk ? std::vector<int>{0, 1, 0, 2} : std::vector<int>{0}) {
      // With 3 columns, row 2 and column 2 give frame 2 * 3 + 2 = 8. The column test keeps a
      // narrow sheet from borrowing a frame of the next row; missing frames are left out, so a
      // clip can end up shorter or empty.
      auto i = static_cast<std::size_t>(row * columns + col);
      if (col < columns && i < frames.size()) c.frames.push_back(frames[i]);
    }
    return c;
  };
  FourDirectionClips clips{clip("idle_down", 0, false),  clip("idle_left", 1, false),
                           clip("idle_right", 2, false), clip("idle_up", 3, false),
                           clip("walk_down", 0, true),   clip("walk_left", 1, true),
                           clip("walk_right", 2, true),  clip("walk_up", 3, true)};
  return made[sheet] = AnimatorController::FourDirectionWalk(std::move(clips));
}

void FillStats(MonsterStats& s, const battle::MonsterKind& k, const items::ItemCatalogue& items) {
  s.monsterID = k.id;
  s.monsterName = k.name;
  s.monsterLevel = k.level;
  s.monsterDamage = k.damage;
  s.monsterMaxHP = k.maxHP;
  s.monsterCurrentHP = k.currentHP;
  s.minExperience = k.minExperience;
  s.maxExperience = k.maxExperience;
  s.minMoney = k.minMoney;
  s.maxMoney = k.maxMoney;
  s.monsterSprite1 = Picture(k.battle + "_1.png");
  s.monsterSprite2 = Picture(k.battle + "_2.png");
  s.monsterSprite3 = Picture(k.battle + "_3.png");
  s.monsterFace = Picture(k.face);
  // An id the catalogue does not know is left out of the rewards, with no log line here.
  for (int id : k.drops)
    if (const items::CatalogueEntry* e = items.At(id)) {
      // The colour comes from the equipment or XuanJing entry; a drop that is neither gets an
      // empty string.
      const std::string* color = nullptr;
      if (auto* eq = items.EquipmentAt(id)) color = &eq->color;
      if (auto* x = items.XuanJingAt(id)) color = &x->color;
      s.reward.push_back({id, e->name(), color ? *color : std::string()});
    }
}

GameObject& Marker(Engine& engine, GameObject& group, const MapObject& point) {
  GameObject& m = engine.CreateObject(point.name, &group.transform());
  m.transform().SetPosition(Vec3(point.position));
  return m;
}

// The label is a child of the monster, so it moves along with it; it is put together detached and
// attached once complete.
void NameLabel(GameObject& monster, const battle::MonsterKind& k) {
  auto child = std::make_unique<GameObject>("NameLabel");
  child->transform().SetLocalPosition({0, 1.6f, 0});
  auto& t = child->AddComponent<Text>();
  t.text = "Lv" + std::to_string(k.level) + " " + k.name;
  t.color = Color::Bytes(255, 150, 120);
  t.richText = false;
  t.bold = true;
  auto& label = child->AddComponent<WorldLabel>();
  label.heightInUnits = 0.36f;
  label.SetSortingLayerName("名字");
  monster.AddChild(std::move(child));
}

GameObject& Monster(Engine& engine, GameObject& group, const TiledMap& m, int route,
                    const battle::MonsterKind& k, const items::ItemCatalogue& items,
                    GameObject& home, GameObject& stop1, GameObject& stop2, BattleManager& battle) {
  GameObject& obj =
      engine.CreateObject(m.key + "_route" + std::to_string(route), &group.transform());
  // Shown once complete: the rewards are drawn and the patrol starts when it is shown.
  obj.SetActive(false);
  obj.transform().SetPosition(home.transform().position());
  auto& sr = obj.AddComponent<SpriteRenderer>();
  sr.SetSortingLayerName("角色");
  auto& anim = obj.AddComponent<Animator>();
  anim.controller = MonsterWalk(k.sheet);
  // Gives the figure a picture from the start; a sheet without usable frames leaves it unset.
  if (!anim.controller->clips.empty() && !anim.controller->clips[0].frames.empty())
    sr.sprite = anim.controller->clips[0].frames[0];
  // The encounter: a little wider than the figure's feet.
  auto& trigger = obj.AddComponent<BoxCollider2D>();
  trigger.isTrigger = true;
  trigger.triggeredBy = kDynamicBodies;  // only the local player meets a monster
  trigger.size = {1.0f, 0.7f};
  trigger.offset = {0, 0.25f};
  FillStats(obj.AddComponent<MonsterStats>(), k, items);
  auto& move = obj.AddComponent<MonsterMove>();
  move.monster = &obj;
  move.originalPosition = &home;
  move.position1 = &stop1;
  move.position2 = &stop2;
  move.speed = k.speed;
  move.animator = &anim;
  obj.AddComponent<IntoBattle>().BattleUI = battle.BattleUI;
  NameLabel(obj, k);
  obj.SetActive(true);
  return obj;
}

}  // namespace

void BuildMonsters(Engine& engine, const WorldMaps& maps, BattleManager& battle,
                   const items::ItemCatalogue& items,
                   const std::map<std::string, std::string>& fields,
                   const std::string& defaultField) {
  const auto kinds = battle::MonsterKinds::Load(items);
  for (const TiledMap& m : maps.maps) {
    auto points = m.OfLayer("怪物");
    if (points.empty()) continue;
    const auto named = fields.find(m.key);
    const Sprite field = Picture(named != fields.end() ? named->second : defaultField);
    // BuildWorldMaps creates the root under this name; if it is absent, the group is made without
    // a parent.
    GameObject* root = engine.FindAny("Map " + m.key);
    GameObject& group = engine.CreateObject("Monsters", root ? &root->transform() : nullptr);
    GameObject& routes = engine.CreateObject("Routes", &group.transform());
    for (const MapObject* home : points) {
      // Only homes start a monster; their stops are found by name, so route 3 needs route3_stop1
      // and route3_stop2.
      if (home->type != "monster_home") continue;
      const int route = home->Int("route");
      const std::string prefix = "route" + std::to_string(route);
      const MapObject* stop1 = m.Find(prefix + "_stop1");
      const MapObject* stop2 = m.Find(prefix + "_stop2");
      const battle::MonsterKind* kind = kinds.For(m.key, home->String("monster"));
      // An incomplete route is logged and skipped, and the other routes still get their monsters.
      // A missing stop is reported only when the kind is known.
      if (!stop1 || !stop2 || !kind) {
        Log::Error("map " + m.key + ": no monster on " + prefix + " (" +
                   (kind ? "a stop is missing" : "no kind for " + home->String("monster")) + ")");
        continue;
      }
      // C++ leaves the order of these Marker calls open, so nothing may rely on the order of the
      // children under Routes.
      GameObject& monster =
          Monster(engine, group, m, route, *kind, items, Marker(engine, routes, *home),
                  Marker(engine, routes, *stop1), Marker(engine, routes, *stop2), battle);
      // The field belongs to the map rather than the kind, so FillStats does not set it. It
      // arrives after Monster has already shown the object, so nothing that runs on showing may
      // depend on it.
      monster.GetComponent<MonsterStats>()->battleField = field;
      battle.monsterList.emplace_back(&monster);
    }
  }
}

}  // namespace q::scenes
