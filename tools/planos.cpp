// Prints the query plan of every statement each benchmark page runs, on an installation's SQLite database
// (the scale database: tarvex_bench --scale, or tools/gerar_escala.py on a demo installation). The pages run
// in-process as the CGI program runs them; each statement is taken as SQLite ran it, its values in place, and
// explained on a second connection. A full scan of a table (or of an index) of more than 10,000 rows is marked
// "<< scan", unless a row limit stops it or the statement asks for the whole table.
//
// Pages that record (a sale) write into the installation's database: explain them on a copy.
//
//   tarvex_planos --root DIR [--only TEXT]
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Gravacao.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvex;

constexpr long long kTabelaGrande = 10000;

std::string Minusculas(std::string texto) {
  for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return texto;
}

// The rows of the tables (by lower-case name), to tell a scan of a large table from a harmless one.
std::map<std::string, long long> Tamanhos(sqlite3* db) {
  std::map<std::string, long long> tamanhos;
  sqlite3_stmt* tabelas = nullptr;
  sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' and name not like 'sqlite%'", -1, &tabelas,
                     nullptr);
  while (sqlite3_step(tabelas) == SQLITE_ROW) {
    const std::string nome = reinterpret_cast<const char*>(sqlite3_column_text(tabelas, 0));
    sqlite3_stmt* conta = nullptr;
    sqlite3_prepare_v2(db, ("select count(*) from \"" + nome + "\"").c_str(), -1, &conta, nullptr);
    if (sqlite3_step(conta) == SQLITE_ROW) tamanhos[Minusculas(nome)] = sqlite3_column_int64(conta, 0);
    sqlite3_finalize(conta);
  }
  sqlite3_finalize(tabelas);
  return tamanhos;
}

// Prints the plan of one statement; returns the number of scans of large tables. A scan in a statement with a row
// limit and no sorting stops at the limit, and is shown as such.
int Explica(sqlite3* db, const std::string& sql, const std::map<std::string, long long>& tamanhos) {
  sqlite3_stmt* plano = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plano, nullptr) != SQLITE_OK) {
    std::printf("    (no plan: %s)\n", sqlite3_errmsg(db));
    return 0;
  }
  struct Linha {
    int nivel;
    std::string detalhe;
    bool grande;
  };
  static const std::regex varredura(R"(^SCAN (\w+)(?: AS \w+)?(?: USING (?:COVERING )?INDEX \w+)?$)");
  std::vector<Linha> linhas;
  std::map<int, int> niveis;  // node id -> depth
  bool ordena = false;
  while (sqlite3_step(plano) == SQLITE_ROW) {
    const int id = sqlite3_column_int(plano, 0), pai = sqlite3_column_int(plano, 1);
    const std::string detalhe = reinterpret_cast<const char*>(sqlite3_column_text(plano, 3));
    niveis[id] = niveis.count(pai) ? niveis[pai] + 1 : 0;
    std::smatch m;
    const bool grande = std::regex_match(detalhe, m, varredura) && tamanhos.count(Minusculas(m[1])) &&
                        tamanhos.at(Minusculas(m[1])) > kTabelaGrande;
    ordena = ordena || detalhe.find("TEMP B-TREE") != std::string::npos;
    linhas.push_back({niveis[id], detalhe, grande});
  }
  sqlite3_finalize(plano);
  static const std::regex limite(R"(\bLIMIT\b)", std::regex::icase), condicao(R"(\bWHERE\b)", std::regex::icase);
  const bool paraNoLimite = !ordena && std::regex_search(sql, limite);
  const bool tabelaToda = !std::regex_search(sql, condicao);
  int grandes = 0;
  for (const Linha& l : linhas) {
    const char* marca = !l.grande       ? ""
                        : paraNoLimite  ? "  (scan up to the row limit)"
                        : tabelaToda    ? "  (the whole table is asked for)"
                                        : "  << scan";
    grandes += l.grande && !paraNoLimite && !tabelaToda;
    std::printf("    %*s%s%s\n", 2 * l.nivel, "", l.detalhe.c_str(), marca);
  }
  return grandes;
}

// The first line of the statement, cut, as its title.
std::string Titulo(std::string sql) {
  for (char& c : sql)
    if (c == '\n' || c == '\r') c = ' ';
  return sql.size() > 150 ? sql.substr(0, 150) + "..." : sql;
}

bool Explicavel(const std::string& sql) {
  static const std::regex consulta(R"(^\s*(select|update|delete|with)\b)", std::regex::icase);
  return std::regex_search(sql, consulta);
}

// A page's preparation script, on a connection of its own (the read-only one explains).
void Prepara(const fs::path& banco, const std::string& sql) {
  const bench::BancoSqlite db(banco, SQLITE_OPEN_READWRITE);
  char* erro = nullptr;
  const int resultado = sqlite3_exec(*db, sql.c_str(), nullptr, nullptr, &erro);
  const std::string mensagem = erro ? erro : "";
  sqlite3_free(erro);
  if (resultado != SQLITE_OK) throw std::runtime_error("page preparation failed: " + mensagem);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path raiz;
  std::string somente;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opcao = argv[i];
    if (opcao == "--root") raiz = argv[i + 1];
    if (opcao == "--only") somente = argv[i + 1];
  }
  if (raiz.empty()) {
    std::fprintf(stderr, "usage: tarvex_planos --root DIR [--only TEXT]\n");
    return 2;
  }
  try {
    setenv("TARVEX_ROOT", fs::absolute(raiz).c_str(), 1);
    const web::Response login =
        bench::ExecutaEmProcesso({"login", "POST", "/logausuario", "", ""}, "NOME=admin&SAZUN=123456");
    const std::string marca = "NAME=\"VALIDADOR\" VALUE=\"";
    const auto posicao = login.content.find(marca);
    if (posicao == std::string::npos) throw std::runtime_error("login failed");
    const std::string token = login.content.substr(posicao + marca.size(), 30);
    for (const bench::Pagina& preparo : bench::PreparosSessao())
      if (bench::ExecutaEmProcesso(preparo, bench::Preenche(preparo.corpo, token)).content.find(preparo.marca) ==
          std::string::npos)
        throw std::runtime_error("unexpected answer for " + preparo.nome);

    const bench::BancoSqlite db((raiz / "tarvex" / "tarvex.db").string(), SQLITE_OPEN_READONLY);
    const auto tamanhos = Tamanhos(*db);
    int total = 0;
    for (const bench::Pagina& pagina : bench::Paginas()) {
      if (pagina.nome.find(somente) == std::string::npos) continue;
      if (!pagina.preparo.empty()) Prepara(raiz / "tarvex" / "tarvex.db", pagina.preparo);
      std::vector<bench::Instrucao> executadas;
      const web::Response resposta = bench::Grava(pagina, bench::Preenche(pagina.corpo, token), executadas);
      std::printf("== %s (%s)%s\n", pagina.nome.c_str(), pagina.caminho.c_str(),
                  resposta.content.find(pagina.marca) == std::string::npos ? "  << unexpected answer" : "");
      for (const bench::Instrucao& instrucao : executadas) {
        if (!Explicavel(instrucao.sql)) continue;
        std::printf("  %s\n", Titulo(instrucao.sql).c_str());
        total += Explica(*db, instrucao.sql, tamanhos);
      }
    }
    std::printf("\n%d scan(s) of tables above %lld rows\n", total, kTabelaGrande);
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "%s\n", erro.what());
    return 1;
  }
  return 0;
}
