/*
 * Opens the window, picks a renderer for it and turns SDL events into InputState. Once attached,
 * the engine calls PollInput, which refreshes the pointer scale, drains the event queue through
 * ApplySdlEvent and then records the screen size. The scale is also copied to a file-wide
 * variable, because the static text input functions have no window object to ask. Present ends a
 * frame by running any clear still waiting in Renderer2D before SDL shows the picture.
 */
#include "engine/platform/sdl_platform.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/render/sprite.hpp"
#include "engine/services/log.hpp"

namespace q {

namespace {

// The scale of the open window, for Platform::SetTextInputRect.
PointerScale activeScale;

struct KeyMapping {
  Key key;
  bool repeats;  // held down, it types again (editing keys)
};

// Letters and the digit row are matched by scancode before the switch looks at the layout's key
// symbol, so the order of the tests matters. An unmapped key gives nullopt and is dropped by
// ApplySdlEvent, though its text can still arrive as SDL_TEXTINPUT.
std::optional<KeyMapping> MapKey(const SDL_Keysym& k) {
  if (k.scancode == SDL_SCANCODE_AC_BACK) return KeyMapping{Key::Escape, false};  // phone back
  // Letters and digits by their place, so W A S D stay where they are on any layout.
  if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) {
    // SDL numbers A to Z without gaps, so S, 18 places after A, reads entry 18. The table must
    // stay in alphabetical order.
    static constexpr Key kLetters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G,
                                       Key::H, Key::I, Key::J, Key::K, Key::L, Key::M, Key::N,
                                       Key::O, Key::P, Key::Q, Key::R, Key::S, Key::T, Key::U,
                                       Key::V, Key::W, Key::X, Key::Y, Key::Z};
    return KeyMapping{kLetters[k.scancode - SDL_SCANCODE_A], false};
  }
  if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_0) {
    // SDL orders the digit row 1 … 9, 0.
    int digit = (k.scancode - SDL_SCANCODE_1 + 1) % 10;
    // The 0 key lies nine places after 1, and (9 + 1) % 10 gives 0. The cast needs Digit0 to
    // Digit9 to be consecutive in Key.
    return KeyMapping{static_cast<Key>(static_cast<int>(Key::Digit0) + digit), false};
  }
  switch (k.sym) {
    case SDLK_UP:
      return KeyMapping{Key::Up, false};
    case SDLK_DOWN:
      return KeyMapping{Key::Down, false};
    case SDLK_SPACE:
      return KeyMapping{Key::Space, false};
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyMapping{Key::Escape, false};
    case SDLK_RETURN:
      return KeyMapping{Key::Return, false};
    case SDLK_KP_ENTER:
      return KeyMapping{Key::KeypadEnter, false};
    case SDLK_TAB:
      return KeyMapping{Key::Tab, false};
    case SDLK_BACKSPACE:
      return KeyMapping{Key::Backspace, true};
    case SDLK_DELETE:
      return KeyMapping{Key::Delete, true};
    case SDLK_LEFT:
      return KeyMapping{Key::Left, true};
    case SDLK_RIGHT:
      return KeyMapping{Key::Right, true};
    case SDLK_HOME:
      return KeyMapping{Key::Home, true};
    case SDLK_END:
      return KeyMapping{Key::End, true};
    default:
      return std::nullopt;
  }
}

// Scales to pixels and turns y upward: with a scale of 2 and 1440 pixels of height, window y 100
// becomes 1440 - 1 - 200 = 1239. The top row maps to 1439 and the bottom one to 0.
Vec2 PointerAt(int x, int y, const PointerScale& s) {
  float px = std::floor(x * s.x), py = std::floor(y * s.y);
  return {px, static_cast<float>(s.pixelHeight) - 1 - py};
}

// The -1 for an unknown name must not reach SDL_CreateRenderer, which reads it as "any driver".
int DriverIndex(const std::string& name) {
  for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

}  // namespace

bool ApplySdlEvent(const SDL_Event& e, InputState& in, const PointerScale& scale) {
  switch (e.type) {
    case SDL_QUIT:
      return true;
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_MOUSEMOTION:
      in.pointer = PointerAt(e.motion.x, e.motion.y, scale);
      return false;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        in.PressPointer(PointerAt(e.button.x, e.button.y, scale));
      return false;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
        in.ReleasePointer(PointerAt(e.button.x, e.button.y, scale));
      return false;
    case SDL_MOUSEWHEEL: {
      float steps = e.wheel.preciseY;
      // SDL reports flipped wheels with the sign reversed; this brings both kinds to one
      // direction.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      in.scroll += steps;
      return false;
    }
    case SDL_KEYDOWN:
      // SDL sends further key-down events while a key is held. They count as new presses for
      // Backspace or the left arrow, but W is pressed once per hold.
      if (auto m = MapKey(e.key.keysym); m && (!e.key.repeat || m->repeats)) in.PressKey(m->key);
      return false;
    case SDL_KEYUP:
      if (auto m = MapKey(e.key.keysym)) in.ReleaseKey(m->key);
      return false;
    case SDL_TEXTINPUT:
      in.typedText += e.text.text;
      return false;
    default:
      return false;
  }
}

