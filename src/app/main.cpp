// The game client's entry point.
#include <cstdio>
#include <string>

#include "app/app_options.hpp"
#include "app/game_app.hpp"

// Hands a parsed command line to RunGame and exits with its status; a rejected one prints the
// error and usage and exits with 2.
int main(int argc, char** argv) {
  std::string error;
  auto options = q::app::ParseAppOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "quendrith: %s\n%s", error.c_str(), q::app::AppUsage());
    return 2;
  }
  if (options->help) {
    std::fputs(q::app::AppUsage(), stdout);
    return 0;
  }
  return q::app::RunGame(*options);
}
