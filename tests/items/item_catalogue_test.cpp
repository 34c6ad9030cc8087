// The item catalogue: the shipped content against the committed id table (an id must never
// change meaning: saved swords must not come back as boots), the shipped icons, the content
// check of broken entries, and the facts the save code asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/storage.hpp"
#include "items/item_catalogue.hpp"

namespace q::items {
namespace {

using nlohmann::json;

// Spells a kind the way the second column of catalogue_ids.txt does, so a row can be compared as
// plain text. A hole left by a refused entry has the kind None and falls to the default, "none".
std::string KindName(ItemKind k) {
  switch (k) {
    case ItemKind::Equipment:
      return "equipment";
    case ItemKind::XuanJing:
      return "xuanjing";
    case ItemKind::Chest:
      return "chest";
    default:
      return "none";
  }
}

// Reads the real content through the asset loader. A file that can't be read fails the expectation
// and then goes to Parse as empty text, so the optional is never dereferenced while empty and the
// caller still gets a catalogue, of size 0.
ItemCatalogue Shipped(std::vector<std::string>& errors) {
  auto text = Storage::LoadTextAsset(ItemCatalogue::kPath);
  EXPECT_TRUE(text.has_value());
  return ItemCatalogue::Parse(text.value_or(""), errors);
}

TEST(ItemCatalogue, TheShippedCatalogueMatchesTheCommittedIdTable) {
  std::vector<std::string> errors;
  ItemCatalogue catalogue = Shipped(errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);

  std::ifstream table(std::string(QUENDRITH_ITEMS_TEST_DIR) + "/catalogue_ids.txt");
  ASSERT_TRUE(table) << "catalogue_ids.txt missing";
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    // Blank and # lines are passed over before the row count moves, so notes in the table don't
    // disturb the check that ids run 0, 1, 2.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int id = -1;
    // The fields are split at white space: each row needs a detail, even for a chest where it
    // isn't compared, or the name would be read into its place. A name with a space in it would be
    // cut at the space.
    std::string kind, detail, name;
    in >> id >> kind >> detail >> name;
    SCOPED_TRACE(line);
    // The row count doubles as the expected id: with rows 0, 1, 3 the third row meets rows == 2
    // and stops the test. ASSERT is used because every later row would be off as well.
    ASSERT_EQ(id, rows) << "the table lists every id once, in order";
    ++rows;
    // A null entry means the id lies outside the catalogue. An entry refused by the content check
    // is not null, but shows up as kind "none" and an empty name in the two comparisons below.
    const CatalogueEntry* e = catalogue.At(id);
    ASSERT_NE(e, nullptr) << "an id was removed";
    EXPECT_EQ(KindName(e->kind()), kind);
    EXPECT_EQ(e->name(), name);
    // PartOf answers only for equipment and XuanJingAt only for stones, so detail is read as a
    // part name for the first and as a level for the second.
    if (auto part = catalogue.PartOf(id)) {
      EXPECT_EQ(EquipmentPartName(*part), detail);
    }
    if (auto* x = catalogue.XuanJingAt(id)) {
      EXPECT_EQ(std::to_string(x->xuanJingLevel), detail);
    }
  }
  // The loop walks the table, not the catalogue, so an item added at the end of the catalogue
  // alone would go unnoticed without this comparison.
  EXPECT_EQ(catalogue.size(), rows) << "a new item goes into catalogue_ids.txt as well";
}

TEST(ItemCatalogue, TheShippedCatalogueCoversEveryPartStonesChestsAndHasItsIcons) {
  std::vector<std::string> errors;
  ItemCatalogue catalogue = Shipped(errors);
  std::ifstream sprites(Storage::AssetsPath() / "sprites" / "catalog.json");
  // With false as the third argument a missing or malformed file gives a discarded value instead
  // of an exception; is_object() is then false and the test ends at the assertion.
  const json drawn = json::parse(sprites, nullptr, false);
  ASSERT_TRUE(drawn.is_object());

  // Sets, so that many items of one part or level count once: ten swords still cover a single
  // part.
  std::set<int> parts, stoneLevels;
  int chests = 0;
  for (int id = 0; id < catalogue.size(); ++id) {
    const CatalogueEntry& e = *catalogue.At(id);
    SCOPED_TRACE(e.name());
    // Two separate conditions: the picture must exist on disk, and catalog.json must have a key
    // with the same relative path. An icon with only one of them fails.
    EXPECT_TRUE(std::filesystem::exists(Storage::AssetsPath() / "sprites" / e.icon)) << e.icon;
    EXPECT_TRUE(drawn.contains(e.icon)) << e.icon << " is not drawn by tools/make_art.py";
    if (const EquipmentEntry* q = catalogue.EquipmentAt(id)) {
      parts.insert(static_cast<int>(q->equipmentPart));
      if (q->equipmentPart == EquipmentPart::Weapons) {
        EXPECT_FALSE(q->occupation.empty());
      }
      // Equal prices pass. A higher sale price would let a player gain money by buying and selling
      // the same item in turn.
      EXPECT_LE(q->soldMoney, q->boughtPrice) << "selling must not earn more than buying costs";
    }
    if (const XuanJingEntry* x = catalogue.XuanJingAt(id)) stoneLevels.insert(x->xuanJingLevel);
    if (catalogue.IsChest(id)) ++chests;
  }
  // Part numbers run 0..7, so eight different ones means every part has at least one item. Stones
  // and chests have only lower bounds, which lets the content grow without touching this test.
  EXPECT_EQ(parts.size(), 8u);
  EXPECT_GE(stoneLevels.size(), 3u);
  EXPECT_GE(chests, 1);
}

// Valid entries of each kind, to be broken one field at a time.
json Sword(int id) {
  // curDurability is left out on purpose, so that it is filled from maxDurability. The occupation
  // can't be left out, as a weapon without one is refused. The id has to equal the position the
  // entry gets in the array.
  return {{"id", id},
          {"kind", "equipment"},
          {"name", "铁剑"},
          {"part", "Weapons"},
          {"level", 1},
          {"type", "剑"},
          {"occupation", "侠客"},
          {"maxDurability", 80},
          {"stats", {{"damage", 3}}},
          {"boughtPrice", 20000},
          {"soldMoney", 5000},
          {"color", "<color=#FFFFFF>"},
          {"icon", "items/weapon_1.png"},
          {"description", "铁剑。"}};
}
// Stones in one catalogue need different levels, so a test with more than one valid stone must
// pass the level itself.
json Stone(int id, int level = 1) {
  return {{"id", id},
          {"kind", "xuanjing"},
          {"name", "玄晶"},
          {"level", level},
          {"boughtPrice", 10000},
          {"soldMoney", 0},
          {"color", "<color='#87CEFA'>"},
          {"icon", "items/xuanjing_1.png"},
          {"description", ""}};
}
// A chest carries no prices, level or part; a part added to it is reported as a fault.
json Chest(int id) {
  return {{"id", id},
          {"kind", "chest"},
          {"name", "宝箱"},
          {"color", "<color=gold>"},
          {"icon", "items/chest_daily.png"},
          {"description", "打开看看。"}};
}

// Goes through dump() so the entries take the same way from text as the shipped file. The error
// list belongs to the caller, who empties it before reusing it for another count.
ItemCatalogue ParseItems(const json& items, std::vector<std::string>& errors) {
  return ItemCatalogue::Parse(json{{"items", items}}.dump(), errors);
}

TEST(ItemCatalogue, ValidEntriesOfEachKindReadWithTheirDefaults) {
  std::vector<std::string> errors;
  json stone = Stone(1);
  ItemCatalogue c = ParseItems(json::array({Sword(0), stone, Chest(2)}), errors);
  ASSERT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  ASSERT_EQ(c.size(), 3);
  // The pointers below are dereferenced unchecked; that holds because the empty error list and the
  // size of 3 were asserted first.
  const EquipmentEntry& sword = *c.EquipmentAt(0);
  EXPECT_EQ(sword.equipmentName, "铁剑");
  EXPECT_EQ(sword.curDurability, 80) << "a new item is whole";
  EXPECT_EQ(sword.damage, 3);
  EXPECT_EQ(c.At(0)->icon, "items/weapon_1.png");
  EXPECT_EQ(c.XuanJingAt(1)->xuanJingHeld, 1);
  EXPECT_EQ(c.ChestAt(2)->chestHeld, 1);
  EXPECT_EQ(c.PartOf(0), EquipmentPart::Weapons);
  EXPECT_EQ(c.PartOf(1), std::nullopt);
  // Just below the range, just past the end and far beyond it: KindOf answers None for each, so an
  // id that names no item can be asked about without a range check first.
  for (int id : {-1, 3, 1000}) EXPECT_EQ(c.KindOf(id), ItemKind::None) << id;
  EXPECT_TRUE(c.IsEquipment(0) && c.IsXuanJing(1) && c.IsChest(2));

  // Parts by number, float stats, a partly worn item.
  json worn = Sword(0);
  // The part may be a number as well as a name; 3 is Boots.
  worn["part"] = 3;
  worn["curDurability"] = 40;
  // Replaces the whole stats object, so the sword's damage is gone. Unlike prices, a stat may be
  // negative.
  worn["stats"] = {{"evation", 0.05}, {"health", -5}, {"resisitance", 2}};
  // json::array keeps the single entry wrapped in a list; a plain brace list around one json value
  // can turn into a copy of that value.
  ItemCatalogue w = ParseItems(json::array({worn}), errors);
  ASSERT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(w.PartOf(0), EquipmentPart::Boots);
  // Compared with 0.05f and not 0.05, since the field is a float and the double 0.05 would differ
  // from it.
  EXPECT_EQ(w.EquipmentAt(0)->evation, 0.05f);
  EXPECT_EQ(w.EquipmentAt(0)->health, -5);
  EXPECT_EQ(w.EquipmentAt(0)->curDurability, 40);
}

TEST(ItemCatalogue, ABrokenEntryIsReportedAndLeavesAHoleSoLaterIdsStay) {
  struct Case {
    const char* why;
    std::function<void(json&)> breakIt;  // applied to entry 1 of sword, sword, stone
    // Only a piece of the message, looked up with find, so a case need not repeat the file name
    // and item number that are checked separately.
    const char* error;
  } cases[] = {
      {"unknown part", [](json& e) { e["part"] = "Wepons"; }, "unknown part \"Wepons\""},
      {"part number", [](json& e) { e["part"] = 8; }, "part 8 is outside 0..7"},
      {"negative part", [](json& e) { e["part"] = -1; }, "part -1 is outside 0..7"},
      {"negative price", [](json& e) { e["boughtPrice"] = -1; }, "\"boughtPrice\" is negative"},
      {"negative sale", [](json& e) { e["soldMoney"] = -100; }, "\"soldMoney\" is negative"},
      {"no colour tag", [](json& e) { e["color"] = "#FFFFFF"; }, "bad colour tag \"#FFFFFF\""},
      {"bad colour", [](json& e) { e["color"] = "<color=#GG0000>"; }, "bad colour tag"},
      {"unclosed tag", [](json& e) { e["color"] = "<color=#FFFFFF"; }, "bad colour tag"},
      {"other tag", [](json& e) { e["color"] = "<size=48>"; }, "bad colour tag"},
      {"odd quotes", [](json& e) { e["color"] = "<color=\"#FFFFFF'>"; }, "bad colour tag"},
      {"moved entry", [](json& e) { e["id"] = 2; }, "says id 2 but stands at 1"},
      {"no id", [](json& e) { e.erase("id"); }, "missing \"id\""},
      {"unknown kind", [](json& e) { e["kind"] = "potion"; }, "unknown kind \"potion\""},
      {"misspelt key", [](json& e) { e["boughtprice"] = 5; }, "unknown key \"boughtprice\""},
      {"unknown stat", [](json& e) { e["stats"]["speed"] = 1; }, "unknown stat \"speed\""},
      {"huge stat", [](json& e) { e["stats"]["damage"] = 3000000000LL; }, "32-bit range"},
      {"fraction", [](json& e) { e["level"] = 1.5; }, "\"level\" is not a whole number"},
      {"weapon class", [](json& e) { e.erase("occupation"); }, "missing \"occupation\""},
      {"worn past new", [](json& e) { e["curDurability"] = 81; }, "above \"maxDurability\""},
      {"mark-up name", [](json& e) { e["name"] = "<b>剑"; }, "mark-up in \"name\""},
      {"no name", [](json& e) { e["name"] = ""; }, "empty \"name\""},
      {"no icon", [](json& e) { e.erase("icon"); }, "missing \"icon\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Built anew for each case, so one breakage can't carry over into the next. The broken entry
    // stands between two good ones to show that neither neighbour is affected.
    json items = json::array({Sword(0), Sword(1), Stone(2)});
    c.breakIt(items[1]);
    std::vector<std::string> errors;
    ItemCatalogue catalogue = ParseItems(items, errors);
    // Exactly one report: a single fault must not draw further complaints about the same entry. It
    // is an ASSERT because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    // rfind with position 0 can match only at the very start, so this tests that the message
    // begins with the file and the item number.
    EXPECT_EQ(errors[0].rfind("items/catalogue.json: item 1", 0), 0u) << errors[0];
    // The refused entry still takes up its place. Were it dropped, the size would be 2 and the
    // stone would move from id 2 to id 1, changing what a saved 2 means.
    EXPECT_EQ(catalogue.size(), 3);
    EXPECT_EQ(catalogue.KindOf(1), ItemKind::None);
    EXPECT_EQ(catalogue.At(1)->name(), "");
    EXPECT_TRUE(catalogue.IsEquipment(0));
    EXPECT_TRUE(catalogue.IsXuanJing(2)) << "the entries after a hole keep their ids";
  }
}

TEST(ItemCatalogue, StoneAndChestChecksAndTextsThatAreNoCatalogue) {
  std::vector<std::string> errors;
  // Two stones of one level would stack into one kind.
  ItemCatalogue twins = ParseItems(json::array({Stone(0, 2), Stone(1, 2)}), errors);
  // The first stone of a level stays and the later one is refused, leaving a hole at id 1.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("item 1 (玄晶): a second stone of level 2"), std::string::npos);
  EXPECT_TRUE(twins.IsXuanJing(0));
  EXPECT_FALSE(twins.IsXuanJing(1));

  errors.clear();
  json stone = Stone(0, 0);
  json chest = Chest(1);
  chest["held"] = 0;
  chest["part"] = "Helmets";
  ParseItems(json::array({stone, chest}), errors);
  // Level 0 on the stone, held 0 and a part on the chest make three reports from two entries, so
  // checking goes on after an entry's first fault.
  EXPECT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);

  // Empty text, a list at the root, items that are no list, a wrong key and broken JSON each end
  // as an empty catalogue with at least one error, not as an exception.
  for (const char* text : {"", "[1, 2]", "{\"items\": 3}", "{\"item\": []}", "{broken"}) {
    errors.clear();
    EXPECT_EQ(ItemCatalogue::Parse(text, errors).size(), 0) << text;
    EXPECT_FALSE(errors.empty()) << text;
  }
  errors.clear();
  // An element that is no object costs one error and its own place; the chest behind it is still
  // found at id 1.
  EXPECT_EQ(ParseItems(json::array({1, Chest(1)}), errors).KindOf(1), ItemKind::Chest);
  EXPECT_EQ(errors.size(), 1u);
}

TEST(ItemCatalogue, ColourTagsAreThoseTheTextRendererUnderstands) {
  // Three, six or eight hex digits, matching quotes of either kind or none, and a known colour
  // name are all accepted.
  for (const char* good : {"<color=#FFFFFF>", "<color=#fff>", "<color=\"#FFFF00\">",
                           "<color='#CD661D'>", "<color=yellow>", "<color=#FFFFFF80>"})
    EXPECT_TRUE(IsColorTag(good)) << good;
  // The whole string must be one opening tag: five digits, an empty value, anything after the
  // closing bracket or a second tag make it invalid.
  for (const char* bad :
       {"", "<color=>", "<color=\"\">", "<color=#12345>", "<color=#FFFFFF>x", "<colour=#FFFFFF>",
        "<color=#FFF><b>", "<color=notacolour>", "color=#FFFFFF"})
    EXPECT_FALSE(IsColorTag(bad)) << bad;
}

}  // namespace
}  // namespace q::items
