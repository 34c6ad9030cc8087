// chat_load: 200 players in the six chat rooms of a real chat server, and the same bytes through a
// bare TCP fan-out, in one run. For each message it measures the time from the publish until the
// last of the 200 has it (the sender's own copy included), and the server's CPU per message.
//
//   build/bin/chat_load [--clients 200] [--messages 1200]
//
// The clients speak XMPP over plain sockets (stream, SASL PLAIN with a game-server token, bind,
// six room joins without history) and are read with one epoll loop; the fan-out's clients are read
// by the very same loop, so the ratio compares the servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chat_secret.hpp"
#include "chat_token.hpp"
#include "prosody_process.hpp"
#include "server_process.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace ts = quendrith::testkit;
namespace srv = quendrith::server;

// Run drives the chat server first: XmppPlayer logs in one socket per player, Arrivals watches
// them all, and a measured message goes out after the previous one has reached its last reader, so
// messages do not queue behind each other. The warm-up also yields the size of one delivered
// stanza, which StartFanOut needs to tell messages apart. The same loop then runs against the
// forked fan-out. CpuSeconds is read around each measured loop, and Summarise turns both runs into
// comparable figures. Failures in the parent reach main as exceptions, while the forked child just
// exits.
constexpr const char* kRooms[] = {"world", "local", "gang", "private", "team", "system"};

// Throwing instead of exiting lets the objects built in Run be destroyed on the way to main, which
// prints the text and returns 1.
[[noreturn]] void Die(const std::string& what) {
  throw std::runtime_error(what);
}

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit table indexes,
// highest first: "Man" becomes "TWFu". Empty input gives an empty string.
std::string Base64(std::string_view in) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
  }
  // One or two bytes are left over and the missing ones count as zero bits. Padding fills the
  // group to four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < in.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Returns a blocking loopback socket that the caller has to close.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die("connect failed");
  const int one = 1;
  // Without this, small writes could be held back to be merged with later ones, and that wait
  // would show up in the latencies.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take just part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) Die("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads into `buffer` until it holds `needle` (counted `times`), or fails after 10 s.
