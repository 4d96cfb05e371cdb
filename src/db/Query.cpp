// Queries: :name parameters bound in order, rows fetched as the cursor moves, typed field reads.
#include "db/Query.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <optional>
#include <stdexcept>

#include "db/ColunasOdbc.h"
#include "db/Overloaded.h"
#include "db/TamanhoColunas.h"
#include "db/TextoSql.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

using Params = std::map<std::string, Value, std::less<>>;

// Copies `sql`, passing the code outside literals, quoted names and comments to `onCode`, which writes
// what stands at `pos` to `out` and returns the position after it.
template <typename OnCode>
std::string RewriteCode(std::string_view sql, OnCode onCode) {
  std::string out;
  out.reserve(sql.size());
  std::size_t pos = 0;
  while (pos < sql.size()) {
    if (std::size_t end = SkipQuotedOrComment(sql, pos); end != pos) {
      out.append(sql.substr(pos, end - pos));
      pos = end;
    } else {
      pos = onCode(sql, pos, out);
    }
  }
  return out;
}

// SQLite parses ISNULL as an operator, so calls of the SQL Server function take SQLite's name for it.
std::string WithSqliteFunctionNames(std::string_view sql) {
  return RewriteCode(sql, [](std::string_view code, std::size_t pos, std::string& out) {
    if (!IsNameStart(code[pos]) || (pos > 0 && IsWordChar(code[pos - 1]))) {
      out += code[pos];
      return pos + 1;
    }
    std::size_t end = pos;
    while (end < code.size() && IsNameChar(code[end])) ++end;
    std::string_view word = code.substr(pos, end - pos);
    std::size_t next = code.find_first_not_of(" \t\r\n", end);
    bool call = next != std::string_view::npos && code[next] == '(';
    if (call && platform::LowerCase(word) == "isnull")
      out += "ifnull";
    else
      out.append(word);
    return end;
  });
}

std::tm ToTm(const Date& date, const Time& time) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  return tm;
}

// A date no column can hold is refused before any statement runs with it: the last guard behind the readers.
void ConfereArmazenavel(const Date& data) {
  if (!data.Storable())
    throw std::out_of_range("A data " + data.ToBrazilian() +
                            " está fora das datas que o banco de dados guarda (01/01/1753 a 31/12/9999).");
}

// The values bound to one statement; SOCI keeps references to them, so they never move.
class Bindings {
 public:
  // SQLite stores dates as ISO text; SQL Server takes them as dates.
  void Bind(soci::statement& statement, const Value& value, Dialect dialect) {
    auto moment = [&](std::string iso, std::tm tm) {
      if (dialect == Dialect::SQLite)
        Use(statement, texts_, std::move(iso));
      else
        Use(statement, moments_, tm);
    };
    std::visit(Overloaded{
                   [&](Null) { Use(statement, texts_, std::string(), soci::i_null); },
                   [&](const std::string& v) { Use(statement, texts_, v); },
                   [&](std::int64_t v) { Use(statement, integers_, static_cast<long long>(v)); },
                   [&](double v) { Use(statement, floats_, v); },
                   [&](Currency v) { Use(statement, texts_, v.ToDecimalText()); },
                   [&](bool v) { Use(statement, flags_, v ? 1 : 0); },
                   [&](const Date& v) {
                     ConfereArmazenavel(v);
                     moment(v.ToIso(), ToTm(v, Time{}));
                   },
                   [&](const Time& v) { moment(v.ToIso(), ToTm(Date{1900, 1, 1}, v)); },
                   [&](const DateTime& v) {
                     ConfereArmazenavel(v.date);
                     moment(v.ToIso(), ToTm(v.date, v.time));
                   },
               },
               value);
  }

 private:
  template <typename T>
  void Use(soci::statement& statement, std::deque<T>& store, T value, soci::indicator indicator = soci::i_ok) {
    store.push_back(std::move(value));
    indicators_.push_back(indicator);
    statement.exchange(soci::use(store.back(), indicators_.back()));
  }

  std::deque<std::string> texts_;
  std::deque<long long> integers_;
  std::deque<double> floats_;
  std::deque<int> flags_;
  std::deque<std::tm> moments_;
  std::deque<soci::indicator> indicators_;
};

