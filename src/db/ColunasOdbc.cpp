// ODBC column reading with SQLGetData: no buffer sized from a declared length, which drivers give in characters.
#include "db/ColunasOdbc.h"

#include <array>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "db/Conexao.h"

namespace tarvex::db::odbc {
namespace {

// Bytes asked for in each SQLGetData call of a text or binary value. For example, a 20000-byte
// binary comes in three calls of 8192, 8192 and 3616 bytes.
constexpr SQLLEN kPedaco = 8192;

// SQL_SUCCESS_WITH_INFO counts as success, because that is how a driver returns a truncated piece
// with more data to follow.
bool Sucesso(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

[[noreturn]] void Falha(SQLUSMALLINT coluna) {
  throw std::runtime_error("ODBC: column " + std::to_string(coluna) + " could not be read");
}

// A fixed-size value (number, date, time); false when it is null.
template <typename T>
bool LeFixo(Fonte& fonte, SQLUSMALLINT coluna, SQLSMALLINT tipoC, T& valor) {
  // The whole value fits the buffer of sizeof valor bytes, so one call reads it. The indicator
  // tells a null apart from a value.
  SQLLEN indicador = 0;
  const SQLRETURN rc = fonte.GetData(coluna, tipoC, &valor, sizeof valor, &indicador);
  if (!Sucesso(rc)) Falha(coluna);
  return indicador != SQL_NULL_DATA;
}

// A text or binary value, piece by piece; false when it is null. A text piece ends with a terminating zero that
// is not part of the value; a binary piece has none.
bool LeLongo(Fonte& fonte, SQLUSMALLINT coluna, SQLSMALLINT tipoC, std::string& valor) {
  // For text, one byte of each piece holds the terminating zero, so a piece carries at most 8191
  // bytes of the value.
  const SQLLEN terminador = tipoC == SQL_C_BINARY ? 0 : 1;
  std::array<char, kPedaco> pedaco{};
  valor.clear();
  while (true) {
    SQLLEN indicador = 0;
    const SQLRETURN rc = fonte.GetData(coluna, tipoC, pedaco.data(), kPedaco, &indicador);
    // SQL_NO_DATA comes after a piece taken as full under SQL_NO_TOTAL. What was gathered by then
    // is the whole value.
    if (rc == SQL_NO_DATA) return true;
    if (!Sucesso(rc)) Falha(coluna);
    if (indicador == SQL_NULL_DATA) return false;
    // Truncated: the piece is full and more follows. Otherwise the indicator is what this last piece holds.
    const bool cheio = indicador == SQL_NO_TOTAL || indicador > kPedaco - terminador;
    const SQLLEN bytes = cheio ? kPedaco - terminador : indicador;
    valor.append(pedaco.data(), static_cast<std::size_t>(bytes));
    if (!cheio) return true;
  }
}

Value Texto(Fonte& fonte, SQLUSMALLINT coluna, SQLSMALLINT tipoC) {
  std::string texto;
  if (!LeLongo(fonte, coluna, tipoC, texto)) return Null{};
  return texto;
}

// A decimal's exact text ("-123.4500"), as a floating value like the embedded engine's NUMERIC columns.
Value Decimal(Fonte& fonte, SQLUSMALLINT coluna) {
  std::string texto;
  if (!LeLongo(fonte, coluna, SQL_C_CHAR, texto)) return Null{};
  double numero = 0;
  // std::from_chars takes no leading '+', so it is skipped; "+12.5" reads as 12.5.
  const char* inicio = texto.data() + (texto.starts_with('+') ? 1 : 0);
  const auto [fim, erro] = std::from_chars(inicio, texto.data() + texto.size(), numero);
  // Text that is not wholly a number comes back as the text itself instead of failing.
  if (erro != std::errc() || fim != texto.data() + texto.size()) return texto;
  return numero;
}

// SQL Server's time(7) comes as text with up to seven fractional digits; the time of day keeps milliseconds.
Value Hora(Fonte& fonte, SQLUSMALLINT coluna) {
  std::string texto;
  if (!LeLongo(fonte, coluna, SQL_C_CHAR, texto)) return Null{};
  // Text that FromIso cannot read is kept as text.
  if (auto hora = Time::FromIso(texto)) return *hora;
  return texto;
}

}  // namespace

// ODBC 3 type codes and their ODBC 2 counterparts (SQL_DATE, SQL_TIME, SQL_TIMESTAMP) are read
// alike. Anything unlisted, including the character types, is read as text.
Leitura LeituraDoTipo(SQLSMALLINT tipoSql) {
  switch (tipoSql) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return Leitura::Inteiro;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return Leitura::Flutuante;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return Leitura::Decimal;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return Leitura::Binario;
    case SQL_TYPE_DATE:
    case SQL_DATE: return Leitura::Data;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSqlSsTime2: return Leitura::Hora;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return Leitura::DataHora;
    default: return Leitura::Texto;
  }
}

SQLRETURN FonteComando::GetData(SQLUSMALLINT coluna, SQLSMALLINT tipoC, SQLPOINTER buffer, SQLLEN tamanho,
                                SQLLEN* indicador) {
  return SQLGetData(comando_, coluna, tipoC, buffer, tamanho, indicador);
}

Value LeValor(Fonte& fonte, SQLUSMALLINT coluna, Leitura leitura) {
  switch (leitura) {
    case Leitura::Inteiro: {
      SQLBIGINT numero = 0;
      if (!LeFixo(fonte, coluna, SQL_C_SBIGINT, numero)) return Null{};
      // Every integer type from bit up is read as a 64-bit signed integer, so no value of these
      // types overflows.
      return static_cast<std::int64_t>(numero);
    }
    case Leitura::Flutuante: {
      double numero = 0;
      if (!LeFixo(fonte, coluna, SQL_C_DOUBLE, numero)) return Null{};
      return numero;
    }
    case Leitura::Decimal: return Decimal(fonte, coluna);
    case Leitura::Texto: return Texto(fonte, coluna, SQL_C_CHAR);
    case Leitura::Binario: return Texto(fonte, coluna, SQL_C_BINARY);
    case Leitura::Data: {
      SQL_DATE_STRUCT data{};
      if (!LeFixo(fonte, coluna, SQL_C_TYPE_DATE, data)) return Null{};
      return Date{data.year, data.month, data.day};
    }
    case Leitura::Hora: return Hora(fonte, coluna);
    case Leitura::DataHora: {
      SQL_TIMESTAMP_STRUCT momento{};
      if (!LeFixo(fonte, coluna, SQL_C_TYPE_TIMESTAMP, momento)) return Null{};
      return DateTime{{momento.year, momento.month, momento.day},
                      {momento.hour, momento.minute, momento.second, static_cast<int>(momento.fraction / 1000000)}};
    }
  }
  // Reached only by a Leitura outside the enum's listed values.
  return Null{};
}

[[noreturn]] void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view step) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  std::string text(step);
  // The driver's message replaces `step` when a record was read or has a length. The state buffer
  // holds five characters and a terminating zero.
  if (SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length) == SQL_SUCCESS ||
      length > 0)
    text = reinterpret_cast<const char*>(message);
  const Fim fim = FimOdbc(native, reinterpret_cast<const char*>(state));
  if (fim != Fim::Nenhum) throw Ocupado(text, fim);
  throw std::runtime_error(text);
}

