// The payment sections of a sales order, shared by the order page and its receipt: open receivables with their
// boleto forms (or the payments once all are settled), cheques, card payments and the card the web shop stored,
// and the rule that offers the deletion of an order.
#include <vector>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "sales/LojaVirtual.h"
#include "sales/Pedido.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex::vendas {
namespace {

using pages::EscapaHTML;

using pages::CelulaSimples;
// Each title is written as fonte + title + "</FONT>", so `fonte` must be an opening FONT tag that
// every cell closes. Titles are not escaped, and every caller passes fixed text.
std::string Cabecalhos(std::string_view fonte, const std::vector<std::string>& titulos) {
  std::string linha = "<TR>";
  for (const auto& t : titulos) linha += "<TH ALIGN=LEFT>" + std::string(fonte) + t + "</FONT></TH>";
  return linha + "</TR>";
}
// The text is not escaped here: callers pass text they already escaped, or dates read from the
// database.
std::string Vermelho(std::string_view texto) { return "<FONT COLOR=\"RED\"><B>" + std::string(texto) + "</B></FONT>"; }
// A null, empty or whitespace-only document number shows as "-". Anything else is trimmed and then
// escaped.
std::string NumDoc(const db::Field& campo) {
  const std::string texto(platform::Trim(campo.AsString()));
  return texto.empty() ? "-" : EscapaHTML(texto);
}

// The green table of the order's settled receivables; nothing when none was settled.
void Pagamentos(TwMain& m, std::int64_t numero, std::string_view fonte) {
  // Reads tabcr2, the order's settled receivables, in instalment order. No rows leaves the page
  // untouched.
  db::Query q(m.Conexao, "qryPagos");
  q.SetSQL("select parcela, vencimento, dataquita, numdoc, totalpago from tabcr2 where lkest3a=:pPedido order by parcela");
  q.Param("pPedido", numero);
  q.Open();
  if (q.IsEmpty()) return;
  // With more than one payment, the heading is plural and a leading Parcela column is added. A
  // single payment shows neither.
  const bool varias = q.RecordCount() > 1;
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(fonte) + "<FONT COLOR=\"GREEN\"><B>" +
              (varias ? "Pagamentos efetuados:" : "Pagamento efetuado:") + "</B></FONT><BR>");
  p.push_back(std::string(pages::kTabelaDados));
  std::vector<std::string> titulos{"Vencimento", "Pago em", "Nº do documento", "Valor pago"};
  if (varias) titulos.insert(titulos.begin(), "Parcela");
  p.push_back(Cabecalhos(fonte, titulos));
  for (; !q.Eof(); q.Next()) {
    std::string linha = "<TR>";
    if (varias) linha += CelulaSimples(EscapaHTML(q.FieldByName("parcela").AsString()));
    linha += CelulaSimples(q.FieldByName("vencimento").AsString());
    // A settlement counts as late only when both dates are present and it came after the due date.
    // For example, due 10/05 and paid 12/05 shows the payment date in red, while a null due date
    // never does.
    const bool atrasado = !q.FieldByName("dataquita").IsNull() && !q.FieldByName("vencimento").IsNull() &&
                          q.FieldByName("dataquita").AsDate() > q.FieldByName("vencimento").AsDate();
    const std::string quitacao = q.FieldByName("dataquita").AsString();
    linha += CelulaSimples(atrasado ? Vermelho(quitacao) : quitacao);
    linha += CelulaSimples(NumDoc(q.FieldByName("numdoc")));
    linha += CelulaSimples(pages::FormataMoeda(q.FieldByName("totalpago").AsCurrency(), m.Decimais));
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
}

// The vendor-mode line of the boletos e-mailed to the customer.
void BoletosEnviados(TwMain& m, const db::Query& pedido, std::int64_t numero, std::string_view fonte, int abertos) {
  // The line is skipped when obs is 100 characters or longer, or when the order's e-mail has no
  // '@'.
  if (pedido.FieldByName("obs").AsString().size() >= 100 ||
      pedido.FieldByName("email").AsString().find('@') == std::string::npos)
    return;
  db::Query q(m.Conexao, "qryEnvioBoleto");
  q.SetSQL("select email, datahora from tabenvioboletoemail where lkest3a=:pPedido");
  q.Param("pPedido", numero);
  q.Open();
  if (q.IsEmpty()) return;
  // `abertos` is the number of open receivables. A count of 1 gives "Boleto enviado para o
  // e-mail", and any other count gives "Boletos enviados". Only the first tabenvioboletoemail row
  // is shown.
  const std::string s = abertos == 1 ? " " : "s ";
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(fonte) + "Boleto" + s + "enviado" + s +
                         "para o e-mail " + EscapaHTML(q.FieldByName("email").AsString()) + " em " +
                         q.FieldByName("datahora").AsString() + "</FONT></P>");
}

