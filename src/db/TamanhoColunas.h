// The declared sizes of the text columns, and the check that no text written is longer than its column.
#pragma once

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/TamanhosBanco.h"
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

// A text longer than its column holds, refused before the engine or by the server, named by the field it was typed
// into (`campo`: the form's label, else the column's name).
class TextoForaDaColuna : public std::runtime_error {
 public:
  TextoForaDaColuna(std::string_view campo, const ColunaTexto& coluna, std::string_view texto);
  // The server refused a text it found too long (its message in `detalhe`): of the field, when known, the characters
  // typed alone.
  TextoForaDaColuna(std::string_view campo, std::size_t caracteres, std::string detalhe);
  explicit TextoForaDaColuna(std::string detalhe);

  // The refusal with the server's message, when the server refused the text: for the error file alone.
  std::string ParaArquivo() const { return what() + (detalhe_.empty() ? std::string() : " - " + detalhe_); }

 private:
  std::string detalhe_;
};

// An error's text for the error file: a refusal of a text too long with the server's message.
inline std::string TextoParaArquivo(const std::exception& erro) {
  const auto* recusa = dynamic_cast<const TextoForaDaColuna*>(&erro);
  return recusa ? recusa->ParaArquivo() : erro.what();
}

// The column a marker of an insert or update stands for whole ("values (:pNome)", "set nome=:pNome"): its
// lower-cased name, its table and column as the statement spells them. A marker inside an expression is none.
struct ColunaDoMarcador {
  std::string marcador;
  std::string tabela, coluna;
};
std::vector<ColunaDoMarcador> ColunasDosMarcadores(std::string_view sql);

// The values bound to a statement and the labels of its markers, keyed by lower-cased marker name.
using Parametros = std::map<std::string, Value, std::less<>>;
using Rotulos = std::map<std::string, std::string, std::less<>>;

// Throws TextoForaDaColuna when a text bound to `sql` is longer than the column its marker stands for holds.
void ConfereTamanhos(std::string_view sql, const Parametros& parametros, const TamanhosBanco& tamanhos = {},
                     const Rotulos& rotulos = {});

// Whether an ODBC error is the server's refusal of a text longer than its column (SQLSTATE 22001: error 8152, or
// 2628, which names the column).
bool TextoTruncado(std::string_view sqlstate, long erroNativo);
// The refusal of a statement the server found a text too long for (its texts passed the sizes known): the one text
// it writes to a column, named with its characters, or, with several, none.
TextoForaDaColuna RecusaDoServidor(std::string_view sql, const Parametros& parametros, const Rotulos& rotulos,
                                   std::string detalhe = {});

}  // namespace tarvex::db
