/*
 * Checks that a layout grown and trimmed piece by piece equals the one made from the whole text at
 * once. A small log model keeps its text and the lengths of its entries beside an
 * IncrementalLayout, and each edit changes both, after which a fresh layout of the text is
 * compared line by line. Further tests cover edits that are declined, which must leave the layout
 * as it was, and the line keys and glyph storage over many appends and drops.
 */
#include "engine/text/incremental_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/line_breaking.hpp"
#include "engine/text/utf.hpp"

namespace q::text {
namespace {

class FakeMetrics final : public TextMetrics {
 public:
  float Advance(char32_t cp, bool bold) override {
    if (IsInvisible(cp)) return 0;
    return (IsBreakableWide(cp) ? 1.0F : 0.5F) + (bold ? 0.1F : 0);
  }
  LineMetrics Line(bool bold) override {
    return bold ? LineMetrics{0.9F, 0.25F} : LineMetrics{0.8F, 0.2F};
  }
};

const TextStyle kBase{Color{}, 10.0F, false};

// The layout the whole text gets, compared line by line and glyph by glyph.
void ExpectSameAsWhole(const TextLayout& got, std::string_view text, bool rich,
                       const LayoutOptions& options, const std::string& what) {
  FakeMetrics metrics;
  std::vector<TextRun> plain;
  if (!text.empty()) plain.push_back({std::string(text), kBase});
  const TextLayout want =
      rich ? LayoutRichText(text, kBase, metrics, options) : LayoutText(plain, metrics, options);
  // The loop below indexes got.lines by want's count, so a mismatch has to stop here. ASSERT
  // leaves just this helper; the calling test goes on.
  ASSERT_EQ(got.lines.size(), want.lines.size()) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3) << what;
  for (std::size_t i = 0; i < want.lines.size(); ++i) {
    const TextLine &g = got.lines[i], &w = want.lines[i];
    ASSERT_EQ(g.glyphCount, w.glyphCount) << what << " line " << i;
    EXPECT_EQ(g.paragraphStart, w.paragraphStart) << what << " line " << i;
    EXPECT_NEAR(g.y, w.y, 1e-3) << what << " line " << i;
    EXPECT_NEAR(g.baseline, w.baseline, 1e-3) << what << " line " << i;
    EXPECT_NEAR(g.height, w.height, 1e-3) << what << " line " << i;
    EXPECT_FLOAT_EQ(g.x, w.x) << what << " line " << i;
    EXPECT_FLOAT_EQ(g.width, w.width) << what << " line " << i;
    // Each layout resolves its own line to glyphs, because after drops the same line may sit at a
    // different place in the two glyph arrays.
    auto gg = got.LineGlyphs(g);
    auto wg = want.LineGlyphs(w);
    for (std::size_t k = 0; k < wg.size(); ++k) {
      EXPECT_EQ(gg[k].codePoint, wg[k].codePoint) << what << " line " << i;
      EXPECT_FLOAT_EQ(gg[k].x, wg[k].x) << what << " line " << i;
      EXPECT_EQ(gg[k].color, wg[k].color) << what << " line " << i;
      EXPECT_EQ(gg[k].size, wg[k].size) << what << " line " << i;
      EXPECT_EQ(gg[k].bold, wg[k].bold) << what << " line " << i;
    }
  }
}

// A log kept as the feed and the chat keep theirs: entries that each start with a line break,
// the newest kept, a repeated one counted at its end.
struct Log {
  std::string text;
  // Byte lengths of the entries, oldest first. The head is not counted, so whatever text.size()
  // exceeds their sum by is the head.
  std::vector<std::size_t> entries;
  IncrementalLayout layout;
  FakeMetrics metrics;
  bool rich = true;
  LayoutOptions options;

