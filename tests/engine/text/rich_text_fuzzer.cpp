// Feeds arbitrary bytes to the UTF-8 reader and the rich-text mark-up parser, and checks the
// promises their headers make: decoding always advances and resynchronises, the UTF-16 views
// agree with the decoded text, the runs of a parse spell the stripped text in differing
// styles, and escaped player text shows exactly as typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text/rich_text.hpp"
#include "engine/text/utf.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::size_t Units(std::u32string_view cps) {
  std::size_t n = 0;
  for (char32_t cp : cps) n += cp > 0xFFFF ? 2 : 1;
  return n;
}

void FuzzUtf8(std::string_view bytes) {
  std::u32string decoded;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t before = pos;
    decoded.push_back(q::text::NextCodePoint(bytes, pos));
    Check(pos > before && pos <= bytes.size());
  }
  Check(decoded == q::text::DecodeUtf8(bytes));
  // What comes out is valid UTF-8 that decodes back to the same code points.
  const std::string clean = q::text::EncodeUtf8(decoded);
  Check(q::text::DecodeUtf8(clean) == decoded);
  Check(q::text::EncodeUtf8(q::text::DecodeUtf8(clean)) == clean);

  const std::size_t units = q::text::Utf16Length(bytes);
  Check(units == Units(decoded));
  Check(q::text::Utf16Length(clean) == units);
  Check(q::text::Utf16CharAt(bytes, units).empty());
  Check(q::text::Utf16Prefix(bytes, units) == clean);
  const std::string half = q::text::Utf16Prefix(bytes, units / 2);
  Check(clean.compare(0, half.size(), half) == 0);
  // Each unit looked up on its own rebuilds the text; quadratic, so on short inputs only.
  if (units <= 256) {
    std::string rebuilt;
    for (std::size_t i = 0; i < units; ++i) rebuilt += q::text::Utf16CharAt(bytes, i);
    Check(rebuilt == clean);
  }
}

void FuzzRichText(std::string_view markup) {
  const q::text::TextStyle base;
  const auto runs = q::text::ParseRichText(markup, base);
  std::string shown;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& r = runs[i];
    Check(r.style.size > 0 && r.style.size <= q::text::kMaxTextSize);
    if (i > 0) Check(!(runs[i - 1].style == r.style));
    shown += r.text;
  }
  Check(shown == q::text::StripRichText(markup));
  (void)q::text::ParseColor(markup);

  // Player text pasted into mark-up, even inside open tags, shows exactly as typed.
  const std::string typed = q::text::EncodeUtf8(q::text::DecodeUtf8(markup));
  const std::string escaped = q::text::EscapeForMarkup(typed);
  Check(q::text::StripRichText(escaped) == typed);
  Check(q::text::StripRichText("<b><color=red>" + escaped + "</color></b>") == typed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzUtf8(input);
  FuzzRichText(input);
  return 0;
}
