// Canvas scaling, rect transforms and the text layout cache.
#include <cmath>

#include "ui_test_support.hpp"

namespace q::testing {
namespace {

// Compares the four fields one by one to within a thousandth. EXPECT rather than ASSERT lets a
// single run report each field that is off, and `what` tells which table row or step produced the
// rect.
void ExpectRect(const Rect& r, Rect want, const std::string& what) {
  EXPECT_NEAR(r.x, want.x, 1e-3) << what;
  EXPECT_NEAR(r.y, want.y, 1e-3) << what;
  EXPECT_NEAR(r.w, want.w, 1e-3) << what;
  EXPECT_NEAR(r.h, want.h, 1e-3) << what;
}

class LayoutTest : public UiTest {};

// The expected scale is the geometric mean of the two ratios to 1920×1080, sqrt(w/1920 × h/1080).
// At 960×1080 that is sqrt(0.5 × 1) = 0.7071; at 1080×1920 the ratios 0.5625 and 1.7778 cancel out
// to 1.
TEST_F(LayoutTest, CanvasScaleWeighsWidthAndHeightEqually) {
  struct Case {
    int w, h;
    float scale;
  };
  const Case cases[] = {
      {1920, 1080, 1.f},        {1280, 720, 2.f / 3},
      {3840, 2160, 2.f},        {2400, 1080, 1.1180340f},  // sqrt(1.25 * 1)
      {1080, 1920, 1.f},                                   // sqrt(0.5625 * 1.7778)
      {960, 1080, 0.70710677f},
  };
  GameObject& root = ui::MakeCanvas("UI");
  auto& canvas = *root.GetComponent<Canvas>();
  for (const Case& c : cases) {
    // The screen size is changed under an existing canvas and no frame is run before the checks,
    // so the scale has to come from the current input, not from a value stored when the canvas was
    // made.
    engine.input().screenWidth = c.w;
    engine.input().screenHeight = c.h;
    EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h;
    // The size in canvas units must multiply back to the screen: 2400×1080 at 1.118 gives about
    // 2146.6×966 units. The tolerance is wider here because the products run into the thousands,
    // where single precision is coarser.
    Vec2 size = canvas.size();
    EXPECT_NEAR(size.x * canvas.scaleFactor(), static_cast<float>(c.w), 1e-2);
    EXPECT_NEAR(size.y * canvas.scaleFactor(), static_cast<float>(c.h), 1e-2);
    ExpectRect(root.GetComponent<RectTransform>()->screenRect(),
               {0, 0, static_cast<float>(c.w), static_cast<float>(c.h)}, "canvas on screen");
  }
}

// On each axis the size is the distance between the anchors plus the size delta, and the pivot
// lies at the anchored position measured from the anchors. The brace-written places list lower
// anchor, upper anchor, pivot, anchored position, size delta.
TEST_F(LayoutTest, AnchorsPivotAndSizePlaceTheRectInItsParent) {
  struct Case {
    const char* what;
    ui::Place place;
    Rect want;  // canvas units on a 1920×1080 canvas
  };
  // `At` uses its anchor as the pivot too: for the top-left corner the pivot is at (20, 1080 - 20)
  // and the rect hangs 80 below it, so y is 980. `Fill` takes left, bottom, right, top: 1920 - 10
  // - 30 = 1880 wide, 1080 - 20 - 40 = 1020 high. The stretched row is 1920 - 100 = 1820 wide
  // around x 960, so it starts at 50.
  const Case cases[] = {
      {"centred", ui::Place::Center({0, 0}, {200, 100}), {860, 490, 200, 100}},
      {"moved from the centre", ui::Place::Center({100, -40}, {200, 100}), {960, 450, 200, 100}},
      {"top-left corner", ui::Place::At({0, 1}, {20, -20}, {300, 80}), {20, 980, 300, 80}},
      {"bottom-right corner", ui::Place::At({1, 0}, {-10, 10}, {50, 60}), {1860, 10, 50, 60}},
      {"filled with margins", ui::Place::Fill(10, 20, 30, 40), {10, 20, 1880, 1020}},
      {"left half", {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}}, {0, 0, 960, 1080}},
      {"stretched across, fixed height",
       {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-100, 50}},
       {50, 515, 1820, 50}},
      {"pivot at the right edge",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {200, 100}},
       {760, 490, 200, 100}},
  };
  GameObject& root = ui::MakeCanvas("UI");
  for (const Case& c : cases) {
    // The objects pile up under one root. A rect depends on its parent and its own place, so the
    // siblings made by earlier rows must not shift it.
    GameObject& obj = ui::MakeObject(root, c.what, c.place);
    ExpectRect(obj.GetComponent<RectTransform>()->canvasRect(), c.want, c.what);
  }
}

