// A database value: a bound parameter or a field read from a row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace tarvex::db {

struct Null {};

using Value = std::variant<Null, std::string, std::int64_t, double, Currency, Date, Time, DateTime, bool>;

// A key as read from its text: the integer, or null (which equals no key) when there is none.
inline Value ChaveInteira(const std::optional<std::int64_t>& chave) { return chave ? Value(*chave) : Value(Null{}); }

}  // namespace tarvex::db
