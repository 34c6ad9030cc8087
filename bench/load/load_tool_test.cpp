// The load tool's own reading and walking: a fault here would make its figures wrong without
// any run failing.
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "chat_server_child.hpp"
#include "owed.hpp"
#include "server_profile.hpp"
#include "sources.hpp"
#include "trading.hpp"
#include "walk.hpp"
#include "wire.hpp"
#include "world_layout.hpp"
#include "xmpp_session.hpp"

namespace quendrith::load {
namespace {

// Each of 400 players goes round its loop twice, so the second lap shows that step_of tells the
// step within the lap: on a loop of N steps, step N + 3 must read back as 3. Walks count in
// hundredths of a unit and the maps in units, hence the division by 100.
TEST(LoadTool, WalksStayOnTheirMapsAndEveryStepCanBeToldBack) {
  std::string error;
  const auto world = server::WorldLayout::load(QUENDRITH_LOAD_WORLD, error);
  ASSERT_TRUE(world) << error;
  for (int p = 0; p < 400; ++p) {
    const LoopWalk walk = walk_for(p, world->maps());
    for (long long step = 0; step < 2 * walk.steps(); ++step) {
      long long x = 0, y = 0;
      walk.at(step, x, y);
      ASSERT_EQ(world->map_at(x / 100.0, y / 100.0), map_of(p, world->maps())) << p;
      ASSERT_EQ(walk.step_of(x, y), step % walk.steps()) << p << " step " << step;
      // A point just off the path must match no step, or a garbled position would be credited to a
      // step never sent.
      EXPECT_FALSE(walk.step_of(x + 1, y));
      EXPECT_FALSE(walk.step_of(x + 25, y + 25));
    }
  }
}

TEST(LoadTool, SpeaksTheWireFormats) {
  // The length prefix is four bytes, lowest first, and counts the body alone: "0\n5\n" is 4 bytes
  // long.
  EXPECT_EQ(packet("0\n5\n"), std::string("\x04\x00\x00\x00", 4) + "0\n5\n");
  EXPECT_EQ(position_report("n000001", 1250, -325, "2026/12/24 10:00:00"),
            "n000001\n(12.50, -3.25, 0.00)\n2026/12/24 10:00:00");
  // Between -1 and 0 the whole part is 0 and has no sign of its own, so the minus has to be
  // written separately: -5 hundredths is -0.05, not 0.05.
  EXPECT_EQ(position_report("n000001", -5, 0, "t"), "n000001\n(-0.05, 0.00, 0.00)\nt");

  // A reply cut anywhere, even inside its length, reads whole.
  const std::string bytes = packet("0\n10\nn000001") + packet("0\n2");
  PacketReader reader;
  std::vector<std::string> bodies;
  for (char c : bytes) {
    reader.feed(&c, 1);
    while (auto body = reader.next()) bodies.push_back(*body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"0\n10\nn000001", "0\n2"}));
  // A trailing newline leaves one more, empty field at the end.
  EXPECT_EQ(fields_of("0\n5\n"), (std::vector<std::string_view>{"0", "5", ""}));

