// The world scene (index 1): the maps, the camera, the player and avatar templates, the HUD
// with the system feed and the game menu, the touch controls, and the battle's revive place.
#include "battle/battle_manager.hpp"
#include "character/player_stats.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/builder.hpp"
#include "engine/ui/world_label.hpp"
#include "scenes/content.hpp"
#include "scenes/scenes.hpp"
#include "scenes/style.hpp"
#include "scenes/template_store.hpp"
#include "scenes/world_maps.hpp"
#include "world/camera/player_camera.hpp"
#include "world/controls/moving_button.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace q::scenes {

namespace {
using ui::Place;
using namespace style;

constexpr float kPixelsPerUnit = 32;

std::shared_ptr<AnimatorController> WalkController(const std::string& sheet) {
  auto frames = SpriteAssets::LoadSheet(sheet, 32, 48, kPixelsPerUnit, FeetPivot(32, 48, 16, 45));
  auto clip = [&](const char* name, int row, bool walk) {
    AnimationClip c;
    c.name = name;
    c.framesPerSecond = walk ? 8 : 1;
    for (int col = walk ? 1 : 0; col <= (walk ? 4 : 0); ++col) {
      std::size_t i = static_cast<std::size_t>(row * 5 + col);
      if (i < frames.size()) c.frames.push_back(frames[i]);
    }
    return c;
  };
  FourDirectionClips clips{clip("idle_down", 0, false),  clip("idle_left", 1, false),
                           clip("idle_right", 2, false), clip("idle_up", 3, false),
                           clip("walk_down", 0, true),   clip("walk_left", 1, true),
                           clip("walk_right", 2, true),  clip("walk_up", 3, true)};
  return AnimatorController::FourDirectionWalk(std::move(clips));
}

// A label above a figure: a Text drawn in the world.
GameObject& Label(GameObject& figure, const char* name, float height, Color color, float size) {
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
  if (!anim.controller->clips.empty() && !anim.controller->clips[0].frames.empty())
    sr.sprite = anim.controller->clips[0].frames[0];
  obj->AddComponent<Rigidbody2D>().bodyType = body;
  auto& feet = obj->AddComponent<BoxCollider2D>();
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
  return store.Keep(std::move(obj));
}

GameObject& PlayerTemplate(TemplateStore& store, const nlohmann::json& v, GameObject& avatar) {
  auto obj = Figure("Player", "sprites/characters/player.png", BodyType::Dynamic);
  auto& stats = obj->AddComponent<PlayerStats>();
  stats.roleName = &Label(*obj, "RoleName", 1.75f, Color::Bytes(255, 255, 255), 0.42f);
  stats.roleTitle = &Label(*obj, "RoleTitle", 2.2f, kGold, 0.34f);
  auto& move = obj->AddComponent<MoveAndPositionSync>();
  move.speed = Value<int>(v, "playerSpeed", 5);
  move.frequency = Value<float>(v, "frequency", 0.1f);
  move.serverIP = Value<std::string>(v, "relayIP", move.serverIP);
  move.serverPort = Value<int>(v, "relayPort", move.serverPort);
  move.animator = obj->GetComponent<Animator>();
  move.otherPlayerPrefab = &avatar;
  return store.Keep(std::move(obj));
}

Slider& Bar(GameObject& parent, const char* name, const Place& place, const char* fill) {
  Slider& s = ui::MakeSlider(parent, name, place, 0, 1, 0, false, false, Color{1, 1, 1, 1});
  if (auto* frame = s.gameObject().GetComponent<Image>()) {
    frame->sprite = Picture("hud/bar_frame.png");
    frame->type = Image::Type::Sliced;
    frame->color = Color{1, 1, 1, 1};
  }
  if (s.fillRect)
    if (auto* f = s.fillRect->gameObject().GetComponent<Image>()) {
      f->sprite = Picture(fill);
      f->type = Image::Type::Sliced;
    }
  return s;
}

Button& IconButton(GameObject& parent, const char* name, const Place& place, const char* icon,
                   std::function<void()> onClick) {
  Button& b = ui::MakeButton(parent, name, place, "", std::move(onClick));
  if (auto* img = b.gameObject().GetComponent<Image>()) {
    img->sprite = Picture("icons/button_bg.png");
    img->color = Color{1, 1, 1, 1};
  }
  ui::MakeImage(b.gameObject(), "Icon", Place::Fill(14, 14, 14, 14), Color{1, 1, 1, 1},
                Picture(icon), false);
  return b;
}

Text& FeedView(GameObject& parent, const char* name, const Place& place, float size) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = kLight;
  o.alignment = TextAnchor::UpperLeft;
  ScrollText& s = ui::MakeScrollText(parent, name, place, true, o);
  return *s.gameObject().GetComponent<Text>();
}

