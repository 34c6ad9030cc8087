// The dialogue window: pages and speaker markers, the typewriter's pace by UTF-16 unit, the
// continue control, the service buttons and the seam to the managers that run the services, the
// manual break, and text shown as written.
#include <string>
#include <utility>
#include <vector>

#include "dialog_test_support.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/text/utf.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc/dialog_services.hpp"

namespace q::testing {
namespace {

using Pages = std::vector<std::string>;
using DialogWindow = DialogFixture;

// The file of four lines, each ending in CR LF, with the continue control pressed at once
// every time: two presses per text page (finish it, then the next), one for the empty page.
TEST_F(DialogWindow, FourLineFileGivesTwoTextPagesAndAnEmptyOneAndTheFifthContinueCloses) {
  dialog->textSpeed = 0.05f;
  Talk("A\r\n你好\r\nB\r\n好的\r\n");
  EXPECT_EQ(dialog->pages(), (Pages{"A\r", "你好\r", "B\r", "好的\r", ""}));
  EXPECT_EQ(FaceShown(), kNpcFace);
  EXPECT_EQ(name->text, "掌柜");
  EXPECT_EQ(label->text, "你");
  EXPECT_FALSE(dialog->pageComplete());

  dialog->CloseDialog();  // 1: finishes 你好 at the typewriter's next step
  EXPECT_NEAR(UntilComplete(), 0.05, 1e-6);
  EXPECT_EQ(label->text, "你好\r");
  EXPECT_EQ(dialog->index, 2);

  dialog->CloseDialog();  // 2: 好的, by the player
  EXPECT_EQ(FaceShown(), kPlayerFace);
  EXPECT_EQ(name->text, "小明");
  EXPECT_EQ(label->text, "好");
  dialog->CloseDialog();  // 3
  UntilComplete();
  EXPECT_EQ(label->text, "好的\r");

  dialog->CloseDialog();  // 4: the empty last page has nothing to type
  EXPECT_TRUE(dialog->pageComplete());
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(dialog->index, 5);
  EXPECT_TRUE(window->activeSelf());

  dialog->CloseDialog();  // 5
  EXPECT_FALSE(window->activeSelf());
  EXPECT_EQ(dialog->index, 0);
}

// Pages shown one after another, continuing only once each is complete, until the window closes.
TEST_F(DialogWindow, EveryFileShapeEndsInClosingWithoutReadingPastItsPages) {
  struct Shown {
    std::string label;
    float face;
    bool operator==(const Shown&) const = default;
  };
  struct Case {
    const char* what;
    std::string file;
    std::vector<Shown> pages;
  };
  const float none = 0;
  for (const Case& c : {
           Case{"the four-line file",
                "A\r\n你好\r\nB\r\n好的\r\n",
                {{"你好\r", kNpcFace}, {"好的\r", kPlayerFace}, {"", kPlayerFace}}},
           Case{"a marker on the last page",
                "A\r\n你好\r\nB\r",
                {{"你好\r", kNpcFace}, {"", kPlayerFace}}},
           Case{"two markers in a row",
                "A\r\nB\r\n好\r\n",
                {{"B\r", kNpcFace}, {"好\r", kNpcFace}, {"", kNpcFace}}},
           Case{"no line end at the end", "B\r\n走吧", {{"走吧", kPlayerFace}}},
           Case{"an empty file", "", {{"", none}}},
       }) {
    SCOPED_TRACE(c.what);
    face->sprite = {};
    Talk(c.file);
    std::vector<Shown> seen;
    while (window->activeSelf() && seen.size() < 10) {
      UntilComplete();
      seen.push_back({label->text, FaceShown()});
      dialog->CloseDialog();
    }
    EXPECT_EQ(seen, c.pages);
    EXPECT_FALSE(window->activeSelf());
  }
}

// 20 units plus the CR at 0.05 s a unit: 1 s, whether or not a character takes two units.
TEST_F(DialogWindow, TypewriterWaitsOncePerUtf16UnitAndNeverShowsHalfACharacter) {
  dialog->textSpeed = 0.05f;
  const std::string wide = "\xF0\xA0\x80\x80";  // U+20000, two UTF-16 units
  std::string bmp;
  for (int i = 0; i < 20; ++i) bmp += "好";
  std::string mixed = wide;
  for (int i = 0; i < 18; ++i) mixed += "好";
  for (const std::string& page : {bmp, mixed}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(text::Utf16Length(page), 20u);
    Talk("A\r\n" + page + "\r\n");
    const double from = engine.time();
    std::vector<std::string> labels;
    while (!dialog->pageComplete() && engine.time() - from < 5) {
      labels.push_back(label->text);
      engine.RunFrame();
    }
    EXPECT_NEAR(engine.time() - from, 1.0, 1e-6);
    EXPECT_EQ(label->text, page + "\r");
    for (const auto& l : labels) EXPECT_EQ(text::EncodeUtf8(text::DecodeUtf8(l)), l);
    if (page == mixed) {
      // The wide character shows whole from the start and holds for two waits.
      EXPECT_EQ(labels.at(0), wide);
      EXPECT_EQ(labels.at(5), wide);
      EXPECT_EQ(labels.at(6), wide + "好");
    }
    window->SetActive(false);
  }
}

TEST_F(DialogWindow, ShowingWithoutATargetKeepsTheOldTextAndOffersNothing) {
  label->text = "上回的话";
  target->ClearTarget();
  DialogServices::Offer(DialogService::Buy, *target, [](DialogSystem&) {});
  window->SetActive(true);
  Frames(3);
  EXPECT_EQ(label->text, "上回的话");
  EXPECT_FALSE(Shown(dialog->shopBtn));
  dialog->CloseDialog();
  EXPECT_FALSE(window->activeSelf());
  DialogServices::Withdraw(DialogService::Buy, *target);
}

// A manager offering services, as the shop, the bag and the dungeon do.
struct ServiceManager : Component {
  std::vector<std::pair<DialogService, DialogSystem*>> runs;
  void Offer(DialogService s) {
    DialogServices::Offer(s, *this, [this, s](DialogSystem& w) { runs.emplace_back(s, &w); });
  }
};

TEST_F(DialogWindow, ServiceButtonsShowOnlyWhenAManagerOffersTheService) {
  struct Case {
    int type;
    Ref<Button> DialogSystem::*shown;  // null: none
  };
  const std::vector<Case> cases{{kDungeon, &DialogSystem::dungeonBtn},
                                {kShop, &DialogSystem::shopBtn},
                                {kSkills, &DialogSystem::skillBtn},
                                {kActivity, &DialogSystem::activityBtn},
                                {0, nullptr},
                                {7, nullptr}};
  auto buttons = {&DialogSystem::dungeonBtn, &DialogSystem::shopBtn,
                  &DialogSystem::skillBtn,   &DialogSystem::activityBtn,
                  &DialogSystem::buyBtn,     &DialogSystem::sellBtn,
                  &DialogSystem::repairBtn,  &DialogSystem::dailyRewardsBtn};
  auto& manager = engine.CreateObject("Manager").AddComponent<ServiceManager>();
  for (bool offered : {false, true}) {
    if (offered)
      for (auto s : {DialogService::Buy, DialogService::Sell, DialogService::Repair,
                     DialogService::Skills, DialogService::Dungeon, DialogService::DailyRewards})
        manager.Offer(s);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "type " << c.type << (offered ? ", offered" : ""));
      Talk("A\r\n你好\r\n", c.type);
      for (auto b : buttons)
        EXPECT_EQ(Shown(dialog->*b), offered && b == c.shown) << "a wrong button shows";
      window->SetActive(false);
      for (auto b : buttons) EXPECT_FALSE(Shown(dialog->*b)) << "hiding left a button";
    }
  }

