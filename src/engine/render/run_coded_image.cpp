#include "engine/render/run_coded_image.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/render/processor_clones.hpp"

namespace q {

namespace {

bool Masks(std::uint32_t format, Uint32& r, Uint32& g, Uint32& b, Uint32& a) {
  int bpp = 0;
  return SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) == SDL_TRUE && bpp == 32;
}

bool ByteChannel(Uint32 mask) {
  return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u;
}

// Eight pixels in one value; the compiler maps it onto the widest registers it has. The helpers
// below are always inlined, so no such value crosses a call (whose convention would depend on
// the registers the processor has).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Pixels8 = std::uint32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Pixels8 Load8(const std::uint32_t* p) {
  Pixels8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void Store8(std::uint32_t* p, Pixels8 v) {
  std::memcpy(p, &v, sizeof v);
}

// Short runs are the common case: a library call per run costs more than the copy. The last
// block overlaps the one before it rather than ending in single pixels.
[[gnu::always_inline]] inline void CopyRun(std::uint32_t* d, const std::uint32_t* s, int n) {
  if (n >= 8) {
    for (int i = 0; i + 8 < n; i += 8) Store8(d + i, Load8(s + i));
    Store8(d + n - 8, Load8(s + n - 8));
  } else if (n >= 4) {
    std::uint32_t head[4], tail[4];
    std::memcpy(head, s, 16);
    std::memcpy(tail, s + n - 4, 16);
    std::memcpy(d, head, 16);
    std::memcpy(d + n - 4, tail, 16);
  } else {
    for (int i = 0; i < n; ++i) d[i] = s[i];
  }
}

// SDL's coded blit: red and blue side by side in one word, green alone, each
// d + ((s − d)·a >> 8) in unsigned arithmetic; the pixel comes out opaque.
template <typename P>
[[gnu::always_inline]] inline P BlendCoded(P s, P d) {
  const P a = s >> 24;
  P rb = d & 0xFF00FFu, g = d & 0xFF00u;
  rb = (rb + (((s & 0xFF00FFu) - rb) * a >> 8)) & 0xFF00FFu;
  g = (g + (((s & 0xFF00u) - g) * a >> 8)) & 0xFF00u;
  return rb | g | 0xFF000000u;
}

// The software renderer's blend: (s·a >> 8) + (d·(255 − a) >> 8) for each channel, alpha taken
// as 255 on the source side; two channels a word, products below 2^16 each.
template <typename P>
[[gnu::always_inline]] inline P BlendPerPixel(P s, P d) {
  const P a = s >> 24, rest = 255u - a;
  const P srb = ((s & 0xFF00FFu) * a >> 8) & 0xFF00FFu;
  const P sga = ((((s >> 8) & 0xFFu) | 0xFF0000u) * a >> 8) & 0xFF00FFu;
  const P drb = ((d & 0xFF00FFu) * rest >> 8) & 0xFF00FFu;
  const P dga = (((d >> 8) & 0xFF00FFu) * rest >> 8) & 0xFF00FFu;
  return (srb + drb) | (sga + dga) << 8;
}

// The same eight at a time in sixteen-bit lanes, one channel each: every product is below 2^16
// and the masks above keep the channels apart, so the bytes are the same, for a quarter of the
// multiplying.
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Pixels8 BlendPerPixel8(Pixels8 s, Pixels8 d) {
  const Pixels8 a = s >> 24;
  const auto alpha = reinterpret_cast<Lanes16>(a | a << 16);
  const Lanes16 rest = 255 - alpha;
  const auto sEven = reinterpret_cast<Lanes16>(s & 0xFF00FFu);
  const auto sOdd = reinterpret_cast<Lanes16>(((s >> 8) & 0xFFu) | 0xFF0000u);
  const auto dEven = reinterpret_cast<Lanes16>(d & 0xFF00FFu);
  const auto dOdd = reinterpret_cast<Lanes16>((d >> 8) & 0xFF00FFu);
  const Lanes16 even = ((sEven * alpha) >> 8) + ((dEven * rest) >> 8);
  const Lanes16 odd = ((sOdd * alpha) >> 8) + ((dOdd * rest) >> 8);
  return reinterpret_cast<Pixels8>(even) | reinterpret_cast<Pixels8>(odd) << 8;
}

template <RunCodedImage::Blend B, typename P>
[[gnu::always_inline]] inline P BlendPixels(P s, P d) {
  if constexpr (B == RunCodedImage::Blend::kCoded)
    return BlendCoded(s, d);
  else if constexpr (sizeof(P) == sizeof(Pixels8))
    return BlendPerPixel8(s, d);
  else
    return BlendPerPixel(s, d);
}

// ⌊x/255⌋ for x up to 255·255, exactly, without a division.
template <typename P>
[[gnu::always_inline]] inline P Div255(P x) {
  return (x + 1 + (x >> 8)) >> 8;
}

// A faded texture as the software renderer blends it: alpha a·m/255, then each colour
// c·a/255 + d·(255 − a)/255, alpha likewise with c = 255, every quotient rounded down; a target
// without alpha gets 0 in that byte. Eight pixels in sixteen-bit lanes, one channel each.
[[gnu::always_inline]] inline Pixels8 Fade8(Pixels8 s, Pixels8 d, Lanes16 m, Pixels8 keep) {
  const Pixels8 a32 = s >> 24;
  const auto a = Div255(reinterpret_cast<Lanes16>(a32 | a32 << 16) * m);
  const Lanes16 rest = 255 - a;
  const auto sEven = reinterpret_cast<Lanes16>(s & 0xFF00FFu);
  const auto sOdd = reinterpret_cast<Lanes16>(((s >> 8) & 0xFFu) | 0xFF0000u);
  const auto dEven = reinterpret_cast<Lanes16>(d & 0xFF00FFu);
  const auto dOdd = reinterpret_cast<Lanes16>((d >> 8) & 0xFF00FFu);
  const Lanes16 even = Div255(sEven * a) + Div255(dEven * rest);
  const Lanes16 odd = Div255(sOdd * a) + Div255(dOdd * rest);
  return (reinterpret_cast<Pixels8>(even) | reinterpret_cast<Pixels8>(odd) << 8) & keep;
}

[[gnu::always_inline]] inline std::uint32_t Fade1(std::uint32_t s, std::uint32_t d, std::uint32_t m,
                                                  std::uint32_t keep) {
  const std::uint32_t a = Div255((s >> 24) * m), rest = 255 - a;
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t c = (s >> shift) & 0xFFu, under = (d >> shift) & 0xFFu;
    out |= (Div255(c * a) + Div255(under * rest)) << shift;
  }
  out |= (a + Div255((d >> 24) * rest)) << 24;
  return out & keep;
}

