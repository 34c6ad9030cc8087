/*
 * Turns two readings of a process's running CPU totals into average cores used between them, and
 * that into one line of text. A caller takes sample_process at both ends of a stretch, passes both
 * samples and the seconds between them to cpu_split, then hands the result to describe. Nothing is
 * kept between calls.
 */
#include "server_profile.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace quendrith::load {

ProcessSample sample_process(pid_t pid) {
  return {testkit::figures_of(pid), testkit::thread_figures(pid)};
}

CpuSplit cpu_split(const ProcessSample& before, const ProcessSample& after, double seconds) {
  CpuSplit split;
  // No elapsed time gives an all-zero split instead of a division by zero.
  if (seconds <= 0) return split;
  split.user_cores = (after.process.user_s - before.process.user_s) / seconds;
  split.system_cores = (after.process.system_s - before.process.system_s) / seconds;
  std::map<std::string, CpuSplit::Threads> by_name;
  for (const auto& now : after.threads) {
    // Matched by tid, since several threads may share a name. A thread absent from the first
    // sample started later, so its whole time counts: 0.5 s over 10 s adds 0.05 cores.
    const auto then = std::find_if(before.threads.begin(), before.threads.end(),
                                   [&](const auto& t) { return t.tid == now.tid; });
    const double user0 = then == before.threads.end() ? 0 : then->user_s;
    const double system0 = then == before.threads.end() ? 0 : then->system_s;
    auto& group = by_name[now.name];
    group.name = now.name;
    ++group.count;
    group.user_cores += (now.user_s - user0) / seconds;
    group.system_cores += (now.system_s - system0) / seconds;
  }
  for (auto& [name, group] : by_name) split.by_name.push_back(group);
  std::sort(split.by_name.begin(), split.by_name.end(), [](const auto& a, const auto& b) {
    return a.user_cores + a.system_cores > b.user_cores + b.system_cores;
  });
  return split;
}

std::string describe(const CpuSplit& split) {
  char text[160];
  std::snprintf(text, sizeof text, "%.2f cores: %.2f user, %.2f kernel; by thread (user + kernel):",
                split.user_cores + split.system_cores, split.user_cores, split.system_cores);
  std::string out = text;
  for (const auto& t : split.by_name) {
    if (t.count > 1) {
      std::snprintf(text, sizeof text, " %s x%d %.2f + %.2f,", t.name.c_str(), t.count,
                    t.user_cores, t.system_cores);
    } else {
      std::snprintf(text, sizeof text, " %s %.2f + %.2f,", t.name.c_str(), t.user_cores,
                    t.system_cores);
    }
    out += text;
  }
  // Without threads the text ends in a colon, which stays.
  if (out.back() == ',') out.pop_back();
  return out;
}

}  // namespace quendrith::load
