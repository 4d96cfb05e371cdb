// The indexes the pages need, added to a database that lacks them.
#pragma once

#include <string>
#include <vector>

#include "db/Conexao.h"

namespace tarvex::db {

// One CREATE INDEX statement of the schema and the name of its index.
struct IndiceEsquema {
  const char* nome;
  const char* comando;
};

// Creates the indexes of the schema that the database lacks (a desktop database made without them), each once:
// the catalogue is read first, so a database that has them all costs one query. An index whose statement fails
// (its table or column is missing) is skipped; the messages of those failures are returned. On SQLite a database
// that keeps planner statistics gets those of the new indexes.
std::vector<std::string> GaranteIndices(Conexao& conexao);

}  // namespace tarvex::db
