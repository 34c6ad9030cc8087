#include "trade/trade_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/text/rich_text.hpp"
#include "protocol/fields.hpp"
#include "trade/trade_texts.hpp"

namespace q::trade {
namespace {

using Strings = std::vector<std::string>;

// 甲 trades with 乙; 丙 is a third player. Ids 0, 1 and 3 are equipment, 2 a stone.
class TradeStateTest : public testing::Test {
 public:
  // The position in this list is the id that messages and OwnItem use, so reordering it changes
  // every expected id below. The colour tag comes back in the feed: id 1 is announced as
  // "<color=#00FF00>铁剑</color>".
  static std::vector<CatalogueItem> Catalogue() {
    return {{true, "青布头巾", "<color=#FFFFFF>"},
            {true, "铁剑", "<color=#00FF00>"},
            {false, "一级玄晶", "<color=#FFFFFF>"},
            {true, "麻鞋", "<color=#0000FF>"}};
  }
  // `room` is the number of free bag slots at the moment the message arrives. The default of 10
  // exceeds the six items that two rows of three can hold, so only tests that pass a smaller
  // number see items held back.
  Effects Got(std::string_view body, int room = 10) {
    return state.Receive(protocol::SplitFields<std::string>(body), room);
  }
  // An open trade with 乙, asked by 甲.
  void Open() {
    // The request has to come first: an acceptance from someone who was not asked is only logged.
    state.Request("乙");
    ASSERT_FALSE(Got("1\n1\n乙\n甲").closed);
    ASSERT_TRUE(state.trading());
  }
  // Both sides offer, lock and confirm; the commit is then the next thing to arrive.
  void BothConfirmed() {
    // Leaves item 1 in both rows: the own sword (handle 101) and the partner's. Rows are filled
    // before the confirmations because a later add would clear them, and the partner's lock comes
    // before its "7" because a received lock drops the partner's confirmation.
    Open();
    state.AddItem(sword);
    Got("1\n3\n乙\n1");
    state.LockOrUnlock();
    Got("1\n5\n乙\n甲");
    state.Confirm(10);
    Got("1\n7\n乙\n甲");
    ASSERT_TRUE(state.ownConfirmed() && state.partnerConfirmed());
  }
  static bool Logged(const Effects& e, std::string_view part) {
    for (const auto& line : e.log) {
      if (line.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TradeState state{"甲", 3, Catalogue()};
  // First the catalogue id, then a number that tells this very item apart. It returns in IntoBag
  // when the own item goes back, as {1, 101} for the sword; an item received from the partner has
  // nullopt there.
  OwnItem helmet{0, 100}, sword{1, 101}, boots{3, 103};
};

TEST_F(TradeStateTest, ATradeCompletesOnTheCommitAndNothingElse) {
  const auto asked = state.Request("乙");
  EXPECT_EQ(asked.send, Strings{"1\n0\n甲\n乙"});
  EXPECT_EQ(asked.feed, Strings{"\n[系]已向玩家<color='#FFFF00'>乙</color>发出交易请求。"});
  Got("1\n1\n乙\n甲");
  EXPECT_TRUE(state.trading());
  EXPECT_EQ(state.windowTitle(), "与<color='#FFFF00'>乙</color>交易");

  const auto added = state.AddItem(helmet);
  EXPECT_EQ(added.placedInSlot, 0);
  // A sent offer names both players and then the id, while a received one has the id straight
  // after the partner's name.
  EXPECT_EQ(added.send, Strings{"1\n3\n甲\n乙\n0"});
  Got("1\n3\n乙\n1");
  Got("1\n3\n乙\n3");
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>{1, 3, std::nullopt}));

  EXPECT_EQ(state.lockButtonText(), "锁定");
  EXPECT_EQ(state.LockOrUnlock().send, Strings{"1\n5\n甲\n乙"});
  EXPECT_EQ(state.ownLockText(), "我方：已锁定");
  EXPECT_EQ(state.lockButtonText(), "解锁");
  // Locking swaps the buttons: nothing can be put back while locked, and confirming becomes
  // possible.
  EXPECT_FALSE(state.putBackShown());
  EXPECT_TRUE(state.confirmShown());
  Got("1\n5\n乙\n甲");
  EXPECT_EQ(state.partnerLockText(), "对方：已锁定");

  // Room for two is just enough for the partner's items 1 and 3.
  const auto confirmed = state.Confirm(2);
  EXPECT_EQ(confirmed.send, Strings{"1\n7\n甲\n乙"});
  EXPECT_EQ(confirmed.feed, Strings{"\n[系]等待对方确认交易。"});
  EXPECT_FALSE(state.confirmShown());
  // Both confirmations are in, yet only the server's "9" completes.
  const auto partnerConfirmed = Got("1\n7\n乙\n甲");
  EXPECT_FALSE(partnerConfirmed.closed);
  EXPECT_TRUE(partnerConfirmed.intoBag.empty() && partnerConfirmed.handedOver.empty());

  const auto done = Got("1\n9\n乙\n甲", 2);
  EXPECT_TRUE(done.closed);
  // handedOver lists own items that are gone for good, intoBag those that arrive, in the order of
  // the partner's row.
  EXPECT_EQ(done.handedOver, std::vector<OwnItem>{helmet});
  EXPECT_EQ(done.intoBag, (std::vector<IntoBag>{{1, std::nullopt}, {3, std::nullopt}}));
  EXPECT_EQ(done.feed, (Strings{"\n[系]获得 <color=#00FF00>铁剑</color>",
                                "\n[系]获得 <color=#0000FF>麻鞋</color>", "\n[系]交易完成。"}));
  EXPECT_FALSE(state.trading());
  EXPECT_EQ(state.ownLockText(), "我方：待锁定");
  EXPECT_EQ(state.partnerLockText(), "对方：待锁定");
  EXPECT_TRUE(Got("1\n9\n乙\n甲").log.size() == 1);  // a second commit finds no trade
}

TEST_F(TradeStateTest, AnyChangeToEitherRowClearsBothConfirmations) {
  struct Case {
    const char* name;
    std::function<Effects(TradeStateTest&)> event;
    bool ownAfter, partnerAfter;
  };
  const Case cases[] = {
      {"own add", [](TradeStateTest& t) { return t.state.AddItem(t.boots); }, false, false},
      {"own unlock", [](TradeStateTest& t) { return t.state.LockOrUnlock(); }, false, false},
      {"received add", [](TradeStateTest& t) { return t.Got("1\n3\n乙\n0"); }, false, false},
      {"received refused add", [](TradeStateTest& t) { return t.Got("1\n3\n乙\n2"); }, false,
       false},
      {"received take-back", [](TradeStateTest& t) { return t.Got("1\n4\n乙\n甲"); }, false, false},
      {"received unlock", [](TradeStateTest& t) { return t.Got("1\n6\n乙\n甲"); }, false, false},
      {"received lock", [](TradeStateTest& t) { return t.Got("1\n5\n乙\n甲"); }, false, false},
      {"own unlock and lock again",
       [](TradeStateTest& t) {
         t.state.LockOrUnlock();
         return t.state.LockOrUnlock();
       },
       false, false},
      {"received confirmation again", [](TradeStateTest& t) { return t.Got("1\n7\n乙\n甲"); }, true,
       true},
      {"a stranger's unlock", [](TradeStateTest& t) { return t.Got("1\n6\n丙\n甲"); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state = TradeState("甲", 3, Catalogue());
    BothConfirmed();
    c.event(*this);
    EXPECT_EQ(state.ownConfirmed(), c.ownAfter);
    EXPECT_EQ(state.partnerConfirmed(), c.partnerAfter);
  }
  // Putting back needs the own side unlocked; it too is a change.
  state = TradeState("甲", 3, Catalogue());
  BothConfirmed();
  EXPECT_TRUE(state.PutBack(5).send.empty());  // locked: the button is hidden
  state.LockOrUnlock();
  Got("1\n7\n乙\n甲");
  const auto back = state.PutBack(5);
  EXPECT_EQ(back.send, Strings{"1\n4\n甲\n乙"});
  EXPECT_EQ(back.intoBag, (std::vector<IntoBag>{{1, 101}}));
  EXPECT_FALSE(state.partnerConfirmed());
  // An add while locked shows the own side unlocked, as the partner will see it.
  state.LockOrUnlock();
  state.AddItem(helmet);
  EXPECT_FALSE(state.ownLocked());
}

// Confirming keeps a copy of the own row, and the commit settles by that copy even if the row has
// changed since. The server may have committed before it saw the change, and the partner then
// already owns what was confirmed.
TEST_F(TradeStateTest, TheCommitHandsOverTheRowAsItWasAtTheConfirmation) {
  // The server committed before this side's unlock and late add reached it.
  BothConfirmed();
  // The unlock takes back the confirmation shown, but not the remembered row with the sword.
  state.LockOrUnlock();
  state.AddItem(boots);
  const auto done = Got("1\n9\n乙\n甲", 3);
  EXPECT_EQ(done.handedOver, std::vector<OwnItem>{sword});
  // The partner's item comes first. The boots were added after the confirmation, so they are not
  // part of the deal and return with their own handle, 103.
  EXPECT_EQ(done.intoBag, (std::vector<IntoBag>{{1, std::nullopt}, {3, 103}}));
  // The next trade starts with empty rows.
  Open();
  EXPECT_EQ(state.ownRow(), (std::vector<std::optional<OwnItem>>(3)));
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>(3)));

  // An item put back after the confirmation was still given away: it leaves the bag, freeing
  // the slot the partner's item takes.
  state = TradeState("甲", 3, Catalogue());
  BothConfirmed();
  state.LockOrUnlock();
  ASSERT_EQ(state.PutBack(1).intoBag.size(), 1u);
  // With no free slot the item still fits: the sword, back in the bag since PutBack, leaves it
  // again, so 0 + 1 slots take the one item and nothing is held.
  const auto taken = Got("1\n9\n乙\n甲", 0);
  EXPECT_EQ(taken.handedOver, std::vector<OwnItem>{sword});
  EXPECT_EQ(taken.intoBag, (std::vector<IntoBag>{{1, std::nullopt}}));
  EXPECT_FALSE(state.HasHeld());
}

TEST_F(TradeStateTest, APartnersLockAfterTheOwnConfirmationAsksForItAgain) {
  BothConfirmed();
  Got("1\n6\n乙\n甲");
  const auto relocked = Got("1\n5\n乙\n甲");
  EXPECT_TRUE(relocked.feed.empty());  // the own confirmation went with the unlock already
  EXPECT_TRUE(state.confirmShown());
  state.Confirm(10);
  const auto again = Got("1\n5\n乙\n甲");
  EXPECT_EQ(again.feed, Strings{"\n[系]对方重新锁定了交易，请再次确认。"});
  EXPECT_TRUE(state.confirmShown());
}

TEST_F(TradeStateTest, ACommitWithoutTheOwnConfirmationIsIgnored) {
  Open();
  state.AddItem(sword);
  Got("1\n3\n乙\n3");
  state.LockOrUnlock();
  Got("1\n5\n乙\n甲");
  Got("1\n7\n乙\n甲");
  const auto e = Got("1\n9\n乙\n甲");
  EXPECT_FALSE(e.closed);
  EXPECT_TRUE(e.handedOver.empty() && e.intoBag.empty() && e.feed.empty());
  ASSERT_EQ(e.log.size(), 1u);
  EXPECT_EQ(e.log[0].level, LogLine::Level::Warning);
  EXPECT_TRUE(Logged(e, "我方没有确认过"));
  // The trade is as it was: confirming now still waits for the server's commit.
  EXPECT_TRUE(state.trading());
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>{3, std::nullopt, std::nullopt}));
  EXPECT_FALSE(state.Confirm(10).send.empty());
}

TEST_F(TradeStateTest, AnOfferTheServerDroppedComesBack) {
  Open();
  state.AddItem(helmet);
  state.AddItem(sword);
  state.AddItem(OwnItem{1, 102});  // a second sword
  const auto back = state.OfferDropped(1, 5);
  EXPECT_EQ(back.intoBag, (std::vector<IntoBag>{{1, 102}}));  // the last one offered
  EXPECT_EQ(back.feed, Strings{"\n[系]这件装备不在服务器保存的角色记录里，未能放入交易栏。"});
  EXPECT_FALSE(back.prompt.empty());
  EXPECT_TRUE(back.send.empty());  // the partner never saw it: nothing to take back
  EXPECT_EQ(state.ownRow(), (std::vector<std::optional<OwnItem>>{helmet, sword, std::nullopt}));
  // With no room in the bag it waits; an id that is not offered changes nothing.
  EXPECT_TRUE(state.OfferDropped(0, 0).intoBag.empty());
  EXPECT_TRUE(state.HasHeld());
  const auto none = state.OfferDropped(3, 5);
  EXPECT_TRUE(none.intoBag.empty() && none.feed.empty());
  EXPECT_EQ(none.log.size(), 1u);
}

TEST_F(TradeStateTest, ACommitOwedTakesTheGivenAndBringsTheReceived) {
  const auto owed = state.ApplyOwedCommit("乙", {1, 0}, {3}, 0);
  EXPECT_EQ(owed.takenFromBag, (std::vector<int>{1, 0}));
  // The slots of what was given take what comes in.
  EXPECT_EQ(owed.intoBag, (std::vector<IntoBag>{{3, std::nullopt}}));
  EXPECT_EQ(
      owed.feed,
      (Strings{"\n[系]与<color='#FFFF00'>乙</color>的交易上次没有完成，已按服务器的记录补上。",
               "\n[系]获得 <color=#0000FF>麻鞋</color>"}));
  EXPECT_FALSE(state.HasHeld());
  // A gift with a full bag: it waits for room, saved as the bag's meanwhile.
  const auto gift = state.ApplyOwedCommit("乙", {}, {1, 3}, 1);
  EXPECT_EQ(gift.intoBag, (std::vector<IntoBag>{{1, std::nullopt}}));
  EXPECT_EQ(state.held(), (std::vector<IntoBag>{{3, std::nullopt}}));
  EXPECT_EQ(gift.prompt, "背包已满。");
}

// Room is checked twice, at the confirmation and again at the commit. The first check can refuse;
// the second cannot undo the trade, so it holds back what does not fit.
TEST_F(TradeStateTest, ConfirmingAndCompletingNeedRoomInTheBag) {
  Open();
  Got("1\n3\n乙\n1");
  Got("1\n3\n乙\n3");
  state.LockOrUnlock();
  // Two items are on offer and one slot is free, so nothing is sent and the confirmation is not
  // set.
  const auto refused = state.Confirm(1);
  EXPECT_EQ(refused.prompt, "背包已满。");
  EXPECT_TRUE(refused.send.empty());
  EXPECT_FALSE(state.ownConfirmed());
  // Confirming does not wait for the partner's lock, and the lock that follows leaves this
  // confirmation standing.
  state.Confirm(2);
  Got("1\n5\n乙\n甲");
  Got("1\n7\n乙\n甲");

  // The bag filled up meanwhile: what does not fit waits, out of every row.
  const auto done = Got("1\n9\n乙\n甲", 1);
  EXPECT_EQ(done.prompt, "背包已满。");
  // Filled in row order: item 1 takes the only slot and item 3 is held.
  EXPECT_EQ(done.intoBag, (std::vector<IntoBag>{{1, std::nullopt}}));
  EXPECT_TRUE(state.HasHeld());
  // TakeHeld without room keeps the item for a later call. Its feed line appears only once it
  // really enters the bag.
  EXPECT_TRUE(state.TakeHeld(0).intoBag.empty());
  const auto later = state.TakeHeld(4);
  EXPECT_EQ(later.intoBag, (std::vector<IntoBag>{{3, std::nullopt}}));
  EXPECT_EQ(later.feed, Strings{"\n[系]获得 <color=#0000FF>麻鞋</color>"});
  EXPECT_FALSE(state.HasHeld());
}

TEST_F(TradeStateTest, ACancelReturnsTheOwnItemsHighestSlotFirst) {
  Open();
  state.AddItem(helmet);
  state.AddItem(sword);
  state.AddItem(boots);
  EXPECT_FALSE(state.AddItem(OwnItem{0, 104}).placedInSlot);  // the row is full
  Got("1\n3\n乙\n0");
  const auto closed = state.Close(10);
  EXPECT_EQ(closed.send, Strings{"1\n8\n甲\n乙"});
  EXPECT_EQ(closed.feed, Strings{"\n[系]我方取消了交易。"});
  // Slots 2, 1 and 0 empty in that order. The partner's item 0 is in nobody's list here: it was
  // never this side's to return.
  EXPECT_EQ(closed.intoBag, (std::vector<IntoBag>{{3, 103}, {1, 101}, {0, 100}}));
  EXPECT_TRUE(closed.closed);

  // The partner cancels while the bag has room for one: the rest waits for room.
  Open();
  state.AddItem(helmet);
  state.AddItem(sword);
  // A received cancel is not answered with another one. With room for one, the sword from slot 1
  // goes in and the helmet from slot 0 is held.
  const auto cancelled = Got("1\n8\n乙\n甲", 1);
  EXPECT_TRUE(cancelled.send.empty());
  EXPECT_EQ(cancelled.feed, Strings{"\n[系]对方取消了交易。"});
  EXPECT_EQ(cancelled.intoBag, (std::vector<IntoBag>{{1, 101}}));
  EXPECT_EQ(cancelled.prompt, "背包已满。");
  // Held items outlive the trade they came from: a new one opens with empty rows, and the helmet
  // still comes out of TakeHeld.
  Open();
  EXPECT_EQ(state.ownRow(), (std::vector<std::optional<OwnItem>>(3)));
  EXPECT_EQ(state.TakeHeld(1).intoBag, (std::vector<IntoBag>{{0, 100}}));
}

// An ignored message leaves exactly one log line and no other effect, whether no trade is open,
// the sender is a stranger or the partner asks again in mid-trade.
TEST_F(TradeStateTest, MessagesOutsideTheTradeAreIgnoredWithALogLine) {
  // No trade open.
  for (const char* body :
       {"1\n3\n乙\n1", "1\n4\n乙\n甲", "1\n5\n乙\n甲", "1\n6\n乙\n甲", "1\n7\n乙\n甲",
        "1\n8\n乙\n甲", "1\n9\n乙\n甲", "1\n1\n乙\n甲", "1\n2\n乙\n甲"}) {
    const auto e = Got(body);
    EXPECT_EQ(e.log.size(), 1u) << body;
    EXPECT_TRUE(e.send.empty() && e.feed.empty() && !e.closed) << body;
  }
  EXPECT_FALSE(state.trading());
  state.Request("乙");
  EXPECT_FALSE(Got("1\n1\n丙\n甲").log.empty());  // only the player asked may accept
  EXPECT_FALSE(state.trading());

  Open();
  state.AddItem(helmet);
  for (const char* body : {"1\n0\n丙\n甲", "1\n0\n乙\n甲", "1\n3\n丙\n1", "1\n8\n丙\n甲",
                           "1\n9\n丙\n甲", "1\n1\n丙\n甲"}) {
    const auto e = Got(body);
    EXPECT_EQ(e.log.size(), 1u) << body;
    EXPECT_TRUE(e.send.empty() && e.feed.empty() && !e.closed) << body;
  }
  // The request from 丙 is dropped rather than remembered, so no prompt can turn up once this trade
  // ends.
  EXPECT_FALSE(state.requester());
  EXPECT_EQ(state.partner(), "乙");
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>(3)));
  EXPECT_TRUE(state.Request("丙").send.empty());  // who trades asks nobody

  // The kind is matched as whole text: "10" is not taken for "1", nor "03" for "3".
  EXPECT_EQ(Got("1\n10\n乙\n甲").log.at(0).text, "没有得到服务器回复的暗号。");
  EXPECT_EQ(Got("1\n03\n乙\n甲").log.at(0).text, "没有得到服务器回复的暗号。");
  EXPECT_TRUE(Logged(Got("1\n3\n乙"), "字段不全"));
  EXPECT_TRUE(Logged(Got("1\n5"), "字段不全"));
}

