#pragma once
// The SDL backend: the game window with its renderer, and the events of each frame turned into
// the engine's InputState (one pointer from mouse events, which SDL also makes from touches).
#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "engine/render/render_target.hpp"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace q {

class Engine;

struct WindowOptions {
  std::string title = "Quendrith";
  int width = 1280;
  int height = 720;
  // "" picks a GPU renderer and falls back to software; "software" or an SDL driver name
  // ("opengl", "opengles2", …) asks for that one. QUENDRITH_RENDERER, when set, wins.
  std::string renderer;
};

// Window coordinates of events against the renderer's pixels (they differ on high-density
// screens).
struct PointerScale {
  float x = 1, y = 1;     // pixels per window unit
  int pixelHeight = 720;  // renderer output height
};

// Applies one SDL event to `input`. Returns true when the event asks the game to close.
bool ApplySdlEvent(const SDL_Event& e, InputState& input, const PointerScale& scale);

class SdlPlatform final : public RenderTarget {
 public:
  // Initialises SDL's video, opens the window and its renderer; null with `error` set on failure.
  static std::unique_ptr<SdlPlatform> Open(const WindowOptions& options, std::string& error);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  Renderer2D& renderer() override { return *renderer_; }
  void Present() override;

  // Takes the pending events into `input` and sets its screen size. A close request calls
  // Engine::Quit of the running engine.
  void PollInput(InputState& input);
  // Makes `engine` poll this window's input at the start of every frame (Engine::pollInput).
  void Attach(Engine& engine);

  SDL_Window* window() const { return window_; }
  const std::string& rendererName() const { return rendererName_; }
  bool software() const { return software_; }
  bool closeRequested() const { return closeRequested_; }

 private:
  SdlPlatform() = default;
  void UpdateScale();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer2D> renderer_;
  std::string rendererName_;
  bool software_ = false;
  bool closeRequested_ = false;
  PointerScale scale_;
};

// Text input of the device (the on-screen keyboard on a phone, the input method on a desktop).
// Off at start; an input field turns it on while it has the focus. Without SDL video these do
// nothing.
struct Platform {
  static void StartTextInput();
  static void StopTextInput();
  static bool TextInputActive();
  // Where the text being typed is, in screen pixels (top-left origin), so that the input
  // method's window can be placed beside it.
  static void SetTextInputRect(const ScreenRect& r);
};

}  // namespace q
