// A database value: a bound parameter or a field read from a row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace tarvex::db {

struct Null {};

using Value = std::variant<Null, std::string, std::int64_t, double, Currency, Date, Time, DateTime, bool>;

// A key posted as text: the integer it spells, or null (which equals no key) when it spells none.
Value ChaveInteira(std::string_view texto);

}  // namespace tarvex::db