void BuildHud(Engine& engine, UIManager& m, const nlohmann::json& v) {
  GameObject& canvas = style::Canvas("HUD", 10);

  // Touch controls first, so every HUD element lies above them.
  GameObject& circleObj = ui::MakeObject(canvas, "MovingCircle", Place::Fill());
  MovingCircle& circle = circleObj.AddComponent<MovingCircle>();
  Image& base = ui::MakeImage(circleObj, "Base", Place::Center({0, 0}, {260, 260}),
                              Color{1, 1, 1, 0.85f}, Picture("ui/joystick_base.png"), false);
  Image& knob = ui::MakeImage(base.gameObject(), "Knob", Place::Center({0, 0}, {112, 112}),
                              Color{1, 1, 1, 1}, Picture("ui/joystick_knob.png"), false);
  circle.smallCircle = &knob;
  base.gameObject().SetActive(false);

  GameObject& buttons =
      ui::MakeObject(canvas, "MovingButton", Place::At({0, 0}, {30, 30}, {480, 480}));
  struct Arrow {
    const char* name;
    const char* sprite;
    Vec2 at;
  };
  for (Arrow a :
       {Arrow{"上键", "ui/arrow_up.png", {0, 140}}, Arrow{"下键", "ui/arrow_down.png", {0, -140}},
        Arrow{"左键", "ui/arrow_left.png", {-140, 0}},
        Arrow{"右键", "ui/arrow_right.png", {140, 0}}}) {
    Image& img = ui::MakeImage(buttons, a.name, Place::Center(a.at, {150, 150}),
                               Color{1, 1, 1, 120.f / 255.f}, Picture(a.sprite), true);
    auto& mb = img.gameObject().AddComponent<MovingButton>();
    mb.btnImg = &img;
  }

  // Status: face, level, name and experience.
  GameObject& status = ui::MakeObject(canvas, "Status", Place::At({0, 1}, {20, -20}, {640, 190}));
  ui::MakeImage(status, "Face", Place::At({0, 0.5f}, {31, 0}, {128, 128}), Color{1, 1, 1, 1},
                Picture("faces/player.png"), false);
  ui::MakeImage(status, "Frame", Place::At({0, 0.5f}, {7, 0}, {176, 176}), Color{1, 1, 1, 1},
                Picture("hud/avatar_frame.png"), false);
  Image& badge = ui::MakeImage(status, "LevelBadge", Place::At({0, 0}, {130, 8}, {72, 72}),
                               Color{1, 1, 1, 1}, Picture("hud/level_badge.png"), false);
  ui::TextOptions lvl;
  lvl.fontSize = 34;
  lvl.color = kLight;
  lvl.bold = true;
  Text& level = ui::MakeText(badge.gameObject(), "LevelText", Place::Fill(), "1", lvl);
  ui::TextOptions nameOpt;
  nameOpt.fontSize = 40;
  nameOpt.color = kLight;
  nameOpt.bold = true;
  nameOpt.alignment = TextAnchor::MiddleLeft;
  Text& name =
      ui::MakeText(status, "PlayerName", Place::At({0, 0.5f}, {215, 32}, {420, 60}), "", nameOpt);
  Slider& exp =
      Bar(status, "ExpBar", Place::At({0, 0.5f}, {215, -30}, {400, 34}), "hud/bar_exp_fill.png");

  // Menu and feed buttons at the top right.
  IconButton(canvas, "MenuButton", Place::At({1, 1}, {-30, -30}, {112, 112}), "icons/menu.png",
             [&m] { m.SystemMenuClicked(); });
  // The world map is not drawn yet: its button asks the player to wait.
  IconButton(canvas, "MapButton", Place::At({1, 1}, {-160, -30}, {112, 112}), "icons/map.png",
             [&m] { m.PleaseWaitBtn(); });

  // The small feed at the bottom, the large one in a panel opened from it.
  Image& smallBack = ui::MakeImage(canvas, "SmallFeed", Place::At({0.5f, 0}, {80, 110}, {980, 190}),
                                   Color::Bytes(10, 12, 18, 80), {}, true);
  Text& small = FeedView(smallBack.gameObject(), "SmallChannel", Place::Fill(16, 10, 16, 10), 28);
  // The feed button lies below the panel it opens, so the open panel covers it.
  auto feedPanelRef = std::make_shared<Ref<GameObject>>();
  IconButton(canvas, "FeedButton", Place::At({0.5f, 0}, {-480, 110}, {100, 100}), "icons/chat.png",
             [feedPanelRef] {
               if (GameObject* p = feedPanelRef->get()) p->SetActive(!p->activeSelf());
             });
  Image& feedPanel = LacquerPanel(canvas, "FeedPanel", Place::Center({0, 0}, {1240, 800}));
  *feedPanelRef = &feedPanel.gameObject();
  Heading(feedPanel.gameObject(), "Header", Place::At({0.5f, 1}, {0, -60}, {900, 70}), "系统消息");
  Text& large = FeedView(feedPanel.gameObject(), "SystemChannel", Place::Fill(60, 60, 60, 110), 32);
  GameObject* feedObj = &feedPanel.gameObject();
  StyledButton(
      feedPanel.gameObject(), "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭",
      [feedObj] { feedObj->SetActive(false); }, ButtonKind::Dark, 34);
  feedPanel.gameObject().SetActive(false);

  // The game menu: the stats on the left, the actions on the right.
  Image& menu = LacquerPanel(canvas, "SystemMenu", Place::Center({0, 0}, {1180, 820}));
  GameObject& mp = menu.gameObject();
  Heading(mp, "Header", Place::At({0.5f, 1}, {0, -65}, {900, 70}), "江湖行囊");
  ui::TextOptions statOpt;
  statOpt.fontSize = 28;
  statOpt.color = kLight;
  statOpt.alignment = TextAnchor::UpperLeft;
  Text& stats =
      ui::MakeText(mp, "PlayerStats", Place::At({0, 1}, {80, -120}, {520, 600}), "", statOpt);
  struct Action {
    const char* name;
    const char* label;
    std::function<void()> fn;
    ButtonKind kind;
  };
  float y = -140;
  for (Action a :
       {Action{"TitleLevelButton", "等级称号", [&m] { m.TitleLevelBtn(); }, ButtonKind::Jade},
        Action{"TitleMoneyButton", "金钱称号", [&m] { m.TitleMoneyBtn(); }, ButtonKind::Jade},
        Action{"MovingModeButton", "切换移动方式", [&m] { m.SwitchMovingMode(); },
               ButtonKind::Dark},
        Action{"StuckButton", "脱离卡死", [&m] { m.PlayerGetStuck(); }, ButtonKind::Dark},
        Action{"ChestButton", "宝箱消息", [&m] { m.GotChestTextBtn(); }, ButtonKind::Dark},
        Action{"ExitButton", "退出游戏",
               [&m] {
                 if (m.ExitGameUI) m.ExitGameUI->SetActive(true);
               },
               ButtonKind::Red}}) {
    StyledButton(mp, a.name, Place::At({1, 1}, {-90, y}, {400, 96}), a.label, a.fn, a.kind, 38);
    y -= 108;
  }
  StyledButton(
      mp, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭",
      [&m] { m.SystemMenuClicked(); }, ButtonKind::Dark, 34);
  mp.SetActive(false);

  // Notices.
  Text& titleNotice =
      PromptBar(canvas, "TitleNotice", Place::At({0.5f, 1}, {0, -230}, {760, 72}), "");
  titleNotice.gameObject().SetActive(false);
  Text& stuck = PromptBar(canvas, "StuckNotice", Place::At({0.5f, 1}, {0, -320}, {640, 72}), "");
  stuck.gameObject().SetActive(false);
  Text& wait = PromptBar(canvas, "PleaseWait", Place::Center({0, 0}, {520, 90}), "请稍候……");
  wait.gameObject().SetActive(false);
  Image& chest = PaperPanel(canvas, "ChestPanel", Place::Center({0, 60}, {760, 300}));
  ui::TextOptions chestOpt;
  chestOpt.fontSize = 40;
  chestOpt.color = kPaperText;
  Text& chestText = ui::MakeText(chest.gameObject(), "ChestText", Place::Fill(50, 40, 50, 40),
                                 "还没有领取过宝箱。", chestOpt);
  chest.gameObject().SetActive(false);

  // Announcement, shown when the world opens.
  Image& ann = PaperPanel(canvas, "Announcement", Place::Center({0, 0}, {1100, 720}));
  ui::TextOptions head;
  head.fontSize = 54;
  head.color = Color::Bytes(150, 40, 30);
  head.bold = true;
  ui::MakeText(ann.gameObject(), "Header", Place::At({0.5f, 1}, {0, -80}, {900, 80}), "江湖公告",
               head);
  ui::TextOptions body;
  body.fontSize = 36;
  body.color = kPaperText;
  body.alignment = TextAnchor::UpperLeft;
  ui::MakeText(ann.gameObject(), "Body", Place::Fill(90, 170, 90, 150),
               Value<std::string>(v, "announcement", ""), body);
  StyledButton(
      ann.gameObject(), "Confirm", Place::At({0.5f, 0}, {0, 90}, {300, 96}), "知道了",
      [&m] { m.ConfirmAnnouncement(); }, ButtonKind::Red);

  // Off-line panel.
  Image& offline = Dimmer(canvas, "OffLine");
  Heading(offline.gameObject(), "Text", Place::Center({0, 0}, {1200, 100}), "与江湖失去联系……", 56);
  offline.gameObject().SetActive(false);

  Slider& bar = LoadingPanel(canvas, "加载中……");
  auto exitRef = std::make_shared<Ref<GameObject>>();
  GameObject& exit = ExitPanel(
      canvas, "确定要离开江湖吗？", [&m] { m.ExitGameBtnOnClicked(); },
      [exitRef] {
        if (GameObject* e = exitRef->get()) e->SetActive(false);
      });
  *exitRef = &exit;

  m.playerLevelText = &level.gameObject();
  m.expSlider = &exp;
  m.announcement = &ann.gameObject();
  m.offLine = &offline.gameObject();
  m.systemMenu = &mp;
  m.playerNameText = &name;
  m.playerStatsText = &stats;
  m.titleStats = Value<std::string>(v, "titleStats", "level");
  m.changeTitleText = &titleNotice;
  m.pleaseWait = &wait.gameObject();
  m.gotChestText = &chestText;
  m.systemChannel = &large;
  m.smallChannel = &small;
  // Both views open with the scene's own welcome line.
  small.text = large.text = Value<std::string>(v, "feedWelcome", "");
  m.disengageStuckText = &stuck;
  m.loadingSlider = &bar;
  m.movingCircle = &circleObj;
  m.movingButton = &buttons;
  m.movingMode = static_cast<UIManager::MovingMode>(Value<int>(v, "movingMode", 2));
  m.ExitGameUI = &exit;
  circleObj.SetActive(m.movingMode == UIManager::MovingMode::Joystick);
  buttons.SetActive(m.movingMode == UIManager::MovingMode::DirectionButtons);
  (void)engine;
}

}  // namespace

