/*
 * Chains the JSON text and its binary wrapper in both directions; when unwrapping fails, its
 * reason is passed on unchanged.
 */
#include "save/save_codec.hpp"

#include "save/nrbf.hpp"
#include "save/save_json.hpp"

namespace q::save {

std::string EncodeSave(const GameData& record) {
  return WrapNrbfString(WriteGameDataJson(record));
}

Decoded<GameData> DecodeSave(std::string_view bytes) {
  auto text = UnwrapNrbfString(bytes);
  if (!text) return Decoded<GameData>::Fail(text.error);
  return ReadGameDataJson(*text.value);
}

}  // namespace q::save