// The marker of a money value: its exact decimal text converted by the engine, so no amount passes through a
// binary floating value on its way in (SQLite stores it as its nearest REAL, SQL Server as money).
std::string_view MarcadorMoeda(Dialect dialect) {
  return dialect == Dialect::SQLite ? "CAST(? AS REAL)" : "CAST(? AS MONEY)";
}

StatementObserver observador = nullptr;
ResultObserver observadorResultado = nullptr;

// Prepares `sql` on `statement` with each :name marker bound to its parameter's value, once every text it writes is
// known to fit its column. Through ODBC each marker is
// written as a name (":p1", ...), which SOCI's ODBC backend turns back into "?": SOCI names the parameters of a
// failed statement in its error, and for nameless markers its ODBC backend fails there, losing the driver's error.
void Prepare(soci::statement& statement, Bindings& bindings, const std::string& sql, const Params& params,
             Dialect dialect, bool odbc, const TamanhosBanco& tamanhos, const Rotulos& rotulos) {
  if (observador) observador(sql);
  ConfereTamanhos(sql, params, tamanhos, rotulos);
  std::vector<std::string> names;
  auto marcador = [&](const std::string& name) {
    auto found = params.find(name);
    std::string marker(found != params.end() && std::holds_alternative<Currency>(found->second) ? MarcadorMoeda(dialect)
                                                                                                : "?");
    if (odbc) marker.replace(marker.find('?'), 1, ":p" + std::to_string(names.size()));
    return marker;
  };
  std::string positional =
      ToPositional(dialect == Dialect::SQLite ? WithSqliteFunctionNames(sql) : sql, names, marcador);
  std::vector<const Value*> values;
  for (const std::string& name : names) {
    auto found = params.find(name);
    if (found == params.end()) throw std::runtime_error("Parameter '" + name + "' not found");
    values.push_back(&found->second);
  }
  statement.alloc();
  statement.prepare(positional);
  for (const Value* value : values) bindings.Bind(statement, *value, dialect);
}

// How a column of the embedded engine is bound for reading. SOCI's dynamic row would hold an INTEGER column in 32
// bits and fail the whole row on a malformed SQLite date, so whole numbers go into 64 bits and dates come as text,
// parsed here into a date, a date and time, a time of day, or left as the text it is. An expression of a SQLite
// query (a count, a sum) has no declared type: each of its values keeps the type the engine gave it.
enum class ColumnKind { Integer, Floating, Text, Day, Moment, Expression };

ColumnKind KindOf(soci::data_type type) {
  switch (type) {
    case soci::dt_integer:
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long: return ColumnKind::Integer;
    case soci::dt_double: return ColumnKind::Floating;
    case soci::dt_date: return ColumnKind::Moment;
    default: return ColumnKind::Text;
  }
}

// A column declared DATE holds a day: its value reads as a date, so a value read and bound again keeps the
// column's one form ("yyyy-mm-dd") even where a time part was stored.
Value DayFromText(std::string_view text) {
  if (auto date = Date::FromIso(text)) return *date;
  return std::string(text);
}

Value MomentFromText(std::string_view text) {
  if (auto dateTime = DateTime::FromIso(text)) return *dateTime;
  if (auto time = Time::FromIso(text)) return *time;
  return std::string(text);
}

// The statement text without the blanks and semicolons around it, to be followed by another statement.
std::string Trimmed(std::string_view text) { return std::string(platform::Trim(text, " \t\r\n;")); }

}  // namespace

class LeitorSqlite;

// What reads the rows of an executed statement: the statement with its bound values, kept while rows remain.
class Query::Leitor {
 public:
  explicit Leitor(soci::session& session) : statement(session) {}
  virtual ~Leitor() = default;
  Leitor(const Leitor&) = delete;
  Leitor& operator=(const Leitor&) = delete;

  // Executes the prepared statement, its columns added to `cursor`.
  virtual void Abre(Query::Cursor& cursor) = 0;
  // The next row into `linha`, its values replaced; false past the last one.
  virtual bool Proxima(std::vector<Value>& linha) = 0;

