#pragma once
// Grids of empty item slots for the windows that hold items (bag, stones, shop, enhancement).
#include "engine/ui/ui.hpp"
#include "items/slot_model.hpp"

namespace q::scenes::world {

// `count` empty slots (each a slot frame with no child) on `grid`, row by row from its top left,
// `columns` to a row; the slot objects are named prefix0, prefix1, …
items::SlotList SlotGrid(GameObject& grid, const char* prefix, int count, int columns, float size,
                         float gap);
// The length of `count` slots of `size` with `gap` between them.
float GridExtent(int count, float size, float gap);

}  // namespace q::scenes::world
