/*
 * Takes one snapshot of the process from /proc and the system limits. Each source is read on its
 * own, and figures whose source cannot be opened stay at zero rather than failing the call.
 */
#include "metrics/process_stats.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quendrith::server {

ProcessStats read_process_stats() {
  ProcessStats stats;
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::ifstream stat_file("/proc/self/stat");
  std::string line;
  if (std::getline(stat_file, line)) {
    // The command name in field 2 may hold spaces; count the fields from its closing bracket.
    const auto close = line.rfind(')');
    // Skips the bracket and the space after it, so the first field read is number 3.
    std::istringstream fields(close == std::string::npos ? "" : line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0, start = 0;
    std::uint64_t threads = 0, vsize = 0, rss = 0;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) utime = std::stod(field);
      if (index == 15) stime = std::stod(field);
      if (index == 20) threads = std::stoull(field);
      if (index == 22) start = std::stod(field);
      if (index == 23) vsize = std::stoull(field);
      if (index == 24) {
        rss = std::stoull(field);
        break;
      }
    }
    // At 100 ticks a second, 250 user and 50 system ticks make 3 seconds.
    stats.cpu_seconds = (utime + stime) / ticks;
    stats.threads = threads;
    stats.virtual_bytes = vsize;
    // The kernel gives this field in pages.
    stats.resident_bytes = rss * page;
    std::ifstream uptime_file("/proc/uptime");
    double uptime = 0;
    if (uptime_file >> uptime) {
      const auto now =
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
              .count();
      // Now minus uptime is the boot time, and start counts ticks from boot: 1000000 - 500 + 20000
      // / 100 = 999700.
      stats.start_time_seconds = now - uptime + start / ticks;
    }
  }
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // Includes the descriptor that this listing itself holds open.
    ++stats.open_descriptors;
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) stats.max_descriptors = limit.rlim_cur;
  return stats;
}

}  // namespace quendrith::server
