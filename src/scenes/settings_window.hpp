#pragma once
// The settings window both scenes show: volumes and mute, UI scale, moving mode and title on
// the left, the desktop's key table on the right. Hidden; its manager opens it.
#include <vector>

#include "engine/core/ref.hpp"

namespace q {
class GameObject;
}
namespace q::settings {
class SettingsManager;
}

namespace q::scenes {

// "Settings" on `canvas`, its controls bound to the manager's handlers, its texts handed to it.
GameObject& BuildSettingsWindow(GameObject& canvas, settings::SettingsManager& settings);
// The hooks every scene's settings need: the volumes go to the sound board, and the UI scale
// stops where the windows on `canvases` would no longer fit the screen.
void ConnectSettings(settings::SettingsManager& settings, std::vector<Ref<GameObject>> canvases);

}  // namespace q::scenes
