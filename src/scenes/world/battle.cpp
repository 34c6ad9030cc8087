// The battle window over the map: the monster's HUD at the top left and the player's at the top
// right, the field with both figures on their stations (the player's to the right), the message
// line, and the attack and heal buttons below.
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/template_store.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr float kFigureSize = 256;  // the battle frames at four thirds of their size
constexpr float kStationX = 400;    // both stations this far from the field's centre
constexpr float kStationY = -40;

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

// A face in the round frame; `right` mirrors the layout for the player's side.
Image& Face(GameObject& hud, const char* picture, bool right) {
  const Vec2 anchor{right ? 1.f : 0.f, 0.5f};
  const float x = right ? -8 : 8;
  Image& face =
      ui::MakeImage(hud, "Face", Place::At(anchor, {x + (right ? -24 : 24), 0}, {128, 128}),
                    Color{1, 1, 1, 1}, Picture(picture), false);
  ui::MakeImage(hud, "Frame", Place::At(anchor, {x, 0}, {176, 176}), Color{1, 1, 1, 1},
                Picture("hud/avatar_frame.png"), false);
  return face;
}

Text& Label(GameObject& parent, const char* name, const Place& place, float size, Color color,
            TextAnchor align, bool rich = true) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = color;
  o.bold = true;
  o.alignment = align;
  o.richText = rich;
  o.wrap = false;
  return ui::MakeText(parent, name, place, "", o);
}

// A battle figure: an image filling its station, the frames kept in shape.
GameObject& FigureTemplate(TemplateStore& store, const char* name, bool faceLeft) {
  auto obj = std::make_unique<GameObject>(name);
  ui::Apply(obj->AddComponent<RectTransform>(), Place::Fill());
  auto& image = obj->AddComponent<Image>();
  image.preserveAspect = true;
  image.raycastTarget = false;
  // The frames are drawn facing right; the player stands on the right and faces the monster.
  if (faceLeft) obj->transform().SetLocalScale({-1, 1, 1});
  return store.Keep(std::move(obj));
}

void MonsterHud(GameObject& panel, BattleSystem& b) {
  GameObject& hud = ui::MakeObject(panel, "EnemyHud", Place::At({0, 1}, {40, -30}, {700, 180}));
  b.enemyFace = &Face(hud, "faces/wolf.png", false);
  b.enemyNameText = &Label(hud, "EnemyName", Place::At({0, 0.5f}, {210, 40}, {360, 60}), 42, kLight,
                           TextAnchor::MiddleLeft);
  b.enemyLevelText = &Label(hud, "EnemyLevel", Place::At({0, 0.5f}, {570, 40}, {120, 60}), 34,
                            kGold, TextAnchor::MiddleLeft, false);
  b.enemyHpSlider =
      &Bar(hud, "EnemyHp", Place::At({0, 0.5f}, {210, -28}, {440, 36}), "hud/bar_hp_fill.png");
  // The numbers on the bar itself.
  b.enemyHpText = &Label(b.enemyHpSlider->gameObject(), "EnemyHpValue", Place::Fill(), 26, kLight,
                         TextAnchor::MiddleCenter, false);
}

// The number that floats up from a figure's station as a hit or a heal lands (hidden).
Text& HitNumber(GameObject& station, const char* name) {
  Text& t = Label(station, name, Place::At({0.5f, 1}, {0, 0}, {320, 90}), 64, kLight,
                  TextAnchor::MiddleCenter, false);
  t.gameObject().SetActive(false);
  return t;
}

