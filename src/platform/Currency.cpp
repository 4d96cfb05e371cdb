// Fixed-point money conversions.
#include "platform/Currency.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarvex {

namespace {
__extension__ using Int128 = __int128;  // the product of two four-decimal amounts fits
}  // namespace

Currency Currency::TimesQuantity(double quantidade) const {
  // The quantity is cut to four decimals first: 2.5 becomes 25000.
  const auto quantidade4 = static_cast<Int128>(std::llround(quantidade * kScale));
  const Int128 produto = static_cast<Int128>(units_) * quantidade4;
  const Int128 metade = kScale / 2;
  // Integer division truncates toward zero, so adding or subtracting half the scale first rounds
  // half away from zero. For 1.2345 (12345) times 2.5: 12345 * 25000 = 308625000; adding 5000 and
  // dividing by 10000 gives 30863, or 3.0863.
  return Currency(static_cast<std::int64_t>((produto >= 0 ? produto + metade : produto - metade) / kScale));
}

Currency Currency::DividedByQuantity(double quantidade) const {
  const auto quantidade4 = static_cast<Int128>(std::llround(quantidade * kScale));
  if (quantidade4 == 0) throw std::invalid_argument("division by a zero quantity");
  // Both operands are in ten-thousandths, so the dividend is scaled again. The sign goes into the
  // dividend so the divisor is positive and the half-step rounding works. 10 / 3: (1000000000 +
  // 15000) / 30000 = 33333, or 3.3333.
  const Int128 dividendo = static_cast<Int128>(units_) * kScale * (quantidade4 < 0 ? -1 : 1);
  const Int128 divisor = quantidade4 < 0 ? -quantidade4 : quantidade4;
  const Int128 metade = divisor / 2;
  return Currency(static_cast<std::int64_t>((dividendo >= 0 ? dividendo + metade : dividendo - metade) / divisor));
}

Currency Currency::FromDouble(double value) {
  return Currency(static_cast<std::int64_t>(std::llround(value * kScale)));
}

Currency Currency::FromDecimalText(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t whole = 0, fraction = 0;
  int fractionDigits = 0;
  bool anyDigit = false, roundUp = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, anyDigit = true) {
    // This keeps whole * kScale plus the fraction and the round-up step within int64 after the
    // next digit is added.
    if (whole > (INT64_MAX / kScale - 9) / 10) throw std::invalid_argument("currency overflow");
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, anyDigit = true) {
      if (fractionDigits < 4) {
        fraction = fraction * 10 + (text[i] - '0');
        ++fractionDigits;
      } else if (fractionDigits++ == 4) {
        roundUp = text[i] >= '5';
      }
    }
  }
  // "", "-", "+" and "." have no digit and throw, as does any trailing text ("1.2x"); ".5" and
  // "5." are accepted.
  if (!anyDigit || i != text.size()) throw std::invalid_argument("not a decimal number");
  // A short fraction is scaled up to four digits: "1.5" gives fraction 5, then 5000.
  for (int d = std::min(fractionDigits, 4); d < 4; ++d) fraction *= 10;
  std::int64_t units = whole * kScale + fraction + (roundUp ? 1 : 0);
  return Currency(negative ? -units : units);
}

Currency Currency::Rounded(int decimals) const {
  if (decimals >= 4) return *this;
  std::int64_t step = 1;
  for (int d = std::max(decimals, 0); d < 4; ++d) step *= 10;
  std::int64_t kept = units_ / step;
  const std::int64_t rest = units_ % step;  // both carry the sign of the value
  // 2.125 to two decimals: step 100, kept 212, rest 50; 50 * 2 is not above 100, so the result
  // stays 2.12. Truncating division makes kept and rest of a negative value negative too.
  if ((rest < 0 ? -rest : rest) * 2 > step) kept += units_ < 0 ? -1 : 1;
  return Currency(kept * step);
}

std::string Currency::ToDecimalText() const {
  // The negation is done in unsigned arithmetic, so INT64_MIN gets its magnitude without signed
  // overflow.
  std::uint64_t magnitude = units_ < 0 ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  std::string text = (units_ < 0 ? "-" : "") + std::to_string(magnitude / kScale);
  std::uint64_t fraction = magnitude % kScale;
  if (fraction != 0) {
    // Adding kScale and dropping its leading "1" pads the fraction to four digits: 50 becomes
    // "10050", then "0050", then "005" after the zeros are stripped, giving "1.005".
    std::string digits = std::to_string(fraction + kScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

}  // namespace tarvex