[[gnu::always_inline]] inline void FadeRun(std::uint32_t* d, const std::uint32_t* s, int n,
                                           std::uint32_t m, std::uint32_t keep) {
  const Lanes16 m16 = Lanes16{} + static_cast<std::uint16_t>(m);
  const Pixels8 keep8 = Pixels8{} + keep;
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, Fade8(Load8(s + i), Load8(d + i), m16, keep8));
  for (; i < n; ++i) d[i] = Fade1(s[i], d[i], m, keep);
}

// A mixed run: transparent pixels leave what is below, opaque ones replace it, the rest blend.
// Eight at a time without a branch; a pixel blended twice is not the pixel blended once, so the
// blocks never overlap.
template <RunCodedImage::Blend B>
[[gnu::always_inline]] inline void BlendRun(std::uint32_t* d, const std::uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const Pixels8 src = Load8(s + i), dst = Load8(d + i), a = src >> 24;
    const auto clear = reinterpret_cast<Pixels8>(a == 0),
               full = reinterpret_cast<Pixels8>(a == 255);
    const Pixels8 mixed = BlendPixels<B>(src, dst);
    Store8(d + i, (mixed & ~(clear | full)) | (dst & clear) | (src & full));
  }
  for (; i < n; ++i) {
    const std::uint32_t a = s[i] >> 24;
    if (a == 255)
      d[i] = s[i];
    else if (a != 0)
      d[i] = BlendPixels<B>(s[i], d[i]);
  }
}

