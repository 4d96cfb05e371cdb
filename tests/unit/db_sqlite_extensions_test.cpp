// The SQL Server behaviour registered on SQLite: collation, LIKE, UPPER/LOWER and functions.
#include <gtest/gtest.h>

#include <chrono>

#include "db/SqliteExtensions.h"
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

TEST(SqliteExtensions, CollationAppliesToDeclaredColumns) {
  SqliteDb db;
  db.Exec("create table c (nome varchar(30) collate LATIN1_GENERAL_CI_AI)");
  db.Exec("insert into c values ('José'), ('JOSE'), ('Ana'), ('Érica'), ('bruno')");
  EXPECT_EQ(db.Scalar("select count(*) from c where nome = 'jose'"), "2");
  EXPECT_EQ(db.Scalar("select group_concat(nome, ',') from (select nome from c order by nome, rowid)"),
            "Ana,bruno,Érica,José,JOSE");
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
