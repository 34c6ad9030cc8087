#pragma once
// Where the game keeps its files: the persistent per-user data directory (overridable by
// QUENDRITH_DATA_DIR so two clients can run side by side), the preference store in it, and
// the read-only content data (text assets).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace q {

struct Storage {
  // Created on first use.
  static std::filesystem::path PersistentDataPath();
  // Content data: QUENDRITH_ASSETS_DIR, else the folder the build was made from.
  static std::filesystem::path AssetsPath();
  // A text asset by its path inside the content data, or nullopt when missing.
  static std::optional<std::string> LoadTextAsset(std::string_view relativePath);
  // Writes a whole file through a temporary and a rename, so a crash never leaves half a file.
  static bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
  static std::optional<std::string> ReadFile(const std::filesystem::path& path);
};

// A small key-value store kept in the data directory; every change is written at once.
struct PlayerPrefs {
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetString(const std::string& key, const std::string& value);
  static int GetInt(const std::string& key, int fallback = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float fallback = 0);
  static void SetFloat(const std::string& key, float value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  // Drops what is cached, so the next read comes from the file (a new data directory).
  static void Reload();
};

}  // namespace q
