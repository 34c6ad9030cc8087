/*
 * Finds a font with Simplified Chinese characters and serves glyph advances, line metrics and
 * sized SDL_ttf fonts from it. FontLibrary::Open() picks the files, starts SDL_ttf and opens the
 * regular face; the bold face waits until Get() is first asked for it. Measuring and drawing share
 * one TTF_Font per face, so each use sets its size through SetSize() first. Advances and line
 * metrics are stored as fractions of an em, to be multiplied by the pixel size.
 */
#include "engine/text/font.hpp"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace q::text {

namespace {

// Advances and vertical metrics are measured at this size and scaled: large enough that the
// rounding of hinted advances stays below 1% of an em.
constexpr int kMetricSize = 96;

// A few very common characters that any usable Simplified Chinese font must have.
constexpr char32_t kChineseProbe[] = {U'的', U'中', U'国', U'这', U'们', U'说', U'门'};

// Folds only A to Z, so the result does not depend on the locale and other UTF-8 bytes must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The weight is the one fontconfig found, which can differ from the one asked for.
struct Match {
  FontFace face;
  int weight = FC_WEIGHT_REGULAR;
};

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

bool CoversChinese(FcPattern* match) {
  // The character set stays owned by the pattern, so it is not freed here.
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  for (char32_t cp : kChineseProbe) {
    if (!FcCharSetHasChar(charset, cp)) return false;
  }
  return true;
}

// A font can carry several family names, often one per language, so they are tried until the index
// runs out.
bool HasFamily(FcPattern* match, std::string_view family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (EqualsIgnoreCase(reinterpret_cast<const char*>(value), family)) return true;
  }
  return false;
}

// Asks fontconfig for the best face for `family` (any family when empty) in Simplified Chinese.
// fontconfig always answers with something, so the answer is checked: the family must be the
// one asked for and the face must have Chinese characters.
std::optional<Match> MatchFont(std::string_view family, int weight) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  const std::string familyName(family);
  if (!family.empty()) {
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(familyName.c_str()));
  }
  FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  // FcFontMatch expects both substitutions to have run: first the configured rules, then defaults
  // for whatever is still unset.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  if (!family.empty() && !HasFamily(match.get(), family)) return std::nullopt;
  if (!CoversChinese(match.get())) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  Match found;
  // Copied, because the string belongs to match and is freed with it on return.
  found.face.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) {
    found.face.index = index;
  }
  // Without a weight in the answer the field keeps its regular default, so the face will not pass
  // as bold.
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &found.weight);
  return found;
}

std::optional<FontFiles> MatchFamily(std::string_view family, std::string_view label) {
  const auto regular = MatchFont(family, FC_WEIGHT_REGULAR);
  if (!regular) return std::nullopt;
  FontFiles files;
  files.regular = regular->face;
  files.description = std::string(label) + " (fontconfig)";
  const auto bold = MatchFont(family, FC_WEIGHT_BOLD);
  // fontconfig may answer a bold request with the regular face or a slightly heavier one. Only a
  // different face of at least demibold weight is taken; otherwise files.bold stays empty and
  // Get() thickens the regular face.
  if (bold && bold->weight >= FC_WEIGHT_DEMIBOLD && !(bold->face == regular->face)) {
    files.bold = bold->face;
  }
  return files;
}

}  // namespace

std::optional<FontFace> ParseFontOverride(std::string_view value) {
  if (value.empty()) return std::nullopt;
  FontFace face{std::string(value), 0};
  // The last colon is used, so a path may contain others: "/f/a.ttc:2" gives face 2 of /f/a.ttc,
  // while "/f/a:b.ttc" stays a whole path with index 0.
  const std::size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return face;
  const std::string_view digits = value.substr(colon + 1);
  long index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The first digit is checked because from_chars would accept a minus sign. An index too large
  // for long is an error too, and the whole text is then taken as the path.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc{} ||
      end != digits.data() + digits.size()) {
    return face;
  }
  face.path = std::string(value.substr(0, colon));
  face.index = index;
  return face;
}

std::optional<FontFiles> FindChineseFont(std::string_view overrideSpec, std::string& error) {
  if (!overrideSpec.empty()) {
    // The dereference holds because ParseFontOverride() returns nullopt only for empty text.
    // Whether the file exists shows only when OpenFace() opens it.
    const FontFace face = *ParseFontOverride(overrideSpec);
    return FontFiles{face, std::nullopt, face.path + " (override)"};
  }
  if (auto files = MatchFamily("Noto Sans CJK SC", "Noto Sans CJK SC")) return files;
  if (auto files = MatchFamily("WenQuanYi Micro Hei", "WenQuanYi Micro Hei")) return files;
  if (auto files = MatchFamily("", "Simplified Chinese font")) return files;
  error = "No Chinese font found: install fonts-noto-cjk or fonts-wqy-microhei, or set " +
          std::string(kFontEnvironmentVariable) + "=/path/to/font.ttc[:index]";
  return std::nullopt;
}

