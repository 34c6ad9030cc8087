// The save file on disk: where it goes, what a crash or a damaged file leaves, and the log lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/log.hpp"
#include "save/nrbf.hpp"
#include "save/save_codec.hpp"
#include "save/save_file_store.hpp"

namespace q::save {
namespace {

namespace fs = std::filesystem;

// Runs the save store against a real directory made fresh for each test and judges it by the bytes
// on disk, the load outcome and the captured log lines. Record builds saves that differ in their
// money, so a loaded amount tells which save was read, while Put damages files without going
// through the store. SetUp has to run first, because it points the store at the new directory. The
// catalogue here has two entries: item ID 0 is equipment and 1 is a stone.
const SaveLayout kLayout{{ItemKind::Equipment, ItemKind::Stone}, 24, 8, 8};

// The three slot lists are parallel: index 0 of each describes one bag entry, item 0 in slot 4 at
// enhancement 1. Item 0 is equipment in kLayout, so the entry passes the checks on loading.
GameData Record(std::int32_t money) {
  GameData r;
  r.playerName = "甲";
  r.playerLevel = 3;
  r.money = money;
  r.slotsSaveID = {0};
  r.slotsID = {4};
  r.slotsEnhanceLevel = {1};
  return r;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed before Put returns. The parent
// folder must already exist.
void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct CrashHere {};

class SaveFileStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "quendrith-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    store = SaveFileStore(dir);
    Log::SetQuiet(true);
    // The view is copied into a string because it may not outlive the call. Lines still arrive
    // here in quiet mode.
    sink = Log::AddSink([this](LogLevel level, std::string_view line) {
      lines.push_back({level, std::string(line)});
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be gone before the fixture is.
    Log::RemoveSink(sink);
    Log::SetQuiet(false);
    fs::remove_all(dir);
  }
  bool Logged(LogLevel level, const std::string& line) const {
    for (const auto& [l, text] : lines)
      if (l == level && text == line) return true;
    return false;
  }
  std::vector<fs::path> SetAsideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(store.Folder()))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos)
        out.push_back(e.path());
    return out;
  }

  fs::path dir;
  SaveFileStore store{""};
  int sink = 0;
  std::vector<std::pair<LogLevel, std::string>> lines;
};

TEST_F(SaveFileStoreTest, NoFileLeavesEverythingAsItIs) {
  const LoadOutcome got = store.Load(kLayout);
  EXPECT_EQ(got.status, LoadStatus::NoFile);
  EXPECT_EQ(got.FeedLine(), "");
  EXPECT_TRUE(Logged(LogLevel::Info, "没有找到存档文件。"));
}

TEST_F(SaveFileStoreTest, SavesIntoItsFolderAndLoadsBack) {
  ASSERT_TRUE(store.Save(Record(30405)));
  EXPECT_EQ(store.FilePath(), dir / "Quendrith_Data" / "savedData.txt");
  EXPECT_EQ(Bytes(store.FilePath()), EncodeSave(Record(30405)));
  EXPECT_TRUE(Logged(LogLevel::Info, "已存档，位置：" + dir.string()));

  const LoadOutcome got = store.Load(kLayout);
  ASSERT_EQ(got.status, LoadStatus::Loaded);
  EXPECT_FALSE(got.fromBackup);
  EXPECT_EQ(got.FeedLine(), "");
  EXPECT_EQ(got.record.money, 30405);
  EXPECT_EQ(got.record.bag, (std::vector<SavedEquipment>{{0, 4, 1}}));
  EXPECT_TRUE(Logged(LogLevel::Info, "已加载存档。"));
  // Only the file and its backup-to-be live in the folder: no temporary is left.
  ASSERT_TRUE(store.Save(Record(1)));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(store.Folder()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"savedData.txt", "savedData.txt.bak"}));
}

TEST_F(SaveFileStoreTest, CrashDuringSaveKeepsTheOldFile) {
  ASSERT_TRUE(store.Save(Record(111)));
  for (WriteStep step : {WriteStep::TemporaryWritten, WriteStep::BackupKept}) {
    // Throwing from the hook stops Save right after the given step, leaving the disk as a crash
    // there would.
    store.onWriteStep = [step](WriteStep at) {
      if (at == step) throw CrashHere{};
    };
    EXPECT_THROW(store.Save(Record(222)), CrashHere);
    store.onWriteStep = nullptr;
    // This holds after BackupKept too: the backup is made while the old file stays under its own
    // name.
    EXPECT_EQ(Bytes(store.FilePath()), EncodeSave(Record(111)));
    const LoadOutcome got = store.Load(kLayout);
    ASSERT_EQ(got.status, LoadStatus::Loaded);
    EXPECT_FALSE(got.fromBackup);
    EXPECT_EQ(got.record.money, 111);
  }
  // The next save goes through over the leftover temporary.
  ASSERT_TRUE(store.Save(Record(333)));
  EXPECT_EQ(store.Load(kLayout).record.money, 333);
}

