// The pages run in this process as the CGI program runs them, with the statements they make the engine run.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Paginas.h"
#include "web/Response.h"

namespace tarvex::bench {

// One statement as the engine ran it: its text with the bound values in place, the rows it returned and whether
// it ran to its end (a program may stop reading a result early).
struct Instrucao {
  std::string sql;
  long linhas = 0;
  bool terminou = false;
};

// A request of the page in this process, on the installation named by TARVEX_ROOT; `corpo` is the page's body
// filled in (Preenche).
web::Response ExecutaEmProcesso(const Pagina& pagina, const std::string& corpo);

// The same request, and every statement it ran on any connection it opened, in order.
web::Response Grava(const Pagina& pagina, const std::string& corpo, std::vector<Instrucao>& instrucoes);

// An open SQLite connection with the program's collation and functions, closed with it.
class BancoSqlite {
 public:
  BancoSqlite(const std::string& banco, int modo);  // modo: SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE
  ~BancoSqlite();
  BancoSqlite(const BancoSqlite&) = delete;
  BancoSqlite& operator=(const BancoSqlite&) = delete;
  sqlite3* operator*() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The time in milliseconds the engine alone takes to run `instrucoes` again on a fresh connection to `banco`, each
// statement prepared, stepped through the rows it returned and finalized. The connection's settings (PRAGMA) run
// first; the other statements run in one transaction that is rolled back, so the database is left as it was and a
// writing page's commit is not counted. `erros` gets the number of statements that failed, `primeiroErro` the
// first one's message.
double Reexecuta(const std::string& banco, const std::vector<Instrucao>& instrucoes, int& erros,
                 std::string& primeiroErro);

}  // namespace tarvex::bench
