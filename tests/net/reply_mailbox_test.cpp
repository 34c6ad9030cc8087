// Hand-over of received messages to their addressees: every message kept, in order.
#include "net/reply_mailbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/engine.hpp"
#include "recording_receiver.hpp"

namespace q {
namespace {

using testkit::RecordingReceiver;
using Fields = std::vector<std::string>;

// std::move only permits taking the fields; a refused Deliver must leave them untouched, which is
// why `f` can be read again. A message with no fields has no category to look up and is refused as
// well.
TEST(ReplyHandOver, AMessageWithoutAddresseeIsNotTaken) {
  Fields f{"1", "5", "B2"};
  EXPECT_FALSE(ReplyRouter::Deliver(std::move(f)));
  EXPECT_EQ(f, (Fields{"1", "5", "B2"}));  // left for the caller's log line
  Fields empty;
  EXPECT_FALSE(ReplyRouter::Deliver(std::move(empty)));
}

TEST(ReplyHandOver, EveryWaitingMessageIsHandledInOrderWithTheFlagUp) {
  Engine e({.fixedStep = 1.0 / 60});
  // The deliveries below succeed before any frame has run, so the receiver is already registered
  // when AddComponent returns.
  auto& trade = e.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  // Three trade messages arrive before the next frame: none may replace another.
  ASSERT_TRUE(ReplyRouter::Deliver({"1", "3", "B2", "7"}));
  ASSERT_TRUE(ReplyRouter::Deliver({"1", "3", "B2", "9"}));
  ASSERT_TRUE(ReplyRouter::Deliver({"1", "5", "B2"}));
  // Delivering only queues: nothing is handled until the frame runs the receiver's Update.
  EXPECT_EQ(trade.waitingReplies(), 3u);
  e.RunFrame();
  ASSERT_EQ(trade.handled.size(), 3u);
  EXPECT_EQ(trade.handled[0].fields, (Fields{"1", "3", "B2", "7"}));
  EXPECT_EQ(trade.handled[1].fields, (Fields{"1", "3", "B2", "9"}));
  EXPECT_EQ(trade.handled[2].fields, (Fields{"1", "5", "B2"}));
  for (auto& h : trade.handled) EXPECT_TRUE(h.flagRaised);
  EXPECT_FALSE(trade.ifDealServersReply);
  EXPECT_EQ(trade.receivedMessage, (Fields{"1", "5", "B2"}));  // the last one stays readable
  // A frame with nothing waiting must not handle the last message again, although its fields are
  // still in receivedMessage.
  e.RunFrame();
  EXPECT_EQ(trade.handled.size(), 3u);
}

// Here the fields and the flag are set directly, without Deliver. The first frame handles them and
// lowers the flag, so the second finds nothing to do.
TEST(ReplyHandOver, AFlagRaisedFromOutsideIsHandledOnce) {
  Engine e({.fixedStep = 1.0 / 60});
  auto& r = e.CreateObject("SignIn").AddComponent<RecordingReceiver>("0");
  e.RunFrame();
  r.receivedMessage = {"0", "2"};
  r.ifDealServersReply = true;
  e.RunFrame();
  e.RunFrame();
  ASSERT_EQ(r.handled.size(), 1u);
  EXPECT_EQ(r.handled[0].fields, (Fields{"0", "2"}));
  EXPECT_FALSE(r.ifDealServersReply);
}

// The first field alone picks the addressee. The trade message is delivered first although its
// receiver was added last, so a mix-up by order would show.
TEST(ReplyHandOver, CategoriesGoToTheirOwnAddressee) {
  Engine e({.fixedStep = 1.0 / 60});
  auto& signIn = e.CreateObject("SignIn").AddComponent<RecordingReceiver>("0");
  auto& trade = e.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  ASSERT_TRUE(ReplyRouter::Deliver({"1", "0", "A1"}));
  ASSERT_TRUE(ReplyRouter::Deliver({"0", "6"}));
  e.RunFrame();
  ASSERT_EQ(signIn.handled.size(), 1u);
  EXPECT_EQ(signIn.handled[0].fields, (Fields{"0", "6"}));
  ASSERT_EQ(trade.handled.size(), 1u);
  EXPECT_EQ(trade.handled[0].fields, (Fields{"1", "0", "A1"}));
}

TEST(ReplyHandOver, ADestroyedAddresseeTakesNothingMore) {
  Engine e({.fixedStep = 1.0 / 60});
  auto& obj = e.CreateObject("Trade");
  obj.AddComponent<RecordingReceiver>("1");
  e.RunFrame();
  EXPECT_TRUE(ReplyRouter::HasAddressee("1"));
  e.Destroy(obj);
  // The frame lets the destruction take effect; OnDestroy then withdraws the category.
  e.RunFrame();
  EXPECT_FALSE(ReplyRouter::HasAddressee("1"));
  EXPECT_FALSE(ReplyRouter::Deliver({"1", "5", "B2"}));
}

// Both receivers claim category "0" and the later one gets it. When the older one is destroyed it
// also calls StopReceiving, which must not remove the registration that now belongs to its
// successor.
TEST(ReplyHandOver, ALaterAddresseeReplacesAnEarlierOneAndSurvivesItsEnd) {
  Engine e({.fixedStep = 1.0 / 60});
  auto& first = e.CreateObject("Old");
  first.AddComponent<RecordingReceiver>("0");
  auto& second = e.CreateObject("New").AddComponent<RecordingReceiver>("0");
  e.Destroy(first);
  e.RunFrame();
  ASSERT_TRUE(ReplyRouter::Deliver({"0", "2"}));
  e.RunFrame();
  EXPECT_EQ(second.handled.size(), 1u);
}

TEST(ReplyHandOver, MessagesPostedFromAnotherThreadAllArriveInOrder) {
  Engine e({.fixedStep = 1.0 / 60});
  auto& trade = e.CreateObject("Trade").AddComponent<RecordingReceiver>("1");
  constexpr int kCount = 2000;
  std::atomic<bool> done{false};
  std::thread socketThread([&done] {
    // Results are not checked on this thread; a refused message would show up as a wrong count
    // below.
    for (int i = 0; i < kCount; ++i) ReplyRouter::Deliver({"1", "3", "B2", std::to_string(i)});
    done = true;
  });
  while (!done) e.RunFrame();  // the main thread drains while the other posts
  socketThread.join();
  // The last messages may have been posted after the final frame of the loop had drained the queue
  // but before `done` was seen, so one more frame is needed once the thread has ended.
  e.RunFrame();
  ASSERT_EQ(trade.handled.size(), static_cast<std::size_t>(kCount));
  // The number in the fourth field is the position at which it was posted. ASSERT stops at the
  // first mismatch, where one lost message would otherwise report every later one.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(trade.handled[i].fields[3], std::to_string(i));
}

}  // namespace
}  // namespace q