  void Start(std::string head) {
    text = std::move(head);
    layout.Reset(text, rich, kBase, options, metrics);
  }
  void Append(const std::string& entry) {
    const std::size_t unchanged = text.size();
    text += entry;
    entries.push_back(entry.size());
    ASSERT_TRUE(layout.Update(text, unchanged));
  }
  // Leaves entries alone, so the caller corrects entries.back() itself. With bytes at 0 it adds to
  // the last entry without starting a new one.
  void ReplaceEnd(std::size_t bytes, const std::string& with) {
    text.resize(text.size() - bytes);
    const std::size_t unchanged = text.size();
    text += with;
    ASSERT_TRUE(layout.Update(text, unchanged));
  }
  // The oldest entry goes (with the head before it, if any); false when the layout had to be
  // made whole for it.
  bool DropOldest() {
    std::size_t kept = 0;
    for (std::size_t e : entries) kept += e;
    // With a head of 15 bytes and entries of 20 and 30, the text has 65, kept is 50, and 65 - 50 +
    // 20 = 35 bytes go.
    const std::size_t bytes = text.size() - kept + entries.front();
    // DropFront is given the text as it was before the cut, so the erase comes after it.
    const bool piecewise = layout.DropFront(text, bytes);
    text.erase(0, bytes);
    entries.erase(entries.begin());
    if (!piecewise) layout.Reset(text, rich, kBase, options, metrics);
    return piecewise;
  }
};

TEST(IncrementalLayout, AppendsReplacedEndsAndDroppedStartsLayOutAsTheWholeText) {
  struct Case {
    const char* name;
    bool rich;
    LayoutOptions options;
    std::string head;
  };
  const Case cases[] = {
      {"feed, wrapped", true, {.maxWidth = 60}, "欢迎来到<color=gold>江湖</color>"},
      {"chat, leading break", true, {.maxWidth = 45}, ""},
      {"plain, unwrapped", false, {}, "<b>not mark-up"},
      {"centred and wrapped", true, {.maxWidth = 70, .horizontal = HorizontalAlign::kCenter}, "头"},
      // Every entry is green, bold and small until the head goes.
      {"tags left open", true, {.maxWidth = 60}, "<size=14><color=#00FF00><b>绿"},
  };
  for (const Case& c : cases) {
    Log log;
    log.rich = c.rich;
    log.options = c.options;
    log.Start(c.head);
    ExpectSameAsWhole(log.layout.layout(), log.text, c.rich, c.options, c.name);
    for (int i = 0; i < 40; ++i) {
      std::string entry = "\n[系]第" + std::to_string(i) + "行";
      if (i % 3 == 0) entry += "<color=#FF8A70>获得铜钱×" + std::to_string(i * 7) + "</color>";
      if (i % 5 == 0) entry += "\n";                                     // an empty line after it
      // Fifteen bold characters come to 165 px at size 10, more than any wrap width in the cases.
      if (i % 7 == 0) entry += "<b>一二三四五六七八九十一二三四五</b>";  // wraps
      log.Append(entry);
      ExpectSameAsWhole(log.layout.layout(), log.text, c.rich, c.options,
                        std::string(c.name) + " append " + std::to_string(i));
      if (i % 4 == 1) {
        log.ReplaceEnd(0, "（×2）");
        log.ReplaceEnd(std::string("（×2）").size(), "（×3）");
        // Both counts are 9 bytes long in UTF-8 and the second took the first one's place, so the
        // entry grows by 9 once.
        log.entries.back() += std::string("（×3）").size();
        ExpectSameAsWhole(log.layout.layout(), log.text, c.rich, c.options,
                          std::string(c.name) + " count " + std::to_string(i));
      }
      if (log.entries.size() > 12) {
        // Only a head without a line break of its own (the feed's welcome) cannot go piecewise.
        const bool withHead = i == 12 && !c.head.empty();
        // The thirteenth entry comes at i = 12, so drops start there, entry 0 leaving with the
        // head, and twelve entries stay after each.
        EXPECT_EQ(log.DropOldest(), !withHead) << c.name << " drop " << i;
        ExpectSameAsWhole(log.layout.layout(), log.text, c.rich, c.options,
                          std::string(c.name) + " drop " + std::to_string(i));
      }
    }
  }
}

TEST(IncrementalLayout, DeclinesWhatItCannotDoPiecewise) {
  FakeMetrics metrics;
  auto made = [&](const std::string& text, LayoutOptions options = {.maxWidth = 50}) {
    IncrementalLayout l;
    l.Reset(text, true, kBase, options, metrics);
    return l;
  };
  const std::string text = "\n<color=red>甲\n乙</color>\n丙\n丁";
  IncrementalLayout l = made(text);
  EXPECT_FALSE(l.DropFront(text, 5)) << "not at a line break";
  EXPECT_FALSE(l.DropFront(text, text.find("\n乙") + 1)) << "a colour left open";
  EXPECT_FALSE(l.DropFront(text, text.size())) << "the last paragraph";
  EXPECT_FALSE(l.Update(text + "x", text.find("丙"))) << "a change before the last paragraph";
  EXPECT_FALSE(made(text, {.boxHeight = 90, .vertical = VerticalAlign::kBottom})
                   .Update(text + "x", text.size()))
      << "bottom aligned: every line moves";
  EXPECT_FALSE(made(text, {.horizontal = HorizontalAlign::kRight}).Update(text + "x", text.size()))
      << "right aligned without a wrap width: every line moves with the widest";
  // Where it declines nothing has changed.
  ExpectSameAsWhole(l.layout(), text, true, {.maxWidth = 50}, "declined");
  // Byte 27, just before the line break that follows the closing colour tag, so no style carries
  // over and the rest starts with a line break.
  EXPECT_TRUE(l.DropFront(text, text.find("\n丙")));
  ExpectSameAsWhole(l.layout(), text.substr(text.find("\n丙")), true, {.maxWidth = 50}, "dropped");
}

TEST(IncrementalLayout, LinesThatStayKeepTheirKeysAndDroppedGlyphsAreReclaimed) {
  Log log;
  log.options = {.maxWidth = 100};
  log.Start("");
  for (int i = 0; i < 10; ++i) log.Append("\n第" + std::to_string(i) + "行");
  std::vector<std::uint64_t> before;
  for (const TextLine& line : log.layout.layout().lines) before.push_back(line.key);
  const std::uint64_t id = log.layout.layout().id;
  log.Append("\n新的一行");
  const auto& lines = log.layout.layout().lines;
  ASSERT_EQ(lines.size(), before.size() + 1);
  // A new line leaves the others as they were.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(lines[i].key, before[i]) << i;
  EXPECT_NE(log.layout.layout().id, id);
  // Text run on in the last line lays that line out again.
  const std::uint64_t last = lines.back().key;
  log.ReplaceEnd(0, "还有");
  log.entries.back() += std::string("还有").size();
  EXPECT_NE(log.layout.layout().lines.back().key, last);
  EXPECT_EQ(log.layout.layout().lines[before.size() - 1].key, before.back());
  for (int i = 0; i < 500; ++i) {
    log.Append("\n又一行" + std::to_string(i));
    // ASSERT matters here: a drop that fell back to Reset would lay everything out anew, and the
    // storage check below would no longer measure reclaiming.
    ASSERT_TRUE(log.DropOldest());
  }
  std::size_t held = 0;
  for (const TextLine& line : log.layout.layout().lines) held += line.glyphCount;
  // Eleven entries of six glyphs are left, so held is 66 and the bound 148. The 500 appends alone
  // placed 2,890 glyphs, so storage that was never reclaimed would exceed it.
  EXPECT_LE(log.layout.layout().glyphs.size(), 2 * held + 16);
  ExpectSameAsWhole(log.layout.layout(), log.text, true, log.options, "after 500 drops");
}

}  // namespace
}  // namespace q::text
