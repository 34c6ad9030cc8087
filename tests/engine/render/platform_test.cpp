// The SDL backend: events into InputState, offscreen frames and screenshots, and a real window
// when a display is there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/offscreen.hpp"
#include "engine/platform/sdl_platform.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/screen_copies.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

// Drives the SDL backend without a user: the helpers build events by hand for ApplySdlEvent, which
// turns them into InputState, while the later tests draw frames and read the pixels back. Each
// event starts zeroed, so a field not set here reads as 0. Input tests call BeginFrame between
// events where a new frame is meant; without it, presses, text and scrolling belong to the same
// frame.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The key code and the scancode are given separately because the mapping uses both: the code names
// what is typed, the scancode the place on the keyboard.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false,
                   SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copying one byte less than the buffer holds leaves the zeroed last byte as the terminator;
  // longer text would be cut, perhaps inside a character.
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  return e;
}

TEST(SdlEvents, ThePointerComesFromTheLeftMouseButtonWithYUpward) {
  q::InputState in;
  q::PointerScale scale{1, 1, 720};
  // Window rows count down from the top, so with 720 rows y = 0 becomes 720 - 1 - 0 = 719, and the
  // bottom row 719 becomes 0.
  q::ApplySdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 0), in, scale);
  EXPECT_TRUE(in.pointerDown && in.pointerHeld);
  EXPECT_EQ(in.pointer, (q::Vec2{10, 719}));
  // A new frame clears the press itself but not the held state, which lasts until the left button
  // is released.
  in.BeginFrame();
  q::ApplySdlEvent(Motion(1279, 719), in, scale);
  EXPECT_EQ(in.pointer, (q::Vec2{1279, 0}));
  EXPECT_FALSE(in.pointerDown);
  q::ApplySdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 5, 700, SDL_BUTTON_RIGHT), in, scale);
  EXPECT_TRUE(in.pointerHeld) << "the right button does not release the pointer";
  q::ApplySdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 5, 700), in, scale);
  EXPECT_TRUE(in.pointerUp);
  EXPECT_FALSE(in.pointerHeld);
  EXPECT_EQ(in.pointer, (q::Vec2{5, 19}));

  // On a screen with two pixels per window unit.
  q::InputState dense;
  // Scaling comes before the flip: x is 100 * 2 = 200, y is 1440 - 1 - 50 * 2 = 1339.
  q::ApplySdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), dense, {2, 2, 1440});
  EXPECT_EQ(dense.pointer, (q::Vec2{200, 1339}));

  q::InputState wheel;
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = 1;
  q::ApplySdlEvent(w, wheel, scale);
  // A flipped wheel reports the opposite sign, so its 3 is subtracted. Both events fall in one
  // frame and add up: 1 - 3 = -2.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  w.wheel.preciseY = 3;
  q::ApplySdlEvent(w, wheel, scale);
  EXPECT_FLOAT_EQ(wheel.scroll, -2);
}

