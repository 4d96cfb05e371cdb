#include "Gravacao.h"

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/TwMain.h"
#include "db/SqliteExtensions.h"
#include "web/Request.h"

namespace tarvex::bench {

namespace {

// The recording under way: the statements so far, and which of them each running statement is.
struct Gravacao {
  std::vector<Instrucao>& instrucoes;
  // Maps a running statement handle to its index in `instrucoes`. The entry is erased at the
  // statement's end, so a handle reused later gets a new index.
  std::unordered_map<sqlite3_stmt*, std::size_t> emCurso;
};
// Null outside Grava, so connections traced at any other time record nothing.
Gravacao* atual = nullptr;

int Registra(unsigned evento, void*, void* p, void* x) {
  if (!atual) return 0;
  auto* statement = static_cast<sqlite3_stmt*>(p);
  if (evento == SQLITE_TRACE_STMT) {
    if (std::string_view(static_cast<const char*>(x)).starts_with("--")) return 0;  // a trigger, inside its statement
    if (char* sql = sqlite3_expanded_sql(statement)) {
      atual->instrucoes.push_back({sql});
      sqlite3_free(sql);
    } else {  // too long to expand: the text alone
      atual->instrucoes.push_back({sqlite3_sql(statement)});
    }
    // An index rather than a reference is kept, because later push_backs may reallocate the
    // vector.
    atual->emCurso[statement] = atual->instrucoes.size() - 1;
    return 0;
  }
  const auto achado = atual->emCurso.find(statement);
  // Rows or ends of a statement whose start was not recorded are ignored.
  if (achado == atual->emCurso.end()) return 0;
  Instrucao& instrucao = atual->instrucoes[achado->second];
  if (evento == SQLITE_TRACE_ROW) {
    ++instrucao.linhas;
  } else if (evento == SQLITE_TRACE_PROFILE) {  // the statement ended: done, or reset while it still had rows
    // Still busy at its end means it was reset before SQLITE_DONE. The replay then stops after the
    // recorded row count.
    instrucao.terminou = !sqlite3_stmt_busy(statement);
    atual->emCurso.erase(achado);
  }
  return 0;
}

int AoAbrir(sqlite3* db, char**, const sqlite3_api_routines*) {
  // No context pointer is passed; Registra finds the recording through `atual`.
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, Registra, nullptr);
  return SQLITE_OK;
}

bool Configuracao(const std::string& sql) {
  static const std::regex pragma(R"(^\s*PRAGMA\b)", std::regex::icase);
  return std::regex_search(sql, pragma);
}

bool ControleDeTransacao(const std::string& sql) {
  static const std::regex controle(R"(^\s*(BEGIN|COMMIT|END)\b|^\s*ROLLBACK\s*(TRANSACTION)?\s*;?\s*$)",
                                   std::regex::icase);
  return std::regex_search(sql, controle);
}

}  // namespace

web::Response ExecutaEmProcesso(const Pagina& pagina, const std::string& corpo) {
  const std::map<std::string, std::string> ambiente = {
      {"REQUEST_METHOD", pagina.metodo}, {"PATH_INFO", pagina.caminho}, {"SCRIPT_NAME", "/cgi-bin/tarvex"},
      {"HTTP_HOST", "localhost"}, {"REMOTE_ADDR", "127.0.0.1"}, {"HTTP_USER_AGENT", "Mozilla/5.0"},
      {"CONTENT_LENGTH", std::to_string(corpo.size())}, {"CONTENT_TYPE", "application/x-www-form-urlencoded"}};
  const web::Request request = web::ParseRequest(
      [&](const char* nome) -> std::optional<std::string> {
        auto achado = ambiente.find(nome);
        if (achado == ambiente.end()) return std::nullopt;
        return achado->second;
      },
      corpo);
  web::Response resposta = TwMain::Executar(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  resposta.JoinPieces();
  return resposta;
}

web::Response Grava(const Pagina& pagina, const std::string& corpo, std::vector<Instrucao>& instrucoes) {
  // Static, so the extension is installed at most once per process. It only affects connections
  // opened after this point, and if installation failed every call throws.
  static const bool instalado = sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&AoAbrir)) == SQLITE_OK;
  if (!instalado) throw std::runtime_error("the statement recorder could not be installed");
  instrucoes.clear();
  Gravacao gravacao{instrucoes, {}};
  atual = &gravacao;
  // Clears `atual` on return or exception, since `gravacao` dies with this frame.
  struct Fim {
    ~Fim() { atual = nullptr; }
  } fim;
  return ExecutaEmProcesso(pagina, corpo);
}

BancoSqlite::BancoSqlite(const std::string& banco, int modo) {
  if (sqlite3_open_v2(banco.c_str(), &db_, modo, nullptr) != SQLITE_OK) {
    const std::string erro = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + banco + ": " + erro);
  }
  // Removes the trace the auto-extension added, so replays are not recorded into a live recording.
  sqlite3_trace_v2(db_, 0, nullptr, nullptr);  // not recorded
  db::RegisterSqliteExtensions(reinterpret_cast<sqlite_api::sqlite3*>(db_));
}

BancoSqlite::~BancoSqlite() { sqlite3_close(db_); }

double Reexecuta(const std::string& banco, const std::vector<Instrucao>& instrucoes, int& erros,
                 std::string& primeiroErro) {
  const BancoSqlite db(banco, SQLITE_OPEN_READWRITE);
  erros = 0;
  primeiroErro.clear();
  const auto executa = [&](const Instrucao& instrucao) {
    sqlite3_stmt* statement = nullptr;
    int resultado = sqlite3_prepare_v2(*db, instrucao.sql.c_str(), -1, &statement, nullptr);
    long linhas = 0;
    // Example: with linhas=3 and terminou=false, steps return rows 1, 2 and 3. The check 3<3 then
    // fails, so the loop stops after the third row. With terminou=true it steps until the
    // statement is done.
    const auto maisUma = [&] { return ++linhas < instrucao.linhas || instrucao.terminou; };
    if (resultado == SQLITE_OK && statement)
      while ((resultado = sqlite3_step(statement)) == SQLITE_ROW && maisUma()) {
      }
    // SQLITE_ROW from an early stop is not a failure. `erros++ == 0` keeps only the first
    // failure's message.
    if (resultado != SQLITE_OK && resultado != SQLITE_ROW && resultado != SQLITE_DONE && erros++ == 0)
      primeiroErro = std::string(sqlite3_errmsg(*db)) + " in: " + instrucao.sql.substr(0, 300);
    sqlite3_finalize(statement);
  };
  static const Instrucao inicio{"BEGIN", 0, true}, fim{"ROLLBACK", 0, true};
  std::vector<const Instrucao*> ordem;
  for (const Instrucao& instrucao : instrucoes)
    if (Configuracao(instrucao.sql)) ordem.push_back(&instrucao);
  ordem.push_back(&inicio);
  for (const Instrucao& instrucao : instrucoes)
    if (!Configuracao(instrucao.sql) && !ControleDeTransacao(instrucao.sql)) ordem.push_back(&instrucao);
  ordem.push_back(&fim);
  // Only the statements are timed, not opening the connection or ordering the list.
  const auto comeco = std::chrono::steady_clock::now();
  for (const Instrucao* instrucao : ordem) executa(*instrucao);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - comeco).count();
}

}  // namespace tarvex::bench