  Bindings bindings;  // SOCI keeps references to them: the statement goes first
  soci::statement statement;
};

// An open result: its columns and its rows, all read when it was opened, or the current one alone while a reader
// fetches them as the cursor moves.
struct Query::Cursor {
  std::vector<std::string> names, keys;  // keys: lower-cased names
  std::vector<std::vector<Value>> rows;
  std::vector<Value> nullRow;  // the fields of an empty result
  std::size_t current = 0;
  bool eof = true;
  bool streaming = false;
  std::unique_ptr<Leitor> leitor;  // while rows remain to be fetched
  std::size_t lidas = 0;           // the rows fetched so far, when streaming
  // Streaming on the embedded engine: the current row stays in the statement, and a column's value is read from it
  // when asked for, into rows.front(); `lido` tells which columns of the current row were.
  LeitorSqlite* direto = nullptr;
  std::vector<char> lido;
  std::string texto;  // the text of the last value read as text that the statement does not hold as such

  void AddColumn(std::string name) {
    keys.push_back(platform::LowerCase(name));
    names.push_back(std::move(name));
    nullRow.emplace_back(Null{});
  }

  const std::vector<Value>& CurrentRow() const { return rows.empty() ? nullRow : rows[current]; }
  // The current row's value of column `i`, read from the statement first when it stays there.
  const Value& ValueAt(std::size_t i);
  // Moves a streaming result to its next row; false past the last one, whose values then read as null.
  bool Avanca();

  // An ASCII name, as nearly all are, is compared without making its lower-cased copy.
  std::optional<std::size_t> ColumnIndex(std::string_view name) const {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string key = ascii ? std::string() : platform::LowerCase(name);
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (ascii ? platform::EqualsAsciiNoCase(keys[i], name) : keys[i] == key) return i;
    return std::nullopt;
  }
};

namespace {

}  // namespace

// The rows of the embedded engine: the statement prepared and its values bound by SOCI, then stepped here and each
// column read straight from it, by the column's declared type (an expression, a count or a sum, has none: each of
// its values keeps the type the engine gave it). Whole numbers are read in 64 bits; a column declared DATE reads as a
// date and one of another date or time type as a date and time or a time of day, or as the text it holds when that
// is no date.
class LeitorSqlite : public Query::Leitor {
 public:
  using Leitor::Leitor;

