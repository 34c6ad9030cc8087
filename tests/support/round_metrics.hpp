#pragma once
// Text metrics with round numbers for tests that lay out text without the real font: CJK one
// em wide, everything else half an em; a line is exactly one em high.
#include "engine/text/font.hpp"
#include "engine/text/line_breaking.hpp"

namespace q::testing {

class RoundMetrics final : public text::TextMetrics {
 public:
  float Advance(char32_t cp, bool /*bold*/) override {
    return text::IsBreakableWide(cp) ? 1.0f : 0.5f;
  }
  text::LineMetrics Line(bool /*bold*/) override { return {0.8f, 0.2f}; }
};

}  // namespace q::testing
