#pragma once
// The save file on the device: Quendrith_Data/savedData.txt in the persistent data directory.
// A save never leaves a half-written file behind: the bytes go to a temporary file that is
// flushed to disk and renamed over the old one, and the file replaced is kept as a backup.
// A file that cannot be read is moved aside, never overwritten, and the backup is tried.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "save/game_data.hpp"
#include "save/record_check.hpp"

namespace q::save {

inline constexpr std::string_view kFolderName = "Quendrith_Data";
inline constexpr std::string_view kFileName = "savedData.txt";
// Larger than any save could be; a bigger file is not read into memory.
inline constexpr std::uintmax_t kMaxFileSize = 1u << 20;

// System-feed lines telling the player that the save file could not be read.
inline constexpr std::string_view kFeedRestoredFromBackup =
    "\n[系]存档文件无法读取，已改用上一次的存档。";
inline constexpr std::string_view kFeedUnreadable =
    "\n[系]存档文件无法读取，已另行保留，本次从初始状态开始。";

enum class LoadStatus { NoFile, Loaded, Unreadable };

struct LoadOutcome {
  LoadStatus status = LoadStatus::NoFile;
  CheckedRecord record;                         // when Loaded
  bool fromBackup = false;                      // the main file was missing or unreadable
  std::vector<std::filesystem::path> setAside;  // unreadable files, under their new names

  // The line for the system feed, or "" when the file was read (or there was none).
  std::string_view FeedLine() const;
};

// The points between the steps of a write, for tests that stop a write there.
enum class WriteStep { TemporaryWritten, BackupKept };

class SaveFileStore {
 public:
  explicit SaveFileStore(std::filesystem::path dataDirectory);
  // The store in the engine's persistent data directory.
  static SaveFileStore ForPersistentData();

  const std::filesystem::path& DataDirectory() const { return dataDirectory_; }
  std::filesystem::path Folder() const;      // <data>/Quendrith_Data
  std::filesystem::path FilePath() const;    // <data>/Quendrith_Data/savedData.txt
  std::filesystem::path BackupPath() const;  // the file before the last save

  // Encodes and writes the record. Logs "已存档，位置：<data directory>" or the error.
  bool Save(const GameData& record);
  bool Write(std::string_view bytes);

  // Reads the file (the backup when the file is missing or unreadable), decodes it and checks
  // it against `layout`. Logs "没有找到存档文件。" when there is neither, "已加载存档。" on
  // success, a warning per dropped entry and an error per unreadable file.
  LoadOutcome Load(const SaveLayout& layout);

  // Called between the steps of a write; a test throws from it to play a crash there.
  std::function<void(WriteStep)> onWriteStep;

 private:
  bool KeepBackup();
  std::filesystem::path SetAside(const std::filesystem::path& path);

  std::filesystem::path dataDirectory_;
  bool mainUnreadable_ = false;  // the last load found it so and could not move it aside
};

}  // namespace q::save
