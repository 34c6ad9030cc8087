#include "scenes/world_audio.hpp"

#include <memory>
#include <string_view>

#include "audio/footsteps.hpp"
#include "audio/scene_music.hpp"
#include "audio/window_sounds.hpp"
#include "battle/battle_manager.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes {

namespace {
using audio::Cue;

const TiledMap* MapAt(const std::vector<TiledMap>& maps, Vec2 p) {
  for (const TiledMap& m : maps)
    if (p.x >= static_cast<float>(m.worldX) && p.x < static_cast<float>(m.worldX + m.width) &&
        p.y <= static_cast<float>(m.worldY) && p.y > static_cast<float>(m.worldY - m.height))
      return &m;
  return nullptr;
}

std::optional<Vec2> At(GameObject* obj) {
  if (!obj) return std::nullopt;
  Vec3 at = obj->transform().position();
  return Vec2{at.x, at.y};
}
}  // namespace

void WireWorldAudio(Engine& engine, const WorldMaps& maps, const WorldParts& parts,
                    const std::vector<world::ClosableWindow>& windows) {
  auto kept = std::make_shared<std::vector<TiledMap>>(maps.maps);
  Ref<UIManager> ui = parts.ui;
  Ref<BattleManager> battle = parts.battle;
  auto player = [ui]() -> GameObject* { return ui ? ui->player.get() : nullptr; };
  GameObject& obj = engine.CreateObject("WorldAudio");

  auto& music = obj.AddComponent<audio::SceneMusic>();
  music.wanted = [kept, battle, player]() -> std::optional<audio::Music> {
    if (battle && battle->BattleRunning()) return audio::Music::Battle;
    auto at = At(player());
    const TiledMap* map = at ? MapAt(*kept, *at) : nullptr;
    // Between maps (a gap nobody walks) the loop that plays goes on.
    return map ? audio::MusicOfMap(map->key) : std::nullopt;
  };

  auto& steps = obj.AddComponent<audio::Footsteps>();
  steps.walker = player;
  steps.groundAt = [kept](Vec2 p) {
    const TiledMap* map = MapAt(*kept, p);
    if (!map) return audio::Ground::Grass;
    if (auto g = audio::GroundOfTerrain(map->TerrainAt(p))) return *g;
    // The dungeon's floor tiles are no terrain of the corner set.
    return map->key == "dungeon" ? audio::Ground::Stone : audio::Ground::Grass;
  };

  auto& sounds = obj.AddComponent<audio::WindowSounds>();
  for (const world::ClosableWindow& w : windows) {
    GameObject* g = w.window.get();
    if (!g) continue;
    std::optional<Cue> shown = Cue::WindowOpen;
    if (g->name == "TradingRequest") shown = Cue::TradeRequest;
    if (g->name == "EndBattleUI") shown = std::nullopt;  // the battle plays its win or loss
    sounds.Watch(*g, shown, Cue::WindowClose);
  }
  // Notices: the enhancement's outcome has a sound of its own; the game's own notice sounds
  // with what it tells (a level's fanfare, the dungeon's notice: world_wiring.cpp).
  if (GameObject* notices = engine.FindAny("Notices"))
    for (const auto& child : notices->children()) {
      std::string_view name = child->name;
      if (name == "Notice") continue;
      Cue cue = name == "EnhanceSuccess"   ? Cue::EnhanceSuccess
                : name == "EnhanceFailure" ? Cue::EnhanceFailure
                                           : Cue::Notice;
      sounds.Watch(*child, cue, std::nullopt);
    }
}

}  // namespace q::scenes
