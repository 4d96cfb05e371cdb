// Ordered name=value lists with case-insensitive lookup.
#include "web/Fields.h"

#include <algorithm>

#include "platform/Text.h"

namespace tarvex::web {
namespace {

// First field of that name in `items` (const or not).
template <typename Items>
auto FindByName(Items& items, std::string_view name) {
  return std::ranges::find_if(items, [name](const Field& f) { return EqualsNoCase(f.name, name); });
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::EqualsAsciiNoCase(a, b); }

void FieldList::Add(std::string name, std::string value) {
  items_.push_back({std::move(name), std::move(value)});
}

void FieldList::Set(std::string_view name, std::string value) {
  auto it = FindByName(items_, name);
  if (it != items_.end())
    it->value = std::move(value);
  else
    Add(std::string(name), std::move(value));
}

const std::string* FieldList::Find(std::string_view name) const {
  auto it = FindByName(items_, name);
  return it == items_.end() ? nullptr : &it->value;
}

std::string FieldList::Value(std::string_view name) const {
  const std::string* value = Find(name);
  return value ? *value : std::string();
}

// Every line ends with CRLF, the last one too, as the platform's string list text does.
std::string FieldList::Text() const {
  std::string text;
  for (const Field& f : items_) text.append(f.name).append("=").append(f.value).append("\r\n");
  return text;
}

}  // namespace tarvex::web
