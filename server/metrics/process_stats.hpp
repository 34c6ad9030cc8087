// What the process takes of the machine, as /proc tells it.
#pragma once

#include <cstdint>

namespace quendrith::server {

struct ProcessStats {
  double cpu_seconds = 0;  // user and system
  std::uint64_t resident_bytes = 0;
  std::uint64_t virtual_bytes = 0;
  std::uint64_t open_descriptors = 0;
  std::uint64_t max_descriptors = 0;
  double start_time_seconds = 0;  // unix time
  std::uint64_t threads = 0;
};

ProcessStats read_process_stats();

}  // namespace quendrith::server
