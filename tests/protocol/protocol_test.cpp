// The protocol both sides speak: every body as built and the fields it splits into, the packet
// length prefix, and the relay's reports and records written by one side and read by the other.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"
#include "protocol/packet.hpp"
#include "protocol/position.hpp"
#include "protocol/record_parts.hpp"

namespace q::protocol {
namespace {

using Fields = std::vector<std::string_view>;

// Pins the literal text on the wire, so changing a builder or a constant shows up here as a change
// of protocol that both sides must share.
TEST(Protocol, EveryBodyAsBuiltAndTheFieldsItSplitsInto) {
  struct Case {
    const char* name;
    std::string built;
    std::string body;
    Fields fields;
  };
  // The same category and kind can head different bodies, told apart by their fields: "4\n2" alone
  // says there is no stored character, while "4\n2\n12" says commit 12 was applied. In a commit,
  // the given and received lists take one field each, so {7, 7} becomes "7,7" and an empty list
  // leaves an empty field; there are six fields either way.
  const std::vector<Case> cases = {
      {"register",
       RegisterRequest("account1", "secret12"),
       "0\n0\nvtgyszm5\navheap92",
       {kSignInCategory, kRegisterKind, "account1", "secret12"}},
      {"login",
       LoginRequest("account1", "secret12"),
       "0\n1\nfjpmxdi8\nauktms91",
       {kSignInCategory, kLoginKind, "account1", "secret12"}},
      {"nickname",
       NicknameRequest("account1", "secret12", "小龙女"),
       "0\n2\naccount1\nsecret12\n小龙女",
       {kSignInCategory, kNicknameKind, "account1", "secret12", "小龙女"}},
      {"typed text is sent as typed",
       LoginRequest("a b<c>", "p\rq"),
       "0\n1\na b<c>\np\rq",
       {"0", "1", "a b<c>", "p\rq"}},
      {"a reply code alone", SignInReply(kRegistered), "0\n2", {kSignInCategory, kRegistered}},
      {"a two-digit code", SignInReply(kLoginExpired), "0\n12", {"0", "12"}},
      {"logged in without a nickname: the empty field stays",
       SignInReply(kLoggedIn, ""),
       "0\n5\n",
       {kSignInCategory, kLoggedIn, ""}},
      {"nickname set", SignInReply(kNicknameSet, "郭靖"), "0\n10\n郭靖", {"0", "10", "郭靖"}},
      {"trade request: own, target",
       TradeRequest("A1", "B2"),
       "1\n0\nA1\nB2",
       {kTradeCategory, kTradeRequest, "A1", "B2"}},
      {"accept: requester, own",
       TradeAccept("B2", "A1"),
       "1\n1\nB2\nA1",
       {kTradeCategory, kTradeAccept, "B2", "A1"}},
      {"refuse: requester, own",
       TradeRefuse("B2", "A1"),
       "1\n2\nB2\nA1",
       {kTradeCategory, kTradeRefuse, "B2", "A1"}},
      {"put an item in: own, partner, id",
       TradeAddItem("A1", "B2", 17),
       "1\n3\nA1\nB2\n17",
       {kTradeCategory, kTradeAddItem, "A1", "B2", "17"}},
      {"item id 0", TradeAddItem("A1", "B2", 0), "1\n3\nA1\nB2\n0", {"1", "3", "A1", "B2", "0"}},
      {"take back",
       TradeTakeBack("A1", "B2"),
       "1\n4\nA1\nB2",
       {kTradeCategory, kTradeTakeBack, "A1", "B2"}},
      {"lock", TradeLock("A1", "B2"), "1\n5\nA1\nB2", {kTradeCategory, kTradeLock, "A1", "B2"}},
      {"unlock",
       TradeUnlock("A1", "B2"),
       "1\n6\nA1\nB2",
       {kTradeCategory, kTradeUnlock, "A1", "B2"}},
      {"confirm",
       TradeConfirm("A1", "B2"),
       "1\n7\nA1\nB2",
       {kTradeCategory, kTradeConfirm, "A1", "B2"}},
      {"cancel",
       TradeCancel("甲", "乙"),
       "1\n8\n甲\n乙",
       {kTradeCategory, kTradeCancel, "甲", "乙"}},
      {"trade done: partner, addressee",
       TradeDone("乙", "甲"),
       "1\n9\n乙\n甲",
       {kTradeCategory, kTradeCommit, "乙", "甲"}},
      {"empty fields keep their separators", TradeLock("", ""), "1\n5\n\n", {"1", "5", "", ""}},
      {"resume login: account, token",
       ResumeRequest("account1", "a.b.c"),
       "0\n3\naccount1\na.b.c",
       {kSignInCategory, kResumeKind, "account1", "a.b.c"}},
      {"ask for a resume token",
       ResumeTokenRequest(),
       "3\n0",
       {kSessionCategory, kResumeTokenKind}},
      {"the resume token",
       ResumeTokenReply("a.b.c"),
       "3\n0\na.b.c",
       {kSessionCategory, kResumeTokenKind, "a.b.c"}},
      {"kicked with a reason",
       KickedNotice("刷屏"),
       "3\n1\n刷屏",
       {kSessionCategory, kKickedKind, "刷屏"}},
      {"kicked without one: the field stays", KickedNotice(""), "3\n1\n", {"3", "1", ""}},
      {"operator message",
       OperatorMessage("今晚维护"),
       "3\n2\n今晚维护",
       {kSessionCategory, kOperatorMessageKind, "今晚维护"}},
      {"ask for the stored character", CharacterCopyAsk(), "4\n1", {kCharacterCategory, "1"}},
      {"a commit applied", CharacterCommitDone(12), "4\n2\n12", {"4", "2", "12"}},
      {"ask for the commits owed", CharacterCommitsAsk(), "4\n3", {"4", "3"}},
      {"an upload's answer", CharacterAnswer(kUploadGivenAway), "4\n0\n7", {"4", "0", "7"}},
      {"no stored character", CharacterNoCopy(), "4\n2", {"4", "2"}},
      {"a commit: id, partner, given, received",
       CharacterCommit(kCharacterCommit, 3, "乙", {7, 7}, {}),
       "4\n3\n3\n乙\n7,7\n",
       {"4", "3", "3", "乙", "7,7", ""}},
      {"an offer dropped", CharacterOfferDropped(5), "4\n4\n5", {"4", "4", "5"}},
      {"a commit owed",
       CharacterCommit(kCharacterCommitOwed, 4, "甲", {}, {1}),
       "4\n5\n4\n甲\n\n1",
       {"4", "5", "4", "甲", "", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.body);
    // The default split gives views, so the body must outlive them; c.built does.
    EXPECT_EQ(SplitFields(c.built), c.fields);
    // The std::string form owns its copies and must cut at the same places. The views made from it
    // in the next check are there just to compare like with like.
    const auto copies = SplitFields<std::string>(c.built);
    EXPECT_EQ(Fields(copies.begin(), copies.end()), c.fields);
  }
}

TEST(Protocol, ItemIdListsAndTradeIds) {
  EXPECT_EQ(ItemIdList({}), "");
  EXPECT_EQ(ItemIdList({0, 17, 3}), "0,17,3");
  // An empty text is a valid list of no items, which differs from the failed result the malformed
  // texts below give.
  EXPECT_EQ(ReadItemIdList(""), std::vector<int>{});
  EXPECT_EQ(ReadItemIdList("0,17,3"), (std::vector<int>{0, 17, 3}));
  // One bad entry refuses the whole list: "1,,2" is not read as 1 and 2. Spaces, signs and leading
  // zeros are refused too.
  for (const char* bad : {",", "1,", ",1", "1,,2", "1, 2", "01", "-1", "1;2"}) {
    EXPECT_FALSE(ReadItemIdList(bad)) << bad;
  }
  // Nine thousand million is beyond a 32-bit int, whose largest value is 2147483647, so trade ids
  // need 64 bits. The twenty nines below are beyond 64 bits as well and must fail, not wrap.
  EXPECT_EQ(ReadTradeId("9000000000"), 9000000000LL);
  // Unlike an item list, an empty text is no trade id.
  for (const char* bad : {"", "0x1", "01", "-2", "99999999999999999999"}) {
    EXPECT_FALSE(ReadTradeId(bad)) << bad;
  }
}

TEST(Protocol, ARecordGoesInPartsThatFitTheClientAndJoinBack) {
  // 700 three-byte characters: the cut falls inside one unless it backs off.
  std::string text = "{\"playerName\":\"";
  // The text comes to 15 + 700 * 3 + 2 = 2117 bytes. With an eight-byte head such as
  // "4\n0\n0\n3\n", a body of 1020 bytes has room for 1012, so two parts are too few and three are
  // enough. A first piece of 1012 bytes would end one byte into a character, since 1012 - 15 = 997
  // = 332 * 3 + 1.
  for (int i = 0; i < 700; ++i) text += "侠";
  text += "\"}";
  const auto parts = RecordParts(kCharacterUpload, text);
  ASSERT_EQ(parts.size(), 3u);
  RecordJoiner joiner;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_LE(parts[i].size(), kMaxBodyToClient);
    const auto fields = SplitFields(parts[i]);
    // Stops the test before fields[4] is read from a part that came out short.
    ASSERT_EQ(fields.size(), 5u);
    // Parts are numbered from 0, and the total is repeated in all of them, so the joiner can tell
    // the last one without a separate end message.
    EXPECT_EQ(fields[2], std::to_string(i));
    EXPECT_EQ(fields[3], "3");
    // Every piece is whole characters.
    const auto lead = static_cast<unsigned char>(fields[4].front());
    // A UTF-8 continuation byte has 10 as its top two bits. 侠 is E4 BE A0: a piece starting at E4
    // gives 0xC0 and passes, while one starting at BE gives 0x80 and fails. A piece that starts on
    // a lead byte also shows that the one before it ended on a whole character.
    EXPECT_NE(lead & 0xC0, 0x80) << "part " << i;
    // Parts 0 and 1 answer More and part 2 answers Done, going by the count they carry.
    EXPECT_EQ(joiner.Add(fields),
              i + 1 < parts.size() ? RecordJoiner::Status::More : RecordJoiner::Status::Done);
  }
  EXPECT_EQ(joiner.Take(), text);
  // No parts at all is the answer both for an empty record and for one a single byte over the
  // limit, so a sender has to check for it.
  EXPECT_TRUE(RecordParts(kCharacterUpload, "").empty());
  EXPECT_TRUE(RecordParts(kCharacterUpload, std::string(kMaxRecordBytes + 1, 'x')).empty());

  // A line feed in a piece splits it into fields that are joined back.
  RecordJoiner lf;
  // This body splits into six fields. The first four are the head, and everything from the fifth
  // on belongs to the piece, so a sixth field is no error.
  EXPECT_EQ(lf.Add(SplitFields("4\n0\n0\n1\na\nb")), RecordJoiner::Status::Done);
  EXPECT_EQ(lf.Take(), "a\nb");

  // Parts must arrive in order from 0, with an unchanging count and plain decimal numbers. A count
  // of 9 is refused at part 0, before the other parts could arrive, and "00" is refused although
  // its value would be 0.
  const struct {
    const char* name;
    std::vector<std::string> bodies;
  } broken[] = {
      {"no part 0", {"4\n0\n1\n2\nx"}},
      {"a part skipped", {"4\n0\n0\n3\nx", "4\n0\n2\n3\ny"}},
      {"the count changes", {"4\n0\n0\n3\nx", "4\n0\n1\n2\ny"}},
      {"a part past the count", {"4\n0\n3\n3\nx"}},
      {"too many parts", {"4\n0\n0\n9\nx"}},
      {"no parts", {"4\n0\n0\n0\nx"}},
      {"not decimal", {"4\n0\n00\n1\nx"}},
      {"no piece", {"4\n0\n0\n1"}},
  };
  for (const auto& c : broken) {
    // A new joiner for each case, so that a broken sequence cannot affect the next one.
    RecordJoiner joiner;
    auto status = RecordJoiner::Status::More;
    // The status after the last body is the one that counts; in the cases of two bodies the first
    // is a good part 0.
    for (const auto& body : c.bodies) status = joiner.Add(SplitFields(body));
    EXPECT_EQ(status, RecordJoiner::Status::Broken) << c.name;
    // The x of a good first part must not come out as if it were a whole record.
    EXPECT_EQ(joiner.Take(), "") << c.name;
  }
}

TEST(Protocol, SplitsAtLineFeedsOnlyAndJoinsBack) {
  struct Case {
    std::string body;
    Fields fields;
  };
  // A body with n line feeds has n + 1 fields, so even the empty body has one, and two line feeds
  // alone give three empty ones.
  const Case cases[] = {
      {"1\n5\nA1\nB2", {"1", "5", "A1", "B2"}},
      {"0\n5\n", {"0", "5", ""}},  // a trailing line feed gives an empty last field
      {"0\r\n5", {"0\r", "5"}},    // a carriage return stays inside its field
      {"1\n\n\nx", {"1", "", "", "x"}},
      {"", {""}},
      {"\n\n", {"", "", ""}},
  };
  for (const auto& c : cases) {
    // Printed in escaped form, since the raw line feeds would break up the trace.
    SCOPED_TRACE(testing::PrintToString(c.body));
    EXPECT_EQ(SplitFields(c.body), c.fields);
  }
  EXPECT_EQ(JoinFields({"1", "5", "A1", "B2"}), "1\n5\nA1\nB2");
  EXPECT_EQ(JoinFields({"0", "5", ""}), "0\n5\n");
  EXPECT_EQ(JoinFields({""}), "");
  // No fields and one empty field both join to an empty text, so splitting that gives one empty
  // field whichever it was.
  EXPECT_EQ(JoinFields({}), "");
}

TEST(Protocol, TradeKindsAreTheNineTheClientSends) {
  for (const char* k : {"0", "1", "2", "3", "4", "5", "6", "7", "8"}) EXPECT_TRUE(IsTradeKind(k));
  // Kinds are compared as text, so "00" does not pass for "0". kTradeCommit is the "9" of the
  // trade-done body, listed by name as well, so that the test still covers it if its value
  // changes.
  for (std::string_view k :
       {std::string_view("9"), std::string_view("00"), std::string_view(""), std::string_view("a"),
        std::string_view("-1"), std::string_view("10"), kTradeCommit})
    EXPECT_FALSE(IsTradeKind(k)) << k;
}

TEST(Protocol, ItemIdsArePlainDecimal) {
  EXPECT_EQ(ReadItemId("0"), 0);
  EXPECT_EQ(ReadItemId("17"), 17);
  // The largest 32-bit int is still an id; one more, 2147483648, is refused below and does not
  // wrap to a negative number.
  EXPECT_EQ(ReadItemId("2147483647"), 2147483647);
  // An id has one spelling, so a leading zero, a sign or a space is refused and not trimmed. The
  // full-width １ is a digit to a reader but not an ASCII one.
  for (const char* text : {"", "017", "00", "-1", "+1", "1 ", " 1", "1.0", "0x1", "１",
                           "2147483648", "99999999999999999999"}) {
    EXPECT_FALSE(ReadItemId(text)) << text;
  }
}

// Lengths are written unsigned but read signed: 0xFFFFFFFF comes back as -1, so whoever reads a
// length has to allow for a negative one. For the byte order, 300 is 0x012C and goes out as 2C 01
// 00 00.
TEST(Protocol, PacketLengthPrefixIsLittleEndianAndSigned) {
  struct Case {
    std::uint32_t length;
    std::array<unsigned char, kPacketPrefixSize> prefix;
    std::int32_t read;
  };
  for (const Case& c :
       {Case{0, {0, 0, 0, 0}, 0}, Case{9, {0x09, 0, 0, 0}, 9},  // the lock message of A1 to B2
        Case{300, {0x2C, 0x01, 0, 0}, 300}, Case{70000, {0x70, 0x11, 0x01, 0}, 70000},
        Case{0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFF},
        Case{0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, -1}}) {
    std::array<unsigned char, kPacketPrefixSize> written{};
    WritePacketLength(c.length, written.data());
    EXPECT_EQ(written, c.prefix) << c.length;
    EXPECT_EQ(ReadPacketLength(c.prefix.data()), c.read) << c.length;
  }
  // With the four-byte prefix, the largest packet to a client is 1024 bytes. The number of parts a
  // record needs depends on this value.
  EXPECT_EQ(kMaxBodyToClient, 1020u);
}

TEST(Protocol, AReportAsTheClientWritesItIsReadByTheRelay) {
  struct Case {
    double x, y, z;
    const char* line2;  // as written
    double rx, ry, rz;  // as read back
  };
  // The report keeps two decimals, so what is read back is the rounded number: 7.126 returns as
  // 7.13. A negative value that rounds to zero loses its sign, so -0.004 is written 0.00, while
  // -0.006 keeps it as -0.01.
  for (const Case& c : {Case{12.5, -3.25, 0, "(12.50, -3.25, 0.00)", 12.5, -3.25, 0},
                        Case{0, 0, 0, "(0.00, 0.00, 0.00)", 0, 0, 0},
                        Case{-0.5, -120, 7.126, "(-0.50, -120.00, 7.13)", -0.5, -120, 7.13},
                        Case{1234.567, 0.004, -0.004, "(1234.57, 0.00, 0.00)", 1234.57, 0, 0},
                        Case{-0.006, 0.005, -0.0049, "(-0.01, 0.01, 0.00)", -0.01, 0.01, 0}}) {
    // The time goes in as ready text and becomes the third line, with no line feed after it.
    const std::string report = WritePositionReport("张三", c.x, c.y, c.z, "2026/12/23 13:57:39");
    EXPECT_EQ(report, std::string("张三\n") + c.line2 + "\n2026/12/23 13:57:39");
    const auto read = ReadPositionReport(report);
    // The checks below dereference the result, so an unread report has to end the test here.
    ASSERT_TRUE(read) << report;
    EXPECT_EQ(read->nickname, "张三");
    EXPECT_DOUBLE_EQ(read->x, c.rx) << report;
    EXPECT_DOUBLE_EQ(read->y, c.ry) << report;
    EXPECT_DOUBLE_EQ(read->z, c.rz) << report;
  }
}

TEST(Protocol, TheRelayReadsOnlyWellFormedReports) {
  struct Case {
    std::string datagram;
    bool ok;
    std::string nickname;
    double x, y, z;
  };
  // A report needs a nickname and a line of exactly three plain decimals. Parentheses, spaces
  // around the numbers and a carriage return at the line's end are tolerated. Exponents, nan and
  // inf are refused although common number parsers take them. The third line may be missing or
  // hold anything, as the x shows.
  const Case cases[] = {
      {"甲\n(12.50, -3.25, 0.00)\n2024/5/1 10:00:00", true, "甲", 12.5, -3.25, 0},
      {"A1\n(0.00, 0.00, 0.00)", true, "A1", 0, 0, 0},  // no time line
      {"A1\n1,2,3\nx", true, "A1", 1, 2, 3},            // bare form
      {"A1\n( 1.5 ,2, -3 )\r\nx", true, "A1", 1.5, 2, -3},
      {"A1\n(1.00, 2.00)\nx", false, "", 0, 0, 0},
      {"A1\n(1, 2, 3, 4)\nx", false, "", 0, 0, 0},
      {"A1\n(a, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(1e3, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(nan, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(inf, 2, 3)\nx", false, "", 0, 0, 0},
      {"A1\n(1,,3)\nx", false, "", 0, 0, 0},
      {"A1\n(1.00; 2.00; 3.00)\nx", false, "", 0, 0, 0},
      {"\n(1, 2, 3)\nx", false, "", 0, 0, 0},  // no nickname
      {"A1", false, "", 0, 0, 0},
      {"", false, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto report = ReadPositionReport(c.datagram);
    ASSERT_EQ(report.has_value(), c.ok) << testing::PrintToString(c.datagram);
    // Refused rows stop here, so their empty names and zeros are never compared.
    if (!report) continue;
    EXPECT_EQ(report->nickname, c.nickname);
    EXPECT_DOUBLE_EQ(report->x, c.x);
    EXPECT_DOUBLE_EQ(report->y, c.y);
    EXPECT_DOUBLE_EQ(report->z, c.z);
  }
}

TEST(Protocol, TheRelayWritesTheBarePositionWithTwoDecimals) {
  EXPECT_EQ(BarePosition(12.5, -3.25, 0), "12.50,-3.25,0.00");
  // Unlike the client's report, this form keeps the sign of a value that rounds to zero, giving
  // -0.00. Large values are written out in full, without an exponent or grouping.
  EXPECT_EQ(BarePosition(-0.004, 1234567.891, 7), "-0.00,1234567.89,7.00");
}

TEST(Protocol, RecordsAsTheRelayWritesThemAreReadByTheClient) {
  struct Player {
    const char* nickname;
    double x, y, z;
  };
  // Names with a slash or markup travel unchanged; this format does no escaping.
  const std::vector<Player> players = {
      {"李四", 12.5, -3.25, 0}, {"a/b", 0, 0, 0}, {"<size=200>", -120.25, 7.5, 1}};
  // Records are appended to one datagram, and their three lines all end in a line feed, so the
  // next record can follow directly.
  std::string datagram;
  for (const Player& p : players)
    AppendPositionRecord(datagram, p.nickname, BarePosition(p.x, p.y, p.z), 40);
  EXPECT_EQ(
      datagram,
      "李四\n12.50,-3.25,0.00\n40\na/b\n0.00,0.00,0.00\n40\n<size=200>\n-120.25,7.50,1.00\n40\n");
  const auto records = ReadPositionRecords(datagram);
  ASSERT_EQ(records.size(), players.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    SCOPED_TRACE(players[i].nickname);
    EXPECT_EQ(records[i].nickname, players[i].nickname);
    EXPECT_EQ(records[i].unread, "40");
    // Reading takes two steps: ReadPositionRecords just cuts the lines into threes and leaves the
    // position as text, and ReadRecordPosition turns that text into numbers.
    const auto at = ReadRecordPosition(records[i].position);
    ASSERT_TRUE(at);
    // The client's numbers are floats, so the doubles are narrowed before comparing. The players'
    // coordinates have at most two decimals, so writing them loses nothing.
    EXPECT_FLOAT_EQ((*at)[0], static_cast<float>(players[i].x));
    EXPECT_FLOAT_EQ((*at)[1], static_cast<float>(players[i].y));
    EXPECT_FLOAT_EQ((*at)[2], static_cast<float>(players[i].z));
  }
}

TEST(Protocol, RecordLinesSkipBlanksAndDropAShortTail) {
  struct Case {
    const char* what;
    std::string datagram;
    std::vector<std::array<std::string_view, 3>> records;
  };
  // Empty lines are dropped first and the rest taken three at a time, unlike SplitFields, where an
  // empty line is an empty field. In the record cut short, five lines make one record and the last
  // two are discarded.
  const std::vector<Case> cases = {
      {"blank lines anywhere",
       "\n\n李四\n\n1, 2, 0\n\n\nt\n\n\n\n王五\n3, 4, 0\n\nt\n\n",
       {{"李四", "1, 2, 0", "t"}, {"王五", "3, 4, 0", "t"}}},
      {"no line feed at the end", "李四\n1, 2, 0\nt", {{"李四", "1, 2, 0", "t"}}},
      {"a record cut short at the end",
       "李四\n1, 2, 0\nt\n王五\n3, 4, 0",
       {{"李四", "1, 2, 0", "t"}}},
      {"a lone name", "李四", {}},
      {"empty", "", {}},
      {"a carriage return is no line end", "a\r\n1,2,3\r\nt", {{"a\r", "1,2,3\r", "t"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto records = ReadPositionRecords(c.datagram);
    // Both lists are indexed together below, so a difference in length has to stop the test.
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].nickname, c.records[i][0]);
      EXPECT_EQ(records[i].position, c.records[i][1]);
      EXPECT_EQ(records[i].unread, c.records[i][2]);
    }
  }
}

TEST(Protocol, ARecordPositionReadsAsTheClientReadsIt) {
  using P = std::optional<std::array<float, 3>>;
  struct Case {
    const char* line;
    P expect;
  };
  // This reader is more lenient than the relay's. Angle brackets around the whole are removed, but
  // parentheses are not, so "(12.50" is no number. Such a part reads as 0 while the others keep
  // their values, as does 1e40, which is beyond a float's range of about 3.4e38. Too few parts, as
  // in "1, 2", give no position at all.
  for (const Case& c :
       {Case{"12.50,-3.25,0.00", P{{12.5f, -3.25f, 0}}},
        Case{"<12.5, -3.25, 0>", P{{12.5f, -3.25f, 0}}}, Case{"1,2,3\r", P{{1, 2, 3}}},
        Case{"<+1 ,\t2, 3>", P{{1, 2, 3}}}, Case{"(12.50, -3.25, 0.00)", P{{0, -3.25f, 0}}},
        Case{"1<2, x, 1e40", P{{0, 0, 0}}}, Case{"1, 2", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(ReadRecordPosition(c.line), c.expect) << c.line;
  }
}

}  // namespace
}  // namespace q::protocol
