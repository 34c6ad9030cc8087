// Where a server's CPU went over a stretch of a round: its own code against the kernel's work
// for it, and each thread's share (threads of one name taken together), from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "process_figures.hpp"

namespace quendrith::load {

// What /proc says of a process at one moment.
struct ProcessSample {
  testkit::ProcessFigures process;
  std::vector<testkit::ThreadFigures> threads;
};
ProcessSample sample_process(pid_t pid);

struct CpuSplit {
  double user_cores = 0;
  double system_cores = 0;
  struct Threads {
    std::string name;
    int count = 0;  // threads of that name
    double user_cores = 0;
    double system_cores = 0;
  };
  std::vector<Threads> by_name;  // the busiest first
};

// Between two samples `seconds` apart; threads that ended meanwhile count only in the whole.
CpuSplit cpu_split(const ProcessSample& before, const ProcessSample& after, double seconds);

// "1.23 cores: 0.40 user, 0.83 kernel; relay 0.05 + 0.61, hash ×15 0.00 + 0.00, ..."
std::string describe(const CpuSplit& split);

}  // namespace quendrith::load
