#include "scenes/world_keyboard.hpp"

#include <memory>
#include <string>

#include "battle/battle_manager.hpp"
#include "chat/chat.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "keyboard/keyboard_play.hpp"
#include "settings/settings_manager.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/hud/window_stack.hpp"

namespace q::scenes {

namespace {
using settings::KeyAction;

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

// A window's key: opens it with its HUD button, or closes it when open, unless keys are held.
std::function<void()> Toggle(std::function<bool()> held, std::string window, std::string opener,
                             std::string closer) {
  return [held = std::move(held), window = std::move(window), opener = std::move(opener),
          closer = std::move(closer)] {
    if (held()) return;
    if (Shown(Engine::Current().FindAny(window)))
      Press(window + "/" + closer);
    else
      Press(opener);
  };
}
}  // namespace

void WireKeyboard(Engine& engine, const WorldParts& parts) {
  if (!parts.ui || !parts.settings) {
    Log::Error("keyboard play needs the HUD and the settings");
    return;
  }
  UIManager& ui = *parts.ui;
  auto& keys = engine.CreateObject("KeyboardPlay").AddComponent<KeyboardPlay>();
  keys.settings = parts.settings;
  Ref<BattleManager> battle = parts.battle;
  Ref<WindowStack> stack = parts.windows;
  // A key presses only what a tap could reach: nothing below a modal window (a question, the
  // announcement, the lost link's notice over everything) and, in a battle, only the battle's
  // own buttons while it is in front.
  auto linkLost = [] { return Shown(Engine::Current().FindAny("Notices/ConnectionNotice")); };
  auto held = [battle, stack, linkLost] {
    const WindowStack* s = stack.get();
    return (battle && battle->BattleRunning()) || (s && s->ModalOpen()) || linkLost();
  };
  auto battleInFront = [battle, stack, linkLost] {
    const WindowStack* s = stack.get();
    GameObject* front = s ? s->Front() : nullptr;
    return battle && battle->BattleRunning() && !linkLost() &&
           (!front || front == battle->BattleUI.get());
  };

  // The walk goes where the touch controls' goes: a released key glides to a stop like a
  // released button or joystick.
  keys.move = [&ui](Vec2 d) {
    const bool released = d.x == 0 && d.y == 0;
    if (ui.movingMode == UIManager::MovingMode::Joystick) {
      if (MovingCircle* circle =
              ui.movingCircle ? ui.movingCircle->GetComponent<MovingCircle>() : nullptr) {
        if (!released) circle->direction = d;
        circle->isMouseButtonUp = released;
      }
    } else {
      if (!released) ui.direction = d;
      ui.isMovingBtnUp = released;
    }
  };

  auto& a = keys.actions;
  a[static_cast<std::size_t>(KeyAction::Talk)] = [held] {
    if (held()) return;
    // Continue (or close) the dialogue that is open, else talk to the NPC in range.
    if (Press("HUD/DialogUI/Continue")) return;
    if (GameObject* talks = Engine::Current().FindAny("HUD/TalkButtons"))
      for (const auto& t : talks->children())
        if (Shown(t.get()) && Press("HUD/TalkButtons/" + t->name)) return;
  };
  a[static_cast<std::size_t>(KeyAction::Bag)] = Toggle(held, "HUD/Bag", "HUD/BagButton", "Close");
  a[static_cast<std::size_t>(KeyAction::Equipment)] =
      Toggle(held, "HUD/EquipmentWindow", "HUD/EquipmentButton", "Close");
  a[static_cast<std::size_t>(KeyAction::Menu)] =
      Toggle(held, "HUD/SystemMenu", "HUD/MenuButton", "Close");
  Ref<Chat> chat = parts.chat;
  a[static_cast<std::size_t>(KeyAction::Chat)] = [held, chat] {
    if (held() || !chat || !chat->InputFieldChat) return;
    if (!Shown(chat->bigChatUI.get())) Press("HUD/ChatSummary/ChatButton");
    if (InputField* field = chat->InputFieldChat.get(); field && field->isActiveAndEnabled())
      field->ActivateInputField();
  };
  a[static_cast<std::size_t>(KeyAction::Attack)] = [battleInFront] {
    if (battleInFront()) Press("HUD/BattleUI/Panel/BattleButton/AttackButton");
  };
  a[static_cast<std::size_t>(KeyAction::Heal)] = [battleInFront] {
    if (battleInFront()) Press("HUD/BattleUI/Panel/BattleButton/HealButton");
  };

  // Escape closes the window in front as its own close or cancel does; one the player answers
  // in it (the battle) stays; with none open it opens the game menu.
  keys.escape = [stack, held, linkLost, &ui] {
    if (linkLost()) return;  // answered in the notice
    if (WindowStack* s = stack.get(); s && s->Front()) {
      s->CloseFront();
      return;
    }
    if (!held()) ui.SystemMenuClicked();
  };
}

}  // namespace q::scenes
