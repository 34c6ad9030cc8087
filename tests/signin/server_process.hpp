#pragma once
// Runs the real quendrith-server on free loopback ports for a test and stops it by its pid.
#include <sys/types.h>

#include <string>

namespace q::testkit {

class GameServerProcess {
 public:
  // The binary the build made (or QUENDRITH_SERVER_BINARY); empty when there is none.
  static std::string Binary();

  // Starts `binary` with --game-port 0 --relay-port 0 --db `db`, stderr into `logPath`, and
  // waits until it prints "game-port N". Throws std::runtime_error when it does not.
  GameServerProcess(const std::string& binary, const std::string& db, const std::string& logPath);
  ~GameServerProcess();  // SIGTERM, then SIGKILL if it does not end
  GameServerProcess(const GameServerProcess&) = delete;
  GameServerProcess& operator=(const GameServerProcess&) = delete;

  int gamePort() const { return gamePort_; }

 private:
  void Stop();
  pid_t pid_ = -1;
  int gamePort_ = 0;
};

}  // namespace q::testkit
