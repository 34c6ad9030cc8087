// The save file's bytes: the one-string binary wrapper and the JSON record inside it.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <random>
#include <string>

#include "save/nrbf.hpp"
#include "save/save_codec.hpp"
#include "save/save_json.hpp"

namespace q::save {
namespace {

using namespace std::string_literals;

// Pins the save format down to the byte: a fixed 22-byte header, a variable-length size field, the
// JSON text and a closing 0x0B. EncodeSave and DecodeSave go through both layers, while the
// wrapper functions and the JSON functions let each layer be tested alone. Writing repairs bad
// text; reading refuses the whole input on a wrong type but accepts absent and unknown keys. The s
// suffix keeps the zero bytes, at which a plain literal would end.
const std::string kHeader =
    "\x00\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x06\x01\x00\x00\x00"s;

TEST(SaveFormat, NewRecordIsNineEmptyListsInFieldOrder) {
  const std::string json =
      R"({"playerName":"","playerLevel":0,"currentExp":0,"levelUpExp":0,"currentHP":0,)"
      R"("playerPosition":{"x":0,"y":0,"z":0},"cameraMaxPosition":{"x":0,"y":0,"z":0},)"
      R"("cameraMinPosition":{"x":0,"y":0,"z":0},"money":0,"slotsSaveID":[],"slotsID":[],)"
      R"("slotsEnhanceLevel":[],"xuanJingSlotsSaveID":[],"xuanJingSlotsID":[],)"
      R"("xuanJingHeld":[],"equipmentSlotsSaveID":[],"equipmentSlotsID":[],)"
      R"("equipmentEnhanceLevel":[],"gotChestTime":"","enterDungeonTime":"",)"
      R"("remainingDungeonTimes":0})";
  // Below 16384 the size fits in two length bytes, which is what is assembled below.
  ASSERT_LT(json.size(), 0x80u * 0x80u);
  const std::string file = EncodeSave(GameData{});
  // Low seven bits first, with the top bit set to say that another byte follows. A size of 300
  // would give 0xAC, 0x02: 300 & 127 is 44, and 300 >> 7 is 2.
  const std::string length = {static_cast<char>(0x80 | (json.size() & 0x7F)),
                              static_cast<char>(json.size() >> 7)};
  EXPECT_EQ(file, kHeader + length + json + "\x0B");
  // Right after the length field: the opening brace and the first key.
  EXPECT_EQ(file.substr(kHeader.size() + 2, 14), R"({"playerName":)");

  auto back = DecodeSave(file);
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(*back.value, GameData{});
}

TEST(SaveFormat, LengthFieldIsSevenBitsPerByteLowFirst) {
  struct Case {
    std::size_t size;
    std::string field;
  };
  // The sizes lie on both sides of each point where the field grows by a byte: 127 to 128 and
  // 16383 to 16384.
  for (const Case& c :
       {Case{0, "\x00"s}, Case{127, "\x7F"}, Case{128, "\x80\x01"}, Case{200, "\xC8\x01"},
        Case{16383, "\xFF\x7F"}, Case{16384, "\x80\x80\x01"}}) {
    const std::string text(c.size, 'a');
    const std::string file = WrapNrbfString(text);
    EXPECT_EQ(file, kHeader + c.field + text + "\x0B") << c.size;
    auto back = UnwrapNrbfString(file);
    ASSERT_TRUE(back) << c.size << ": " << back.error;
    EXPECT_EQ(*back.value, text);
  }
}

TEST(SaveFormat, UnwrapRefusesAnythingButTheLayout) {
  const std::string good = WrapNrbfString("{}");
  // Every truncation of a good file.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(UnwrapNrbfString(good.substr(0, n))) << "first " << n << " bytes";

  // Overwrites bytes in a copy without changing its length, so that just the chosen field is
  // wrong.
  auto with = [&](std::size_t at, std::string bytes) {
    return std::string(good).replace(at, bytes.size(), bytes);
  };
  const std::string head = kHeader.substr(0, 17);
  struct Case {
    const char* what;
    std::string file;
  };
  for (const Case& c : {
           // Offsets 0, 9, 17 and 18 fall in the fixed header. The length bytes ending in 0x0F
           // encode 2^32 - 1, above the limit. Those ending in 0x07 encode 2^31 - 1, which is
           // allowed as a length but reaches far past the end, so the bounds check must not
           // overflow when adding it to a position.
           Case{"other first record", with(0, "\x01")},
           Case{"other major version", with(9, "\x02")},
           Case{"root is not a string", with(17, "\x05")},
           Case{"other object id", with(18, "\x02")},
           Case{"length field of six bytes", kHeader + "\x82\x80\x80\x80\x80\x00{}\x0B"s},
           Case{"length above 2^31 - 1", kHeader + "\xFF\xFF\xFF\xFF\x0F{}\x0B"},
           Case{"length past the end", kHeader + "\x03{}\x0B"},
           Case{"length far past the end", kHeader + "\xFF\xFF\xFF\xFF\x07{}\x0B"},
           Case{"no end record", kHeader + "\x02{}"},
           Case{"wrong end record", kHeader + "\x02{}\x0C"},
           Case{"bytes after the end", good + "\x00"s},
           Case{"string cut short", kHeader + "\x02{"},
       })
    EXPECT_FALSE(UnwrapNrbfString(c.file)) << c.what;

  // Five length bytes are allowed, whatever the value's size.
  const std::string fiveBytes = kHeader + "\x82\x80\x80\x80\x00{}\x0B"s;
  // The low seven bits of 0x82 give 2 and the other four bytes add zero.
  auto five = UnwrapNrbfString(fiveBytes);
  ASSERT_TRUE(five) << five.error;
  EXPECT_EQ(*five.value, "{}");
}

// Gives each field a value other than its default, and each list different contents, so a field
// dropped or swapped on the way shows up in the comparison.
GameData FullRecord() {
  GameData r;
  r.playerName = "李逍遥";
  r.playerLevel = 12;
  r.currentExp = 345;
  r.levelUpExp = 1440;
  r.currentHP = -7;
  r.playerPosition = {12.5f, -3.25f, 0.1f};
  // The smallest positive float, the largest, and a negative zero.
  r.cameraMaxPosition = {1e-45f, FLT_MAX, -0.0f};
  r.cameraMinPosition = {-FLT_MAX, 123456792.f, 1e10f};
  r.money = 30405;
  r.slotsSaveID = {0, 3};
  r.slotsID = {2, 5};
  r.slotsEnhanceLevel = {0, 4};
  r.xuanJingSlotsSaveID = {1};
  r.xuanJingSlotsID = {0};
  r.xuanJingHeld = {17};
  r.equipmentSlotsSaveID = {3};
  r.equipmentSlotsID = {7};
  r.equipmentEnhanceLevel = {2};
  r.gotChestTime = "2026/12/23 13:57:39";
  r.enterDungeonTime = "2026/12/22 0:00:00";
  // The magnitude of this value does not fit in an int32, so a reader that parses the digits first
  // and negates after would overflow.
  r.remainingDungeonTimes = std::numeric_limits<std::int32_t>::min();
  return r;
}

// Compares bits because == treats 0 and -0 as equal and would miss a lost sign.
bool SameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TEST(SaveFormat, FullRecordReadsBackExactly) {
  const GameData r = FullRecord();
  const std::string json = WriteGameDataJson(r);
  std::string tokens = json;  // blanks only inside the date texts
  // Each text must occur verbatim, since erase throws when find returns npos; this also requires
  // the slashes to be written unescaped.
  for (const std::string& text : {r.gotChestTime, r.enterDungeonTime})
    tokens.erase(tokens.find(text), text.size());
  EXPECT_EQ(tokens.find_first_of(" \n"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("slotsSaveID":[0,3],"slotsID":[2,5],"slotsEnhanceLevel":[0,4],)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("playerPosition":{"x":12.5,"y":-3.25,"z":0.1})"), std::string::npos)
      << json;
  auto back = DecodeSave(EncodeSave(r));
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(*back.value, r);
  EXPECT_TRUE(SameBits(back.value->cameraMaxPosition, r.cameraMaxPosition));  // -0 stays -0
  EXPECT_TRUE(SameBits(back.value->cameraMinPosition, r.cameraMinPosition));
}

TEST(SaveFormat, EveryFloatReadsBackToTheSameBits) {
  std::mt19937 rng(7);
  GameData r;
  for (int i = 0; i < 100000; ++i) {
    float f;
    // Random bits also reach subnormals and extreme exponents. NaN and infinities are drawn again
    // because JSON has no numbers for them.
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    while (!std::isfinite(f));
    // The neighbour one step towards zero catches a writer with too few digits, which would print
    // both the same.
    r.playerPosition = {f, std::nextafter(f, 0.f), f / 3};
    auto back = ReadGameDataJson(WriteGameDataJson(r));
    ASSERT_TRUE(back) << back.error;
    ASSERT_TRUE(SameBits(back.value->playerPosition, r.playerPosition)) << WriteGameDataJson(r);
  }
}

TEST(SaveFormat, TextsAreEscapedAndInvalidUtf8IsReplaced) {
  GameData r;
  r.playerName = "a\"b\\c\n\t\x01/侠";
  auto back = ReadGameDataJson(WriteGameDataJson(r));
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.value->playerName, r.playerName);
  EXPECT_NE(WriteGameDataJson(r).find(R"("a\"b\\c\n\t\u0001/侠")"), std::string::npos);

  // A stray continuation byte, a truncated sequence, an overlong form, an encoded surrogate.
  r.playerName = "ab\x80x\xE4\xBEy\xC0\xAFz\xED\xA0\x80侠\xF0";
  const std::string json = WriteGameDataJson(r);
  back = ReadGameDataJson(json);
  ASSERT_TRUE(back) << json;
  // A replacement does not stand for a fixed number of bytes: the stray 80 becomes one, the
  // cut-off E4 BE one, the overlong C0 AF two, the surrogate ED A0 80 one and the lone F0 one.
  EXPECT_EQ(back.value->playerName, "ab\uFFFDx\uFFFDy\uFFFD\uFFFDz\uFFFD侠\uFFFD");
}

TEST(SaveFormat, ReaderTakesWhatIsThereAndIgnoresTheRest) {
  struct Case {
    const char* json;
    GameData want;
  };
  GameData money;
  money.money = 5;
  GameData name;
  name.playerName = "侠客";
  GameData lists;
  lists.slotsID = {1, -2};
  // The JSON for this case leaves y out, so it keeps its default of 0.
  lists.cameraMaxPosition = {1, 0, 2.5f};
  for (const Case& c : {
           Case{"{}", GameData{}},
           Case{R"({"money":5,"unknown":[1,{"a":null}],"x":"y"})", money},
           Case{" {\n  \"money\" : 5\n}\n", money},
           Case{R"({"playerName":"侠客"})", name},
           Case{R"({"playerName":"\u4fa0\u5ba2"})", name},
           Case{R"({"slotsID":[1,-2],"cameraMaxPosition":{"x":1,"z":2.5e0}})", lists},
       }) {
    auto got = ReadGameDataJson(c.json);
    ASSERT_TRUE(got) << c.json << ": " << got.error;
    EXPECT_EQ(*got.value, c.want) << c.json;
  }
}

TEST(SaveFormat, WrongTypeFailsTheWholeRecord) {
  // Whole numbers are strict: 1.0 is refused although it has no fraction, 2147483648 is one past
  // the int32 maximum, and 4294967296 would wrap to 0 if simply narrowed. 1e39 is valid JSON but
  // above the largest float. The invalid byte 0xFF, which the writer would replace, is an error
  // when read.
  for (const char* json : {"",
                           "[]",
                           "\"text\"",
                           "5",
                           "null",
                           R"({"money":1} x)",
                           R"({"money":)",
                           R"({"playerLevel":"3"})",
                           R"({"playerLevel":1.5})",
                           R"({"playerLevel":1.0})",
                           R"({"playerLevel":2147483648})",
                           R"({"money":-2147483649})",
                           R"({"currentHP":true})",
                           R"({"slotsID":[1,"2"]})",
                           R"({"slotsID":[1,2.5]})",
                           R"({"slotsID":{}})",
                           R"({"xuanJingHeld":[4294967296]})",
                           R"({"playerName":null})",
                           R"({"playerName":5})",
                           R"({"gotChestTime":[]})",
                           R"({"playerPosition":[1,2,3]})",
                           R"({"playerPosition":{"x":"1"}})",
                           R"({"playerPosition":{"x":1e39}})",
                           R"({"playerPosition":{"y":null}})",
                           "{\"playerName\":\"\xFF\"}",
                           R"({"playerName":"\ud800"})"}) {
    auto got = ReadGameDataJson(json);
    EXPECT_FALSE(got) << json;
    EXPECT_FALSE(got.error.empty()) << json;
  }
  // The type error wins even when good keys come first.
  auto got = ReadGameDataJson(R"({"money":5,"slotsID":[1],"currentExp":"x"})");
  EXPECT_FALSE(got);
  EXPECT_NE(got.error.find("currentExp"), std::string::npos) << got.error;
}

}  // namespace
}  // namespace q::save
