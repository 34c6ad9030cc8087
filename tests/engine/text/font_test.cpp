/*
 * Checks how font files and faces are picked, from an override string, an environment variable or
 * the default search, and how glyphs are measured. Most tests read the library from TestFonts(),
 * while the override tests open their own from the path of its regular face. Family names are
 * compared exactly, so the Noto Sans CJK collection must be installed.
 */
#include "engine/text/font.hpp"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_fonts.hpp"

namespace q::text {
namespace {

// Only digits after the last colon count as a face index; an empty or negative suffix, or a colon
// within the name, stays part of the path.
TEST(FontOverride, ParsesPathAndFaceIndex) {
  struct Case {
    std::string spec;
    std::optional<FontFace> face;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"/f/a.ttc", FontFace{"/f/a.ttc", 0}},
      {"/f/a.ttc:2", FontFace{"/f/a.ttc", 2}},
      {"/f/a.ttc:", FontFace{"/f/a.ttc:", 0}},
      {"/f/a:b.ttf", FontFace{"/f/a:b.ttf", 0}},
      {"/f/a.ttc:-1", FontFace{"/f/a.ttc:-1", 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFontOverride(c.spec), c.face) << c.spec;
}

std::string FamilyOf(FontLibrary& fonts, bool bold) {
  return TTF_FontFaceFamilyName(fonts.FaceAtSize(bold, 24));
}

TEST(FontLibrary, ChoosesTheSimplifiedChineseFaces) {
  std::string error;
  const auto files = FindChineseFont("", error);
  ASSERT_TRUE(files) << error;
  EXPECT_EQ(files->regular.index, 2);  // index 0 of the collection has the Japanese forms
  // The bold face is optional, so this must hold before the next line dereferences it.
  ASSERT_TRUE(files->bold);
  EXPECT_NE(files->bold->path, files->regular.path);

  FontLibrary& fonts = TestFonts();
  EXPECT_EQ(FamilyOf(fonts, false), "Noto Sans CJK SC");
  EXPECT_EQ(FamilyOf(fonts, true), "Noto Sans CJK SC");
  EXPECT_STREQ(TTF_FontFaceStyleName(fonts.FaceAtSize(true, 24)), "Bold");
}

TEST(FontLibrary, OverrideFromSettingOrEnvironment) {
  const std::string regular = TestFonts().files().regular.path;
  std::string error;
  auto japanese = FontLibrary::Open(error, regular + ":0");
  ASSERT_TRUE(japanese) << error;
  EXPECT_EQ(FamilyOf(*japanese, false), "Noto Sans CJK JP");
  EXPECT_EQ(FamilyOf(*japanese, true), "Noto Sans CJK JP");  // bold made by emboldening

  ASSERT_EQ(setenv(kFontEnvironmentVariable, (regular + ":0").c_str(), 1), 0);
  auto fromEnvironment = FontLibrary::Open(error);
  // The variable is process-wide, so it is removed before an assertion can leave the test early
  // and pass it on to later ones.
  unsetenv(kFontEnvironmentVariable);
  ASSERT_TRUE(fromEnvironment) << error;
  EXPECT_EQ(FamilyOf(*fromEnvironment, false), "Noto Sans CJK JP");
}

TEST(FontLibrary, MissingFontIsAnErrorNotACrash) {
  std::string error;
  EXPECT_EQ(FontLibrary::Open(error, "/nonexistent/font.ttc:2"), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttc"), std::string::npos) << error;
  // Cleared so that the last check cannot pass on the first failure's message.
  error.clear();
  const std::string regular = TestFonts().files().regular.path;
  // Here the file exists and only the face index is out of range.
  EXPECT_EQ(FontLibrary::Open(error, regular + ":99"), nullptr);
  EXPECT_FALSE(error.empty());
}

// One em is the font size, so a full-width character advances exactly 1.0 whatever the pixel size.
TEST(FontLibrary, MeasuresInEms) {
  FontLibrary& fonts = TestFonts();
  EXPECT_FLOAT_EQ(fonts.Advance(U'中', false), 1.0F);
  EXPECT_FLOAT_EQ(fonts.Advance(U'，', false), 1.0F);
  EXPECT_LT(fonts.Advance(U'i', false), fonts.Advance(U'W', false));
  EXPECT_GE(fonts.Advance(U'W', true), fonts.Advance(U'W', false));
  for (char32_t invisible : {U'\n', U'\r', U'\t', U'\u200B', U'\uFEFF'}) {
    EXPECT_EQ(fonts.Advance(invisible, false), 0.0F);
  }
  const LineMetrics line = fonts.Line(false);
  EXPECT_GT(line.ascent, 0.8F);
  EXPECT_GT(line.descent, 0.1F);
  EXPECT_LT(line.height(), 2.0F);
}

}  // namespace
}  // namespace q::text
