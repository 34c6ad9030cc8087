#pragma once
// The game client: the engine with its UI, fonts and scenes, shown in a window or run
// headless under an automation script.
#include "app/app_options.hpp"

namespace q::app {

// Runs the game to its end; returns the process exit status.
int RunGame(const AppOptions& options);

}  // namespace q::app
