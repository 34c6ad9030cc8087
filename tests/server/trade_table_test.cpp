#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/fields.hpp"
#include "trade_table.hpp"

namespace quendrith::server {
namespace {

// One message into the table and every delivery it causes, written "addressee: body".
struct Step {
  std::string from;
  std::string sent;
  std::vector<std::string> out;
};

class TradeTableTest : public testing::Test {
 protected:
  std::vector<std::string> send(const std::string& from, const std::string& body) {
    const auto fields = q::protocol::SplitFields(body);
    const auto result = table.handle(from, fields, online_);
    auto out = shown(result.deliveries);
    if (result.commit) out.push_back("commit");
    return out;
  }
  std::vector<std::string> leave(const std::string& who) {
    online.erase(who);
    return shown(table.leave(who));
  }
  void run(const std::vector<Step>& steps) {
    for (const auto& step : steps) {
      EXPECT_EQ(send(step.from, step.sent), step.out)
          << step.from << " sent " << testing::PrintToString(step.sent);
    }
  }
  static std::vector<std::string> shown(const std::vector<TradeTable::Delivery>& deliveries) {
    std::vector<std::string> out;
    for (const auto& d : deliveries) out.push_back(d.addressee + ": " + d.body);
    return out;
  }
  // A and B in an open trade.
  void open_trade() {
    run({{"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}}, {"B", "1\n1\nA\nB", {"A: 1\n1\nB\nA"}}});
    ASSERT_EQ(table.partner_of("A"), "B");
  }

  TradeTable make(TradeTable::Settings settings) {
    return TradeTable(settings, [this](std::string_view nickname, int id) {
      const auto player = owned.find(nickname);
      if (player == owned.end()) return 1;  // one of every item, unless a test says otherwise
      const auto item = player->second.find(id);
      return item == player->second.end() ? 0 : item->second;
    });
  }

  std::set<std::string, std::less<>> online = {"A", "B", "C", "D"};
  // What each player's stored character owns, by item id, for the players a test sets.
  std::map<std::string, std::map<int, int>, std::less<>> owned;
  TradeTable table = make({.item_count = 30, .max_row_items = 3});

 private:
  TradeTable::Online online_ = [this](std::string_view n) { return online.contains(n); };
};

TEST_F(TradeTableTest, ARequestAnsweredThenExchangedUpToTheCommit) {
  run({
      {"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}},
      {"B", "1\n1\nA\nB", {"A: 1\n1\nB\nA"}},
      {"A", "1\n3\nA\nB\n12", {"B: 1\n3\nA\n12"}},
      {"A", "1\n3\nA\nB\n0", {"B: 1\n3\nA\n0"}},
      {"B", "1\n3\nB\nA\n29", {"A: 1\n3\nB\n29"}},
      {"A", "1\n4\nA\nB", {"B: 1\n4\nA\nB"}},
      {"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
      {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}},  // B has not locked yet
      {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},  // B's lock: A confirms what it sees now, again
      {"B", "1\n7\nB\nA", {"A: 1\n7\nB\nA"}},
      {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB", "commit"}},
      // The trade is over: what comes late is dropped, and both may trade again.
      {"A", "1\n3\nA\nB\n5", {}},
      {"A", "1\n8\nA\nB", {}},
      {"B", "1\n7\nB\nA", {}},
      {"B", "1\n0\nB\nA", {"A: 1\n0\nB\nA"}},
  });
  EXPECT_EQ(table.open_trades(), 0u);
}

TEST_F(TradeTableTest, TheCommitRecordsWhatEachSideGives) {
  open_trade();
  const auto everyone = [](std::string_view) { return true; };
  for (const char* body : {"1\n3\nA\nB\n4", "1\n3\nA\nB\n7", "1\n5\nA\nB"})
    table.handle("A", q::protocol::SplitFields(body), everyone);
  table.handle("B", q::protocol::SplitFields("1\n5\nB\nA"), everyone);
  table.handle("B", q::protocol::SplitFields("1\n7\nB\nA"), everyone);
  const auto last = table.handle("A", q::protocol::SplitFields("1\n7\nA\nB"), everyone);
  ASSERT_TRUE(last.commit);
  // First is the player who asked, whoever confirmed last.
  EXPECT_EQ(last.commit->first, "A");
  EXPECT_EQ(last.commit->second, "B");
  EXPECT_EQ(last.commit->first_gives, (std::vector<int>{4, 7}));
  EXPECT_EQ(last.commit->second_gives, std::vector<int>{});
}

// Each row: the messages after both have locked and A has confirmed, and whether B's final "7"
// then commits.
TEST_F(TradeTableTest, OnlyConfirmationsSinceTheLastChangeCommit) {
  struct Case {
    const char* name;
    std::vector<Step> between;
    bool commits;
  };
  const Case cases[] = {
      {"nothing between", {}, true},
      {"A confirms twice", {{"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}}}, true},
      {"A unlocks and locks again",
       {{"A", "1\n6\nA\nB", {"B: 1\n6\nA\nB"}}, {"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}}},
       false},
      {"B unlocks and locks again",
       {{"B", "1\n6\nB\nA", {"A: 1\n6\nB\nA"}}, {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}}},
       false},
      {"B adds an item and locks again",
       {{"B", "1\n3\nB\nA\n2", {"A: 1\n3\nB\n2"}}, {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}}},
       false},
      {"A takes an item back", {{"A", "1\n4\nA\nB", {"B: 1\n4\nA\nB"}}}, false},
      {"A locks again (it had shown itself unlocked)",
       {{"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}}},
       false},
      // A's "7" was on its way when B's unlock was handled; B locks again: A must confirm again.
      {"A's confirmation crosses B's unlock",
       {{"B", "1\n6\nB\nA", {"A: 1\n6\nB\nA"}},
        {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}},
        {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}}},
       false},
      {"dropped messages change nothing",
       {{"A", "1\n3\nA\nB\n30", {}}, {"B", "1\n4\nB\nA", {}}, {"C", "1\n6\nC\nA", {}}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table = make({.item_count = 30});
    open_trade();
    run({{"A", "1\n3\nA\nB\n1", {"B: 1\n3\nA\n1"}},
         {"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
         {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},
         {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}}});
    run(c.between);
    const auto out = send("B", "1\n7\nB\nA");
    if (c.commits) {
      EXPECT_EQ(out, (std::vector<std::string>{"A: 1\n7\nB\nA", "commit"}));
    } else {
      EXPECT_EQ(out, std::vector<std::string>{"A: 1\n7\nB\nA"});
      EXPECT_EQ(table.partner_of("B"), "A");
    }
  }
}

TEST_F(TradeTableTest, AnUnlockCrossingTheFinalConfirmation) {
  // Whichever reaches the server first decides; the other side learns it from what follows.
  open_trade();
  run({{"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
       {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},
       {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}},
       {"B", "1\n7\nB\nA", {"A: 1\n7\nB\nA", "commit"}},
       {"A", "1\n6\nA\nB", {}}});

  table = make({.item_count = 30});
  open_trade();
  run({{"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
       {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},
       {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}},
       {"A", "1\n6\nA\nB", {"B: 1\n6\nA\nB"}},
       {"B", "1\n7\nB\nA", {"A: 1\n7\nB\nA"}}});
  EXPECT_EQ(table.partner_of("A"), "B");
}

TEST_F(TradeTableTest, MessagesNoClientInThatStateWouldSend) {
  open_trade();
  run({
      {"A", "1\n7\nA\nB", {}},       // confirm before locking: there is no button
      {"A", "1\n4\nA\nB", {}},       // nothing offered to take back
      {"A", "1\n3\nA\nB\n30", {}},   // past the catalogue
      {"A", "1\n3\nA\nB\n017", {}},  // not plain decimal
      {"A", "1\n3\nA\nB\n-1", {}},   //
      {"A", "1\n3\nA\nB\nx", {}},    //
      {"A", "1\n3\nA\nB", {}},       // no id at all
      {"A", "1\n5\nA\nC", {}},       // not the partner
      {"A", "1\n9\nA\nB", {}},       // only the server commits
      {"C", "1\n3\nC\nA\n1", {}},    // a third player, not trading
      {"C", "1\n8\nC\nB", {}},       //
      {"A", "1\n0\nA\nC", {}},       // who trades asks nobody
      {"C", "1\n0\nC\nA", {}},       // and is asked by nobody
      {"A", "1\n1\nB\nA", {}},       // answers while trading
      {"A", "1\n3\nA\nB\n1", {"B: 1\n3\nA\n1"}},
      {"A", "1\n3\nA\nB\n2", {"B: 1\n3\nA\n2"}},
      {"A", "1\n3\nA\nB\n3", {"B: 1\n3\nA\n3"}},
      {"A", "1\n3\nA\nB\n4", {}},  // the row is full (3 here)
      {"A", "1\n4\nA\nB", {"B: 1\n4\nA\nB"}},
      {"B", "1\n8\nB\nA", {"A: 1\n8\nB\nA"}},
      {"A", "1\n5\nA\nB", {}},  // cancelled: no trade any more
  });
}

TEST_F(TradeTableTest, RequestsAndTheirAnswers) {
  run({
      {"A", "1\n0\nA\nA", {}},                 // to oneself
      {"A", "1\n0\nA\nZ", {}},                 // not online
      {"B", "1\n1\nA\nB", {"B: 1\n8\nA\nB"}},  // accepting what was never asked: told it is off
      {"B", "1\n2\nA\nB", {}},                 // refusing it: nothing to say
      {"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}},
      {"C", "1\n1\nA\nC", {"C: 1\n8\nA\nC"}},  // A asked B, not C
      {"A", "1\n0\nA\nC", {"C: 1\n0\nA\nC"}},  // asking C withdraws the request to B
      {"B", "1\n1\nA\nB", {"B: 1\n8\nA\nB"}},
      {"C", "1\n2\nA\nC", {"A: 1\n2\nC\nA"}},
      {"C", "1\n1\nA\nC", {"C: 1\n8\nA\nC"}},  // the refusal used the request up
      {"D", "1\n0\nD\nA", {"A: 1\n0\nD\nA"}},
      {"C", "1\n0\nC\nA", {"A: 1\n0\nC\nA"}},  // A may be asked by several
      {"A", "1\n1\nC\nA", {"C: 1\n1\nA\nC"}},
      {"A", "1\n1\nD\nA", {}},  // already trading with C
  });
  EXPECT_EQ(table.partner_of("C"), "A");
  // D's request to A is still standing, for after A's trade.
  EXPECT_EQ(table.standing_requests(), 1u);
}

TEST_F(TradeTableTest, APlayerWhoLeavesEndsItsTradeAndRequests) {
  open_trade();
  run({{"C", "1\n0\nC\nD", {"D: 1\n0\nC\nD"}}, {"D", "1\n0\nD\nC", {"C: 1\n0\nD\nC"}}});
  EXPECT_EQ(leave("A"), std::vector<std::string>{"B: 1\n8\nA\nB"});
  run({{"B", "1\n5\nB\nA", {}}});
  EXPECT_EQ(leave("C"), std::vector<std::string>{});
  EXPECT_EQ(table.standing_requests(), 0u);  // C's request and the one to C
  run({{"D", "1\n1\nC\nD", {"D: 1\n8\nC\nD"}}});

  // After a commit the partner who leaves is owed nothing.
  online.insert("A");
  open_trade();
  run({{"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
       {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},
       {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}},
       {"B", "1\n7\nB\nA", {"A: 1\n7\nB\nA", "commit"}}});
  EXPECT_EQ(leave("B"), std::vector<std::string>{});
  EXPECT_EQ(table.open_trades(), 0u);
}

TEST_F(TradeTableTest, AnOfferNeedsOneMoreOfTheItemThanIsOfferedAlready) {
  owned["A"] = {{6, 2}};  // and nothing else
  owned["B"] = {};
  open_trade();
  run({
      {"A", "1\n3\nA\nB\n6", {"B: 1\n3\nA\n6"}},
      {"A", "1\n3\nA\nB\n6", {"B: 1\n3\nA\n6"}},
      {"A", "1\n3\nA\nB\n6", {"A: 4\n4\n6"}},  // both are in the row: only A is told
      {"A", "1\n3\nA\nB\n5", {"A: 4\n4\n5"}},
      {"B", "1\n3\nB\nA\n6", {"B: 4\n4\n6"}},
      {"A", "1\n4\nA\nB", {"B: 1\n4\nA\nB"}},
      {"A", "1\n3\nA\nB\n6", {"B: 1\n3\nA\n6"}},  // taken back, it may come again
  });
  // What was dropped changed nothing: both lock and confirm, and the rows are as passed on.
  run({{"A", "1\n5\nA\nB", {"B: 1\n5\nA\nB"}},
       {"B", "1\n5\nB\nA", {"A: 1\n5\nB\nA"}},
       {"A", "1\n7\nA\nB", {"B: 1\n7\nA\nB"}}});
  const auto fields = q::protocol::SplitFields("1\n7\nB\nA");
  const auto last = table.handle("B", fields, [](std::string_view) { return true; });
  ASSERT_TRUE(last.commit);
  EXPECT_EQ(last.commit->first_gives, (std::vector<int>{6, 6}));
  EXPECT_EQ(last.commit->second_gives, std::vector<int>{});
}

TEST_F(TradeTableTest, AStandingRequestIsNotPassedOnAgain) {
  run({
      {"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}},
      {"A", "1\n0\nA\nB", {}},
      {"A", "1\n0\nA\nB", {}},
      {"A", "1\n0\nA\nC", {"C: 1\n0\nA\nC"}},  // another request replaces it
      {"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}},
      {"B", "1\n2\nA\nB", {"A: 1\n2\nB\nA"}},
      {"A", "1\n0\nA\nB", {"B: 1\n0\nA\nB"}},  // refused, it may be asked again
  });
}

TEST_F(TradeTableTest, TheSenderIsTheLoggedInNickname) {
  // A claims to be C in every field that names the sender.
  run({{"A", "1\n0\nC\nB", {"B: 1\n0\nA\nB"}},
       {"B", "1\n1\nC\nB", {"B: 1\n8\nC\nB"}},  // C asked nobody
       {"B", "1\n1\nA\nC", {"A: 1\n1\nB\nA"}},
       {"A", "1\n3\nC\nB\n5", {"B: 1\n3\nA\n5"}},
       {"A", "1\n8\nC\nB", {"B: 1\n8\nA\nB"}}});
}

}  // namespace
}  // namespace quendrith::server
