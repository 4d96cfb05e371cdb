#include "db/Indices.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "IndicesEsquema.h"
#include "db/Dialeto.h"
#include "db/Query.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

std::span<const IndiceEsquema> IndicesDoMotor(Dialect dialeto) {
  if (dialeto == Dialect::SqlServer) return kIndices_sqlserver;
  return kIndices_sqlite;
}

// The statement that creates `indice` on the engine of `dialeto`, written with its twin of the other engine's schema
// (same name), so both forms are known.
std::string ComandoCriacao(Dialect dialeto, const IndiceEsquema& indice) {
  const Dialect outro = dialeto == Dialect::SqlServer ? Dialect::SQLite : Dialect::SqlServer;
  const std::span<const IndiceEsquema> gemeos = IndicesDoMotor(outro);
  const auto gemeo = std::find_if(gemeos.begin(), gemeos.end(),
                                  [&](const IndiceEsquema& g) { return std::string_view(g.nome) == indice.nome; });
  const std::string proprio(indice.comando), doOutro(gemeo == gemeos.end() ? indice.comando : gemeo->comando);
  return dialeto == Dialect::SqlServer ? PorDialeto(dialeto, doOutro, proprio) : PorDialeto(dialeto, proprio, doOutro);
}

std::vector<std::string> Colunas(std::string_view lista) {
  std::vector<std::string> colunas;
  for (std::size_t inicio = 0; inicio <= lista.size();) {
    const std::size_t fim = std::min(lista.find(',', inicio), lista.size());
    colunas.emplace_back(lista.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return colunas;
}

// Whether the database has the schema's index: by name, or an index of its table that begins with its columns.
bool Presente(const std::vector<IndiceBanco>& existentes, const IndiceEsquema& indice) {
  const std::string nome = platform::AsciiUpper(indice.nome);
  const std::vector<std::string> colunas = Colunas(indice.colunas);
  return std::any_of(existentes.begin(), existentes.end(), [&](const IndiceBanco& e) {
    return e.nome == nome || (e.tabela == indice.tabela && e.colunas.size() >= colunas.size() &&
                              std::equal(colunas.begin(), colunas.end(), e.colunas.begin()));
  });
}

// SQLite plans by the statistics ANALYZE stored: in a database that has them, a new index gets its own, or the
// planner keeps preferring the indexes it knows. SQL Server keeps its statistics itself.
bool TemEstatisticas(Conexao& conexao) {
  if (conexao.GetDialect() != Dialect::SQLite) return false;
  Query consulta(conexao, "qryEstatisticas");
  consulta.SetSQL("select 1 from sqlite_master where name='sqlite_stat1'");
  consulta.Open();
  return !consulta.IsEmpty();
}

// A lock the statistics step did not get in time: the step is skipped, and a later request does it.
struct SemBloqueio {};

// Runs `sql` on the embedded engine's handle, giving the first column of each row to `linha`. A busy or locked
// database throws SemBloqueio, any other failure std::runtime_error with the engine's message.
void ExecutaNoMotor(sqlite_api::sqlite3* banco, const std::string& sql,
                    const std::function<void(std::string_view)>& linha = {}) {
  sqlite_api::sqlite3_stmt* instrucao = nullptr;
  int rc = sqlite_api::sqlite3_prepare_v2(banco, sql.c_str(), -1, &instrucao, nullptr);
  const std::unique_ptr<sqlite_api::sqlite3_stmt, int (*)(sqlite_api::sqlite3_stmt*)> finaliza(
      instrucao, sqlite_api::sqlite3_finalize);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite_api::sqlite3_step(instrucao);
    if (rc != SQLITE_ROW || !linha) continue;
    const auto* texto = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(instrucao, 0));
    linha(texto == nullptr ? std::string_view() : std::string_view(texto));
  }
  if (rc == SQLITE_DONE) return;
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw SemBloqueio{};
  throw std::runtime_error(sqlite_api::sqlite3_errmsg(banco));
}

