#include "db/Indices.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
  if (sqlite_api::sqlite3_table_column_metadata(sqlite->conn_, "main", "sqlite_stat1", nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr) != SQLITE_OK)
    return;
  conexao.EsperaBreve([&] {
    conexao.Protegido([&] {
      conexao.Session() << "PRAGMA analysis_limit=" + std::to_string(kLimiteAnalise);
      conexao.Session() << "PRAGMA optimize";
    });
  });
}

}  // namespace tarvex::db
