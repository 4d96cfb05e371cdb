// What the sale's pages share beyond the module's routines: the product as the sale reads it, the unit value a
// sale offers, the money rules of the cart and the accent-blind comparison of payment-method names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A number typed with a decimal comma; none when it is not one.
std::optional<double> LeQuantidade(std::string_view texto);
// A key posted as text; none when it is not a whole number.
std::optional<std::int64_t> LeChave(std::string_view texto);

// The list amount of a cart line: the list price rounded to 2 decimals times the quantity.
Currency TotalLista(Currency precoVenda, double quantidade);
// A line's unit value: amount / quantity rounded to `decimais` decimals; 0 unless both are above zero.
Currency Unitario(Currency totVenda, double quantidade, int decimais);
// The unit value a sale offers for a product: the customer's cart line's own (4 decimals) when the line has a
// positive quantity and amount, else the fixed-price customer's price, else the list price.
Currency ValorOferecido(const TwMain& m, Currency precoVenda, double quantidadeCarrinho, Currency totVendaCarrinho);
// parte / todo x 100 with 2 decimals; `todo` above zero.
Currency Percentual(Currency parte, Currency todo);
// True when selling for `valor` is a discount on `lista` (above zero) of more than `maximo` percent.
bool DescontoAcima(Currency lista, Currency valor, double maximo);

// The text through the pt-BR accent mapping: accents dropped, letter case kept, same number of characters.
std::string SemAcentosAPI(std::string_view texto);
// Both texts without accents and trimmed, equal without regard to letter case.
bool TextosIguais(std::string_view a, std::string_view b);

}  // namespace tarvex::vendas
