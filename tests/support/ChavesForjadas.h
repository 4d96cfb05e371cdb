// Keys a forged post carries for a row of a table.
#pragma once

namespace tarvex::test {

// An id no row has, one past the largest INT and one below the smallest.
inline constexpr const char* kChavesForjadas[] = {"32768", "2147483648", "-2147483649"};

}  // namespace tarvex::test