void ReadUntil(int fd, std::string& buffer, std::string_view needle, int times = 1) {
  // One deadline covers the whole wait, so a server that trickles bytes cannot extend it.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Recounts the whole buffer on each pass, so a needle split over two reads is found once its
  // second half arrives. Nothing is consumed: callers clear the buffer before waiting for text it
  // may already hold.
  auto count = [&] {
    int n = 0;
    for (std::size_t at = buffer.find(needle); at != std::string::npos;
         at = buffer.find(needle, at + 1))
      ++n;
    return n;
  };
  while (count() < times) {
    // A refusal is reported at once with the start of the server's answer, rather than as a
    // timeout ten seconds later.
    if (buffer.find("<failure") != std::string::npos ||
        buffer.find("type='error'") != std::string::npos)
      Die("the chat server refused: " + buffer.substr(0, 400));
    pollfd p{fd, POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0 || poll(&p, 1, left) <= 0) Die("timed out waiting for " + std::string(needle));
    char chunk[65536];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) Die("connection closed waiting for " + std::string(needle));
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string StreamHeader() {
  return "<?xml version='1.0'?><stream:stream to='chat.quendrith' xmlns='jabber:client' "
         "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
}

// One player: logged in with its token, in all six rooms.
int XmppPlayer(int port, const srv::ChatSecret& secret, int index) {
  // Index 7 gives user "u8" with nick "b007". The token carries both names and an expiry one hour
  // ahead, so it outlasts an ordinary run.
  const std::string user = "u" + std::to_string(index + 1);
  char nick[16];
  std::snprintf(nick, sizeof nick, "b%03d", index);
  const auto exp =
      std::chrono::duration_cast<std::chrono::seconds>(
          (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
          .count();
  const std::string token = srv::make_chat_token(secret, {user, nick, exp});
  const int fd = Connect(port);
  std::string in;
  SendAll(fd, StreamHeader());
  ReadUntil(fd, in, "</stream:features>");
  // SASL PLAIN is an empty authorisation identity, the user and the password, separated by NUL
  // bytes. The explicit length 1 is needed because a plain "\0" literal would convert to an empty
  // string.
  SendAll(fd, "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
                  Base64(std::string("\0", 1) + user + std::string("\0", 1) + token) + "</auth>");
  ReadUntil(fd, in, "<success");
  // XMPP restarts the stream after authentication. The old features element must be gone from the
  // buffer, or the next wait would match it and return too early.
  in.clear();
  SendAll(fd, StreamHeader());
  ReadUntil(fd, in, "</stream:features>");
  SendAll(fd,
          "<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
          "<resource>load</resource></bind></iq>");
  ReadUntil(fd, in, "</iq>");
  in.clear();
  // The six joins go out in one write, so the player does not wait for a round trip per room.
  std::string joins;
  for (const char* room : kRooms) {
    joins += std::string("<presence to='") + room + "@rooms.chat.quendrith/" + nick +
             "'><x xmlns='http://jabber.org/protocol/muc'><history maxstanzas='0'/></x></presence>";
  }
  SendAll(fd, joins);
  // Status 110 marks a player's own presence in a room, so six of them mean that all six joins are
  // complete.
  ReadUntil(fd, in, "code='110'", 6);
  return fd;
}

// Waits until every socket has shown `marker`; the time of the last arrival, or none.
struct Arrivals {
  int epoll = -1;
  std::vector<int> fds;
  std::vector<std::string> buffers;

  // `fds` is declared before `buffers`, so it is already filled when its size is used here; the
  // moved-from parameter must not be read for that.
  explicit Arrivals(std::vector<int> sockets) : fds(std::move(sockets)), buffers(fds.size()) {
    epoll = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      epoll_event e{};
      e.events = EPOLLIN;
      // The event carries the index rather than the descriptor, so one number finds the socket,
      // its buffer and its `got` flag.
      e.data.u64 = i;
      epoll_ctl(epoll, EPOLL_CTL_ADD, fds[i], &e);
    }
  }
  // Closes the epoll descriptor alone; the sockets stay open and belong to the caller.
  ~Arrivals() { close(epoll); }

  Clock::time_point WaitAll(const std::string& marker) {
    std::vector<bool> got(fds.size(), false);
    std::size_t left = fds.size();
    Clock::time_point last{};
    epoll_event events[256];
    char chunk[65536];
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (left > 0) {
      if (Clock::now() > deadline) Die("a message did not reach everyone");
      // The 100 ms timeout brings the loop back to the deadline check even when nothing arrives.
      const int n = epoll_wait(epoll, events, 256, 100);
      for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(events[k].data.u64);
        const ssize_t r = recv(fds[i], chunk, sizeof chunk, MSG_DONTWAIT);
        // An empty or closed socket is passed over. If its marker never comes, the deadline ends
        // the wait.
        if (r <= 0) continue;
        buffers[i].append(chunk, static_cast<std::size_t>(r));
        if (!got[i] && buffers[i].find(marker) != std::string::npos) {
          got[i] = true;
          --left;
          // Overwritten at each arrival, so what remains at the end is the time of the slowest
          // client.
          last = Clock::now();
          // Dropping everything through the marker leaves the end of the stanza and any later
          // bytes for the next call.
          buffers[i].erase(0, buffers[i].find(marker) + marker.size());
        }
        // Keeps long runs from growing the buffer. The last 64 bytes stay because a marker may be
        // cut between two reads, and markers are far shorter than that.
        if (buffers[i].size() > (1 << 16)) buffers[i].erase(0, buffers[i].size() - 64);
      }
    }
    return last;
  }

  // Reads whatever is still coming for a moment (the ends of the last stanzas).
  void Drain(std::chrono::milliseconds time) {
    // Runs for the full time even if the sockets fall silent, since there is no marker to tell
    // that the last bytes have come.
    const auto until = Clock::now() + time;
    char chunk[65536];
    while (Clock::now() < until) {
      epoll_event events[256];
      const int n = epoll_wait(epoll, events, 256, 10);
      for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(events[k].data.u64);
        const ssize_t r = recv(fds[i], chunk, sizeof chunk, MSG_DONTWAIT);
        if (r > 0) buffers[i].append(chunk, static_cast<std::size_t>(r));
      }
    }
  }
};

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or brackets, so counting
  // starts after the last ')'. The first field read there is number 3, the state.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  // Fields 14 and 15 are user and system time in clock ticks: 250 ticks at 100 per second give 2.5
  // s. Single messages cost less than a tick, so callers take the difference over a whole loop.
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stol(f);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Figures {
  double medianMs = 0, p99Ms = 0, cpuUsPerMessage = 0;
};

