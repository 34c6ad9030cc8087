/*
 * Keeps one save file and one backup in a folder, and replaces them only by renaming finished
 * files. A write goes to a temporary file, flushes it, turns the current file into the backup,
 * then renames the new file into place. A load tries the main file, then the backup, and moves
 * aside what it cannot decode. The two share mainUnreadable_: a load that could not move a bad
 * main file sets it, and the next write then leaves the backup alone. That works only when both
 * calls use the same store object.
 */
#include "save/save_file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/services/date_time.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "save/save_codec.hpp"

namespace q::save {

namespace fs = std::filesystem;

namespace {

// Must be called right after the failing call, before another one can change errno.
std::string ErrnoText() {
  return std::strerror(errno);
}

// Writes the whole file and flushes it to the disk before returning.
bool WriteDurably(const fs::path& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrnoText();
    return false;
  }
  bool ok = true;
  // write may take only part of the bytes, so the loop goes on from where it stopped. An
  // interrupted call is repeated and does not count as an error.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ErrnoText();
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The data must be on disk before the caller renames the file; otherwise a power cut could leave
  // the new name on incomplete contents.
  if (ok && ::fsync(fd) != 0) {
    error = ErrnoText();
    ok = false;
  }
  // The descriptor is closed in every case, but a close error is reported only if no earlier one
  // was, so the first cause is kept.
  if (::close(fd) != 0 && ok) {
    error = ErrnoText();
    ok = false;
  }
  return ok;
}

bool SyncFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Makes a rename in the folder survive a power cut.
void SyncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Decoded<std::string> ReadWhole(const fs::path& path) {
  using R = Decoded<std::string>;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return R::Fail(ec.message());
  // The limit is 1,048,576 bytes, tested before the buffer is allocated.
  if (size > kMaxFileSize) return R::Fail("file of " + std::to_string(size) + " bytes");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return R::Fail(ErrnoText());
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return R::Fail("read error");
  // Fewer bytes than file_size reported may arrive if the file shrank in between; the padding
  // zeros are cut off.
  bytes.resize(n);
  return R::Ok(std::move(bytes));
}

std::string Stamp() {
  const DateTime t = DateTime::Now();
  char buf[32];
  // Gives names such as 20261223-135739, with no slash or colon, so it can be part of a file name.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

}  // namespace

std::string_view LoadOutcome::FeedLine() const {
  if (status == LoadStatus::Unreadable) return kFeedUnreadable;
  if (status == LoadStatus::Loaded && fromBackup) return kFeedRestoredFromBackup;
  return {};
}

SaveFileStore::SaveFileStore(fs::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

SaveFileStore SaveFileStore::ForPersistentData() {
  return SaveFileStore(Storage::PersistentDataPath());
}

fs::path SaveFileStore::Folder() const {
  return dataDirectory_ / kFolderName;
}

fs::path SaveFileStore::FilePath() const {
  return Folder() / kFileName;
}

fs::path SaveFileStore::BackupPath() const {
  return Folder() / (std::string(kFileName) + ".bak");
}

bool SaveFileStore::Save(const GameData& record) {
  return Write(EncodeSave(record));
}

bool SaveFileStore::Write(std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  if (ec) {
    Log::Error("存档失败，无法创建文件夹 " + Folder().string() + "：" + ec.message());
    return false;
  }
  // The temporary file lies in the same folder as its target, so the rename stays within one file
  // system and replaces the old file in one step.
  fs::path tmp = FilePath();
  tmp += ".tmp";
  std::string error;
  if (!WriteDurably(tmp, bytes, error)) {
    fs::remove(tmp, ec);
    Log::Error("存档失败，无法写入 " + tmp.string() + "：" + error);
    return false;
  }
  if (onWriteStep) onWriteStep(WriteStep::TemporaryWritten);
  // An unreadable file that could not be moved aside must not push out a good backup.
  if (!mainUnreadable_ && fs::is_regular_file(FilePath(), ec) && !KeepBackup())
    Log::Warning("save file: the previous save could not be kept as " + BackupPath().string());
  // This step is announced even when there was nothing to back up or the backup failed; neither
  // stops the save.
  if (onWriteStep) onWriteStep(WriteStep::BackupKept);
  fs::rename(tmp, FilePath(), ec);
  if (ec) {
    fs::remove(tmp, ec);
    Log::Error("存档失败，无法替换 " + FilePath().string() + "：" + ec.message());
    return false;
  }
  SyncDirectory(Folder());
  // The main file is now the one just written, so the next save may back it up again.
  mainUnreadable_ = false;
  Log::Info("已存档，位置：" + dataDirectory_.string());
  return true;
}

// The current file becomes the backup; a hard link keeps the file in place meanwhile, so
// there is never a moment without a save file.
bool SaveFileStore::KeepBackup() {
  std::error_code ec;
  fs::path tmp = BackupPath();
  tmp += ".tmp";
  // A leftover from an interrupted run would make the hard link fail, since a link cannot replace
  // an existing name.
  fs::remove(tmp, ec);
  // The link is a second name for the same file. When Write later renames the new save over the
  // main name, the old contents stay reachable through the backup name.
  fs::create_hard_link(FilePath(), tmp, ec);
  if (ec) {  // a file system without hard links
    // Unlike a link, a copy is new data, so it is flushed before it may replace the existing
    // backup.
    if (!fs::copy_file(FilePath(), tmp, fs::copy_options::overwrite_existing, ec) ||
        !SyncFile(tmp)) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, BackupPath(), ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

fs::path SaveFileStore::SetAside(const fs::path& path) {
  const std::string base = path.string() + ".unreadable-" + Stamp();
  fs::path target = base;
  std::error_code ec;
  // Two files set aside within the same second get different names: the plain one first, then
  // "-2", "-3" and so on.
  for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    Log::Error("save file: " + path.string() + " could not be moved aside: " + ec.message());
    return {};
  }
  Log::Warning("save file: the unreadable file is kept as " + target.string());
  return target;
}

LoadOutcome SaveFileStore::Load(const SaveLayout& layout) {
  LoadOutcome out;
  std::error_code ec;
  const fs::path main = FilePath(), backup = BackupPath();
  // Both are looked up before anything is moved, so having no file at all stays distinct from
  // having only unreadable ones.
  const bool haveMain = fs::exists(main, ec), haveBackup = fs::exists(backup, ec);
  if (!haveMain && !haveBackup) {
    Log::Info("没有找到存档文件。");
    return out;
  }
  // The main file comes first; the backup is reached only when the main one is missing or was
  // rejected.
  for (const auto& [path, isBackup] : {std::pair{main, false}, std::pair{backup, true}}) {
    if (!fs::exists(path, ec)) continue;
    auto bytes = ReadWhole(path);
    auto record = bytes ? DecodeSave(*bytes.value) : Decoded<GameData>::Fail(bytes.error);
    if (!record) {
      Log::Error("存档文件无法读取：" + path.string() + "：" + record.error);
      // Once the main file is moved aside, the next write finds nothing to back up and the old
      // backup stays. If the move fails, the flag gives the same protection. A backup that cannot
      // be moved needs no flag, as it is not the source of a later backup.
      if (auto aside = SetAside(path); !aside.empty())
        out.setAside.push_back(aside);
      else if (!isBackup)
        mainUnreadable_ = true;
      continue;
    }
    out.status = LoadStatus::Loaded;
    out.fromBackup = isBackup;
    out.record = CheckRecord(*record.value, layout);
    for (const auto& w : out.record.warnings) Log::Warning("save file: " + w);
    if (isBackup) Log::Warning("save file: loaded the backup " + path.string());
    Log::Info("已加载存档。");
    return out;
  }
  // Reached when a file was there but none could be decoded; the record keeps its default values
  // and must not be applied.
  out.status = LoadStatus::Unreadable;
  return out;
}

}  // namespace q::save
