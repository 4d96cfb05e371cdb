// Ordered name=value lists of a request: query, content and cookie fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::web {

struct Field {
  std::string name;
  std::string value;
};

// Fields in arrival order; names are looked up without regard to ASCII letter case, first match wins.
class FieldList {
 public:
  void Add(std::string name, std::string value);
  // Replaces the value of the first field of that name, or adds the field.
  void Set(std::string_view name, std::string value);
  const std::string* Find(std::string_view name) const;
  std::string Value(std::string_view name) const;  // empty when missing
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<Field>& Items() const { return items_; }
  std::vector<Field>& Items() { return items_; }
  // "name=value" lines joined by CRLF, as the platform's string list text.
  std::string Text() const;

 private:
  std::vector<Field> items_;
};

// ASCII case-insensitive comparison used for field names, paths and cookie names.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tarvex::web
