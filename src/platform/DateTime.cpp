// Calendar date and time of day.
#include "platform/DateTime.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tarvex {
namespace {

// Reads exactly `len` digits from `pos`, with no sign or blank allowed. On failure `out` is left
// unchanged.
bool ParseNumber(std::string_view text, std::size_t pos, std::size_t len, int& out) {
  if (pos + len > text.size()) return false;
  int value = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

std::tm LocalNow(int& millisecond) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds come from the same time point as the seconds, so both describe one instant.
  // localtime_r applies the local time zone and fills the caller's struct instead of shared
  // storage.
  millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

Date Date::Today() { return DateTime::Now().date; }

Date Date::FromSysDays(std::chrono::sys_days days) {
  namespace c = std::chrono;
  // The bounds match Valid and the four-digit year that ToIso writes.
  static constexpr c::sys_days kFirst{c::year(1) / c::January / 1}, kLast{c::year(9999) / c::December / 31};
  if (days < kFirst || days > kLast)
    throw std::out_of_range("A data calculada passa do ano 9999 ou fica antes do ano 1.");
  std::chrono::year_month_day ymd(days);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::chrono::sys_days Date::ToSysDays() const {
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                               std::chrono::day(static_cast<unsigned>(day)));
}

bool Date::Valid() const {
  // The range check comes first because negative month or day values would wrap when cast to
  // unsigned. ok() then checks the day against the month: 2023-02-29 fails and 2024-02-29 passes.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999) return false;
  return (std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
          std::chrono::day(static_cast<unsigned>(day))).ok();
}

int Date::DayOfWeek() const {
  // c_encoding counts Sunday as 0, so adding 1 gives Sunday 1 through Saturday 7.
  return static_cast<int>(std::chrono::weekday(ToSysDays()).c_encoding()) + 1;
}

std::string Date::ToIso() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

std::string Date::ToBrazilian() const {
  std::string texto;
  AnexaBrasileira(texto);
  return texto;
}

// The usual date without the cost of a format: two digits, two digits, four digits.
void Date::AnexaBrasileira(std::string& out) const {
  // Fields that do not fit the fixed two, two and four digits go through snprintf, which may write
  // more digits or a minus sign.
  if (day < 0 || day > 99 || month < 0 || month > 99 || year < 0 || year > 9999) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
    out.append(buffer);
    return;
  }
  char texto[10] = {'0', '0', '/', '0', '0', '/', '0', '0', '0', '0'};
  // Writes `quantos` digits ending at index `fim`, lowest digit first. Year 2024 at fim 9 puts '4'
  // at 9, '2' at 8, '0' at 7 and '2' at 6.
  auto digitos = [&](int fim, int valor, int quantos) {
    for (int i = 0; i < quantos; ++i, valor /= 10) texto[fim - i] = static_cast<char>('0' + valor % 10);
  };
  digitos(1, day, 2);
  digitos(4, month, 2);
  digitos(9, year, 4);
  out.append(texto, sizeof texto);
}

std::optional<Date> Date::FromIso(std::string_view text) {
  Date d;
  // The separators must sit at positions 4 and 7, and all digits must be present: "2024-1-05"
  // fails. Valid then rejects dates such as 2023-13-01.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !ParseNumber(text, 0, 4, d.year) ||
      !ParseNumber(text, 5, 2, d.month) || !ParseNumber(text, 8, 2, d.day) || !d.Valid())
    return std::nullopt;
  return d;
}

Time Time::Now() { return DateTime::Now().time; }

std::string Time::ToIso() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
  return buffer;
}

std::optional<Time> Time::FromIso(std::string_view text) {
  Time t;
  if (text.size() < 5 || text[2] != ':' || !ParseNumber(text, 0, 2, t.hour) || !ParseNumber(text, 3, 2, t.minute))
    return std::nullopt;
  // Minutes are required. Seconds are read only when at least eight characters are present and the
  // sixth is ':'. In that case "12:30:" or "12:30:5" leave end at 5 and are rejected below.
  std::size_t end = 5;
  if (text.size() >= 8 && text[5] == ':') {
    if (!ParseNumber(text, 6, 2, t.second)) return std::nullopt;
    end = 8;
    if (text.size() > 8 && text[8] == '.') {
      std::size_t digits = 0;
      int ms = 0;
      // Fraction digits beyond three are consumed but ignored, and fewer are padded: ".5" gives
      // 500 and ".12345" gives 123.
      for (end = 9; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end, ++digits)
        if (digits < 3) ms = ms * 10 + (text[end] - '0');
      for (; digits < 3; ++digits) ms *= 10;
      t.millisecond = ms;
    }
  }
  if (end != text.size() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

DateTime DateTime::Now() {
  int ms = 0;
  std::tm local = LocalNow(ms);
  // tm_year counts from 1900 and tm_mon from 0.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, {local.tm_hour, local.tm_min, local.tm_sec, ms}};
}

std::chrono::sys_seconds DateTime::ToSysSeconds() const {
  return date.ToSysDays() + std::chrono::seconds(time.SecondsOfDay());
}

DateTime DateTime::FromSysSeconds(std::chrono::sys_seconds momento) {
  // floor, unlike truncation, keeps the second of the day non-negative before 1970: one second
  // before the epoch gives 1969-12-31 and 86399, which is 23:59:59.
  const auto dia = std::chrono::floor<std::chrono::days>(momento);
  const int segundos = static_cast<int>((momento - dia).count());
  return {Date::FromSysDays(dia), Time{segundos / 3600, segundos / 60 % 60, segundos % 60, 0}};
}

std::string DateTime::ToIso() const { return date.ToIso() + " " + time.ToIso(); }

std::string DateTime::ToBrazilian() const { return date.ToBrazilian() + " " + time.ToIso(); }

std::optional<DateTime> DateTime::FromIso(std::string_view text) {
  // For text shorter than ten characters, substr returns the shorter view, and Date::FromIso
  // rejects it.
  auto date = Date::FromIso(text.substr(0, 10));
  if (!date) return std::nullopt;
  // A date alone gives midnight.
  if (text.size() == 10) return DateTime{*date, {}};
  if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
  std::string_view rest = text.substr(11);
  // A "Z" or "+hh:mm" suffix is cut off and ignored, with no conversion. An offset written with
  // '-' is not cut, and Time::FromIso then rejects the text.
  if (auto zone = rest.find_first_of("Z+"); zone != std::string_view::npos) rest = rest.substr(0, zone);
  auto time = Time::FromIso(rest);
  if (!time) return std::nullopt;
  return DateTime{*date, *time};
}

}  // namespace tarvex