// The open receivables with their boleto forms, or the payments when none is open.
void Receber(TwMain& m, const db::Query& pedido, std::int64_t numero, std::string_view fonte, bool comBoleto,
             ValoresPagamento& valores) {
  db::Query q(m.Conexao, "qryReceber");
  q.SetSQL("select parcela, vencimento, numdoc, divida, controle, lkbanco, taxa from tabcr1 "
           "where lkest3a=:pPedido order by parcela");
  q.Param("pPedido", numero);
  q.Open();
  // With no open receivable in tabcr1, the settled payments are listed instead, and receberListado
  // stays false.
  if (q.IsEmpty()) return Pagamentos(m, numero, fonte);
  valores.receberListado = true;
  const int linhas = q.RecordCount();
  // The Parcela column shows when there are several rows, or when the only row is not "01/01". A
  // single "01/01" omits it, and a single "02/03" keeps it.
  const bool comParcela = linhas > 1 || platform::Trim(q.FieldByName("parcela").AsString()) != "01/01";
  // Only the first row decides the bank fee column. If that row's taxa is above zero, every row
  // gets a fee cell.
  const bool comTaxa = q.FieldByName("taxa").AsCurrency() > Currency{};
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(fonte) + (comParcela ? "Parcelamento:<BR>" : ""));
  p.push_back(std::string(pages::kTabelaDados));
  std::vector<std::string> titulos;
  if (comParcela) titulos.push_back("Parcela");
  titulos.insert(titulos.end(), {"Vencimento", "Nº do documento"});
  if (comTaxa) titulos.push_back("Tarifa bancária");
  titulos.push_back("Valor");
  if (comBoleto) titulos.push_back("Boleto");
  p.push_back(Cabecalhos(fonte, titulos));
  // Today is read once, so every row is compared against the same date. Due dates before it are
  // shown in red.
  const Date hoje = Date::Today();
  for (; !q.Eof(); q.Next()) {
    std::string linha = "<TR>";
    if (comParcela) linha += CelulaSimples(EscapaHTML(q.FieldByName("parcela").AsString()));
    const std::string vencimento = q.FieldByName("vencimento").AsString();
    const bool vencido = !q.FieldByName("vencimento").IsNull() && q.FieldByName("vencimento").AsDate() < hoje;
    linha += CelulaSimples(vencido ? Vermelho(vencimento) : vencimento);
    linha += CelulaSimples(NumDoc(q.FieldByName("numdoc")));
    if (comTaxa) linha += CelulaSimples(pages::FormataMoeda(q.FieldByName("taxa").AsCurrency(), m.Decimais));
    linha += CelulaSimples(pages::FormataMoeda(q.FieldByName("divida").AsCurrency(), m.Decimais));
    if (comBoleto) {
      // A row with no bank (null, unparsable or below 1, all read as 0) gets "-". Every other row
      // is counted in valores.boletos and gets a print form that posts its CONTROLECR1.
      if (InteiroOuZero(q.FieldByName("lkbanco")) < 1) {
        linha += "<TD>-</TD>";
      } else {
        ++valores.boletos;
        linha += m.CelulaImagem("IMPBOLETO", "/Boleto", "",
                                pages::CampoOculto("CONTROLECR1", q.FieldByName("controle").AsString()),
                                "/imagens/print.gif", "Imprimir boleto", true);
      }
    }
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
  // Only in ModoFabricante, with the row count of open receivables passed as `abertos`.
  if (m.ModoFabricante) BoletosEnviados(m, pedido, numero, fonte, linhas);
}

// Lists the order's cheques by deposit date in a bordered table; no cheques adds nothing.
void Cheques(TwMain& m, std::int64_t numero, std::string_view fonte) {
  db::Query q(m.Conexao, "qryCheques");
  q.SetSQL("select ncheque, banco, depositar, valor from tabchq1 where lkest3a=:pPedido order by depositar");
  q.Param("pPedido", numero);
  q.Open();
  if (q.IsEmpty()) return;
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(fonte) + "Cheques recebidos:<BR>");
  p.push_back(R"(<table cellspacing="0" cellpadding="5" border="1">)");
  p.push_back(Cabecalhos(fonte, {"Nº do cheque", "Banco", "Data p/depósito", "Valor"}));
  for (; !q.Eof(); q.Next())
    p.push_back("<TR>" + CelulaSimples(EscapaHTML(q.FieldByName("ncheque").AsString())) +
                CelulaSimples(EscapaHTML(q.FieldByName("banco").AsString())) +
                CelulaSimples(q.FieldByName("depositar").AsString()) +
                CelulaSimples(pages::FormataMoeda(q.FieldByName("valor").AsCurrency(), m.Decimais)) + "</TR>");
  p.push_back(std::string(pages::kFimTabela));
}