// A mixed run without translucent pixels: each pixel is the image's or stays what is below.
[[gnu::always_inline]] inline void SelectRun(std::uint32_t* d, const std::uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const Pixels8 src = Load8(s + i), dst = Load8(d + i);
    const auto clear = reinterpret_cast<Pixels8>((src >> 24) == 0);
    Store8(d + i, (dst & clear) | (src & ~clear));
  }
  for (; i < n; ++i)
    if (s[i] >> 24) d[i] = s[i];
}

constexpr int kRowsAhead = 12;
// Opaque runs at least this long are copied on their own; transparent ones at least this long
// are skipped. Shorter ones go into the mixed runs around them.
constexpr int kCopied = 16;
constexpr int kSkipped = 8;

struct Rows {
  std::uint8_t* target;
  int pitch;
  int x, y;            // the image's top-left on the target
  int x0, x1, y0, y1;  // the part drawn, in target pixels
  bool cutSideways;    // whether x0 … x1 cuts the image's width
  const std::uint32_t* rowRuns;
  const RunCodedImage::Run* runs;
  const std::uint32_t* pixels;
  std::uint32_t fade = 255;         // the alpha every pixel's is multiplied by (BlitFaded)
  std::uint32_t keep = 0xFFFFFFFF;  // the bytes of the target a fade writes
};

// Drawing the frame streams far more than the caches hold, so a row's pixels, in the image and
// on the target, are rarely there when drawn: they are asked for some rows ahead.
[[gnu::always_inline]] inline void Prefetch(const Rows& r, int ty) {
  const int sy = ty - r.y;
  const std::uint32_t first = r.rowRuns[sy], last = r.rowRuns[sy + 1];
  if (first >= last) return;
  const RunCodedImage::Run& a = r.runs[first];
  const RunCodedImage::Run& b = r.runs[last - 1];
  const int from = std::max(r.x0, r.x + a.x), to = std::min(r.x1, r.x + b.x + b.length);
  if (from >= to) return;
  const std::uint8_t* row = r.target + static_cast<std::ptrdiff_t>(ty) * r.pitch;
  for (int at = from * 4; at < to * 4; at += 64) __builtin_prefetch(row + at, 1);
  __builtin_prefetch(row + to * 4 - 4, 1);
  const auto* image = reinterpret_cast<const std::uint8_t*>(r.pixels);
  const std::size_t begin = (a.at & ~RunCodedImage::kKinds) * 4u,
                    end = ((b.at & ~RunCodedImage::kKinds) + b.length) * 4u;
  for (std::size_t at = begin; at < end; at += 64) __builtin_prefetch(image + at);
}

template <RunCodedImage::Blend B, bool Faded = false>
[[gnu::always_inline]] inline void BlitRowsWith(const Rows& r) {
  for (int ty = r.y0; ty < std::min(r.y1, r.y0 + kRowsAhead); ++ty) Prefetch(r, ty);
  for (int ty = r.y0; ty < r.y1; ++ty) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(r.target + static_cast<std::ptrdiff_t>(ty) * r.pitch);
    const int sy = ty - r.y;
    if (ty + kRowsAhead < r.y1) Prefetch(r, ty + kRowsAhead);
    for (std::uint32_t k = r.rowRuns[sy], end = r.rowRuns[sy + 1]; k < end; ++k) {
      const RunCodedImage::Run run = r.runs[k];
      int from = r.x + run.x, to = from + run.length;
      const std::uint32_t* src = r.pixels + (run.at & ~RunCodedImage::kKinds);
      if (r.cutSideways) {
        if (from < r.x0) {
          src += r.x0 - from;
          from = r.x0;
        }
        if (to > r.x1) to = r.x1;
        if (from >= to) continue;
      }
      if constexpr (Faded)
        FadeRun(row + from, src, to - from, r.fade, r.keep);
      else if (run.at & RunCodedImage::kBlended)
        BlendRun<B>(row + from, src, to - from);
      else if (run.at & RunCodedImage::kSelected)
        SelectRun(row + from, src, to - from);
      else
        CopyRun(row + from, src, to - from);
    }
  }
}

Q_PROCESSOR_CLONES void BlitRowsCoded(const Rows& r) {
  BlitRowsWith<RunCodedImage::Blend::kCoded>(r);
}
Q_PROCESSOR_CLONES void BlitRowsPerPixel(const Rows& r) {
  BlitRowsWith<RunCodedImage::Blend::kPerPixel>(r);
}
Q_PROCESSOR_CLONES void BlitRowsFaded(const Rows& r) {
  BlitRowsWith<RunCodedImage::Blend::kPerPixel, true>(r);
}

