#include "engine/render/screen_copies.hpp"

#include <SDL.h>

#include <algorithm>

namespace q {

namespace {

// Alpha in the byte the target leaves spare (or ignores), colours where the target has them.
std::uint32_t CopyFormatFor(std::uint32_t target) {
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (SDL_PixelFormatEnumToMasks(target, &bpp, &r, &g, &b, &a) && bpp == 32 && r == 0x000000FF &&
      b == 0x00FF0000)
    return SDL_PIXELFORMAT_ABGR8888;
  return SDL_PIXELFORMAT_ARGB8888;
}

void MirrorRows(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    std::reverse(row, row + s->w);
  }
}

}  // namespace

std::size_t ScreenCopies::KeyHash::operator()(const Key& k) const {
  std::uint64_t h = k.texture * 0x9E3779B97F4A7C15ull;
  for (int v : {k.srcX, k.srcY, k.srcW, k.srcH, k.width, k.height, k.flipX ? 1 : 0})
    h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

ScreenCopies::ScreenCopies(SDL_Renderer* renderer, std::uint32_t format, Limits limits)
    : renderer_(renderer), copyFormat_(CopyFormatFor(format)), limits_(limits) {}

ScreenCopies::~ScreenCopies() {
  Clear();
}

void ScreenCopies::Clear() {
  for (Entry& e : recent_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  recent_.clear();
  index_.clear();
  stats_.copies = 0;
  stats_.bytes = 0;
}

SDL_Texture* ScreenCopies::Get(const Key& key, SDL_Surface* source) {
  if (!source || key.width <= 0 || key.height <= 0 || key.srcW <= 0 || key.srcH <= 0)
    return nullptr;
  auto found = index_.find(key);
  if (found == index_.end()) {
    recent_.push_front({key, nullptr, 0});
    index_.emplace(key, recent_.begin());
    Trim();
    return nullptr;
  }
  auto it = found->second;
  if (it != recent_.begin()) recent_.splice(recent_.begin(), recent_, it);
  if (!it->texture) {
    std::size_t bytes = static_cast<std::size_t>(key.width) * key.height * 4;
    // One piece may not push out most of what the frame needs.
    if (bytes > limits_.bytes / 4) return nullptr;
    it->texture = Make(key, source);
    if (!it->texture) return nullptr;
    it->bytes = bytes;
    ++stats_.copies;
    ++stats_.made;
    stats_.bytes += bytes;
    Trim();
  }
  return it->texture;
}

SDL_Texture* ScreenCopies::Make(const Key& key, SDL_Surface* source) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, copyFormat_);
  if (!out) return nullptr;
  // The plain pixels, alpha included: blending happens when the copy is drawn.
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(source, &mode);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{key.srcX, key.srcY, key.srcW, key.srcH};
  SDL_Rect to{0, 0, key.width, key.height};
  bool ok = SDL_BlitScaled(source, &from, out, &to) == 0;
  SDL_SetSurfaceBlendMode(source, mode);
  SDL_Texture* texture = nullptr;
  if (ok) {
    if (key.flipX) MirrorRows(out);
    texture =
        SDL_CreateTexture(renderer_, copyFormat_, SDL_TEXTUREACCESS_STATIC, key.width, key.height);
    if (texture && SDL_UpdateTexture(texture, nullptr, out->pixels, out->pitch) != 0) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
  }
  SDL_FreeSurface(out);
  return texture;
}

void ScreenCopies::Drop(List::iterator it) {
  if (it->texture) {
    SDL_DestroyTexture(it->texture);
    --stats_.copies;
    stats_.bytes -= it->bytes;
    ++stats_.dropped;
  }
  index_.erase(it->key);
  recent_.erase(it);
}

void ScreenCopies::Trim() {
  // The newest entry stays: it is the one being drawn.
  while (recent_.size() > 1 && (stats_.bytes > limits_.bytes || recent_.size() > limits_.entries))
    Drop(std::prev(recent_.end()));
}

}  // namespace q
