#pragma once
// A data folder of the test's own for the preference file, removed at the end; the log's
// warnings kept.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q::settings::testing {

struct PrefsFolder {
  std::filesystem::path path;
  std::vector<std::string> warnings;
  int sink = 0;

  PrefsFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendrith-prefs-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    ::setenv("QUENDRITH_DATA_DIR", path.c_str(), 1);
    PlayerPrefs::Reload();
    Log::SetQuiet(true);
    sink = Log::AddSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
  }
  ~PrefsFolder() {
    Log::RemoveSink(sink);
    Log::SetQuiet(false);
    ::unsetenv("QUENDRITH_DATA_DIR");
    PlayerPrefs::Reload();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path file() const { return path / "prefs.json"; }
  // Replaces the file as a damaged disk or an editor might leave it.
  void Write(const std::string& text) {
    Storage::WriteFileAtomically(file(), text);
    PlayerPrefs::Reload();
  }
};

}  // namespace q::settings::testing
