// What the recording of a sale reads from its payment form, parsed before anything is written, and the payment
// records it leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "web/Campos.h"

namespace tarvex::vendas {

// A refusal of the sale before anything is written: its message answers the request.
struct RecusaVenda : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ParcelaDigitada {
  Date vencimento;
  Currency valor;
};

struct ChequeDigitado {
  Currency valor;
  Date depositar;
  std::string numero, banco, agencia, emitente;
};

// The payment fields the chosen payment uses, every number and date already converted.
struct DadosPagamento {
  std::int64_t pagamento = 0;  // PAGAMENTO: how the sale is recorded
  TipoPagamento tipo = TipoPagamento::Outro;  // the method PAGAMENTO is
  std::int64_t metodo = 0;     // stored on the order: LKRECEB when posted, else PAGAMENTO
  std::int64_t conta = 0;      // LKCX2, 0 when empty
  std::optional<std::int64_t> caixa;  // LKCX3 of money received at once, an active box, when one was chosen
  std::optional<std::int64_t> banco;  // LKBANCO when posted
  Currency frete;
  int numParcelas = 1, diasParcelas = 0;
  std::vector<ParcelaDigitada> parcelas;  // when the instalments were detailed (PARCELA1 posted)
  bool primeiraAgora = false;             // PPAVISTA
  std::string origem;
  std::vector<ChequeDigitado> cheques;
  Date dataDeposito;
  Currency valorDeposito;
};

// A payment method posted in `campo`: one the payment page offers (TwMain::adFormaPagamento: a row of TABEST7
// other than "Troca"); absent when none was chosen, malformed when it is any other value.
web::Lido<std::int64_t> MetodoPostado(TwMain& m, std::string_view campo);
inline constexpr const char* kMetodoInvalido = "A forma de pagamento informada é inválida.";

// Money received at once, whose entry goes to the cash box chosen on the payment page: cash, and PIX outside
// vendor mode (the vendor records its PIX as a deposit to approve).
bool RecebidoNaHora(const TwMain& m, std::int64_t pagamento);

// Reads the payment fields of the posted form; throws RecusaVenda with the message of the first that does not
// convert or is out of range.
DadosPagamento LeDadosPagamento(TwMain& m, std::int64_t pagamento);

// The value of each instalment of the sale, without the bank fee, at the configured decimals: the goods and
// freight split in equal instalments, or the typed instalments, their difference from the goods (within what the
// payment page lets through) on the last one, each with its share of the freight; the shares' remainders go on the
// last instalment, so that the instalments add up to goods and freight. Throws RecusaVenda when the typed
// instalments' sum differs by more than 0,10 from the goods, or the last one is left at zero or below.
std::vector<Currency> ValoresParcelas(const DadosPagamento& d, Currency mercadorias, int decimais);
// Throws RecusaVenda when the cheques' sum differs by more than 0,10 from the sale's total (goods and freight);
// each cheque keeps its own value.
void ConfereCheques(const DadosPagamento& d, Currency total, int decimais);

// The recorded order the payment records hang on.
struct VendaGravada {
  std::int64_t pedido = 0, cliente = 0;
  std::string nomeCliente;
  Currency mercadorias, total;  // goods; goods plus freight
};

// The payment's records of a recorded sale, in its transaction.
void GravaRegistrosPagamento(TwMain& m, const DadosPagamento& dados, const VendaGravada& venda);

// The due dates of instalments not detailed on the page: each `dias` after the one before, starting today, a
// Saturday or Sunday moved on to the Monday. A date past 31/12/9999 throws std::out_of_range (Date::AddDays).
std::vector<Date> Vencimentos(Date hoje, int parcelas, int dias);

}  // namespace tarvex::vendas
