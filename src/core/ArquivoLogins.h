// The token file of the multi-database mode (Logins.dat): one line per login, the session token, ";", the database's
// name, ";" and the login's moment (yyyy-mm-dd hh:mm:ss; lines of earlier versions have none).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace tarvex::logins {

struct Linha {
  std::string validador, banco;
  std::optional<DateTime> momento;
};

Linha LeLinha(std::string_view texto);
std::string TextoLinha(const Linha& linha);

// Records a login: the file keeps its lines younger than `duracaoSegundos` (the longest a session lives) and those
// without a moment, of which the oldest go when more than `limite` lines would be kept; then the login's line. The
// file is written anew and renamed, under its lock.
void Registra(const std::filesystem::path& arquivo, const Linha& login, long long duracaoSegundos, std::size_t limite);

}  // namespace tarvex::logins
