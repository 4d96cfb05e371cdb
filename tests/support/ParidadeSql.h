// The SQL texts the program prepares while requests run in-process, and a check of each for constructs that
// SQLite accepts and SQL Server refuses, so the SQLite tests keep standing for both engines. When the environment's
// TARVEX_TESTE_SQL_SERVER names a folder, each test process also writes them there, in their SQL Server form, for
// the T-SQL grammar test (tests/tsql).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::test {

// What in `sql` SQLite accepts and SQL Server refuses, one description each (empty: nothing). Quoted text and
// comments are skipped.
std::vector<std::string> ConstrucoesSoSqlite(std::string_view sql);

// What in `sql` SQL Server answers otherwise than SQLite, whose LIKE always ignores accents and case: a LIKE that
// is not the dialect helper's (a bound pattern under the accent- and case-insensitive collation, with its escape).
std::vector<std::string> RespostasDiferentes(std::string_view sql);

// The statement in its SQL Server form: the texts the db layer's dialect helpers wrote for SQLite in this process
// replaced by the texts they write for SQL Server.
std::string FormaSqlServer(std::string sql);

// Every distinct statement the program prepared while a ColetaSql was alive, in this process.
const std::set<std::string>& SqlColetado();

// While alive, the statements the program prepares and the helpers' dialect texts are collected.
class ColetaSql {
 public:
  ColetaSql();
  ~ColetaSql();
  ColetaSql(const ColetaSql&) = delete;
  ColetaSql& operator=(const ColetaSql&) = delete;
};

// Each collected statement (in its SQL Server form) with what it holds that SQL Server refuses or answers otherwise.
std::vector<std::string> ProblemasParidade();

}  // namespace tarvex::test
