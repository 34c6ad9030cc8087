#pragma once
// Shared by the rendering tests: small PNGs written to a temporary content folder, log capture
// and pixel reading.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/services/log.hpp"

namespace rt {

// 0xAARRGGBB
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kClear = 0x00000000;

// Points QUENDRITH_ASSETS_DIR at a fresh folder for the life of the object.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  const std::filesystem::path& dir() const { return dir_; }
  // Writes a PNG of w × h pixels coloured by `pixel(x, y)` (x, y from the top-left).
  void WritePng(const std::string& relative, int w, int h,
                const std::function<std::uint32_t(int, int)>& pixel) const;
  void WriteSolid(const std::string& relative, int w, int h, std::uint32_t argb) const;

 private:
  std::filesystem::path dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Collects warning and error lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines;
  int Count(const std::string& containing) const;

 private:
  int id_;
};

// Pixel (x, y from the top-left) of what `target` has drawn, 0xAARRGGBB.
std::uint32_t PixelAt(q::RenderTarget& target, int x, int y);

// Everything a world test needs: a fixed-clock engine, the content folder, known draw layers,
// fresh caches, and a quiet log.
class WorldFixture {
 public:
  WorldFixture();
  ~WorldFixture();
  std::unique_ptr<q::Engine> engine;
  TempAssets assets;
};

}  // namespace rt