// The format of the images coded for targets of `format`.
std::uint32_t ImageFormatFor(std::uint32_t format) {
  Uint32 r = 0, g = 0, b = 0, a = 0;
  Masks(format, r, g, b, a);
  return r == 0xFFu ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
}

// Blends an image of every alpha (and runs of random ones) over a ground of random bytes, once
// through SDL and once through the coded image, and compares the bytes.
bool SameAsSdl(std::uint32_t format, RunCodedImage::Blend blend, std::uint8_t fade = 255) {
  constexpr int kW = 256, kH = 4;
  const std::uint32_t imageFormat = ImageFormatFor(format);
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, imageFormat);
  SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
  SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
  bool same = false;
  if (image && want && got) {
    std::uint32_t seed = 0x9E3779B9u;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        auto* p = static_cast<std::uint32_t*>(image->pixels) + y * image->pitch / 4 + x;
        const std::uint32_t colour = next() >> 8;
        const std::uint32_t alpha = y == 0 ? x : (x / 16 % 3 == 0 ? 255 : next() >> 24);
        *p = alpha << 24 | colour;
        const std::uint32_t ground = next();
        static_cast<std::uint32_t*>(want->pixels)[y * want->pitch / 4 + x] = ground;
        static_cast<std::uint32_t*>(got->pixels)[y * got->pitch / 4 + x] = ground;
      }
    std::optional<RunCodedImage> coded = RunCodedImage::Code(*image, format, blend);
    bool drawn = false;
    if (blend == RunCodedImage::Blend::kCoded) {
      SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceRLE(image, 1);
      drawn = SDL_BlitSurface(image, nullptr, want, nullptr) == 0;
    } else if (SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(want)) {
      if (SDL_Texture* t =
              SDL_CreateTexture(renderer, imageFormat, SDL_TEXTUREACCESS_STATIC, kW, kH)) {
        SDL_UpdateTexture(t, nullptr, image->pixels, image->pitch);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(t, fade);
        drawn = SDL_RenderCopy(renderer, t, nullptr, nullptr) == 0;
        SDL_RenderFlush(renderer);
        SDL_DestroyTexture(t);
      }
      SDL_DestroyRenderer(renderer);
    }
    if (coded && drawn) {
      if (fade == 255)
        coded->Blit(*got, 0, 0, SDL_Rect{0, 0, kW, kH});
      else
        coded->BlitFaded(*got, 0, 0, SDL_Rect{0, 0, kW, kH}, fade);
      same = true;
      for (int y = 0; y < kH && same; ++y)
        same = std::memcmp(static_cast<std::uint8_t*>(want->pixels) + y * want->pitch,
                           static_cast<std::uint8_t*>(got->pixels) + y * got->pitch, kW * 4) == 0;
    }
  }
  SDL_FreeSurface(image);
  SDL_FreeSurface(want);
  SDL_FreeSurface(got);
  return same;
}

}  // namespace

bool RunCodedImage::CanCodeFor(std::uint32_t format) {
  Uint32 r = 0, g = 0, b = 0, a = 0;
  return Masks(format, r, g, b, a) && ByteChannel(r) && ByteChannel(g) && ByteChannel(b) &&
         (r | g | b) == 0x00FFFFFFu && (a == 0 || a == 0xFF000000u);
}

bool RunCodedImage::MatchesSdl(std::uint32_t format, Blend blend) {
  static std::mutex lock;
  static std::vector<std::pair<std::uint64_t, bool>> known;
  const std::uint64_t key = std::uint64_t{format} << 1 | (blend == Blend::kPerPixel ? 1u : 0u);
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& [k, same] : known)
    if (k == key) return same;
  const bool same = CanCodeFor(format) && SameAsSdl(format, blend);
  known.emplace_back(key, same);
  return same;
}

