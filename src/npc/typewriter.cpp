/*
 * Cuts a page into the strings that the typewriter appends one by one.
 */
#include "npc/typewriter.hpp"

#include "engine/text/utf.hpp"

namespace q::dialog {

std::vector<std::string> TypewriterSteps(std::string_view page) {
  if (!page.empty() && page.back() == '\r') page.remove_suffix(1);
  std::vector<std::string> steps;
  // UTF-8 needs at least one byte per UTF-16 unit, so the byte count covers all steps.
  steps.reserve(page.size());
  for (std::size_t pos = 0; pos < page.size();) {
    const char32_t cp = text::NextCodePoint(page, pos);
    steps.push_back(text::Utf8FromCodePoint(cp));
    if (cp > 0xFFFF) steps.emplace_back();  // its second UTF-16 unit
  }
  return steps;
}

}  // namespace q::dialog
