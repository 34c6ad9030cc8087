/*
 * Carries the local player through a map exit: position first, then camera bounds, then the
 * arrived hook, and the HUD's loading bar and feed line last.
 */
#include "world/map_exit/move_to_next_map.hpp"

#include <string>

#include "engine/physics/physics.hpp"
#include "session/session.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

void MoveToNextMap::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  UIManager* ui = UIManager::instance;

  if (ui && ui->player && playerPosition)
    ui->player->transform().SetPosition(playerPosition->transform().position());
  if (PlayerCamera* camera = PlayerCamera::instance)
    camera->SetBounds(cameraMaxPosition, cameraMinPosition);
  // Fires after the move and the new bounds, and also when there is no UIManager.
  arrived(*this);
  if (!ui) return;
  StartRoutine(ui->LoadingSlider());

  GameObject* map = playerPosition ? playerPosition->parent() : nullptr;
  ui->AppendSystemFeed("\n[系]进入了" + (map ? map->name : std::string()) + "。");
}

}  // namespace q