bool RunCodedImage::FadesLikeSdl(std::uint32_t format) {
  static std::mutex lock;
  static std::vector<std::pair<std::uint32_t, bool>> known;
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& [k, same] : known)
    if (k == format) return same;
  bool same = CanCodeFor(format);
  for (std::uint8_t fade : {1, 77, 128, 200, 254})
    same = same && SameAsSdl(format, Blend::kPerPixel, fade);
  known.emplace_back(format, same);
  return same;
}

std::optional<RunCodedImage> RunCodedImage::Code(const SDL_Surface& image, std::uint32_t format,
                                                 Blend blend) {
  if (!image.format || !image.pixels || image.format->BytesPerPixel != 4 || SDL_MUSTLOCK(&image))
    return std::nullopt;
  return Code(static_cast<const std::uint32_t*>(image.pixels), image.w, image.h, image.pitch,
              image.format->format, format, blend);
}

std::optional<RunCodedImage> RunCodedImage::Code(const std::uint32_t* pixels, int width, int height,
                                                 int pitch, std::uint32_t imageFormat,
                                                 std::uint32_t format, Blend blend) {
  Uint32 r = 0, g = 0, b = 0, a = 0, ir = 0, ig = 0, ib = 0, ia = 0;
  if (!pixels || !CanCodeFor(format) || !Masks(format, r, g, b, a) ||
      !Masks(imageFormat, ir, ig, ib, ia) || ir != r || ig != g || ib != b || ia != 0xFF000000u ||
      width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || pitch < width * 4 ||
      static_cast<std::uint64_t>(width) * height >= kSelected)
    return std::nullopt;
  RunCodedImage out;
  out.width_ = width;
  out.height_ = height;
  out.format_ = format;
  out.blend_ = blend;
  out.rowRuns_.reserve(static_cast<std::size_t>(height) + 1);
  for (int y = 0; y < height; ++y) {
    out.rowRuns_.push_back(static_cast<std::uint32_t>(out.runs_.size()));
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    // Long opaque runs are copied; everything else that is not a long stretch of nothing goes
    // into mixed runs, so that a line of text or a soft edge is a few runs, not dozens.
    auto alphaAt = [row](int i) { return row[i] >> 24; };
    auto runOf = [&](int i, auto same) {
      int j = i;
      while (j < width && same(alphaAt(j))) ++j;
      return j - i;
    };
    auto isClear = [](std::uint32_t a) { return a == 0; };
    auto isFull = [](std::uint32_t a) { return a == 255; };
    auto add = [&](int from, int to, bool mixed) {
      Run run;
      run.x = static_cast<std::uint16_t>(from);
      run.length = static_cast<std::uint16_t>(to - from);
      const bool blends = mixed && std::any_of(row + from, row + to, [](std::uint32_t p) {
                            return p >> 24 != 0 && p >> 24 != 255;
                          });
      run.at = static_cast<std::uint32_t>(out.pixels_.size()) | (blends  ? kBlended
                                                                 : mixed ? kSelected
                                                                         : 0);
      out.runs_.push_back(run);
      out.pixels_.insert(out.pixels_.end(), row + from, row + to);
    };
    int x = 0;
    int lastEnd = 0;  // past the row's last run so far; only transparent pixels lie between
    while (x < width) {
      if (alphaAt(x) == 0) {
        x += runOf(x, isClear);
        continue;
      }
      if (const int full = runOf(x, isFull); full >= kCopied) {
        add(x, x + full, false);
        x += full;
        lastEnd = x;
        continue;
      }
      int from = x;
      int end = x;  // past the last pixel that is not transparent
      while (x < width) {
        const std::uint32_t a = alphaAt(x);
        if (a == 0) {
          const int gap = runOf(x, isClear);
          if (gap >= kSkipped) break;
          x += gap;
        } else if (a == 255) {
          const int full = runOf(x, isFull);
          if (full >= kCopied) break;
          x += full;
          end = x;
        } else {
          ++x;
          end = x;
        }
      }
      // Whole blocks of eight, where the pixels around allow: single pixels at the end of a
      // run cost as much as the blocks. A mixed run may take in transparent pixels (left as
      // they are) and opaque ones (copied, as their own run would copy them).
      int extra = (8 - (end - from) % 8) % 8;
      if (extra > 0 && end < width && alphaAt(end) == 255) {
        end += extra;  // from the long opaque run that follows, which stays long enough
        extra = 0;
      }
      if (extra > 0) {
        const int forward = std::min(extra, width - end);  // at least kSkipped are transparent
        end += forward;
        extra -= forward;
      }
      if (extra > 0) {
        const int back = std::min(extra, from - lastEnd);
        from -= back;
        extra -= back;
      }
      if (extra > 0 && !out.runs_.empty() && out.rowRuns_.back() < out.runs_.size()) {
        // The end of the copied run just before gives its last pixels over.
        Run& copied = out.runs_.back();
        if (!(copied.at & kKinds) && copied.x + copied.length == from &&
            copied.length >= extra + kSkipped) {
          copied.length = static_cast<std::uint16_t>(copied.length - extra);
          from -= extra;
        }
      }
      add(from, end, true);
      x = std::max(x, end);
      lastEnd = end;
    }
  }
  out.rowRuns_.push_back(static_cast<std::uint32_t>(out.runs_.size()));
  out.runs_.shrink_to_fit();
  out.pixels_.shrink_to_fit();
  return out;
}

