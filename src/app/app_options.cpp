/*
 * Turns argv into options in one pass from left to right, where a repeated option overwrites its
 * earlier value. The first wrong option ends the pass with a message in error and no options at
 * all. The rule that ties two options together is checked after the pass, so their order on the
 * command line does not matter. The usage text is written by hand beside the parser, so a new
 * option has to go into both.
 */
#include "app/app_options.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace q::app {

namespace {
// The whole string must be two numbers around the first x, each from 64 to 8192: 1280x720 passes,
// 1280x720p fails because the second number stops before the end. w and h may be overwritten even
// when the result is false.
bool ParseSize(std::string_view s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string_view::npos) return false;
  auto a = std::from_chars(s.data(), s.data() + x, w);
  auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
  return a.ec == std::errc{} && a.ptr == s.data() + x && b.ec == std::errc{} &&
         b.ptr == s.data() + s.size() && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}
}  // namespace

const char* AppUsage() {
  return "usage: quendrith [--headless] [--script FILE] [--fixed-step [SECONDS]] [--size WxH]\n"
         "  --headless          run without a window and without sound (needs --script)\n"
         "  --script FILE       run the automation steps of FILE, then quit (also in a window)\n"
         "  --fixed-step [S]    every frame advances game time by S seconds (default 1/60)\n"
         "  --size WxH          window size, or the size of headless screenshots (1280x720)\n"
         "  --scene N           start in scene N (0 sign-in, 1 world) instead of 0\n"
         "Environment: QUENDRITH_SERVER=host:port, QUENDRITH_RELAY=ip:port,\n"
         "  QUENDRITH_DATA_DIR, QUENDRITH_ASSETS_DIR, QUENDRITH_FONT, QUENDRITH_RENDERER;\n"
         "  SDL_AUDIODRIVER picks the sound driver (\"disk\" writes SDL_DISKAUDIOFILE).\n";
}

std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string& error) {
  AppOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Moves i onto the value so that the loop does not read it as an option; null when the option
    // is the last argument.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      const char* v = next();
      if (!v) return error = "--script needs a file", std::nullopt;
      o.script = v;
    } else if (a == "--fixed-step") {
      o.fixedStep = 1.0 / 60;
      // The value is optional: the next argument is taken only if it does not begin with a dash,
      // so in "--fixed-step --headless" the step stays 1/60.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        std::string_view v = argv[++i];
        double s = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), s);
        if (r.ec != std::errc{} || r.ptr != v.data() + v.size() || s <= 0 || s > 1)
          return error = "--fixed-step takes seconds between 0 and 1", std::nullopt;
        o.fixedStep = s;
      }
    } else if (a == "--size") {
      const char* v = next();
      if (!v || !ParseSize(v, o.width, o.height))
        return error = "--size takes WIDTHxHEIGHT, e.g. 1280x720", std::nullopt;
    } else if (a == "--scene") {
      const char* v = next();
      std::string_view s = v ? v : "";
      auto r = std::from_chars(s.data(), s.data() + s.size(), o.firstScene);
      if (!v || r.ec != std::errc{} || (o.firstScene != 0 && o.firstScene != 1))
        return error = "--scene takes 0 or 1", std::nullopt;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      return error = "unknown option " + std::string(a), std::nullopt;
    }
  }
  if (o.headless && o.script.empty()) return error = "--headless needs --script FILE", std::nullopt;
  return o;
}

}  // namespace q::app
