/*
 * Finds the data and asset folders from environment variables, reads and writes whole files, and
 * keeps a JSON preference store on top of them. The preference calls take prefsMu and then work on
 * the object that Prefs() loads and caches. A change is followed by SavePrefs(), which writes the
 * whole object. Prefs() and SavePrefs() do not lock, so their caller must hold prefsMu.
 */
#include "engine/services/storage.hpp"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/services/log.hpp"

namespace q {

namespace fs = std::filesystem;

fs::path Storage::PersistentDataPath() {
  fs::path p;
  // A variable that is set but empty counts as unset, here and in the branches below.
  if (const char* d = std::getenv("QUENDRITH_DATA_DIR"); d && *d) {
    p = d;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    p = fs::path(x) / "quendrith";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    p = fs::path(h) / ".local" / "share" / "quendrith";
  } else {
    p = fs::temp_directory_path() / "quendrith";
  }
  std::error_code ec;
  // The error code form does not throw; if the folder cannot be made, the path is returned all the
  // same and later file calls report the failure.
  fs::create_directories(p, ec);
  return p;
}

fs::path Storage::AssetsPath() {
  if (const char* d = std::getenv("QUENDRITH_ASSETS_DIR"); d && *d) return d;
#ifdef QUENDRITH_DEFAULT_ASSETS_DIR
  return QUENDRITH_DEFAULT_ASSETS_DIR;
#else
  return "assets";
#endif
}

std::optional<std::string> Storage::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file gives an empty string, not nullopt, which is kept for a file that cannot be
  // opened.
  return ss.str();
}

std::optional<std::string> Storage::LoadTextAsset(std::string_view relativePath) {
  fs::path rel(relativePath);
  for (auto& part : rel)
    if (part == "..") return std::nullopt;  // content lookups stay inside the content folder
  return ReadFile(AssetsPath() / rel);
}

bool Storage::WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  // The temporary lies beside the target because a rename cannot cross file systems; the process
  // id keeps two running clients from writing the same one.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Checked after the flush, so a failed write such as a full disk shows while the old file is
    // still in place.
    if (!out) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// ---------- preferences ----------

namespace {
std::mutex prefsMu;
std::optional<nlohmann::json> prefsCache;
fs::path prefsPath;

nlohmann::json& Prefs() {
  fs::path want = Storage::PersistentDataPath() / "prefs.json";
  // The path is compared on each access, so a changed data directory loads its own store without a
  // call to Reload().
  if (!prefsCache || want != prefsPath) {
    prefsPath = want;
    prefsCache = nlohmann::json::object();
    if (auto text = Storage::ReadFile(prefsPath)) {
      // The false argument turns exceptions off: broken text gives a discarded value, which is not
      // an object and so ends in the warning.
      auto j = nlohmann::json::parse(*text, nullptr, false);
      if (j.is_object()) {
        prefsCache = std::move(j);
      } else {
        Log::Warning("preference file is unreadable; starting with empty preferences");
      }
    }
  }
  return *prefsCache;
}

void SavePrefs() {
  if (!Storage::WriteFileAtomically(prefsPath, Prefs().dump(1)))
    Log::Warning("preference file could not be written");
}

template <class T>
T Get(const std::string& key, T fallback) {
  std::lock_guard lock(prefsMu);
  auto& j = Prefs();
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->template get<std::string>() : fallback;
  } else {
    // A value of the wrong kind gives the fallback, but any number is converted: GetInt on a
    // stored 2.7 returns 2.
    return it->is_number() ? it->template get<T>() : fallback;
  }
}

template <class T>
void Set(const std::string& key, const T& value) {
  std::lock_guard lock(prefsMu);
  Prefs()[key] = value;
  SavePrefs();
}
}  // namespace

std::string PlayerPrefs::GetString(const std::string& k, const std::string& f) {
  return Get(k, f);
}
void PlayerPrefs::SetString(const std::string& k, const std::string& v) {
  Set(k, v);
}
int PlayerPrefs::GetInt(const std::string& k, int f) {
  return Get(k, f);
}
void PlayerPrefs::SetInt(const std::string& k, int v) {
  Set(k, v);
}
float PlayerPrefs::GetFloat(const std::string& k, float f) {
  return Get(k, f);
}
void PlayerPrefs::SetFloat(const std::string& k, float v) {
  Set(k, v);
}
bool PlayerPrefs::HasKey(const std::string& k) {
  std::lock_guard lock(prefsMu);
  return Prefs().contains(k);
}
// The file is rewritten even when the key was absent.
void PlayerPrefs::DeleteKey(const std::string& k) {
  std::lock_guard lock(prefsMu);
  Prefs().erase(k);
  SavePrefs();
}
void PlayerPrefs::Reload() {
  std::lock_guard lock(prefsMu);
  prefsCache.reset();
}

}  // namespace q
