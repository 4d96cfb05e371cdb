// ODBC columns: each SQL type a SQL Server driver reports is read as what it is, whatever its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "db/ColunasOdbc.h"

namespace tarvex::db::odbc {
namespace {

// SQLGetData over one value, as a driver answers it: text and binary in pieces the size of the caller's buffer,
// with the length still to come (or no total) and a truncation warning until the last piece.
class FonteDeTeste : public Fonte {
 public:
  FonteDeTeste(std::string dados, bool nulo = false, bool semTotal = false)
      : dados_(std::move(dados)), nulo_(nulo), semTotal_(semTotal) {}

  SQLRETURN GetData(SQLUSMALLINT, SQLSMALLINT tipoC, SQLPOINTER buffer, SQLLEN tamanho, SQLLEN* indicador) override {
    if (nulo_) {
      *indicador = SQL_NULL_DATA;
      return SQL_SUCCESS;
    }
    switch (tipoC) {
      case SQL_C_CHAR:
      case SQL_C_BINARY: return Pedaco(tipoC == SQL_C_CHAR, static_cast<char*>(buffer), tamanho, indicador);
      case SQL_C_SBIGINT: return Fixo(static_cast<SQLBIGINT>(std::stoll(dados_)), buffer, indicador);
      case SQL_C_DOUBLE: return Fixo(std::stod(dados_), buffer, indicador);
      case SQL_C_TYPE_DATE: return Fixo(SQL_DATE_STRUCT{2027, 1, 12}, buffer, indicador);
      case SQL_C_TYPE_TIMESTAMP:
        return Fixo(SQL_TIMESTAMP_STRUCT{2027, 1, 12, 10, 30, 15, 250000000}, buffer, indicador);
      default: return SQL_ERROR;
    }
  }

  int chamadas = 0;

 private:
  template <typename T>
  SQLRETURN Fixo(T valor, SQLPOINTER buffer, SQLLEN* indicador) {
    std::memcpy(buffer, &valor, sizeof valor);
    *indicador = sizeof valor;
    return SQL_SUCCESS;
  }

  SQLRETURN Pedaco(bool texto, char* buffer, SQLLEN tamanho, SQLLEN* indicador) {
    ++chamadas;
    const auto resta = static_cast<SQLLEN>(dados_.size() - lidos_);
    if (resta == 0 && chamadas > 1) return SQL_NO_DATA;
    const SQLLEN cabe = std::min(resta, tamanho - (texto ? 1 : 0));
    std::memcpy(buffer, dados_.data() + lidos_, static_cast<std::size_t>(cabe));
    if (texto) buffer[cabe] = '\0';
    lidos_ += static_cast<std::size_t>(cabe);
    *indicador = semTotal_ && cabe < resta ? SQL_NO_TOTAL : resta;
    return cabe < resta ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  }

  std::string dados_;
  bool nulo_, semTotal_;
  std::size_t lidos_ = 0;
};

Value Le(SQLSMALLINT tipoSql, std::string dados, bool semTotal = false) {
  FonteDeTeste fonte(std::move(dados), false, semTotal);
  return LeValor(fonte, 1, LeituraDoTipo(tipoSql));
}

TEST(ColunasOdbc, EachTypeADriverReportsReadsAsWhatItIs) {
  EXPECT_EQ(std::get<Time>(Le(kSqlSsTime2, "10:30:00.0000000")), (Time{10, 30, 0, 0}));
  EXPECT_EQ(std::get<Time>(Le(SQL_TYPE_TIME, "23:59:58.1234567")), (Time{23, 59, 58, 123}));
  EXPECT_EQ(std::get<std::int64_t>(Le(SQL_BIT, "1")), 1);
  EXPECT_EQ(std::get<std::int64_t>(Le(SQL_BIGINT, "9999999999")), 9999999999);
  EXPECT_EQ(std::get<double>(Le(SQL_DECIMAL, "1234.5600")), 1234.56);
  EXPECT_EQ(std::get<double>(Le(SQL_NUMERIC, "-0.0100")), -0.01);
  EXPECT_EQ(std::get<double>(Le(SQL_FLOAT, "1.25")), 1.25);
  EXPECT_EQ(std::get<Date>(Le(SQL_TYPE_DATE, "")), (Date{2027, 1, 12}));
  EXPECT_EQ(std::get<DateTime>(Le(SQL_TYPE_TIMESTAMP, "")), (DateTime{{2027, 1, 12}, {10, 30, 15, 250}}));
  EXPECT_EQ(std::get<std::string>(Le(SQL_WVARCHAR, "Ação")), "Ação");

  FonteDeTeste nula("", true);
  for (const int tipo : {SQL_VARCHAR, SQL_LONGVARBINARY, SQL_INTEGER, SQL_DECIMAL, int{kSqlSsTime2}, SQL_TYPE_DATE})
    EXPECT_TRUE(std::holds_alternative<Null>(LeValor(nula, 1, LeituraDoTipo(static_cast<SQLSMALLINT>(tipo))))) << tipo;
}

TEST(ColunasOdbc, TextAndBytesComeWholeWhateverTheirLength) {
  // A varchar(10) of ten accented characters is twenty bytes in UTF-8: nothing of it is cut.
  const std::string acentos = "ÁÉÍÓÚáéíóú";
  EXPECT_EQ(std::get<std::string>(Le(SQL_VARCHAR, acentos)), acentos);
  EXPECT_EQ(std::get<std::string>(Le(SQL_VARCHAR, "")), "");

  // A photo: bytes with zeros, longer than one piece, as they are (not as hexadecimal text).
  std::string foto(20000, '\0');
  for (std::size_t i = 0; i < foto.size(); ++i) foto[i] = static_cast<char>(i * 7);
  foto[0] = '\xFF';
  foto[1] = '\xD8';
  for (const bool semTotal : {false, true}) {
    EXPECT_EQ(std::get<std::string>(Le(SQL_LONGVARBINARY, foto, semTotal)), foto) << semTotal;
    const std::string texto(30000, 'x');
    EXPECT_EQ(std::get<std::string>(Le(SQL_WLONGVARCHAR, texto, semTotal)), texto) << semTotal;
  }
}

}  // namespace
}  // namespace tarvex::db::odbc
