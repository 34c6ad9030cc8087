#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace q::text {

// One face of a font file (a .ttc holds several; Noto Sans CJK SC is index 2 of Debian's files).
struct FontFace {
  std::string path;
  long index = 0;
  friend bool operator==(const FontFace&, const FontFace&) = default;
};

struct FontFiles {
  FontFace regular;
  std::optional<FontFace> bold;  // absent: bold is drawn by emboldening the regular face
  std::string description;       // for logs, e.g. "Noto Sans CJK SC (fontconfig)"
};

// "path" or "path:index" (a suffix that is not a plain number stays part of the path);
// nullopt when empty.
std::optional<FontFace> ParseFontOverride(std::string_view value);

inline constexpr const char* kFontEnvironmentVariable = "QUENDRITH_FONT";

// Chooses the Chinese faces. A non-empty `overrideSpec` ("path[:index]", from a setting or the
// QUENDRITH_FONT variable) wins and is used for regular and bold. Otherwise fontconfig is asked,
// in order, for Noto Sans CJK SC (regular and bold), WenQuanYi Micro Hei, then any font that
// covers Simplified Chinese. On failure returns nullopt and a message for the player's log.
std::optional<FontFiles> FindChineseFont(std::string_view overrideSpec, std::string& error);

// Code points that take no space and draw nothing: line breaks, other control characters and
// zero-width format characters.
bool IsInvisible(char32_t cp);

// Vertical metrics of a face, in ems (multiply by the text size).
struct LineMetrics {
  float ascent = 0;   // above the baseline
  float descent = 0;  // below the baseline, positive
  float height() const { return ascent + descent; }
};

// What the layout needs to know about a font. Sizes are in ems so one answer serves every size.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual float Advance(char32_t cp, bool bold) = 0;
  virtual LineMetrics Line(bool bold) = 0;
};

// The game's Chinese font: one open TTF_Font per style whose size is switched when a glyph is
// rasterised at a new pixel size, so any size stays crisp while only one or two faces are open
// (each open face costs ~2.3 MB). Advances are cached per code point. Owns a TTF_Init reference.
class FontLibrary final : public TextMetrics {
 public:
  // Finds the font (FindChineseFont; an empty override reads QUENDRITH_FONT) and opens it.
  // Returns null and sets `error` when no usable font exists.
  static std::unique_ptr<FontLibrary> Open(std::string& error, std::string_view overrideSpec = {});
  static std::unique_ptr<FontLibrary> Open(const FontFiles& files, std::string& error);

  ~FontLibrary() override;
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  float Advance(char32_t cp, bool bold) override;
  LineMetrics Line(bool bold) override;

  // The face set to `pixelSize` (its em size in pixels), for rasterising; null if the bold face
  // could not be opened and the regular one failed too. Valid until the next call.
  TTF_Font* FaceAtSize(bool bold, int pixelSize);

  const FontFiles& files() const { return files_; }

 private:
  struct Face {
    TTF_Font* font = nullptr;
    int size = 0;
    std::vector<float> bmpAdvances;  // NaN = not measured yet
    std::unordered_map<char32_t, float> otherAdvances;
    LineMetrics line;
  };

  explicit FontLibrary(FontFiles files);
  Face* Get(bool bold);
  bool OpenFace(Face& face, const FontFace& source, bool embolden, std::string& error);
  TTF_Font* SetSize(Face& face, int pixelSize);

  FontFiles files_;
  Face regular_;
  Face bold_;
  bool boldTried_ = false;
};

}  // namespace q::text
