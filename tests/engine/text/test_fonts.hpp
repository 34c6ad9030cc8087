#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/text/font.hpp"

namespace q::text {

// The machine's Chinese font, found the way the game finds it; opened once per test program.
inline FontLibrary& TestFonts() {
  static std::unique_ptr<FontLibrary> fonts = [] {
    std::string error;
    auto opened = FontLibrary::Open(error, "");
    if (!opened) ADD_FAILURE() << error;
    return opened;
  }();
  if (!fonts) throw std::runtime_error("no Chinese font");
  return *fonts;
}

}  // namespace q::text
