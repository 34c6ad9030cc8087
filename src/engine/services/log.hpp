#pragma once
// Diagnostic log at three levels. Lines go to stderr; tests may add a sink to read them.
#include <functional>
#include <string>
#include <string_view>

namespace q {

enum class LogLevel { Info, Warning, Error };

struct Log {
  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }
  static void Write(LogLevel level, std::string_view line);

  using Sink = std::function<void(LogLevel, std::string_view)>;
  // Returns an id for RemoveSink. Sinks are called under a lock, from any thread.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  static void SetQuiet(bool quiet);  // no stderr output (sinks still hear everything)
};

}  // namespace q