  void Abre(Query::Cursor& cursor) override {
    sqlite_ = static_cast<soci::sqlite3_statement_backend*>(statement.get_backend())->stmt_;
    soci::details::statement_backend* backend = statement.get_backend();
    auto count = static_cast<std::size_t>(backend->prepare_for_describe());
    kinds_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      soci::data_type type;
      std::string name;
      backend->describe_column(static_cast<int>(i + 1), type, name);
      cursor.AddColumn(std::move(name));
      kinds_[i] = KindOf(type);
      const char* declared = sqlite_api::sqlite3_column_decltype(sqlite_, static_cast<int>(i));
      if (declared == nullptr)
        kinds_[i] = ColumnKind::Expression;
      else if (platform::AsciiLower(declared) == "date")
        kinds_[i] = ColumnKind::Day;
    }
    statement.define_and_bind();
    statement.execute(false);  // binds the values; with nothing to read into, SOCI steps no row
  }

  bool Proxima(std::vector<Value>& linha) override {
    if (!Avanca()) return false;
    linha.resize(kinds_.size());
    for (std::size_t i = 0; i < kinds_.size(); ++i) linha[i] = Valor(i);
    return true;
  }

  // Steps to the next row; an error comes out as SOCI reports the engine's.
  bool Avanca() {
    const int rc = sqlite_api::sqlite3_step(sqlite_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw soci::sqlite3_soci_error(
        std::string("sqlite3_statement_backend::loadOne: ") + sqlite_api::sqlite3_errmsg(sqlite_api::sqlite3_db_handle(sqlite_)),
        rc);
  }

  Value Valor(std::size_t i) const {
    const int coluna = static_cast<int>(i);
    const int tipo = sqlite_api::sqlite3_column_type(sqlite_, coluna);
    if (tipo == SQLITE_NULL) return Null{};
    switch (kinds_[i]) {
      case ColumnKind::Integer: return static_cast<std::int64_t>(sqlite_api::sqlite3_column_int64(sqlite_, coluna));
      case ColumnKind::Floating: return sqlite_api::sqlite3_column_double(sqlite_, coluna);
      case ColumnKind::Day: return DayFromText(Texto(i));
      case ColumnKind::Moment: return MomentFromText(Texto(i));
      case ColumnKind::Expression:
        if (tipo == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite_api::sqlite3_column_int64(sqlite_, coluna));
        if (tipo == SQLITE_FLOAT) return sqlite_api::sqlite3_column_double(sqlite_, coluna);
        break;
      case ColumnKind::Text: break;
    }
    return std::string(Texto(i));
  }

  // Reads without a Value, where the statement holds what the Value's read would give; empty otherwise.
  // A text column's text, a whole number's digits (std::to_string's), or a date written into `room`.
  std::optional<std::string_view> TextoDireto(std::size_t i, std::string& room) const {
    const int tipo = sqlite_api::sqlite3_column_type(sqlite_, static_cast<int>(i));
    const bool texto = kinds_[i] == ColumnKind::Text || (kinds_[i] == ColumnKind::Expression && tipo != SQLITE_FLOAT);
    const bool inteiro = kinds_[i] == ColumnKind::Integer && tipo == SQLITE_INTEGER;
    if (tipo == SQLITE_NULL) return std::string_view();
    if (texto || inteiro) return Texto(i);
    if (const std::optional<Date> data = DataDireta(i)) {
      room.clear();
      data->AnexaBrasileira(room);
      return room;
    }
    return std::nullopt;
  }
  // A money column held as a number.
  std::optional<Currency> MoedaDireta(std::size_t i) const {
    const int coluna = static_cast<int>(i);
    const int tipo = sqlite_api::sqlite3_column_type(sqlite_, coluna);
    if (tipo == SQLITE_NULL) return Currency();
    if (kinds_[i] == ColumnKind::Floating) {
      const double valor = sqlite_api::sqlite3_column_double(sqlite_, coluna);
      if (std::isfinite(valor)) return Currency::FromDouble(valor);
    }
    if (kinds_[i] == ColumnKind::Integer) return Currency::FromInteger(sqlite_api::sqlite3_column_int64(sqlite_, coluna));
    return std::nullopt;
  }
  // A date column holding a date.
  std::optional<Date> DataDireta(std::size_t i) const {
    const int tipo = sqlite_api::sqlite3_column_type(sqlite_, static_cast<int>(i));
    if (tipo == SQLITE_NULL) return Date();
    if (kinds_[i] != ColumnKind::Day && kinds_[i] != ColumnKind::Moment) return std::nullopt;
    const std::string_view texto = Texto(i);
    if (kinds_[i] == ColumnKind::Moment && texto.size() != 10) return std::nullopt;
    return Date::FromIso(texto);
  }

 private:
  std::string_view Texto(std::size_t i) const {
    const int coluna = static_cast<int>(i);
    const auto* texto = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(sqlite_, coluna));
    if (texto == nullptr) return {};
    return {texto, static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(sqlite_, coluna))};
  }

  sqlite_api::sqlite3_stmt* sqlite_ = nullptr;
  std::vector<ColumnKind> kinds_;
};

const Value& Query::Cursor::ValueAt(std::size_t i) {
  if (direto == nullptr) return CurrentRow()[i];
  if (!lido[i]) {
    rows.front()[i] = direto->Valor(i);
    lido[i] = 1;
  }
  return rows.front()[i];
}

bool Query::Cursor::Avanca() {
  if (direto == nullptr) return leitor && leitor->Proxima(rows.front());
  if (direto->Avanca()) {
    std::fill(lido.begin(), lido.end(), 0);
    return true;
  }
  // The cursor stays on the last row: what was read of it stays, the rest reads as null.
  for (std::size_t i = 0; i < lido.size(); ++i)
    if (!lido[i]) rows.front()[i] = Null{};
  std::fill(lido.begin(), lido.end(), 1);
  return false;
}