// Refused are the stone (2), the first id past the four entries (4), a leading zero, a sign, a
// letter and a number too large for 32 bits.
TEST_F(TradeStateTest, AReceivedItemMustBeAnEquipmentIdOfTheCatalogue) {
  Open();
  for (const char* id : {"2", "4", "01", "-1", "x", "", "99999999999"}) {
    const auto e = Got(std::string("1\n3\n乙\n") + id);
    EXPECT_EQ(e.log.at(0).level, LogLine::Level::Warning) << id;
  }
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>(3)));
  for (const char* id : {"0", "1", "3"}) Got(std::string("1\n3\n乙\n") + id);
  EXPECT_TRUE(Logged(Got("1\n3\n乙\n0"), "已满"));  // both rows have the same slots
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>{0, 1, 3}));
  // A take-back names no item: the last filled slot is emptied, here slot 2 with item 3.
  Got("1\n4\n乙\n甲");
  EXPECT_EQ(state.partnerRow(), (std::vector<std::optional<int>>{0, 1, std::nullopt}));
  EXPECT_FALSE(state.AddItem(OwnItem{2, 7}).placedInSlot);  // a stone is not offered either
}

// A name such as "<b>丙" goes out unchanged in messages but is shown so that its "<b>" stays
// visible. StripRichText removes real mark-up, so the name surviving it proves that.
TEST_F(TradeStateTest, RequestsAnswersAndNamesShownAsTyped) {
  const auto asked = Got("1\n0\n<b>丙\n甲");
  EXPECT_EQ(asked.log.at(0).text, "有人向我发起了交易请求。");
  EXPECT_EQ(text::StripRichText(asked.feed.at(0)), "\n[系]收到玩家<b>丙的交易请求。");
  EXPECT_EQ(text::StripRichText(state.requestText()), "收到玩家<b>丙的交易请求。");
  Got("1\n0\n乙\n甲");  // a later request takes the window's place
  EXPECT_EQ(state.requester(), "乙");
  // An answer puts the requester's name first and the own name second, the reverse of what 甲 sends
  // in its other messages.
  EXPECT_EQ(state.Refuse().send, Strings{"1\n2\n乙\n甲"});
  EXPECT_FALSE(state.requester());
  // The refusal used up the request, so there is nothing left to accept.
  EXPECT_TRUE(state.Accept().send.empty());

  state.Request("<b>丙");
  const auto refused = Got("1\n2\n<b>丙\n甲");
  EXPECT_EQ(text::StripRichText(refused.prompt), "玩家<b>丙拒绝交易");
  EXPECT_EQ(text::StripRichText(refused.feed.at(0)), "\n[系]玩家<b>丙拒绝交易。");
  EXPECT_TRUE(Got("1\n1\n<b>丙\n甲").log.size() == 1);  // the refusal ended the request

  Got("1\n0\n<b>丙\n甲");
  EXPECT_EQ(state.Accept().send, Strings{"1\n1\n<b>丙\n甲"});
  EXPECT_EQ(state.partner(), "<b>丙");
  EXPECT_EQ(text::StripRichText(state.windowTitle()), "与<b>丙交易");
  EXPECT_EQ(state.AddItem(sword).send, Strings{"1\n3\n甲\n<b>丙\n1"});
}

}  // namespace
}  // namespace q::trade