TEST_F(SaveFileStoreTest, DamagedFileFallsBackToTheBackupAndIsKeptAside) {
  ASSERT_TRUE(store.Save(Record(111)));
  // The second save turns the first into the backup: 222 in the file, 111 behind it.
  ASSERT_TRUE(store.Save(Record(222)));
  const std::string whole = Bytes(store.FilePath());
  const std::string torn = whole.substr(0, whole.size() / 2);
  Put(store.FilePath(), torn);

  const LoadOutcome got = store.Load(kLayout);
  ASSERT_EQ(got.status, LoadStatus::Loaded);
  EXPECT_TRUE(got.fromBackup);
  EXPECT_EQ(got.record.money, 111);
  EXPECT_EQ(got.FeedLine(), kFeedRestoredFromBackup);
  ASSERT_EQ(got.setAside.size(), 1u);
  EXPECT_EQ(Bytes(got.setAside[0]), torn);
  // With no file under the main name, the next save has nothing to turn into a backup, so 111
  // stays there.
  EXPECT_FALSE(fs::exists(store.FilePath()));

  // Saving again neither touches the damaged file nor gives up the good backup.
  ASSERT_TRUE(store.Save(Record(333)));
  EXPECT_EQ(Bytes(got.setAside[0]), torn);
  EXPECT_EQ(Bytes(store.BackupPath()), EncodeSave(Record(111)));
  EXPECT_EQ(store.Load(kLayout).record.money, 333);
}

TEST_F(SaveFileStoreTest, UnreadableFileWithoutBackupIsReportedAndNeverOverwritten) {
  fs::create_directories(store.Folder());

  struct Case {
    const char* what;
    std::string file;
  };
  // The cases break at different depths. The first 30 bytes hold the 22-byte header, a two-byte
  // length and six characters of JSON; the second case is a sound wrapper around a level given as
  // text.
  for (const Case& c : {Case{"truncated", EncodeSave(Record(5)).substr(0, 30)},
                        Case{"wrong JSON type", WrapNrbfString(R"({"money":5,"playerLevel":"3"})")},
                        Case{"empty", ""}, Case{"plain JSON", "{\"money\":5}"},
                        Case{"larger than any save", std::string(kMaxFileSize + 1, '\0')}}) {
    Put(store.FilePath(), c.file);
    const LoadOutcome got = store.Load(kLayout);
    EXPECT_EQ(got.status, LoadStatus::Unreadable) << c.what;
    EXPECT_EQ(got.FeedLine(), kFeedUnreadable) << c.what;
    ASSERT_EQ(got.setAside.size(), 1u) << c.what;
    EXPECT_EQ(Bytes(got.setAside[0]), c.file) << c.what;
    EXPECT_FALSE(fs::exists(store.FilePath())) << c.what;
  }
  EXPECT_EQ(SetAsideFiles().size(), 5u);  // same second: numbered, none overwritten

  // Damaged file and damaged backup: both are kept, the game starts fresh.
  ASSERT_TRUE(store.Save(Record(1)));
  // A backup exists only after two saves. Damaging both files then adds two to the five set aside
  // above, seven in all.
  ASSERT_TRUE(store.Save(Record(2)));
  Put(store.FilePath(), "x");
  Put(store.BackupPath(), "y");
  const LoadOutcome got = store.Load(kLayout);
  EXPECT_EQ(got.status, LoadStatus::Unreadable);
  EXPECT_EQ(got.setAside.size(), 2u);
  EXPECT_EQ(SetAsideFiles().size(), 7u);
  EXPECT_FALSE(fs::exists(store.BackupPath()));
}

TEST_F(SaveFileStoreTest, BadEntriesAreWarnedAndTheRestLoads) {
  GameData r = Record(-5);
  // Entry 1 names item 7, which the catalogue lacks, so it is dropped, and the negative money
  // becomes 0. That is one warning each, two in all; the other entries keep slots 1 and 3.
  r.slotsSaveID = {0, 7, 0};
  r.slotsID = {1, 2, 3};
  r.slotsEnhanceLevel = {0, 0, 0};
  ASSERT_TRUE(store.Save(r));
  const LoadOutcome got = store.Load(kLayout);
  ASSERT_EQ(got.status, LoadStatus::Loaded);
  EXPECT_EQ(got.record.money, 0);
  EXPECT_EQ(got.record.bag, (std::vector<SavedEquipment>{{0, 1, 0}, {0, 3, 0}}));
  EXPECT_EQ(got.record.warnings.size(), 2u);
  int warnings = 0;
  for (const auto& [level, text] : lines) warnings += level == LogLevel::Warning;
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(got.FeedLine(), "");
}

TEST_F(SaveFileStoreTest, FolderThatCannotBeMadeFailsTheSave) {
  // A regular file under the folder's name makes creating the folder fail, which Save reports by
  // returning false.
  Put(dir / "Quendrith_Data", "a file where the folder belongs");
  EXPECT_FALSE(store.Save(Record(1)));
  bool error = false;
  for (const auto& [level, text] : lines) error |= level == LogLevel::Error;
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace q::save