namespace {

// The rows with SQLGetData, each column as its SQL type says.
class LeitorOdbc : public Query::Leitor {
 public:
  using Leitor::Leitor;

  void Abre(Query::Cursor& cursor) override {
    statement.define_and_bind();
    statement.execute(false);
    handle_ = static_cast<soci::odbc_statement_backend*>(statement.get_backend())->hstmt_;
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(handle_, &count)))
      odbc::ThrowOdbcError(SQL_HANDLE_STMT, handle_, "SQLNumResultCols");
    for (SQLUSMALLINT column = 1; column <= count; ++column) {
      SQLCHAR name[256] = {};
      SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(
              SQLDescribeCol(handle_, column, name, sizeof name, &nameLength, &type, &size, &decimals, &nullable)))
        odbc::ThrowOdbcError(SQL_HANDLE_STMT, handle_, "SQLDescribeCol");
      cursor.AddColumn(reinterpret_cast<const char*>(name));
      readings_.push_back(odbc::LeituraDoTipo(type));
    }
  }

  bool Proxima(std::vector<Value>& linha) override {
    if (readings_.empty()) return false;
    const SQLRETURN rc = SQLFetch(handle_);
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) odbc::ThrowOdbcError(SQL_HANDLE_STMT, handle_, "SQLFetch");
    odbc::FonteComando source(handle_);
    linha.resize(readings_.size());
    for (std::size_t i = 0; i < readings_.size(); ++i)
      linha[i] = odbc::LeValor(source, static_cast<SQLUSMALLINT>(i + 1), readings_[i]);
    return true;
  }

 private:
  SQLHSTMT handle_ = nullptr;
  std::vector<odbc::Leitura> readings_;
};

}  // namespace

std::string ToPositional(std::string_view sql, std::vector<std::string>& names,
                         const std::function<std::string(const std::string&)>& marker) {
  names.clear();
  return RewriteCode(sql, [&](std::string_view code, std::size_t pos, std::string& out) {
    const std::size_t end = MarkerEnd(code, pos);
    if (end == pos) {
      out += code[pos];
      return pos + 1;
    }
    names.push_back(platform::LowerCase(code.substr(pos + 1, end - pos - 1)));
    out += marker ? marker(names.back()) : std::string_view("?");
    return end;
  });
}

Query::Query(Conexao& conexao, std::string name) : conexao_(conexao), name_(std::move(name)) {}

Query::~Query() { Close(); }

void SetStatementObserver(StatementObserver observer) { observador = observer; }
void SetResultObserver(ResultObserver observer) { observadorResultado = observer; }

void Query::SetSQL(std::string sql) {
  Close();
  sql_ = std::move(sql);
  params_.clear();
  rotulos_.clear();
}

void Query::AddSQL(std::string_view line) {
  Close();
  if (!sql_.empty() && sql_.back() != '\n') sql_ += '\n';
  sql_.append(line);
  sql_ += '\n';
}

void Query::Param(std::string_view name, Value value) {
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  params_.insert_or_assign(platform::LowerCase(name), std::move(value));
}

void Query::ClearParams() { params_.clear(); }

void Query::Rotulo(std::string_view name, std::string rotulo) {
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  rotulos_.insert_or_assign(platform::LowerCase(name), std::move(rotulo));
}

void Query::Executa(const std::function<void()>& passo) {
  conexao_.Protegido([&] {
    try {
      passo();
    } catch (const soci::odbc_soci_error& erro) {
      if (!TextoTruncado(reinterpret_cast<const char*>(erro.odbc_error_code()), erro.native_error_code())) throw;
      throw RecusaDoServidor(sql_, params_, rotulos_, erro.get_error_message());
    }
  });
}

std::unique_ptr<Query::Leitor> Query::AbreLeitor(Cursor& cursor) {
  ConfereConexaoLivre();
  soci::session& session = conexao_.Session();
  std::unique_ptr<Leitor> leitor;
  if (conexao_.native_)
    leitor = std::make_unique<LeitorSqlite>(session);
  else
    leitor = std::make_unique<LeitorOdbc>(session);
  Prepare(leitor->statement, leitor->bindings, sql_, params_, conexao_.GetDialect(), !conexao_.native_,
          conexao_.Tamanhos(), rotulos_);
  leitor->Abre(cursor);
  return leitor;
}

