/*
 * Assembles a small running world for item tests and takes it down again. The BagWorld constructor
 * sets the process-wide text metrics, log sink and session first, then makes markers, templates
 * and managers, and gathers them in parts, from which the services, windows and final connections
 * are built. Its destructor ends the engine before it withdraws the process-wide pieces.
 * BagWorldTest::Make replaces world and folder together, so a run starts with nothing saved by the
 * one before.
 */
#include "support/bag_world.hpp"

#include <stdlib.h>

#include "engine/physics/physics.hpp"
#include "items/item_catalogue.hpp"
#include "scenes/item_services.hpp"
#include "scenes/item_templates.hpp"
#include "scenes/style.hpp"
#include "scenes/template_store.hpp"
#include "scenes/world/windows.hpp"
#include "scenes/world_wiring.hpp"
#include "session/session.hpp"

namespace q::testing {

namespace fs = std::filesystem;

namespace {

// Order matters here: Template uses an id as an index into the built templates, so the entry at
// place n must carry id n and agree with ItemId.
constexpr const char* kCatalogue = R"({"items": [
 {"id": 0, "kind": "equipment", "name": "铁剑", "part": "Weapons", "level": 1, "type": "剑",
  "occupation": "侠客", "maxDurability": 80, "stats": {"power": 3, "damage": 15, "hitRate": 0.5},
  "boughtPrice": 20000, "soldMoney": 150, "color": "<color=#FFFFFF>",
  "icon": "items/weapon_1.png", "description": "铁剑。"},
 {"id": 1, "kind": "equipment", "name": "青锋剑", "part": "Weapons", "level": 10, "type": "剑",
  "occupation": "侠客", "maxDurability": 120, "stats": {"damage": 20},
  "boughtPrice": 100000, "soldMoney": 10000, "color": "<color=#1E90FF>",
  "icon": "items/weapon_2.png", "description": "青锋剑。"},
 {"id": 2, "kind": "equipment", "name": "青布头巾", "part": "Helmets", "level": 1, "type": "头巾",
  "maxDurability": 50, "stats": {"health": 10, "armor": -5, "evation": 0.25},
  "boughtPrice": 10000, "soldMoney": 50, "color": "<color=#FFFFFF>",
  "icon": "items/helmet_1.png", "description": "头巾。"},
 {"id": 3, "kind": "xuanjing", "name": "一级玄晶", "level": 1, "held": 1, "boughtPrice": 10000,
  "soldMoney": 2500, "color": "<color=#87CEFA>", "icon": "items/xuanjing_1.png",
  "description": "一级。"},
 {"id": 4, "kind": "xuanjing", "name": "二级玄晶", "level": 2, "held": 1, "boughtPrice": 40000,
  "soldMoney": 10000, "color": "<color=#32CD32>", "icon": "items/xuanjing_2.png",
  "description": "二级。"},
 {"id": 5, "kind": "chest", "name": "江湖宝箱", "held": 1, "color": "<color=#FFD700>",
  "icon": "items/chest_daily.png", "description": "宝箱。"},
 {"id": 6, "kind": "equipment", "name": "犀皮软甲", "part": "Clothes", "level": 10, "type": "甲",
  "maxDurability": 100, "stats": {"health": 30, "evation": 0.125, "critical": 0.1},
  "boughtPrice": 60000, "soldMoney": 15000, "color": "<color=#32CD32>",
  "icon": "items/clothes_2.png", "description": "软甲。"}
]})";

