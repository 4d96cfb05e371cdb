// What the quote pages share: reading a posted quote, deleting a whole quote, the stored total of its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/TwMain.h"
#include "web/Campos.h"

namespace tarvex::orcamentos {

inline constexpr const char* kNaoLocalizado = "Registro não localizado no banco de dados.";

// The quote with that key, when it exists: its customer (0 without one) and stored customer name.
struct Cabecalho {
  std::int64_t controle = 0, lkCliente = 0;
  std::string cliente;
};
std::optional<Cabecalho> LeCabecalho(TwMain& m, std::int64_t controle);
// The quote whose key the field posts; none when the text is no integer or no quote has it.
std::optional<Cabecalho> CabecalhoPostado(TwMain& m, const std::string& campo);

// The quote's salesperson posted in VENDEDOR: absent when none was chosen, malformed when it names none.
web::Lido<std::int64_t> VendedorPostado(TwMain& m);
inline constexpr const char* kVendedorInvalido = "Vendedor inválido.";

// Deletes the quote and its lines; the rows both statements deleted.
long long ApagaOrcamento(TwMain& m, std::int64_t controle);

// The header's total becomes the sum of its lines' totals, 0 without lines.
void RecalculaTotal(TwMain& m, std::int64_t controle);

}  // namespace tarvex::orcamentos
