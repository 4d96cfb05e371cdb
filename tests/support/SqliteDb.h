// A connection to a fresh SQLite database file in a temporary folder, and one-line SQL helpers.
#pragma once

#include <string>

#include "db/Conexao.h"
#include "db/Query.h"
#include "support/TempDir.h"

namespace tarvex::test {

inline void Exec(db::Conexao& conexao, const std::string& sql) {
  db::Query query(conexao, "qryExec");
  query.SetSQL(sql);
  query.ExecSQL();
}

// The first column of the first row as text ("" for null).
inline std::string Scalar(db::Conexao& conexao, const std::string& sql) {
  db::Query query(conexao, "qryScalar");
  query.SetSQL(sql);
  query.Open();
  return query.Fields(0).AsString();
}

struct SqliteDb {
  SqliteDb() { conexao.OpenSqlite(Path()); }
  std::string Path() const { return (dir / "test.db").string(); }
  void Exec(const std::string& sql) { test::Exec(conexao, sql); }
  std::string Scalar(const std::string& sql) { return test::Scalar(conexao, sql); }

  TempDir dir;
  db::Conexao conexao;
};

}  // namespace tarvex::test