  // The shop button gives way to buy, sell and repair, as far as they are offered.
  DialogServices::Withdraw(DialogService::Repair, manager);
  Talk("A\r\n你好\r\n", kShop);
  dialog->ShopBtnClicked();
  EXPECT_FALSE(Shown(dialog->shopBtn));
  EXPECT_TRUE(Shown(dialog->buyBtn));
  EXPECT_TRUE(Shown(dialog->sellBtn));
  EXPECT_FALSE(Shown(dialog->repairBtn));
  dialog->BuyBtnClicked();
  dialog->SellBtnClicked();
  dialog->RepairBtnClicked();  // nobody offers it: nothing runs
  window->SetActive(false);

  // The activity button gives way to the daily reward.
  Talk("A\r\n你好\r\n", kActivity);
  dialog->ActivityBtnClicked();
  EXPECT_FALSE(Shown(dialog->activityBtn));
  EXPECT_TRUE(Shown(dialog->dailyRewardsBtn));
  dialog->DailyRewardsBtnClicked();
  window->SetActive(false);
  Talk("A\r\n你好\r\n", kDungeon);
  dialog->DungeonBtnClicked();
  window->SetActive(false);

  using Run = std::pair<DialogService, DialogSystem*>;
  EXPECT_EQ(manager.runs, (std::vector<Run>{{DialogService::Buy, dialog},
                                            {DialogService::Sell, dialog},
                                            {DialogService::DailyRewards, dialog},
                                            {DialogService::Dungeon, dialog}}));

