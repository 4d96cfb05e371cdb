// The pending-sale cart: the sale's customer, reading the cart (with a new total typed for the whole sale), the
// cart grid and its totals, the price rules and the hidden fields every sale form carries.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ZUNINI.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/IniFile.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {

namespace vendas {

// Returns an empty optional when the key has no product row. Stock is returned both as a number
// and as text, and a null quantity gives the text "0".
std::optional<ProdutoVenda> LeProduto(db::Conexao& conexao, std::int64_t controle) {
  db::Query q(conexao, "qryProdutoVenda");
  q.SetSQL("select controle, produto, precovenda, quantidade from tabest1 where controle=:pProduto");
  q.Param("pProduto", controle);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  const db::Field estoque = q.FieldByName("quantidade");
  return ProdutoVenda{q.FieldByName("controle").AsInt64(), q.FieldByName("produto").AsString(),
                      q.FieldByName("precovenda").AsCurrency(), estoque.AsFloat(),
                      estoque.IsNull() ? "0" : estoque.AsString()};
}

// The list amount of a line: the price is rounded to 2 decimals first and then multiplied, so a
// price of 3.333 times 3 gives 3.33 × 3 = 9.99.
Currency TotalLista(Currency precoVenda, double quantidade) {
  return pages::Arredonda(2, precoVenda).TimesQuantity(quantidade);
}

// The quantity is scaled to Currency units and rounded to an integer, so that ArredondaRazao
// divides totVenda by it exactly: 10.00 over 3 units at 2 decimals gives 3.33. The result is 0 for
// a quantity or amount that is not above zero.
Currency Unitario(Currency totVenda, double quantidade, int decimais) {
  const std::int64_t quantidade4 = std::llround(quantidade * Currency::kScale);
  if (quantidade4 <= 0 || totVenda <= Currency()) return Currency();
  return pages::ArredondaRazao(decimais, totVenda, Currency::kScale, quantidade4);
}

// Takes the fixed-price percentage off the list price, rounding the reduction to 4 decimals:
// 200.00 at 5 % gives 190.00. The list price is returned unchanged when PercentualPrecoFixo is not
// above 0.
Currency ValorCliente(const TwMain& m, Currency lista) {
  const double percentual = m.Venda.PercentualPrecoFixo;
  if (percentual <= 0) return lista;
  return lista - pages::ArredondaRazao(4, lista, Currency::FromDouble(percentual).Units(), 100 * Currency::kScale);
}

// A cart line that already has an amount keeps its own unit value (4 decimals); otherwise the
// customer's price applies.
Currency ValorOferecido(const TwMain& m, Currency precoVenda, double quantidadeCarrinho, Currency totVendaCarrinho) {
  if (Currency unitario = Unitario(totVendaCarrinho, quantidadeCarrinho, 4); unitario > Currency()) return unitario;
  return ValorCliente(m, precoVenda);
}

// Rounding is done once, on the line total, not on the unit value.
Currency TotalLinha(Currency unitario, double quantidade, int decimais) {
  return pages::Arredonda(decimais, unitario.TimesQuantity(quantidade));
}

// Splits `total` in proportion to `pesos`, rounding each share, and gives the rounding remainder
// to the last non-zero weight so the shares add up exactly: 10.00 over weights 1, 1, 1 at 2
// decimals gives 3.33, 3.33, 3.34. Throws when the weights sum to zero, which includes an empty
// list.
std::vector<Currency> Rateia(Currency total, const std::vector<Currency>& pesos, int decimais) {
  Currency soma;
  for (Currency peso : pesos) soma += peso;
  if (soma == Currency()) throw std::invalid_argument("Rateio sem pesos");
  std::vector<Currency> partes;
  Currency repartido;
  std::size_t ultima = 0;
  for (std::size_t i = 0; i < pesos.size(); ++i) {
    partes.push_back(pages::ArredondaRazao(decimais, total, pesos[i].Units(), soma.Units()));
    repartido += partes.back();
    // A zero weight gets a zero share and never takes the remainder.
    if (pesos[i] != Currency()) ultima = i;
  }
  partes[ultima] += total - repartido;
  return partes;
}

// An equal split into at least one part: 100.00 in 3 gives 33.33, 33.33, 33.34. A count below 1 is
// taken as 1.
std::vector<Currency> Reparte(Currency total, int partes, int decimais) {
  return Rateia(total, std::vector<Currency>(static_cast<std::size_t>(std::max(partes, 1)), Currency::FromInteger(1)),
                decimais);
}

Currency Percentual(Currency parte, Currency todo) {
  return pages::ArredondaRazao(2, Currency::FromInteger(100), parte.Units(), todo.Units());
}

// True when the discount (lista − valor) / lista is above `maximo` percent. Both sides are
// cross-multiplied in 128-bit integers, so there is no division and no overflow. For list 100,
// value 89 and maximo 10, 11 % is above 10 %, so the result is true.
bool DescontoAcima(Currency lista, Currency valor, double maximo) {
  __extension__ using Int128 = __int128;
  const Int128 desconto = static_cast<Int128>((lista - valor).Units()) * 100 * Currency::kScale;
  return desconto > static_cast<Int128>(Currency::FromDouble(maximo).Units()) * lista.Units();
}

}  // namespace vendas

