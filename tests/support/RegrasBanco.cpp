/*
 * Counts, in a database file, the rows that break each rule in a fixed list, and names every rule
 * that has any. Each Regra pairs a description with a query that yields one count. RegrasQuebradas
 * joins all the queries into a single select whose value is the counts separated by "|". It runs
 * that select with ConsultaValor and splits the answer back in the order of kRegras. When the
 * query throws, the result is one entry holding the error instead of rule names.
 */
#include "support/RegrasBanco.h"

#include "support/Instalacao.h"

namespace tarvex::test {
namespace {

// A rule and the rows that break it.
struct Regra {
  // The description reported, with its count, when the rule is broken.
  const char* nome;
  const char* violacoes;  // "select count(*) ..." of the rows that break it
};

// The greatest amount a MONEY column holds and the INT bounds.
#define TX_MONEY "922337203685477"
#define TX_INT "2147483647"

// A rule's place in this array is its place in the joined answer. The purchase-order total allows
// 0.01 of rounding: a total of 10.00 over items 4.00 and 6.005 differs by 0.005 and passes, and an
// order without items is compared with 0. In the customer rule, coalesce makes a receivable whose
// order is not found compare its customer with itself, so only a missing customer counts.
constexpr Regra kRegras[] = {
    {"quote line: quantity above 0, unit price not negative, total within money (TABEST5.Quantidade)",
     "select count(*) from tabest5 where not (quantidade > 0) or vlunit < 0 or abs(total) > " TX_MONEY},
    {"quote: total within money and not negative (TABEST4.Total)",
     "select count(*) from tabest4 where total < 0 or abs(total) > " TX_MONEY},
    {"cart line: quantity above 0, totals within money (TabTARVEXVenda.Quantidade)",
     "select count(*) from tabtarvexvenda where not (quantidade > 0) or abs(total) > " TX_MONEY
     " or abs(totvenda) > " TX_MONEY},
    {"purchase-order item: quantity above 0, unit cost not negative (TABCPR2.Quantidade, TABCPR2.VlUnit)",
     "select count(*) from tabcpr2 where not (quantidade > 0) or vlunit < 0 or valor < 0 or abs(valor) > " TX_MONEY},
    {"purchase order: total is the sum of its items (TABCPR1.Total)",
     "select count(*) from tabcpr1 where abs(coalesce(total,0) - (select coalesce(sum(valor),0) from tabcpr2 "
     "where tabcpr2.lkpedido=tabcpr1.controle)) > 0.01"},
    {"purchase order and item: keys name rows (TABCPR1.LkFornec, TABCPR2.LkProduto)",
     "select (select count(*) from tabcpr1 where lkfornec not in (select controle from tabfor)) + "
     "(select count(*) from tabcpr2 where lkproduto not in (select controle from tabest1) "
     "or lkpedido not in (select controle from tabcpr1))"},
    {"product: stock, minimum stock and weight within 999999999, prices not negative (TABEST1)",
     "select count(*) from tabest1 where abs(quantidade) > 999999999 or estminimo < 0 or estminimo > 999999999 "
     "or pesobruto < 0 or pesobruto > 999999999 or precocusto < 0 or precovenda < 0"},
    {"salesperson: commission from 0 to 100 (TABVEND.Comissao)",
     "select count(*) from tabvend where comissao < 0 or comissao > 100"},
    {"order: freight not negative, invoice number within INT (TABEST3A.ValorFrete, TABEST3A.Nota)",
     "select count(*) from tabest3a where valorfrete < 0 or abs(valorfrete) > " TX_MONEY " or nota < 0 or nota > " TX_INT},
    {"order and receivable: a customer, a receivable of an order the order's (TABEST3A.LkCliente, TABCR1.LkCliente, "
     "TABCR2.LkCliente)",
     "select (select count(*) from tabest3a where coalesce(lkcliente,0)=0) + "
     "(select count(*) from tabcr1 where coalesce(lkcliente,0)=0 or lkcliente<>coalesce((select lkcliente from tabest3a "
     "where tabest3a.controle=tabcr1.lkest3a),lkcliente)) + "
     "(select count(*) from tabcr2 where coalesce(lkcliente,0)=0 or lkcliente<>coalesce((select lkcliente from tabest3a "
     "where tabest3a.controle=tabcr2.lkest3a),lkcliente))"},
    {"order item: quantity above 0 (TABEST3B.Quantidade)", "select count(*) from tabest3b where not (quantidade > 0)"},
    {"cash entry: names an existing box, and an existing account or none (TABCX1.LkCaixa, TABCX1.LkConta)",
     "select count(*) from tabcx1 where lkcaixa is null or lkcaixa not in (select controle from tabcx3) "
     "or (coalesce(lkconta,0) <> 0 and lkconta not in (select controle from tabcx2)) or abs(valor) > " TX_MONEY},
    {"receivable: account and bank name rows or none (TABCR1.LkConta, TABCR1.LkBanco)",
     "select count(*) from tabcr1 where (coalesce(lkconta,0) <> 0 and lkconta not in (select controle from tabcx2)) "
     "or (coalesce(lkbanco,0) <> 0 and lkbanco not in (select controle from tabbanco)) or valor <= 0 "
     "or abs(valor) > " TX_MONEY},
    {"cheque: amount above 0 (TABCHQ1.Valor)", "select count(*) from tabchq1 where not (valor > 0)"},
    {"payable: amount above 0, box named or none (TABCP1.Valor, TABCP1.LkCaixa)",
     "select count(*) from tabcp1 where not (valor > 0) or (coalesce(lkcaixa,0) <> 0 and lkcaixa not in "
     "(select controle from tabcx3))"},
    {"box: balance within money (TABCX3.Saldo)", "select count(*) from tabcx3 where abs(saldo) > " TX_MONEY},
};

#undef TX_MONEY
#undef TX_INT

}  // namespace

// One statement counts the rows of every rule, separated by "|".
std::vector<std::string> RegrasQuebradas(const std::filesystem::path& arquivo) {
  // The leading '' lets every rule start with "||". With two rules the statement is select
  // ''||(q1)||'|'||(q2)||'|', so counts 0 and 3 come back as "0|3|".
  std::string sql = "select ''";
  for (const Regra& regra : kRegras) sql += "||(" + std::string(regra.violacoes) + ")||'|'";
  std::string contagens;
  try {
    contagens = ConsultaValor(arquivo, sql);
  } catch (const std::exception& erro) {
    return {std::string("(the rules could not be read: ") + erro.what() + ")"};
  }
  std::vector<std::string> quebradas;
  std::size_t inicio = 0;
  for (const Regra& regra : kRegras) {
    // Tracing "0|3|": the first pass reads "0" and moves inicio to 2, and the second reads "3",
    // which is reported as "(3 rows)". Counts are compared with "0" as text.
    const std::size_t fim = contagens.find('|', inicio);
    const std::string linhas = contagens.substr(inicio, fim - inicio);
    if (linhas != "0") quebradas.push_back(std::string(regra.nome) + " (" + linhas + " rows)");
    // When no "|" remains, inicio jumps to the end, so each later rule reads "" and is reported
    // too.
    inicio = fim == std::string::npos ? contagens.size() : fim + 1;
  }
  return quebradas;
}

}  // namespace tarvex::test