void PlayerHud(GameObject& panel, BattleSystem& b) {
  GameObject& hud = ui::MakeObject(panel, "PlayerHud", Place::At({1, 1}, {-40, -30}, {700, 180}));
  Face(hud, "faces/player.png", true);
  b.playerNameText = &Label(hud, "PlayerName", Place::At({1, 0.5f}, {-210, 52}, {340, 56}), 40,
                            kLight, TextAnchor::MiddleRight);
  b.playerLevelText = &Label(hud, "PlayerLevel", Place::At({1, 0.5f}, {-560, 52}, {120, 56}), 34,
                             kGold, TextAnchor::MiddleLeft, false);
  b.playerHpSlider =
      &Bar(hud, "PlayerHp", Place::At({1, 0.5f}, {-210, -2}, {360, 34}), "hud/bar_hp_fill.png");
  b.playerSpSlider =
      &Bar(hud, "PlayerSp", Place::At({1, 0.5f}, {-210, -48}, {360, 34}), "hud/bar_mp_fill.png");
  b.HPValue = &Label(hud, "HPValue", Place::At({1, 0.5f}, {-580, -2}, {120, 40}), 28, kLight,
                     TextAnchor::MiddleRight, false)
                   .gameObject();
  b.SPValue = &Label(hud, "SPValue", Place::At({1, 0.5f}, {-580, -48}, {120, 40}), 28, kLight,
                     TextAnchor::MiddleRight, false)
                   .gameObject();
}

Button& CommandButton(GameObject& group, const char* name, float x, const char* label,
                      const char* icon, ButtonKind kind, std::function<void()> onClick) {
  Button& b = StyledButton(group, name, Place::Center({x, 0}, {270, 116}), label,
                           std::move(onClick), kind, 44);
  if (Text* t = ui::LabelOf(b)) ui::Apply(*t->rectTransform(), Place::Fill(92, 0, 16, 0));
  ui::MakeImage(b.gameObject(), "Icon", Place::At({0, 0.5f}, {22, 2}, {80, 80}), Color{1, 1, 1, 1},
                Picture(icon), false);
  return b;
}

}  // namespace

BattleSystem& BuildBattle(const WindowContext& w) {
  Image& window = Dimmer(w.canvas, "BattleUI", Color::Bytes(6, 8, 12, 190));
  GameObject& win = window.gameObject();
  Image& panel = LacquerPanel(win, "Panel", Place::Center({0, 0}, {1680, 990}));
  GameObject& p = panel.gameObject();

  Image& field = ui::MakeImage(p, "Field", Place::At({0.5f, 1}, {0, -224}, {1580, 560}),
                               Color{1, 1, 1, 1}, Picture("battle/field.png"), false);
  GameObject& enemyStation =
      ui::MakeObject(field.gameObject(), "EnemyBattleStation",
                     Place::Center({-kStationX, kStationY}, {kFigureSize, kFigureSize}));
  GameObject& playerStation =
      ui::MakeObject(field.gameObject(), "PlayerBattleStation",
                     Place::Center({kStationX, kStationY}, {kFigureSize, kFigureSize}));
  // Below the field: the message line on the left, the commands on the right.
  Text& dialog = PromptBar(p, "DialogText", Place::At({0.5f, 0}, {-290, 92}, {980, 84}), "");
  dialog.fontSize = 42;
  GameObject& buttons =
      ui::MakeObject(p, "BattleButton", Place::At({0.5f, 0}, {540, 92}, {580, 130}));

  win.SetActive(false);
  buttons.SetActive(false);
  // Added while the window is hidden, so its opening runs only when a battle shows it.
  BattleSystem& b = win.AddComponent<BattleSystem>();
  Ref<BattleSystem> ref = &b;
  CommandButton(buttons, "AttackButton", -145, "攻击", "icons/attack.png", ButtonKind::Red, [ref] {
    if (BattleSystem* s = ref.get()) s->OnAttackButton();
  });
  CommandButton(buttons, "HealButton", 145, "治疗", "icons/heal.png", ButtonKind::Jade, [ref] {
    if (BattleSystem* s = ref.get()) s->OnHealButton();
  });

  auto& store = win.AddComponent<TemplateStore>();
  b.BattleUI = &win;
  b.dialogText = &dialog;
  b.battleButton = &buttons;
  b.playerPrefab = &FigureTemplate(store, "PlayerFigure", true);
  b.enemyPrefab = &FigureTemplate(store, "EnemyFigure", false);
  b.field = &field;
  b.playerBattleStation = &playerStation;
  b.enemyBattleStation = &enemyStation;
  b.enemyHitText = &HitNumber(enemyStation, "EnemyHitNumber");
  b.playerHitText = &HitNumber(playerStation, "PlayerHitNumber");
  MonsterHud(p, b);
  PlayerHud(p, b);
  if (BattleManager* m = w.parts.battle) m->BattleUI = &win;
  return b;
}

}  // namespace q::scenes::world