// Keeps the last four characters, so "5500123498761234" gives "1234". A text of four or fewer
// characters, such as "12", is returned whole.
std::string UltimosQuatro(std::string_view texto) {
  return std::string(texto.size() > 4 ? texto.substr(texto.size() - 4) : texto);
}

void Cartoes(TwMain& m, const db::Query& pedido, std::int64_t numero, Currency total, std::string_view fonte,
             ValoresPagamento& valores) {
  // The inner join drops card rows whose lkcartao matches no TABCART brand, so those rows are
  // neither shown nor summed.
  db::Query q(m.Conexao, "qryCartoes");
  q.SetSQL("select tabcar1.*, tabcart.cartao from tabcar1, tabcart "
           "where (tabcart.controle=tabcar1.lkcartao) and (tabcar1.lkest3a=:pPedido)");
  q.Param("pPedido", numero);
  q.Open();
  if (q.IsEmpty()) return;
  // transacaoCartao is set only when the order has exactly one card row and that row has a
  // non-blank TID. The value is that row's Controle.
  if (q.RecordCount() == 1 && !platform::Trim(q.FieldByName("TID").AsString()).empty())
    valores.transacaoCartao = q.FieldByName("Controle").AsString();
  const std::string dataPedido = pedido.FieldByName("data").AsString();
  Currency soma;
  auto& p = m.PaginaHTML;
  for (; !q.Eof(); q.Next()) {
    std::string texto = std::string(pages::kP) + std::string(fonte);
    const std::string data = q.FieldByName("Data").AsString();
    // A date prefix is added only when the card row's date differs from the order's date. The time
    // is cut to five characters, so "14:32:10" gives "14:32", and a null time leaves just the
    // date.
    if (data != dataPedido) {
      const std::string hora = q.FieldByName("Hora").IsNull() ? "" : q.FieldByName("Hora").AsString().substr(0, 5);
      texto += data + (hora.empty() ? "" : " " + hora) + " - ";
    }
    std::string bandeira(platform::Trim(q.FieldByName("cartao").AsString()));
    // The brand "CREDICARD", in any letter case, is shown as "Mastercard".
    if (platform::UpperCase(bandeira) == "CREDICARD") bandeira = "Mastercard";
    texto += "Pagamento aprovado no cartão " + EscapaHTML(bandeira) + " final " +
             EscapaHTML(UltimosQuatro(q.FieldByName("NumCard").AsString())) + " val " +
             EscapaHTML(q.FieldByName("Validade").AsString()) + "<BR>";
    texto += "Código de autorização: " + EscapaHTML(q.FieldByName("Autoriza").AsString());
    if (!platform::Trim(q.FieldByName("TID").AsString()).empty())
      texto += " - ID: " + q.FieldByName("Controle").AsString();
    if (InteiroOuZero(q.FieldByName("Parcelas")) > 1)
      texto += "<BR>Nº de parcelas: " + q.FieldByName("Parcelas").AsString();
    // The flag is overwritten on each row, so it ends up reflecting the last card row read.
    valores.cartaoCancelado = !q.FieldByName("Cancelado").IsNull();
    if (valores.cartaoCancelado)
      texto += "<BR>" + Vermelho("PAGAMENTO CANCELADO NA ADMINISTRADORA DO CARTÃO DE CRÉDITO EM " +
                                 q.FieldByName("Cancelado").AsString());
    // Cancelled rows are summed too. The total is compared to the order total, and for example
    // 100,00 charged against a 110,00 order triggers the red warning.
    soma += q.FieldByName("Valor").AsCurrency();
    p.push_back(texto);
  }
  if (soma != total)
    p.push_back("<BR>" + Vermelho("ATENÇÃO! O TOTAL COBRADO NO CARTÃO DO CLIENTE ESTÁ DIFERENTE DO VALOR TOTAL DESTE "
                                  "PEDIDO!"));
  p.push_back(std::string(pages::kFimP));
}

