// The map's pickups in the real world scene: each is given once per character. One taken is
// saved at once and stays taken over a restart; another character finds them all.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/services/storage.hpp"
#include "items/pickups.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

std::string PlaceOf(const GameObject& pickup) {
  if (const auto* e = pickup.GetComponent<EquipmentOnWorld>()) return e->placeID;
  if (const auto* x = pickup.GetComponent<XuanJingOnWorld>()) return x->placeID;
  return {};
}

std::vector<std::string> PlacedPickups(const WorldScene& w) {
  std::vector<std::string> places;
  for (const auto& child : w.Object("Pickups").children())
    if (child->activeSelf() && !child->destroyPending()) places.push_back(PlaceOf(*child));
  std::sort(places.begin(), places.end());
  return places;
}

GameObject& PickupAt(const WorldScene& w, const std::string& place) {
  for (const auto& child : w.Object("Pickups").children())
    if (PlaceOf(*child) == place) return *child;
  throw std::runtime_error("no pickup at " + place);
}

const std::vector<std::string> kAll = {"bamboo_forest/chest_1", "bamboo_forest/chest_2",
                                       "pine_ridge/chest_1",    "pine_ridge/chest_2",
                                       "town/chest_1",          "town/chest_2"};

TEST(MapPickups, EachIsGivenOncePerCharacter) {
  ScratchDir device;  // the save and the preferences, kept over the runs
  {
    WorldScene w("拾荒人", "acctpick01", device.path);
    ASSERT_EQ(PlacedPickups(w), kAll);
    const auto file = device.path / "Quendrith_Data" / "savedData.txt";
    ASSERT_FALSE(std::filesystem::exists(file));
    PickupAt(w, "town/chest_1").GetComponent<EquipmentOnWorld>()->AddNewEquipment();
    PickupAt(w, "town/chest_2").GetComponent<XuanJingOnWorld>()->AddNewXuanJing();
    // Saved at once: the sword (id 7) and the stone are in the file before any other save.
    const auto bytes = Storage::ReadFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("\"slotsSaveID\":[7]"), std::string::npos);
    EXPECT_NE(bytes->find("\"xuanJingHeld\":[1]"), std::string::npos);
    w.Frame();
    EXPECT_EQ(PlacedPickups(w).size(), 4u);
  }
  {
    WorldScene again("拾荒人", "acctpick01", device.path);
    EXPECT_EQ(PlacedPickups(again),
              (std::vector<std::string>{"bamboo_forest/chest_1", "bamboo_forest/chest_2",
                                        "pine_ridge/chest_1", "pine_ridge/chest_2"}));
  }
  {
    WorldScene newcomer("新来的", "acctpick02", device.path);
    EXPECT_EQ(PlacedPickups(newcomer), kAll);
  }
}

}  // namespace
}  // namespace q::testing
