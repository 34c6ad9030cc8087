// What quendrith-admin and the game server say over the console socket: one request line, a
// JSON object {"argv": [command, arguments...]}, and one reply line, {"exit": N, "output":
// text}; then the server closes the connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server::console {

// The exit codes of quendrith-admin.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;       // nobody or nothing by that name, or partly done
inline constexpr int kUsage = 2;        // an unknown command or wrong arguments
inline constexpr int kUnreachable = 3;  // no server at the socket, or not allowed to use it
inline constexpr int kServerError = 4;  // the server could not do it (database, file)

inline constexpr std::size_t kMaxRequest = 64 * 1024;

// Throws std::invalid_argument when a word is not valid UTF-8.
std::string request_line(const std::vector<std::string>& argv);
// Nullopt unless the line is a request with at least a command.
std::optional<std::vector<std::string>> read_request(std::string_view line);

struct Reply {
  int exit = kDone;
  std::string output;
};
std::string reply_line(const Reply& reply);
std::optional<Reply> read_reply(std::string_view line);

}  // namespace quendrith::server::console
