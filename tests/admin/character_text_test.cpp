// The console's text of a stored character where the catalogue has changed since it was stored,
// and of items the catalogue gives no name.
#include <gtest/gtest.h>

#include <fstream>

#include "admin/character_text.hpp"
#include "character_fixture.hpp"
#include "server_process.hpp"

namespace quendrith::server {
namespace {

CharacterLayout layout_of(const std::string& catalogue) {
  testkit::TempDir dir;
  std::ofstream(dir.file("catalogue.json")) << catalogue;
  std::ofstream(dir.file("values.json")) << R"({"bagSlots": 4, "xuanJingSlots": 2})";
  auto layout = read_character_layout(dir.file("catalogue.json"), dir.file("values.json"));
  EXPECT_TRUE(std::holds_alternative<CharacterLayout>(layout));
  return std::get<CharacterLayout>(layout);
}

TEST(CharacterText, ARecordTheCatalogueNoLongerTakesIsShownAsStoredWithWhy) {
  testkit::TestCharacter c;
  c.money = 2147483647;
  c.bag = {{1, 3, 0}, {9, 0, 2}};
  const OperatorStore::Account account{4, "account04", "", 0};
  const OperatorStore::Character character{testkit::record_json(c), 7, 0};

  // Item 1 has no name; item 9 is what the catalogue used to hold.
  const auto full = layout_of(testkit::catalogue_json(10));
  const std::string shown = character_text(account, character, full);
  EXPECT_NE(shown.find("account04 (id 4, no nickname): character version 7, stored "
                       "1970-01-01 00:00:00 UTC\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("money 214748 gold 36 silver 47 copper (2147483647 copper)\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  slot 0    9 +2\n  slot 3    1\n"), std::string::npos) << shown;

  const auto shrunk = layout_of(testkit::catalogue_json(5));
  EXPECT_EQ(character_text(account, character, shrunk),
            "account04 (id 4, no nickname): character version 7, stored 1970-01-01 00:00:00 UTC\n"
            "the record does not pass the server's checks now (bag entry 1: item id 9 is not in "
            "the catalogue); as stored:\n" +
                testkit::record_json(c));
}

}  // namespace
}  // namespace quendrith::server