// The whole result is read here and its statement freed, so no result of the connection is ever left half read
// while another statement runs (SQL Server refuses that on a connection without several active result sets).
void Query::Open() {
  Executa([&] {
    Close();
    if (BeforeOpen) BeforeOpen(*this);
    auto cursor = std::make_unique<Cursor>();
    {
      const std::unique_ptr<Leitor> leitor = AbreLeitor(*cursor);
      for (std::vector<Value> linha; leitor->Proxima(linha); linha.clear()) cursor->rows.push_back(std::move(linha));
    }
    cursor->eof = cursor->rows.empty();
    if (observadorResultado) observadorResultado(sql_, cursor->rows.size());
    cursor_ = std::move(cursor);
    if (AfterOpen) AfterOpen(*this);
  });
}

void Query::OpenForwardOnly() {
  Executa([&] {
    Close();
    if (BeforeOpen) BeforeOpen(*this);
    auto cursor = std::make_unique<Cursor>();
    cursor->streaming = true;
    cursor->leitor = AbreLeitor(*cursor);
    cursor_ = std::move(cursor);
    conexao_.leituraEmCurso_ = this;
    Cursor& c = *cursor_;
    c.rows.emplace_back(c.names.size(), Value(Null{}));
    if (conexao_.native_) {
      c.direto = static_cast<LeitorSqlite*>(c.leitor.get());
      c.lido.assign(c.names.size(), 0);
    }
    c.eof = !c.Avanca();
    if (c.eof) {
      c.rows.clear();
      EncerraLeitura();
    } else {
      c.lidas = 1;
    }
    if (AfterOpen) AfterOpen(*this);
  });
}

void Query::EncerraLeitura() {
  if (!cursor_ || !cursor_->leitor) return;
  cursor_->direto = nullptr;
  cursor_->leitor.reset();
  if (conexao_.leituraEmCurso_ == this) conexao_.leituraEmCurso_ = nullptr;
  if (observadorResultado) observadorResultado(sql_, cursor_->lidas);
}

bool Query::Streaming() const { return cursor_ && cursor_->streaming; }

void Query::ExecSQL() {
  Executa([&] {
    Close();
    ConfereConexaoLivre();
    Bindings bindings;
    soci::statement statement(conexao_.Session());
    Prepare(statement, bindings, sql_, params_, conexao_.GetDialect(), !conexao_.native_, conexao_.Tamanhos(),
            rotulos_);
    statement.define_and_bind();
    statement.execute(true);
    rowsAffected_ = statement.get_affected_rows();
  });
}

std::int64_t Query::ExecInsert() {
  std::int64_t novaChave = 0;
  Executa([&] {
    soci::session& session = conexao_.Session();
    long long key = 0;
    if (conexao_.GetDialect() == Dialect::SQLite) {
      ExecSQL();
      session << "select last_insert_rowid()", soci::into(key);
      novaChave = key;
      return;
    }
    // SCOPE_IDENTITY() only sees an insert of its own batch. NOCOUNT keeps the insert's count from
    // coming back as a result ahead of the key, and is switched off again whatever happens.
    Close();
    ConfereConexaoLivre();
    struct NoCountOff {
      Conexao& conexao;
      ~NoCountOff() {
        try {
          conexao.Lote("SET NOCOUNT OFF");
        } catch (const std::exception&) {
          // the connection is broken; the next statement reports it
        }
      }
    } restore{conexao_};
    Bindings bindings;
    soci::statement statement(session);
    Prepare(statement, bindings,
            "SET NOCOUNT ON;\n" + Trimmed(sql_) + "\n;SELECT CAST(SCOPE_IDENTITY() AS BIGINT), @@ROWCOUNT", params_,
            Dialect::SqlServer, true, conexao_.Tamanhos(), rotulos_);
    soci::indicator keyIndicator = soci::i_ok;
    long long rows = 0;
    statement.exchange(soci::into(key, keyIndicator));
    statement.exchange(soci::into(rows));
    statement.define_and_bind();
    statement.execute(true);
    rowsAffected_ = rows;
    if (keyIndicator == soci::i_null) throw std::runtime_error(name_ + ": the insert gave no new key");
    novaChave = key;
  });
  return novaChave;
}