// 1280×720 gives a scale of 2/3 with the canvas still 1920×1080 units. The box starts at 960 - 150
// = 810 and 540 - 75 = 465 units, which become 540 and 310 pixels.
TEST_F(LayoutTest, ScreenRectsFollowTheCanvasScale) {
  engine.input().screenWidth = 1280;
  engine.input().screenHeight = 720;
  GameObject& root = ui::MakeCanvas("UI");
  auto& rt = *ui::MakeObject(root, "box", ui::Place::Center({0, 0}, {300, 150}))
                  .GetComponent<RectTransform>();
  ExpectRect(rt.canvasRect(), {810, 465, 300, 150}, "canvas units");
  ExpectRect(rt.screenRect(), {540, 310, 200, 100}, "screen pixels, y up");
  // A centred box has the same y whether y runs up or down (720 - 310 - 100 = 310), so this check
  // alone could not tell a missing flip.
  ScreenRect top = rt.rendererRect();
  ExpectRect({top.x, top.y, top.w, top.h}, {540, 310, 200, 100}, "renderer, y down");
  // The corner box does show the flip: with y up it starts at 1020 × 2/3 = 680 pixels and is 40
  // high, so with y down it starts at 720 - 680 - 40 = 0.
  auto& corner = *ui::MakeObject(root, "corner", ui::Place::At({0, 1}, {0, 0}, {150, 60}))
                      .GetComponent<RectTransform>();
  ScreenRect c = corner.rendererRect();
  ExpectRect({c.x, c.y, c.w, c.h}, {0, 0, 100, 40}, "top-left corner at the renderer's origin");
}

// The parent doubles around its pivot at (960, 540), giving 800×400 from (560, 340). The child's
// anchor is the parent's scaled top-right corner (1360, 740); its offset of -10 counts double, so
// its pivot is at (1340, 720) and its 100×100 rect starts at (1240, 620).
TEST_F(LayoutTest, LocalScaleScalesAroundThePivotAndReachesChildren) {
  GameObject& root = ui::MakeCanvas("UI");
  GameObject& parent = ui::MakeObject(root, "parent", ui::Place::Center({0, 0}, {400, 200}));
  parent.transform().SetLocalScale({2, 2, 1});
  GameObject& child = ui::MakeObject(parent, "child", ui::Place::At({1, 1}, {-10, -10}, {50, 50}));
  ExpectRect(parent.GetComponent<RectTransform>()->canvasRect(), {560, 340, 800, 400}, "parent");
  ExpectRect(child.GetComponent<RectTransform>()->canvasRect(), {1240, 620, 100, 100}, "child");
  // The local rect is measured from the object's own pivot, here its top-right corner, and leaves
  // out the parent's scale; hence the negative start and the plain 50×50.
  ExpectRect(child.GetComponent<RectTransform>()->rect(), {-50, -50, 50, 50}, "local rect");
}