TEST(SdlEvents, KeysMapToTheGamesKeysAndOnlyEditingKeysRepeat) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    std::optional<q::Key> key;
    bool repeats;
  };
  // The back key is recognised by its key code or, when that is unknown, by its scancode alone. F5
  // stands for a key the game has no use for.
  for (Case c : {Case{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, q::Key::Escape, false},
                 Case{SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, q::Key::Escape, false},
                 Case{SDLK_UNKNOWN, SDL_SCANCODE_AC_BACK, q::Key::Escape, false},
                 Case{SDLK_f, SDL_SCANCODE_F, q::Key::F, false},
                 Case{SDLK_RETURN, SDL_SCANCODE_RETURN, q::Key::Return, false},
                 Case{SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, q::Key::KeypadEnter, false},
                 Case{SDLK_TAB, SDL_SCANCODE_TAB, q::Key::Tab, false},
                 Case{SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, q::Key::Backspace, true},
                 Case{SDLK_DELETE, SDL_SCANCODE_DELETE, q::Key::Delete, true},
                 Case{SDLK_LEFT, SDL_SCANCODE_LEFT, q::Key::Left, true},
                 Case{SDLK_RIGHT, SDL_SCANCODE_RIGHT, q::Key::Right, true},
                 Case{SDLK_HOME, SDL_SCANCODE_HOME, q::Key::Home, true},
                 Case{SDLK_END, SDL_SCANCODE_END, q::Key::End, true},
                 Case{SDLK_UP, SDL_SCANCODE_UP, q::Key::Up, false},
                 Case{SDLK_DOWN, SDL_SCANCODE_DOWN, q::Key::Down, false},
                 Case{SDLK_SPACE, SDL_SCANCODE_SPACE, q::Key::Space, false},
                 // Letters and digits by their place: W of a French keyboard types a Z.
                 Case{SDLK_z, SDL_SCANCODE_W, q::Key::W, false},
                 Case{SDLK_g, SDL_SCANCODE_G, q::Key::G, false},
                 Case{SDLK_1, SDL_SCANCODE_1, q::Key::Digit1, false},
                 Case{SDLK_0, SDL_SCANCODE_0, q::Key::Digit0, false},
                 Case{SDLK_F5, SDL_SCANCODE_F5, std::nullopt, false}}) {
    q::InputState in;
    q::ApplySdlEvent(KeyEvent(SDL_KEYDOWN, c.sym, false, c.scancode), in, {});
    int downs = 0;
    // Counting all the pressed keys shows that an event sets its own key and no other.
    for (bool d : in.keyDown) downs += d;
    if (!c.key) {
      EXPECT_EQ(downs, 0) << c.sym;
      continue;
    }
    EXPECT_TRUE(in.GetKeyDown(*c.key)) << c.sym;
    EXPECT_EQ(downs, 1) << c.sym;
    in.BeginFrame();
    // The key is still held when the repeat arrives in the next frame. Only an editing key counts
    // as pressed again; for the others just the held state goes on.
    q::ApplySdlEvent(KeyEvent(SDL_KEYDOWN, c.sym, true, c.scancode), in, {});
    EXPECT_EQ(in.GetKeyDown(*c.key), c.repeats) << c.sym;
    EXPECT_TRUE(in.GetKey(*c.key));
    q::ApplySdlEvent(KeyEvent(SDL_KEYUP, c.sym, false, c.scancode), in, {});
    EXPECT_FALSE(in.GetKey(*c.key)) << c.sym;
  }
}

TEST(SdlEvents, TypedTextIsJoinedAndClosingAsksToQuit) {
  q::InputState in;
  // The return value says whether the event asks to quit, so plain text gives false.
  EXPECT_FALSE(q::ApplySdlEvent(Text("江湖"), in, {}));
  q::ApplySdlEvent(Text("侠客 ok"), in, {});
  EXPECT_EQ(in.typedText, "江湖侠客 ok");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(q::ApplySdlEvent(quit, in, {}));
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  // Closing the window counts as quitting, but other window events, such as a resize, do not.
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_TRUE(q::ApplySdlEvent(close, in, {}));
  close.window.event = SDL_WINDOWEVENT_RESIZED;
  EXPECT_FALSE(q::ApplySdlEvent(close, in, {}));
}

TEST(SdlEvents, TextInputCallsAreHarmlessWithoutVideo) {
  // The test means something only while video is off, so a test that runs before it in the same
  // process must not leave video running. The calls must not start it either, as checked at the
  // end.
  ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
  q::Platform::StartTextInput();
  q::Platform::SetTextInputRect({10, 10, 100, 20});
  EXPECT_FALSE(q::Platform::TextInputActive());
  q::Platform::StopTextInput();
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { q::Log::SetQuiet(true); }
  void TearDown() override { q::Log::SetQuiet(false); }
  TempAssets scratch;  // a temporary folder for the PNGs
};

