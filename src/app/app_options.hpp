#pragma once
// Command-line options of the game client.
#include <optional>
#include <string>

namespace q::app {

struct AppOptions {
  bool headless = false;
  std::string script;    // automation script file (headless)
  double fixedStep = 0;  // 0: real clock
  int width = 1280;      // window, or offscreen size for screenshots
  int height = 720;
  int firstScene = 0;
  bool help = false;
};

// Parses argv; nullopt with `error` set when an option is wrong.
std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string& error);
const char* AppUsage();

}  // namespace q::app
