// The declared sizes of the text columns, and the check that no text written is longer than its column.
#pragma once

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/Value.h"

namespace tarvex::db {

// A VARCHAR(n) column of the schema; `chave` is "TABELA.COLUNA" in upper case, the list's order.
struct TamanhoColuna {
  const char* chave;
  const char* tabela;
  const char* coluna;
  int tamanho;
};

// Every sized text column of the schema, sorted by `chave`.
std::span<const TamanhoColuna> TamanhosColunas();
// The sized column of that name (without regard to case), or null for a column of unbounded text, of another type or
// unknown.
const TamanhoColuna* ColunaComTamanho(std::string_view tabela, std::string_view coluna);

// A text longer than its column holds. Sizes count characters: the database keeps Portuguese text one byte a
// character, so a column of n holds n characters.
class TextoForaDaColuna : public std::runtime_error {
 public:
  TextoForaDaColuna(const TamanhoColuna& coluna, std::size_t caracteres);
};

// The column a marker of an insert or update stands for whole ("values (:pNome)", "set nome=:pNome"): its
// lower-cased name, its table and column as the statement spells them. A marker inside an expression is none.
struct ColunaDoMarcador {
  std::string marcador;
  std::string tabela, coluna;
};
std::vector<ColunaDoMarcador> ColunasDosMarcadores(std::string_view sql);

// Throws TextoForaDaColuna when a text bound to `sql` (parameters keyed by lower-cased name) is longer than the
// column its marker stands for.
void ConfereTamanhos(std::string_view sql, const std::map<std::string, Value, std::less<>>& parametros);

}  // namespace tarvex::db