// With centred anchors the anchored position and the transform's x and y are one value seen from
// two sides, so a write through either must be readable through the other without running a frame.
TEST_F(LayoutTest, AnchoredPositionIsTheLocalPosition) {
  GameObject& root = ui::MakeCanvas("UI");
  GameObject& obj = ui::MakeObject(root, "box", ui::Place::Center({0, 0}, {100, 100}));
  auto& rt = *obj.GetComponent<RectTransform>();
  obj.transform().SetLocalPosition({30, 40, 0});
  EXPECT_EQ(rt.anchoredPosition(), (Vec2{30, 40}));
  ExpectRect(rt.canvasRect(), {940, 530, 100, 100}, "moved by the transform");
  rt.SetAnchoredPosition({-5, 6});
  EXPECT_EQ(obj.transform().localPosition(), (Vec3{-5, 6, 0}));
}

TEST_F(LayoutTest, SetScreenPositionPutsThePivotUnderTheScreenPoint) {
  engine.input().screenWidth = 1280;
  engine.input().screenHeight = 720;
  GameObject& root = ui::MakeCanvas("UI");
  GameObject& holder = ui::MakeObject(root, "holder", ui::Place::At({0, 0}, {100, 50}, {600, 400}));
  // The holder's 1.5 and the canvas's 2/3 multiply to 1, so the base's 120 units come out as 120
  // pixels. Leaving out either factor would give 80 or 180.
  holder.transform().SetLocalScale({1.5f, 1.5f, 1});
  GameObject& base = ui::MakeObject(holder, "base", ui::Place::At({1, 1}, {0, 0}, {120, 120}));
  auto& rt = *base.GetComponent<RectTransform>();
  // The last two points are opposite corners of the screen and lie outside the holder, which
  // covers roughly x 67 to 667 and y 33 to 433 in pixels. The position must therefore not be held
  // inside the parent.
  for (Vec2 p : {Vec2{300, 200}, Vec2{0, 0}, Vec2{1279, 719}}) {
    rt.SetScreenPosition(p);
    Rect r = rt.screenRect();  // the pivot is the top-right corner
    EXPECT_NEAR(r.x + r.w, p.x, 1e-2);
    EXPECT_NEAR(r.y + r.h, p.y, 1e-2);
    EXPECT_NEAR(r.w, 120 * 1.5f * 2 / 3, 1e-3);
    // Local coordinates start at the pivot, so the point just given to SetScreenPosition has to
    // map back to (0, 0).
    Vec2 local = rt.ScreenToLocal(p);
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
  }
}

TEST_F(LayoutTest, TextLayoutIsKeptUntilTextStyleOrRectChange) {
  GameObject& root = ui::MakeCanvas("UI");
  Text& t = ui::MakeText(root, "label", ui::Place::Center({0, 0}, {200, 100}), "江湖");
  // The id stands for one particular layout result: the same id means the cached layout was handed
  // out again, a new id that the text was laid out anew.
  std::uint64_t id = t.layout().id;
  Frames(2);
  EXPECT_EQ(t.layout().id, id) << "nothing changed";
  t.gameObject().transform().SetLocalPosition({50, 0, 0});
  EXPECT_EQ(t.layout().id, id) << "moving keeps the layout";

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // These are plain assignments with no frame run after them, so `layout()` itself has to notice
  // the change when it is next read. Colour belongs here because the laid-out glyphs carry their
  // colours.
  const Change changes[] = {
      {"text", [&] { t.text = "江湖我来了"; }},
      {"font size", [&] { t.fontSize = 40; }},
      {"rect width", [&] { t.rectTransform()->sizeDelta.x = 120; }},
      {"alignment", [&] { t.alignment = TextAnchor::LowerRight; }},
      {"rich text", [&] { t.richText = false; }},
      {"colour",
       [&] {
         t.color = Color{1, 0, 0, 1};
       }},
  };
  for (const Change& c : changes) {
    // Reading the id again settles the change before this one; otherwise a row could pass on the
    // strength of the previous row's new layout.
    id = t.layout().id;
    c.apply();
    EXPECT_NE(t.layout().id, id) << c.what;
  }
}

