// Test installations and SQLite fixtures.
#include "support/Instalacao.h"

#include <regex>
#include <sstream>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "core/TwMain.h"
#include "db/SqliteExtensions.h"
#include "db/TamanhoColunas.h"
#include "support/ParidadeSql.h"

namespace tarvex::test {
namespace {

// An open SQLite handle closed when it goes.
class Sqlite {
 public:
  // With the program's collation and functions, which the schema's indexes use.
  explicit Sqlite(const std::filesystem::path& arquivo) {
    // The extensions are registered before sqlite3_open, so the connection opened next has the
    // collation and functions the schema's indexes need.
    db::RegisterSqliteExtensionsForNewConnections();
    if (sqlite3_open(arquivo.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    sqlite3_busy_timeout(db_, 5000);  // a test's own write waits for a request's, as another writer would
  }
  // Each helper below opens its own connection and closes it when it returns, so no handle
  // outlives a call.
  ~Sqlite() { sqlite3_close(db_); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;
  sqlite3* Get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Encodes text as a form body: letters, digits and "-_.~" stay as they are, a space becomes '+',
// and any other byte becomes %XX in upper-case hex. For example, "a&b c" becomes "a%26b+c" ('&' is
// 0x26: 0x26>>4 is 2 and 0x26&15 is 6).
std::string UrlEncode(const std::string& texto) {
  std::string saida;
  const char* hex = "0123456789ABCDEF";
  // Reading each byte as unsigned char keeps bytes of 128 and above non-negative, both for isalnum
  // and for the shifts that index `hex`.
  for (unsigned char c : texto) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') saida += static_cast<char>(c);
    else if (c == ' ') saida += '+';
    else saida += {'%', hex[c >> 4], hex[c & 15]};
  }
  return saida;
}

// The start of the names of a column's size triggers, each followed by "_i" (insert) or "_u" (update).
std::string Minusculas(std::string texto) {
  // GatilhosDeFaixa uses this for case-insensitive searches of schema text.
  std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
  return texto;
}
std::string Maiusculas(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::toupper(c); });
  return texto;
}

// ApagaColuna builds the same name to drop these triggers, so the two must stay in step.
std::string GatilhoDeTamanho(const std::string& tabela, const std::string& coluna) {
  return "tamanho_" + tabela + "_" + coluna;
}

// Triggers that make the engine refuse what SQL Server refuses: a text longer than its column's declared size.
std::string GatilhosDeTamanho() {
  std::string sql;
  for (const db::TamanhoColuna& c : db::TamanhosColunas()) {
    const std::string tabela = c.tabela, coluna = c.coluna, nome = GatilhoDeTamanho(tabela, coluna);
    // A NULL length makes the WHEN false, so NULL always passes. For a column of size 14, a
    // 15-character text aborts with "texto maior que a coluna T.C (14)".
    const std::string corpo = " WHEN length(NEW." + coluna + ") > " + std::to_string(c.tamanho) +
                              " BEGIN SELECT RAISE(ABORT, 'texto maior que a coluna " + tabela + "." + coluna +
                              " (" + std::to_string(c.tamanho) + ")'); END;\n";
    sql += "CREATE TRIGGER " + nome + "_i BEFORE INSERT ON " + tabela + corpo;
    // UPDATE OF limits the trigger to updates that set this column.
    sql += "CREATE TRIGGER " + nome + "_u BEFORE UPDATE OF " + coluna + " ON " + tabela + corpo;
  }
  return sql;
}

// The name of a column's range triggers, each followed by "_i" (insert) or "_u" (update).
std::string GatilhoDeFaixa(const std::string& tabela, const std::string& coluna) {
  return "faixa_" + tabela + "_" + coluna;
}

// Triggers that make the engine refuse what SQL Server refuses: a number past its INT, SMALLINT or MONEY column,
// with SQL Server's words. The columns are those schema/sqlserver declares that the SQLite schema `sqlite` has.
std::string GatilhosDeFaixa(const std::string& sqlite) {
  struct Faixa {
    const char* tipo;
    const char* menor;
    const char* maior;
    const char* nome;
  };
  static const Faixa kFaixas[] = {{"INT", "-2147483648", "2147483647", "int"},
                                  {"SMALLINT", "-32768", "32767", "smallint"},
                                  {"MONEY", "-922337203685477.5808", "922337203685477.5807", "money"}};
  // `tabela` keeps the last CREATE TABLE seen, so each column line is credited to the table
  // declared above it.
  const std::regex tabelaRe(R"(CREATE TABLE (\w+))", std::regex::icase);
  // This matches an indented column line whose type is one of the three. For "  Qtd SMALLINT NOT
  // NULL,", m[1] is Qtd, m[2] is SMALLINT and m[3] is the rest of the line.
  const std::regex colunaRe(R"(^\s+(\w+)\s+(INT|SMALLINT|MONEY)\b(.*)$)", std::regex::icase);
  const std::string minusculo = Minusculas(sqlite);
  std::string sql, tabela;
  for (const auto& entrada :
       std::filesystem::directory_iterator(std::filesystem::path(TARVEX_SOURCE_DIR) / "schema" / "sqlserver")) {
    std::istringstream linhas(ReadFile(entrada.path()));
    for (std::string linha; std::getline(linhas, linha);) {
      std::smatch m;
      if (std::regex_search(linha, m, tabelaRe)) tabela = m[1];
      // Lines before any CREATE TABLE are skipped, and so are identity columns.
      if (tabela.empty() || !std::regex_match(linha, m, colunaRe) || Minusculas(m[3]).find("identity") != std::string::npos)
        continue;
      const std::string coluna = m[1];
      // The column is kept only when its name, in lower case and between spaces, appears anywhere
      // in the SQLite schema text. This is a text search, not tied to the table.
      if (minusculo.find(" " + Minusculas(coluna) + " ") == std::string::npos) continue;
      const std::string tipo = Maiusculas(m[2]);
      // The dereference cannot miss: colunaRe matches only the three type names, and Maiusculas
      // turns a case-insensitive match into the spelling kFaixas uses.
      const Faixa& f = *std::find_if(std::begin(kFaixas), std::end(kFaixas), [&](const Faixa& x) { return tipo == x.tipo; });
      const std::string nome = GatilhoDeFaixa(tabela, coluna);
      // Only integer and real values are compared, so text and NULL pass. For example, 32768 in a
      // SMALLINT column aborts with "Arithmetic overflow error converting to data type smallint:
      // T.C".
      const std::string corpo = " WHEN typeof(NEW." + coluna + ") IN ('integer','real') AND NEW." + coluna +
                                " NOT BETWEEN " + f.menor + " AND " + f.maior +
                                " BEGIN SELECT RAISE(ABORT, 'Arithmetic overflow error converting to data type " +
                                f.nome + ": " + tabela + "." + coluna + "'); END;\n";
      sql += "CREATE TRIGGER " + nome + "_i BEFORE INSERT ON " + tabela + corpo;
      sql += "CREATE TRIGGER " + nome + "_u BEFORE UPDATE OF " + coluna + " ON " + tabela + corpo;
    }
  }
  return sql;
}

}  // namespace

// Only whether the variable exists matters; any value, even an empty one, turns the checks on.
bool TamanhosImpostos() { return std::getenv("TARVEX_TESTE_TAMANHOS") != nullptr; }

void ExecutaSql(const std::filesystem::path& arquivo, const std::string& sql) {
  Sqlite db(arquivo);
  char* erro = nullptr;
  // sqlite3_exec runs the statements one after another and stops at the first failure; SQLite's
  // message is copied before it is freed and then thrown.
  if (sqlite3_exec(db.Get(), sql.c_str(), nullptr, nullptr, &erro) != SQLITE_OK) {
    std::string mensagem = erro ? erro : "sqlite3_exec failed";
    sqlite3_free(erro);
    throw std::runtime_error(mensagem);
  }
}

// The triggers are dropped first because SQLite refuses to drop a column that a trigger refers to.
// "if exists" lets this run when no triggers were made for the column.
void ApagaColuna(const std::filesystem::path& arquivo, const std::string& tabela, const std::string& coluna) {
  const std::string gatilho = "drop trigger if exists " + GatilhoDeTamanho(tabela, coluna);
  const std::string faixa = "drop trigger if exists " + GatilhoDeFaixa(tabela, coluna);
  ExecutaSql(arquivo, gatilho + "_i; " + gatilho + "_u; " + faixa + "_i; " + faixa + "_u; alter table " + tabela +
                          " drop column " + coluna);
}

// This returns "" both when there is no row and when the value is NULL. For example, max(Controle)
// on an empty table gives "".
std::string ConsultaValor(const std::filesystem::path& arquivo, const std::string& sql) {
  Sqlite db(arquivo);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.Get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db.Get()));
  std::string valor;
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    valor = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return valor;
}

