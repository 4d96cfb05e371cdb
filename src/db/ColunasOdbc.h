// Reading the columns of an ODBC result: each column read as what its SQL type is, whatever its length.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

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

}  // namespace tarvex::db::odbc
