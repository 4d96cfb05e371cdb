// Named helpers for the few statements whose text differs between the engines.
#pragma once

#include <string>
#include <vector>

#include "db/Conexao.h"

namespace tarvex::db {

// The databases a login may choose: the user databases of the server, by name; on the embedded engine
// the attached database names.
std::vector<std::string> ListaBancos(Conexao& conexao);

}  // namespace tarvex::db