std::string ConteudoBanco(const std::filesystem::path& arquivo, const std::vector<std::string>& ignoradas) {
  Sqlite db(arquivo);
  std::vector<std::string> tabelas;
  auto linhas = [&](const std::string& sql, auto porLinha) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.Get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db.Get()));
    while (sqlite3_step(stmt) == SQLITE_ROW) porLinha(stmt);
    sqlite3_finalize(stmt);
  };
  // Tables are taken in name order, so two dumps of equal data give equal text.
  linhas("select name from sqlite_master where type='table' order by name", [&](sqlite3_stmt* stmt) {
    tabelas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  });
  std::string conteudo;
  for (const std::string& tabela : tabelas) {
    // Names are compared exactly as written, so an entry must match the catalogue's spelling and
    // case.
    if (std::find(ignoradas.begin(), ignoradas.end(), tabela + ".*") != ignoradas.end()) continue;
    conteudo += "[" + tabela + "]\n";
    linhas("select * from \"" + tabela + "\"", [&](sqlite3_stmt* stmt) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const std::string coluna = tabela + "." + sqlite3_column_name(stmt, i);
        if (std::find(ignoradas.begin(), ignoradas.end(), coluna) != ignoradas.end()) continue;
        const unsigned char* texto = sqlite3_column_text(stmt, i);
        // Each value is followed by '|' and NULL is written as "NULL": the row (1, NULL, 'x')
        // becomes "1|NULL|x|".
        conteudo += (texto ? reinterpret_cast<const char*>(texto) : "NULL") + std::string("|");
      }
      conteudo += "\n";
    });
  }
  return conteudo;
}

