// The shipped dialogue files: every NPC of the world's scene values has one, each reads as a
// dialogue file, opens with its speaker and ends on a line of text (no empty last page), and
// the same text with bare line feeds is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/services/storage.hpp"
#include "npc/dialog_file.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;

std::set<std::string> ShippedFiles() {
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(Storage::AssetsPath() / "dialogs"))
    if (e.is_regular_file()) files.insert("dialogs/" + e.path().filename().string());
  return files;
}

TEST(DialogContent, EveryNpcOfTheWorldHasAShippedFileAndEveryFileAnNpc) {
  const auto text = Storage::LoadTextAsset("scenes/world.json");
  ASSERT_TRUE(text);
  const auto values = nlohmann::json::parse(*text);
  ASSERT_TRUE(values.contains("npcDialogs"));
  std::set<std::string> named;
  for (const auto& [role, npc] : values["npcDialogs"].items()) {
    SCOPED_TRACE(role);
    EXPECT_TRUE(values["npcNames"].contains(role)) << "an NPC without a name";
    named.insert(npc.value("dialogFile", ""));
  }
  EXPECT_EQ(named, ShippedFiles());
}

TEST(DialogContent, ShippedFilesOpenWithTheirSpeakerAndEndOnText) {
  const auto files = ShippedFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const auto file = dialog::Load(path);
    ASSERT_NE(file, nullptr);
    const auto pages = dialog::CutPages(file->text);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(dialog::IsSpeakerMarker(pages.front())) << "the first line names no speaker";
    const std::string& last = pages.back();
    EXPECT_FALSE(last.empty() || last == "\r" || dialog::IsSpeakerMarker(last + "\r"))
        << "the file ends on an empty page or a marker";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const bool marker = dialog::IsSpeakerMarker(pages[i]);
      if (marker && i + 1 < pages.size()) {
        EXPECT_FALSE(dialog::IsSpeakerMarker(pages[i + 1])) << "two markers at page " << i;
      }
      if (!marker) {
        EXPECT_GT(pages[i].size(), 1u) << "an empty page at " << i;
      }
    }

    std::string bare;
    for (char c : file->text)
      if (c != '\r') bare += c;
    std::string error;
    EXPECT_EQ(dialog::Read(path, bare, error), nullptr) << "bare line feeds read as a file";
  }
}

}  // namespace
}  // namespace q
