// Running quendrith-admin, scraping the metrics endpoint and reading JSON log lines, for the
// tests of the operator's side of the real server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quendrith::testkit {

struct AdminRun {
  int exit = -1;
  std::string out, err;
};
// Runs quendrith-admin --socket `socket` `args`; as `uid` when given (the test must be root).
AdminRun run_admin(const std::string& socket, const std::vector<std::string>& args,
                   std::optional<uid_t> uid = std::nullopt);

struct HttpReply {
  int status = 0;  // 0: no answer
  std::string body;
};
HttpReply http_request(unsigned short port, const std::string& method, const std::string& path);

// The port the server's start line names ("metrics on http://127.0.0.1:N/metrics"), or 0.
unsigned short metrics_port(const std::string& log);
// The same, waiting up to 5 s for the line: the server writes it to its log after it reports
// its ports on stdout.
class ServerProcess;
unsigned short metrics_port(const ServerProcess& server);

// The value of the sample `series` (a name with its labels as written, e.g.
// `quendrith_logins_total{result="ok"}`) in a metrics text.
std::optional<double> sample(const std::string& text, const std::string& series);

// The user name of this process, as the console names its callers.
std::string my_name();

// A loopback TCP port nobody uses just now, below the range of outgoing connections.
unsigned short free_port();

}  // namespace quendrith::testkit
