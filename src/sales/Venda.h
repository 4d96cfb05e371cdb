// What the sale's pages share beyond the module's routines: the product as the sale reads it, the unit value a
// sale offers, the money rules of the cart and the accent-blind comparison of payment-method names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "db/Conexao.h"
#include "platform/Currency.h"

namespace tarvex::vendas {

// A product as the sale reads it from TABEST1: its stock, list price and name never come from the page.
struct ProdutoVenda {
  std::int64_t controle = 0;
  std::string nome;
  Currency precoVenda;
  double estoque = 0;
  std::string estoqueTexto;  // the stored quantity as text, "0" when there is none
};
// The product with that key; none when no product has it.
std::optional<ProdutoVenda> LeProduto(db::Conexao& conexao, std::int64_t controle);

// The list amount of a cart line: the list price rounded to 2 decimals times the quantity.
Currency TotalLista(Currency precoVenda, double quantidade);
// A line's unit value: amount / quantity rounded to `decimais` decimals; 0 unless both are above zero.
Currency Unitario(Currency totVenda, double quantidade, int decimais);
// What the sale's customer pays for an amount at list price before any discount: less the fixed-price customer's
// percentage (4 decimals), else the amount itself. A discount counts against the user's maximum from there.
Currency ValorCliente(const TwMain& m, Currency lista);
// The unit value a sale offers for a product: the customer's cart line's own (4 decimals) when the line has a
// positive quantity and amount, else the fixed-price customer's price, else the list price.
Currency ValorOferecido(const TwMain& m, Currency precoVenda, double quantidadeCarrinho, Currency totVendaCarrinho);
// The amount of `quantidade` units at `unitario`, at `decimais` decimals: what a cart or quote line stores.
Currency TotalLinha(Currency unitario, double quantidade, int decimais);
// `total` shared in proportion to `pesos` (their sum above zero) at `decimais` decimals: each share rounded as
// Arredonda rounds, the rounding's remainder on the last share whose weight is not zero, so that they add up to
// the total.
std::vector<Currency> Rateia(Currency total, const std::vector<Currency>& pesos, int decimais);
// `total` in `partes` (at least 1) equal shares the same way: 100,00 in 3 gives 33,33, 33,33 and 33,34.
std::vector<Currency> Reparte(Currency total, int partes, int decimais);
// parte / todo x 100 with 2 decimals; `todo` above zero.
Currency Percentual(Currency parte, Currency todo);
// True when selling for `valor` is a discount on `lista` (above zero) of more than `maximo` percent.
bool DescontoAcima(Currency lista, Currency valor, double maximo);

// The text through the pt-BR accent mapping: accents dropped, letter case kept, same number of characters.
std::string SemAcentosAPI(std::string_view texto);
// Both texts without accents and trimmed, equal without regard to letter case.
bool TextosIguais(std::string_view a, std::string_view b);

// The salesperson row of a sale form: the customer's own salesperson, or (with `escolha`) a choice of all of
// them with the user's preselected.
void LinhaVendedor(TwMain& m, bool escolha = true);

// One cart line with what the payment page and the recording read of its product.
struct LinhaCarrinho {
  std::int64_t produto = 0;
  double quantidade = 0, estoque = 0;  // a null stock reads as 0
  Currency total, totVenda, precoVenda, precoCusto;
  bool autorizada = false;  // Avpen: a supervisor allowed the stock to go negative
  std::string nome, codigo, fabricante;
};
// The customer's cart, in the order the lines were added: the lines whose product exists.
std::vector<LinhaCarrinho> LeCarrinho(db::Conexao& conexao, std::int64_t cliente);
// The condition of a cart line (TabTARVEXVenda) whose product no longer exists in TABEST1 (removed in the desktop
// product, or read from an old quote): no part of the sale, it goes with the cart.
inline constexpr std::string_view kLinhaSemProduto =
    "not exists (select 1 from tabest1 where tabest1.controle=tabtarvexvenda.lkest1)";
// The goods: the sum of the lines' amounts.
Currency TotalVenda(const std::vector<LinhaCarrinho>& linhas);

// The discount of the cart over the customer's prices (ValorCliente of the list) in percent, 2 decimals, when it is
// above the user's maximum (when above 0); none when within it or when the customer's amount rounds to 0.
std::optional<Currency> DescontoExcedido(const TwMain& m, const std::vector<LinhaCarrinho>& linhas);

// The customer's credit against a sale of `valor`: the limit, what open receivables and cheques use, and whether
// the sale goes over it (a limit above 0, a payment on credit: cheque, bank collection or "A prazo").
struct Credito {
  Currency limite, usado;
  bool esgotado = false;
};
Credito ConfereCredito(TwMain& m, std::int64_t cliente, std::int64_t pagamento, Currency valor);
// The table of a customer's credit: limit, used, still free and the sale's value.
std::string TabelaCredito(const TwMain& m, const Credito& credito, Currency valor);

// The static PIX code (BR Code) of a key, merchant, amount (none when 0), additional info and transaction id,
// with its CRC-16/CCITT-FALSE.
struct RecebedorPIX {
  std::string chave, nome, cidade, cep;
};
std::string CodigoPIX(const RecebedorPIX& recebedor, Currency valor, std::string_view informacao,
                      std::string_view txId);
// CRC-16/CCITT-FALSE (polynomial 1021, start FFFF) as 4 upper-case hex digits.
std::string CRC16PIX(std::string_view texto);
// The vendor's static PIX code as a paragraph with its QR picture and the copy-and-paste text; empty on failure or
// when the key, the receiver's name or city is missing.
std::string GerarQRCodePIX(TwMain& m, const std::string& txId, const std::string& informacao, Currency valor);
// The page's PIX section: the advice to send the code and the code, or, when a setting the code needs is missing,
// which one.
void SecaoPIX(TwMain& m, const std::string& txId, const std::string& informacao, Currency valor);

}  // namespace tarvex::vendas