TEST_F(PresenterTest, FramesAreClearedDrawnAndWrittenAsScreenshotsOnRequest) {
  q::OffscreenTarget target(32, 16);
  ASSERT_TRUE(target.valid());
  q::Presenter presenter(target);
  // Blue background and a red strip on the left let one picture show both the clearing and the
  // drawing.
  presenter.SetClearColor(q::Color::Bytes(0, 0, 255));
  int frames = 0;
  presenter.SetDrawFrame([&](q::Renderer2D& r) {
    ++frames;
    r.FillRect({0, 0, 8, 16}, {1, 0, 0, 1});
  });
  // The test does not create the shots folder itself, so saving has to cope with a path whose
  // folder may not be there yet.
  auto shot = scratch.dir() / "shots" / "frame.png";
  presenter.ScreenshotNextFrame(shot);
  presenter.Render();
  EXPECT_EQ(frames, 1);
  ASSERT_TRUE(presenter.lastScreenshotWritten());

  SDL_Surface* png = IMG_Load(shot.c_str());
  ASSERT_NE(png, nullptr);
  // The file may load in another pixel layout; converting it to ARGB lets the pixels be compared
  // with the colour constants as whole numbers.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(png);
  ASSERT_EQ(argb->w, 32);
  ASSERT_EQ(argb->h, 16);
  auto pixel = [&](int x, int y) {
    // The pitch is in bytes, so the row is found on a byte pointer before the cast to 32-bit
    // pixels.
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(argb->pixels) +
                                            y * argb->pitch)[x];
  };
  // The strip covers columns 0 to 7, so 7 is the last red one and 8 the first blue one.
  EXPECT_EQ(pixel(7, 15), kRed);
  EXPECT_EQ(pixel(8, 0), kBlue);
  EXPECT_EQ(pixel(31, 15), kBlue);
  SDL_FreeSurface(argb);

  // One request, one screenshot.
  std::filesystem::remove(shot);
  // The first file was removed above, so finding one now would mean the request had not been used
  // up.
  presenter.Render();
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(std::filesystem::exists(shot));

  // The engine renders through it once per frame.
  q::Engine engine({.fixedStep = 0.1});
  // Two frames add two draws to the two made by hand, giving 4. The engine is declared last and so
  // is destroyed before the presenter it calls.
  presenter.Attach(engine);
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(frames, 4);
}

TEST_F(PresenterTest, AnUnwritablePathFailsWithALogLine) {
  q::OffscreenTarget target(4, 4);
  LogCapture log;
  std::filesystem::path blocker = scratch.dir() / "file";
  scratch.WriteSolid("file", 1, 1, kRed);  // a file where a folder is needed
  // The path leads through a plain file, so neither the folder nor the picture can be created
  // there.
  EXPECT_FALSE(target.SavePng(blocker / "shot.png"));
  EXPECT_EQ(log.lines.size(), 1u);
}

// Runs where a display exists (e.g. under xvfb-run): a window, in software or on the GPU,
// shows what the offscreen surface shows. Each frame is drawn twice, so that the second draws
// from screen copies in software, over what the renderer still has queued.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    q::Log::SetQuiet(true);
    // Half-transparent throughout, with red growing by column and green by row, so a shifted,
    // flipped or wrongly blended picture changes the pixels. The largest value, 15 * 16 = 240,
    // still fits its byte.
    assets.WritePng("grad.png", 16, 16, [](int x, int y) {
      return 0x80000000u | static_cast<std::uint32_t>(x * 16) << 16 |
             static_cast<std::uint32_t>(y * 16) << 8;
    });
    assets.WritePng("mark.png", 8, 8, [](int x, int y) { return x < 4 && y < 4 ? kRed : kClear; });
    grad = q::SpriteAssets::Load("grad.png");
    mark = q::SpriteAssets::Load("mark.png");
  }
  // GoogleTest runs this even when SetUp skipped, so it has to work with sprites that were never
  // loaded.
  void TearDown() override {
    // The fixture lets go of its sprites before the cache is cleared, so it keeps no texture
    // beyond that.
    grad = mark = {};
    q::SpriteAssets::Clear();
    q::Log::SetQuiet(false);
  }
  // `exact`: whole-pixel scales only, which every renderer samples alike.
  void Draw(q::Renderer2D& r, bool exact) {
    // The three shapes overlap and the first two are translucent, so the result depends on their
    // order and on what lies beneath.
    r.FillRect({3, 5, 40, 30}, {0.9f, 0.5f, 0.1f, 0.6f});
    // Exact drawing doubles the 16-pixel sprite to 32. The other branch uses fractional positions
    // and sizes, where renderers may pick different source pixels.
    if (exact)
      r.DrawSprite(grad, {10, 8, 32, 32}, {1, 0.8f, 0.7f, 0.9f}, true);
    else
      r.DrawSprite(grad, {10.3f, 7.6f, 47, 33}, {1, 0.8f, 0.7f, 0.9f}, true);
    r.DrawSprite(mark, {40, 20, 16, 16}, {});
  }
  // Pixels whose colour differs by more than `tolerance` in a channel.
  int Differing(q::RenderTarget& a, q::RenderTarget& b, int tolerance) {
    auto pa = a.ReadPixels(), pb = b.ReadPixels();
    // A size mismatch fails the test but does not stop it, so the loop below also keeps within the
    // shorter buffer.
    EXPECT_EQ(pa.size(), pb.size());
    int differ = 0;
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i)
      for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pa[i] >> shift) & 0xFF) -
                     static_cast<int>((pb[i] >> shift) & 0xFF)) > tolerance) {
          ++differ;
          // One channel is enough; leaving here counts a pixel once however many channels differ.
          // Alpha is not compared.
          break;
        }
    return differ;
  }
  TempAssets assets;
  q::Sprite grad, mark;
};

