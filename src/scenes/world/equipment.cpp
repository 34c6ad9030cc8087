// The equipment window: the eight slots around the figure, a caption under each, the
// description panel on the right; and its button in the HUD's top-right row.
#include <array>

#include "items/equipment_manager.hpp"
#include "items/equipment_part.hpp"
#include "items/inventory_manager.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/item_window.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr float kSlot = 112, kRowStep = 156, kGridW = 600;

struct SlotPlace {
  const char* caption;
  int column;  // 0 left of the figure, 1 right of it
  int row;
};
// In EquipmentPart order: the list index is the part's value.
constexpr std::array<SlotPlace, kEquipmentPartCount> kPlaces = {{
    {"头盔", 0, 0},  // Helmets
    {"裤子", 0, 2},  // Trousers
    {"衣服", 0, 1},  // Clothes
    {"鞋子", 0, 3},  // Boots
    {"披风", 1, 1},  // Cloaks
    {"饰品", 1, 3},  // Jewels
    {"腰带", 1, 2},  // Belts
    {"武器", 1, 0},  // Weapons
}};

}  // namespace

void BuildEquipmentWindow(const WindowContext& w, EquipmentManager& equipment) {
  auto toggle = [&equipment, bagRef = Ref<InventoryManager>(w.parts.bag)] {
    if (equipment.equipmentUI && equipment.equipmentUI->activeSelf()) {
      equipment.CloseEquipmentWindow();
      return;
    }
    if (InventoryManager* bag = bagRef.get()) {
      bag->CloseBag();
      if (bag->bagUI) bag->bagUI->SetActive(false);
    }
    equipment.OpenEquipmentWindow();
  };
  IconButton(w.canvas, "EquipmentButton", Place::At({1, 1}, {-420, -30}, {112, 112}),
             "icons/equipment.png", toggle);

  Image& panel = LacquerPanel(w.canvas, "EquipmentWindow", Place::Center({0, -50}, {1260, 800}));
  GameObject& p = panel.gameObject();
  Heading(p, "Header", Place::At({0.5f, 1}, {0, -60}, {600, 70}), "装备");
  StyledButton(p, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭", toggle,
               ButtonKind::Dark, 34);

  GameObject& grid =
      ui::MakeObject(p, "EquipmentGrid", Place::At({0, 1}, {60, -130}, {kGridW, 4 * kRowStep}));
  // The figure stands between the two columns, behind nothing.
  ui::MakeImage(grid, "Figure", Place::At({0.5f, 0.5f}, {0, 20}, {300, 300}), Color{1, 1, 1, 1},
                Picture("battle/player_1.png"), false)
      .preserveAspect = true;
  ui::TextOptions cap;
  cap.fontSize = 28;
  cap.color = kGold;
  equipment.equipmentSlots.clear();
  for (std::size_t part = 0; part < kPlaces.size(); ++part) {
    const SlotPlace& s = kPlaces[part];
    const float x = s.column == 0 ? 0 : kGridW - kSlot;
    const float y = -static_cast<float>(s.row) * kRowStep;
    // The caption is the slot's neighbour, not its child: a slot is empty while childless.
    ui::MakeText(grid, std::string("Caption") + std::to_string(part),
                 Place::At({0, 1}, {x, y - kSlot}, {kSlot, 36}), s.caption, cap);
    Image& slot = ui::MakeImage(grid, std::string("Slot") + std::to_string(part),
                                Place::At({0, 1}, {x, y}, {kSlot, kSlot}), Color{1, 1, 1, 1},
                                Picture("ui/slot.png"), false);
    slot.type = Image::Type::Sliced;
    equipment.equipmentSlots.emplace_back(&slot.gameObject());
  }

  const Description describe =
      DescriptionPanel(p, Place::At({1, 1}, {-60, -130}, {500, 620}), "点击已穿戴的装备查看详情",
                       27, Place::Fill(34, 30, 34, 30));
  GameObject& d = describe.panel;
  Text& infoText = describe.info;
  d.SetActive(false);
  p.SetActive(false);

  equipment.equipmentUI = &p;
  equipment.equipmentGrid = &grid;
  equipment.equipmentInfo = &infoText;
  equipment.describeGameObject = &d;
}

}  // namespace q::scenes::world
