/*
 * Loads images into CPU surfaces, caches them by path and cuts sprites that share the loaded
 * texture. A GPU texture is made when a renderer first asks for it and is stored with that
 * renderer's address and serial. A table of live renderers shows whether such a pair still means
 * the same renderer, so ForgetRenderer has to run before the renderer is destroyed. Opacity is
 * measured from the CPU pixels when a sprite is cut.
 */
#include "engine/render/sprite.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q {

namespace {

// Renderers seen by textures, each with a serial that changes when one at the same address is
// forgotten and another made. Never freed: textures in static caches ask it at exit.
std::unordered_map<SDL_Renderer*, std::uint64_t>& LiveRenderers() {
  static auto* live = new std::unordered_map<SDL_Renderer*, std::uint64_t>();
  return *live;
}
std::uint64_t nextSerial = 1;
std::uint64_t nextTextureId = 1;

// Registers a renderer the first time it is seen. If one gets serial 1, is forgotten, and another
// appears at the same address, the newcomer gets serial 2 and entries holding 1 no longer match.
std::uint64_t SerialOf(SDL_Renderer* renderer) {
  auto& live = LiveRenderers();
  auto it = live.find(renderer);
  if (it == live.end()) it = live.emplace(renderer, nextSerial++).first;
  return it->second;
}

// Looks up without registering, so asking about a forgotten renderer does not bring it back to
// life.
bool StillAlive(SDL_Renderer* renderer, std::uint64_t serial) {
  auto& live = LiveRenderers();
  auto it = live.find(renderer);
  return it != live.end() && it->second == serial;
}

// Both layouts keep alpha in the top byte of the 32-bit pixel.
bool KeptFormat(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_ARGB8888 ||
         s->format->format == SDL_PIXELFORMAT_ABGR8888;
}

std::unordered_map<std::string, std::shared_ptr<Texture>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
  return cache;
}

}  // namespace

// ---------- Texture ----------

Texture::Texture(SDL_Surface* surface, std::string name)
    : surface_(surface), name_(std::move(name)), id_(nextTextureId++) {
  // When the conversion fails the original surface stays: it can still be uploaded, but IsOpaque
  // answers false for it.
  if (surface_ && !KeptFormat(surface_)) {
    if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ARGB8888, 0)) {
      SDL_FreeSurface(surface_);
      surface_ = converted;
    }
  }
}

Texture::~Texture() {
  // Destroying a renderer frees its textures too, so only those whose renderer is still live are
  // destroyed here.
  for (auto& c : cached_)
    if (StillAlive(c.renderer, c.serial)) SDL_DestroyTexture(c.texture);
  if (surface_) SDL_FreeSurface(surface_);
}

int Texture::width() const {
  return surface_ ? surface_->w : 0;
}
int Texture::height() const {
  return surface_ ? surface_->h : 0;
}

SDL_Texture* Texture::For(SDL_Renderer* renderer) {
  if (!surface_ || !renderer) return nullptr;
  std::uint64_t serial = SerialOf(renderer);
  for (auto it = cached_.begin(); it != cached_.end(); ++it) {
    if (it->renderer != renderer) continue;
    if (it->serial == serial) return it->texture;
    // Made for an earlier renderer at this address; that texture died with it.
    cached_.erase(it);
    // The erase invalidated the iterator, and there is at most one entry per address, so the
    // search ends here.
    break;
  }
  // Entries of other forgotten renderers go as well, so the list does not grow as renderers come
  // and go. Their textures are not destroyed, having died with their renderers.
  std::erase_if(cached_, [](const PerRenderer& c) { return !StillAlive(c.renderer, c.serial); });
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface_);
  if (!t) {
    Log::Warning("image '" + name_ + "' could not be made into a texture: " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  cached_.push_back({renderer, serial, t});
  return t;
}

// Edges are rounded to whole pixels and cut to the image: x 10.4 with width 5.2 covers columns 10
// to 15. A rectangle with nothing left inside the image counts as not opaque, which keeps the
// sprite on the blended path.
bool Texture::IsOpaque(const Rect& rect) const {
  if (!surface_ || !KeptFormat(surface_)) return false;
  int x0 = std::max(0, static_cast<int>(std::lround(rect.x)));
  int y0 = std::max(0, static_cast<int>(std::lround(rect.y)));
  int x1 = std::min(surface_->w, static_cast<int>(std::lround(rect.x + rect.w)));
  int y1 = std::min(surface_->h, static_cast<int>(std::lround(rect.y + rect.h)));
  if (x0 >= x1 || y0 >= y1) return false;
  bool locked = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
  bool opaque = true;
  const auto* base = static_cast<const std::uint8_t*>(surface_->pixels);
  for (int y = y0; y < y1 && opaque; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + y * surface_->pitch);
    for (int x = x0; x < x1; ++x)
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
  }
  if (locked) SDL_UnlockSurface(surface_);
  return opaque;
}

