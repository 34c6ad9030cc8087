#pragma once
// Number texts: integers plain, floats in general form with at most 7 significant digits
// (16.5, 33.33334, 100, 0.05), and the fixed two-decimal form with a point (12.50).
#include <string>

namespace q {

std::string FormatFloat(float v);
std::string FormatFixed2(float v);
std::string FormatInt(long long v);
// Reads a float written in the general or fixed form; blanks around it are allowed.
// Returns false (and leaves `out` alone) when the text is not a number.
bool ParseFloat(std::string_view text, float& out);

}  // namespace q