  // The offers end with the manager.
  engine.Destroy(manager.gameObject());
  Frames(1);
  EXPECT_FALSE(DialogServices::Offered(DialogService::Buy));
  Talk("A\r\n你好\r\n", kShop);
  EXPECT_FALSE(Shown(dialog->shopBtn));
}

// A service's text after a manual break stands: the typewriter ends at once, even when the
// break does not ask it to stop typing, and a newer break takes the label over an older one.
TEST_F(DialogWindow, ManualBreakEndsTheTypewriterFirstAndItsTextStands) {
  dialog->textSpeed = 0.05f;
  Talk("A\r\n这一页很长很长很长很长很长很长\r\n还有一页\r\n");
  Frames(4);
  ASSERT_FALSE(dialog->pageComplete());
  ASSERT_FALSE(label->text.empty());

  dialog->WriteAfterManualBreak("先说这个", false);
  dialog->WriteAfterManualBreak("这个<color=#FFD966>宝箱</color>拿好了", false);
  EXPECT_TRUE(dialog->pageComplete());
  EXPECT_TRUE(dialog->manualBreak());
  EXPECT_EQ(label->text, "");
  Frames(3);  // textSpeed
  EXPECT_EQ(label->text, "这个<color=#FFD966>宝箱</color>拿好了");
  Frames(120);
  EXPECT_EQ(label->text, "这个<color=#FFD966>宝箱</color>拿好了");

  dialog->CloseDialog();  // the service had the last word
  EXPECT_FALSE(window->activeSelf());

  // Shown again with a target: a new conversation, the break forgotten.
  Talk("A\r\n你好\r\n");
  EXPECT_FALSE(dialog->manualBreak());
  EXPECT_NEAR(UntilComplete(), 0.1, 1e-6);
  EXPECT_EQ(label->text, "你好\r");
}

// A text written at once ends the typewriter too, and a break still waiting writes nothing over it.
TEST_F(DialogWindow, TextWrittenAtOnceStandsOverAnEarlierBreakStillWaiting) {
  dialog->textSpeed = 0.05f;
  Talk("A\r\n这一页很长很长很长\r\n");
  Frames(2);
  dialog->WriteAfterManualBreak("梦境副本可以产出许多强力装备");
  dialog->WriteNow("去吧，两刻钟后我会来带你离开");
  EXPECT_TRUE(dialog->pageComplete());
  EXPECT_EQ(label->text, "去吧，两刻钟后我会来带你离开");
  Frames(10);
  EXPECT_EQ(label->text, "去吧，两刻钟后我会来带你离开");
}

TEST_F(DialogWindow, PagesAndNamesShowAsWrittenNotAsMarkUp) {
  Session::Current().SignIn("account01", "<size=200>小明");
  Talk("A\r\n<color=red>红</color>\r\nB\r\n<b>\r\n");
  target->npcName = "";  // the copy at the start counts, not the target later
  UntilComplete();
  EXPECT_EQ(label->text, text::EscapeForMarkup("<color=red>红</color>\r"));
  EXPECT_EQ(text::StripRichText(label->text), "<color=red>红</color>\r");
  EXPECT_EQ(name->text, "掌柜");
  dialog->CloseDialog();
  UntilComplete();
  EXPECT_EQ(text::StripRichText(label->text), "<b>\r");
  EXPECT_EQ(text::StripRichText(name->text), "<size=200>小明");
}

}  // namespace
}  // namespace q::testing