namespace {

using pages::CampoOculto;

constexpr std::string_view kClienteNaoLocalizado = "Erro interno, o cliente não foi localizado.";
// Shared by the server-side refusal and the browser validator in FormTotal.
constexpr std::string_view kTotalInvalido = "Informe um valor válido para atualização do total da venda";

// For PodeAlterarPreco: a customer of the fixed-price type (tarvex.ini Vendas TipoCliDVA, PercDVA) sets
// PercentualPrecoFixo; true when the customer is of that type.
bool PrecoFixo(TwMain& m, const std::string& tipoCliente) {
  // Both settings must be present, the type must equal the customer's exactly, and the percentage
  // must parse. Otherwise PercentualPrecoFixo keeps whatever value it already had.
  const std::string tipo = pages::Apara(m.ArquivoIni.ReadString("Vendas", "TipoCliDVA", ""));
  const std::string percentual = pages::Apara(m.ArquivoIni.ReadString("Vendas", "PercDVA", ""));
  double valor = 0;
  if (tipo.empty() || percentual.empty() || tipo != tipoCliente || !TextoParaFloat(percentual, valor)) return false;
  m.Venda.PercentualPrecoFixo = valor;
  return true;
}

// A new total typed for the whole sale (ACAO ATUALIZARTOTAL, offered only with PodeDescontoValor), at the
// configured decimals: every line's amount in proportion to its list amount, the lines adding up to the new total;
// a discount counts against the maximum from the customer's prices. True when the lines changed.
bool AtualizaTotal(TwMain& m, db::Query& carrinho) {
  const web::FieldList& campos = m.CamposEnviados;
  // Nothing is done unless the post is ATUALIZARTOTAL with a value that differs, as text, from the
  // hidden VALORTOTAL.
  if (campos.Value("ACAO") != "ATUALIZARTOTAL" || campos.Value("VALORTOTAL") == campos.Value("TOTALATUALIZADO"))
    return false;
  if (!m.Venda.PodeDescontoValor) return false;
  std::vector<std::int64_t> linhas;
  std::vector<Currency> listas;
  Currency lista;
  // linhas and listas are filled in the same query order, so Rateia's shares line up with the line
  // keys.
  for (carrinho.First(); !carrinho.Eof(); carrinho.Next()) {
    linhas.push_back(carrinho.FieldByName("Controle").AsInt64());
    listas.push_back(carrinho.FieldByName("Total").AsCurrency());
    lista += listas.back();
  }
  std::optional<Currency> novo;
  // An unreadable or out-of-range amount leaves `novo` empty.
  try {
    novo = web::LeNumero(campos, web::CampoMoeda{"TOTALATUALIZADO", "Total", -web::kMaiorMoeda, web::kMaiorMoeda},
                         m.Decimais);
  } catch (const web::ValorRecusado&) {
    // refused below, as an amount not above zero
  }
  // Rounded to the configured decimals before the checks, so the split starts from the amount as
  // shown.
  if (novo) novo = pages::Arredonda(m.Decimais, *novo);
  if (!novo || *novo <= Currency() || lista <= Currency()) {
    m.MensagemAlerta = kTotalInvalido;
    return false;
  }
  const bool desconto = *novo < lista;
  // The maximum is measured from the customer's price for the whole list (ValorCliente), so a
  // fixed-price customer's own reduction does not count as discount. An increase is never limited.
  if (desconto && vendas::DescontoAcima(vendas::ValorCliente(m, lista), *novo, m.DescontoMaximo)) {
    m.MensagemAlerta = "O desconto máximo permitido foi ultrapassado.";
    return false;
  }
  // Lines of 60.00 and 40.00 with a new total of 90.00 become 54.00 and 36.00.
  const std::vector<Currency> valores = vendas::Rateia(*novo, listas, m.Decimais);
  db::Query atualiza(m.Conexao, "qryAtualizaTotal");
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    atualiza.SetSQL("update tabtarvexvenda set totvenda=:pTotVenda where controle=:pLkVenda");
    atualiza.Param("pTotVenda", valores[i]);
    atualiza.Param("pLkVenda", linhas[i]);
    atualiza.ExecSQL();
  }
  // Reported as a percentage of the list total: 100.00 down to 90.00 is a 10 % discount.
  const Currency diferenca = desconto ? lista - *novo : *novo - lista;
  m.MensagemAlerta = "O valor total foi atualizado (" + std::string(desconto ? "desconto" : "acrescimo") + " de " +
                     pages::FormataNumero(vendas::Percentual(diferenca, lista), 2) + " %).";
  return true;
}

