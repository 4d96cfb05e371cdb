// The collation, LIKE, UPPER/LOWER and SQL Server functions registered on SQLite connections.
#include "db/SqliteExtensions.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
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

// The folded form of one code point below U+0800, as FoldAccentsAndCase gives it; `size` 0 with `ready` set
// for a mark the folding drops.
struct FoldedCodePoint {
  bool ready = false;
  std::uint8_t size = 0;
  char bytes[14] = {};
};

// Computed on first use in each thread, so a request pays for the few accented letters its data holds.
const FoldedCodePoint& FoldedTwoByte(char32_t cp) {
  thread_local std::array<FoldedCodePoint, 0x800> cache;
  FoldedCodePoint& entry = cache[cp];
  if (!entry.ready) {
    const char utf8[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    const std::string folded = FoldAccentsAndCase(std::string_view(utf8, 2));
    if (folded.size() > sizeof entry.bytes) throw std::runtime_error("folded character too long");
    std::copy(folded.begin(), folded.end(), entry.bytes);
    entry.size = static_cast<std::uint8_t>(folded.size());
    entry.ready = true;
  }
  return entry;
}

// True when every character is ASCII or a well-formed two-byte sequence: folding such text goes character by
// character. Longer sequences and broken UTF-8 are rare in these columns and are folded whole by ICU.
bool FoldsByCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
      return false;
    ++i;
  }
  return true;
}

