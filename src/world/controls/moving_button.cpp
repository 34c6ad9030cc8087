/*
 * Turns a press on a direction button, recognised by its object's name, into a direction and a
 * pressed flag on UIManager, and recolours the button's image on press and release.
 */
#include "world/controls/moving_button.hpp"

#include <string_view>

#include "engine/services/log.hpp"
#include "engine/ui/graphic.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

namespace {
struct NamedDirection {
  std::string_view name;
  Vec2 direction;
};
constexpr NamedDirection kButtons[] = {
    {"上键", {0, 1}},
    {"下键", {0, -1}},
    {"左键", {-1, 0}},
    {"右键", {1, 0}},
};
}  // namespace

void MovingButton::OnPointerDown(const PointerEvent&) {
  UIManager* ui = UIManager::instance;
  const NamedDirection* found = nullptr;
  for (const auto& b : kButtons)
    if (b.name == gameObject().name) found = &b;
  if (found) {
    if (ui) ui->direction = found->direction;
  } else {
    Log::Info("方向按键脚本没有找到对应的按键，请检查是否修改了按键的名字。");
  }
  if (btnImg) btnImg->color = kPressedColor;
  if (ui) ui->isMovingBtnUp = false;
}

void MovingButton::OnPointerUp(const PointerEvent&) {
  if (btnImg) btnImg->color = kReleasedColor;
  // The direction stays as it was; only this flag tells that the button is up.
  if (UIManager* ui = UIManager::instance) ui->isMovingBtnUp = true;
}

}  // namespace q