// The figures of one cart line as the grid shows them.
struct ValoresLinha {
  Currency unitarioLista;     // list price rounded to 2 decimals
  Currency unitarioVenda;     // amount / quantity rounded to 2 decimals; 0 without quantity or amount
  Currency descontoUnitario;  // list unit - sale unit when the sale unit is above zero and below it
};

// For example, a price of 12.50 with 4 units sold for 45.00 gives a unit value of 11.25 and a unit
// discount of 1.25.
ValoresLinha Valores(const db::Query& linha) {
  ValoresLinha v;
  const double quantidade = linha.FieldByName("Quantidade").AsFloat();
  v.unitarioLista = pages::Arredonda(2, linha.FieldByName("precovenda").AsCurrency());
  v.unitarioVenda = vendas::Unitario(linha.FieldByName("TotVenda").AsCurrency(), quantidade, 2);
  if (v.unitarioVenda > Currency() && v.unitarioVenda < v.unitarioLista)
    v.descontoUnitario = pages::Arredonda(2, v.unitarioLista - v.unitarioVenda);
  return v;
}

// The totals under the cart.
struct TotaisPedido {
  Currency lista, venda, desconto;
  int itens = 0;
  std::string ultimoProduto;
};

// One line of the editable grid: its own form GRAVAALT in the first cell; the unit value and the button join it by
// their form attribute.
void LinhaGrade(TwMain& m, const db::Query& q, const ValoresLinha& v, bool travado, const std::string& caminho,
                int numero) {
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  const std::string id = "LINHA" + std::to_string(numero);
  const double estoque = q.FieldByName("quant_atual").AsFloat();
  const Currency precoVenda = q.FieldByName("precovenda").AsCurrency();
  // Lines with no stock (stock of 0 or less) show in red.
  const std::string fonte(estoque <= 0 ? pages::kFonteVermelha2 : pages::kFonte2);
  auto celula = [&](const std::string& html) { return "<TD>" + fonte + html + "</FONT></TD>"; };
  const std::string filtro = " onKeyPress=\"return SomenteNumeros(event,1);\"";
  // The ID is inserted just before the final '>' of the tag from AbreFormulario, so the value
  // input and the image button in later cells can join this form by FORM="LINHAn".
  std::string form = m.AbreFormulario("GRAVAALT", caminho, "return desabilitar(this)");
  form.insert(form.size() - 1, " ID=\"" + id + "\"");
  std::string primeira = "<TD NOWRAP>" + form + m.CampoValidador +
                         CampoOculto("ControleVenda", texto("Controle")) + CampoOculto("ControleProduto", texto("LkEst1")) +
                         CampoOculto("PrecoVenda", precoVenda > Currency() ? pages::FormataNumero(precoVenda, 2) : "0,00") +
                         CampoOculto("QuantAtual", estoque > 0 ? texto("quant_atual") : "0") +
                         CampoOculto("ACAO", "GRAVARALTERACOES") + m.CamposVenda();
  std::string valor = pages::FormataNumero(v.unitarioVenda, 2);
  // With prices locked, the unit value travels as a hidden field and is shown as text; otherwise
  // it is an input bound to the line's form.
  if (travado) {
    primeira += CampoOculto("Valor", valor);
    valor = pages::FormataMoeda(v.unitarioVenda, m.Decimais);
  } else {
    valor = m.InputTexto + "NAME=\"Valor\" FORM=\"" + id + "\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"" + valor + "\"" +
            filtro + ">";
  }
  primeira += m.InputTexto + "NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"" +
              pages::EscapaAtributo(texto("Quantidade")) + "\"" + filtro + "></FORM></TD>";
  std::string produto = pages::EscapaHTML(texto("produto"));
  // The icon's tooltip gives the unit discount and its percentage of the list price.
  if (v.descontoUnitario > Currency())
    produto += " <IMG SRC=\"/imagens/desconto.gif\" " + m.AtributoDica + "\"" +
               pages::EscapaAtributo("Desconto de " + pages::FormataMoeda(v.descontoUnitario, m.Decimais) + " (" +
                                     pages::FormataNumero(vendas::Percentual(v.descontoUnitario, precoVenda), 2) + "%)") +
               "\">";
  auto& p = m.PaginaHTML;
  p.emplace_back(pages::kLinhaEfeito);
  p.push_back(primeira);
  p.push_back(celula(produto) + celula(valor) + celula(pages::TextoCelula(texto("codigo"))) +
              celula(texto("fabricante").empty() ? "-" : pages::EscapaHTML(texto("fabricante"))) +
              celula(pages::TextoCelula(texto("quant_atual"))));
  // The cost and margin cells appear only with the SW_VPC right, matching CabecalhoGrade and the
  // precocusto column that ConsultaPedidoCliente selects only then.
  if (m.DireitoSW_VPC) {
    const Currency custo = q.FieldByName("precocusto").AsCurrency();
    // Margin is (unit − cost) / cost as a percentage: cost 8.00 and unit 10.00 give 25.00 %. A
    // margin of zero or less shows in bold red.
    const Currency margem = custo > Currency() && v.unitarioVenda > Currency()
                                ? vendas::Percentual(v.unitarioVenda - custo, custo)
                                : Currency();
    const std::string textoMargem = pages::FormataNumero(margem, 2) + " %";
    p.push_back(celula(pages::FormataMoeda(custo, m.Decimais)) +
                celula(margem > Currency() ? textoMargem
                                           : "<B>" + std::string(pages::kCorVermelha) + textoMargem + "</FONT></B>"));
  }
  p.push_back("<TD ALIGN=\"CENTER\"><INPUT TYPE=\"IMAGE\" FORM=\"" + id + "\" SRC=\"/imagens/ok.gif\" " +
              m.AtributoDica + "\"Gravar alterações\"></TD></TR>");
}

