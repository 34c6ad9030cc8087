#pragma once
// An image with per-pixel alpha coded by runs for blitting onto one 32-bit target format: long
// stretches of fully transparent pixels are left out, long opaque runs are copied, and the rest
// goes into mixed runs blended eight pixels at a time with the arithmetic of the SDL blit it
// stands in for (transparent pixels keep what is below, opaque ones replace it); a mixed run
// with nothing between transparent and opaque only chooses between the two, at a third of the
// cost (the figures' pixel art is mostly such runs). What is drawn
// is what SDL would draw, bit for bit, at a fraction of the cost: the runs of a figure or a line
// of text are short, too short for a library call per run or a branch per pixel to pay.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SDL_Surface;
struct SDL_Rect;

namespace q {

class RunCodedImage {
 public:
  // The SDL blit whose pixels are reproduced.
  enum class Blend {
    // A surface blended with SDL_SetSurfaceRLE on: each channel d + ((s − d)·a >> 8), the pixel
    // then opaque (screen copies).
    kCoded,
    // A texture blended by the software renderer: each channel (s·a >> 8) + (d·(255 − a) >> 8),
    // alpha likewise with s = 255, opaque pixels copied (lines of text).
    kPerPixel,
  };

  // Whether images can be coded for a target of `format`: four bytes a pixel, the colours in
  // the three low bytes, alpha in the top one or none.
  static bool CanCodeFor(std::uint32_t format);
  // Whether this machine's SDL blends onto `format` as `blend` says, to the bit (SDL chooses its
  // blitters by processor and version); tried once per format on a small image of every alpha.
  static bool MatchesSdl(std::uint32_t format, Blend blend);

  // Codes an image of `imageFormat` (`format`'s colours with alpha in the top byte: ARGB8888 for
  // ARGB8888 or RGB888 targets, ABGR8888 for ABGR8888 or BGR888 ones) for targets of `format`.
  // Nothing when the formats do not fit.
  static std::optional<RunCodedImage> Code(const std::uint32_t* pixels, int width, int height,
                                           int pitch, std::uint32_t imageFormat,
                                           std::uint32_t format, Blend blend);
  static std::optional<RunCodedImage> Code(const SDL_Surface& image, std::uint32_t format,
                                           Blend blend = Blend::kCoded);

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t format() const { return format_; }
  // The coded size in bytes.
  std::size_t bytes() const;
  // The image again, row by row: its pixels where alpha is not 0, 0 elsewhere.
  std::vector<std::uint32_t> Decode() const;

  // Draws the image with its top-left at (x, y) onto `target` (of format()), inside `clip`.
  void Blit(SDL_Surface& target, int x, int y, const SDL_Rect& clip) const;

  // Whether this machine's software renderer draws a blended texture with an alpha below 255
  // onto `format` as BlitFaded does, to the bit: each alpha a becomes ⌊a·m/255⌋, each colour
  // ⌊c·a/255⌋ + ⌊d·(255 − a)/255⌋, alpha likewise with c = 255.
  static bool FadesLikeSdl(std::uint32_t format);
  // Blit with every pixel's alpha multiplied by `alpha` / 255 (a line of text fading), for
  // images coded with Blend::kPerPixel; `alpha` 255 is Blit.
  void BlitFaded(SDL_Surface& target, int x, int y, const SDL_Rect& clip, std::uint8_t alpha) const;

  // One run of a row, as the blitter reads it.
  struct Run {
    std::uint16_t x = 0;       // from the image's left edge
    std::uint16_t length = 0;  // pixels
    std::uint32_t at = 0;      // first pixel in pixels_, with the run's kind in the top bits
  };
  // A mixed run; a mixed run whose pixels are all transparent or opaque (no blending needed).
  static constexpr std::uint32_t kBlended = 0x80000000u;
  static constexpr std::uint32_t kSelected = 0x40000000u;
  static constexpr std::uint32_t kKinds = kBlended | kSelected;

 private:
  void Draw(SDL_Surface& target, int x, int y, const SDL_Rect& clip, std::uint32_t fade) const;

  int width_ = 0, height_ = 0;
  std::uint32_t format_ = 0;
  Blend blend_ = Blend::kCoded;
  std::vector<std::uint32_t> rowRuns_;  // row y's runs are runs_[rowRuns_[y] .. rowRuns_[y + 1])
  std::vector<Run> runs_;
  std::vector<std::uint32_t> pixels_;  // as given
};

}  // namespace q
