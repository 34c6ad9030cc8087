/*
 * Turns mark-up into styled runs: the parser appends the text before each '<' in the style in
 * force, then either consumes a valid tag or shows the '<' as text. Open colours, sizes and bold
 * depth live in a state the parser refers to, so a caller that passes its own can go on with the
 * next piece where the last one ended. Stripping joins the runs of the same parser and so agrees
 * with what is displayed. Escaping adds a mark after '<' that the parser tests before it looks for
 * a tag.
 */
#include "engine/text/rich_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace q::text {

namespace {

// U+200B ZERO WIDTH SPACE in UTF-8.
constexpr std::string_view kEscapeMark = "\xE2\x80\x8B";

struct NamedColor {
  std::string_view name;
  Color color;
};

// The array size must equal the number of entries: a spare slot would have an empty name, and
// ParseColor would then accept an empty value as a colour.
constexpr std::array<NamedColor, 26> kNamedColors{{
    {"aqua", {0x00, 0xFF, 0xFF, 0xFF}},      {"black", {0x00, 0x00, 0x00, 0xFF}},
    {"blue", {0x00, 0x00, 0xFF, 0xFF}},      {"brown", {0xA5, 0x2A, 0x2A, 0xFF}},
    {"cyan", {0x00, 0xFF, 0xFF, 0xFF}},      {"darkblue", {0x00, 0x00, 0xA0, 0xFF}},
    {"fuchsia", {0xFF, 0x00, 0xFF, 0xFF}},   {"green", {0x00, 0x80, 0x00, 0xFF}},
    {"grey", {0x80, 0x80, 0x80, 0xFF}},      {"gray", {0x80, 0x80, 0x80, 0xFF}},
    {"lightblue", {0xAD, 0xD8, 0xE6, 0xFF}}, {"lime", {0x00, 0xFF, 0x00, 0xFF}},
    {"magenta", {0xFF, 0x00, 0xFF, 0xFF}},   {"maroon", {0x80, 0x00, 0x00, 0xFF}},
    {"navy", {0x00, 0x00, 0x80, 0xFF}},      {"olive", {0x80, 0x80, 0x00, 0xFF}},
    {"orange", {0xFF, 0xA5, 0x00, 0xFF}},    {"purple", {0x80, 0x00, 0x80, 0xFF}},
    {"red", {0xFF, 0x00, 0x00, 0xFF}},       {"silver", {0xC0, 0xC0, 0xC0, 0xFF}},
    {"teal", {0x00, 0x80, 0x80, 0xFF}},      {"white", {0xFF, 0xFF, 0xFF, 0xFF}},
    {"yellow", {0xFF, 0xFF, 0x00, 0xFF}},    {"pink", {0xFF, 0xC0, 0xCB, 0xFF}},
    {"gold", {0xFF, 0xD7, 0x00, 0xFF}},      {"darkgreen", {0x00, 0x64, 0x00, 0xFF}},
}};

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Removes one pair of matching quotes; an unmatched quote makes the value malformed.
std::optional<std::string_view> Unquote(std::string_view value) {
  if (value.empty()) return value;
  const char first = value.front();
  if (first != '\'' && first != '"') {
    if (value.back() == '\'' || value.back() == '"') return std::nullopt;
    return value;
  }
  // A lone quote is its own first and last character, so the length is tested too; without that
  // the substr below would get a wrapped-around length.
  if (value.size() < 2 || value.back() != first) return std::nullopt;
  return value.substr(1, value.size() - 2);
}

std::optional<float> ParseSize(std::string_view value) {
  float size = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  // The whole value must be a number: "12px" stops at 'p' and is refused. from_chars also reads
  // "inf" and "nan", and a NaN would pass both range comparisons, hence the isfinite test.
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  if (!std::isfinite(size) || size <= 0.0F || size > kMaxTextSize) return std::nullopt;
  return size;
}

// Serves one Run call, which moves the runs out at its end. The state is changed in place through
// references, so it must outlive the parser.
class Parser {
 public:
  Parser(const TextStyle& base, RichTextState& state)
      : base_(base), colors_(state.colors), sizes_(state.sizes), boldDepth_(state.boldDepth) {}

