// Reading the columns of an ODBC result: each column read as what its SQL type is, whatever its length; a plain
// batch on an ODBC connection; the driver's errors.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <string_view>

#include "db/Value.h"

namespace tarvex::db::odbc {

// SQL Server's time(n), which its drivers report as a type of their own.
inline constexpr SQLSMALLINT kSqlSsTime2 = -154;

// How a column's values are read.
enum class Leitura { Inteiro, Flutuante, Decimal, Texto, Binario, Data, Hora, DataHora };

// The reading of a column of the SQL type `tipoSql` (as SQLDescribeCol reports it). A type not listed is text.
Leitura LeituraDoTipo(SQLSMALLINT tipoSql);

// Where a column's data comes from: SQLGetData on a fetched row, or a stand-in in tests.
class Fonte {
 public:
  virtual ~Fonte() = default;
  virtual SQLRETURN GetData(SQLUSMALLINT coluna, SQLSMALLINT tipoC, SQLPOINTER buffer, SQLLEN tamanho,
                            SQLLEN* indicador) = 0;
};

// SQLGetData on a statement's current row.
class FonteComando : public Fonte {
 public:
  explicit FonteComando(SQLHSTMT comando) : comando_(comando) {}
  SQLRETURN GetData(SQLUSMALLINT coluna, SQLSMALLINT tipoC, SQLPOINTER buffer, SQLLEN tamanho,
                    SQLLEN* indicador) override;

 private:
  SQLHSTMT comando_;
};

// The value of column `coluna` (1-based) of the current row. Text and binary values are read in pieces, so a
// value of any length comes whole, bytes as they are (text in the connection's character set). Decimals come as
// floating values, times and dates as the db layer's own. Throws std::runtime_error when the driver fails.
Value LeValor(Fonte& fonte, SQLUSMALLINT coluna, Leitura leitura);

// The driver's first diagnostic of a handle, thrown: Ocupado for an error that ends the transaction (FimOdbc),
// std::runtime_error with the driver's message otherwise (`step` when it gives none).
[[noreturn]] void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view step);

// Runs `sql` on the connection `conexao` as one plain batch (SQLExecDirect, never prepared), so that a SET in it
// stays in force for the session; a batch that answers nothing (SQL_NO_DATA) succeeds. Returns the first column
// of its first row when it answers with rows. Throws as ThrowOdbcError.
std::optional<Value> ExecutaLote(SQLHDBC conexao, const std::string& sql);

}  // namespace tarvex::db::odbc
