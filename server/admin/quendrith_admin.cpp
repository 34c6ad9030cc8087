// quendrith-admin: the operator's console for a running quendrith-server, over its console
// socket (see --help).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/console_commands.hpp"
#include "admin/console_protocol.hpp"
#include "options.hpp"

namespace qs = quendrith::server;
namespace console = quendrith::server::console;

namespace {

// Where a server installed as the service keeps its data.
constexpr const char* kServiceDatabase = "/var/lib/quendrith/quendrith.db";

std::string usage(const char* program) {
  return std::string("Usage: ") + program +
         " [--socket PATH | --db PATH] COMMAND [ARGUMENTS]\n"
         "Runs one command in the running game server, over its console socket, which only the\n"
         "server's user and root may use.\n"
         "\n"
         "  --socket PATH  the server's console socket (its --admin-socket)\n"
         "  --db PATH      the server's database: the socket is the default one beside it\n"
         "                 (default: " +
         kServiceDatabase +
         " if it exists, else quendrith.db here)\n"
         "\n" +
         qs::ConsoleCommands::usage() +
         "\n"
         "Exit status: 0 done, 1 not found or not (fully) done, 2 wrong usage, 3 no server at\n"
         "the socket or not allowed to use it, 4 the server could not do it.\n";
}

// Hands `code` back so that callers can report and leave main in one statement.
int fail(int code, const std::string& message) {
  std::cerr << "quendrith-admin: " << message << "\n";
  return code;
}

}  // namespace

// Runs one exchange: the leading options choose the socket, the remaining words become one request
// line, and the server's reply supplies both the output and the exit status. Problems found before
// connecting end with kUsage, except a failing socket call.
int main(int argc, char** argv) {
  std::string socket_path, db;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options count only before the first command word. In "kick bob --help" the last word goes to
    // the server as an argument.
    if (words.empty() && (arg == "--help" || arg == "-h")) {
      std::cout << usage(argv[0]);
      return console::kDone;
    }
    if (words.empty() && (arg == "--socket" || arg == "--db")) {
      if (i + 1 >= argc) return fail(console::kUsage, arg + " needs a value");
      (arg == "--socket" ? socket_path : db) = argv[++i];
      continue;
    }
    if (words.empty() && arg.starts_with("--")) {
      std::cerr << usage(argv[0]);
      return fail(console::kUsage, "unknown option " + arg);
    }
    words.push_back(arg);
  }
  if (words.empty()) {
    std::cerr << usage(argv[0]);
    return console::kUsage;
  }
  // --socket wins over --db, which serves only to derive the socket path. With neither, the
  // service's database is used if it exists, else quendrith.db in the current folder.
  if (socket_path.empty()) {
    struct stat st {};
    if (db.empty()) db = ::stat(kServiceDatabase, &st) == 0 ? kServiceDatabase : "quendrith.db";
    socket_path = qs::default_admin_socket(db);
  }
  // The server writes the copy in its own folder otherwise.
  if (words[0] == "backup" && words.size() == 2 && !words[1].empty()) {
    // Run in /home/op, "../b.db" becomes "/home/b.db". The normalising works on the text alone and
    // does not follow symbolic links.
    words[1] = std::filesystem::absolute(words[1]).lexically_normal().string();
  }

  std::string request;
  try {
    request = console::request_line(words);
  } catch (const std::invalid_argument& e) {
    return fail(console::kUsage, e.what());
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is >= because the path needs a terminating zero, which the zeroed `address`
  // supplies. Where sun_path holds 108 bytes, as on Linux, the longest path accepted is 107.
  if (socket_path.size() >= sizeof address.sun_path) {
    return fail(console::kUsage, "socket path too long: " + socket_path);
  }
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(console::kUnreachable, std::string("socket: ") + std::strerror(errno));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved at once, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return fail(console::kUnreachable,
                "cannot reach the server at " + socket_path + ": " + std::strerror(error) +
                    (error == EACCES ? " (run this as the server's user or root)"
                                     : " (is it running? --socket or --db name another?)"));
  }
  // A backup of a large database takes a while; nothing else does.
  const timeval patience{600, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  // A server that refuses the caller answers before reading: the answer is still read.
  std::string send_error;
  // send may take only part of the request, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
  // connection closed by the server into an error here; otherwise SIGPIPE would end the program
  // before it could read the answer.
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      send_error = std::strerror(errno);
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string line;
  char buffer[65536];
  // Reads until the server closes the connection, an error occurs or the receive timeout passes
  // without data. An interrupting signal only repeats the call.
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
    // Stops gathering above 64 MiB, which bounds the memory a reply can take.
    if (line.size() > (64u << 20)) break;
  }
  ::close(fd);
  // Only the first line counts. Without a newline, find gives npos and the whole text is passed
  // on.
  const auto reply = console::read_reply(line.substr(0, line.find('\n')));
  if (!reply) {
    // A failed send matters only here: when a readable reply came in spite of it, that reply is
    // what the operator sees.
    return fail(console::kUnreachable, send_error.empty()
                                           ? "the server gave no answer (it may be stopping)"
                                           : "sending failed: " + send_error);
  }
  (reply->exit == console::kDone ? std::cout : std::cerr) << reply->output << "\n";
  return reply->exit;
}
