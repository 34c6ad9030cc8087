// Labels of figures standing close: the farther figure's labels fade, the nearer's and the
// player's own stay whole.
#include <map>
#include <string>

#include "engine/ui/world_label.hpp"
#include "world/labels/name_label_spacing.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

struct LabelTest : EngineTest {
  NameLabelSpacing& spacing = engine.CreateObject("Main Camera").AddComponent<NameLabelSpacing>();
  std::map<std::string, GameObject*> figures;

  LabelTest() {
    Figure("player", {0, 0}, "侠客", "不堪一击");
    Figure("npc", {8, 0}, "活动使者", "");
    Figure("other", {16, 0}, "路人甲", "");
    spacing.player = [this] { return figures["player"]; };
  }

  void Figure(const std::string& name, Vec2 at, const std::string& label,
              const std::string& title) {
    GameObject& f = Marker(name, {at.x, at.y, 0});
    figures[name] = &f;
    auto add = [&](const char* n, float height, const std::string& text) {
      GameObject& l = engine.CreateObject(n, &f.transform());
      l.transform().SetLocalPosition({0, height, 0});
      l.AddComponent<Text>().text = text;
      l.AddComponent<WorldLabel>().heightInUnits = 0.42f;
    };
    add("Name", 1.75f, label);
    if (!title.empty()) add("Title", 2.2f, title);
  }
  float Opacity(const std::string& figure) {
    return figures[figure]->FindChild("Name")->GetComponent<WorldLabel>()->opacity;
  }
};

TEST_F(LabelTest, TheFartherOfTwoFiguresWhoseLabelsMeetFades) {
  struct Case {
    Vec2 npc, other;
    float player, npcOpacity, otherOpacity;
  } cases[] = {
      {{8, 0}, {16, 0}, 1, 1, 1},         // apart
      {{0.4f, 0}, {16, 0}, 1, 0.2f, 1},   // beside the player: the player's own name stays
      {{0, 0.45f}, {16, 0}, 1, 0.2f, 1},  // its name on the player's title
      {{5, 0}, {5.6f, 0}, 1, 1, 0.2f},    // two others: the farther from the player fades
      {{5.6f, 0}, {5, 0}, 1, 0.2f, 1},
      {{5, 0}, {5, 3}, 1, 1, 1},  // one above the other, labels apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.npc.x << "," << c.npc.y << " / " << c.other.x);
    figures["npc"]->transform().SetPosition({c.npc.x, c.npc.y, 0});
    figures["other"]->transform().SetPosition({c.other.x, c.other.y, 0});
    Frame();
    EXPECT_FLOAT_EQ(Opacity("player"), c.player);
    EXPECT_FLOAT_EQ(Opacity("npc"), c.npcOpacity);
    EXPECT_FLOAT_EQ(Opacity("other"), c.otherOpacity);
    // A figure fades whole, and its own name and title never fade each other.
    EXPECT_FLOAT_EQ(figures["player"]->FindChild("Title")->GetComponent<WorldLabel>()->opacity,
                    c.player);
  }
}

}  // namespace
}  // namespace q::testing
