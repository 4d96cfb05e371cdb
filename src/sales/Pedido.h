// What the sales order page shares with its receipt, its change pages and the deletion of an order: integers
// stored as text, the live electronic-invoice key, the rule that offers "Apagar" and the payment sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "db/Query.h"
#include "platform/Currency.h"

namespace tarvex::vendas {

// An integer column that the desktop product may store as text: 0 when empty or not a whole number.
std::int64_t InteiroOuZero(const db::Field& campo);

// The trimmed access key of the order's first issued electronic invoice that was not cancelled (status 101, 135
// or 218) and has a key; empty when none.
std::string ChaveNFe(db::Conexao& conexao, std::int64_t pedido);

// The order page offers "Apagar", and the deletion accepts the order, exactly when the user's level is above 1,
// no live invoice key was found and the service-invoice column is null or empty text (a stored 0 keeps it).
bool PedidoApagavel(int nivel, const db::Field& nfe, const std::string& chaveNFe);
// The same rule read from the stored order; true when no order has that number (nothing will be deleted).
bool PedidoApagavel(TwMain& m, std::int64_t pedido);

// What the payment sections hand to the order page's buttons.
struct ValoresPagamento {
  bool receberListado = false;  // the open-receivables table was written
  int boletos = 0;              // boleto forms written in it
  std::string transacaoCartao;  // the single card row with a TID; empty when none
  bool cartaoCancelado = false; // the last card row read carries a cancellation date
};

// The receivables (or their payments), cheques, card payments and the web shop's card of the order on the
// current row of `pedido`, written into the page in font `fonte`; `comBoleto` gives the boleto column.
ValoresPagamento SecoesPagamento(TwMain& m, const db::Query& pedido, std::int64_t numero, Currency total,
                                 std::string_view fonte, bool comBoleto, bool impFatura);

}  // namespace tarvex::vendas

namespace tarvex::vendas {

// The invoice-number form of the order, or its recording; true when the order page follows.
bool NumeroNota(TwMain& m, std::int64_t numero);
// The edit form of the order's data ("ALTERARDADOS") or an appended note ("INCLUIROBS"), the order read on
// `pedido`, written into the page.
void FormEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem);
// Records the edit; the caller reads the order again.
void GravaEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem);

}  // namespace tarvex::vendas

namespace tarvex::vendas {

// The collection change of the order's receivables to a bank's boletos: the bank choice, or its recording.
void AlteraCobranca(TwMain& m, std::int64_t numero);

}  // namespace tarvex::vendas