  // The first record has its position right after the nickname, the second one line later, after
  // an empty line, and both must be found. The cut-off n3 at the end yields no record.
  const auto records = records_of("n1\n12.50,-3.25,0.00\n40\n\nn2\n\n-0.50,7.00,0.00\n0\nn3\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].nickname, "n2");
  long long x = 0, y = 0;
  ASSERT_TRUE(position_hundredths(records[0].position, x, y));
  EXPECT_EQ(x, 1250);
  EXPECT_EQ(y, -325);
  ASSERT_TRUE(position_hundredths(records[1].position, x, y));
  // The sign must survive a whole part of 0 when reading too: -0.50 is -50 hundredths.
  EXPECT_EQ(x, -50);
  EXPECT_EQ(y, 700);
  // Refused are a third decimal, which hundredths cannot hold, too few coordinates, and text that
  // is not a number.
  for (const char* bad : {"1.234,0,0", "1,2", "a,0,0", "1.5"}) {
    EXPECT_FALSE(position_hundredths(bad, x, y)) << bad;
  }
}

// Pairing has to be mutual: whoever p is given as partner must be given p in return, or the two
// would wait on different players. The counts include a lone player, odd numbers and more players
// than pair up evenly.
TEST(LoadTool, TradePartnersShareAMapAndPairUp) {
  std::string error;
  const auto world = server::WorldLayout::load(QUENDRITH_LOAD_WORLD, error);
  ASSERT_TRUE(world) << error;
  const auto& maps = world->maps();
  for (int players : {1, 2, 5, 9, 100, 1001}) {
    int alone = 0;
    for (int p = 0; p < players; ++p) {
      const auto partner = trade_partner(p, players, maps.size());
      if (!partner) {
        ++alone;
        continue;
      }
      ASSERT_LT(*partner, players);
      ASSERT_NE(*partner, p);
      EXPECT_EQ(trade_partner(*partner, players, maps.size()), p) << players << " " << p;
      EXPECT_EQ(map_of(*partner, maps), map_of(p, maps)) << players << " " << p;
    }
    // At most the odd one out on each map.
    EXPECT_LE(alone, static_cast<int>(maps.size())) << players;
    // With fewer than two players to a map, some map has nobody to pair, so this bound only
    // applies from there on. At 1001 players it allows at most 499 without a partner.
    if (players >= 2 * static_cast<int>(maps.size())) {
      EXPECT_LT(alone, players / 2);
    }
  }
}

// Players are put on addresses in blocks of per_address: player 999 by 100 is in block 9, counted
// from 0, and so gets the tenth address. The last byte runs from 1 to 254 and then carries into
// the third, which is why players 253 and 254 by 1 straddle the step, and 508, twice 254, starts
// the next one. A per_address of 0 keeps everyone on the first address.
TEST(LoadTool, SpreadsPlayersOverLoopbackAddresses) {
  const struct {
    int player, per_address;
    const char* address;
  } cases[] = {
      {0, 0, "127.0.0.1"},   {5000, 0, "127.0.0.1"}, {0, 2, "127.0.0.1"},
      {1, 2, "127.0.0.1"},   {2, 2, "127.0.0.2"},    {253, 1, "127.0.0.254"},
      {254, 1, "127.0.1.1"}, {508, 1, "127.0.2.1"},  {999, 100, "127.0.0.10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_text(source_address(c.player, c.per_address)), c.address)
        << c.player << " by " << c.per_address;
  }
  EXPECT_EQ(source_addresses_used(1000, 0), 1);
  EXPECT_EQ(source_addresses_used(1000, 100), 10);
  // A block that is only begun still takes an address of its own, so the count rounds up.
  EXPECT_EQ(source_addresses_used(1001, 100), 11);
}

// Which of the others' positions a probe is owed: near ones at every report, far ones once a
// second, none counted within a unit of the edge either way; the whole map when near is off.
TEST(LoadTool, TellsWhichPositionsAProbeIsOwed) {
  // The reach is given in units and the distances below in hundredths, so the edges lie at 1500
  // across and 1062.5 up and down. A unit either side of an edge is undecided: 1400 is owed at
  // every report, 1450 and 1600 are either, 1601 is once a second. Up and down, 962 is still
  // inside the band's inner limit of 962.5, and 1164 is beyond its outer limit of 1162.5.
  const Interest near(15, 10.625);
  using Owed = Interest::Owed;
  const struct {
    long long dx, dy;
    Owed owed;
  } cases[] = {
      {0, 0, Owed::every_report},        {1400, 0, Owed::every_report},
      {-1400, 962, Owed::every_report},  {1450, 0, Owed::either},
      {1600, 0, Owed::either},           {1601, 0, Owed::once_a_second},
      {0, 1164, Owed::once_a_second},    {0, -1100, Owed::either},
      {5000, 3000, Owed::once_a_second},
  };
  for (const auto& c : cases) EXPECT_EQ(near.owed(c.dx, c.dy), c.owed) << c.dx << "," << c.dy;
  EXPECT_EQ(Interest(0, 0).owed(5000, 3000), Owed::every_report);

  // A probe stepping to and fro and two walkers, one beside it and one across the map,
  // reporting for a second: ten records owed of the one, one of the other.
  const std::vector<LoopWalk> walks = {LoopWalk(1000, 1000, 50, 50),
                                       LoopWalk(1200, 1000, 1200, 600),
                                       LoopWalk(5000, 3000, 1200, 600)};
  DelayBook book(3, 72);
  const std::int64_t t0 = 1'000'000'000'000;
  // First reports are 7 ms apart, so each player's steps are timed from a start of its own.
  for (int p = 0; p < 3; ++p) book.first(p, t0 + p * 7'000'000);
  const WalkClock clock(walks, book);
  const auto owed = owed_positions(clock, near, {0}, {{0, 1, 2}}, {0, 0, 0}, t0 + 2'000'000'000,
                                   t0 + 3'000'000'000);
  // One second holds ten reports 100 ms apart. The probe is in its own map's list as well, yet
  // adds nothing, or this would be 20.
  EXPECT_EQ(owed.every_report, 10);
  EXPECT_NEAR(owed.once_a_second, 1, 1e-9);
  // Counted from walker 1's own first report, a send at 503 ms belongs to step 5, while at 499 ms
  // the walker is still on step 4.
  EXPECT_EQ(clock.step_sent(1, t0 + 7'000'000 + 5 * 100'000'000 + 3'000'000), 5);
  EXPECT_EQ(clock.step_at(1, t0 + 7'000'000 + 499'000'000), 4);
}

// The server's CPU by thread, as --profile prints it, read for this very process.
TEST(LoadTool, SplitsAProcessCpuByThread) {
  // Taken before the busy thread exists, so the split must also count a thread found only in the
  // later sample.
  const auto before = sample_process(getpid());
  std::atomic<bool> done{false}, sampled{false};
  std::thread busy([&] {
    // The split groups threads by this name. Linux allows 15 characters at most, and a longer name
    // would be refused.
    pthread_setname_np(pthread_self(), "busy-probe");
    // 200 ms of its own CPU, however busy the machine.
    timespec used{};
    // Volatile, so that the compiler cannot drop the loop and leave the thread with no work to
    // measure.
    volatile unsigned long spin = 0;
    do {
      for (int i = 0; i < 100000; ++i) spin = spin + 1;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    } while (used.tv_sec == 0 && used.tv_nsec < 200'000'000);
    // The two flags form a handshake: done says the CPU time has been used up, and sampled lets
    // the thread end.
    done = true;
    while (!sampled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Sampled while the thread still lives: /proc forgets it once it ends.
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto after = sample_process(getpid());
  sampled = true;
  busy.join();
  const CpuSplit split = cpu_split(before, after, 1.0);
  const auto it = std::find_if(split.by_name.begin(), split.by_name.end(),
                               [](const auto& t) { return t.name == "busy-probe"; });
  // Stops the test here if the thread is missing, as the lines below dereference the iterator.
  ASSERT_NE(it, split.by_name.end());
  EXPECT_EQ(it->count, 1);
  // 200 ms of CPU over the 1.0 s given to cpu_split is about 0.2 cores; half of that is asked for,
  // since some of it may be counted as system time.
  EXPECT_GT(it->user_cores, 0.1);
  // The process cannot have used less than one of its threads; the slack of 0.02 is 20 ms of CPU
  // over that second.
  EXPECT_GE(split.user_cores + split.system_cores, it->user_cores + it->system_cores - 0.02);
  EXPECT_EQ(split.by_name.front().name, "busy-probe");  // the busiest first
  EXPECT_NE(describe(split).find("busy-probe"), std::string::npos);
}

// What the chat server sends a client that logs in, binds and joins, then a room's traffic.
const char* const kServerSide[] = {
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='chat.quendrith' "
    "version='1.0' xml:lang='en'><stream:features><mechanisms "
    "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms>"
    "</stream:features>",
    "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>",
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s2' from='chat.quendrith' "
    "version='1.0'><stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><required/>"
    "</bind></stream:features>",
    "<iq id='bind' type='result'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
    "<jid>u8@chat.quendrith/load</jid></bind></iq>",
};

// Status code 110 marks a presence as the occupant's own, which is how a client learns that the
// room has let it in. The nickname is the one the sessions below join with.
std::string self_presence(const std::string& room) {
  return "<presence from='" + room +
         "@rooms.chat.quendrith/n000007'><x xmlns='http://jabber.org/protocol/muc#user'>"
         "<item affiliation='none' role='participant'/><status code='110'/></x></presence>";
}

// One exchange is played twice, in whole pieces and then byte by byte, and must pass through the
// same stages with the same result. Single bytes also cut tags, attributes and the multi-byte
// characters of the chat text in the middle. The room traffic mixes two player messages with a
// subject, which has no body, and an error reply.
TEST(LoadTool, ChatSessionLogsInJoinsAndHearsWhateverTheBytesAreCutAt) {
  const std::vector<std::string> rooms = {"world", "local"};
  std::string traffic;
  for (const auto& room : rooms) traffic += self_presence(room);
  traffic +=
      "<message type='groupchat' from='world@rooms.chat.quendrith'><subject/></message>"
      "<message type='groupchat' from='local@rooms.chat.quendrith/n000002' id='x'>"
      "<body>一起闯江湖 " +
      chat_marker(2, 41) +
      "</body><stanza-id xmlns='urn:xmpp:sid:0' id='a' by='local@rooms.chat.quendrith'/>"
      "</message>"
      "<message type='error' from='world@rooms.chat.quendrith'><error type='wait'>"
      "<policy-violation xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>"
      "<message type='groupchat' from='world@rooms.chat.quendrith/n000003'><body>#3.0#</body>"
      "</message>";

  for (const bool byte_by_byte : {false, true}) {
    XmppSession s("u8", "tok", "n000007", rooms, "chat.quendrith", "rooms.chat.quendrith");
    std::vector<XmppSession::Heard> heard;
    std::string sent = s.open();
    auto feed = [&](std::string_view bytes) {
      if (!byte_by_byte) {
        sent += s.feed(bytes, heard);
        return;
      }
      for (char c : bytes) sent += s.feed(std::string_view(&c, 1), heard);
    };
    feed(kServerSide[0]);
    EXPECT_EQ(s.stage(), XmppSession::Stage::authenticating);
    // PLAIN: "\0u8\0tok" in base64.
    EXPECT_NE(sent.find("mechanism='PLAIN'>AHU4AHRvaw==</auth>"), std::string::npos) << sent;
    feed(kServerSide[1]);
    EXPECT_EQ(s.stage(), XmppSession::Stage::restarting);
    feed(kServerSide[2]);
    EXPECT_EQ(s.stage(), XmppSession::Stage::binding);
    feed(kServerSide[3]);
    ASSERT_EQ(s.stage(), XmppSession::Stage::joining);
    // Both joins have gone out once the bind is answered, before either room has replied.
    EXPECT_NE(sent.find("<presence to='world@rooms.chat.quendrith/n000007'>"), std::string::npos);
    EXPECT_NE(sent.find("<presence to='local@rooms.chat.quendrith/n000007'>"), std::string::npos);
    feed(traffic);
    EXPECT_EQ(s.stage(), XmppSession::Stage::joined) << s.failure();
    // Of the four messages in the traffic only the two with a marked body are heard. The error is
    // counted as refused instead, and the subject as neither.
    ASSERT_EQ(heard.size(), 2u) << byte_by_byte;
    EXPECT_EQ(heard[0].sender, 2);
    EXPECT_EQ(heard[0].sequence, 41);
    // This body was written out by hand as "#3.0#", so it also pins the marker's form: sender,
    // then sequence.
    EXPECT_EQ(heard[1].sender, 3);
    EXPECT_EQ(s.refused(), 1);
    // Published to the rooms in turn.
    EXPECT_EQ(
        s.publish("hi"),
        "<message to='world@rooms.chat.quendrith' type='groupchat'><body>hi</body></message>");
    // The second message goes to the second room, so each publish moves on by one.
    EXPECT_EQ(s.publish("hi").find("<message to='local@"), 0u);
  }
}

// Each case breaks off at a different point: the login refused, the bind refused, a room refusing
// the join, a stream error before any login, and the stream closed while joining. All must end in
// the failed stage with a reason given.
TEST(LoadTool, ChatSessionFailsOnARefusedLoginJoinOrAClosedStream) {
  const std::string header = std::string(kServerSide[0]);
  const struct {
    std::vector<std::string> bytes;
  } cases[] = {
      {{header, "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>"}},
      {{header, kServerSide[1], kServerSide[2], "<iq id='bind' type='error'/>"}},
      {{header, kServerSide[1], kServerSide[2], kServerSide[3],
        "<presence from='world@rooms.chat.quendrith/n000007' type='error'><error "
        "type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
        "</presence>"}},
      {{header,
        "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
        "</stream:error>"}},
      {{header, kServerSide[1], kServerSide[2], kServerSide[3], "</stream:stream>"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    XmppSession s("u8", "tok", "n000007", {"world"}, "chat.quendrith", "rooms.chat.quendrith");
    std::vector<XmppSession::Heard> heard;
    for (const auto& b : cases[i].bytes) s.feed(b, heard);
    EXPECT_EQ(s.stage(), XmppSession::Stage::failed) << "case " << i;
    EXPECT_FALSE(s.failure().empty()) << "case " << i;
    // The reason must not repeat "tok", the secret the session logs in with.
    EXPECT_EQ(s.failure().find("tok"), std::string::npos) << "case " << i;
  }
}

// A node misread would leave its CPU out of the figures, or send players to a wrong port.
TEST(LoadTool, ReadsTheNodesAClusterStartScriptTellsOf) {
  // The lines for the balancer come first and are skipped, and so are the words after a node's
  // port. 65535 is the highest port there is and must still be accepted.
  const auto nodes = chat_nodes_in(
      "pid 40\nport 7702\ndir /tmp/c\nnode 1 pid 41 port 7703 name chat1@127.0.0.1\n"
      "node 2 pid 42 port 65535 name chat2@127.0.0.1\n");
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].number, 1);
  EXPECT_EQ(nodes[0].pid, 41);
  EXPECT_EQ(nodes[0].port, 7703);
  EXPECT_EQ(nodes[1].pid, 42);
  EXPECT_EQ(nodes[1].port, 65535);
  EXPECT_TRUE(chat_nodes_in("pid 40\nport 7702\ndir /tmp/c\n").empty());  // Prosody's
  // In turn: a line cut short, a port above 65535, a pid that is not all digits, the pid and port
  // swapped, and a pid of 0. Each must throw rather than be skipped, or the cluster would seem to
  // have fewer nodes than it runs.
  for (const char* bad :
       {"node 1 pid 41\n", "node 1 pid 41 port 70000 name n\n", "node 1 pid x41 port 7703\n",
        "node 1 port 7703 pid 41\n", "node 1 pid 0 port 7703\n"}) {
    EXPECT_THROW(chat_nodes_in(bad), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace quendrith::load