// Covers control characters (tab and newline among them), zero-width and direction marks, line
// separators and the byte order mark. Advance() gives these width 0 without asking the font.
bool IsInvisible(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

std::unique_ptr<FontLibrary> FontLibrary::Open(std::string& error, std::string_view overrideSpec) {
  std::string spec(overrideSpec);
  // The argument wins over the environment variable; if both are empty, fontconfig is searched.
  if (spec.empty()) {
    if (const char* env = std::getenv(kFontEnvironmentVariable)) spec = env;
  }
  const auto files = FindChineseFont(spec, error);
  if (!files) return nullptr;
  return Open(*files, error);
}

std::unique_ptr<FontLibrary> FontLibrary::Open(const FontFiles& files, std::string& error) {
  if (TTF_Init() != 0) {
    error = std::string("Cannot start the font renderer: ") + TTF_GetError();
    return nullptr;
  }
  // From here the destructor balances TTF_Init(), also when OpenFace() fails and the library is
  // dropped.
  std::unique_ptr<FontLibrary> library(new FontLibrary(files));
  if (!library->OpenFace(library->regular_, files.regular, false, error)) return nullptr;
  return library;
}

FontLibrary::FontLibrary(FontFiles files) : files_(std::move(files)) {}

FontLibrary::~FontLibrary() {
  // Fonts have to be closed before TTF_Quit() shuts the library down.
  if (bold_.font) TTF_CloseFont(bold_.font);
  if (regular_.font) TTF_CloseFont(regular_.font);
  TTF_Quit();
}

bool FontLibrary::OpenFace(Face& face, const FontFace& source, bool embolden, std::string& error) {
  face.font = TTF_OpenFontIndex(source.path.c_str(), kMetricSize, source.index);
  if (!face.font) {
    error = "Cannot open font " + source.path + " face " + std::to_string(source.index) + ": " +
            TTF_GetError();
    return false;
  }
  if (embolden) TTF_SetFontStyle(face.font, TTF_STYLE_BOLD);
  face.size = kMetricSize;
  face.line.ascent = static_cast<float>(TTF_FontAscent(face.font)) / kMetricSize;
  // SDL_ttf gives the descent as a negative number below the baseline; it is stored positive, so
  // -24 at size 96 becomes 0.25.
  face.line.descent = static_cast<float>(-TTF_FontDescent(face.font)) / kMetricSize;
  // NaN marks a character not measured yet; 0 could not, being a valid advance.
  face.bmpAdvances.assign(0x10000, std::numeric_limits<float>::quiet_NaN());
  return true;
}

FontLibrary::Face* FontLibrary::Get(bool bold) {
  if (!bold) return &regular_;
  if (!boldTried_) {
    // Set before the attempt, so a failure is not repeated on each call. The order is the real
    // bold file, the regular file thickened, then the plain regular face.
    boldTried_ = true;
    std::string ignored;
    if (!(files_.bold && OpenFace(bold_, *files_.bold, false, ignored))) {
      OpenFace(bold_, files_.regular, true, ignored);
    }
  }
  return bold_.font ? &bold_ : &regular_;
}

TTF_Font* FontLibrary::SetSize(Face& face, int pixelSize) {
  if (face.size != pixelSize) {
    // On failure face.size keeps its old value, so the next call tries again.
    if (TTF_SetFontSize(face.font, pixelSize) != 0) return nullptr;
    face.size = pixelSize;
  }
  return face.font;
}

// The returned font is shared: a later call with another size, or an Advance() that has to
// measure, resizes it. Finish using it before then.
TTF_Font* FontLibrary::FaceAtSize(bool bold, int pixelSize) {
  return SetSize(*Get(bold), pixelSize);
}

float FontLibrary::Advance(char32_t cp, bool bold) {
  if (IsInvisible(cp)) return 0.0F;
  Face& face = *Get(bold);
  float* cached = nullptr;
  // Characters below 0x10000 index a flat table; the rarer ones above it go into a map.
  if (cp < 0x10000) {
    cached = &face.bmpAdvances[cp];
    if (!std::isnan(*cached)) return *cached;
  } else if (auto it = face.otherAdvances.find(cp); it != face.otherAdvances.end()) {
    return it->second;
  }
  int advance = 0;
  TTF_Font* font = SetSize(face, kMetricSize);
  if (!font || TTF_GlyphMetrics32(font, cp, nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
    // A failed measurement is cached as 0 like any other result, so it is not tried again.
    advance = 0;
  }
  // An advance of 48 pixels at size 96 is stored as 0.5.
  const float em = static_cast<float>(advance) / kMetricSize;
  if (cached) {
    *cached = em;
  } else {
    face.otherAdvances.emplace(cp, em);
  }
  return em;
}

LineMetrics FontLibrary::Line(bool bold) {
  return Get(bold)->line;
}

}  // namespace q::text