bool Query::Active() const { return cursor_ != nullptr; }

void Query::Close() {
  EncerraLeitura();
  cursor_.reset();
}

bool Query::Eof() const { return !cursor_ || cursor_->eof; }

bool Query::IsEmpty() const { return cursor_ && cursor_->rows.empty(); }

void Query::First() {
  if (!cursor_) return;
  if (cursor_->lidas > 1) throw std::logic_error(name_ + ": the rows before the cursor were given up");
  cursor_->current = 0;
  cursor_->eof = cursor_->rows.empty();
}

// Past the last row the cursor stays on it with Eof set, as the platform's datasets do.
void Query::Next() {
  if (Eof()) return;
  Cursor& c = *cursor_;
  if (c.streaming) {
    bool proxima = false;
    if (c.leitor) Executa([&] { proxima = c.Avanca(); });
    if (proxima) {
      ++c.lidas;
      return;
    }
    c.eof = true;
    EncerraLeitura();
  } else if (c.current + 1 < c.rows.size()) {
    ++c.current;
  } else {
    c.eof = true;
  }
}

int Query::RecordCount() const {
  if (!cursor_) return 0;
  if (cursor_->streaming) throw std::logic_error(name_ + ": the count of a result read as the cursor moves");
  return static_cast<int>(cursor_->rows.size());
}

int Query::RecNo() const {
  if (!cursor_ || cursor_->rows.empty()) return 0;
  return static_cast<int>(cursor_->streaming ? cursor_->lidas : cursor_->current + 1);
}

void Query::ConfereConexaoLivre() const {
  if (conexao_.leituraEmCurso_ != nullptr)
    throw std::logic_error(name_ + ": a statement while " + conexao_.leituraEmCurso_->Name() + " is being read");
}

int Query::FieldCount() const { return cursor_ ? static_cast<int>(cursor_->names.size()) : 0; }

Field Query::FieldByName(std::string_view field) const { return Fields(FieldIndex(field)); }

int Query::FieldIndex(std::string_view field) const {
  std::optional<std::size_t> index = cursor_ ? cursor_->ColumnIndex(field) : std::nullopt;
  if (!index) throw std::runtime_error(name_ + ": Field '" + std::string(field) + "' not found");
  return static_cast<int>(*index);
}

Field Query::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw std::runtime_error(name_ + ": field index " + std::to_string(index) + " out of range");
  auto i = static_cast<std::size_t>(index);
  return Field(cursor_->names[i], &cursor_->ValueAt(i));
}

namespace {

// The reader of the result's current row when it reads column `index` straight from the statement.
LeitorSqlite* Direto(const Query::Cursor* cursor, int index) {
  const bool naLinha = cursor && index >= 0 && static_cast<std::size_t>(index) < cursor->names.size();
  return naLinha ? cursor->direto : nullptr;
}

}  // namespace

std::string_view Query::TextAt(int index) const {
  if (LeitorSqlite* direto = Direto(cursor_.get(), index))
    if (auto texto = direto->TextoDireto(static_cast<std::size_t>(index), cursor_->texto)) return *texto;
  std::string texto = Fields(index).AsString();  // throws without the column
  return cursor_->texto = std::move(texto);
}

Currency Query::CurrencyAt(int index) const {
  if (LeitorSqlite* direto = Direto(cursor_.get(), index))
    if (auto valor = direto->MoedaDireta(static_cast<std::size_t>(index))) return *valor;
  return Fields(index).AsCurrency();
}

Date Query::DateAt(int index) const {
  if (LeitorSqlite* direto = Direto(cursor_.get(), index))
    if (auto data = direto->DataDireta(static_cast<std::size_t>(index))) return *data;
  return Fields(index).AsDate();
}

bool Query::HasField(std::string_view field) const { return cursor_ && cursor_->ColumnIndex(field); }

bool FindsRow(Conexao& conexao, std::string_view sql, std::int64_t chave) {
  Query query(conexao, "FindsRow");
  query.SetSQL(std::string(sql));
  query.Param("pChave", chave);
  query.Open();
  return !query.IsEmpty();
}

