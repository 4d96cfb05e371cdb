// The SQL Server behaviour registered on SQLite: collation, LIKE, UPPER/LOWER and functions.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "db/SqliteExtensions.h"
#include "platform/Text.h"
#include "support/SqliteDb.h"

namespace tarvex::db {
namespace {

using test::SqliteDb;

TEST(LikeMatches, FollowsWildcardsAndEscape) {
  struct Case {
    const char* pattern;
    const char* text;
    char32_t escape;
    bool matches;
  };
  const Case cases[] = {
      {"%jose%", "maria jose silva", 0, true},
      {"jose", "jose ", 0, false},
      {"j_se", "jose", 0, true},
      {"j_se", "jse", 0, false},
      {"a_c", "açc", 0, true},          // _ is one character, not one byte
      {"a__c", "açc", 0, false},
      {"%a%b%c", "xxaxxbxxbxc", 0, true},
      {"%a%b%c", "xxaxxcxxb", 0, false},
      {"%%", "", 0, true},
      {"_", "", 0, false},
      {"100!%", "100%", '!', true},
      {"100!%", "1000", '!', false},
      {"a!_b", "a_b", '!', true},
      {"a!_b", "axb", '!', false},
      {"a!", "a", '!', false},
      {"%ção", "ação", 0, true},
      {"", "", 0, true},
      {"", "a", 0, false},
      {"%", "", 0, true},
      {"abc%", "ab", 0, false},
      {"abc%", "abcd", 0, true},
      {"%bc", "abc", 0, true},
      {"%bc", "abcd", 0, false},
      {"%b%", "abc", 0, true},
      {"%x%", "abc", 0, false},
      {"a%c", "abbc", 0, true},
      {"a%c", "abcb", 0, false},
      {"%a!%%", "xa%y", '!', true},
      {"%b%", "abc", '!', true},  // an escape the pattern does not hold changes nothing
      {"abc%", "ab", '!', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LikeMatches(c.pattern, c.text, c.escape), c.matches) << c.pattern << " / " << c.text;
}

TEST(SqliteExtensions, BehaveAsSqlServerDoes) {
  SqliteDb db;
  struct Case {
    const char* expression;
    const char* result;
  };
  const Case cases[] = {
      {"'José' like '%jose%'", "1"},
      {"'JOSÉ DA SILVA' like 'jose%'", "1"},
      {"'José' like 'jos_'", "1"},
      {"'José' like 'jos__'", "0"},
      {"'Maria' like '%jose%'", "0"},
      {"'50% off' like '50\\%%' escape '\\'", "1"},
      {"'500 off' like '50\\%%' escape '\\'", "0"},
      {"'x' like null", ""},
      {"'ÁGUA' = 'agua' collate LATIN1_GENERAL_CI_AI", "1"},
      {"'agua  ' = 'Água' collate LATIN1_GENERAL_CI_AI", "1"},
      {"'ágil' < 'AZUL' collate LATIN1_GENERAL_CI_AI", "1"},
      {"'água' = 'agua'", "0"},
      {"upper('ção')", "ÇÃO"},
      {"lower('ÁGUA Fria')", "água fria"},
      {"upper(null) is null", "1"},
      {"isnull(null, 'x')", "x"},
      {"isnull('a', 'x')", "a"},
      {"len('ação  ')", "4"},
      {"len('  a')", "3"},
      {"len('')", "0"},
      {"len(null) is null", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(db.Scalar(std::string("select ") + c.expression), c.result) << c.expression;
  EXPECT_THROW(db.Scalar("select 'a' like 'a' escape '!!'"), std::exception);
}

// A statement's pattern is prepared once and kept while it is the same: two patterns in one statement, and a
// pattern or escape that changes from row to row, each match as on their own.
TEST(SqliteExtensions, LikeKeepsEachStatementsPatternApart) {
  SqliteDb db;
  db.Exec("create table p (texto varchar(20), padrao varchar(20), esc varchar(1))");
  db.Exec("insert into p values ('50% off', '50!%%', '!'), ('500 off', '50!%%', '!'), ('a_b', 'a\\_b', '\\'),"
          " ('axb', 'a\\_b', '\\'), ('axb', 'a!_b', '\\'), ('José', 'JOS_', '!'), ('Ana', 'an%', '!')");
  EXPECT_EQ(db.Scalar("select group_concat(texto like padrao escape esc, '') from (select * from p order by rowid)"),
            "1010011");
  EXPECT_EQ(db.Scalar("select group_concat(texto, ',') from (select * from p order by rowid) "
                      "where texto like '%jose%' escape '!' or texto like '50!%%' escape '!'"),
            "50% off,José");
}

TEST(SqliteExtensions, CollationAppliesToDeclaredColumns) {
  SqliteDb db;
  db.Exec("create table c (nome varchar(30) collate LATIN1_GENERAL_CI_AI)");
  db.Exec("insert into c values ('José'), ('JOSE'), ('Ana'), ('Érica'), ('bruno')");
  EXPECT_EQ(db.Scalar("select count(*) from c where nome = 'jose'"), "2");
  EXPECT_EQ(db.Scalar("select group_concat(nome, ',') from (select nome from c order by nome, rowid)"),
            "Ana,bruno,Érica,José,JOSE");
}

// The collation and LIKE fold character by character from a cache; the result must be the text service's,
// or the customer-name index (ordered by the collation) would disagree with its own lookups.
TEST(FoldInto, FoldsAsTheTextServiceDoes) {
  std::vector<std::string> texts = {"", "Plain ASCII 123 [Z]", "São Paulo", "ÀÉÎÕÜ çÇ ñ", "Straße", "İstanbul",
                                    "Ελληνικά ΣΊΣΥΦΟΣ", "a\u0301e\u0327", "ǅǉ ŉ ǰ", "日本 café", "\xC3", "\xC0\x80",
                                    "a\xE2\x82", "\xFF\xFEx", "ab\xC3"};
  for (char32_t cp = 0x80; cp < 0x800; ++cp)
    texts.push_back({static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 'X'});
  for (const std::string& text : texts) {
    std::string folded = "x";
    FoldInto(text, folded);
    EXPECT_EQ(folded, "x" + platform::FoldAccentsAndCase(text)) << text;
  }
}

// Any bytes as an SQL text literal.
std::string Literal(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
  return "cast(x'" + hex + "' as text)";
}

// A prefix or suffix pattern answers from the ASCII end of the text without folding it; the answer must be the
// one of the folded text, whatever comes before that end or ends the text (marks, expanding letters, bad UTF-8).
TEST(SqliteExtensions, LikeByTheAsciiEndAgreesWithTheFoldedText) {
  SqliteDb db;
  const std::vector<std::string> texts = {"012345", "12345", "2345", "AB12345", "ab12345", "x12345\u0301",
                                          "12345\u0301", "\u017f12345", "Stra\u00dfe", "STRASSE", "\u212a9", "k9",
                                          "\u00e912345", "12345\xC3", "\xC3" "12345", "", "a", "doc-12345/1"};
  const std::vector<std::string> patterns = {"%12345", "%2345", "12345%", "%e", "%SE", "stra%", "K%", "%9", "%\u00e9",
                                             "%", "%1/1", "doc%", "%\u00df%"};
  for (const std::string& pattern : patterns)
    for (const std::string& text : texts) {
      const bool expected = LikeMatches(platform::FoldAccentsAndCase(pattern), platform::FoldAccentsAndCase(text), 0);
      EXPECT_EQ(db.Scalar("select " + Literal(text) + " like " + Literal(pattern)), expected ? "1" : "0")
          << pattern << " / " << text;
    }
}

TEST(SqliteExtensions, CollationOrdersAsTheFoldedTextsWithoutTrailingBlanks) {
  SqliteDb db;
  const std::vector<std::string> texts = {"ação", "ACAO", "Ábaco", "abacate", "straße", "STRASSE", "zé", "Zeca",
                                          "日本", "日", "a", "á  ", "", "\xC3", "Ω", "ω", "ab\xC3"};
  auto folded = [](std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return platform::FoldAccentsAndCase(text);
  };
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const int order = folded(a).compare(folded(b));
      const std::string x = Literal(a) + " collate LATIN1_GENERAL_CI_AI", y = Literal(b);
      EXPECT_EQ(db.Scalar("select case when " + x + " < " + y + " then -1 when " + x + " = " + y + " then 0 else 1 end"),
                std::to_string((order > 0) - (order < 0)))
          << a << " / " << b;
    }
}

TEST(SqliteExtensions, GetDateIsTheLocalTimeNow) {
  SqliteDb db;
  auto seconds = [](const DateTime& d) {
    return d.date.ToSysDays().time_since_epoch() / std::chrono::seconds(1) + d.time.SecondsOfDay();
  };
  auto before = seconds(DateTime::Now());
  auto read = DateTime::FromIso(db.Scalar("select getdate()"));
  ASSERT_TRUE(read);
  EXPECT_GE(seconds(*read), before);
  EXPECT_LE(seconds(*read), seconds(DateTime::Now()));
}

}  // namespace
}  // namespace tarvex::db
