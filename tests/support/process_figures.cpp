/*
 * Turns the text of /proc files into numbers. read_stat() parses one stat file and serves both
 * figures_of(), for the whole process, and thread_figures(), once per entry of the task folder;
 * memory and the thread count come from the status file. No state is kept between calls, and a
 * file that cannot be opened leaves the zero defaults.
 */
#include "process_figures.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quendrith::testkit {
namespace {

struct Stat {
  std::string name;
  double user_s = 0;
  double system_s = 0;
  bool read = false;
};

// A /proc stat file: the command name is in parentheses and may hold blanks or parentheses of
// its own, so the fields are counted from the last ')'; utime and stime are fields 14 and 15.
Stat read_stat(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Stat stat;
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  // Also catches the empty text of a file that could not be opened; `read` then stays false. The 2
  // skips the ')' and the blank after it.
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= text.size()) {
    return stat;
  }
  stat.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Counting starts at 3 because the pid and the name are fields 1 and 2: after "7 (a b) S 1 ..."
  // the first word read is "S".
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // The kernel counts in clock ticks: at 100 per second, a utime of 250 becomes 2.5 s.
  const auto tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  stat.user_s = static_cast<double>(utime) / tick;
  stat.system_s = static_cast<double>(stime) / tick;
  stat.read = true;
  return stat;
}

}  // namespace

ProcessFigures figures_of(pid_t pid) {
  ProcessFigures f;
  const std::string dir = "/proc/" + std::to_string(pid);
  const Stat stat = read_stat(dir + "/stat");
  f.user_s = stat.user_s;
  f.system_s = stat.system_s;
  f.cpu_s = stat.user_s + stat.system_s;
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);) {
    // stol() skips the blanks and stops at the unit, so "VmRSS:   1234 kB" gives 1234.
    if (line.rfind("VmRSS:", 0) == 0) f.rss_kib = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) f.peak_kib = std::stol(line.substr(6));
    if (line.rfind("Threads:", 0) == 0) f.threads = std::stoi(line.substr(8));
  }
  return f;
}

std::vector<ThreadFigures> thread_figures(pid_t pid) {
  std::vector<ThreadFigures> threads;
  std::error_code error;
  const std::filesystem::path dir = "/proc/" + std::to_string(pid) + "/task";
  // With `error` passed, a task folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const Stat stat = read_stat((entry.path() / "stat").string());
    if (!stat.read) continue;  // ended meanwhile
    threads.push_back({static_cast<pid_t>(std::stol(entry.path().filename().string())), stat.name,
                       stat.user_s, stat.system_s});
  }
  std::sort(threads.begin(), threads.end(),
            [](const ThreadFigures& a, const ThreadFigures& b) { return a.tid < b.tid; });
  return threads;
}

}  // namespace quendrith::testkit