// The card the web shop stored on the customer, for the web shop's own orders: the number masked to its last four
// digits and no security code.
void CartaoLojaVirtual(TwMain& m, const db::Query& pedido, std::string_view fonte) {
  // Only for orders whose lkvendedor equals the web shop's vendor. When no such vendor is
  // configured, nothing is written.
  const std::optional<int> vendedor = VendedorLojaVirtual();
  if (!vendedor || InteiroOuZero(pedido.FieldByName("lkvendedor")) != *vendedor) return;
  db::Query q(m.Conexao, "qryCartaoLoja");
  q.SetSQL("select cartao from tabcart where controle=:pCartao");
  q.Param("pCartao", InteiroOuZero(pedido.FieldByName("lkcartao")));
  q.Open();
  // The brand is blank when the order's lkcartao, with null read as 0, matches no TABCART row.
  const std::string bandeira = q.IsEmpty() ? "" : q.Fields(0).AsString();
  const std::string numero(platform::Trim(pedido.FieldByName("numcartao").AsString()));
  auto linha = [&](std::string_view rotulo, const std::string& valor) {
    return "<TR><TD>" + std::string(fonte) + std::string(rotulo) + "</FONT></TD><TD>" + std::string(fonte) +
           EscapaHTML(valor) + "</FONT></TD></TR>";
  };
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + "<TABLE>");
  p.push_back(linha("Cartão de crédito:", bandeira));
  // A stored number appears only as "**** " plus its last four digits, and an empty number stays
  // empty. The security code is never read.
  p.push_back(linha("Nº do cartão:", numero.empty() ? "" : "**** " + UltimosQuatro(numero)));
  p.push_back(linha("Validade:", pedido.FieldByName("validade").AsString()));
  p.push_back(linha("Nome impresso:", pedido.FieldByName("nomeimp").AsString()));
  p.push_back(std::string(pages::kFimTabela));
}

}  // namespace

// A null field or text that does not parse as a whole number gives 0. Callers therefore treat
// missing keys as 0, never as an error.
std::int64_t InteiroOuZero(const db::Field& campo) {
  if (campo.IsNull()) return 0;
  return web::LeInteiro(campo.AsString()).value_or(0);
}

// Returns the trimmed key of the first invoice of the order that has no tabnotacan row with
// nfestatus 101, 135 or 218 and whose key is not blank. Returns empty when no invoice qualifies.
std::string ChaveNFe(db::Conexao& conexao, std::int64_t pedido) {
  db::Query notas(conexao, "qryNotaEm");
  notas.SetSQL("select controle, nfe_chave from tabnotaem where lkest3a=:pPedido");
  notas.Param("pPedido", pedido);
  notas.Open();
  db::Query cancelada(conexao, "qryNotaCan");
  for (; !notas.Eof(); notas.Next()) {
    // One query object serves every invoice: its SQL and parameter are set on each pass, and it is
    // closed after reading so it can be reopened for the next invoice.
    cancelada.SetSQL("select controle from tabnotacan where (lknotaem=:pNota) "
                     "and ( (nfestatus=101) or (nfestatus=135) or (nfestatus=218) )");
    cancelada.Param("pNota", notas.FieldByName("controle").AsInt64());
    cancelada.Open();
    const bool cancelou = !cancelada.IsEmpty();
    cancelada.Close();
    if (cancelou) continue;
    std::string chave(platform::Trim(notas.FieldByName("nfe_chave").AsString()));
    if (!chave.empty()) return chave;
  }
  return {};
}

// An order is deletable only when the user level is above 1, no invoice key remains, and the
// order's nfe field is null or blank. At level 1, for instance, it is never deletable.
bool PedidoApagavel(int nivel, const db::Field& nfe, const std::string& chaveNFe) {
  return nivel > 1 && chaveNFe.empty() && (nfe.IsNull() || platform::Trim(nfe.AsString()).empty());
}

bool PedidoApagavel(TwMain& m, std::int64_t pedido) {
  db::Query q(m.Conexao, "qryPedidoApagavel");
  q.SetSQL("select nfe from tabest3a where controle=:pPedido");
  q.Param("pPedido", pedido);
  q.Open();
  // An order number that matches no tabest3a row returns true, whatever the user's level.
  return q.IsEmpty() || PedidoApagavel(m.NivelUsuario, q.FieldByName("nfe"), ChaveNFe(m.Conexao, pedido));
}

// Receivables are listed only with impFatura. The order's lkreceb is then classified: cheque adds
// the cheques, credit card adds the card payments and the web shop's card, and any other type adds
// nothing more. The sections fill the returned values as they write.
ValoresPagamento SecoesPagamento(TwMain& m, const db::Query& pedido, std::int64_t numero, Currency total,
                                 std::string_view fonte, bool comBoleto, bool impFatura) {
  ValoresPagamento valores;
  if (impFatura) Receber(m, pedido, numero, fonte, comBoleto, valores);
  const TipoPagamento tipo = m.Venda.Classifica(InteiroOuZero(pedido.FieldByName("lkreceb")));
  if (tipo == TipoPagamento::Cheque) {
    Cheques(m, numero, fonte);
  } else if (tipo == TipoPagamento::CartaoCredito) {
    Cartoes(m, pedido, numero, total, fonte, valores);
    CartaoLojaVirtual(m, pedido, fonte);
  }
  return valores;
}

}  // namespace tarvex::vendas