void Texture::ForgetRenderer(SDL_Renderer* renderer) {
  LiveRenderers().erase(renderer);
}

// ---------- SpriteAssets ----------

std::shared_ptr<Texture> SpriteAssets::LoadTexture(std::string_view path) {
  // A failed load is not cached, so the next request tries the file again and logs again.
  std::string key(path);
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string file = (Storage::AssetsPath() / std::string(path)).string();
  SDL_Surface* surface = IMG_Load(file.c_str());
  if (!surface) {
    Log::Warning("image '" + key + "' could not be loaded from " + file + ": " + IMG_GetError());
    return nullptr;
  }
  auto texture = std::make_shared<Texture>(surface, key);
  cache.emplace(std::move(key), texture);
  return texture;
}

// A null texture gives an invalid sprite. Each cut scans its pixels until the first one that is
// not fully opaque, so sprites are better cut once and kept than cut every frame.
Sprite SpriteAssets::Cut(const std::shared_ptr<Texture>& texture, const Rect& rect,
                         float pixelsPerUnit, Vec2 pivot) {
  Sprite s;
  if (!texture) return s;
  s.texture = texture;
  s.rect = rect;
  s.pivot = pivot;
  // worldSize divides by this value, so zero or less falls back to 32.
  s.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 32;
  s.opaque = texture->IsOpaque(rect);
  return s;
}

Sprite SpriteAssets::Load(std::string_view path, float pixelsPerUnit) {
  auto texture = LoadTexture(path);
  if (!texture) return {};
  Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return Cut(texture, whole, pixelsPerUnit);
}

std::vector<Sprite> SpriteAssets::LoadSheet(std::string_view path, int frameWidth, int frameHeight,
                                            float pixelsPerUnit, Vec2 pivot) {
  std::vector<Sprite> frames;
  if (frameWidth <= 0 || frameHeight <= 0) {
    Log::Warning("sprite sheet '" + std::string(path) + "' asked for with an empty frame size");
    return frames;
  }
  auto texture = LoadTexture(path);
  if (!texture) return frames;
  // Integer division drops partial frames at the right and bottom: a 100 by 64 image with 32 by 32
  // frames gives 3 columns and 2 rows, and the last 4 pixel columns go unused.
  int cols = texture->width() / frameWidth;
  int rows = texture->height() / frameHeight;
  frames.reserve(static_cast<std::size_t>(cols) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      Rect rect{static_cast<float>(c * frameWidth), static_cast<float>(r * frameHeight),
                static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
      frames.push_back(Cut(texture, rect, pixelsPerUnit, pivot));
    }
  return frames;
}

Sprite SpriteAssets::LoadSliced(std::string_view path, float left, float bottom, float right,
                                float top) {
  Sprite s = Load(path);
  if (!s.valid()) return s;
  s.borderLeft = left;
  s.borderBottom = bottom;
  s.borderRight = right;
  s.borderTop = top;
  return s;
}

// Drops only the cache's own references; sprites still holding a texture keep it alive, and a
// later load of that path makes a new one with another id.
void SpriteAssets::Clear() {
  Cache().clear();
}

}  // namespace q