TEST_F(LayoutTest, ALogLaysOutWhatChangedAndLooksAsIfLaidOutWhole) {
  GameObject& root = ui::MakeCanvas("UI");
  ui::TextOptions o;
  o.fontSize = 20;
  o.alignment = TextAnchor::UpperLeft;
  Text& log = ui::MakeText(root, "log", ui::Place::Center({0, 0}, {200, 300}), "", o);
  Text& fresh = ui::MakeText(root, "fresh", ui::Place::Center({0, 0}, {200, 300}), "", o);
  // Gives the second text the log's string and font size, then compares line count, height, line
  // positions, glyph counts and glyph colours.
  auto same = [&](const char* what) {
    fresh.text = log.text.str();
    fresh.fontSize = log.fontSize;
    const text::TextLayout &a = log.layout(), &b = fresh.layout();
    // ASSERT leaves only this lambda, not the test. It has to come before the loops, which index
    // both layouts by the same line and glyph numbers.
    ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
    EXPECT_NEAR(a.height, b.height, 1e-3) << what;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      EXPECT_NEAR(a.lines[i].y, b.lines[i].y, 1e-3) << what << " line " << i;
      ASSERT_EQ(a.lines[i].glyphCount, b.lines[i].glyphCount) << what << " line " << i;
      for (std::size_t k = 0; k < b.lines[i].glyphCount; ++k)
        EXPECT_EQ(a.LineGlyphs(a.lines[i])[k].color, b.LineGlyphs(b.lines[i])[k].color) << what;
    }
  };
  // The keys tell whether a line was kept: a line carried over from the previous layout still has
  // its key, which positions and glyphs alone would not show.
  auto keys = [&] {
    std::vector<std::uint64_t> k;
    for (const text::TextLine& l : log.layout().lines) k.push_back(l.key);
    return k;
  };
  for (int i = 0; i < 30; ++i)
    log.text += "\n<color=#FFCC00>[系]</color>第" + std::to_string(i) + "行";
  same("appended");
  std::vector<std::uint64_t> before = keys();
  // Set anew with the old text as its start: still only the end is laid out again.
  log.text = log.text + "\n一二三四五六七八九十一二三";
  std::vector<std::uint64_t> after = keys();
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the lines before stay";
  same("set with the old text first");
  // The same text again is no change at all.
  const std::uint64_t id = log.layout().id;
  // The copy has equal content in a new string, so the assignment must be judged by content and
  // not by the fact that something was assigned.
  log.text = std::string(log.text.str());
  EXPECT_EQ(log.layout().id, id);

  const std::size_t first = log.text.str().find('\n', 1);
  log.EraseFront(first);  // the first entry, its line break kept: the empty first line stays
  same("first entry dropped");
  after = keys();
  EXPECT_EQ(after[1], before[2]) << "dropping keeps the lines after";
  // Removes the break and the first two characters of the colour tag. The text now begins with
  // `olor=#FFCC00>`, which no longer opens a tag, so the old first lines cannot be reused.
  log.EraseFront(3);  // not at a line break: laid out whole
  same("cut inside a line");
  // Both changes are made before the layout is read. Treating this as a mere append would keep
  // lines laid out at size 20 above new ones at 24.
  log.fontSize = 24;
  log.text += "\n更大";
  same("style and text changed together");
  log.EraseFront(log.text.size());
  same("all gone");
  EXPECT_TRUE(log.layout().lines.empty());
}

