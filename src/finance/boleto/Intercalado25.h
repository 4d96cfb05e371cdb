// Interleaved 2 of 5, the symbology of the slips' barcode: the widths of its bars and spaces.
#pragma once

#include <string_view>
#include <vector>

namespace tarvex::boleto {

// The elements of the symbol in order, a bar first and then space and bar alternating, each 1 (narrow) or
// 3 (wide) units: start, the digits in pairs (the first of a pair in the bars, the second in the spaces), stop.
// Throws std::invalid_argument for an odd count or a character that is not a digit.
std::vector<int> Intercalado25(std::string_view digitos);

}  // namespace tarvex::boleto
