// The one database connection of a request: engine choice, transaction, commit and rollback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/TamanhosBanco.h"
#include "db/Value.h"

namespace soci {
class session;
}

namespace tarvex::db {

class Query;

// How the engine ended the request's transaction, if it did: a lock not had in time (SQLite stayed busy past its
// timeout, or SQL Server's lock timeout ran out), a deadlock whose victim the server rolled back, the connection
// lost, or the connection lost once a commit was sent, its outcome unknown.
enum class Fim { Nenhum, Espera, Impasse, Perdida, Incerta };

// The request's transaction is over (Fim): the request answers the busy page, or the page of a lost connection.
class Ocupado : public std::runtime_error {
 public:
  explicit Ocupado(const std::string& mensagem, Fim fim = Fim::Espera) : std::runtime_error(mensagem), fim_(fim) {}
  Fim Motivo() const { return fim_; }

 private:
  Fim fim_;
};

// What an ODBC error means for the transaction: SQL Server's native errors for a lock wait that timed out (1222)
// and a deadlock victim (1205), and the SQLSTATE class of a connection failure ("08").
Fim FimOdbc(long nativeError, std::string_view sqlState);

// SQL Server 2012 (version 11) is the oldest server the program's statements run on (TRY_CAST, OFFSET/FETCH, LAG/LEAD).
constexpr int kVersaoMinimaSqlServer = 11;
// Whether a product version ("10.50.6000.34") is at least kVersaoMinimaSqlServer; a text without a number passes.
bool VersaoSuportada(std::string_view versao);

// The SQL dialect the server speaks; SQL texts that differ go through the named helpers of this layer.
enum class Dialect { SQLite, SqlServer };

class Conexao {
 public:
  Conexao();
  ~Conexao();
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // The embedded engine on a database file: WAL journal, busy timeout, and the collation, LIKE, UPPER,
  // LOWER and SQL Server functions registered. Throws std::runtime_error with the engine's message.
  void OpenSqlite(const std::string& path);
  // The same with another busy timeout: how long a writer waits for the lock before giving up.
  void OpenSqlite(const std::string& path, int busyTimeoutSeconds);
  static constexpr int kBusyTimeoutSeconds = 10;
  // An ODBC connection string ("DRIVER=...;SERVER=...;..."); the dialect is SQLite when the driver names
  // SQLite, SQL Server otherwise. Throws std::runtime_error with the driver's message.
  void OpenOdbc(const std::string& connectionString);
  bool Connected() const;
  // Rolls back an open transaction first; never throws.
  void Close();

  // On SQL Server, how long a statement waits for a lock before it fails with Ocupado: SET LOCK_TIMEOUT sent as a
  // plain batch (a SET inside a prepared statement ends with it), then @@LOCK_TIMEOUT read back once. Returns a
  // line for the error file when the server reports another wait than the one set; nothing on SQLite.
  std::optional<std::string> SetLockTimeout(int seconds);

  // On SQL Server, the server's product version ("11.0.7001.0"), read by one plain batch; nothing on SQLite.
  std::optional<std::string> VersaoServidor();

  // Runs `passo`, a step the request can do without (an index or a column added to an existing database), waiting
  // for a lock only kEsperaBreveMs (or the usual wait, when shorter) on SQL Server and on the embedded engine; the
  // usual wait holds again after it.
  // A lock not had in time fails the step as std::runtime_error with the engine's message, and does not mark the
  // connection busy, so the request goes on without the step.
  void EsperaBreve(const std::function<void()>& passo);
  static constexpr int kEsperaBreveMs = 1000;
  // Runs `passo`, a step the request's work does not depend on (the history line of a reading route), at the
  // usual lock wait; a lock not had in time fails it as std::runtime_error and does not mark the connection busy.
  // A deadlock or a lost connection ended the transaction on the server: it fails as Ocupado and stays.
  void Dispensavel(const std::function<void()>& passo);

