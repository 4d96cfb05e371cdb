// The one database connection of a request: engine choice, transaction, commit and rollback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace tarvex::db {

class Query;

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
  // Closes the open results of its queries and rolls back an open transaction first; never throws.
  void Close();

  // On SQLite the transaction is begun IMMEDIATE, so concurrent writers queue on the busy timeout.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }
  // Runs `chamada` with no lock held: inside a transaction, what was written so far is committed first and a
  // new transaction begins after the call, whether it returned or threw. The one way a request waits on
  // something outside the database (a network service, SMTP, another program).
  void ForaDaTransacao(const std::function<void()>& chamada);

  Dialect GetDialect() const { return dialect_; }
  // The SOCI session; throws std::runtime_error("Conexão não aberta") when not connected.
  soci::session& Session();

 private:
  friend class Query;
  // Queries with an open result register here, so closing the connection closes them first: an ODBC
  // connection cannot be closed while a statement of it is still open.
  void Registra(Query* query);
  void Desregistra(Query* query);

  std::vector<Query*> abertas_;
  std::unique_ptr<soci::session> session_;
  Dialect dialect_ = Dialect::SQLite;
  bool native_ = false;  // true: the embedded engine through its own backend, false: ODBC
  bool inTransaction_ = false;
};

}  // namespace tarvex::db
