// The dialogue window at the bottom of the screen: the speaker's face and name on the left, the
// page typed beside them, the service buttons in a column on the right, and the talk button
// that opens it above its right end. The whole panel is the continue control.
#include <array>
#include <functional>

#include "npc/dialog_system.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr Vec2 kPanelSize{1240, 330};
constexpr Vec2 kServiceSize{270, 86};

Place ServiceSlot(int slot) {
  return Place::At({1, 0}, {-34, 30 + static_cast<float>(slot) * 96}, kServiceSize);
}

}  // namespace

void BuildDialog(const WindowContext& w) {
  // Past the feed button at the left, clear of the direction buttons.
  Image& panel = LacquerPanel(w.canvas, "DialogUI", Place::At({0.5f, 0}, {310, 20}, kPanelSize));
  GameObject& window = panel.gameObject();
  // Hidden before its manager is added: showing it is what starts a conversation.
  window.SetActive(false);

  Image& cont = ui::MakeImage(window, "Continue", Place::Fill(), Color{0, 0, 0, 0});
  Button& continueButton = cont.gameObject().AddComponent<Button>();
  continueButton.colors.highlightedColor = continueButton.colors.pressedColor = Color{1, 1, 1, 1};

  Image& face = ui::MakeImage(window, "Face", Place::At({0, 0.5f}, {58, 36}, {172, 172}),
                              Color{1, 1, 1, 1}, Picture("faces/player.png"), false);
  face.preserveAspect = true;
  ui::MakeImage(window, "Frame", Place::At({0, 0.5f}, {26, 36}, {236, 236}), Color{1, 1, 1, 1},
                Picture("hud/avatar_frame.png"), false);
  Text& name = PromptBar(window, "SpeakerName", Place::At({0, 0}, {24, 26}, {240, 58}), "");
  name.fontSize = 32;
  name.color = kGold;
  name.bold = true;

  ui::TextOptions pageOpt;
  pageOpt.fontSize = 40;
  pageOpt.color = kLight;
  pageOpt.alignment = TextAnchor::UpperLeft;
  Text& page = ui::MakeText(window, "Text", Place::Fill(300, 50, 340, 46), "", pageOpt);
  page.lineSpacing = 1.15f;

  Image& mark = ui::MakeImage(window, "ContinueMark", Place::At({1, 0}, {-320, 26}, {52, 52}),
                              Color{1, 1, 1, 0.9f}, Picture("ui/arrow_down.png"), false);
  mark.gameObject().SetActive(false);

  DialogSystem& dialog = window.AddComponent<DialogSystem>();
  dialog.textLabel = &page;
  dialog.faceImage = &face;
  dialog.speakerName = &name;
  dialog.continueMark = &mark.gameObject();
  dialog.textSpeed = Value<float>(w.values, "dialogTextSpeed", 0.05f);
  continueButton.onClick.AddListener([&dialog] { dialog.CloseDialog(); });

  struct Service {
    const char* name;
    const char* label;
    int slot;
    ButtonKind kind;
    Ref<Button> DialogSystem::*field;
    void (DialogSystem::*handler)();
  };
  const std::array<Service, 8> services{{
      {"DungeonButton", "进入副本", 0, ButtonKind::Red, &DialogSystem::dungeonBtn,
       &DialogSystem::DungeonBtnClicked},
      {"ShopButton", "看看货物", 0, ButtonKind::Red, &DialogSystem::shopBtn,
       &DialogSystem::ShopBtnClicked},
      {"SkillButton", "学习武学", 0, ButtonKind::Red, &DialogSystem::skillBtn,
       &DialogSystem::SkillBtnClicked},
      {"ActivityButton", "江湖活动", 0, ButtonKind::Red, &DialogSystem::activityBtn,
       &DialogSystem::ActivityBtnClicked},
      {"BuyButton", "购买", 0, ButtonKind::Jade, &DialogSystem::buyBtn,
       &DialogSystem::BuyBtnClicked},
      {"SellButton", "出售", 1, ButtonKind::Jade, &DialogSystem::sellBtn,
       &DialogSystem::SellBtnClicked},
      {"RepairButton", "修理", 2, ButtonKind::Jade, &DialogSystem::repairBtn,
       &DialogSystem::RepairBtnClicked},
      {"DailyRewardsButton", "领取每日宝箱", 0, ButtonKind::Jade, &DialogSystem::dailyRewardsBtn,
       &DialogSystem::DailyRewardsBtnClicked},
  }};
  for (const Service& s : services) {
    Button& b = StyledButton(
        window, s.name, ServiceSlot(s.slot), s.label,
        [&dialog, handler = s.handler] { (dialog.*handler)(); }, s.kind, 34);
    b.gameObject().SetActive(false);
    dialog.*s.field = &b;
  }

  // A talk button for each NPC of the scene values, all in one place above the window's right
  // end: only the one the player stands by shows. The scene binds each to its NPC.
  GameObject& talks =
      ui::MakeObject(w.canvas, "TalkButtons", Place::At({0.5f, 0}, {820, 392}, {132, 132}));
  if (auto npcs = w.values.find("npcDialogs"); npcs != w.values.end() && npcs->is_object())
    for (const auto& [role, npc] : npcs->items()) {
      (void)npc;
      Button& talk = IconButton(talks, role, Place::Fill(), "icons/talk.png", {});
      PromptBar(talk.gameObject(), "Label", Place::At({0.5f, 0}, {0, -34}, {120, 44}), "交谈")
          .fontSize = 28;
      talk.gameObject().SetActive(false);
    }
}

}  // namespace q::scenes::world
