/*
 * Builds the game around one engine and chooses how it is driven: freely in a window, by a script
 * in a window, or by a script without one. RunGame prepares fonts, script and sound before the
 * engine, then hands over to RunWindow or RunScript; RunWindow goes on to RunScript when it has
 * steps. One FrameDrawer serves both the window and the offscreen screenshots, so both draw the
 * same world and UI. Exit status 2 means the script could not be read, failed or was cut short; 1
 * means that fonts, the window or an exception ended the run.
 */
#include "app/game_app.hpp"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/scene_probe.hpp"
#include "audio/sound_board.hpp"
#include "automation/driver.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/audio_device.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/platform/sdl_mixer_audio.hpp"
#include "engine/platform/sdl_platform.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "scenes/scenes.hpp"

namespace q::app {

namespace {

// The world as the camera sees it, with the UI over it.
struct FrameDrawer {
  WorldRenderer world;
  UiRenderer ui;
  void operator()(Renderer2D& r) {
    world.Draw(r);
    ui.Draw(r);
  }
};

// Takes script screenshots by drawing a frame of its own into an offscreen target, even when a
// window is open, so their size comes from the options. target_ is declared before presenter_
// because the presenter is built on it.
class OffscreenShots final : public ScreenshotTaker {
 public:
  OffscreenShots(int w, int h, text::FontLibrary& fonts, FrameDrawer& draw)
      : target_(w, h), presenter_(target_, [&draw](Renderer2D& r) { draw(r); }) {
    target_.renderer().SetFonts(&fonts);
  }
  bool Take(const std::string& file, std::string& error) override {
    if (!target_.valid()) return error = "no offscreen renderer", false;
    // The request has to come before Render, since it applies to the next frame drawn.
    presenter_.ScreenshotNextFrame(file);
    presenter_.Render();
    if (!presenter_.lastScreenshotWritten()) return error = "could not write " + file, false;
    return true;
  }

 private:
  OffscreenTarget target_;
  Presenter presenter_;
};

// The steps of the script file, or nullopt after saying why not.
std::optional<std::vector<automation::Step>> ReadScript(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "quendrith: cannot read script %s\n", file.c_str());
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = automation::ParseScript(ss.str());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quendrith: %s\n", parsed.error.c_str());
    return std::nullopt;
  }
  return std::move(parsed.steps);
}

// Runs the script to its end; `poll` takes the window's events first when there is a window.
int RunScript(const AppOptions& o, Engine& engine, text::FontLibrary& fonts, FrameDrawer& draw,
              std::vector<automation::Step> steps, std::function<void(InputState&)> poll) {
  OffscreenShots shots(o.width, o.height, fonts, draw);
  GameSceneProbe probe(shots);
  automation::ScriptDriver driver(engine, std::move(steps), probe, std::cout);
  // Replaces the engine's input hook. Window events are taken first, then the size from the
  // options and the script's input are laid over them. The hook refers to locals of this function,
  // so it may run only while this function does.
  engine.pollInput = [&](InputState& input) {
    if (poll) poll(input);
    input.screenWidth = o.width;
    input.screenHeight = o.height;
    driver.FeedInput(input);
  };
  engine.LoadSceneNow(o.firstScene);
  while (!driver.finished() && !engine.quitRequested()) {
    engine.RunFrame();
    driver.AfterFrame();
    engine.WaitForNextFrame();
  }
  // A failed step is looked for before an early quit, so that the driver's own message is the one
  // printed.
  if (driver.failed()) {
    std::fprintf(stderr, "quendrith: %s\n", driver.error().c_str());
    return 2;
  }
  if (!driver.finished()) {
    std::fprintf(stderr, "quendrith: the game quit before the script ended\n");
    return 2;
  }
  return 0;
}

int RunWindow(const AppOptions& o, Engine& engine, text::FontLibrary& fonts, FrameDrawer& draw,
              std::optional<std::vector<automation::Step>> steps) {
  WindowOptions wo;
  wo.title = "江湖行";
  wo.width = o.width;
  wo.height = o.height;
  std::string error;
  auto window = SdlPlatform::Open(wo, error);
  if (!window) {
    std::fprintf(stderr, "quendrith: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  window->renderer().SetFonts(&fonts);
  window->Attach(engine);
  Presenter presenter(*window, [&draw](Renderer2D& r) { draw(r); });
  presenter.Attach(engine);
  // A present list, even an empty one, means a scripted run. RunScript sets the input hook itself,
  // so window events reach it through this callback.
  if (steps)
    return RunScript(o, engine, fonts, draw, std::move(*steps),
                     [&window](InputState& in) { window->PollInput(in); });
  engine.LoadSceneNow(o.firstScene);
  engine.Run();
  return 0;
}

// The mixer in a window; silence headless, or when there is no sound to be had.
std::unique_ptr<AudioDevice> OpenAudio(const AppOptions& o) {
  if (!o.headless) {
    std::string error;
    if (auto mixer = SdlMixerAudio::Open(error)) return mixer;
    Log::Warning("no sound: " + error);
  }
  return std::make_unique<NullAudio>();
}

}  // namespace

int RunGame(const AppOptions& o) {
  std::string error;
  auto fonts = text::FontLibrary::Open(error);
  if (!fonts) {
    std::fprintf(stderr, "quendrith: %s\n", error.c_str());
    return 1;
  }
  Text::SetMetrics(fonts.get());
  std::optional<std::vector<automation::Step>> steps;
  if (!o.script.empty() && !(steps = ReadScript(o.script))) return 2;
  int status = 0;
  // Declared before sound, which is built on a reference to it, so that the device is destroyed
  // after the board.
  std::unique_ptr<AudioDevice> device = OpenAudio(o);
  audio::SoundBoard sound(*device);
  audio::SoundBoard::Install(&sound);
  try {
    Engine engine({.fixedStep = o.fixedStep});
    EventSystem events(engine);
    scenes::RegisterScenes(engine);
    FrameDrawer draw;
    // A headless run can take *steps unchecked because ParseAppOptions refuses --headless without
    // --script, and a script that cannot be read has already returned above.
    status = o.headless ? RunScript(o, engine, *fonts, draw, std::move(*steps), {})
                        : RunWindow(o, engine, *fonts, draw, std::move(steps));
  } catch (const std::exception& e) {
    // A scene that cannot be built (a shipped map that does not load) ends the run.
    std::fprintf(stderr, "quendrith: %s\n", e.what());
    status = 1;
  }
  // The engine is local to the try block and already gone here; both global pointers are cleared
  // before the board and the fonts they point to are destroyed on return.
  audio::SoundBoard::Install(nullptr);
  Text::SetMetrics(nullptr);
  return status;
}

}  // namespace q::app
