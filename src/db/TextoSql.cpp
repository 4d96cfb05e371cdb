// Reading statement text, shared by the parameter binding and the column-size check.
#include "db/TextoSql.h"

#include <algorithm>

namespace tarvex::db {
namespace {

// The end of the text delimited by sql[start] and `close`, where a doubled `close` stands for itself.
std::size_t SkipDelimited(std::string_view sql, std::size_t start, char close) {
  std::size_t pos = start + 1;
  while (true) {
    pos = sql.find(close, pos);
    if (pos == std::string_view::npos) return sql.size();
    if (pos + 1 < sql.size() && sql[pos + 1] == close) {
      pos += 2;
      continue;
    }
    return pos + 1;
  }
}

}  // namespace

std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
  switch (sql[pos]) {
    case '\'': return SkipDelimited(sql, pos, '\'');
    case '"': return SkipDelimited(sql, pos, '"');
    case '[': return SkipDelimited(sql, pos, ']');
    case '-':
      if (sql.substr(pos, 2) == "--") return std::min(sql.find('\n', pos), sql.size());
      return pos;
    case '/':
      if (sql.substr(pos, 2) == "/*") {
        std::size_t end = sql.find("*/", pos + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
      }
      return pos;
    default: return pos;
  }
}

std::size_t MarkerEnd(std::string_view sql, std::size_t pos) {
  const bool marker = sql[pos] == ':' && pos + 1 < sql.size() && IsNameStart(sql[pos + 1]) &&
                      (pos == 0 || (sql[pos - 1] != ':' && !IsWordChar(sql[pos - 1])));
  if (!marker) return pos;
  std::size_t end = pos + 1;
  while (end < sql.size() && IsNameChar(sql[end])) ++end;
  return end;
}

}  // namespace tarvex::db
