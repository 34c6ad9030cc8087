/*
 * Runs a chat server through its start script and learns from the text the script printed which
 * node processes belong to it. The node list read in the constructor then drives the rest: process
 * figures are summed over it, each node is polled to tell whether the server still runs, and
 * stopping ends each node and empties the list. On the way down the stop script, if there is one,
 * goes first, then the nodes, then the started server itself.
 */
#include "chat_server_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace quendrith::load {
namespace {

// Succeeds only if the whole text is one number that fits T, so "x41", "41x" and an empty string
// all fail.
template <typename T>
bool read_number(const std::string& text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> start_args(const ChatServerScripts& scripts, const std::string& secret,
                                    const std::string& dir) {
  // --stop-with: a tool killed mid-round leaves no chat server behind.
  std::vector<std::string> args = {
      scripts.start, "--secret", secret, "--dir", dir, "--stop-with", std::to_string(getpid())};
  args.insert(args.end(), scripts.extra.begin(), scripts.extra.end());
  return args;
}

}  // namespace

std::vector<ChatNode> chat_nodes_in(const std::string& printed) {
  std::vector<ChatNode> nodes;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, number, pid_word, pid, port_word, port;
    if (!(words >> word) || word != "node") continue;
    ChatNode node;
    int port_value = 0;
    // A pid of 0 or below is refused because waitpid() and kill() take such values as process
    // groups, not as one process. The port is range-checked as an int, so the cast below cannot
    // cut it short.
    if (!(words >> number >> pid_word >> pid >> port_word >> port) || pid_word != "pid" ||
        port_word != "port" || !read_number(number, node.number) || !read_number(pid, node.pid) ||
        node.pid <= 0 || !read_number(port, port_value) || port_value <= 0 || port_value > 65535) {
      throw std::runtime_error("the chat server's start script printed an unreadable line: " +
                               line);
    }
    node.port = static_cast<unsigned short>(port_value);
    nodes.push_back(node);
  }
  return nodes;
}

ChatServerChild::ChatServerChild(const ChatServerScripts& scripts, const std::string& secret,
                                 const std::string& dir)
    : server_(start_args(scripts, secret, dir), dir + ".start-errors"),
      dir_(dir),
      stop_script_(scripts.stop) {
  try {
    nodes_ = chat_nodes_in(server_.text());
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so what the script
    // started is stopped here.
    stop();
    throw;
  }
}

ChatServerChild::~ChatServerChild() {
  stop();
}

testkit::ProcessFigures ChatServerChild::figures() const {
  testkit::ProcessFigures total = testkit::figures_of(server_.pid());
  for (const auto& f : node_figures()) {
    total.cpu_s += f.cpu_s;
    total.user_s += f.user_s;
    total.system_s += f.system_s;
    total.rss_kib += f.rss_kib;
    total.peak_kib += f.peak_kib;
    total.threads += f.threads;
  }
  return total;
}

std::vector<testkit::ProcessFigures> ChatServerChild::node_figures() const {
  std::vector<testkit::ProcessFigures> figures;
  for (const auto& node : nodes_) figures.push_back(testkit::figures_of(node.pid));
  return figures;
}

bool ChatServerChild::running() const {
  if (!server_.running()) return false;
  for (const auto& node : nodes_) {
    // A node that ended is this process's zombie until reaped, which kill() still finds.
    int status = 0;
    // With WNOHANG this gives 0 while the node runs and its pid once it has ended. It gives -1 if
    // the node is not this process's child or was reaped before; then signal 0 only asks whether
    // the pid still exists.
    const pid_t reaped = waitpid(node.pid, &status, WNOHANG);
    if (reaped == node.pid || (reaped < 0 && kill(node.pid, 0) != 0)) return false;
  }
  return true;
}

void ChatServerChild::stop() {
  if (!stop_script_.empty() && server_.pid() > 0) {
    testkit::ChildProcess stopper({stop_script_, dir_}, {.stderr_path = dir_ + ".stop-errors"});
    stopper.read_all();
    stopper.wait(std::chrono::seconds(60));
  }
  // The nodes are this process's to reap (it is their subreaper); any the script left running
  // are stopped here.
  for (const auto& node : nodes_)
    testkit::stop_process(node.pid, SIGTERM, std::chrono::seconds(10));
  // Emptied so that a second stop(), such as the destructor's after an explicit one, does not
  // signal pids that may by then belong to other processes.
  nodes_.clear();
  server_.stop();
}

}  // namespace quendrith::load
