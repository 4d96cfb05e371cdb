// Calendar date, time of day and their pair, with ISO text forms for storage.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

struct Date {
  int year = 1899, month = 12, day = 30;  // the platform's zero date

  static Date Today();
  static Date FromSysDays(std::chrono::sys_days days);  // throws as AddDays
  std::chrono::sys_days ToSysDays() const;
  bool Valid() const;
  // A valid date a database column can hold: SQL Server's DATETIME range, 1753-01-01 to 9999-12-31.
  bool Storable() const { return Valid() && year >= 1753; }
  // Throws std::out_of_range when the result leaves the years 1 to 9999, rather than wrapping its year.
  Date AddDays(int days) const { return FromSysDays(ToSysDays() + std::chrono::days(days)); }
  int DayOfWeek() const;  // 1 = Sunday ... 7 = Saturday, as the platform counts
  std::string ToIso() const;  // yyyy-mm-dd
  std::string ToBrazilian() const;  // dd/mm/yyyy
  void AnexaBrasileira(std::string& out) const;  // ToBrazilian's text appended to `out`
  static std::optional<Date> FromIso(std::string_view text);  // yyyy-mm-dd, a time after it is ignored
  auto operator<=>(const Date&) const = default;
};

struct Time {
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  static Time Now();
  int SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
  std::string ToIso() const;  // hh:mm:ss
  static std::optional<Time> FromIso(std::string_view text);  // hh:mm[:ss[.zzz]]
  auto operator<=>(const Time&) const = default;
};

struct DateTime {
  Date date;
  Time time;

  static DateTime Now();
  std::string ToIso() const;  // yyyy-mm-dd hh:mm:ss
  std::string ToBrazilian() const;  // dd/mm/yyyy hh:mm:ss
  // yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss], with a blank or a "T" between them.
  static std::optional<DateTime> FromIso(std::string_view text);
  // The moment on a clock of whole seconds (milliseconds dropped), for sums of seconds.
  std::chrono::sys_seconds ToSysSeconds() const;
  static DateTime FromSysSeconds(std::chrono::sys_seconds momento);
  DateTime AddSeconds(long long segundos) const { return FromSysSeconds(ToSysSeconds() + std::chrono::seconds(segundos)); }
  auto operator<=>(const DateTime&) const = default;
};

}  // namespace tarvex
