// Statement collection through the db layer's test hooks, and the SQL Server parity check.
#include "support/ParidadeSql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "db/Dialeto.h"
#include "db/Query.h"

namespace tarvex::test {
namespace {

struct Token {
  std::string texto;  // words lower-cased
  bool palavra = false;
  std::size_t inicio = 0;  // where it begins in the text
};

bool InicioNome(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#'; }
bool ParteNome(char c) { return InicioNome(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$'; }

// Skips from the opening `aspas` to just past its closing one (a doubled one is part of the text).
std::size_t FimCitacao(std::string_view sql, std::size_t i, char fecha) {
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != fecha) continue;
    if (i + 1 < sql.size() && sql[i + 1] == fecha) ++i;
    else return i + 1;
  }
  return sql.size();
}

// The tokens outside quoted text and comments; quoting SQL Server does not read as SQLite does is reported.
std::vector<Token> Tokens(std::string_view sql, std::vector<std::string>& achados) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'') {
      tokens.push_back({"'", false, i});
      i = FimCitacao(sql, i, '\'');
    } else if (c == '`') {
      achados.push_back("backtick quoting");
      i = FimCitacao(sql, i, c);
    } else if (c == '"') {
      tokens.push_back({"\"", false, i});
      i = FimCitacao(sql, i, c);
    } else if (c == '[') {
      tokens.push_back({"[]", false, i});
      i = FimCitacao(sql, i, ']');
    } else if (sql.substr(i, 2) == "--") {
      i = std::min(sql.find('\n', i), sql.size());
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i);
      i = i == std::string_view::npos ? sql.size() : i + 2;
    } else if (c == ':' && i + 1 < sql.size() && InicioNome(sql[i + 1])) {
      std::size_t fim = i + 1;
      while (fim < sql.size() && ParteNome(sql[fim])) ++fim;
      tokens.push_back({":", false, i});
      i = fim;
    } else if (InicioNome(c) || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t fim = i;
      while (fim < sql.size() && (ParteNome(sql[fim]) || sql[fim] == '.')) ++fim;
      std::string palavra(sql.substr(i, fim - i));
      std::transform(palavra.begin(), palavra.end(), palavra.begin(),
                     [](unsigned char x) { return static_cast<char>(std::tolower(x)); });
      tokens.push_back({palavra, InicioNome(c), i});
      i = fim;
    } else {
      std::string_view dois = sql.substr(i, 2);
      bool duplo = dois == "||" || dois == "==" || dois == "<>" || dois == "!=" || dois == "<=" || dois == ">=";
      tokens.push_back({std::string(sql.substr(i, duplo ? 2 : 1)), false, i});
      i += duplo ? 2 : 1;
    }
  }
  return tokens;
}

bool Palavra(const std::vector<Token>& t, std::size_t i, std::string_view texto) {
  return i < t.size() && t[i].palavra && t[i].texto == texto;
}
bool Simbolo(const std::vector<Token>& t, std::size_t i, std::string_view texto) {
  return i < t.size() && !t[i].palavra && t[i].texto == texto;
}

// Whether an ORDER BY comes before token `i` in the same select (same depth of parentheses).
bool OrdemAntes(const std::vector<Token>& t, std::size_t i) {
  int profundidade = 0;
  for (std::size_t j = i; j-- > 0;) {
    if (Simbolo(t, j, ")")) ++profundidade;
    else if (Simbolo(t, j, "(") && profundidade-- == 0) return false;
    else if (profundidade == 0 && Palavra(t, j, "order") && Palavra(t, j + 1, "by")) return true;
  }
  return false;
}

// The "(" that encloses token `i` (t.size() at the statement's own level).
std::size_t Abertura(const std::vector<Token>& t, std::size_t i) {
  int profundidade = 0;
  for (std::size_t j = i; j-- > 0;) {
    if (Simbolo(t, j, ")")) ++profundidade;
    else if (Simbolo(t, j, "(") && profundidade-- == 0) return j;
  }
  return t.size();
}

