// The indexes the pages need, added to a database that lacks them, and the embedded engine's statistics kept current.
#pragma once

#include <string>
#include <vector>

#include "db/Conexao.h"

namespace tarvex::db {

// One CREATE INDEX statement of the schema: its index's name, table and key columns (upper case, comma-separated).
struct IndiceEsquema {
  const char* nome;
  const char* tabela;
  const char* colunas;
  const char* comando;
};

// Creates the indexes of the schema that the database lacks (a desktop database made without them), each once:
// the catalogue is read first (with the brief wait; a catalogue that cannot be read skips them all, and says why), so a
// database that has them all costs one query. An index counts as present under
// its name, or when an index of its table begins with its columns (the desktop product's own, under another
// name). Each index is built and committed on its own, outside the request's transaction, so that its locks go
// with it and no later rollback undoes it; it waits for a lock only briefly (Conexao::EsperaBreve). One whose
// statement fails (its table or column is missing, the login may not alter the schema, or the table is in use) is
// skipped; the messages of those failures are returned. On SQLite a database
// that keeps planner statistics gets those of the new indexes.
std::vector<std::string> GaranteIndices(Conexao& conexao);

// What SQLite advises before a short-lived connection closes: the statistics of the tables this connection's
// statements were planned on whose rows grew manyfold since they were gathered (or whose indexes have none) gathered
// again, as PRAGMA optimize would, reading at most kLimiteAnalise rows of each index, so a table that grew is planned by
// its indexes; usually there is nothing to do, and then no lock is taken. An empty table is left alone until it has
// rows. The write lock is taken before the analysis, waiting for it as Conexao::EsperaBreve does; a lock not had skips
// the step without an error (a later request does it). Only on the embedded engine's own connection to a database
// that keeps statistics (one never analyzed is planned by the engine's defaults, which favour the indexes), outside a
// transaction. Nothing on SQL Server, which keeps its statistics itself.
void AtualizaEstatisticas(Conexao& conexao);
inline constexpr int kLimiteAnalise = 400;

}  // namespace tarvex::db
