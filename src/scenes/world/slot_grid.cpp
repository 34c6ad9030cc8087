/*
 * Lays out rows of empty framed slots for the item windows and computes how long such a row or
 * column is.
 */
#include "scenes/world/slot_grid.hpp"

#include <algorithm>
#include <string>

#include "engine/ui/builder.hpp"
#include "scenes/content.hpp"

namespace q::scenes::world {

items::SlotList SlotGrid(GameObject& grid, const char* prefix, int count, int columns, float size,
                         float gap) {
  items::SlotList slots;
  for (int i = 0; i < count; ++i) {
    // Column and row come from remainder and quotient, so `columns` must not be zero: slot 5 of 4
    // columns, size 100, gap 10, lands at (110, -110).
    const float x = static_cast<float>(i % columns) * (size + gap);
    const float y = -static_cast<float>(i / columns) * (size + gap);
    Image& slot =
        ui::MakeImage(grid, prefix + std::to_string(i), ui::Place::At({0, 1}, {x, y}, {size, size}),
                      Color{1, 1, 1, 1}, Picture("ui/slot.png"), false);
    slot.type = Image::Type::Sliced;
    slots.emplace_back(&slot.gameObject());
  }
  return slots;
}

float GridExtent(int count, float size, float gap) {
  return static_cast<float>(count) * size + static_cast<float>(std::max(count - 1, 0)) * gap;
}

}  // namespace q::scenes::world