Figures Summarise(std::vector<double> latencies, double cpuSeconds) {
  std::sort(latencies.begin(), latencies.end());
  // Picks a value by rank without interpolating: with 1200 sorted latencies the median is index
  // 600 and p99 is index 1188. The minimum keeps the index inside the list, which must not be
  // empty.
  const auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
  };
  return {at(0.5), at(0.99), cpuSeconds * 1e6 / static_cast<double>(latencies.size())};
}

// A bare fan-out in a process of its own: every `size` bytes read from any of its `clients`
// connections go to all of them.
pid_t StartFanOut(int clients, std::size_t size, int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port is left at zero, so the system picks a free one and getsockname reads it back for the
  // caller.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener, clients) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    Die("fan-out: cannot listen");
  port = ntohs(a.sin_port);
  // The listener is already open before the fork, so the parent can connect at once; connections
  // wait in the backlog until the child accepts them.
  const pid_t pid = fork();
  if (pid != 0) {
    close(listener);
    return pid;
  }
  // In the child a failure ends it at once: the parent's objects are not its to clean up.
  const int poller = epoll_create1(0);
  std::vector<int> conns;
  // Relaying starts after all `clients` connections are accepted, so the caller must open that
  // many before it waits for a message.
  for (int i = 0; i < clients; ++i) {
    const int c = accept(listener, nullptr, nullptr);
    if (c < 0) _exit(1);
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u32 = static_cast<unsigned>(i);
    epoll_ctl(poller, EPOLL_CTL_ADD, c, &e);
    conns.push_back(c);
  }
  std::vector<std::string> pending(conns.size());
  char chunk[65536];
  for (;;) {
    epoll_event events[64];
    const int n = epoll_wait(poller, events, 64, -1);
    for (int k = 0; k < n; ++k) {
      // Partial blocks are kept per connection, so bytes of two senders never mix.
      std::string& in = pending[events[k].data.u32];
      const ssize_t r = recv(conns[events[k].data.u32], chunk, sizeof chunk, 0);
      if (r <= 0) _exit(0);
      in.append(chunk, static_cast<std::size_t>(r));
      // TCP keeps no message borders, so blocks are cut by length: with size 300, a read of 450
      // bytes sends one block and keeps 150 for later.
      while (in.size() >= size) {
        for (int c : conns) {
          for (std::size_t sent = 0; sent < size;) {
            const ssize_t w = send(c, in.data() + sent, size - sent, MSG_NOSIGNAL);
            if (w <= 0) _exit(0);
            sent += static_cast<std::size_t>(w);
          }
        }
        in.erase(0, size);
      }
    }
  }
}