// The column order must match the cells written by LinhaGrade.
void CabecalhoGrade(TwMain& m) {
  std::string titulos = "<TR>";
  for (const char* titulo : {"Quantidade", "Produto", "Preço de venda", "Codigo", "Fabricante", "Estoque"})
    titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  if (m.DireitoSW_VPC)
    for (const char* titulo : {"Preço de custo", "Lucro"})
      titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  m.PaginaHTML.push_back(titulos + "<TH>" + std::string(pages::kFonte2) + "Gravar</FONT></TH></TR>");
}

// The form that applies a new total for the whole sale, in place of the total.
void FormTotal(TwMain& m, Currency total) {
  auto& p = m.PaginaHTML;
  const std::string texto = pages::FormataNumero(total, 2);
  // The browser checks the new total through the form's onsubmit.
  m.JSValidaCampo("TOTALATUALIZADO", "N", std::string(kTotalInvalido), true, true);
  p.push_back(m.AbreFormulario("DESCONTOVALOR", "/ProdutosVendidos", "return ValidaTOTALATUALIZADO(this)") +
              m.CampoValidador + m.CamposVenda() + CampoOculto("VALORTOTAL", texto) +
              CampoOculto("ACAO", "ATUALIZARTOTAL"));
  // The button starts disabled and is enabled on the first keystroke, so the unchanged total is
  // not posted.
  p.push_back("Valor total: " + m.InputTexto + "NAME=\"TOTALATUALIZADO\" SIZE=\"12\" MAXLENGTH=\"20\" VALUE=\"" +
              texto + "\" onKeyPress=\"return SomenteNumeros(event,1);\" onKeyUp=\"this.form.BTTOTAL.disabled=false;\">");
  p.push_back("<INPUT TYPE=\"submit\" NAME=\"BTTOTAL\" VALUE=\"Atualizar total\" CLASS=btPadrao disabled></FORM>");
}

}  // namespace