  // On SQLite the transaction is begun IMMEDIATE, so concurrent writers queue on the busy timeout.
  void StartTransaction();
  // Throws Ocupado, sending nothing, once the transaction is over or the driver holds the connection lost
  // (Fim::Perdida); a connection lost with the commit sent leaves the connection Fim::Incerta and throws Ocupado.
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }
  // Runs `chamada` with no lock held: inside a transaction, what was written so far is committed first and a
  // new transaction begins after the call, whether it returned or threw. The one way a request waits on
  // something outside the database (a network service, SMTP, another program).
  void ForaDaTransacao(const std::function<void()>& chamada);
  // Runs `passo` in a transaction of its own, committed at once, waiting for a lock without end; a deadlock (or a
  // lock wait the server still ends) undoes it and runs it again, kTentativasInsiste times at most. Only a lost
  // connection drops it. For what records a call outside the database (the note of an e-mail sent): what is outside
  // already happened, and a later request must know it. Called with no transaction open (inside ForaDaTransacao).
  void Insiste(const std::function<void()>& passo);
  static constexpr int kTentativasInsiste = 5;
  // Whether the ODBC driver holds the connection lost; false on the embedded engine.
  bool Caida();

  // Runs a step on the engine. Its errors come out as std::runtime_error with the engine's message alone (SOCI adds
  // the statement's bound values, which may be passwords or session tokens); one that ends the transaction (Fim) as
  // Ocupado, which the connection remembers: from then on every step throws Ocupado at once, the engine untouched.
  void Protegido(const std::function<void()>& passo);
  // Whether the request's transaction is over, and how.
  bool Ocupada() const { return fim_ != Fim::Nenhum; }
  Fim FimTransacao() const { return fim_; }

  Dialect GetDialect() const { return dialect_; }
  // The sizes of the database's text columns that its statements are checked against; the schema's until set.
  const TamanhosBanco& Tamanhos() const { return tamanhos_; }
  void UsaTamanhos(TamanhosBanco tamanhos) { tamanhos_ = std::move(tamanhos); }
  // The SOCI session; throws std::runtime_error("Conexão não aberta") when not connected.
  soci::session& Session();

 private:
  friend class Query;

  // On an ODBC connection, `sql` as one plain batch, never prepared; the first column of its first row, if any.
  std::optional<Value> Lote(const std::string& sql);
  // How long a statement waits for a lock, in milliseconds (SQL Server's -1: without end).
  void DefineEspera(int milissegundos);
  // The usual wait again, after a step that set another; a failing connection is left to its next statement.
  void RestauraEspera() noexcept;

  std::unique_ptr<soci::session> session_;
  Dialect dialect_ = Dialect::SQLite;
  bool native_ = false;  // true: the embedded engine through its own backend, false: ODBC
  bool inTransaction_ = false;
  int esperaMs_ = -1;  // the usual lock wait: the busy timeout on SQLite, the lock timeout on SQL Server
  Fim fim_ = Fim::Nenhum;
  std::string motivo_;  // the engine's message of what ended the transaction
  TamanhosBanco tamanhos_;
  Query* leituraEmCurso_ = nullptr;  // the query whose result is read as its cursor moves
  // Closes the result read as its cursor moves, if any: the transaction or the connection ends without it.
  void FechaLeitura();
  // Marks the transaction over and throws it as Ocupado.
  [[noreturn]] void Termina(const std::string& mensagem, Fim fim);
};

// The transaction of a connection, begun and ended in one place: Inicia begins it, Commit or Rollback ends it, and
// the destructor rolls back one still open. It stands for whatever transaction the connection has open, so it stays
// in charge across a step out (ForaDaTransacao), which commits and begins again.
class Transacao {
 public:
  explicit Transacao(Conexao& conexao) : conexao_(conexao) {}
  ~Transacao();
  Transacao(const Transacao&) = delete;
  Transacao& operator=(const Transacao&) = delete;

  void Inicia() { conexao_.StartTransaction(); }
  bool Aberta() const { return conexao_.InTransaction(); }
  // Each ends the open transaction; with none open they do nothing.
  void Commit();
  void Rollback();

 private:
  Conexao& conexao_;
};

}  // namespace tarvex::db
