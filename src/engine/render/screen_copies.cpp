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

Uint32* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

void MirrorRows(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) std::reverse(Row(s, y), Row(s, y) + s->w);
}

// The smallest rectangle holding every pixel that is not fully transparent; empty if none.
SDL_Rect VisiblePart(SDL_Surface* s) {
  const Uint32 alpha = s->format->Amask;
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    const Uint32* row = Row(s, y);
    int first = 0;
    while (first < s->w && !(row[first] & alpha)) ++first;
    if (first == s->w) continue;
    int last = s->w - 1;
    while (!(row[last] & alpha)) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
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
    if (e.copy.texture) SDL_DestroyTexture(e.copy.texture);
  recent_.clear();
  index_.clear();
  stats_.copies = 0;
  stats_.bytes = 0;
}

const ScreenCopies::Copy* ScreenCopies::Get(const Key& key, SDL_Surface* source) {
  if (!source || key.width <= 0 || key.height <= 0 || key.srcW <= 0 || key.srcH <= 0)
    return nullptr;
  auto found = index_.find(key);
  if (found == index_.end()) {
    recent_.push_front(Entry{key, false, {}, 0});
    index_.emplace(key, recent_.begin());
    Trim();
    return nullptr;
  }
  auto it = found->second;
  if (it != recent_.begin()) recent_.splice(recent_.begin(), recent_, it);
  if (!it->made) {
    // One piece may not push out most of what the frame needs.
    if (static_cast<std::size_t>(key.width) * key.height * 4 > limits_.bytes / 4) return nullptr;
    if (!Make(key, source, it->copy)) return nullptr;
    it->made = true;
    it->bytes = static_cast<std::size_t>(it->copy.w) * it->copy.h * 4;
    ++stats_.copies;
    ++stats_.made;
    stats_.bytes += it->bytes;
    Trim();
  }
  return &it->copy;
}

bool ScreenCopies::Make(const Key& key, SDL_Surface* source, Copy& copy) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, copyFormat_);
  if (!out) return false;
  // The plain pixels, alpha included: blending happens when the copy is drawn.
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(source, &mode);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{key.srcX, key.srcY, key.srcW, key.srcH};
  SDL_Rect to{0, 0, key.width, key.height};
  bool ok = SDL_BlitScaled(source, &from, out, &to) == 0;
  SDL_SetSurfaceBlendMode(source, mode);
  if (ok) {
    if (key.flipX) MirrorRows(out);
    SDL_Rect part = VisiblePart(out);
    copy = {nullptr, part.x, part.y, part.w, part.h};
    if (part.w > 0) {
      copy.texture =
          SDL_CreateTexture(renderer_, copyFormat_, SDL_TEXTUREACCESS_STATIC, part.w, part.h);
      const Uint8* first =
          static_cast<const Uint8*>(out->pixels) + part.y * out->pitch + part.x * 4;
      if (!copy.texture || SDL_UpdateTexture(copy.texture, nullptr, first, out->pitch) != 0) {
        if (copy.texture) SDL_DestroyTexture(copy.texture);
        copy.texture = nullptr;
        ok = false;
      }
    }
  }
  SDL_FreeSurface(out);
  return ok;
}

void ScreenCopies::Drop(List::iterator it) {
  if (it->made) {
    if (it->copy.texture) SDL_DestroyTexture(it->copy.texture);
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
