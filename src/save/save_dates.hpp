#pragma once
// The dates of the save record as text. One fixed form is written whatever the device's
// culture, and read back the same way on any device.
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/date_time.hpp"

namespace q::save {

std::string DateText(const DateTime& date);

// The date of a saved text; nullopt when it is not one.
std::optional<DateTime> ParseDateText(std::string_view text);

}  // namespace q::save
