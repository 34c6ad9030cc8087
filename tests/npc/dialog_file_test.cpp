// Dialogue files: the cut into pages, the refusal of anything but CR LF line ends, and the
// typewriter's steps by UTF-16 unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/log.hpp"
#include "npc/dialog_file.hpp"
#include "npc/typewriter.hpp"

namespace q {
namespace {

using Pages = std::vector<std::string>;

TEST(DialogFile, CutsAtLineFeedsOnlyKeepingEveryPieceAndItsCarriageReturn) {
  struct Case {
    std::string text;
    Pages pages;
  };
  for (const Case& c : {
           Case{"A\r\n你好\r\nB\r\n好的\r\n", {"A\r", "你好\r", "B\r", "好的\r", ""}},
           Case{"A\r\n你好", {"A\r", "你好"}},
           Case{"A\r\n\r\n\r\n", {"A\r", "\r", "\r", ""}},
           Case{"", {""}},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dialog::CutPages(c.text), c.pages);
  }
}

TEST(DialogFile, RefusesBareLineFeedsAndBrokenUtf8) {
  struct Case {
    std::string text;
    std::string problem;  // a part of the message; "" when accepted
  };
  for (const Case& c : {
           Case{"A\r\n你好\r\nB\r\n好的\r\n", ""}, Case{"A\r\n你好", ""}, Case{"", ""},
           Case{"孤零零的\r回车\r\n", ""},  // a CR alone is just a character of the page
           Case{"A\n你好\r\n", "line 1 ends in a bare line feed"},
           Case{"A\r\n你好\r\nB\n好的\r\n", "line 3 ends in a bare line feed"},
           Case{"\n", "line 1"}, Case{"A\r\n\xE4\xBD\r\n", "not valid UTF-8"},  // a cut sequence
           Case{"A\r\n\xC0\xAF\r\n", "not valid UTF-8"},                        // an overlong one
       }) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto file = dialog::Read("dialogs/test.txt", c.text, error);
    if (c.problem.empty()) {
      ASSERT_NE(file, nullptr) << error;
      EXPECT_EQ(file->text, c.text);
      EXPECT_EQ(file->path, "dialogs/test.txt");
    } else {
      EXPECT_EQ(file, nullptr);
      EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
  }
}

TEST(DialogFile, MissingFileLoadsAsNoFileWithAnError) {
  Log::SetQuiet(true);
  std::vector<std::string> errors;
  const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  EXPECT_EQ(dialog::Load("dialogs/no_such_file.txt"), nullptr);
  Log::RemoveSink(sink);
  Log::SetQuiet(false);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("dialogs/no_such_file.txt"), std::string::npos);
}

// One step per UTF-16 unit; a character outside the BMP comes whole at its first unit.
TEST(Typewriter, StepsByUtf16UnitWithoutCuttingACharacter) {
  struct Case {
    std::string page;
    Pages steps;
  };
  for (const Case& c : {
           Case{"你好\r", {"你", "好"}},
           Case{"\xF0\xA0\x80\x80好\r", {"\xF0\xA0\x80\x80", "", "好"}},  // U+20000 first
           Case{"好\xF0\x9F\x98\x80\r", {"好", "\xF0\x9F\x98\x80", ""}},  // an emoji last
           Case{"ab", {"a", "b"}},  // a last page without its line end is typed whole
           Case{"\r", {}},
           Case{"", {}},
       }) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(dialog::TypewriterSteps(c.page), c.steps);
  }
}

}  // namespace
}  // namespace q