char32_t TwoByteCodePoint(std::string_view text, std::size_t i) {
  return (static_cast<char32_t>(text[i] & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes of a text's folded form, one at a time, so a comparison stops at the first difference.
class FoldedBytes {
 public:
  explicit FoldedBytes(std::string_view text) : text_(text) {
    if (!FoldsByCharacter(text)) {
      whole_ = FoldAccentsAndCase(text);
      text_ = whole_;
      folded_ = true;
    }
  }
  FoldedBytes(const FoldedBytes&) = delete;
  FoldedBytes& operator=(const FoldedBytes&) = delete;

  // The next byte (0-255), or -1 at the end.
  int Next() {
    while (pending_ == nullptr || next_ == pending_->size) {
      if (pos_ == text_.size()) return -1;
      const char c = text_[pos_];
      if (folded_ || static_cast<unsigned char>(c) < 0x80) {
        ++pos_;
        return static_cast<unsigned char>(folded_ ? c : AsciiLower(c));
      }
      pending_ = &FoldedTwoByte(TwoByteCodePoint(text_, pos_));
      next_ = 0;
      pos_ += 2;
    }
    return static_cast<unsigned char>(pending_->bytes[next_++]);
  }

 private:
  std::string_view text_;
  std::string whole_;  // the text folded by ICU, when it does not fold character by character
  bool folded_ = false;
  std::size_t pos_ = 0;
  const FoldedCodePoint* pending_ = nullptr;
  std::uint8_t next_ = 0;
};

// SQL Server compares without regard to trailing blanks, accents or case.
int CompareAccentInsensitive(void*, int lengthA, const void* a, int lengthB, const void* b) {
  std::string_view left = WithoutTrailingBlanks({static_cast<const char*>(a), static_cast<std::size_t>(lengthA)});
  std::string_view right = WithoutTrailingBlanks({static_cast<const char*>(b), static_cast<std::size_t>(lengthB)});
  try {
    FoldedBytes x(left), y(right);
    while (true) {
      const int cx = x.Next(), cy = y.Next();
      if (cx != cy) return cx < cy ? -1 : 1;
      if (cx < 0) return 0;
    }
  } catch (const std::exception&) {
    const int order = left.compare(right);
    return (order > 0) - (order < 0);
  }
}

// A LIKE's pattern folded with its escape character, prepared once for a statement: SQLite keeps it with the
// pattern argument for as long as the statement passes the same pattern (a bound or literal one).
struct PreparedLike {
  std::string escapeText;  // as passed, to tell a changed escape argument
  LikePattern pattern;
};

std::unique_ptr<PreparedLike> PrepareLike(std::string_view pattern, std::string_view escapeText, bool hasEscape) {
  char32_t escape = 0;
  if (hasEscape) {
    if (CharacterCount(escapeText) != 1) throw std::runtime_error("ESCAPE expression must be a single character");
    const std::string folded = FoldAccentsAndCase(escapeText);
    std::size_t pos = 0;
    escape = NextCodePoint(folded, pos);
  }
  std::string folded;
  FoldInto(pattern, folded);
  return std::make_unique<PreparedLike>(PreparedLike{std::string(escapeText), LikePattern(std::move(folded), escape)});
}

void DeletePreparedLike(void* prepared) { delete static_cast<PreparedLike*>(prepared); }

// Whether a row passes the escape its statement's pattern was prepared with: a few bytes, compared in place
// (a call to memcmp for each row costs more than the comparison).
bool SameEscape(std::string_view prepared, std::string_view passed) {
  if (prepared.size() != passed.size()) return false;
  for (std::size_t i = 0; i < prepared.size(); ++i)
    if (prepared[i] != passed[i]) return false;
  return true;
}

bool LikeMatchesRow(const LikePattern& pattern, std::string_view raw) {
  if (const std::optional<bool> answer = pattern.MatchesByAsciiEnd(raw)) return *answer;
  thread_local std::string text;  // reused, so a row costs no allocation once the longest text was seen
  text.clear();
  FoldInto(raw, text);
  return pattern.Matches(text);
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  const std::string_view escapeText = argc == 3 ? TextArg(argv[2]) : std::string_view();
  const auto* kept = static_cast<const PreparedLike*>(sqlite3_get_auxdata(context, 0));
  std::unique_ptr<PreparedLike> fresh;
  if (kept == nullptr || !SameEscape(kept->escapeText, escapeText))
    fresh = PrepareLike(TextArg(argv[0]), escapeText, argc == 3);
  sqlite3_result_int(context, LikeMatchesRow(fresh ? fresh->pattern : kept->pattern, TextArg(argv[1])) ? 1 : 0);
  // Last: SQLite may free what it is given at once, and replaces what it kept.
  if (fresh) sqlite3_set_auxdata(context, 0, fresh.release(), DeletePreparedLike);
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

// One pass: ASCII and two-byte characters are written in place; text that holds anything else is folded
// whole by ICU instead.
void FoldInto(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  std::size_t end = start;
  out.resize(start + text.size());  // an ASCII character folds to one byte
  char* folded = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      folded[end++] = AsciiLower(static_cast<char>(c));
      continue;
    }
    if (c < 0xC2 || c > 0xDF || i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) {
      out.resize(start);
      out += FoldAccentsAndCase(text);
      return;
    }
    const FoldedCodePoint& character = FoldedTwoByte(TwoByteCodePoint(text, i));
    i += 1;
    if (const std::size_t needed = end + character.size + (text.size() - i - 1); needed > out.size()) {
      out.resize(needed);
      folded = out.data();
    }
    std::copy(character.bytes, character.bytes + character.size, folded + end);
    end += character.size;
  }
  out.resize(end);
}

LikePattern::LikePattern(std::string pattern, char32_t escape) : pattern_(std::move(pattern)), escape_(escape) {
  // An escape the pattern does not hold changes nothing; without it the usual shapes still compare bytes.
  if (escape_ < 0x80 && pattern_.find(static_cast<char>(escape_)) == std::string::npos) escape_ = 0;
  if (escape_ != 0) return;
  const std::string_view pattern_view = pattern_;
  const std::size_t first = pattern_view.find_first_not_of('%');
  if (first == std::string_view::npos) {
    shape_ = pattern_.empty() ? Shape::Equal : Shape::Any;
    return;
  }
  const std::size_t last = pattern_view.find_last_not_of('%');
  if (pattern_view.substr(first, last - first + 1).find_first_of("%_") != std::string_view::npos) return;
  literalStart_ = first;
  literalSize_ = last - first + 1;
  const bool anyBefore = first != 0, anyAfter = last + 1 != pattern_.size();
  shape_ = anyBefore && anyAfter ? Shape::Contains
           : anyBefore           ? Shape::Suffix
           : anyAfter            ? Shape::Prefix
                                 : Shape::Equal;
}

bool LikePattern::Matches(std::string_view text) const {
  const std::string_view literal = std::string_view(pattern_).substr(literalStart_, literalSize_);
  switch (shape_) {
    case Shape::Any: return true;
    case Shape::Equal: return text == literal;
    case Shape::Prefix: return text.starts_with(literal);
    case Shape::Suffix: return text.ends_with(literal);
    case Shape::Contains: return text.find(literal) != std::string_view::npos;
    case Shape::General: break;
  }
  return MatchesGeneral(text);
}

std::optional<bool> LikePattern::MatchesByAsciiEnd(std::string_view text) const {
  if ((shape_ != Shape::Prefix && shape_ != Shape::Suffix) || text.size() < literalSize_) return std::nullopt;
  const std::string_view literal = std::string_view(pattern_).substr(literalStart_, literalSize_);
  const std::string_view end =
      shape_ == Shape::Prefix ? text.substr(0, literalSize_) : text.substr(text.size() - literalSize_);
  bool same = true;
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (static_cast<unsigned char>(end[i]) >= 0x80) return std::nullopt;
    same = same && AsciiLower(end[i]) == literal[i];
  }
  return same;
}

bool LikePattern::MatchesGeneral(std::string_view text) const {
  const std::string_view pattern = pattern_;
  const char32_t escape = escape_;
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

bool LikeMatches(std::string_view pattern, std::string_view text, char32_t escape) {
  return LikePattern(std::string(pattern), escape).Matches(text);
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