std::optional<Value> ExecutaLote(SQLHDBC conexao, const std::string& sql) {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  if (!Sucesso(SQLAllocHandle(SQL_HANDLE_STMT, conexao, &handle))) ThrowOdbcError(SQL_HANDLE_DBC, conexao, "SQLAllocHandle");
  const std::unique_ptr<std::remove_pointer_t<SQLHSTMT>, void (*)(SQLHSTMT)> comando(
      handle, [](SQLHSTMT h) { SQLFreeHandle(SQL_HANDLE_STMT, h); });
  std::string texto = sql;
  // SQLExecDirect takes a non-const pointer, hence the copy of `sql`.
  const SQLRETURN rc = SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(texto.data()), static_cast<SQLINTEGER>(texto.size()));
  if (rc == SQL_NO_DATA) return std::nullopt;
  if (!Sucesso(rc)) ThrowOdbcError(SQL_HANDLE_STMT, handle, "SQLExecDirect");
  SQLSMALLINT colunas = 0;
  if (!Sucesso(SQLNumResultCols(handle, &colunas))) ThrowOdbcError(SQL_HANDLE_STMT, handle, "SQLNumResultCols");
  // A batch with no result columns, such as a SET, answers nothing.
  if (colunas == 0) return std::nullopt;
  const SQLRETURN busca = SQLFetch(handle);
  if (busca == SQL_NO_DATA) return std::nullopt;
  if (!Sucesso(busca)) ThrowOdbcError(SQL_HANDLE_STMT, handle, "SQLFetch");
  SQLCHAR nome[256] = {};
  SQLSMALLINT tamanhoNome = 0, tipo = 0, decimais = 0, anulavel = 0;
  SQLULEN tamanho = 0;
  // Column 1's SQL type chooses how its value is read.
  if (!Sucesso(SQLDescribeCol(handle, 1, nome, sizeof nome, &tamanhoNome, &tipo, &tamanho, &decimais, &anulavel)))
    ThrowOdbcError(SQL_HANDLE_STMT, handle, "SQLDescribeCol");
  FonteComando fonte(handle);
  Value valor = LeValor(fonte, 1, LeituraDoTipo(tipo));
  // The rest of the answer is read, so freeing the statement has nothing to cancel.
  while (Sucesso(SQLFetch(handle))) {
  }
  // Further result sets of the batch are stepped over too, before the handle is freed.
  while (Sucesso(SQLMoreResults(handle))) {
  }
  return valor;
}

}  // namespace tarvex::db::odbc
