// The position datagrams: the text sent to the relay, the position line read back, and the
// passes that make, move and remove the remote avatars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_fixture.hpp"

namespace movement_test {
namespace {

using q::MoveAndPositionSync;

// Values are rounded to two decimals, not cut: 7.126 gives 7.13 and -0.006 gives -0.01, while
// 0.004 gives 0.00. The text sent carries parentheses, which the reader tested next does not
// strip.
TEST(PositionDatagram, IsThreeLinesWithTwoDecimalsAndNoFinalLineFeed) {
  struct Case {
    q::Vec3 position;
    const char* line2;
  };
  for (Case c :
       {Case{{12.5f, -3.25f, 0}, "(12.50, -3.25, 0.00)"}, Case{{0, 0, 0}, "(0.00, 0.00, 0.00)"},
        Case{{-0.5f, -120, 7.126f}, "(-0.50, -120.00, 7.13)"},
        Case{{1234.567f, 0.004f, -0.006f}, "(1234.57, 0.00, -0.01)"}}) {
    std::string d =
        MoveAndPositionSync::PositionDatagram("张三", c.position, "2026/12/23 13:57:39");
    EXPECT_EQ(d, std::string("张三\n") + c.line2 + "\n2026/12/23 13:57:39");
  }
}

// Commas alone split the line; angle brackets around it and blanks around a piece do not count. A
// piece that is no number reads as 0 without spoiling the others, so "1, two, 3" gives {1, 0, 3},
// and a fourth piece is ignored.
TEST(PositionLine, ReadsThreeCommaSeparatedNumbers) {
  struct Case {
    const char* text;
    q::Vec3 expect;
  };
  for (Case c : {
           Case{"12.5, -3.25, 0", {12.5f, -3.25f, 0}},
           Case{"<12.5, -3.25, 0>", {12.5f, -3.25f, 0}},
           Case{"12.5,-3.25,0", {12.5f, -3.25f, 0}},
           Case{"   12.5 ,\t-3.25 ,  0   ", {12.5f, -3.25f, 0}},
           Case{"< 1 , 2 , 3 >", {1, 2, 3}},
           // Parentheses are not stripped: the pieces next to them read as 0.
           Case{"(12.50, -3.25, 0.00)", {0, -3.25f, 0}},
           Case{"abc, 1, 2", {0, 1, 2}},
           Case{"1, two, 3", {1, 0, 3}},
           Case{"1, 2, ", {1, 2, 0}},
           Case{",,", {0, 0, 0}},
           Case{"1, 2, 3, 4", {1, 2, 3}},
           Case{"1.5e2, -0, +2", {150, 0, 2}},
           // Not finite numbers count as not numbers.
           Case{"nan, inf, 1e40", {0, 0, 0}},
       }) {
    auto v = MoveAndPositionSync::StringToVector3(c.text);
    // The result is empty for text that is no position, so this must hold before it is
    // dereferenced.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.expect) << c.text;
  }
}

// Blanks do not separate pieces: "<1 2 3>" is one piece. The number of commas decides, which is
// why ",," above is still a position, made of three empty pieces.
TEST(PositionLine, FewerThanThreePiecesIsNotAPosition) {
  for (const char* text : {"", "1", "1, 2", "<1 2 3>", "12.5 -3.25 0"})
    EXPECT_FALSE(MoveAndPositionSync::StringToVector3(text)) << text;
}

// A started local player "张三" and one pass over the given datagrams.
struct Pass {
  World w;
  MoveAndPositionSync* move = nullptr;
  Pass() {
    move = &w.MakePlayer();
    w.RunFrames(1);  // started; its first pass found nothing
  }
  // Queues all the datagrams, then runs one pass by hand with no frame in between. Time stands
  // still, so a test sees the state the pass itself left, before an avatar has walked.
  void Deal(const std::vector<std::string>& datagrams) {
    for (auto& d : datagrams) move->receivedDatagrams().Push(d);
    move->DealPositionInfoOnce();
  }
  // Null both when nothing has the name and when the object that has it is no avatar, as with
  // "Main Camera".
  q::OtherPlayerPositionSync* Avatar(const std::string& nickname) {
    q::GameObject* o = w.Named(nickname);
    return o ? o->GetComponent<q::OtherPlayerPositionSync>() : nullptr;
  }
  // The "(none)" keeps a missing object or label apart from a label with empty text.
  std::string Label(const std::string& nickname) {
    q::GameObject* o = w.Named(nickname);
    q::Text* t = o ? o->GetComponentInChildren<q::Text>() : nullptr;
    return t ? t->text.str() : "(none)";
  }
  // Looks at root objects only, so it relies on avatars being made without a parent.
  int AvatarCount() {
    int n = 0;
    for (auto& root : w.engine.roots())
      if (root->GetComponent<q::OtherPlayerPositionSync>()) ++n;
    return n;
  }
};

// A record is three lines: nickname, position, time. The time need not be a date, since "0" here
// and "t" in later tests serve as well.
TEST(RemoteAvatars, TwoRecordsMakeTwoAvatarsNamedAndPlaced) {
  Pass p;
  p.Deal({"李四\n12.5, -3.25, 0\n2026/12/23 13:57:39\n王五\n<1, 2, 0>\n0"});
  ASSERT_EQ(p.AvatarCount(), 2);
  // Writing out the first pair fixes the element type, which the bare braces of the second are
  // then converted to.
  for (auto [nick, at] : {std::pair{"李四", q::Vec3{12.5f, -3.25f, 0}}, {"王五", {1, 2, 0}}}) {
    auto* a = p.Avatar(nick);
    ASSERT_NE(a, nullptr) << nick;
    EXPECT_EQ(a->position, at) << nick;
    // No frame has run since the pass, so the avatar was made at its reported place and did not
    // walk or snap there.
    EXPECT_EQ(a->transform().position(), at) << nick;
    EXPECT_EQ(p.Label(nick), nick);
  }
}

TEST(RemoteAvatars, NameLabelShowsMarkupAsTyped) {
  Pass p;
  p.Deal({"<size=200>\n1,1,0\nt\n<color=red>x\n2,2,0\nt"});
  for (const char* nick : {"<size=200>", "<color=red>x"}) {
    q::GameObject* o = p.w.Named(nick);
    ASSERT_NE(o, nullptr) << nick;
    q::Text* label = o->GetComponentInChildren<q::Text>();
    EXPECT_EQ(label->text, nick);
    EXPECT_FALSE(label->richText) << nick;
  }
}

TEST(RemoteAvatars, OwnRecordMakesNothing) {
  Pass p;
  p.Deal({"张三\n5, 5, 0\nt"});
  EXPECT_EQ(p.AvatarCount(), 0);
  EXPECT_EQ(p.w.CountNamed("张三"), 1);  // the player alone
  EXPECT_EQ(p.move->transform().position(), q::Vec3(0, 0, 0));
}

TEST(RemoteAvatars, OwnRecordMakesNothingEvenWhileThePlayerIsHidden) {
  Pass p;
  // Deal calls the pass directly, so it still runs with the player's object inactive. The own
  // nickname must be recognised even then, or the player would get an avatar of itself.
  p.move->gameObject().SetActive(false);
  p.Deal({"张三\n5, 5, 0\nt"});
  EXPECT_EQ(p.AvatarCount(), 0);
}

// Blank lines are dropped before the lines are grouped by three. What remains here is 李四, its
// position, t, 王五, its position, t: two whole records.
TEST(RemoteAvatars, BlankLinesDoNotShiftRecords) {
  Pass p;
  p.Deal({"\n\n李四\n\n1, 2, 0\n\n\nt\n\n\n\n王五\n3, 4, 0\n\nt\n\n"});
  ASSERT_EQ(p.AvatarCount(), 2);
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(1, 2, 0));
  EXPECT_EQ(p.Avatar("王五")->position, q::Vec3(3, 4, 0));
}

TEST(RemoteAvatars, NicknameWithASlashIsANameNotAPath) {
  Pass p;
  p.Deal({"a/b\n1, 2, 0\nt"});
  ASSERT_NE(p.Avatar("a/b"), nullptr);
  // A lookup that took the slash for parent and child would miss the first avatar, and this second
  // record would make another one.
  p.Deal({"a/b\n3, 4, 0\nt"});
  EXPECT_EQ(p.AvatarCount(), 1);
  EXPECT_EQ(p.Avatar("a/b")->position, q::Vec3(3, 4, 0));
}

TEST(RemoteAvatars, MalformedRecordsAreSkippedAndLaterOnesStillRead) {
  struct Case {
    const char* what;
    std::vector<std::string> datagrams;
    std::vector<std::pair<std::string, q::Vec3>> avatars;  // exactly these, afterwards
  };
  // A bad position still uses up its three lines, which keeps the next record aligned. Each
  // datagram is grouped by itself: were the two in the fifth case joined, 王五 would be read as the
  // time of 李四's record and 李四 would wrongly appear.
  const std::vector<Case> cases = {
      {"a position with two pieces", {"李四\n1, 2\nt\n王五\n3, 4, 0\nt"}, {{"王五", {3, 4, 0}}}},
      {"a position with no commas", {"李四\n1 2 3\nt\n王五\n3, 4, 0\nt"}, {{"王五", {3, 4, 0}}}},
      {"a record cut short at the end", {"李四\n1, 2, 0\nt\n王五\n3, 4, 0"}, {{"李四", {1, 2, 0}}}},
      {"a lone name", {"李四"}, {}},
      {"a short record does not run into the next datagram",
       {"李四\n1, 2, 0", "王五\n3, 4, 0\nt"},
       {{"王五", {3, 4, 0}}}},
      {"a nickname naming a scene object that is no avatar",
       {"Main Camera\n9, 9, 0\nt\n王五\n3, 4, 0\nt"},
       {{"王五", {3, 4, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh world for each case, so that no avatar of an earlier one is counted.
    Pass p;
    p.Deal(c.datagrams);
    // The count together with the lookups below shows that exactly the listed avatars exist.
    EXPECT_EQ(p.AvatarCount(), static_cast<int>(c.avatars.size()));
    for (auto& [nick, at] : c.avatars) {
      auto* a = p.Avatar(nick);
      ASSERT_NE(a, nullptr) << nick;
      EXPECT_EQ(a->position, at) << nick;
    }
    // The camera was neither moved nor given an avatar's component.
    EXPECT_EQ(p.w.camera->GetComponent<q::OtherPlayerPositionSync>(), nullptr);
    EXPECT_EQ(p.w.camera->transform().position(), q::Vec3(0, 0, 0));
    EXPECT_EQ(p.w.CountNamed("Main Camera"), 1);
  }
}

TEST(RemoteAvatars, EveryDatagramSinceTheLastPassIsHandledInOrder) {
  // A relay spreads its records over several datagrams; each one counts.
  Pass p;
  p.Deal({"李四\n1, 0, 0\nt", "王五\n2, 0, 0\nt", "赵六\n3, 0, 0\nt", "李四\n7, 0, 0\nt"});
  EXPECT_EQ(p.AvatarCount(), 3);
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(7, 0, 0));  // the later record wins
  EXPECT_EQ(p.Avatar("王五")->position, q::Vec3(2, 0, 0));
  EXPECT_EQ(p.Avatar("赵六")->position, q::Vec3(3, 0, 0));
}

TEST(RemoteAvatars, ALaterRecordMovesTheTargetOfTheSameAvatar) {
  Pass p;
  p.Deal({"李四\n1, 2, 0\nt"});
  q::GameObject* first = p.w.Named("李四");
  p.w.RunFrames(1);
  p.Deal({"李四\n8, 9, 0\nt"});
  // The same object as before: a later record changes the avatar's target and does not replace the
  // avatar.
  EXPECT_EQ(p.w.Named("李四"), first);
  EXPECT_EQ(p.AvatarCount(), 1);
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(8, 9, 0));
}

TEST(RemoteAvatars, AvatarsStayOnTheirTargetsWhenNothingNewArrives) {
  Pass p;
  p.Deal({"李四\n1, 2, 0\nt"});
  // Two seconds at 60 frames a second, well short of the timeout that removes an unreported
  // avatar.
  p.w.RunFrames(120);  // passes every 0.1 s with nothing new
  ASSERT_NE(p.Avatar("李四"), nullptr);
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(1, 2, 0));
  EXPECT_EQ(p.w.Named("李四")->transform().position(), q::Vec3(1, 2, 0));
}

TEST(RemoteAvatars, AnAvatarTheRelayStopsReportingIsRemovedAfterTenSeconds) {
  Pass p;  // passes every 0.1 s
  p.move->receivedDatagrams().Push("李四\n1, 2, 0\nt\n王五\n3, 4, 0\nt");
  // The pushed records wait for the next regular pass, up to 0.1 s away. The 0.2 s margins on both
  // sides of the timeout leave room for that delay.
  const double reported = p.w.engine.time();
  // 王五 goes on being reported, 李四 not.
  while (p.w.engine.time() < reported + q::MoveAndPositionSync::kAvatarTimeout - 0.2) {
    p.move->receivedDatagrams().Push("王五\n3, 4, 0\nt");
    p.w.RunFrames(1);
  }
  EXPECT_NE(p.Avatar("李四"), nullptr);
  while (p.w.engine.time() < reported + q::MoveAndPositionSync::kAvatarTimeout + 0.2) {
    p.move->receivedDatagrams().Push("王五\n3, 4, 0\nt");
    p.w.RunFrames(1);
  }
  // Counts objects by name, so the avatar must be gone altogether, not merely have lost its
  // component.
  EXPECT_EQ(p.w.CountNamed("李四"), 0);
  EXPECT_NE(p.Avatar("王五"), nullptr);
  // Reported again, the player gets a new avatar.
  p.Deal({"李四\n5, 5, 0\nt"});
  ASSERT_NE(p.Avatar("李四"), nullptr);
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(5, 5, 0));
}

// Ends with a line feed so that records can be joined by simple addition. {5, 5} gives the
// position line "5.000000,5.000000,0"; without a place the record is at the origin.
std::string Record(const std::string& nickname, q::Vec3 at = {}) {
  return nickname + "\n" + std::to_string(at.x) + "," + std::to_string(at.y) + ",0\nt\n";
}

TEST(RemoteAvatars, AStreamOfNewNamesIsTakenAtABoundedPaceUpToTheCapAndHonestOnesStay) {
  using q::RemoteAvatars;
  Pass p;
  int next = 0;
  // Enough passes to reach the cap at the permitted pace, and eight more so that new names keep
  // coming once it is full and older avatars have to go.
  const int passes =
      static_cast<int>(RemoteAvatars::kMaxAvatars / RemoteAvatars::kNewNamesPerPass) + 8;
  for (int pass = 0; pass < passes; ++pass) {
    // The honest player in every pass, among 200 new names in two datagrams.
    std::vector<std::string> datagrams(2);
    datagrams[0] = Record("李四", {1, 1});
    for (int i = 0; i < 200; ++i) datagrams[i % 2] += Record("n" + std::to_string(next++));
    // Taken after the previous round's frame has cleared the removed avatars, so the growth
    // measured below belongs to this round alone.
    const int before = p.AvatarCount();
    p.Deal(datagrams);
    p.w.RunFrames(1);  // the next pass; the avatars put out of the way are gone
    ASSERT_LE(p.AvatarCount(), before + static_cast<int>(RemoteAvatars::kNewNamesPerPass) + 1)
        << "pass " << pass;
    ASSERT_LE(p.AvatarCount(), static_cast<int>(RemoteAvatars::kMaxAvatars)) << "pass " << pass;
  }
  EXPECT_EQ(p.AvatarCount(), static_cast<int>(RemoteAvatars::kMaxAvatars));
  ASSERT_NE(p.Avatar("李四"), nullptr) << "reported in every pass, it is never the one to go";
  EXPECT_EQ(p.Avatar("李四")->position, q::Vec3(1, 1, 0));
  // The names least recently reported went first: the very first ones are gone.
  EXPECT_EQ(p.Avatar("n0"), nullptr);
}

TEST(RemoteAvatars, ADatagramIsReadUpToItsBoundAndOverlongNamesAreNoPlayers) {
  using q::RemoteAvatars;
  Pass p;
  // The limit counts bytes, not characters, and is inclusive: the name of exactly
  // kMaxNicknameBytes becomes an avatar, the one a byte longer does not, which leaves three.
  p.Deal({Record("甲") + Record("乙") + Record(std::string(RemoteAvatars::kMaxNicknameBytes, 'x')) +
          Record(std::string(RemoteAvatars::kMaxNicknameBytes + 1, 'y'))});
  EXPECT_EQ(p.AvatarCount(), 3);
  EXPECT_EQ(p.w.CountNamed(std::string(RemoteAvatars::kMaxNicknameBytes + 1, 'y')), 0);
  p.w.RunFrames(1);
  // 甲 moves within the bound; past it, 乙 does not.
  std::string flood = Record("甲", {5, 5});
  while (flood.size() < 60000) flood += "甲\nnot a position\nt\n";
  // The filler repeats a known name with an unreadable position, so it takes up room without
  // moving 甲 or adding names. This record starts beyond 60000 bytes, past the bound, and 乙 keeps
  // its target at the origin.
  flood += Record("乙", {9, 9});
  p.Deal({flood});
  EXPECT_EQ(p.Avatar("甲")->position, q::Vec3(5, 5, 0));
  EXPECT_EQ(p.Avatar("乙")->position, q::Vec3(0, 0, 0));
}

TEST(ReceivedDatagramsTest, KeepsTheNewestWithinItsBounds) {
  struct Case {
    const char* what;
    std::size_t count, size;
    std::size_t kept;
  };
  using R = q::ReceivedDatagrams;
  // In the last case whole datagrams are kept as long as they fit, hence the integer division. The
  // other two stay small, so that the number of datagrams is what counts.
  for (Case c :
       {Case{"few", 10, 100, 10}, Case{"too many", R::kMaxDatagrams + 10, 20, R::kMaxDatagrams},
        Case{"too large", 6, 60000, R::kMaxBytes / 60000}}) {
    R r;
    for (std::size_t i = 0; i < c.count; ++i) {
      // The index on the first line identifies the datagram after the padding. The size must
      // exceed the index and its line feed, or resize would cut them off.
      std::string d = std::to_string(i) + "\n";
      d.resize(c.size, 'x');
      r.Push(d);
    }
    auto kept = r.TakeAll();
    // Must stop the test on a mismatch, since front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(kept.size(), c.kept) << c.what;
    // The oldest go first and the order is kept: with ten too many, 0 to 9 are dropped and the
    // first one left is 10.
    EXPECT_EQ(kept.front().substr(0, kept.front().find('\n')), std::to_string(c.count - c.kept))
        << c.what;
    EXPECT_EQ(kept.back().substr(0, kept.back().find('\n')), std::to_string(c.count - 1)) << c.what;
    EXPECT_EQ(r.TakeDropped(), c.count - c.kept) << c.what;
    EXPECT_TRUE(r.TakeAll().empty()) << c.what;
    // Reading the dropped count also resets it, so a second call reports only what was lost since
    // the first.
    EXPECT_EQ(r.TakeDropped(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace movement_test
