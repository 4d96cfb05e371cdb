#include "db/Indices.h"

#include <set>
#include <span>

#include "IndicesEsquema.h"
#include "db/Query.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

std::span<const IndiceEsquema> IndicesDoMotor(Dialect dialeto) {
  if (dialeto == Dialect::SqlServer) return kIndices_sqlserver;
  return kIndices_sqlite;
}

// The names of the database's indexes, in upper case (both engines compare them without regard to case).
std::set<std::string> IndicesExistentes(Conexao& conexao) {
  Query consulta(conexao, "qryIndices");
  if (conexao.GetDialect() == Dialect::SqlServer)
    consulta.SetSQL("select name from sys.indexes where name is not null");
  else
    consulta.SetSQL("select name from sqlite_master where type='index'");
  std::set<std::string> nomes;
  for (consulta.Open(); !consulta.Eof(); consulta.Next())
    nomes.insert(platform::AsciiUpper(consulta.FieldByName("name").AsString()));
  return nomes;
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
  const std::set<std::string> existentes = IndicesExistentes(conexao);
  std::vector<std::string> falhas, criados;
  for (const IndiceEsquema& indice : IndicesDoMotor(conexao.GetDialect())) {
    if (existentes.contains(platform::AsciiUpper(indice.nome))) continue;
    Query criacao(conexao, "qryCriaIndice");
    criacao.SetSQL(indice.comando);
    try {
      criacao.ExecSQL();
      criados.emplace_back(indice.nome);
    } catch (const std::exception& erro) {
      falhas.push_back(std::string(indice.nome) + ": " + erro.what());
    }
  }
  if (!criados.empty() && TemEstatisticas(conexao)) {
    for (const std::string& nome : criados) {
      Query analise(conexao, "qryAnaliseIndice");
      analise.SetSQL("analyze " + nome);
      analise.ExecSQL();
    }
  }
  return falhas;
}

}  // namespace tarvex::db
