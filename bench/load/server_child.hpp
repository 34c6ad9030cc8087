// The servers under load: quendrith-server started by the tool on free loopback ports, read
// through /proc while it runs and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quendrith::load {

struct ProcessFigures {
  double cpu_s = 0;   // user + system since start
  long rss_kib = 0;   // resident now
  long peak_kib = 0;  // the most resident so far
  int threads = 0;
};

class ServerChild {
 public:
  // Runs `binary` with --game-port 0 --relay-port 0 --db `db` and `extra`, stderr to
  // `log_path`, and waits for its ports. Throws std::runtime_error on failure.
  ServerChild(const std::string& binary, const std::string& db, const std::string& log_path,
              const std::vector<std::string>& extra);
  ~ServerChild();
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  pid_t pid() const { return pid_; }
  unsigned short game_port() const { return game_port_; }
  unsigned short relay_port() const { return relay_port_; }
  ProcessFigures figures() const;
  bool running();

 private:
  void stop();

  pid_t pid_ = -1;
  bool reaped_ = false;
  unsigned short game_port_ = 0;
  unsigned short relay_port_ = 0;
};

// The same figures of any process (the load tool reads its own too).
ProcessFigures figures_of(pid_t pid);

// Datagrams this machine's UDP dropped so far because a receiving socket's buffer was full.
unsigned long long udp_receive_drops();

}  // namespace quendrith::load
