// Lines of the multi-database mode's token file and the record of a login in it.
#include "core/ArquivoLogins.h"

#include <algorithm>

#include "platform/LogFile.h"
#include "platform/Text.h"

namespace tarvex::logins {

// Splits at the first ";" into the token and the rest, then splits the rest at its next ";". For
// example, "abc;loja" gives token "abc", database "loja" and no moment, and a line with no ";"
// gives only a token.
Linha LeLinha(std::string_view texto) {
  Linha linha;
  const std::size_t fimToken = texto.find(';');
  linha.validador = std::string(texto.substr(0, fimToken));
  if (fimToken == std::string_view::npos) return linha;
  const std::string_view resto = texto.substr(fimToken + 1);
  const std::size_t fimBanco = resto.find(';');
  linha.banco = std::string(platform::Trim(resto.substr(0, fimBanco)));
  if (fimBanco != std::string_view::npos) linha.momento = DateTime::FromIso(platform::Trim(resto.substr(fimBanco + 1)));
  return linha;
}

std::string TextoLinha(const Linha& linha) {
  // The ";" and moment are written only when a moment is present, so LeLinha reads the line back
  // the same way.
  return linha.validador + ";" + linha.banco + (linha.momento ? ";" + linha.momento->ToIso() : std::string());
}

void Registra(const std::filesystem::path& arquivo, const Linha& login, long long duracaoSegundos, std::size_t limite) {
  // The cutoff is measured back from the login's own moment, or from now when it has none.
  const DateTime limiteIdade = login.momento.value_or(DateTime::Now()).AddSeconds(-duracaoSegundos);
  platform::RewriteLines(arquivo, [&](std::vector<std::string> linhas) {
    std::erase_if(linhas, [&](const std::string& texto) {
      const std::optional<DateTime> momento = LeLinha(texto).momento;
      // Lines without a moment are never dropped by age.
      return texto.empty() || (momento && *momento < limiteIdade);
    });
    // This keeps the newest limite-1 lines, so the file holds limite lines after the push. For
    // example, with limite 3 and 5 lines, the first 3 are erased and 2 remain.
    if (linhas.size() >= limite) linhas.erase(linhas.begin(), linhas.end() - static_cast<std::ptrdiff_t>(limite - 1));
    linhas.push_back(TextoLinha(login));
    return linhas;
  });
}

}  // namespace tarvex::logins
