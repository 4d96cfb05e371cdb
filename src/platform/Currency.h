// Fixed-point money with four decimals, the platform's currency type.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tarvex {

// A money amount held as a 64-bit count of ten-thousandths; never a binary floating value in arithmetic.
class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromUnits(std::int64_t tenThousandths) { return Currency(tenThousandths); }
  static constexpr Currency FromInteger(std::int64_t whole) { return Currency(whole * kScale); }
  // Nearest ten-thousandth; an exact half goes away from zero.
  static Currency FromDouble(double value);
  // Parses "1234.5678" or "-0.5" (point, no thousands separator); throws std::invalid_argument.
  static Currency FromDecimalText(std::string_view text);

  constexpr std::int64_t Units() const { return units_; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }
  // Rounded to `decimals` decimals (0 to 4) on the exact value: above half goes away from zero, an exact half
  // or less toward zero (2.125 gives 2.12, 2.1251 gives 2.13, -2.125 gives -2.12).
  Currency Rounded(int decimals) const;
  // "1234.5" style with a point and no trailing zeros, for SQL text and storage.
  std::string ToDecimalText() const;

  constexpr Currency operator-() const { return Currency(-units_); }
  constexpr Currency operator+(Currency o) const { return Currency(units_ + o.units_); }
  constexpr Currency operator-(Currency o) const { return Currency(units_ - o.units_); }
  constexpr Currency operator*(std::int64_t n) const { return Currency(units_ * n); }
  // The amount of `quantidade` units at this price: the quantity is taken to four decimals and the product is
  // rounded to the nearest ten-thousandth (an exact half away from zero) in integers.
  Currency TimesQuantity(double quantidade) const;
  // The price of one of `quantidade` units that cost this amount, with the same rules; throws
  // std::invalid_argument when the quantity is 0 at four decimals.
  Currency DividedByQuantity(double quantidade) const;
  constexpr Currency& operator+=(Currency o) { units_ += o.units_; return *this; }
  constexpr Currency& operator-=(Currency o) { units_ -= o.units_; return *this; }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  constexpr explicit Currency(std::int64_t units) : units_(units) {}
  std::int64_t units_ = 0;
};

}  // namespace tarvex
