/*
 * Gives rendering tests a content folder of generated PNGs, a record of logged problems and a
 * quiet engine. A TempAssets object redirects the process-wide assets variable, so it has to exist
 * before a test loads images and outlive their use. The log sink, sprite cache and sorting layers
 * are global too, which is why the constructors here are paired with destructors that undo them.
 */
#include "render_support.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite.hpp"

namespace rt {

namespace fs = std::filesystem;

TempAssets::TempAssets() {
  // The process id separates test programs running at once; the counter separates objects within
  // one program.
  static std::atomic<int> counter{0};
  dir_ = fs::temp_directory_path() /
         ("quendrith_render_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  if (const char* p = std::getenv("QUENDRITH_ASSETS_DIR")) {
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    previous_ = p;
    hadPrevious_ = true;
  }
  ::setenv("QUENDRITH_ASSETS_DIR", dir_.c_str(), 1);
}

TempAssets::~TempAssets() {
  if (hadPrevious_)
    ::setenv("QUENDRITH_ASSETS_DIR", previous_.c_str(), 1);
  else
    ::unsetenv("QUENDRITH_ASSETS_DIR");
  // With an error code remove_all reports failure instead of throwing, which would end the program
  // from a destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TempAssets::WritePng(const std::string& relative, int w, int h,
                          const std::function<std::uint32_t(int, int)>& pixel) const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) throw std::runtime_error(SDL_GetError());
  for (int y = 0; y < h; ++y) {
    // The pitch is in bytes and may exceed w * 4, so the row offset is added before the cast to
    // 32-bit pixels.
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  fs::path file = dir_ / relative;
  fs::create_directories(file.parent_path());
  int rc = IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) throw std::runtime_error(IMG_GetError());
}

void TempAssets::WriteSolid(const std::string& relative, int w, int h, std::uint32_t argb) const {
  WritePng(relative, w, h, [argb](int, int) { return argb; });
}

LogCapture::LogCapture() {
  id_ = q::Log::AddSink([this](q::LogLevel level, std::string_view line) {
    if (level != q::LogLevel::Info) lines.emplace_back(line);
  });
}

LogCapture::~LogCapture() {
  q::Log::RemoveSink(id_);
}

int LogCapture::Count(const std::string& containing) const {
  int n = 0;
  for (auto& l : lines)
    if (l.find(containing) != std::string::npos) ++n;
  return n;
}

std::uint32_t PixelAt(q::RenderTarget& target, int x, int y) {
  auto pixels = target.ReadPixels();
  int w = target.width();
  return pixels.at(static_cast<std::size_t>(y) * w + x);
}

WorldFixture::WorldFixture() {
  q::Log::SetQuiet(true);
  q::SpriteAssets::Clear();
  q::SortingLayers::Set({"Default", "地面", "地面细节", "角色", "建筑", "树木"});
  // The assets member is built before this body runs, so the engine starts with the variable
  // already pointing at the temporary folder.
  engine = std::make_unique<q::Engine>(q::EngineOptions{.fixedStep = 0.05});
}

WorldFixture::~WorldFixture() {
  // The engine goes first, while the caches, layers and content folder still exist.
  engine.reset();
  q::SpriteAssets::Clear();
  q::SortingLayers::Clear();
  q::Log::SetQuiet(false);
}

}  // namespace rt
