// What the SQL Server texts need on an SQLite connection: the accent- and case-insensitive collation,
// a LIKE that folds accents and case, Unicode UPPER/LOWER and a few SQL Server functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sqlite_api {
struct sqlite3;
}

namespace tarvex::db {

inline constexpr const char* kAccentInsensitiveCollation = "LATIN1_GENERAL_CI_AI";

// Registers the collation and functions on one connection; throws std::runtime_error on failure.
void RegisterSqliteExtensions(sqlite_api::sqlite3* db);

// Registers them on every SQLite connection the process opens from now on, including those a SQLite
// ODBC driver opens through the same shared SQLite library. Calling it again has no further effect.
void RegisterSqliteExtensionsForNewConnections();

// Appends the text folded as platform::FoldAccentsAndCase folds it (accents removed, case folded), without
// allocating for text of ASCII and two-byte characters once `out` has grown to fit.
void FoldInto(std::string_view text, std::string& out);

// LIKE on already folded text: % matches any run of characters, _ one UTF-8 character, and `escape`
// (0 for none) makes the next pattern character literal.
bool LikeMatches(std::string_view pattern, std::string_view text, char32_t escape);

// A folded pattern prepared to match many texts. The usual shapes, "text", "text%", "%text" and "%text%" with no
// "_" and no escape character, compare bytes, which folded text (valid UTF-8) allows; any other goes character
// by character.
class LikePattern {
 public:
  LikePattern(std::string pattern, char32_t escape);
  bool Matches(std::string_view text) const;
  // The answer for the text before folding, when the shape and the text's ASCII end give it: a prefix or
  // suffix pattern meets text whose bytes at that end are ASCII, which fold by themselves to their lower case
  // and end the folded text so. Empty when the text must be folded first.
  std::optional<bool> MatchesByAsciiEnd(std::string_view text) const;

 private:
  enum class Shape { General, Any, Equal, Prefix, Suffix, Contains };
  bool MatchesGeneral(std::string_view text) const;
  std::string pattern_;
  char32_t escape_;
  Shape shape_ = Shape::General;
  std::size_t literalStart_ = 0, literalSize_ = 0;  // the text between the leading and trailing %
};

}  // namespace tarvex::db
