#include "save/save_dates.hpp"

namespace q::save {

std::string DateText(const DateTime& date) {
  return date.ToString();  // "2026/12/23 13:57:39": digits and separators only, no culture
}

std::optional<DateTime> ParseDateText(std::string_view text) {
  return DateTime::Parse(text);
}

}  // namespace q::save
