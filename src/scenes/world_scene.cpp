// The world scene (index 1): the maps, the camera, the player and avatar templates, the battle's
// revive place, the item catalogue with the save's manager, the bag and the equipment, the
// pickups on the maps and the HUD's manager. The HUD's windows are built in scenes/world/, one a
// file.
#include "battle/arrival_grace.hpp"
#include "battle/battle_manager.hpp"
#include "battle/monster_reward.hpp"
#include "character/player_stats.hpp"
#include "chat/chat.hpp"
#include "connection/connection_manager.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/world_label.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/item_catalogue.hpp"
#include "net/client_tcp_socket.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/content.hpp"
#include "scenes/item_services.hpp"
#include "scenes/item_templates.hpp"
#include "scenes/npc_dialogs.hpp"
#include "scenes/npc_services.hpp"
#include "scenes/scenes.hpp"
#include "scenes/settings_window.hpp"
#include "scenes/style.hpp"
#include "scenes/template_store.hpp"
#include "scenes/world/front_window.hpp"
#include "scenes/world/windows.hpp"
#include "scenes/world_audio.hpp"
#include "scenes/world_character_link.hpp"
#include "scenes/world_drops.hpp"
#include "scenes/world_keyboard.hpp"
#include "scenes/world_maps.hpp"
#include "scenes/world_monsters.hpp"
#include "scenes/world_pickups.hpp"
#include "scenes/world_trading.hpp"
#include "scenes/world_wiring.hpp"
#include "session/session.hpp"
#include "settings/settings_manager.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/labels/name_label_spacing.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace q::scenes {

namespace {
using namespace style;

// A 32 by 48 px frame is therefore 1 unit wide and 1.5 high, which the label heights from 1.65 up
// clear.
constexpr float kPixelsPerUnit = 32;

// Cuts the sheet into frames and groups them into eight clips. Rows 0 to 3 face down, left, right
// and up; in a row, column 0 is the standing frame and columns 1 to 4 are the walk.
std::shared_ptr<AnimatorController> WalkController(const std::string& sheet) {
  auto frames = SpriteAssets::LoadSheet(sheet, 32, 48, kPixelsPerUnit, FeetPivot(32, 48, 16, 45));
  auto clip = [&](const char* name, int row, bool walk) {
    AnimationClip c;
    c.name = name;
    // Four walking frames at 8 a second make a cycle of half a second; a standing clip has one
    // frame, so its rate shows nothing.
    c.framesPerSecond = walk ? 8 : 1;
    for (int col = walk ? 1 : 0; col <= (walk ? 4 : 0); ++col) {
      // Five frames to a row: walk_left (row 1) takes frames 6 to 9 and idle_left takes frame 5.
      std::size_t i = static_cast<std::size_t>(row * 5 + col);
      // A sheet with too few frames gives short or empty clips instead of a read past the end,
      // which is why Figure checks for an empty clip.
      if (i < frames.size()) c.frames.push_back(frames[i]);
    }
    return c;
  };
  // Filled by position, so the order here must stay that of the struct's fields.
  FourDirectionClips clips{clip("idle_down", 0, false),  clip("idle_left", 1, false),
                           clip("idle_right", 2, false), clip("idle_up", 3, false),
                           clip("walk_down", 0, true),   clip("walk_left", 1, true),
                           clip("walk_right", 2, true),  clip("walk_up", 3, true)};
  return AnimatorController::FourDirectionWalk(std::move(clips));
}

// A label above a figure: a Text drawn in the world.
GameObject& Label(GameObject& figure, const char* name, float height, Color color, float size) {
  // The figure takes ownership of the child. The reference returned lets the caller go on with it,
  // as the NPC names do to set their text.
  auto child = std::make_unique<GameObject>(name);
  child->transform().SetLocalPosition({0, height, 0});
  auto& t = child->AddComponent<Text>();
  t.color = color;
  t.richText = false;
  t.bold = true;
  auto& label = child->AddComponent<WorldLabel>();
  label.heightInUnits = size;
  label.SetSortingLayerName("名字");
  return figure.AddChild(std::move(child));
}

// Figure, animator, body and feet collider on a new detached object.
std::unique_ptr<GameObject> Figure(const std::string& name, const std::string& sheet,
                                   BodyType body) {
  auto obj = std::make_unique<GameObject>(name);
  auto& sr = obj->AddComponent<SpriteRenderer>();
  sr.SetSortingLayerName("角色");
  auto& anim = obj->AddComponent<Animator>();
  anim.controller = WalkController(sheet);
  // Gives the renderer a picture before the animator has run; a sheet without frames leaves it
  // with none.
  if (!anim.controller->clips.empty() && !anim.controller->clips[0].frames.empty())
    sr.sprite = anim.controller->clips[0].frames[0];
  // The player is dynamic and the avatars kinematic. The trade range answers to dynamic bodies
  // alone, so changing an avatar's type would let avatars set it off.
  obj->AddComponent<Rigidbody2D>().bodyType = body;
  auto& feet = obj->AddComponent<BoxCollider2D>();
  // The collider covers the feet, from the origin to 0.3 above it, so the upper body can overlap
  // what stands behind the figure.
  feet.size = {0.5f, 0.3f};
  feet.offset = {0, 0.15f};
  return obj;
}

GameObject& AvatarTemplate(TemplateStore& store, const nlohmann::json& v) {
  auto obj = Figure("OtherPlayer", "sprites/characters/remote.png", BodyType::Kinematic);
  auto& sync = obj->AddComponent<OtherPlayerPositionSync>();
  sync.speed = Value<int>(v, "avatarSpeed", 5);
  sync.animator = obj->GetComponent<Animator>();
  Label(*obj, "NameLabel", 1.75f, Color::Bytes(255, 236, 200), 0.42f);
  // The range has no button yet: the HUD does not exist at this point, and WireTradingButton fills
  // it in on this same template.
  AddTradeRange(*obj, v);
  return store.Keep(std::move(obj));
}

GameObject& PlayerTemplate(TemplateStore& store, const nlohmann::json& v, GameObject& avatar) {
  auto obj = Figure("Player", "sprites/characters/player.png", BodyType::Dynamic);
  auto& stats = obj->AddComponent<PlayerStats>();
  obj->AddComponent<ArrivalGrace>();
  stats.playerSprite1 = Picture("battle/player_1.png");
  stats.playerSprite2 = Picture("battle/player_2.png");
  stats.playerSprite3 = Picture("battle/player_3.png");
  stats.roleName = &Label(*obj, "RoleName", 1.75f, Color::Bytes(255, 255, 255), 0.42f);
  stats.roleTitle = &Label(*obj, "RoleTitle", 2.2f, kGold, 0.34f);
  auto& move = obj->AddComponent<MoveAndPositionSync>();
  move.speed = Value<int>(v, "playerSpeed", 5);
  move.frequency = Value<float>(v, "frequency", 0.1f);
  // Without a scene value the component keeps the address and port it was constructed with.
  move.serverIP = Value<std::string>(v, "relayIP", move.serverIP);
  move.serverPort = Value<int>(v, "relayPort", move.serverPort);
  move.animator = obj->GetComponent<Animator>();
  // The template points at the avatar's, which must therefore be in the store already and stay
  // there.
  move.otherPlayerPrefab = &avatar;
  return store.Keep(std::move(obj));
}

}  // namespace