  std::vector<TextRun> Run(std::string_view markup) {
    std::size_t i = 0;
    while (i < markup.size()) {
      const std::size_t open = markup.find('<', i);
      if (open == std::string_view::npos) {
        Append(markup.substr(i));
        break;
      }
      Append(markup.substr(i, open - i));
      // Tested before the search for '>', so that an escaped "<" cannot open a tag. The mark is
      // skipped together with the '<'; the text after it is scanned as usual.
      if (markup.substr(open + 1, kEscapeMark.size()) == kEscapeMark) {
        Append("<");
        i = open + 1 + kEscapeMark.size();
        continue;
      }
      // On failure only the '<' is consumed, so a real tag further on is still found: in "1 < 2
      // <b>x" the first '<' pairs with the only '>', " 2 <b" is no tag, and scanning resumes
      // behind that '<' and reaches "<b>".
      const std::size_t close = markup.find('>', open + 1);
      if (close != std::string_view::npos && ApplyTag(markup.substr(open + 1, close - open - 1))) {
        i = close + 1;
      } else {
        Append("<");
        i = open + 1;
      }
    }
    return std::move(runs_);
  }

 private:
  // Returns false with the state untouched when the tag is not valid; Run then shows it. Tag names
  // must match exactly, in lower case and without extra spaces.
  bool ApplyTag(std::string_view tag) {
    if (tag == "b") {
      ++boldDepth_;
      return true;
    }
    if (tag == "/b") {
      if (boldDepth_ == 0) return false;
      --boldDepth_;
      return true;
    }
    if (tag == "/color") {
      if (colors_.empty()) return false;
      colors_.pop_back();
      return true;
    }
    if (tag == "/size") {
      if (sizes_.empty()) return false;
      sizes_.pop_back();
      return true;
    }
    constexpr std::string_view kColor = "color=";
    constexpr std::string_view kSize = "size=";
    if (tag.starts_with(kColor)) {
      const auto value = Unquote(tag.substr(kColor.size()));
      const auto color = value ? ParseColor(*value) : std::nullopt;
      // A refused opener pushes nothing, so its closer ends the next outer colour, or is shown as
      // text when none is open.
      if (!color) return false;
      colors_.push_back(*color);
      return true;
    }
    if (tag.starts_with(kSize)) {
      const auto value = Unquote(tag.substr(kSize.size()));
      const auto size = value ? ParseSize(*value) : std::nullopt;
      if (!size) return false;
      sizes_.push_back(*size);
      return true;
    }
    return false;
  }

  TextStyle Current() const {
    TextStyle style = base_;
    if (!colors_.empty()) style.color = colors_.back();
    if (!sizes_.empty()) style.size = sizes_.back();
    if (boldDepth_ > 0) style.bold = true;
    return style;
  }

  void Append(std::string_view text) {
    if (text.empty()) return;
    const TextStyle style = Current();
    // Extending the last run when the style is the same keeps neighbours different: "a<b></b>c"
    // gives the single run "ac", since nothing was appended while bold was on.
    if (runs_.empty() || !(runs_.back().style == style)) runs_.push_back(TextRun{{}, style});
    runs_.back().text.append(text);
  }

  TextStyle base_;
  std::vector<Color>& colors_;
  std::vector<float>& sizes_;
  int& boldDepth_;
  std::vector<TextRun> runs_;
};

}  // namespace

std::optional<Color> ParseColor(std::string_view value) {
  if (value.starts_with('#')) {
    const std::string_view hex = value.substr(1);
    std::array<int, 8> d{};
    // Digits past the eighth are not looked at, because the switch refuses such lengths anyway.
    // Lengths 5 and 7 end there too.
    for (std::size_t i = 0; i < hex.size() && i < d.size(); ++i) {
      d[i] = HexDigit(hex[i]);
      if (d[i] < 0) return std::nullopt;
    }
    auto two = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 16 + d[i + 1]); };
    // A single digit stands for itself doubled: 'F' gives 15 * 17 = 255 and '8' gives 136, the
    // same as "88".
    auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(d[i] * 17); };
    switch (hex.size()) {
      case 3:
        return Color{one(0), one(1), one(2), 255};
      case 4:
        return Color{one(0), one(1), one(2), one(3)};
      case 6:
        return Color{two(0), two(2), two(4), 255};
      case 8:
        return Color{two(0), two(2), two(4), two(6)};
      default:
        return std::nullopt;
    }
  }
  for (const NamedColor& named : kNamedColors) {
    if (EqualsIgnoreCase(value, named.name)) return named.color;
  }
  return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base) {
  RichTextState state;
  return Parser(base, state).Run(markup);
}

std::vector<TextRun> ParseRichText(std::string_view markup, const TextStyle& base,
                                   RichTextState& state) {
  return Parser(base, state).Run(markup);
}

std::string StripRichText(std::string_view markup) {
  std::string plain;
  for (const TextRun& run : ParseRichText(markup, TextStyle{})) plain += run.text;
  return plain;
}

std::string EscapeForMarkup(std::string_view playerText) {
  std::string out;
  out.reserve(playerText.size() + playerText.size() / 8);
  for (char c : playerText) {
    out.push_back(c);
    if (c == '<') out.append(kEscapeMark);
  }
  return out;
}

}  // namespace q::text