bool HasSeveralRows(Query& query) {
  if (query.Eof()) return false;
  query.Next();
  const bool several = !query.Eof();
  query.First();
  return several;
}

bool IsPlainIdentifier(std::string_view name) {
  return !name.empty() && IsNameStart(name.front()) &&
         std::all_of(name.begin(), name.end(), [](char c) { return IsNameChar(c); });
}

namespace {

void RequirePlainIdentifier(std::string_view name) {
  if (!IsPlainIdentifier(name)) throw std::invalid_argument("Not a plain SQL name: '" + std::string(name) + "'");
}

// "a = :k0, b = :k1" style list of columns and their markers.
std::string Assignments(const std::vector<ColumnValue>& columns, std::string_view prefix, std::string_view glue) {
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i)
    text += (i ? std::string(glue) : "") + columns[i].column + " = :" + std::string(prefix) + std::to_string(i);
  return text;
}

void BindAll(Query& query, const std::vector<ColumnValue>& columns, std::string_view prefix) {
  for (std::size_t i = 0; i < columns.size(); ++i) query.Param(std::string(prefix) + std::to_string(i), columns[i].value);
}

}  // namespace

long long UpdateRow(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& keys,
                    const std::vector<ColumnValue>& values) {
  RequirePlainIdentifier(table);
  if (keys.empty()) throw std::invalid_argument("UpdateRow needs a key column");
  if (values.empty()) return 0;
  for (const auto& list : {&keys, &values})
    for (const ColumnValue& c : *list) RequirePlainIdentifier(c.column);
  Query update(conexao, "UpdateRow");
  update.SetSQL("UPDATE " + std::string(table) + " SET " + Assignments(values, "v", ", ") + " WHERE " +
                Assignments(keys, "k", " AND "));
  BindAll(update, keys, "k");
  BindAll(update, values, "v");
  update.ExecSQL();
  return update.RowsAffected();
}

long long UpdateOrInsert(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& keys,
                         const std::vector<ColumnValue>& values) {
  RequirePlainIdentifier(table);
  if (keys.empty()) throw std::invalid_argument("UpdateOrInsert needs a key column");
  for (const auto& list : {&keys, &values})
    for (const ColumnValue& c : *list) RequirePlainIdentifier(c.column);

  // With no other columns the key sets itself, which still counts the matching rows.
  bool keysOnly = values.empty();
  Query update(conexao, "UpdateOrInsert");
  update.SetSQL("UPDATE " + std::string(table) + " SET " + Assignments(keysOnly ? keys : values, keysOnly ? "k" : "v", ", ") +
                " WHERE " + Assignments(keys, "k", " AND "));
  BindAll(update, keys, "k");
  BindAll(update, values, "v");
  update.ExecSQL();
  if (update.RowsAffected() > 0) return update.RowsAffected();

  std::string columns, markers;
  auto add = [&](const std::vector<ColumnValue>& list, std::string_view prefix) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      columns += (columns.empty() ? "" : ", ") + list[i].column;
      markers += (markers.empty() ? ":" : ", :") + std::string(prefix) + std::to_string(i);
    }
  };
  add(keys, "k");
  add(values, "v");
  Query insert(conexao, "UpdateOrInsert");
  insert.SetSQL("INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + markers + ")");
  BindAll(insert, keys, "k");
  BindAll(insert, values, "v");
  insert.ExecSQL();
  return 0;
}

std::int64_t InsertRow(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& values) {
  RequirePlainIdentifier(table);
  if (values.empty()) throw std::invalid_argument("InsertRow needs a column");
  std::string columns, markers;
  for (std::size_t i = 0; i < values.size(); ++i) {
    RequirePlainIdentifier(values[i].column);
    columns += (i == 0 ? "" : ", ") + values[i].column;
    markers += (i == 0 ? ":v" : ", :v") + std::to_string(i);
  }
  Query insert(conexao, "InsertRow");
  insert.SetSQL("INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + markers + ")");
  BindAll(insert, values, "v");
  return insert.ExecInsert();
}

}  // namespace tarvex::db