int Run(int clients, int messages) {
  // Declared before the chat server, so the directory is destroyed after the process object that
  // was given paths in it.
  ts::TempDir dir;
  const std::string secretPath = dir.file("chat.secret");
  const srv::ChatSecret secret = srv::load_or_create_chat_secret(secretPath);
  ts::ProsodyProcess prosody(secretPath, dir.file("prosody"),
                             {"--history", "0", "--burst", "999999", "--period", "1"});

  const auto joinStart = Clock::now();
  const double joinCpu0 = CpuSeconds(prosody.pid());
  std::vector<int> players;
  // Players join one after another, so the join time below is the sum of single logins, not that
  // of a simultaneous rush.
  for (int i = 0; i < clients; ++i) players.push_back(XmppPlayer(prosody.port(), secret, i));
  const double joinSeconds = std::chrono::duration<double>(Clock::now() - joinStart).count();
  const double joinCpu = CpuSeconds(prosody.pid()) - joinCpu0;
  Arrivals xmpp(players);

  const auto publish = [&](int seq) {
    const std::string marker = "#" + std::to_string(seq) + "#";
    // Each message from another player, as in a game: the chat server slows the reading of a
    // connection for a while after each read (its per-connection byte rate).
    SendAll(players[static_cast<std::size_t>(seq) % players.size()],
            std::string("<message to='") + kRooms[seq % 6] +
                "@rooms.chat.quendrith' type='groupchat' id='m" + std::to_string(seq) +
                "'><body>江湖我来了 " + marker + "</body></message>");
    return marker;
  };
  // Warm-up, then the bytes one player receives for one message: what the fan-out will send.
  for (int seq = 0; seq < 20; ++seq) xmpp.WaitAll(publish(seq));
  // The ends of the warm-up stanzas are read and thrown away first, so that after message 20 a
  // buffer holds that one delivery and its length is the stanza size.
  xmpp.Drain(std::chrono::milliseconds(200));
  for (auto& b : xmpp.buffers) b.clear();
  publish(20);
  xmpp.Drain(std::chrono::milliseconds(300));
  const std::size_t stanzaSize = xmpp.buffers[1].size();

  std::vector<double> xmppLatency;
  const double cpu0 = CpuSeconds(prosody.pid());
  // Numbering starts at 100, clear of the warm-up's 0 to 20, so a late warm-up message cannot pass
  // for a measured one. The '#' on both sides keeps "#10#" from matching inside "#100#".
  for (int seq = 100; seq < 100 + messages; ++seq) {
    // The clock starts before the message is built and sent, so the latency includes the sender's
    // own write.
    const auto t0 = Clock::now();
    const auto last = xmpp.WaitAll(publish(seq));
    xmppLatency.push_back(std::chrono::duration<double, std::milli>(last - t0).count());
  }
  const double xmppCpu = CpuSeconds(prosody.pid()) - cpu0;
  const Figures x = Summarise(xmppLatency, xmppCpu);

  int fanPort = 0;
  const pid_t fan = StartFanOut(clients, stanzaSize, fanPort);
  std::vector<int> bare;
  for (int i = 0; i < clients; ++i) bare.push_back(Connect(fanPort));
  Arrivals fanned(bare);
  const auto send = [&](int seq) {
    std::string marker = "#" + std::to_string(seq) + "#";
    std::string block = "<message><body>" + marker + "</body></message>";
    // Padding with spaces to the stanza size gives the fan-out one full block per message and
    // makes both servers deliver the same number of bytes.
    block.resize(stanzaSize, ' ');
    SendAll(bare[static_cast<std::size_t>(seq) % bare.size()], block);
    return marker;
  };
  // The fan-out gets the same 20 warm-up rounds before its CPU time is first read.
  for (int seq = 0; seq < 20; ++seq) fanned.WaitAll(send(seq));
  std::vector<double> bareLatency;
  const double fan0 = CpuSeconds(fan);
  for (int seq = 100; seq < 100 + messages; ++seq) {
    const auto t0 = Clock::now();
    const auto last = fanned.WaitAll(send(seq));
    bareLatency.push_back(std::chrono::duration<double, std::milli>(last - t0).count());
  }
  // Read while the child is still running; its /proc entry is gone once waitpid has collected it.
  const double bareCpu = CpuSeconds(fan) - fan0;
  const Figures b = Summarise(bareLatency, bareCpu);
  // The child exits by itself when a connection closes. The signal covers the case that it has not
  // done so yet, and waitpid keeps it from staying behind as a zombie.
  for (int fd : bare) close(fd);
  kill(fan, SIGTERM);
  waitpid(fan, nullptr, 0);
  for (int fd : players) close(fd);

  std::printf("clients %d, messages %d each, %zu bytes per delivered message\n", clients, messages,
              stanzaSize);
  std::printf(
      "join: %d players logged in and in six rooms, one after another, in %.2f s "
      "(chat server CPU %.1f ms per player)\n",
      clients, joinSeconds, joinCpu * 1e3 / clients);
  std::printf("%-22s %12s %12s %18s\n", "", "median ms", "p99 ms", "server CPU us/msg");
  std::printf("%-22s %12.3f %12.3f %18.1f\n", "chat server (XMPP)", x.medianMs, x.p99Ms,
              x.cpuUsPerMessage);
  std::printf("%-22s %12.3f %12.3f %18.1f\n", "bare TCP fan-out", b.medianMs, b.p99Ms,
              b.cpuUsPerMessage);
  // Each ratio is chat server over fan-out, so 3.00 means three times the cost. The fan-out's CPU
  // can round to zero ticks in a short run, and the ratio is then printed as 0.
  std::printf("%-22s %12.2f %12.2f %18.2f\n", "ratio", x.medianMs / b.medianMs, x.p99Ms / b.p99Ms,
              b.cpuUsPerMessage > 0 ? x.cpuUsPerMessage / b.cpuUsPerMessage : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 200, messages = 1200;
  // Arguments are read in pairs of name and value. Unknown names are skipped with their value, and
  // a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--clients") clients = std::stoi(argv[i + 1]);
    if (arg == "--messages") messages = std::stoi(argv[i + 1]);
  }
  try {
    return Run(clients, messages);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chat_load: %s\n", e.what());
    return 1;
  }
}
