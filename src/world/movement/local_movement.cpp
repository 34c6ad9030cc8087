/*
 * Turns the input of the current moving mode into one frame's walk. In each mode Step moves the
 * player and stores the input in movement, the facing is taken from that, and SetAnimator passes
 * both on. A released control is weakened only after the step, so the next frame walks with the
 * smaller value.
 */
#include "world/movement/local_movement.hpp"

#include "engine/core/engine.hpp"
#include "world/camera/player_camera.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/movement_math.hpp"

namespace q {

void LocalMovement::Update(Transform& player, int speed, Animator* animator, bool followCamera) {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  const float dt = Time::deltaTime();
  if (ui->playerHeld) {
    // A battle holds the player where the monster was met, and no input pressed before it is
    // kept for afterwards. The camera stays on the player (a beaten player is moved).
    ui->direction = {};
    if (MovingCircle* circle = MovingCircle::instance) circle->direction = {};
    // The empty input moves nobody but zeroes movement, so the animator gets a magnitude of 0
    // while lookDirection keeps the last facing.
    Step(player, {}, speed, followCamera);
    SetAnimator(animator);
    return;
  }
  if (ui->movingMode == UIManager::MovingMode::DirectionButtons) {
    Step(player, {ui->direction.x, ui->direction.y, 0}, speed, followCamera);
    // The facing changes only while there is input; otherwise standing still would turn it to (0,
    // 0).
    if (!(walking::NearlyZero(movement.x) && walking::NearlyZero(movement.y)))
      lookDirection = {movement.x, movement.y};
    SetAnimator(animator);
    // At speed 5 and a frame of 0.02 s the input shrinks by 0.02 * 6 = 0.12, so 1 becomes 0.88 and
    // snaps to 0 in the 13th such frame.
    if (ui->isMovingBtnUp) ui->direction = walking::DecayedDirection(ui->direction, dt, speed);
  } else if (ui->movingMode == UIManager::MovingMode::Joystick) {
    MovingCircle* circle = MovingCircle::instance;
    if (!circle) return;
    Step(player, walking::JoystickMovement(circle->direction), speed, followCamera);
    if (!(walking::NearlyZero(movement.x) && walking::NearlyZero(movement.y)))
      lookDirection = Vec2{movement.x, movement.y}.Normalized();
    SetAnimator(animator);
    if (circle->isMouseButtonUp)
      circle->direction = walking::DecayedDirection(circle->direction, dt, speed);
  }
}

void LocalMovement::Step(Transform& player, Vec3 input, int speed, bool followCamera) {
  movement = input;
  // A full input of 1 at speed 5 over 0.02 s moves the player 0.1 units.
  player.SetPosition(player.position() + movement * static_cast<float>(speed) * Time::deltaTime());
  if (PlayerCamera* camera = PlayerCamera::instance; camera && followCamera)
    camera->transform().SetPosition(player.position());
}

void LocalMovement::SetAnimator(Animator* animator) const {
  if (!animator) return;
  animator->SetFloat("Horizontal", lookDirection.x);
  animator->SetFloat("Vertical", lookDirection.y);
  animator->SetFloat("Magnitude", movement.Magnitude());
}

}  // namespace q