GameObject& Marker(Engine& engine, const char* name, Vec3 at) {
  GameObject& m = engine.CreateObject(name);
  m.transform().SetPosition(at);
  return m;
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's in place, so it needs a mutable string, and
  // path is taken only afterwards.
  std::string pattern = (fs::temp_directory_path() / "quendrith-bag-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  path = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

BagWorld::BagWorld(const fs::path& dataDir, BagWorldOptions options) {
  Text::SetMetrics(&metrics);
  engine.input().screenWidth = 1920;
  engine.input().screenHeight = 1080;
  Log::SetQuiet(true);
  // The sink captures this, so its id is kept for the destructor to remove it before log goes
  // away.
  sink_ = Log::AddSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
  Session::Current().SignIn("account01", options.nickname);

  // The town spans -20 to 20 on both axes and holds the birth point and town position. The dungeon
  // is a separate box 48 wide (200 to 248) and 32 high (-30 to 2), so a position tells which of
  // the two it lies in.
  birthPoint = &Marker(engine, "出生点", {3, 4, 0});
  townPosition = &Marker(engine, "城镇", {5, 6, 0});
  townMax = &Marker(engine, "城镇上界", {20, 20, 0});
  townMin = &Marker(engine, "城镇下界", {-20, -20, 0});
  dungeonMin = &Marker(engine, "副本下界", {200, -30, 0});
  dungeonMax = &Marker(engine, "副本上界", {248, 2, 0});
  camera = &engine.CreateObject("Main Camera").AddComponent<PlayerCamera>();
  camera->SetBounds(townMax, townMin);

  auto& store = engine.CreateObject("Templates").AddComponent<scenes::TemplateStore>();
  std::vector<std::string> errors;
  templates = scenes::BuildItemTemplates(store, items::ItemCatalogue::Parse(kCatalogue, errors));
  // A catalogue entry that fails to parse stops the world here, before a test can run on
  // incomplete templates.
  if (!errors.empty()) throw std::runtime_error("test catalogue: " + errors.front());

  // The player: a body that sets off triggers, the name and title labels, the sheet.
  auto player = std::make_unique<GameObject>("Player");
  player->AddComponent<Rigidbody2D>();
  player->AddComponent<BoxCollider2D>().size = {0.5f, 0.3f};
  auto& sheet = player->AddComponent<PlayerStats>();
  // Each label is owned by the player once added, so the sheet points at the reference AddChild
  // returns, not at the moved-from pointer. The string_view makes the name test compare characters
  // instead of addresses.
  for (const char* label : {"RoleName", "RoleTitle"}) {
    auto l = std::make_unique<GameObject>(label);
    l->AddComponent<Text>().richText = false;
    GameObject& added = player->AddChild(std::move(l));
    (std::string_view(label) == "RoleName" ? sheet.roleName : sheet.roleTitle) = &added;
  }
  GameObject& playerTemplate = store.Keep(std::move(player));

  GameObject& saveObj = engine.CreateObject("GameSLManager");
  // The object stays inactive until the template list and data folder are set, so activation finds
  // both in place.
  saveObj.SetActive(false);
  save = &saveObj.AddComponent<GameSLManager>();
  save->itemList = templates;
  save->dataDirectory = dataDir;
  saveObj.SetActive(true);
  bag = &engine.CreateObject("InventoryManager").AddComponent<InventoryManager>();
  equipment = &engine.CreateObject("EquipmentManager").AddComponent<EquipmentManager>();
  // The keys are the ones the scene builders read. The inner braces around kChest make a
  // one-element array, [5], the same shape as the id lists beside it.
  const nlohmann::json values = {{"bagSlots", options.bagSlots},
                                 {"xuanJingSlots", options.stoneSlots},
                                 {"shopSlots", options.shopSlots},
                                 {"shopGoods", options.shopGoods},
                                 {"enhanceSlots", options.enhanceSlots},
                                 {"successRateEntries", options.successRateEntries},
                                 {"chests", {kChest}},
                                 {"chestRewards", options.chestRewards}};
  parts.templates = templates;
  parts.playerTemplate = &playerTemplate;
  parts.camera = camera;
  parts.save = save;
  parts.bag = bag;
  parts.equipment = equipment;
  // The fields above must be filled before this call; the shop, enhancement and chest managers are
  // read back out of parts after it.
  scenes::BuildItemServices(engine, parts, values);
  shop = parts.shop;
  enhance = parts.enhance;
  chests = parts.chests;

  GameObject& canvas = scenes::style::Canvas("HUD", 10);
  smallChannel =
      &ui::MakeText(canvas, "SmallChannel", ui::Place::At({0, 0}, {0, 0}, {600, 200}), "");
  systemChannel =
      &ui::MakeText(canvas, "SystemChannel", ui::Place::At({1, 0}, {0, 0}, {600, 200}), "");
  GameObject& uiObj = engine.CreateObject("UIManager");
  ui = &uiObj.AddComponent<UIManager>();
  // The UI manager gets the same template as parts. No player is assigned in this constructor, so
  // Player and Stats are usable only once Start has run its frames.
  ui->playerPrefab = &playerTemplate;
  ui->birthPoint = birthPoint;
  ui->smallChannel = smallChannel;
  ui->systemChannel = systemChannel;
  ui->playerPosition = townPosition;
  ui->cameraMaxPosition = townMax;
  ui->cameraMinPosition = townMin;
  ui->dungeonMinPosition = dungeonMin;
  ui->dungeonMaxPosition = dungeonMax;
  parts.ui = ui;

  const scenes::world::WindowContext w{canvas, *ui, values, parts};
  scenes::world::BuildEquipmentWindow(w, *equipment);
  scenes::world::BuildBag(w, *bag);
  scenes::world::BuildEnhanceWindow(w, *enhance, *bag);
  scenes::world::BuildChestRewardText(*chests, *bag);
  scenes::world::BuildShop(w, *shop);
  scenes::world::BuildSaveNotice(w, *save);
  scenes::world::BuildEnhanceNotices(w, *enhance);
  // Connecting comes last, when parts holds the UI manager and the windows have been built.
  scenes::ConnectWorld(parts);
}

BagWorld::~BagWorld() {
  // The end of the run, the player's exit save with it, while the session and the log stand.
  events_.reset();
  // The event system was built on this engine and so went first. From here the engine reference
  // and the raw object pointers dangle.
  engine_.reset();
  Log::RemoveSink(sink_);
  Log::SetQuiet(false);
  Session::Current().SignOut();
  Text::SetMetrics(nullptr);
}

// The id must name an equipment entry (0, 1, 2 or 6), because the new item's Equipment component
// is dereferenced unchecked.
Equipment& BagWorld::PutInBag(int id) const {
  GameObject* item = bag->AddEquipment(Template(id));
  if (!item) throw std::runtime_error("the bag is full");
  return *item->GetComponent<Equipment>();
}

void BagWorldTest::Make(BagWorldOptions options) {
  // The old world must end first: its exit save still needs the old folder, and its destructor
  // clears the process-wide session and metrics that the new constructor sets.
  world.reset();
  dir = std::make_unique<TempDir>();
  world = std::make_unique<BagWorld>(dir->path, options);
  world->Start();
  // The former bag pointer died with the old world, so it is renewed before Made lets a test take
  // its own handles.
  bag = world->bag;
  Made();
}

int BagWorldTest::Held(int stoneSlot) const {
  const XuanJing* x = bag->XuanJingInSlot(stoneSlot);
  return x ? x->xuanJingHeld : 0;
}

bool BagWorld::Logged(std::string_view line) const {
  // Any part of a line matches: "full" is found in "the bag is full".
  for (const auto& l : log)
    if (l.find(line) != std::string::npos) return true;
  return false;
}

}  // namespace q::testing