// Whether the ORDER BY at token `i` orders a select in parentheses (a subquery or derived table) that neither
// limits its rows (TOP, OFFSET) nor builds text from them (FOR XML or JSON): SQL Server refuses that order.
bool OrdemSemLimite(const std::vector<Token>& t, std::size_t i) {
  const std::size_t abre = Abertura(t, i);
  std::size_t j = abre + 1;
  if (!Palavra(t, j++, "select")) return false;
  if (Palavra(t, j, "distinct") || Palavra(t, j, "all")) ++j;
  if (Palavra(t, j, "top")) return false;
  int profundidade = 0;
  for (j = i + 2; j < t.size(); ++j) {
    if (Simbolo(t, j, "(")) ++profundidade;
    else if (Simbolo(t, j, ")") && profundidade-- == 0) break;
    else if (profundidade == 0 && (Palavra(t, j, "offset") || Palavra(t, j, "for"))) return false;
  }
  return true;
}

// Whether the call whose "(" is token `i` has more than one argument.
bool VariosArgumentos(const std::vector<Token>& t, std::size_t i) {
  int profundidade = 0;
  for (std::size_t j = i; j < t.size(); ++j) {
    if (Simbolo(t, j, "(")) ++profundidade;
    else if (Simbolo(t, j, ")") && --profundidade == 0) return false;
    else if (profundidade == 1 && Simbolo(t, j, ",")) return true;
  }
  return false;
}

// Functions of SQLite that SQL Server lacks (the program writes isnull, len, getdate, substring ...).
constexpr std::string_view kFuncoesSqlite[] = {
    "ifnull", "substr", "instr", "strftime", "date", "datetime", "time", "julianday", "unixepoch", "printf",
    "group_concat", "length", "random", "typeof", "last_insert_rowid", "changes", "total_changes", "char_length",
    "zeroblob", "hex", "quote", "likelihood", "total"};

// Words that begin a construct SQL Server does not know.
constexpr std::string_view kPalavrasSqlite[] = {"limit", "returning", "glob", "regexp", "pragma", "autoincrement",
                                                "nocase", "true", "false", "notnull", "rowid"};

}  // namespace

std::vector<std::string> ConstrucoesSoSqlite(std::string_view sql) {
  std::vector<std::string> achados;
  const std::vector<Token> t = Tokens(sql, achados);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& x = t[i].texto;
    if (!t[i].palavra) {
      // A quoted name is an alias or follows or precedes a qualifier; elsewhere it is SQLite's string literal.
      const bool qualificado = (i > 0 && t[i - 1].texto.back() == '.') || Simbolo(t, i + 1, ".");
      if (x == "\"" && !(Palavra(t, i - 1, "as") || qualificado))
        achados.push_back("double-quoted string");
      if (x == "||") achados.push_back("|| concatenation");
      if (x == "==") achados.push_back("== comparison");
      continue;
    }
    const bool chamada = Simbolo(t, i + 1, "(");
    if (chamada && std::find(std::begin(kFuncoesSqlite), std::end(kFuncoesSqlite), x) != std::end(kFuncoesSqlite))
      achados.push_back(x + "(");
    if (std::find(std::begin(kPalavrasSqlite), std::end(kPalavrasSqlite), x) != std::end(kPalavrasSqlite))
      achados.push_back(x);
    if (x == "insert" && Palavra(t, i + 1, "or")) achados.push_back("insert or");
    if (x == "replace" && (i == 0 || Palavra(t, i + 1, "into"))) achados.push_back("replace into");
    if (x == "on" && Palavra(t, i + 1, "conflict")) achados.push_back("on conflict");
    if (x == "if" && Palavra(t, i + 1, "not") && Palavra(t, i + 2, "exists")) achados.push_back("if not exists");
    if (x == "add" && Palavra(t, i + 1, "column")) achados.push_back("add column");
    if (x == "isnull" && !chamada) achados.push_back("postfix isnull");
    if ((x == "max" || x == "min") && chamada && VariosArgumentos(t, i + 1)) achados.push_back(x + " of several values");
    if (x == "offset" && !OrdemAntes(t, i)) achados.push_back("offset without order by");
    if (x == "order" && Palavra(t, i + 1, "by") && OrdemSemLimite(t, i))
      achados.push_back("order by in a subquery without top or offset");
  }
  return achados;
}