// True when the user holds any of the three rights.
bool TwMain::AcessoVenda() {
  return AcessoPermitidoSe([this] { return TemDireito("MnPv") || TemDireito("MnOrcamento") || TemDireito("SW_VVNF"); });
}

// Loads the customer named by the posted CONTROLECLIENTE and refuses anything but exactly one row.
// On success it fills Venda with the customer's key, code, name and type, then applies PrecoFixo
// for that type.
bool TwMain::ClienteVenda(db::Query& cliente, std::string_view naoLocalizado) {
  cliente.SetSQL("select * from tabcli where controle=:pCliente");
  cliente.Param("pCliente", db::ChaveInteira(web::LeChave(CamposEnviados, "CONTROLECLIENTE")));
  cliente.Open();
  if (cliente.RecordCount() != 1) {
    Recusa(std::string(naoLocalizado.empty() ? kClienteNaoLocalizado : naoLocalizado));
    return false;
  }
  // Every step of a sale checks the salesperson rules again: the customer key is a posted field.
  if (const auto recusa = RecusaVendedor(cliente.FieldByName("LkVendedor").AsInteger())) {
    Recusa(*recusa);
    return false;
  }
  Venda.LkCliente = cliente.FieldByName("Controle").AsInt64();
  Venda.CodigoCliente = cliente.FieldByName("Codigo").AsString();
  Venda.NomeClienteVenda = cliente.FieldByName("Nome").AsString();
  Venda.TipoClienteVenda = cliente.FieldByName("LkTipo").AsString();
  PrecoFixo(*this, Venda.TipoClienteVenda);
  return true;
}

