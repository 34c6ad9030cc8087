/*
 * Defines the one registration slot, null until a keeper registers itself.
 */
#include "world/hud/dungeon_stay.hpp"

namespace q {

DungeonStay* DungeonStay::current = nullptr;

}  // namespace q
