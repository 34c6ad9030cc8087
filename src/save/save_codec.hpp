#pragma once
// The whole save file: the record as JSON inside the one-string binary record.
#include <string>
#include <string_view>

#include "save/decoded.hpp"
#include "save/game_data.hpp"

namespace q::save {

std::string EncodeSave(const GameData& record);

// The record of a save file's bytes, or why they are not one. Checks only the form; what the
// entries mean is for CheckRecord.
Decoded<GameData> DecodeSave(std::string_view bytes);

}  // namespace q::save