std::unique_ptr<SdlPlatform> SdlPlatform::Open(const WindowOptions& options, std::string& error) {
  // A phone's back key arrives as a key (read as Escape) instead of closing the game.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video could not start: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());
  p->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       options.width, options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!p->window_) {
    error = std::string("the window could not be opened: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }

  // The engine paces frames itself; batching stays on even when a driver is named.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  std::string want = options.renderer;
  if (const char* env = std::getenv("QUENDRITH_RENDERER"); env && *env) want = env;
  if (!want.empty()) {
    int index = DriverIndex(want);
    if (index < 0)
      Log::Warning("renderer '" + want + "' is not available; choosing one instead");
    else
      p->sdl_ = SDL_CreateRenderer(p->window_, index, 0);
    if (index >= 0 && !p->sdl_)
      Log::Warning("renderer '" + want + "' could not start: " + SDL_GetError());
  }
  // A null sdl_ carries the search on: the named driver first, then an accelerated one, then
  // software. Only when all of them fail does Open give up.
  if (!p->sdl_) p->sdl_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!p->sdl_) {
    Log::Warning(std::string("no GPU renderer (") + SDL_GetError() + "); drawing in software");
    p->sdl_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!p->sdl_) {
    error = std::string("no renderer could be made: ") + SDL_GetError();
    SDL_DestroyWindow(p->window_);
    p->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(p->sdl_, &info) == 0) {
    p->rendererName_ = info.name;
    p->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || p->rendererName_ == "software";
  }
  Log::Info("window open with the " + p->rendererName_ + " renderer");
  // A software renderer draws into the window's surface (made anew when the size changes).
  Renderer2D::SurfaceSource surface;
  // The surface is fetched at each call instead of being stored, since SDL invalidates it on a
  // resize. The lambda holds the bare window pointer, so Renderer2D must go before the window.
  if (p->software_) surface = [w = p->window_] { return SDL_GetWindowSurface(w); };
  p->renderer_ = std::make_unique<Renderer2D>(p->sdl_, std::move(surface));
  // Text input is off until an input field asks for it.
  SDL_StopTextInput();
  p->UpdateScale();
  return p;
}

SdlPlatform::~SdlPlatform() {
  // Teardown runs from user to used: Renderer2D draws through the SDL renderer, and the SDL
  // renderer draws into the window. ForgetRenderer has to run while its renderer still exists.
  renderer_.reset();
  if (sdl_) {
    Texture::ForgetRenderer(sdl_);
    SDL_DestroyRenderer(sdl_);
  }
  if (window_) SDL_DestroyWindow(window_);
  activeScale = {};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPlatform::UpdateScale() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(sdl_, &pw, &ph);
  // A 1280-unit window with 2560 pixels of output gives 2. A window of zero size gets 1 instead of
  // a division by zero.
  scale_.x = ww > 0 ? static_cast<float>(pw) / ww : 1;
  scale_.y = wh > 0 ? static_cast<float>(ph) / wh : 1;
  scale_.pixelHeight = ph;
  activeScale = scale_;
}

void SdlPlatform::PollInput(InputState& input) {
  UpdateScale();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Refreshed inside the loop too, so that pointer events queued after a resize are converted
    // with the new size.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScale();
    // A close request does not end the loop; the events behind it are still taken in.
    if (ApplySdlEvent(e, input, scale_)) {
      closeRequested_ = true;
      if (Engine::HasCurrent()) Engine::Current().Quit();
    }
  }
  input.screenWidth = renderer_->width();
  input.screenHeight = renderer_->height();
}

void SdlPlatform::Attach(Engine& engine) {
  // The engine keeps a bare pointer to this object, so the platform must outlive the polling.
  engine.pollInput = [this](InputState& in) { PollInput(in); };
}

void SdlPlatform::Present() {
  // If nothing was drawn since BeginFrame, its clear is still waiting and would miss this frame.
  renderer_->Flush();
  SDL_RenderPresent(sdl_);
}

void Platform::StartTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void Platform::StopTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

bool Platform::TextInputActive() {
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive();
}

void Platform::SetTextInputRect(const ScreenRect& r) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  const PointerScale& s = activeScale;
  // Undoes the pointer scale: pixel x 300 at a scale of 2 becomes 150 window units. No vertical
  // flip is needed, as both sides count from the top.
  SDL_Rect w{static_cast<int>(r.x / s.x), static_cast<int>(r.y / s.y), static_cast<int>(r.w / s.x),
             static_cast<int>(r.h / s.y)};
  SDL_SetTextInputRect(&w);
}

}  // namespace q
