#pragma once
// Images: a texture loaded from PNG, and sprites cut from it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;

namespace q {

// Pixels kept on the CPU side, with one GPU texture per renderer made on demand.
class Texture {
 public:
  explicit Texture(SDL_Surface* surface, std::string name);  // takes ownership
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  int width() const;
  int height() const;
  const std::string& name() const { return name_; }
  // Unique among all textures ever made in this process (an address may be reused).
  std::uint64_t id() const { return id_; }
  SDL_Surface* surface() const { return surface_; }
  SDL_Texture* For(SDL_Renderer* renderer);  // made on first use for that renderer
  // True when every pixel of `rect` (top-left origin) is fully opaque.
  bool IsOpaque(const Rect& rect) const;

  // Whoever destroys an SDL_Renderer calls this first, so that no texture keeps using, or
  // later frees, what died with it (a new renderer may get the same address).
  static void ForgetRenderer(SDL_Renderer* renderer);

 private:
  struct PerRenderer {
    SDL_Renderer* renderer;
    std::uint64_t serial;  // which renderer at that address the texture was made for
    SDL_Texture* texture;
  };
  SDL_Surface* surface_;
  std::string name_;
  std::uint64_t id_;
  std::vector<PerRenderer> cached_;
};

struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;                 // pixel rectangle in the texture (x, y from the top-left)
  Vec2 pivot{0.5f, 0.5f};    // 0..1 from the lower-left of the rect
  float pixelsPerUnit = 32;  // world units per pixel when drawn in the world
  // Nine-slice borders in pixels (left, bottom, right, top); all zero for a plain sprite.
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
  // No transparent pixel in `rect` (set by the loaders): drawn without blending when untinted.
  bool opaque = false;

  bool valid() const { return texture != nullptr; }
  Vec2 worldSize() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
};

// Loads and caches content images (paths inside the content folder, e.g. "sprites/ui/x.png").
struct SpriteAssets {
  static std::shared_ptr<Texture> LoadTexture(std::string_view path);
  // The whole image as one sprite; an empty sprite (valid() false) with a log line if missing.
  static Sprite Load(std::string_view path, float pixelsPerUnit = 32);
  // A sheet of equal frames, row by row from the top-left.
  static std::vector<Sprite> LoadSheet(std::string_view path, int frameWidth, int frameHeight,
                                       float pixelsPerUnit = 32, Vec2 pivot = {0.5f, 0.5f});
  // A sprite with nine-slice borders for panels and buttons.
  static Sprite LoadSliced(std::string_view path, float left, float bottom, float right, float top);
  // A sprite of part of a texture (x, y of `rect` from the top-left).
  static Sprite Cut(const std::shared_ptr<Texture>& texture, const Rect& rect,
                    float pixelsPerUnit = 32, Vec2 pivot = {0.5f, 0.5f});
  static void Clear();
};

}  // namespace q