// Eight characters of 20 units need 160, so a width of 100 breaks them into five and three. In the
// second text the local rect runs from -50 to 50 around its centre pivot, so 40 units of text
// start at 50 - 40 = 10.
TEST_F(LayoutTest, TextWrapsAtTheRectAndAlignsWithoutWrapping) {
  GameObject& root = ui::MakeCanvas("UI");
  ui::TextOptions o;
  o.fontSize = 20;
  o.alignment = TextAnchor::UpperLeft;
  Text& wrapped =
      ui::MakeText(root, "wrapped", ui::Place::Center({0, 0}, {100, 200}), "一二三四五六七八", o);
  EXPECT_EQ(wrapped.layout().lines.size(), 2u) << "five 20-unit characters fit 100 units";

  o.wrap = false;
  o.alignment = TextAnchor::MiddleRight;
  Text& right = ui::MakeText(root, "right", ui::Place::Center({0, 0}, {100, 40}), "一二", o);
  Vec2 origin = right.layoutOrigin();
  EXPECT_FLOAT_EQ(origin.x, 10) << "a 40-unit text ends at the right edge (local x 50)";
}

TEST_F(LayoutTest, TruncatedTextDrawsOnlyTheLinesThatFit) {
  GameObject& root = ui::MakeCanvas("UI");
  ui::TextOptions o;
  o.fontSize = 20;
  o.alignment = TextAnchor::UpperLeft;
  Text& t = ui::MakeText(root, "t", ui::Place::Center({0, 0}, {200, 50}), "1\n2\n3\n4", o);
  EXPECT_EQ(t.drawnLines(), (std::pair<std::size_t, std::size_t>{0, 4}));
  t.verticalOverflow = Text::VerticalOverflow::Truncate;
  EXPECT_EQ(t.drawnLines(), (std::pair<std::size_t, std::size_t>{0, 2}));
  const text::TextLayout& part = t.LinesLayout(0, 2);
  ASSERT_EQ(part.lines.size(), 2u);
  // The partial layout needs an id of its own, or it could be taken for the full one. Its two
  // glyphs also show that line breaks produce none.
  EXPECT_NE(part.id, t.layout().id);
  EXPECT_EQ(part.glyphs.size(), 2u);
  EXPECT_EQ(part.glyphs[1].codePoint, U'2');
}

TEST_F(LayoutTest, TemplateCopiesPointAtTheirOwnParts) {
  GameObject& root = ui::MakeCanvas("UI");
  auto tmpl = std::make_unique<GameObject>("tmpl");
  tmpl->AddComponent<RectTransform>();
  Button& button = ui::MakeButton(*tmpl, "按钮", ui::Place::Center({0, 0}, {200, 80}), "确定");
  InputField& field = ui::MakeInput(*tmpl, "输入", ui::Place::Center({0, 100}, {300, 80}), "昵称");
  Slider& slider = ui::MakeSlider(*tmpl, "条", ui::Place::Center({0, -100}, {300, 20}), 0, 10, 5);
  (void)button;
  (void)field;
  (void)slider;

  // The template stays outside the engine, owned by `tmpl`, and the copy goes under the canvas.
  // References between the parts must be redirected to the copy's own children; carried over
  // unchanged they would still lead into the template.
  GameObject& copy = engine.Instantiate(*tmpl, &root.transform());
  auto* b = copy.FindChild("按钮")->GetComponent<Button>();
  auto* f = copy.FindChild("输入")->GetComponent<InputField>();
  auto* s = copy.FindChild("条")->GetComponent<Slider>();
  ASSERT_TRUE(b && f && s);
  EXPECT_EQ(b->targetGraphic.get(), copy.FindChild("按钮")->GetComponent<Image>());
  EXPECT_EQ(f->textComponent.get(), copy.FindChild("输入/Text")->GetComponent<Text>());
  EXPECT_EQ(f->placeholder.get(), copy.FindChild("输入/Placeholder"));
  EXPECT_EQ(s->fillRect.get(), copy.FindChild("条/Fill")->GetComponent<RectTransform>());
  EXPECT_FLOAT_EQ(s->value(), 5);
  // The fill shows the value through its right anchor: 5 in the range 0 to 10 is half of the
  // width.
  EXPECT_NEAR(s->fillRect->anchorMax.x, 0.5f, 1e-6);
}

}  // namespace
}  // namespace q::testing
