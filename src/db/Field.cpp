// Typed reads of a field: the conversions between database values and the platform's field types.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "db/Overloaded.h"
#include "db/Query.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

// Raw returns a reference to this object when the field holds no value, so it must outlive every
// call. A field without a value therefore reads exactly like one holding Null.
const Value kNullValue{};

// Pads only a one-digit non-negative number, so 7 gives "07" and 12 gives "12".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateText(const Date& d) { return d.ToBrazilian(); }

std::string TimeText(const Time& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second); }

// 15 significant digits, decimal comma, no trailing zeros; exponents as "1,5E-7".
std::string FloatText(double value) {
  // The comparison is also true for -0.0, so negative zero prints "0" rather than the "-0" that
  // %.15g would write.
  if (value == 0) return "0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  std::string exponent;
  // %.15g writes an exponent as "e", a sign and at least two digits. For 1.5e-07 that gives
  // "1.5e-07": `digits` is "07", its leading zero is dropped, and the result is "1,5E-7". A
  // positive exponent loses its "+", so 1.5e+20 gives "1,5E20".
  if (std::size_t e = text.find('e'); e != std::string::npos) {
    std::string digits = text.substr(e + 2);
    // When every digit is '0', find_first_not_of returns npos and the min keeps the last digit, so
    // "00" becomes "0" rather than empty.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    exponent = std::string("E") + (text[e + 1] == '-' ? "-" : "") + digits;
    text.erase(e);
  }
  if (std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text + exponent;
}

// Decimal text with a point or a comma, for values SQLite hands over as text.
std::string WithDecimalPoint(std::string_view text) {
  std::string copy(text);
  // A comma is taken as the decimal mark only when the text has no point, and only the first comma
  // changes. "1,5" becomes "1.5", but "1.234,5" is left as it is and later fails to parse.
  if (copy.find('.') == std::string::npos)
    if (std::size_t comma = copy.find(','); comma != std::string::npos) copy[comma] = '.';
  return copy;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so " 12", "12 " and "+12" are all rejected. A value outside
  // int64 sets result_out_of_range and is rejected as well.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseFloat(std::string_view text) {
  std::string copy = WithDecimalPoint(text);
  double value = 0;
  auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  // from_chars also accepts "inf", "nan" and exponents. The isfinite test turns infinities and NaN
  // into no value.
  if (error != std::errc() || end != copy.data() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A whole number held as a floating value; nothing is rounded away.
std::optional<std::int64_t> Integral(double value) {
  // The 9.2e18 bound stays below INT64_MAX (about 9.223e18), so the cast is always in range. For
  // example 3.0 gives 3, while 2.5 gives no value.
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) >= 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Empty text counts as blank, and so does text of spaces only. Other whitespace, such as a tab,
// does not.
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool Field::IsNull() const { return std::holds_alternative<Null>(Raw()); }

const Value& Field::Raw() const { return value_ ? *value_ : kNullValue; }

// Null gives an empty string and Currency gets a decimal comma. A DateTime whose time equals a
// default Time prints the date alone.
std::string Field::AsString() const {
  return std::visit(Overloaded{
                        [](Null) { return std::string(); },
                        [](const std::string& v) { return v; },
                        [](std::int64_t v) { return std::to_string(v); },
                        [](double v) { return FloatText(v); },
                        [](Currency v) {
                          std::string text = v.ToDecimalText();
                          if (std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
                          return text;
                        },
                        [](const Date& v) { return DateText(v); },
                        [](const Time& v) { return TimeText(v); },
                        [](const DateTime& v) {
                          return v.time == Time{} ? DateText(v.date) : DateText(v.date) + " " + TimeText(v.time);
                        },
                        [](bool v) { return std::string(v ? "True" : "False"); },
                    },
                    Raw());
}

namespace {

// The message quotes the field's name and its AsString form, for example "Field 'X': 'abc' is not
// a valid integer".
[[noreturn]] void Unconvertible(const Field& field, const char* type) {
  throw std::runtime_error("Field '" + std::string(field.Name()) + "': '" + field.AsString() + "' is not a valid " + type);
}

}  // namespace

int Field::AsInteger() const {
  // The value is read through AsInt64 and then range-checked, so text "3000000000" throws here
  // even though AsInt64 accepts it.
  std::int64_t value = AsInt64();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) Unconvertible(*this, "integer");
  return static_cast<int>(value);
}

std::int64_t Field::AsInt64() const {
  // Null reads as 0. Text is parsed as an integer first, which keeps large integers exact.
  // Otherwise it is parsed as a decimal that must be whole: "12,0" gives 12, while "12,5" throws.
  // Dates and times fall to the generic case and throw.
  std::optional<std::int64_t> value = std::visit(
      Overloaded{
          [](Null) -> std::optional<std::int64_t> { return 0; },
          [](const std::string& v) -> std::optional<std::int64_t> {
            if (auto whole = ParseInteger(v)) return whole;
            if (auto number = ParseFloat(v)) return Integral(*number);
            return std::nullopt;
          },
          [](std::int64_t v) -> std::optional<std::int64_t> { return v; },
          [](double v) { return Integral(v); },
          [](Currency v) -> std::optional<std::int64_t> {
            // A Currency with a fractional part is rejected rather than truncated.
            if (v.Units() % Currency::kScale != 0) return std::nullopt;
            return v.Units() / Currency::kScale;
          },
          [](bool v) -> std::optional<std::int64_t> { return v ? 1 : 0; },
          [](const auto&) -> std::optional<std::int64_t> { return std::nullopt; },
      },
      Raw());
  if (!value) Unconvertible(*this, "integer");
  return *value;
}

Currency Field::AsCurrency() const {
  // Null gives a default Currency. A FromDecimalText failure of type invalid_argument becomes the
  // unconvertible error, while any other exception propagates. Booleans, dates and times have no
  // conversion here and throw.
  std::optional<Currency> value = std::visit(
      Overloaded{
          [](Null) -> std::optional<Currency> { return Currency(); },
          [](const std::string& v) -> std::optional<Currency> {
            try {
              return Currency::FromDecimalText(WithDecimalPoint(v));
            } catch (const std::invalid_argument&) {
              return std::nullopt;
            }
          },
          [](std::int64_t v) -> std::optional<Currency> { return Currency::FromInteger(v); },
          [](double v) -> std::optional<Currency> {
            if (!std::isfinite(v)) return std::nullopt;
            return Currency::FromDouble(v);
          },
          [](Currency v) -> std::optional<Currency> { return v; },
          [](const auto&) -> std::optional<Currency> { return std::nullopt; },
      },
      Raw());
  if (!value) Unconvertible(*this, "currency value");
  return *value;
}

double Field::AsFloat() const {
  // Text goes through ParseFloat, so non-finite text and trailing characters throw. A bool reads
  // as 0.0 or 1.0.
  std::optional<double> value = std::visit(
      Overloaded{
          [](Null) -> std::optional<double> { return 0.0; },
          [](const std::string& v) { return ParseFloat(v); },
          [](std::int64_t v) -> std::optional<double> { return static_cast<double>(v); },
          [](double v) -> std::optional<double> { return v; },
          [](Currency v) -> std::optional<double> { return v.ToDouble(); },
          [](bool v) -> std::optional<double> { return v ? 1.0 : 0.0; },
          [](const auto&) -> std::optional<double> { return std::nullopt; },
      },
      Raw());
  if (!value) Unconvertible(*this, "floating point value");
  return *value;
}

DateTime Field::AsDateTime() const {
  // Null and blank text both give a default DateTime. Text is tried as an ISO date and time first,
  // then as an ISO time alone paired with a default Date. A Date gets a default Time.
  std::optional<DateTime> value = std::visit(
      Overloaded{
          [](Null) -> std::optional<DateTime> { return DateTime(); },
          [](const std::string& v) -> std::optional<DateTime> {
            if (IsBlank(v)) return DateTime();
            if (auto dateTime = DateTime::FromIso(v)) return dateTime;
            if (auto time = Time::FromIso(v)) return DateTime{Date(), *time};
            return std::nullopt;
          },
          [](const Date& v) -> std::optional<DateTime> { return DateTime{v, Time()}; },
          [](const Time& v) -> std::optional<DateTime> { return DateTime{Date(), v}; },
          [](const DateTime& v) -> std::optional<DateTime> { return v; },
          [](const auto&) -> std::optional<DateTime> { return std::nullopt; },
      },
      Raw());
  if (!value) Unconvertible(*this, "date and time");
  return *value;
}

// Converts through AsDateTime, so time-only text yields a default Date and every unconvertible
// value throws the "date and time" error.
Date Field::AsDate() const { return AsDateTime().date; }

Time Field::AsTime() const { return AsDateTime().time; }

bool Field::AsBoolean() const {
  // Text is compared in lower case. "1", "-1" and "true" mean true, while "0" and "false" mean
  // false. Any other text, such as "yes", throws. Numbers mean true when they are nonzero.
  std::optional<bool> value = std::visit(
      Overloaded{
          [](Null) -> std::optional<bool> { return false; },
          [](const std::string& v) -> std::optional<bool> {
            std::string text = platform::LowerCase(v);
            if (text == "1" || text == "-1" || text == "true") return true;
            if (text == "0" || text == "false") return false;
            return std::nullopt;
          },
          [](std::int64_t v) -> std::optional<bool> { return v != 0; },
          [](double v) -> std::optional<bool> { return v != 0; },
          [](Currency v) -> std::optional<bool> { return v.Units() != 0; },
          [](bool v) -> std::optional<bool> { return v; },
          [](const auto&) -> std::optional<bool> { return std::nullopt; },
      },
      Raw());
  if (!value) Unconvertible(*this, "boolean");
  return *value;
}

}  // namespace tarvex::db