void BuildWorldScene(Engine& engine) {
  const auto v = LoadSceneValues("world");
  SortingLayers::Set(Value<std::vector<std::string>>(
      v, "drawLayers", {"Default", "地面", "地面细节", "NPC", "角色", "建筑", "树木", "名字"}));
  // A building or tree lifted over a figure behind it lets the figure show through.
  for (const char* lifted : {"建筑", "树木"})
    SortingLayers::SetOpacity(lifted, Value<float>(v, "liftedOpacity", 0.6f));

  WorldMaps maps = BuildWorldMaps(
      engine, Value<std::vector<std::string>>(v, "maps", {"town", "bamboo_forest", "pine_ridge"}));
  const std::string town = "town";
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
  auto& pc = camObj.AddComponent<PlayerCamera>();
  pc.SetBounds(maps.Marker(town, "town_camera_max"), maps.Marker(town, "town_camera_min"));
  if (auto birth = maps.Marker(town, "birth_point"))
    camObj.transform().SetPosition(birth->transform().position() + Vec3{0, 0, -10});

  GameObject& battleObj = engine.CreateObject("BattleManager");
  auto& battle = battleObj.AddComponent<BattleManager>();
  battle.SetRevivePlace(maps.Marker(town, "square_position"),
                        maps.Marker(town, "square_camera_max"),
                        maps.Marker(town, "square_camera_min"));

  GameObject& templatesObj = engine.CreateObject("Templates");
  auto& store = templatesObj.AddComponent<TemplateStore>();
  GameObject& avatar = AvatarTemplate(store, v);
  GameObject& player = PlayerTemplate(store, v, avatar);

  GameObject& managerObj = engine.CreateObject("UIManager");
  UIManager& m = managerObj.AddComponent<UIManager>();
  m.playerPrefab = &player;
  m.birthPoint = maps.Marker(town, "birth_point");
  m.squarePlayerPosition = maps.Marker(town, "square_position");
  m.squareCameraMaxPosition = maps.Marker(town, "square_camera_max");
  m.squareCameraMinPosition = maps.Marker(town, "square_camera_min");
  m.playerPosition = maps.Marker(town, "town_position");
  m.cameraMaxPosition = maps.Marker(town, "town_camera_max");
  m.cameraMinPosition = maps.Marker(town, "town_camera_min");
  m.dungeonMaxPosition = maps.Marker("dungeon", "dungeon_max");
  m.dungeonMinPosition = maps.Marker("dungeon", "dungeon_min");
  BuildHud(engine, m, v);
}

}  // namespace q::scenes
