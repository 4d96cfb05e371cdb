// The benchmark's replay of a page's statements on the engine alone: the same work, the database left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gravacao.h"
#include "support/TempDir.h"

namespace tarvex::bench {
namespace {

class ReexecucaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const BancoSqlite db(banco, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_EQ(sqlite3_exec(*db, "PRAGMA journal_mode=WAL; create table t(x); insert into t values(1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
  }

  std::string Valores() {
    const BancoSqlite db(banco, SQLITE_OPEN_READONLY);
    sqlite3_stmt* consulta = nullptr;
    sqlite3_prepare_v2(*db, "select group_concat(x) from t", -1, &consulta, nullptr);
    std::string valores;
    if (sqlite3_step(consulta) == SQLITE_ROW) valores = reinterpret_cast<const char*>(sqlite3_column_text(consulta, 0));
    sqlite3_finalize(consulta);
    return valores;
  }

  int Erros(const std::vector<Instrucao>& instrucoes, std::string& primeiro) {
    int erros = 0;
    Reexecuta(banco, instrucoes, erros, primeiro);
    return erros;
  }

  test::TempDir pasta;
  const std::string banco = (pasta / "t.db").string();
};

// A writing page as recorded: the connection's settings (one SQLite refuses inside a transaction), its own
// transaction, writes and a read of what it wrote.
TEST_F(ReexecucaoTest, RunsAWritingPageWithoutErrorsAndLeavesTheDatabaseAsItWas) {
  const std::vector<Instrucao> pagina = {
      {"PRAGMA journal_mode=WAL", 1, true}, {"PRAGMA synchronous=NORMAL", 0, true},
      {"BEGIN IMMEDIATE", 0, true},         {"insert into t values(2)", 0, true},
      {"update t set x=x+10", 0, true},     {"select x from t order by x", 2, true},
      {"COMMIT", 0, true}};
  std::string primeiro;
  EXPECT_EQ(Erros(pagina, primeiro), 0) << primeiro;
  EXPECT_EQ(Valores(), "1");
}

// A result the program stopped reading after 3 rows is stepped through 3 rows: its 4th row fails.
TEST_F(ReexecucaoTest, StepsAResultOnlyThroughTheRowsTheProgramRead) {
  const std::string sql =
      "with recursive n(i) as (select 1 union all select i+1 from n where i<5) "
      "select case when i<4 then i else abs(-9223372036854775807 - 1) end from n";
  struct Caso {
    bool terminou;
    int erros;
  };
  for (const Caso caso : {Caso{false, 0}, Caso{true, 1}}) {
    std::string primeiro;
    EXPECT_EQ(Erros({{sql, 3, caso.terminou}}, primeiro), caso.erros) << "ran to its end: " << caso.terminou;
    if (caso.erros > 0) {
      EXPECT_NE(primeiro.find("integer overflow"), std::string::npos) << primeiro;
    }
  }
}

}  // namespace
}  // namespace tarvex::bench
