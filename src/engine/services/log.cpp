/*
 * Writes each line to stderr and hands it to the registered sinks under one mutex, so lines from
 * several threads do not mix. The mutex is not recursive: a sink must not call any Log function.
 */
#include "engine/services/log.hpp"

#include <cstdio>
#include <map>
#include <mutex>

namespace q {

namespace {
std::mutex mu;
std::map<int, Log::Sink>& Sinks() {
  static std::map<int, Log::Sink> sinks;
  return sinks;
}
int nextId = 1;
bool quiet = false;
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(mu);
  if (!quiet) {
    const char* tag = level == LogLevel::Info      ? "info"
                      : level == LogLevel::Warning ? "warn"
                                                   : "error";
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
  }
  for (auto& [id, sink] : Sinks()) sink(level, line);
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(mu);
  Sinks()[nextId] = std::move(sink);
  return nextId++;
}

// Ids are not reused, so removing one twice does nothing.
void Log::RemoveSink(int id) {
  std::lock_guard lock(mu);
  Sinks().erase(id);
}

void Log::SetQuiet(bool q) {
  std::lock_guard lock(mu);
  quiet = q;
}

}  // namespace q
