// The collation, LIKE, UPPER/LOWER and SQL Server functions registered on SQLite connections.
#include "db/SqliteExtensions.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/DateTime.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

using namespace sqlite_api;
using platform::FoldAccentsAndCase;

std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point at `pos`, advancing `pos` past it; a broken sequence yields its lead byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = SequenceLength(lead);
  if (pos + length > text.size()) length = 1;
  if (length == 1) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
  pos += length;
  return cp;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) NextCodePoint(text, pos);
  return count;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TextArg(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  int bytes = sqlite3_value_bytes(value);
  return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

void ResultText(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// SQL Server compares without regard to trailing blanks, accents or case.
int CompareAccentInsensitive(void*, int lengthA, const void* a, int lengthB, const void* b) {
  std::string_view left = WithoutTrailingBlanks({static_cast<const char*>(a), static_cast<std::size_t>(lengthA)});
  std::string_view right = WithoutTrailingBlanks({static_cast<const char*>(b), static_cast<std::size_t>(lengthB)});
  int order;
  try {
    order = FoldAccentsAndCase(left).compare(FoldAccentsAndCase(right));
  } catch (const std::bad_alloc&) {
    order = left.compare(right);
  }
  return (order > 0) - (order < 0);
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  char32_t escape = 0;
  if (argc == 3) {
    std::string_view escapeText = TextArg(argv[2]);
    if (CharacterCount(escapeText) != 1) throw std::runtime_error("ESCAPE expression must be a single character");
    std::string folded = FoldAccentsAndCase(escapeText);
    std::size_t pos = 0;
    escape = NextCodePoint(folded, pos);
  }
  bool matches = LikeMatches(FoldAccentsAndCase(TextArg(argv[0])), FoldAccentsAndCase(TextArg(argv[1])), escape);
  sqlite3_result_int(context, matches ? 1 : 0);
}

void Upper(sqlite3_context* context, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(context);
  ResultText(context, platform::UpperCase(TextArg(argv[0])));
}

void Lower(sqlite3_context* context, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(context);
  ResultText(context, platform::LowerCase(TextArg(argv[0])));
}

void IsNull(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_result_value(context, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

// Local time of day as text, the form dates are stored in.
void GetDate(sqlite3_context* context, int, sqlite3_value**) { ResultText(context, DateTime::Now().ToIso()); }

// Characters, not bytes, without the trailing blanks.
void Len(sqlite3_context* context, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(context);
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(CharacterCount(WithoutTrailingBlanks(TextArg(argv[0])))));
}

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// Turns an escaping exception into an SQL error.
template <ScalarFunction Function>
void Guarded(sqlite3_context* context, int argc, sqlite3_value** argv) {
  try {
    Function(context, argc, argv);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  }
}

struct FunctionEntry {
  const char* name;
  int arguments;
  bool deterministic;
  ScalarFunction function;
};

constexpr FunctionEntry kFunctions[] = {
    {"like", 2, true, Guarded<Like>},     {"like", 3, true, Guarded<Like>},
    {"upper", 1, true, Guarded<Upper>},   {"lower", 1, true, Guarded<Lower>},
    {"isnull", 2, true, Guarded<IsNull>}, {"getdate", 0, false, Guarded<GetDate>},
    {"len", 1, true, Guarded<Len>},
};

int RegisterOnOpen(sqlite3* db, char** error, const sqlite3_api_routines*) {
  try {
    RegisterSqliteExtensions(db);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
}

}  // namespace

bool LikeMatches(std::string_view pattern, std::string_view text, char32_t escape) {
  std::size_t p = 0, t = 0;
  std::size_t starPattern = std::string_view::npos, starText = 0;  // where to resume after the last %
  while (t < text.size()) {
    if (p < pattern.size()) {
      std::size_t next = p;
      char32_t pc = NextCodePoint(pattern, next);
      if (pc == '%' && pc != escape) {
        starPattern = p = next;
        starText = t;
        continue;
      }
      bool literal = escape != 0 && pc == escape;
      if (literal) {
        if (next >= pattern.size()) return false;
        pc = NextCodePoint(pattern, next);
      }
      std::size_t afterText = t;
      char32_t tc = NextCodePoint(text, afterText);
      if ((pc == '_' && !literal) || pc == tc) {
        p = next;
        t = afterText;
        continue;
      }
    }
    if (starPattern == std::string_view::npos) return false;
    NextCodePoint(text, starText);
    t = starText;
    p = starPattern;
  }
  while (p < pattern.size() && pattern[p] == '%' && static_cast<char32_t>('%') != escape) ++p;
  return p == pattern.size();
}

void RegisterSqliteExtensions(sqlite3* db) {
  int rc = sqlite3_create_collation_v2(db, kAccentInsensitiveCollation, SQLITE_UTF8, nullptr,
                                       CompareAccentInsensitive, nullptr);
  for (const FunctionEntry& f : kFunctions) {
    if (rc != SQLITE_OK) break;
    int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    rc = sqlite3_create_function_v2(db, f.name, f.arguments, flags, nullptr, f.function, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

void RegisterSqliteExtensionsForNewConnections() {
  // SQLite takes entry points as void(*)(void) and calls them with the extension signature.
  int rc = sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&RegisterOnOpen));
  if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errstr(rc));
}

}  // namespace tarvex::db