void CriaBanco(const std::filesystem::path& arquivo, const std::string& extraSql) {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& entrada : std::filesystem::directory_iterator(std::filesystem::path(TARVEX_SOURCE_DIR) / "schema" / "sqlite"))
    if (entrada.path().extension() == ".sql") arquivos.push_back(entrada.path());
  // The files are sorted because directory_iterator gives no order, and later scripts can depend
  // on earlier ones.
  std::sort(arquivos.begin(), arquivos.end());
  // One transaction for the whole schema: a throw-away database needs no sync per statement.
  std::string sql = "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; BEGIN;\n";
  std::string esquema;
  for (const auto& script : arquivos) esquema += ReadFile(script) + "\n";
  sql += esquema;
  // The triggers come after the whole schema, so the tables they name already exist. The range
  // triggers search the same schema text.
  if (TamanhosImpostos()) sql += GatilhosDeTamanho() + GatilhosDeFaixa(esquema);
  // `extraSql` runs inside the same transaction after the triggers. If a statement fails,
  // sqlite3_exec stops and ExecutaSql throws before COMMIT runs.
  ExecutaSql(arquivo, sql + extraSql + "\nCOMMIT;");
}

std::string DadosDemo() {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TARVEX_SOURCE_DIR) / "schema" / "demo"))
    if (e.path().extension() == ".sql") arquivos.push_back(e.path());
  // The demo scripts are sorted for the same reason as the schema scripts.
  std::sort(arquivos.begin(), arquivos.end());
  std::string sql;
  for (const auto& arquivo : arquivos) sql += ReadFile(arquivo) + "\n";
  return sql;
}

VariavelAmbiente::VariavelAmbiente(std::string nome, const std::string& valor) : nome_(std::move(nome)) {
  // The earlier value is saved only when the variable was set, so the destructor knows whether to
  // restore it or unset it.
  if (const char* anterior = std::getenv(nome_.c_str())) anterior_ = anterior;
  setenv(nome_.c_str(), valor.c_str(), 1);
}

VariavelAmbiente::~VariavelAmbiente() {
  if (anterior_) setenv(nome_.c_str(), anterior_->c_str(), 1);
  else unsetenv(nome_.c_str());
}

std::string DriverOdbcTeste() {
  const char* driver = std::getenv("TARVEX_TESTE_ODBC");
  return driver ? driver : "";
}

// raiz_ has already set TARVEX_ROOT before this body runs. driverOdbc_ must be set before
// IniQuorinPadrao, which reads it, and the directories must exist before the ini files are
// written.
InstalacaoTeste::InstalacaoTeste() {
  if (const std::string driver = DriverOdbcTeste(); !driver.empty()) driverOdbc_.emplace("TARVEX_ODBC_DRIVER", driver);
  std::filesystem::create_directories(Programa());
  EscreveIniTarvex(IniTarvexPadrao());
  EscreveIniQuorin(IniQuorinPadrao());
  CriaBanco(Banco());
}

std::string InstalacaoTeste::IniTarvexPadrao() {
  return "[Geral]\r\nEmpresa=Loja Teste\r\nEmail=loja@example.com\r\n"
         "[SQL Server]\r\nUsuario=sa\r\nSenha=segredo\r\nDBFileName=c:\\tarvex\\tarvex.db\r\n";
}

