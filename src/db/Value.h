// A database value: a bound parameter or a field read from a row.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace tarvex::db {

struct Null {};

using Value = std::variant<Null, std::string, std::int64_t, double, Currency, Date, Time, DateTime, bool>;

}  // namespace tarvex::db