// Opens the pending lines: all of them, or one customer's. When AtualizaTotal rewrote the amounts,
// the query is reopened so the count and the grid show the new values; the total update applies
// only to a single customer's cart. Any error is rethrown with the method name.
int TwMain::ConsultaPedidoCliente(db::Query& consulta, std::optional<std::int64_t> lkCliente) {
  try {
    auto abre = [&] {
      consulta.SetSQL("select tabtarvexvenda.*, tabest1.produto, tabest1.codigo, tabest1.fabricante, " +
                      std::string(DireitoSW_VPC ? "tabest1.precocusto, " : "") +
                      "tabest1.precovenda, tabest1.quantidade as quant_atual ");
      consulta.AddSQL("from tabtarvexvenda ");
      consulta.AddSQL("join tabest1 on tabtarvexvenda.lkest1=tabest1.controle ");
      if (lkCliente) {
        consulta.AddSQL("where lkcliente=:pCliente");
        consulta.Param("pCliente", *lkCliente);
      }
      consulta.AddSQL("order by tabtarvexvenda.controle");
      consulta.Open();
    };
    abre();
    if (lkCliente && AtualizaTotal(*this, consulta)) abre();
    return consulta.RecordCount();
  } catch (const std::exception& erro) {
    throw std::runtime_error(std::string(pages::kErro) + " ao verificar pedidos do cliente: " +
                             pages::Apara(erro.what()) + " (ConsultaPedidoCliente)");
  }
}

// With resumo set, the grid is skipped and the totals plus the last product are shown. Otherwise
// the editable grid is shown, with the new-total form in place of the total when PodeDescontoValor
// is set.
void TwMain::MostrarPedidoCliente(db::Query& consulta, bool resumo, const std::string& caminho) {
  try {
    // Also refreshes Venda.PodeDescontoValor, which the total block below reads.
    const bool travado = PodeAlterarPreco(Venda.TipoClienteVenda);
    auto& p = PaginaHTML;
    if (!resumo) {
      p.emplace_back(pages::kTabelaDadosFundo);
      CabecalhoGrade(*this);
    }
    TotaisPedido totais;
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
      const ValoresLinha v = Valores(consulta);
      const double quantidade = consulta.FieldByName("Quantidade").AsFloat();
      // The list total is summed unrounded and rounded once below; discounts are rounded per line;
      // the sale total adds the stored amounts.
      totais.lista += v.unitarioLista.TimesQuantity(quantidade);
      totais.desconto += pages::Arredonda(2, v.descontoUnitario.TimesQuantity(quantidade));
      totais.venda += consulta.FieldByName("TotVenda").AsCurrency();
      totais.ultimoProduto = consulta.FieldByName("produto").AsString();
      ++totais.itens;
      if (!resumo) LinhaGrade(*this, consulta, v, travado, caminho, totais.itens);
    }
    if (!resumo) p.emplace_back(pages::kFimTabela);
    std::string bloco = "<P>" + std::string(pages::kFonte2);
    // The customer's name is left out on /IniciarVenda.
    if (caminho != "/IniciarVenda") bloco += "Cliente: " + pages::EscapaHTML(Venda.NomeClienteVenda) + "<BR>";
    bloco += "Nº de itens vendidos: " + std::to_string(totais.itens) + "<BR>";
    if (resumo || !Venda.PodeDescontoValor) {
      bloco += "Valor total: " + pages::FormataMoeda(totais.venda, Decimais);
      const Currency lista = pages::Arredonda(2, totais.lista);
      if (totais.desconto > Currency() && lista > Currency())
        bloco += "<BR>" + std::string(pages::kCorVermelha) + "Desconto: " + pages::FormataMoeda(totais.desconto, Decimais) +
                 " (" + pages::FormataNumero(vendas::Percentual(totais.desconto, lista), 2) + "%)</FONT>";
      if (resumo) bloco += "<BR>Último produto vendido: " + pages::EscapaHTML(totais.ultimoProduto);
      p.push_back(bloco + "</FONT></P>");
    } else {
      p.push_back(bloco);
      FormTotal(*this, totais.venda);
      p.push_back("</FONT></P>");
    }
  } catch (const std::exception& erro) {
    throw std::runtime_error(std::string(pages::kErro) + " ao exibir o pedido: " + pages::Apara(erro.what()) +
                             " (MostrarPedidoCliente)");
  }
}

