#pragma once
// The save record as JSON text: one line, no blanks, the keys in the record's field order.
#include <string>
#include <string_view>

#include "save/decoded.hpp"
#include "save/game_data.hpp"

namespace q::save {

// Floats are written in their shortest form that reads back to the same 32-bit value
// (non-finite values, which JSON cannot hold, as 0). Texts that are not valid UTF-8 have each
// bad sequence replaced by U+FFFD, so a strange nickname never stops a save.
std::string WriteGameDataJson(const GameData& record);

// Every key present sets its field, missing keys keep the new-record value, unknown keys are
// ignored. Fails, with nothing filled in, on text that is not one JSON object, or on a value
// of the wrong type for its field (an integer outside 32 bits, a fraction where an integer
// belongs, a coordinate that is not a finite 32-bit float, ...).
Decoded<GameData> ReadGameDataJson(std::string_view json);

}  // namespace q::save
