// A throw-away installation for request tests: TARVEX_ROOT with settings files and a SQLite database
// made from schema/, and requests run in-process through a fresh module. With TARVEX_TESTE_ODBC naming an
// SQLite ODBC driver, the program reaches the same database file through ODBC instead of its embedded engine.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "web/Request.h"
#include "web/Response.h"

namespace tarvex::test {

// Every row of every table, as text: two equal dumps mean nothing was written.
// Columns named in `ignoradas` ("Tabela.Coluna", as the catalogue spells them) are left out, and the tables named
// "Tabela.*" as a whole.
std::string ConteudoBanco(const std::filesystem::path& arquivo, const std::vector<std::string>& ignoradas = {});
// Whether TARVEX_TESTE_TAMANHOS is set: the databases made for tests then refuse, as SQL Server does, a text longer
// than its column and a number past its INT, SMALLINT or MONEY column.
bool TamanhosImpostos();
// Runs every schema/sqlite/*.sql file, in name order, and then `extraSql` on the database file; with
// TamanhosImpostos(), the column sizes and ranges are enforced before `extraSql` runs.
void CriaBanco(const std::filesystem::path& arquivo, const std::string& extraSql = {});
// Drops a column of a database file, with the triggers that enforce its size or range.
void ApagaColuna(const std::filesystem::path& arquivo, const std::string& tabela, const std::string& coluna);
// The demo data: every schema/demo/*.sql file, in name order, as one text.
std::string DadosDemo();
// Runs SQL on a database file (several statements allowed).
void ExecutaSql(const std::filesystem::path& arquivo, const std::string& sql);
// A page's text without the moments it carries (its guard's milliseconds, the times of day it shows), so two
// answers of one request compare.
std::string SemHoras(const std::string& pagina);
// The first column of the first row of a query, as text ("" when there is no row).
std::string ConsultaValor(const std::filesystem::path& arquivo, const std::string& sql);

// Sets an environment variable for the object's life, then restores what it was (or unsets it).
class VariavelAmbiente {
 public:
  VariavelAmbiente(std::string nome, const std::string& valor);
  ~VariavelAmbiente();
  VariavelAmbiente(const VariavelAmbiente&) = delete;
  VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

 private:
  std::string nome_;
  std::optional<std::string> anterior_;
};

// The ODBC driver named by TARVEX_TESTE_ODBC, or "" when request tests use the embedded engine.
std::string DriverOdbcTeste();

class InstalacaoTeste {
 public:
  // Program folder, tarvex.ini with a login and the database file, quorin.ini naming a LocalDB server (through
  // ODBC: a server, with the database file as its database) and the database made from schema/.
  InstalacaoTeste();

  const std::filesystem::path& Raiz() const { return dir_.Path(); }
  std::filesystem::path Programa() const { return Raiz() / "tarvex"; }
  std::filesystem::path Banco() const { return Raiz() / "tarvex" / "tarvex.db"; }
  std::filesystem::path IniTarvex() const { return Programa() / "tarvex.ini"; }
  std::filesystem::path IniQuorin() const { return Raiz() / "ProgramData" / "QUORIN" / "quorin.ini"; }

  void EscreveIniTarvex(const std::string& conteudo);
  void EscreveIniQuorin(const std::string& conteudo);

  using Campos = std::vector<std::pair<std::string, std::string>>;
  // A request as the web server would hand it over: POST with form fields, or GET with query fields.
  static web::Request Requisicao(const std::string& caminho, const Campos& campos = {}, bool post = true);
  // With `saida`, a page sent as it is written goes there (its headers first) and the answer is the rest of it.
  web::Response Executa(const web::Request& request, std::ostream* saida = nullptr) const;
  // A request run as the program runs it for the web server: whether its page was sent as it was written, the
  // headers sent then, its whole text (what was sent, then the rest) and the size of the rest.
  struct Enviada {
    bool aoEscrever = false;
    std::string cabecalhos, texto;
    std::size_t resto = 0;
  };
  Enviada ExecutaEnviando(const web::Request& request) const;
  web::Response Executa(const std::string& caminho, const Campos& campos = {}, bool post = true) const;

  // The environment the built program needs to run on this installation as CGI ("NAME='value' ..."), for a
  // command that starts it with `env -i`.
  std::string AmbienteCgi() const;

  // Logs a user in and returns the session token of the new session row ("" when the login failed).
  std::string Entra(const std::string& nome, const std::string& senha, const Campos& extras = {}) const;

  static std::string IniTarvexPadrao();
  std::string IniQuorinPadrao() const;

 private:
  TempDir dir_;
  VariavelAmbiente raiz_{"TARVEX_ROOT", dir_.Path().string()};
  std::optional<VariavelAmbiente> driverOdbc_;
};

}  // namespace tarvex::test