std::vector<std::uint32_t> RunCodedImage::Decode() const {
  std::vector<std::uint32_t> image(static_cast<std::size_t>(width_) * height_, 0);
  for (int y = 0; y < height_; ++y)
    for (std::uint32_t k = rowRuns_[y]; k < rowRuns_[y + 1]; ++k) {
      const Run& run = runs_[k];
      const std::uint32_t* from = pixels_.data() + (run.at & ~kKinds);
      std::uint32_t* to = image.data() + static_cast<std::ptrdiff_t>(y) * width_ + run.x;
      for (int i = 0; i < run.length; ++i) to[i] = from[i] >> 24 ? from[i] : 0;
    }
  return image;
}

std::size_t RunCodedImage::bytes() const {
  return rowRuns_.size() * sizeof(std::uint32_t) + runs_.size() * sizeof(Run) +
         pixels_.size() * sizeof(std::uint32_t);
}

void RunCodedImage::Blit(SDL_Surface& target, int x, int y, const SDL_Rect& clip) const {
  Draw(target, x, y, clip, 255);
}

void RunCodedImage::BlitFaded(SDL_Surface& target, int x, int y, const SDL_Rect& clip,
                              std::uint8_t alpha) const {
  if (blend_ == Blend::kPerPixel && alpha > 0) Draw(target, x, y, clip, alpha);
}

void RunCodedImage::Draw(SDL_Surface& target, int x, int y, const SDL_Rect& clip,
                         std::uint32_t fade) const {
  if (!target.pixels || !target.format || width_ <= 0) return;
  const SDL_Rect whole{0, 0, target.w, target.h}, area{x, y, width_, height_};
  SDL_Rect inside, cut;
  if (!SDL_IntersectRect(&clip, &whole, &inside) || !SDL_IntersectRect(&area, &inside, &cut))
    return;
  const bool lock = SDL_MUSTLOCK(&target);
  if (lock && SDL_LockSurface(&target) != 0) return;
  const bool cutSideways = cut.x > x || cut.x + cut.w < x + width_;
  Rows rows{static_cast<std::uint8_t*>(target.pixels),
            target.pitch,
            x,
            y,
            cut.x,
            cut.x + cut.w,
            cut.y,
            cut.y + cut.h,
            cutSideways,
            rowRuns_.data(),
            runs_.data(),
            pixels_.data()};
  if (fade < 255) {
    rows.fade = fade;
    rows.keep = target.format->Amask ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Onto a target without alpha SDL writes every pixel of the image, transparent ones too,
    // leaving 0 in the spare byte.
    if (!target.format->Amask)
      for (int ty = rows.y0; ty < rows.y1; ++ty) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows.target +
                                                     static_cast<std::ptrdiff_t>(ty) * rows.pitch);
        for (int tx = rows.x0; tx < rows.x1; ++tx) row[tx] &= 0x00FFFFFFu;
      }
    BlitRowsFaded(rows);
  } else if (blend_ == Blend::kCoded) {
    BlitRowsCoded(rows);
  } else {
    BlitRowsPerPixel(rows);
  }
  if (lock) SDL_UnlockSurface(&target);
}

}  // namespace q