// Returns true when prices are locked. Without the PVAltPreco right they are locked, and for a
// fixed-price customer they are locked below level 3 whatever the right. Also loads
// PodeDescontoValor from the ini file.
bool TwMain::PodeAlterarPreco(const std::string& tipoCliente) {
  bool travado = !TemDireito("PVAltPreco");
  if (PrecoFixo(*this, tipoCliente)) travado = NivelUsuario < 3;
  Venda.PodeDescontoValor = ArquivoIni.ReadBool("Vendas", "PodeDescontoValor", false);
  return travado;
}

// A value of zero or less is always refused, and a value at or above the list price always passes.
// Below list price, fixed-price customers pass unless the user is at level 3, a negative
// percentage passes, and without a configured maximum any value passes.
bool TwMain::VerificaPrecoMinimo(const std::string& produto, Currency precoVenda, Currency valor) {
  if (valor <= Currency()) {
    MensagemAlerta = "O produto não pode ser vendido por " + pages::FormataMoeda(valor, Decimais);
    return false;
  }
  // Called again because PercentualPrecoFixo is read just below.
  PrecoFixo(*this, Venda.TipoClienteVenda);
  if (valor >= precoVenda) return true;
  // Fixed-price customers buy at the fixed price, which only administrators change; their discount counts from it.
  const double percentual = Venda.PercentualPrecoFixo;
  if ((percentual > 0 && NivelUsuario != 3) || percentual < 0) return true;
  if (DescontoMaximo <= 0 || !vendas::DescontoAcima(vendas::ValorCliente(*this, precoVenda), valor, DescontoMaximo))
    return true;
  // The over-discount refusal goes to AvisoVenda, while the refusal of a value of zero or less
  // goes to MensagemAlerta.
  Venda.AvisoVenda = "O produto \"" + produto + "\" não pode ser vendido por " + pages::FormataMoeda(valor, Decimais) +
                     " (o desconto máximo permitido foi ultrapassado).";
  return false;
}

// The customer key and name always travel. Salesperson and payment travel only when asked for and
// present; LKRECEB and FRETE travel whenever present. Values come straight from the current post,
// so each step passes on what the previous one sent.
std::string TwMain::CamposVenda(bool comVendedorPagamento) const {
  std::string campos = CampoOculto("CONTROLECLIENTE", CamposEnviados.Value("CONTROLECLIENTE")) +
                       CampoOculto("NOMECLIENTE", CamposEnviados.Value("NOMECLIENTE"));
  auto seHouver = [&](const char* nome) {
    if (const std::string valor = CamposEnviados.Value(nome); !valor.empty()) campos += CampoOculto(nome, valor);
  };
  if (comVendedorPagamento) {
    seHouver("VENDEDORVENDA");
    seHouver("PAGAMENTO");
  }
  seHouver("LKRECEB");
  seHouver("FRETE");
  return campos;
}

void TwMain::JSFormataValor() {
  // EscalaValor is 1 followed by Decimais zeros, so Decimais 2 gives 100. FormataValor therefore
  // rounds to that many decimals and writes a decimal comma.
  PaginaHTML.push_back(std::string(pages::kAbreScript) + "var EscalaValor=1" +
                       std::string(static_cast<std::size_t>(Decimais), '0') +
                       ";function FormataValor(num){return(Math.round(num*EscalaValor)/EscalaValor).toFixed(" +
                       std::to_string(Decimais) + ").replace(\".\",\",\");}" + std::string(pages::kFechaScript));
}

}  // namespace tarvex