// Any server but LocalDB goes through ODBC; the SQLite driver takes the database file as the database.
std::string InstalacaoTeste::IniQuorinPadrao() const {
  // Over ODBC, the Banco entry holds the database file's own path.
  if (driverOdbc_) return "[SQL Server]\r\nServidor=odbc-sqlite\r\nBanco=" + Banco().string() + "\r\n";
  return "[SQL Server]\r\nServidor=(localdb)\\MSSQLLocalDB\r\nBanco=ZUN\r\n";
}

void InstalacaoTeste::EscreveIniTarvex(const std::string& conteudo) { WriteFile(IniTarvex(), conteudo); }
void InstalacaoTeste::EscreveIniQuorin(const std::string& conteudo) { WriteFile(IniQuorin(), conteudo); }

// Each field goes both into the encoded text and into the parsed fields. For example, {{"NOME", "a
// b"}} gives the text "NOME=a+b".
web::Request InstalacaoTeste::Requisicao(const std::string& caminho, const Campos& campos, bool post) {
  web::Request request;
  request.method = post ? "POST" : "GET";
  request.pathInfo = caminho;
  request.scriptName = "/cgi-bin/tarvex";
  request.host = "localhost";
  request.remoteAddr = "127.0.0.1";
  request.userAgent = "Mozilla/5.0 (X11; Linux x86_64)";
  std::string texto;
  for (const auto& [nome, valor] : campos) {
    if (!texto.empty()) texto += "&";
    texto += UrlEncode(nome) + "=" + UrlEncode(valor);
    (post ? request.contentFields : request.queryFields).Add(nome, valor);
  }
  if (post) {
    request.contentType = "application/x-www-form-urlencoded";
    request.content = texto;
  } else {
    request.queryString = texto;
  }
  return request;
}

web::Response InstalacaoTeste::Executa(const web::Request& request, std::ostream* saida) const {
  ColetaSql coleta;  // every statement a request prepares is checked for SQL Server when the process ends
  web::Response resposta = TwMain::Executar(request, Instalacao{"/usr/lib/cgi-bin/tarvex"}, saida);
  resposta.JoinPieces();
  return resposta;
}

std::string SemHoras(const std::string& pagina) {
  // Runs of 13 digits and hh:mm:ss times are replaced with "T", so "12:05:33" becomes "T".
  static const std::regex momento("[0-9]{13}|[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(pagina, momento, "T");
}

InstalacaoTeste::Enviada InstalacaoTeste::ExecutaEnviando(const web::Request& request) const {
  std::ostringstream saida;
  const web::Response resto = Executa(request, &saida);
  Enviada enviada;
  enviada.aoEscrever = resto.headersSent;
  enviada.resto = resto.ContentSize();
  std::string texto = saida.str();
  const std::size_t corpo = texto.find("\r\n\r\n");
  // Headers are split off at the first blank line, and only when the response says they were sent.
  if (resto.headersSent && corpo != std::string::npos) {
    enviada.cabecalhos = texto.substr(0, corpo);
    texto.erase(0, corpo + 4);
  }
  // The text is the part written while the request ran, followed by what was left in the response.
  enviada.texto = texto + resto.Text();
  return enviada;
}

std::string InstalacaoTeste::AmbienteCgi() const {
  std::string ambiente = "TARVEX_ROOT='" + Raiz().string() + "'";
  if (driverOdbc_) ambiente += " TARVEX_ODBC_DRIVER='" + DriverOdbcTeste() + "'";
  return ambiente;
}

std::string InstalacaoTeste::Entra(const std::string& nome, const std::string& senha, const Campos& extras) const {
  Campos campos = {{"NOME", nome}, {"SAZUN", senha}};
  campos.insert(campos.end(), extras.begin(), extras.end());
  // A login counts as successful only when the largest Controle in TabTARVEX changes. Reading it
  // before and after the request tells whether a session row was added.
  std::string antes = ConsultaValor(Banco(), "select max(Controle) from TabTARVEX");
  Executa("/logausuario", campos);
  std::string depois = ConsultaValor(Banco(), "select max(Controle) from TabTARVEX");
  // The token is the Validador of the row that now holds the largest Controle.
  return depois == antes ? "" : ConsultaValor(Banco(), "select Validador from TabTARVEX where Controle=" + depois);
}

web::Response InstalacaoTeste::Executa(const std::string& caminho, const Campos& campos, bool post) const {
  return Executa(Requisicao(caminho, campos, post));
}

}  // namespace tarvex::test
