/*
 * Builds a complete world scene in code, so tests can run it on an engine without loading scene
 * data. The HudScene constructor first makes the player template, position markers, camera, battle
 * manager and HUD widgets. It then gives UIManager references to them, fills `parts` and ends with
 * Connect. That order matters, since each later step uses pointers set by an earlier one. The
 * EngineTest destructor and SignIn handle the state that is shared beyond a single scene: session,
 * log and text metrics.
 */
#include "world_test_support.hpp"

#include "scenes/world_wiring.hpp"
#include "session/session.hpp"

namespace q::testing {

using ui::Place;

// The log sink captures this fixture and the text metrics point at one of its members, so both are
// detached here, before the members are destroyed. The engine goes after this body, so its
// teardown runs signed out and uncaptured.
EngineTest::~EngineTest() {
  Session::Current().SignOut();
  Log::RemoveSink(sink);
  Log::SetQuiet(false);
  Text::SetMetrics(nullptr);
}

void SignIn(const std::string& nickname) {
  Session::Current().SignIn("account01", nickname);
}

// The scene keeps plain pointers to objects the engine made, while `parts` holds the address of
// the member playerTemplate. The engine's objects must therefore outlive use of those pointers,
// and this struct must stay in place while the parts are in use.
HudScene::HudScene(Engine& engine) {
  // The player's template: the sheet, a body that sets off triggers and a name label.
  playerTemplate.AddComponent<Rigidbody2D>();
  // Same radius as EngineTest::Body, so the player and hand-made bodies reach a trigger at the
  // same distance.
  playerTemplate.AddComponent<CircleCollider2D>().radius = 0.4f;
  auto label = std::make_unique<GameObject>("RoleName");
  label->AddComponent<Text>();
  // The template takes ownership and `label` is left empty, so the sheet is given the returned
  // reference.
  GameObject& roleName = playerTemplate.AddChild(std::move(label));
  auto title = std::make_unique<GameObject>("RoleTitle");
  title->AddComponent<Text>();
  GameObject& roleTitle = playerTemplate.AddChild(std::move(title));
  auto& sheet = playerTemplate.AddComponent<PlayerStats>();
  sheet.roleName = roleName;
  sheet.roleTitle = roleTitle;

  auto marker = [&](const char* name, Vec3 at) {
    GameObject& m = engine.CreateObject(name);
    m.transform().SetPosition(at);
    return &m;
  };
  birthPoint = marker("出生点", {3, 4, 0});
  townMax = marker("城镇上界", {20, 20, 0});
  townMin = marker("城镇下界", {-20, -20, 0});
  // The square spans x 90 to 110 and the town x -20 to 20, so no position fits both and a test can
  // tell where the player or camera ended up.
  squarePoint = marker("广场", {100, 50, 0});
  squareMax = marker("广场上界", {110, 60, 0});
  squareMin = marker("广场下界", {90, 40, 0});
  revivePoint = marker("复活点", {0, 0, 0});
  reviveMax = marker("复活上界", {10, 10, 0});
  reviveMin = marker("复活下界", {-10, -10, 0});

  GameObject& cam = engine.CreateObject("Main Camera");
  camera = &cam.AddComponent<PlayerCamera>();
  // The upper corner goes first, here and in SetRevivePlace.
  camera->SetBounds(townMax, townMin);
  battle = &engine.CreateObject("BattleManager").AddComponent<BattleManager>();
  battle->SetRevivePlace(revivePoint, reviveMax, reviveMin);

  canvas = &ui::MakeCanvas("HUD");
  GameObject& hud = *canvas;
  levelText = &ui::MakeText(hud, "等级", Place::At({0, 1}, {20, -20}, {80, 40}), "");
  expBar = &ui::MakeSlider(hud, "经验条", Place::At({0, 1}, {120, -20}, {300, 20}));
  playerName = &ui::MakeText(hud, "名字", Place::At({0, 1}, {20, -80}, {300, 40}), "");
  playerStats = &ui::MakeText(hud, "属性", Place::At({0, 1}, {20, -140}, {300, 600}), "");
  smallChannel =
      ui::MakeScrollText(hud, "小频道", Place::At({0, 0}, {20, 20}, {500, 200}), true).text();
  systemChannel =
      ui::MakeScrollText(hud, "系统频道", Place::At({1, 0}, {-20, 20}, {600, 400}), true).text();
  disengage = &ui::MakeText(hud, "脱离卡死", Place::Center({0, 200}, {400, 60}), "");
  disengage->gameObject().SetActive(false);
  changeTitle = &ui::MakeText(hud, "称号提示", Place::Center({0, 300}, {400, 60}), "");
  changeTitle->gameObject().SetActive(false);
  GameObject& chestPanel =
      ui::MakePanel(hud, "宝箱面板", Place::Center({}, {500, 300})).gameObject();
  gotChest = &ui::MakeText(chestPanel, "宝箱文字", Place::Fill(), "");
  // Only the panel is switched off; the text inside keeps its own active flag and appears with the
  // panel.
  chestPanel.SetActive(false);
  loadingPanel = &ui::MakePanel(hud, "加载面板", Place::Fill()).gameObject();
  loadingBar = &ui::MakeSlider(*loadingPanel, "加载条", Place::Center({}, {800, 30}));
  loadingPanel->SetActive(false);
  offLine = &ui::MakePanel(hud, "离线", Place::Center({}, {600, 200})).gameObject();
  offLine->SetActive(false);
  exitGameUI = &ui::MakePanel(hud, "退出游戏", Place::Center({}, {600, 300})).gameObject();
  exitGameUI->SetActive(false);
  announcement = &ui::MakePanel(hud, "公告", Place::Center({}, {800, 600})).gameObject();
  announcement->SetActive(false);
  systemMenu =
      &ui::MakePanel(hud, "系统菜单", Place::At({1, 1}, {-20, -20}, {300, 500})).gameObject();
  systemMenu->SetActive(false);
  pleaseWait = &ui::MakePanel(hud, "请稍候", Place::Center({}, {400, 200})).gameObject();
  pleaseWait->SetActive(false);
  joystick = &ui::MakeObject(hud, "摇杆", Place::Fill());
  joystick->SetActive(false);
  buttons = &ui::MakeObject(hud, "方向键", Place::At({0, 0}, {200, 200}, {300, 300}));

  GameObject& managerObj = engine.CreateObject("UIManager");
  ui = &managerObj.AddComponent<UIManager>();
  ui->playerPrefab = playerTemplate;
  ui->birthPoint = birthPoint;
  ui->playerLevelText = levelText->gameObject();
  ui->expSlider = expBar;
  ui->announcement = announcement;
  ui->offLine = offLine;
  ui->systemMenu = systemMenu;
  ui->playerNameText = playerName;
  ui->playerStatsText = playerStats;
  ui->changeTitleText = changeTitle;
  ui->pleaseWait = pleaseWait;
  ui->gotChestText = gotChest;
  ui->systemChannel = systemChannel;
  ui->smallChannel = smallChannel;
  ui->disengageStuckText = disengage;
  ui->squarePlayerPosition = squarePoint;
  ui->squareCameraMaxPosition = squareMax;
  ui->squareCameraMinPosition = squareMin;
  // The current place starts as the town, using the same two corners the camera was given above.
  ui->playerPosition = birthPoint;
  ui->cameraMaxPosition = townMax;
  ui->cameraMinPosition = townMin;
  ui->loadingSlider = loadingBar;
  ui->movingCircle = joystick;
  ui->movingButton = buttons;
  ui->ExitGameUI = exitGameUI;

  // No save in this world.
  sheet.onStart = [] {};
  sheet.onGone = [] {};
  parts.ui = ui;
  parts.camera = camera;
  parts.battle = battle;
  parts.playerTemplate = &playerTemplate;
  Connect();
}

// Passes the whole set each time, so a repeated call also hands over the parts connected before.
void HudScene::Connect() {
  scenes::ConnectWorld(parts);
}

}  // namespace q::testing