TEST_F(SdlWindow, ASoftwareWindowMatchesTheOffscreenSurface) {
  std::string error;
  q::WindowOptions options;
  options.width = 64;
  options.height = 48;
  options.renderer = "software";
  auto window = q::SdlPlatform::Open(options, error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_TRUE(window->software());
  // SDL 2 can switch text input on by itself when video starts, so a new window has to have it off
  // until asked.
  EXPECT_FALSE(q::Platform::TextInputActive());
  q::OffscreenTarget offscreen(64, 48);
  ASSERT_EQ(window->width(), 64);
  for (int frame = 0; frame < 2; ++frame) {
    for (q::RenderTarget* t :
         {static_cast<q::RenderTarget*>(window.get()), static_cast<q::RenderTarget*>(&offscreen)}) {
      t->renderer().BeginFrame(q::Color::Bytes(20, 40, 60));
      Draw(t->renderer(), false);
    }
    // The pixels are read before Present, since the back buffer's content is not defined
    // afterwards. Both targets draw in software, so not even a difference of 1 is allowed.
    EXPECT_EQ(Differing(*window, offscreen, 0), 0) << "frame " << frame;
    window->Present();
  }
  ASSERT_NE(window->renderer().screenCopies(), nullptr);
  // Matching pixels alone would not show that copies were in use; the count does.
  EXPECT_GT(window->renderer().screenCopies()->stats().made, 0u);
  q::InputState in;
  // Polling also fills in the screen size, with no event needed from the test.
  window->PollInput(in);
  EXPECT_EQ(in.screenWidth, 64);
  EXPECT_EQ(in.screenHeight, 48);
}

TEST_F(SdlWindow, AGpuWindowDrawsTheFrameTooWithoutCopies) {
  std::string error;
  q::WindowOptions options;
  options.width = 64;
  options.height = 48;
  // No renderer is named here, so a software one may come back; the test then skips, as it would
  // prove nothing about the GPU.
  auto window = q::SdlPlatform::Open(options, error);
  ASSERT_NE(window, nullptr) << error;
  if (window->software()) GTEST_SKIP() << "no GPU renderer here";
  q::OffscreenTarget offscreen(64, 48);
  for (int frame = 0; frame < 2; ++frame) {
    for (q::RenderTarget* t :
         {static_cast<q::RenderTarget*>(window.get()), static_cast<q::RenderTarget*>(&offscreen)}) {
      t->renderer().BeginFrame(q::Color::Bytes(20, 40, 60));
      Draw(t->renderer(), true);
    }
    // GPU blending rounds its own way.
    EXPECT_EQ(Differing(*window, offscreen, 2), 0) << "frame " << frame;
    window->Present();
  }
  EXPECT_EQ(window->renderer().screenCopies(), nullptr);
}

}  // namespace
