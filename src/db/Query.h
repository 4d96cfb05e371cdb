// A query on the request's connection: SQL text with :pNome parameters, rows, typed fields.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Conexao.h"
#include "db/Value.h"

namespace tarvex::db {

// One column of the current row. Typed reads convert as the platform's fields do; a null reads as "",
// 0, zero money, the zero date or false. A value that does not convert throws std::runtime_error.
class Field {
 public:
  Field(std::string_view name, const Value* value) : name_(name), value_(value) {}
  std::string_view Name() const { return name_; }
  bool IsNull() const;
  const Value& Raw() const;
  std::string AsString() const;     // dates dd/mm/yyyy, floating values with a decimal comma
  int AsInteger() const;
  std::int64_t AsInt64() const;
  Currency AsCurrency() const;
  double AsFloat() const;
  Date AsDate() const;
  Time AsTime() const;
  DateTime AsDateTime() const;
  bool AsBoolean() const;

 private:
  friend class Query;
  std::string_view name_;  // the query's name of the column
  const Value* value_;     // points into the query's current row
};

// A date column's value to bind again: the date alone (a date-time would store a midnight time), null as null.
inline Value DataSemHora(const Field& campo) { return campo.IsNull() ? Value(Null{}) : Value(campo.AsDate()); }

class Query {
 public:
  Query(Conexao& conexao, std::string name);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  const std::string& Name() const { return name_; }
  Dialect GetDialect() const { return conexao_.GetDialect(); }
  // Replaces the SQL text and clears the parameters; closes an open result.
  void SetSQL(std::string sql);
  void AddSQL(std::string_view line);  // appends a line to the SQL text, on a line of its own
  const std::string& SQL() const { return sql_; }

  // Binds :name (without the colon, case-insensitive); a name may occur several times in the text.
  void Param(std::string_view name, Value value);
  void ClearParams();
  // The form's label of the text bound to :name, which names it when it is refused as longer than its column.
  void Rotulo(std::string_view name, std::string rotulo);

  // Runs a statement that returns rows and reads them all; the cursor then moves over them.
  void Open();
  // Runs a statement that returns rows and fetches each one as the cursor reaches it, holding the current row alone:
  // a long result read once, into the lines of a page. First() cannot go back and the count of rows is not known.
  // Until the cursor passes the last row or the query is closed, no other statement runs on the connection (SQL
  // Server's one active result): one that tries is a std::logic_error. Committing, rolling back or closing the
  // connection closes it first.
  void OpenForwardOnly();
  // Whether the open result is read as the cursor moves (OpenForwardOnly). On the embedded engine its current row
  // stays in the statement and a column is read when asked for; past the last row, the cursor stays on it with the
  // fields read of it through Field, the others null.
  bool Streaming() const;
  // Called before and after Open (trace hooks).
  std::function<void(Query&)> BeforeOpen, AfterOpen;
  // Runs a statement that returns no rows; the count of affected rows is kept.
  void ExecSQL();
  // Runs an insert and returns the key the engine gave the new row.
  std::int64_t ExecInsert();
  long long RowsAffected() const { return rowsAffected_; }

  bool Active() const;
  void Close();
  bool Eof() const;
  bool IsEmpty() const;  // open with no rows
  void First();
  void Next();
  // The number of rows of the result; a std::logic_error for a result read as the cursor moves.
  int RecordCount() const;
  int RecNo() const;  // 1-based position of the current row

  int FieldCount() const;
  // The field of the current row; throws std::runtime_error(name + ": Field '<campo>' not found").
  Field FieldByName(std::string_view field) const;
  // The position of a column of the open result, for Fields(int) over many rows; throws as FieldByName.
  int FieldIndex(std::string_view field) const;
  Field Fields(int index) const;
  bool HasField(std::string_view field) const;
  // Reads of the current row by column position (FieldIndex, resolved once before the rows), as Fields(index)'s
  // AsString, AsCurrency and AsDate give them, without a Field: on the embedded engine read as the cursor moves,
  // straight from the statement where it holds the value so. The text is a view valid until the cursor moves.
  std::string_view TextAt(int index) const;
  Currency CurrencyAt(int index) const;
  Date DateAt(int index) const;

  // An open result, and what reads the rows of one; defined where they are read.
  struct Cursor;
  class Leitor;

 private:
  // Runs a step of the statement on the connection (Conexao::Protegido); a text the server finds longer than its
  // column is refused as db::TextoForaDaColuna.
  void Executa(const std::function<void()>& passo);
  // Prepares and executes the statement and returns what reads its rows, the columns added to `cursor`.
  std::unique_ptr<Leitor> AbreLeitor(Cursor& cursor);
  // Ends the reading of a result read as the cursor moves; its statement is freed and the connection free again.
  void EncerraLeitura();
  // Throws std::logic_error while another query's result is read as its cursor moves.
  void ConfereConexaoLivre() const;

  Conexao& conexao_;
  std::string name_;
  std::string sql_;
  std::map<std::string, Value, std::less<>> params_;  // keyed by lower-cased name
  std::map<std::string, std::string, std::less<>> rotulos_;  // the same
  std::unique_ptr<Cursor> cursor_;
  long long rowsAffected_ = 0;
};

// Insert-or-update of one row by its key columns: an update, then an insert when no row matched.
// Returns the rows the update touched (0 when it inserted). Table and column names come from constants.
struct ColumnValue {
  std::string column;
  Value value;
};
long long UpdateOrInsert(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& keys,
                         const std::vector<ColumnValue>& values);
// "UPDATE table SET c1 = :v0, ... WHERE k1 = :k0 AND ..." with the values bound; returns the rows it touched.
// Table and column names come from constants or a fixed list; nothing to set touches nothing.
long long UpdateRow(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& keys,
                    const std::vector<ColumnValue>& values);

// Whether the open result has more than one row; the query is left on its first row.
bool HasSeveralRows(Query& query);
// Whether the select `sql` (text from constants, with the one marker :pChave) finds a row for `chave`.
bool FindsRow(Conexao& conexao, std::string_view sql, std::int64_t chave);
// "INSERT INTO table (c1, ...) VALUES (:v0, ...)" with the values bound; returns the new row's key. Table and
// column names come from constants.
std::int64_t InsertRow(Conexao& conexao, std::string_view table, const std::vector<ColumnValue>& values);

// Test hook, unset in production: when set, receives the text of every statement as the program wrote it,
// before the parameters become markers and before the SQLite function renaming.
using StatementObserver = void (*)(std::string_view sql);
void SetStatementObserver(StatementObserver observer);

// Test hook, unset in production: when set, told the text and the number of rows of every result a query read.
using ResultObserver = void (*)(std::string_view sql, std::size_t rows);
void SetResultObserver(ResultObserver observer);

// True for a table or column name made only of letters, digits and "_", not starting with a digit.
bool IsPlainIdentifier(std::string_view name);

// Rewrites :name parameters to positional "?" markers, skipping quoted text and comments; `names` gets
// the lower-cased name of each marker in order (repeats included). `marker`, when given, gives the text of
// each marker from its lower-cased name (one "?" in it).
std::string ToPositional(std::string_view sql, std::vector<std::string>& names,
                         const std::function<std::string(const std::string&)>& marker = {});

}  // namespace tarvex::db