// The tables PRAGMA optimize would analyze now (those this connection's statements were planned on whose rows grew
// manyfold since their statistics, or with an index that has none), each as the engine quotes it ("main"."TABCAR1"),
// less the empty ones: analyzing an empty table stores nothing for its indexes, so it would be analyzed again on every
// request, and the engine's defaults already plan it by its indexes. It is analyzed once it has rows.
std::vector<std::string> TabelasParaAnalisar(sqlite_api::sqlite3* banco) {
  static const std::regex analise(R"re(^ANALYZE ("main"\."(?:[^"]|"")+")$)re");
  std::vector<std::string> tabelas;
  ExecutaNoMotor(banco, "PRAGMA optimize(3)", [&](std::string_view linha) {  // 1: only list, 2: the analyses
    std::match_results<std::string_view::const_iterator> achada;
    if (std::regex_match(linha.begin(), linha.end(), achada, analise)) tabelas.push_back(achada[1].str());
  });
  std::erase_if(tabelas, [&](const std::string& tabela) {
    bool vazia = true;
    ExecutaNoMotor(banco, "select 1 from " + tabela + " limit 1", [&](std::string_view) { vazia = false; });
    return vazia;
  });
  return tabelas;
}

// Gathers the statistics of the tables that need them under the write lock, taken first (BEGIN IMMEDIATE waits on the
// busy timeout; an ANALYZE begun in a read transaction cannot wait for it), reading at most kLimiteAnalise rows of each
// index. The tables are listed again under the lock: another request may have analyzed them meanwhile.
void AnalisaSobBloqueio(sqlite_api::sqlite3* banco) {
  ExecutaNoMotor(banco, "BEGIN IMMEDIATE");
  try {
    ExecutaNoMotor(banco, "PRAGMA analysis_limit=" + std::to_string(kLimiteAnalise));
    for (const std::string& tabela : TabelasParaAnalisar(banco)) ExecutaNoMotor(banco, "ANALYZE " + tabela);
    ExecutaNoMotor(banco, "COMMIT");
  } catch (...) {
    if (!sqlite_api::sqlite3_get_autocommit(banco)) sqlite_api::sqlite3_exec(banco, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace

std::vector<std::string> GaranteIndices(Conexao& conexao) {
  std::vector<IndiceBanco> existentes;
  try {
    conexao.EsperaBreve([&] { existentes = ListaIndices(conexao); });
  } catch (const std::exception& erro) {
    return {std::string("lista de índices não lida: ") + erro.what()};
  }
  std::vector<std::string> falhas;
  std::optional<bool> estatisticas;
  for (const IndiceEsquema& indice : IndicesDoMotor(conexao.GetDialect())) {
    if (Presente(existentes, indice)) continue;
    if (!estatisticas) estatisticas = TemEstatisticas(conexao);
    try {
      conexao.ForaDaTransacao([&] {
        conexao.EsperaBreve([&] {
          Query criacao(conexao, "qryCriaIndice");
          criacao.SetSQL(ComandoCriacao(conexao.GetDialect(), indice));
          criacao.ExecSQL();
          if (!*estatisticas) return;
          criacao.SetSQL(std::string("analyze ") + indice.nome);
          criacao.ExecSQL();
        });
      });
    } catch (const std::exception& erro) {
      falhas.push_back(std::string(indice.nome) + ": " + erro.what());
    }
  }
  return falhas;
}

void AtualizaEstatisticas(Conexao& conexao) {
  if (conexao.GetDialect() != Dialect::SQLite || conexao.InTransaction() || conexao.Ocupada()) return;
  const auto* sqlite = dynamic_cast<soci::sqlite3_session_backend*>(conexao.Session().get_backend());
  if (sqlite == nullptr) return;  // SQLite's ODBC driver
  sqlite_api::sqlite3* banco = sqlite->conn_;
  if (sqlite_api::sqlite3_table_column_metadata(banco, "main", "sqlite_stat1", nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr) != SQLITE_OK)
    return;
  try {
    if (TabelasParaAnalisar(banco).empty()) return;
    conexao.EsperaBreve([&] { AnalisaSobBloqueio(banco); });
  } catch (const SemBloqueio&) {
    // another request holds the write lock: the next one gathers them
  }
}

}  // namespace tarvex::db
