// What a running process uses, read from /proc: CPU time (user and kernel, in all and per
// thread), resident memory and threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quendrith::testkit {

struct ProcessFigures {
  double cpu_s = 0;     // user + system since start
  double user_s = 0;    // in the process's own code
  double system_s = 0;  // in the kernel on its behalf
  long rss_kib = 0;     // resident now
  long peak_kib = 0;    // the most resident so far
  int threads = 0;
};

// Zeroes when the process is gone.
ProcessFigures figures_of(pid_t pid);

struct ThreadFigures {
  pid_t tid = 0;
  std::string name;  // as the thread named itself (15 bytes at most)
  double user_s = 0;
  double system_s = 0;
};

// Every thread of `pid` alive now, by thread id.
std::vector<ThreadFigures> thread_figures(pid_t pid);

}  // namespace quendrith::testkit