// Builds the scene in order of need: maps, camera, templates, managers, HUD, then the connections
// between them. `parts` is a local that collects pointers on the way, so a callback that outlives
// this function must hold its own Ref or copy and not a reference to `parts`.
void BuildWorldScene(Engine& engine) {
  const auto v = LoadSceneValues("world");
  // The list runs from back to front. Figures, labels and pickups choose their layer by these
  // names, so a list given in the scene values has to keep "角色" and "名字".
  SortingLayers::Set(Value<std::vector<std::string>>(
      v, "drawLayers", {"Default", "地面", "地面细节", "NPC", "角色", "建筑", "树木", "名字"}));
  // A building or tree lifted over a figure behind it lets the figure show through.
  for (const char* lifted : {"建筑", "树木"})
    SortingLayers::SetOpacity(lifted, Value<float>(v, "liftedOpacity", 0.6f));

  WorldParts parts;
  WorldMaps maps = BuildWorldMaps(
      engine, Value<std::vector<std::string>>(v, "maps", {"town", "bamboo_forest", "pine_ridge"}));
  parts.exits = maps.exits;
  const std::string town = "town";
  // An NPC with no entry, or with one that is not a string, gets no label.
  if (auto names = v.find("npcNames"); names != v.end() && names->is_object())
    for (auto& [role, npc] : maps.npcs)
      if (npc && names->contains(role) && (*names)[role].is_string())
        Label(*npc, "NameLabel", 1.65f, Color::Bytes(255, 225, 150), 0.38f)
            .GetComponent<Text>()
            ->text = (*names)[role].get<std::string>();

  GameObject& camObj = engine.CreateObject("Main Camera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = Value<float>(v, "cameraHalfHeight", 5.625f);
  cam.backgroundColor = Color::Bytes(24, 34, 28);
  parts.camera = &camObj.AddComponent<PlayerCamera>();
  parts.labels = &camObj.AddComponent<NameLabelSpacing>();
  // The upper corner comes first, here as in SetRevivePlace; swapping the two would turn the
  // bounds inside out.
  parts.camera->SetBounds(maps.Marker(town, "town_camera_max"),
                          maps.Marker(town, "town_camera_min"));
  // The camera starts over the birth point, 10 units back along z from the plane of the maps.
  // Without that marker it stays where it was created.
  if (auto birth = maps.Marker(town, "birth_point"))
    camObj.transform().SetPosition(birth->transform().position() + Vec3{0, 0, -10});

  GameObject& battleObj = engine.CreateObject("BattleManager");
  auto& battle = battleObj.AddComponent<BattleManager>();
  parts.battle = &battle;
  // The town square is the revive place to begin with; ConnectBattle replaces it whenever a map
  // exit reports an arrival.
  battle.SetRevivePlace(maps.Marker(town, "square_position"),
                        maps.Marker(town, "square_camera_max"),
                        maps.Marker(town, "square_camera_min"));
  battle.reloadTime = Value<float>(v, "reloadTime", battle.reloadTime);
  parts.reward = &battleObj.AddComponent<MonsterReward>();

  GameObject& templatesObj = engine.CreateObject("Templates");
  parts.store = &templatesObj.AddComponent<TemplateStore>();
  // The avatar comes first because the player's template takes a reference to it.
  parts.avatarTemplate = &AvatarTemplate(*parts.store, v);
  parts.playerTemplate = &PlayerTemplate(*parts.store, v, *parts.avatarTemplate);

  // The catalogue is in place before the save's manager wakes: the ids are assigned then,
  // before anything can load.
  const items::ItemCatalogue catalogue = items::ItemCatalogue::Load();
  // This points at a local, so it is good only until this function returns. A builder that needs
  // item data later must keep what it read, not the pointer.
  parts.catalogue = &catalogue;
  parts.templates = BuildItemTemplates(*parts.store, catalogue);
  GameObject& saveObj = engine.CreateObject("GameSLManager");
  // Held inactive so that the manager does not wake inside AddComponent, when its itemList would
  // still be empty. SetActive(true) wakes it with the list filled.
  saveObj.SetActive(false);
  parts.save = &saveObj.AddComponent<GameSLManager>();
  parts.save->itemList = parts.templates;
  saveObj.SetActive(true);
  // Always active, so that the money carries and the totals follow with the windows closed.
  parts.bag = &engine.CreateObject("InventoryManager").AddComponent<InventoryManager>();
  parts.equipment = &engine.CreateObject("EquipmentManager").AddComponent<EquipmentManager>();
  // Needs the maps for the spots and the templates for the items, so it cannot move above either.
  // The account chooses whose taken places are left out.
  parts.pickups =
      PlacePickups(engine, maps, parts.templates, v, TakenPickups(Session::Current().account));
  BuildNpcServices(engine, maps, parts, v);
  BuildItemServices(engine, parts, v);
  parts.trading = &AddTradingManager(engine);
  parts.characterLink = &AddCharacterLink(engine);

  GameObject& managerObj = engine.CreateObject("UIManager");
  UIManager& m = managerObj.AddComponent<UIManager>();
  parts.ui = &m;
  // The manager receives the template here, while the hooks on its PlayerStats are added further
  // down by ConnectWorld. Both work on the one object in the store.
  m.playerPrefab = parts.playerTemplate;
  m.birthPoint = maps.Marker(town, "birth_point");
  m.squarePlayerPosition = maps.Marker(town, "square_position");
  m.squareCameraMaxPosition = maps.Marker(town, "square_camera_max");
  m.squareCameraMinPosition = maps.Marker(town, "square_camera_min");
  m.playerPosition = maps.Marker(town, "town_position");
  m.cameraMaxPosition = maps.Marker(town, "town_camera_max");
  m.cameraMinPosition = maps.Marker(town, "town_camera_min");
  m.dungeonMaxPosition = maps.Marker("dungeon", "dungeon_max");
  m.dungeonMinPosition = maps.Marker("dungeon", "dungeon_min");
  m.titleStats = Value<std::string>(v, "titleStats", "level");
  parts.chat = &engine.CreateObject("Chat").AddComponent<Chat>();
  parts.link = ClientTcpSocket::instance;  // the sign-in's, kept for the run
  parts.connection = &engine.CreateObject("ConnectionManager").AddComponent<ConnectionManager>();
  parts.settings =
      &engine.CreateObject("SettingsManager").AddComponent<settings::SettingsManager>();
  // The managers it takes from `parts` must exist by now. The steps after it depend on its result:
  // BuildMonsters needs the battle window, and WireTradingButton looks up "HUD/TradingButton" by
  // name.
  world::BuildHud(parts, v);
  WireNpcDialogs(engine, maps, v);
  BuildMonsters(engine, maps, battle, catalogue,
                Value<std::map<std::string, std::string>>(v, "battleFields", {}));
  WireDungeonExit(engine, maps, parts);
  // Completes the avatar template's trade range; if the button or the range is not found, this
  // logs an error and leaves the range without a button.
  WireTradingButton(engine, *parts.avatarTemplate);
  // A won battle pays into the bag and leaves its drop as a pickup where the monster was met;
  // every other connection between the parts is made here too.
  ConnectWorld(parts);
  // Sound and keys come last: they hear and press what the HUD has built.
  ConnectSettings(*parts.settings, {engine.FindAny("HUD"), engine.FindAny("Notices")});
  const auto windows = world::ClosableWindows(engine);
  WireWorldAudio(engine, maps, parts, windows);
  WireKeyboard(engine, parts);
}

}  // namespace q::scenes