std::vector<std::string> RespostasDiferentes(std::string_view sql) {
  std::vector<std::string> achados, recusas;  // what SQL Server refuses is ConstrucoesSoSqlite's
  const std::vector<Token> t = Tokens(sql, recusas);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (Palavra(t, i, "like") && !(Simbolo(t, i + 1, ":") && Palavra(t, i + 2, "collate") &&
                                   Palavra(t, i + 3, "latin1_general_ci_ai") && Palavra(t, i + 4, "escape")))
      achados.push_back("like without the accent-insensitive collation and escape");
  return achados;
}

namespace {

std::set<std::string>& Coletado() {
  static std::set<std::string> sql;
  return sql;
}

// The helpers' SQLite texts, each with its SQL Server form.
std::map<std::string, std::string>& TextosDialeto() {
  static std::map<std::string, std::string> textos;
  return textos;
}

void ObservaComando(std::string_view sql) { Coletado().emplace(sql); }
void ObservaDialeto(std::string_view sqlite, std::string_view sqlServer) {
  if (sqlite != sqlServer) TextosDialeto().emplace(sqlite, sqlServer);
}

// `sql` with its markers written as SQL Server names them ("@nome" for ":nome").
std::string MarcadoresSqlServer(std::string sql) {
  std::vector<std::string> ignorados;
  for (const Token& token : Tokens(sql, ignorados))
    if (token.texto == ":" && token.inicio + 1 < sql.size() && InicioNome(sql[token.inicio + 1]))
      sql[token.inicio] = '@';
  return sql;
}

// When TARVEX_TESTE_SQL_SERVER names a folder, the collected statements in their SQL Server form, markers
// written "@nome", each followed by a NUL, go to a file of it named after the process's test filter (a rerun
// replaces its own file), for the T-SQL grammar test.
void GravaFormasSqlServer() {
  const char* pasta = std::getenv("TARVEX_TESTE_SQL_SERVER");
  if (pasta == nullptr || *pasta == '\0' || Coletado().empty()) return;
  std::filesystem::create_directories(pasta);
  const std::size_t filtro = std::hash<std::string>{}(GTEST_FLAG_GET(filter));
  std::ofstream arquivo(std::filesystem::path(pasta) / (std::to_string(filtro) + ".sql"), std::ios::binary);
  for (const std::string& sql : Coletado()) arquivo << MarcadoresSqlServer(FormaSqlServer(sql)) << '\0';
  if (!arquivo.flush()) ADD_FAILURE() << "Could not write the statements to " << pasta;
}

// Every test process checks, at its end, what its requests prepared.
class VerificaParidade : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const std::string& problema : ProblemasParidade()) ADD_FAILURE() << problema;
    GravaFormasSqlServer();
  }
};

[[maybe_unused]] const auto* const kRegistro = ::testing::AddGlobalTestEnvironment(new VerificaParidade);

}  // namespace

std::string FormaSqlServer(std::string sql) {
  // Longest first: a page's ORDER BY and limit holds the limit's own text.
  std::vector<std::pair<std::string, std::string>> textos(TextosDialeto().begin(), TextosDialeto().end());
  std::sort(textos.begin(), textos.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [sqlite, sqlServer] : textos)
    for (std::size_t p = sql.find(sqlite); p != std::string::npos; p = sql.find(sqlite, p + sqlServer.size()))
      sql.replace(p, sqlite.size(), sqlServer);
  return sql;
}

const std::set<std::string>& SqlColetado() { return Coletado(); }

ColetaSql::ColetaSql() {
  db::SetStatementObserver(&ObservaComando);
  db::SetDialectTextObserver(&ObservaDialeto);
}

ColetaSql::~ColetaSql() {
  db::SetStatementObserver(nullptr);
  db::SetDialectTextObserver(nullptr);
}

std::vector<std::string> ProblemasParidade() {
  std::vector<std::string> problemas;
  for (const std::string& sql : Coletado()) {
    const std::string sqlServer = FormaSqlServer(sql);
    const std::pair<const char*, std::vector<std::string>> verificacoes[] = {
        {"SQL Server refuses", ConstrucoesSoSqlite(sqlServer)},
        {"SQL Server answers otherwise", RespostasDiferentes(sqlServer)}};
    for (const auto& [diagnostico, achados] : verificacoes) {
      if (achados.empty()) continue;
      std::string texto = diagnostico;
      for (const std::string& achado : achados) texto += " [" + achado + "]";
      problemas.push_back(texto + " in:\n" + sqlServer);
    }
  }
  return problemas;
}

}  // namespace tarvex::test
