#pragma once
// The save file's outer layer: one string in the binary record format of the original save
// files (a serialization header, one object-string record, the message end).
#include <string>
#include <string_view>

#include "save/decoded.hpp"

namespace q::save {

// Header (17 bytes) + string record with a 7-bit length prefix + end record.
std::string WrapNrbfString(std::string_view text);

// The string inside `bytes`, as a view into them. Refuses anything but exactly that layout:
// another header or record, a length field longer than five bytes or above 2^31 - 1, a
// string running past the end, a missing end record or bytes after it.
Decoded<std::string_view> UnwrapNrbfString(std::string_view bytes);

}  // namespace q::save
