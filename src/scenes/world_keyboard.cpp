#include "scenes/world_keyboard.hpp"

#include <memory>
#include <string>

#include "battle/battle_manager.hpp"
#include "chat/chat.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "keyboard/keyboard_play.hpp"
#include "settings/settings_manager.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes {

namespace {
using settings::KeyAction;

bool InBattle() {
  BattleManager* b = BattleManager::instance;
  return b && b->BattleRunning();
}

bool Shown(GameObject* obj) {
  return obj && obj->activeInHierarchy();
}

// Presses the button at `path` as a click would, when it is there to be clicked.
bool Press(const std::string& path) {
  GameObject* obj = Engine::Current().FindAny(path);
  Button* b = obj ? obj->GetComponent<Button>() : nullptr;
  if (!b || !b->isActiveAndEnabled()) return false;
  b->Press();
  return true;
}

// A window's key: opens it with its HUD button, or closes it when open, outside battles.
std::function<void()> Toggle(std::string window, std::string opener, std::string closer) {
  return [window = std::move(window), opener = std::move(opener), closer = std::move(closer)] {
    if (InBattle()) return;
    if (Shown(Engine::Current().FindAny(window)))
      Press(window + "/" + closer);
    else
      Press(opener);
  };
}
}  // namespace

void WireKeyboard(Engine& engine, UIManager& ui, settings::SettingsManager& settings,
                  std::vector<world::ClosableWindow> windows) {
  auto& keys = engine.CreateObject("KeyboardPlay").AddComponent<KeyboardPlay>();
  keys.settings = &settings;

  // The walk goes where the touch controls' goes: a released key glides to a stop like a
  // released button or joystick.
  keys.move = [&ui](Vec2 d) {
    const bool released = d.x == 0 && d.y == 0;
    if (ui.movingMode == UIManager::MovingMode::Joystick) {
      if (MovingCircle* circle = MovingCircle::instance) {
        if (!released) circle->direction = d;
        circle->isMouseButtonUp = released;
      }
    } else {
      if (!released) ui.direction = d;
      ui.isMovingBtnUp = released;
    }
  };

  auto& a = keys.actions;
  a[static_cast<std::size_t>(KeyAction::Talk)] = [] {
    if (InBattle()) return;
    // Continue (or close) the dialogue that is open, else talk to the NPC in range.
    if (Press("HUD/DialogUI/Continue")) return;
    if (GameObject* talks = Engine::Current().FindAny("HUD/TalkButtons"))
      for (const auto& t : talks->children())
        if (Shown(t.get()) && Press("HUD/TalkButtons/" + t->name)) return;
  };
  a[static_cast<std::size_t>(KeyAction::Bag)] = Toggle("HUD/Bag", "HUD/BagButton", "Close");
  a[static_cast<std::size_t>(KeyAction::Equipment)] =
      Toggle("HUD/EquipmentWindow", "HUD/EquipmentButton", "Close");
  a[static_cast<std::size_t>(KeyAction::Menu)] =
      Toggle("HUD/SystemMenu", "HUD/MenuButton", "Close");
  a[static_cast<std::size_t>(KeyAction::Chat)] = [] {
    Chat* chat = Chat::instance;
    if (InBattle() || !chat || !chat->InputFieldChat) return;
    if (!Shown(chat->bigChatUI.get())) Press("HUD/ChatSummary/ChatButton");
    if (InputField* field = chat->InputFieldChat.get(); field && field->isActiveAndEnabled())
      field->ActivateInputField();
  };
  a[static_cast<std::size_t>(KeyAction::Attack)] = [] {
    if (InBattle()) Press("Battle/BattleUI/Panel/BattleButton/AttackButton");
  };
  a[static_cast<std::size_t>(KeyAction::Heal)] = [] {
    if (InBattle()) Press("Battle/BattleUI/Panel/BattleButton/HealButton");
  };

  auto list = std::make_shared<std::vector<world::ClosableWindow>>(std::move(windows));
  keys.escape = [list, &ui] {
    if (const world::ClosableWindow* front = world::FrontWindow(*list)) {
      front->close();
      return;
    }
    if (!InBattle()) ui.SystemMenuClicked();
  };
}

}  // namespace q::scenes
