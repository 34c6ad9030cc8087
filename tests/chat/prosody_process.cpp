/*
 * Builds the command line for the start script, hands it to the ScriptedServer member that runs
 * the server, and reads the server's log back from its directory.
 */
#include "prosody_process.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quendrith::testkit {
namespace {

// --stop-with: a test that crashes or is killed for a timeout leaves no server behind.
std::vector<std::string> start_args(const std::string& secret, const std::string& dir,
                                    std::vector<std::string> extra_args) {
  // The pid is that of the test process itself.
  std::vector<std::string> args = {QUENDRITH_SOURCE_DIR "/scripts/prosody-start",
                                   "--secret",
                                   secret,
                                   "--dir",
                                   dir,
                                   "--stop-with",
                                   std::to_string(getpid())};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  return args;
}

}  // namespace

// The start errors go to a file beside the directory, not inside it.
ProsodyProcess::ProsodyProcess(const std::string& secret, const std::string& dir,
                               std::vector<std::string> extra_args)
    : dir_(dir), server_(start_args(secret, dir, std::move(extra_args)), dir + ".start-errors") {}

// Reads the file afresh on each call, so later calls see newer lines; a file that cannot be opened
// gives an empty string.
std::string ProsodyProcess::log() const {
  std::ifstream in(dir_ + "/prosody.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quendrith::testkit
