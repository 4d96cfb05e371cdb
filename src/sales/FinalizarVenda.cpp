// The payment page of a sale ("/FinalizarVenda"): the salesperson and payment method, then the discount and
// credit checks and the form of the chosen payment that posts to the recording; the cart and credit routines the
// recording shares.
#include <algorithm>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "sales/GravacaoVenda.h"
#include "sales/PagamentoCartao.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {

namespace vendas {

// Reads the customer's cart joined to its product rows, in the order the lines were added
// (tabtarvexvenda.controle), and returns one LinhaCarrinho per line, or an empty vector when the
// cart is empty. SegundoPasso refuses the sale in that empty case.
std::vector<LinhaCarrinho> LeCarrinho(db::Conexao& conexao, std::int64_t cliente) {
  db::Query q(conexao, "qryLeCarrinho");
  q.SetSQL("select tabtarvexvenda.lkest1, tabtarvexvenda.quantidade, tabtarvexvenda.total, tabtarvexvenda.totvenda, "
           "tabtarvexvenda.avpen, tabest1.quantidade as quantatual, tabest1.produto, tabest1.codigo, "
           "tabest1.fabricante, tabest1.precocusto, tabest1.precovenda from tabtarvexvenda "
           "join tabest1 on tabtarvexvenda.lkest1=tabest1.controle where tabtarvexvenda.lkcliente=:pCliente "
           "order by tabtarvexvenda.controle");
  q.Param("pCliente", cliente);
  std::vector<LinhaCarrinho> linhas;
  for (q.Open(); !q.Eof(); q.Next()) {
    auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
    // The LinhaCarrinho is built by position, so the order of these values must follow the order
    // of the struct's members. The text columns go through the lambda above.
    linhas.push_back({q.FieldByName("lkest1").AsInt64(), q.FieldByName("quantidade").AsFloat(),
                      q.FieldByName("quantatual").AsFloat(), q.FieldByName("total").AsCurrency(),
                      q.FieldByName("totvenda").AsCurrency(), q.FieldByName("precovenda").AsCurrency(),
                      q.FieldByName("precocusto").AsCurrency(), q.FieldByName("avpen").AsBoolean(), texto("produto"),
                      texto("codigo"), texto("fabricante")});
  }
  return linhas;
}

// Sums each line's totVenda (the amount the line sells for, after any discount). An empty list
// gives Currency(). SegundoPasso takes this as the sale total that every figure on the form starts
// from.
Currency TotalVenda(const std::vector<LinhaCarrinho>& linhas) {
  Currency total;
  for (const LinhaCarrinho& l : linhas) total += l.totVenda;
  return total;
}

// Builds the list amount as the sum of each line's customer price times its quantity, each product
// rounded to 4 decimals. The sum is then rounded to cents as the base. The discount is lista -
// venda. The percentage is returned only when DescontoAcima reports it above the configured
// maximum. For example, lista 100,00, venda 85,00 and a maximum of 10 give DescontoAcima(100, 85,
// 10); if that reports it above, the result is Percentual(15, 100).
std::optional<Currency> DescontoExcedido(const TwMain& m, const std::vector<LinhaCarrinho>& linhas) {
  Currency lista;
  for (const LinhaCarrinho& l : linhas)
    lista += pages::Arredonda(4, ValorCliente(m, l.precoVenda).TimesQuantity(l.quantidade));
  const Currency base = pages::Arredonda(2, lista);
  const double maximo = m.DescontoMaximo;
  // A maximum of zero or less turns the check off. A base of zero or less is never checked, so
  // Percentual is never given a zero base.
  if (maximo <= 0 || base <= Currency()) return std::nullopt;
  const Currency venda = TotalVenda(linhas);
  // The discount is taken over the customer's amount rounded to cents: base - (lista - venda) sells at that discount.
  if (!DescontoAcima(base, base - (lista - venda), maximo)) return std::nullopt;
  return Percentual(lista - venda, base);
}

// Only cheques and instalment methods are checked. Any other method, a customer not found, or a
// limit of zero or less returns the Credito as it stands, with no usage read. Usage is the sum of
// the customer's rows in tabcr1 and tabchq1. The limit counts as used up only when it is below
// usage plus this sale: limit 1000, used 700 and a sale of 300 reach exactly 1000 and pass, while
// a sale of 350 fails.
Credito ConfereCredito(TwMain& m, std::int64_t cliente, std::int64_t pagamento, Currency valor) {
  Credito credito;
  const TipoPagamento tipo = m.Venda.Classifica(pagamento);
  if (tipo != TipoPagamento::Cheque && !Parcelado(tipo)) return credito;
  db::Query q(m.Conexao, "qryCredito");
  q.SetSQL("select limitecred from tabcli where controle=:pCliente");
  q.Param("pCliente", cliente);
  q.Open();
  if (q.IsEmpty()) return credito;
  credito.limite = q.FieldByName("limitecred").AsCurrency();
  if (credito.limite <= Currency()) return credito;
  // The same query object is reused for both tables. The table name comes only from this fixed
  // list, and the parameter is set again after each SetSQL.
  for (const char* tabela : {"tabcr1", "tabchq1"}) {
    q.SetSQL("select sum(valor) as usado from " + std::string(tabela) + " where lkcliente=:pCliente");
    q.Param("pCliente", cliente);
    q.Open();
    credito.usado += q.FieldByName("usado").AsCurrency();
  }
  credito.esgotado = credito.limite < credito.usado + valor;
  return credito;
}

// Shows the used and remaining rows only when something is used, so a customer with no open items
// sees just the limit and the sale amount. LimiteCredito shows this table in both of its outcomes.
std::string TabelaCredito(const TwMain& m, const Credito& credito, Currency valor) {
  auto linha = [&](const char* rotulo, Currency quantia) {
    return pages::LinhaRotulo(rotulo, pages::FormataMoeda(quantia, m.Decimais));
  };
  std::string tabela = std::string(pages::kTabelaJusta) + linha("Limite de crédito deste cliente:", credito.limite);
  if (credito.usado > Currency())
    tabela += linha("Crédito utilizado:", credito.usado) +
              linha("Crédito que o cliente ainda pode usar:", credito.limite - credito.usado);
  return tabela + linha("Valor da venda:", valor) + std::string(pages::kFimTabela);
}

// When the customer has a salesperson with a name, that salesperson is fixed: shown by name and
// posted as a hidden VENDEDORVENDA. Otherwise, when escolha holds, every salesperson is offered,
// preselected with the user's own when it is above zero. When escolha is false, no row is written
// and VENDEDORVENDA is not posted.
void LinhaVendedor(TwMain& m, bool escolha) {
  db::Query q(m.Conexao, "qryVendedorCliente");
  q.SetSQL("select TabCli.LkVendedor, TabVend.Nome from TabCli");
  q.AddSQL("left outer join TabVend on TabCli.LkVendedor=TabVend.Controle ");
  q.AddSQL("where Tabcli.Controle=:pCliente");
  q.Param("pCliente", m.Venda.LkCliente);
  q.Open();
  // An empty result leaves 0 and an empty name, so the fixed branch below is skipped.
  const std::int64_t vendedor = q.IsEmpty() ? 0 : q.FieldByName("LkVendedor").AsInt64();
  const std::string nome = q.IsEmpty() ? std::string() : pages::Apara(q.FieldByName("Nome").AsString());
  if (vendedor > 0 && !nome.empty()) {
    m.PaginaHTML.push_back(pages::LinhaRotulo(
        "Vendedor", pages::EscapaHTML(nome) + pages::CampoOculto("VENDEDORVENDA", std::to_string(vendedor))));
    return;
  }
  if (!escolha) return;
  m.PaginaHTML.push_back(pages::LinhaRotulo(
      "Vendedor", m.MontaSelect("select * from tabvend order by nome", "Controle", "Nome", "VENDEDORVENDA",
                                m.LkVendedorUsuario > 0 ? std::to_string(m.LkVendedorUsuario) : "", false, false)));
}

}  // namespace vendas

namespace {

using pages::CampoOculto;

constexpr std::string_view kTitulo = "Finalizando a venda";
// These filters differ only in the mode they pass to the page's SomenteNumeros. JSCriarCheques
// uses the same three modes for its value, date and digit inputs.
const std::string kFiltroValor = " onKeyPress=\"return SomenteNumeros(event,1);\"";
const std::string kFiltroDigitos = " onKeyPress=\"return SomenteNumeros(event,3);\"";
const std::string kFiltroData = " onKeyPress=\"return SomenteNumeros(event,2);\"";

// Products whose sale the vendor follows up.
bool ProdutoAcompanhado(std::int64_t produto) { return produto == 100 || produto == 252 || produto == 262; }

// An amount as the page scripts take it: the configured decimals and a decimal point.
std::string TotalScript(const TwMain& m, Currency total) {
  // FormataNumero writes a decimal comma, and each comma is turned into a point, so 12,50 reaches
  // the script as the number literal 12.50. Every amount written into a script goes through here.
  std::string texto = pages::FormataNumero(total, m.Decimais);
  std::replace(texto.begin(), texto.end(), ',', '.');
  return texto;
}

std::string Entrada(const TwMain& m, const std::string& nome, int tamanho, int maximo, const std::string& valor,
                    const std::string& extra = {}) {
  // Only the value is escaped. The name and the extra attributes are written as they are, so
  // callers pass fixed names and handler text.
  return m.InputTexto + "NAME=\"" + nome + "\" SIZE=\"" + std::to_string(tamanho) + "\" MAXLENGTH=\"" +
         std::to_string(maximo) + "\" VALUE=\"" + pages::EscapaAtributo(valor) + "\"" + extra + ">";
}

// First step: the salesperson and the payment method.
void PrimeiroPasso(TwMain& m) {
  auto& p = m.PaginaHTML;
  // PAGTO posts back to this same page. Once PAGAMENTO is among the posted fields, the action goes
  // on to SegundoPasso instead of returning here.
  p.push_back(m.AbreFormulario("PAGTO", "/FinalizarVenda", "return desabilitar(this)") + m.CampoValidador +
              m.CamposVenda(false));
  p.emplace_back(pages::kTabelaJusta);
  // The choice is withheld only in vendor mode for a user with no salesperson of their own. That
  // user sees the customer's salesperson or no row at all.
  vendas::LinhaVendedor(m, !(m.ModoFabricante && m.LkVendedorUsuario <= 0));
  m.adFormaPagamento(true);
  // The submit button and the form's closing tag share a cell. The menu button is added to the
  // same row before the row is closed.
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  db::Query carrinho(m.Conexao, "qryCarrinho");
  // The cart is listed below the form, with its links leading back to /FinalizarVenda.
  m.ConsultaPedidoCliente(carrinho, m.Venda.LkCliente);
  m.MostrarPedidoCliente(carrinho, true, "/FinalizarVenda");
  m.EnviaPagina();
}

// Any method the recording does not know by itself: sold as cash or "A prazo" while the order keeps it.
void TipoDeVenda(TwMain& m, std::int64_t pagamento) {
  auto& p = m.PaginaHTML;
  // Posts back to /FinalizarVenda with the customer, the salesperson and the original method
  // (LKRECEB) carried along. PAGAMENTO then becomes either RecDinheiro or RecAPrazo, which
  // SegundoPasso classifies on the next pass.
  p.push_back(m.AbreFormulario("VENDA", "/FinalizarVenda", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLECLIENTE", std::to_string(m.Venda.LkCliente)) +
              CampoOculto("NOMECLIENTE", m.CamposEnviados.Value("NOMECLIENTE")) +
              CampoOculto("LKRECEB", std::to_string(pagamento)) +
              CampoOculto("VENDEDORVENDA", m.CamposEnviados.Value("VENDEDORVENDA")));
  p.push_back("<P>" + std::string(pages::kFonte2) + "Selecione o tipo de venda: <SELECT NAME=\"PAGAMENTO\">" +
              "<OPTION SELECTED VALUE=\"" + std::to_string(m.Venda.RecDinheiro) +
              "\">A vista (lançamento no controle de caixa</OPTION>" +
              "<OPTION VALUE=\"" + std::to_string(m.Venda.RecAPrazo) +
              "\">A prazo (lançamento no contas a receber)</OPTION></SELECT></FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// The check of the cheques or detailed instalments against the sale, counted in whole units of the configured
// decimals (Unidades): a sum above zero that differs by more than 0,10 from the goods (for cheques the goods and the
// freight) is refused. The recording refuses what this refuses (written after ScriptFiguras).
void ScriptValidaPag(TwMain& m, bool cheque) {
  // Picks which fields are summed: VALORCHEQUE<i> from JSCriarCheques or VALPARCELA<i> from
  // JSCriarParcelas.
  const std::string prefixo = cheque ? "VALORCHEQUE" : "VALPARCELA";
  m.JSValidarCampos();
  // A sum of zero, meaning nothing typed, skips the comparison. Otherwise a difference above a
  // tenth of the unit scale is refused. With EscalaValor 100, a cheque sum of 100,15 against
  // 100,00 differs by 15, and 15*10 = 150 > 100 is refused; 100,10 gives exactly 100 and passes.
  // On refusal the first summed field gets the focus.
  m.PaginaHTML.push_back(
      std::string(pages::kAbreScript) +
      "function ValidaPag(form,totvenda){var soma=0,primeiro=null;"
      "for(var i=0;i<form.elements.length;i++){var e=form.elements[i];"
      "if(e.name&&e.name.indexOf(\"" + prefixo + "\")==0){if(!primeiro)primeiro=e;soma+=Unidades(e.value);}}"
      "var total=Math.round(totvenda*EscalaValor)" + (cheque ? "+Frete(form)" : "") + ";"
      "if(soma>0&&Math.abs(soma-total)*10>EscalaValor){"
      "alert(\"A soma " + (cheque ? "dos cheques " : "das parcelas") +
      " (\" + FormataValor(soma/EscalaValor) + \") está diferente do valor total (\" + "
      "FormataValor(total/EscalaValor) + \").\");"
      "primeiro.focus();return false;}return Validar(form);}" +
      std::string(pages::kFechaScript));
}

void JSCriarCheques(TwMain& m) {
  // criarCheques(n) clears oTable, which drops any value already typed, then writes a header and n
  // rows whose fields are numbered from 1. A count that is not a number, or is below 1, only
  // raises an alert. The focus then goes to the first cheque value.
  m.PaginaHTML.push_back(
      std::string(pages::kAbreScript) +
      "function criarCheques(totInserir){var n=parseInt(totInserir,10);"
      "if(isNaN(n)||n<1){alert(\"O nº de cheques deve ser maior que 1.\");return;}"
      "var t=document.getElementById(\"oTable\");while(t.rows.length>0)t.deleteRow(0);"
      "var h=t.insertRow(-1);var titulos=[\"Valor do cheque\",\"Depositar em\",\"Nº do cheque\",\"Nº do banco\","
      "\"Nº da agência\",\"Emitente\"];for(var j=0;j<titulos.length;j++)h.insertCell(j).innerHTML=titulos[j];"
      "for(var i=1;i<=n;i++){var r=t.insertRow(-1);"
      "r.insertCell(0).innerHTML='<input type=\"text\" name=\"VALORCHEQUE'+i+'\" size=\"12\" maxlength=\"8\" "
      "onKeyPress=\"return SomenteNumeros(event,1);\">';"
      "r.insertCell(1).innerHTML='<input type=\"text\" name=\"DEPOSITAR'+i+'\" size=\"10\" maxlength=\"10\" "
      "onKeyPress=\"return SomenteNumeros(event,2);\">';"
      "r.insertCell(2).innerHTML='<input type=\"text\" name=\"NCHEQUE'+i+'\" maxlength=\"8\">';"
      "r.insertCell(3).innerHTML='<input type=\"text\" name=\"BANCO'+i+'\" maxlength=\"8\" "
      "onKeyPress=\"return SomenteNumeros(event,3);\">';"
      "r.insertCell(4).innerHTML='<input type=\"text\" name=\"AGENCIA'+i+'\" maxlength=\"8\" "
      "onKeyPress=\"return SomenteNumeros(event,3);\">';"
      "r.insertCell(5).innerHTML='<input type=\"text\" name=\"EMITENTE'+i+'\" maxlength=\"40\">';}"
      "document.GVENDA.VALORCHEQUE1.focus();}" +
      std::string(pages::kFechaScript));
}

// The instalment table's script: one row per instalment with its share of the goods (the value posted), the
// instalment the sale records with it (its share of the freight and the bank fee added, kept current by
// MostraFiguras) and its due date. The goods are split as the recording splits them (ReparteUnidades; written
// after ScriptFiguras).
void JSCriarParcelas(TwMain& m) {
  // criar does nothing unless both the count and the days are at least 1. The first due date is
  // today when PPAVISTA is checked, otherwise today plus the days, and each later one adds the
  // days again. For a total of 100,00 in 3 instalments with EscalaValor 100,
  // ReparteUnidades(10000,3) gives 33,33, 33,33 and 33,34. MostraFiguras then fills each
  // PARCELA<i>TOTAL. HabilitaParcelas keeps both buttons disabled until both counts are at least
  // 1.
  m.PaginaHTML.push_back(
      std::string(pages::kAbreScript) +
      "function DataTexto(d){var dd=d.getDate(),mm=d.getMonth()+1;"
      "return(dd<10?\"0\":\"\")+dd+\"/\"+(mm<10?\"0\":\"\")+mm+\"/\"+d.getFullYear();}"
      "function criar(totInserir,total){var f=document.GVENDA;var n=parseInt(totInserir,10);"
      "var dias=parseInt(f.DIASPARCELAS.value,10);if(isNaN(n)||n<1||isNaN(dias)||dias<1)return;"
      "var t=document.getElementById(\"oTable\");while(t.rows.length>0)t.deleteRow(0);"
      "var d=new Date();if(!f.PPAVISTA.checked)d.setDate(d.getDate()+dias);"
      "var v=ReparteUnidades(Math.round(total*EscalaValor),n);"
      "for(var i=1;i<=n;i++){var r=t.insertRow(-1);r.insertCell(0).innerHTML=\"Valor:\";"
      "r.insertCell(1).innerHTML='<input type=\"text\" name=\"VALPARCELA'+i+'\" size=\"12\" maxlength=\"12\" value=\"'+FormataValor(v[i-1]/EscalaValor)+'\">';"
      "r.insertCell(2).innerHTML='Valor a receber: <SPAN ID=\"PARCELA'+i+'TOTAL\"></SPAN>';"
      "r.insertCell(3).innerHTML=\"Vencimento da parcela \"+i+\":\";"
      "r.insertCell(4).innerHTML='<input type=\"text\" name=\"PARCELA'+i+'\" size=\"10\" maxlength=\"10\" value=\"'+DataTexto(d)+'\">';"
      "d.setDate(d.getDate()+dias);}MostraFiguras();f.PARCELA1.focus();}"
      "function HabilitaParcelas(f){var ok=parseInt(f.NUMPARCELAS.value,10)>=1&&parseInt(f.DIASPARCELAS.value,10)>=1;"
      "f.BTPARC.disabled=!ok;f.FINALIZAR.disabled=!ok;}" +
      std::string(pages::kFechaScript));
}

std::string SelectContas(TwMain& m) {
  // Lists only accounts whose operacao is 'C' and preselects the account whose Controle is 1. The
  // list posts as LKCX2.
  return m.MontaSelect("select * from tabcx2 where operacao='C' order by descricao", "Controle", "Descricao", "LKCX2",
                       "1", false, false);
}

// What the form GVENDA asks of each payment.
struct Pagamento {
  // Each flag is derived from the method's classification. The cobranca flag only matters inside
  // CamposParcelas, so the bank rows appear only for a collection type that Parcelado also
  // accepts.
  Pagamento(std::int64_t pagamento, TipoPagamento tipo)
      : id(pagamento), cheque(tipo == TipoPagamento::Cheque), parcelado(Parcelado(tipo)),
        cobranca(tipo == TipoPagamento::Cobranca), cartao(tipo == TipoPagamento::CartaoCredito),
        pix(tipo == TipoPagamento::Pix), dinheiro(tipo == TipoPagamento::Dinheiro) {}
  std::int64_t id;
  bool cheque, parcelado, cobranca, cartao, pix, dinheiro;
};

// The bank fees per slip: each bank's (key to fee, a script object) and the one of the bank the settings name.
struct Tarifas {
  // An empty object by default, so the script's Tarifa gives 0 for every bank when the method is
  // not bank collection.
  std::string porBanco = "{}", padrao;
  Currency tarifa;
  bool cobra = false;  // some bank charges a fee
};

Tarifas LeTarifas(TwMain& m) {
  // padrao is the configured bank's key, or empty when the setting is not an integer. The fee rows
  // are built only when some bank has a fee above zero. tarifa keeps its default when no bank
  // matches padrao.
  Tarifas t;
  const std::optional<std::int64_t> lkBanco =
      web::LeInteiro(m.ConfigBanco->ReadString("Contas a Receber", "LkBanco", "1"));
  t.padrao = lkBanco ? std::to_string(*lkBanco) : std::string();
  db::Query q(m.Conexao, "qryTarifas");
  q.SetSQL("select controle, taxa from tabbanco");
  std::string tarifas;
  for (q.Open(); !q.Eof(); q.Next()) {
    const std::string banco = std::to_string(q.FieldByName("controle").AsInt64());
    const Currency taxa = pages::Arredonda(m.Decimais, q.FieldByName("taxa").AsCurrency());
    // Builds a script object keyed by bank, such as "1":2.50,"2":0.00. Each fee is first rounded
    // to the configured decimals, so the script and the page show the same value.
    tarifas += (tarifas.empty() ? "\"" : ",\"") + banco + "\":" + TotalScript(m, taxa);
    t.cobra = t.cobra || taxa > Currency();
    if (banco == t.padrao) t.tarifa = taxa;
  }
  t.porBanco = "{" + tarifas + "}";
  return t;
}

// The figures the sale records, as the page shows them, in one place: MostraFiguras writes the cash entry's value
// (VALORCAIXA: goods and freight), each detailed instalment's receivable (PARCELA<i>TOTAL) and the fee per slip
// and total with the fees (TARIFA, TOTALTARIFAS, their rows hidden while the bank charges none) from the goods, the
// freight typed (Frete: the first FRETE, the one the recording reads), the instalments and the bank chosen.
// ParcelasVenda follows vendas::ValoresParcelas and the fee GravaReceber adds; ReparteUnidades splits as
// vendas::Reparte does (each part at the configured decimals, exactly half rounding down, the remainder on the
// last). Amounts are counted in whole units of the configured decimals (Unidades).
void ScriptFiguras(TwMain& m, Currency mercadorias, const Tarifas& tarifas) {
  // Must come first, because TextoMoeda in the script below calls FormataValor.
  m.JSFormataValor();
  // Example, without detailed rows: goods 100,00, freight 10,00, 3 instalments and a fee of 2,00
  // at EscalaValor 100. ReparteUnidades(11000,3) takes q=3666, and since the remainder 2 gives
  // 4>3, q becomes 3667, so each part is 36,67, 36,67, 36,66 and, with the fee, 38,67, 38,67,
  // 38,66. When detailed rows exist, the last one absorbs the difference between the goods and the
  // typed values, and only the freight is split.
  m.PaginaHTML.push_back(
      std::string(pages::kAbreScript) + "var Mercadorias=Math.round(" + TotalScript(m, mercadorias) +
      "*EscalaValor),TarifasBanco=" + tarifas.porBanco + ";"
      "function Unidades(t){var v=parseFloat(String(t).replace(\",\",\".\"));"
      "return isNaN(v)?0:Math.round(v*EscalaValor);}"
      "function Frete(form){var e=form.elements[\"FRETE\"];if(e&&e.tagName===undefined)e=e[0];"
      "return e?Unidades(e.value):0;}"
      "function ReparteUnidades(u,n){var q=Math.floor(u/n),v=[];if(2*(u-q*n)>n)q++;"
      "for(var i=1;i<n;i++)v.push(q);v.push(u-q*(n-1));return v;}"
      "function TextoMoeda(u){var t=FormataValor(u/EscalaValor).split(\",\");"
      "t[0]=t[0].replace(/\\B(?=(\\d{3})+$)/g,\".\");return \"R$ \"+t.join(\",\");}"
      "function Tarifa(f){var b=f.LKBANCO?f.LKBANCO.value:\"" + tarifas.padrao + "\";"
      "return Math.round((TarifasBanco[b]||0)*EscalaValor);}"
      "function NumParcelas(f){var n=f.NUMPARCELAS?parseInt(f.NUMPARCELAS.value,10):1;return isNaN(n)||n<1?1:n;}"
      "function ParcelasVenda(f){var n=NumParcelas(f),t=Tarifa(f),v=[],soma=0,i;"
      "if(f.elements[\"VALPARCELA1\"]){for(i=1;i<=n;i++){var e=f.elements[\"VALPARCELA\"+i];"
      "v.push(e?Unidades(e.value):0);soma+=v[i-1];}v[n-1]+=Mercadorias-soma;"
      "var frete=ReparteUnidades(Frete(f),n);for(i=0;i<n;i++)v[i]+=frete[i];}"
      "else v=ReparteUnidades(Mercadorias+Frete(f),n);"
      "return v.map(function(u){return u+t;});}"
      "function MostraFiguras(){var f=document.GVENDA,e,i;if(!f)return;var total=Mercadorias+Frete(f);"
      "if(e=document.getElementById(\"VALORCAIXA\"))e.innerHTML=TextoMoeda(total);"
      "var p=ParcelasVenda(f);"
      "for(i=0;i<p.length;i++)if(e=document.getElementById(\"PARCELA\"+(i+1)+\"TOTAL\"))e.innerHTML=TextoMoeda(p[i]);"
      "var ta=document.getElementById(\"TARIFA\"),to=document.getElementById(\"TOTALTARIFAS\");if(!ta||!to)return;"
      "var t=Tarifa(f);ta.innerHTML=TextoMoeda(t);to.innerHTML=TextoMoeda(total+t*NumParcelas(f));"
      "ta.closest(\"TR\").style.display=to.closest(\"TR\").style.display=t>0?\"\":\"none\";}" +
      std::string(pages::kFechaScript));
}

// An amount MostraFiguras keeps current, shown at first as the page has it.
std::string Figura(const TwMain& m, const char* id, Currency quantia) {
  // The id lets MostraFiguras find the span. The text shown first is the server's formatting,
  // before any script has run.
  return "<SPAN ID=\"" + std::string(id) + "\">" + pages::FormataMoeda(quantia, m.Decimais) + "</SPAN>";
}

// Bank collection's rows of the fee per slip and the total the receivables make with it, when some bank charges
// a fee.
void LinhasTarifa(TwMain& m, const Tarifas& tarifas, Currency total) {
  // When no bank charges a fee, the rows are not written at all, and MostraFiguras returns before
  // touching them. The first total counts one slip, which matches NumParcelas' default of 1.
  if (!tarifas.cobra) return;
  auto& p = m.PaginaHTML;
  p.push_back(pages::LinhaRotulo("Tarifa bancária por boleto:", Figura(m, "TARIFA", tarifas.tarifa)));
  p.push_back(pages::LinhaRotulo("Valor total com as tarifas:", Figura(m, "TOTALTARIFAS", total + tarifas.tarifa)));
}

// The instalment inputs, and for bank collection the fee rows.
void CamposParcelas(TwMain& m, const Pagamento& pg, const std::string& historico, const Tarifas& tarifas,
                    Currency total) {
  auto& p = m.PaginaHTML;
  const std::string habilita = " onKeyUp=\"HabilitaParcelas(this.form);\"";
  // Leaving the count field with a value above 1 clicks BTPARC, which builds the detailed rows.
  // Each key released re-checks whether Finalizar may be enabled.
  p.push_back(pages::LinhaRotulo("Nº de parcelas",
                                 Entrada(m, "NUMPARCELAS", 2, 2, "1",
                                         kFiltroDigitos + habilita +
                                             " onChange=\"if(parseInt(this.value,10)>1)this.form.BTPARC.click();\"")));
  // The days between instalments start from the Contas a Receber Prazo setting, or 10 when it is
  // not set.
  p.push_back(pages::LinhaRotulo(
      "Nº de dias entre as parcelas",
      Entrada(m, "DIASPARCELAS", 3, 3, std::to_string(m.ConfigBanco->ReadInteger("Contas a Receber", "Prazo", 10)),
              kFiltroDigitos + habilita)));
  p.push_back(pages::LinhaRotulo("Histórico", Entrada(m, "ORIGEM", 30, 30, historico)));
  if (pg.cobranca) {
    db::Query bancos(m.Conexao, "qryBancos");
    // The bank is offered only when tabbanco holds more than one row. Without LKBANCO, Tarifa in
    // the script falls back to the configured bank.
    if (pages::ContaRegistros("tabbanco", bancos) > 1)
      p.push_back(pages::LinhaRotulo(
          "Banco para emissão do boleto",
          m.MontaSelect("select * from tabbanco where (inativo is null) or (inativo=0) order by banco", "Controle",
                        "Banco", "LKBANCO", m.ConfigBanco->ReadString("Contas a Receber", "LkBanco", "1"), false, false)));
  }
  // Ticking the box rebuilds the detailed rows, so the first due date moves to today.
  p.push_back(pages::LinhaRotulo("",
                                 "<INPUT TYPE=\"checkbox\" NAME=\"PPAVISTA\" VALUE=\"1\" "
                                 "onClick=\"this.form.BTPARC.click();\"> Primeira parcela será paga agora"));
  p.push_back("<TR><TD COLSPAN=\"2\"><table id=\"oTable\"></table></TD></TR>");
  if (pg.cobranca) LinhasTarifa(m, tarifas, total);
}

// The card's number, validity and security code are kept by no browser: not offered again as typed values, and
// emptied whenever the page is shown again (the way back from a declined card among them).
const std::string kSemAutocompletar = " autocomplete=\"off\"";
// Reads the three card fields of GVENDA, so it is written only for card payments, after the form.
constexpr std::string_view kLimpaCartao =
    "window.addEventListener(\"pageshow\",function(){var f=document.GVENDA;"
    "f.NumCartao.value=\"\";f.Validade.value=\"\";f.CodSeg.value=\"\";});";

void CamposCartao(TwMain& m) {
  auto& p = m.PaginaHTML;
  // Offers only cards that are not marked as debit. The list posts as Cartao, with the card whose
  // Controle is 1 preselected.
  p.push_back(pages::LinhaRotulo(
      "Cartão", m.MontaSelect("select * from tabcart where ((isdebito is null) or (isdebito=0))", "Controle", "CARTAO",
                              "Cartao", "1", false, false)));
  p.push_back(
      pages::LinhaRotulo("Nº do cartão", Entrada(m, "NumCartao", 20, 16, "", kFiltroDigitos + kSemAutocompletar)));
  p.push_back(
      pages::LinhaRotulo("Validade", Entrada(m, "Validade", 7, 7, "", kSemAutocompletar) + " (formato mm/aaaa)"));
  p.push_back(pages::LinhaRotulo(
      "Código de segurança", Entrada(m, "CodSeg", 4, 4, "", kFiltroDigitos + kSemAutocompletar) +
                                 " (número de 3 ou 4 dígitos lozalizado no verso do cartão)"));
  p.push_back(pages::LinhaRotulo("Nome impresso", Entrada(m, "NomeImp", 40, 40, "") +
                                                      " (O nome exatamente como está impresso no cartão)"));
  // The instalment count is offered only when the card program is present.
  if (cartao::ProgramaPresente())
    p.push_back(pages::LinhaRotulo(
        "Nº de parcelas", "<INPUT TYPE=\"number\" NAME=\"PagCartPAR\" MIN=\"1\" MAX=\"99\" VALUE=\"1\"> (Crédito parcelado LOJA)"));
}

// What SegundoPasso learns from the cart for the form. total is the sale amount, lista the sum of
// the lines' total column, and historico the text offered as the instalments' history.
// produtoUnico is set only for a cart of one line, and lkCliM is the customer's media to
// preselect.
struct ContextoPagina {
  Currency total, lista;
  std::string historico;
  bool acompanhado = false;  // vendor mode: a followed-up product at its list amount
  std::int64_t produtoUnico = 0;
  std::string lkCliM;
};

void FormularioVenda(TwMain& m, const Pagamento& pg, const ContextoPagina& c) {
  auto& p = m.PaginaHTML;
  const bool valida = pg.cheque || pg.parcelado;
  // The bank fees are read only for bank collection, and all other methods get the empty defaults.
  const Tarifas tarifas = pg.cobranca ? LeTarifas(m) : Tarifas{};
  // Written before the validation and instalment scripts, which call Unidades, Frete,
  // ReparteUnidades and MostraFiguras.
  ScriptFiguras(m, c.total, tarifas);
  if (valida) ScriptValidaPag(m, pg.cheque);
  if (pg.cheque) {
    m.JSMascaraData(true, 0, "1995");
    JSCriarCheques(m);
  }
  if (pg.parcelado) JSCriarParcelas(m);
  // The sale total is written into the submit handler as a literal. ValidaPag only checks cheques
  // and instalments; every other method goes to Validar.
  const std::string aoEnviar = valida ? "return ValidaPag(this," + TotalScript(m, c.total) + ")" : "return Validar(this)";
  // ScriptValidaPag already calls JSValidarCampos, so this covers only the other methods and the
  // script is written once.
  if (!valida) m.JSValidarCampos();
  p.push_back(m.AbreFormulario("GVENDA", "/GravarVenda", aoEnviar) + m.CampoValidador + m.CamposVenda());
  p.emplace_back(pages::kTabelaJusta);
  if (pg.cheque) {
    p.push_back(pages::LinhaRotulo("Nº de cheques: ", Entrada(m, "NUMCHEQUES", 2, 2, "1",
                                                              kFiltroDigitos + " onChange=\"criarCheques(this.value);\"")));
    p.push_back("<TR><TD COLSPAN=\"2\"><table id=\"oTable\"></table></TD></TR>");
  }
  const bool caixa = vendas::RecebidoNaHora(m, pg.id);
  if (pg.pix && m.ModoFabricante) {
    p.push_back(pages::LinhaRotulo("Lançamento para \"Aprovar PIX\":", ""));
    p.push_back(pages::LinhaRotulo("Data do depósito", Entrada(m, "DataDeposito", 10, 10, "", kFiltroData) +
                                                           " (formato DD/MM/AAAA)"));
    // The deposit value starts as the sale total at 2 decimals, whatever the configured decimals
    // are.
    p.push_back(pages::LinhaRotulo("Valor", Entrada(m, "ValorDeposito", 20, 20, pages::FormataNumero(c.total, 2),
                                                    kFiltroValor)));
  }
  if (caixa) {
    m.SQLCaixasAtivos();
    p.push_back(pages::LinhaRotulo("<B>Lançamento no controle de caixa</B>", ""));
    p.push_back(pages::LinhaRotulo("Valor:", Figura(m, "VALORCAIXA", c.total)));
    p.push_back(pages::LinhaRotulo("Conta:", SelectContas(m)));
    p.push_back(pages::LinhaRotulo("Caixa:", m.MontaSelect(m.SQLCaixas, "Controle", "Descricao", "LKCX3", "1", false, false)));
  }
  if (pg.parcelado) CamposParcelas(m, pg, c.historico, tarifas, c.total);
  if (pg.cartao) CamposCartao(m);
  if (!caixa) p.push_back(pages::LinhaRotulo("Conta para lançamento no caixa:", SelectContas(m)));
  // The freight field exists only when PedirFrete is set. Without it, Frete in the script counts
  // zero.
  if (m.ConfigBanco->ReadBool("PV", "PedirFrete", false))
    p.push_back(pages::LinhaRotulo("Frete", Entrada(m, "FRETE", 12, 20, "", kFiltroValor)));
  db::Query midias(m.Conexao, "qryMidias");
  if (pages::ContaRegistros("tabclim", midias) > 0)
    p.push_back(pages::LinhaRotulo("Mídia", m.MontaSelect("select * from tabclim", "Controle", "MIDIA", "LKCLIM",
                                                          c.lkCliM, false, false)));
  // The reseller code is asked only in vendor mode, when a followed-up product sells at its list
  // amount.
  if (m.ModoFabricante && c.acompanhado)
    p.push_back(pages::LinhaRotulo("Código do autônomo", "<INPUT TYPE=\"number\" NAME=\"CODREVENDA\" MIN=\"025001\" "
                                                         "MAX=\"025999\">"));
  if (m.ConfigBanco->ReadBool("Comprovante", "ImpMemo", false)) {
    // In vendor mode, a one-line cart of product 157 gets a fixed prompt. Any other cart gets the
    // stored CprMemo text. Either text is escaped into the textarea.
    const std::string texto = m.ModoFabricante && c.produtoUnico == 157 ? "Atualização solicitada por:"
                                                                        : pages::LeTextoArquivo(m.Conexao, "CprMemo");
    p.push_back("<TR><TD COLSPAN=\"2\"><TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" + pages::EscapaHTML(texto) +
                "</TEXTAREA></TD></TR>");
  }
  p.emplace_back(pages::kFimTabela);
  if (m.ModoFabricante && pg.pix) {
    const std::string codigo = m.Venda.CodigoCliente;
    vendas::SecaoPIX(m, codigo, pages::RemoveAcentos("Cliente " + codigo), c.total);
  }
  std::string botoes = std::string(pages::kTabelaJusta) +
                       "<TR><td><INPUT TYPE=\"submit\" NAME=\"FINALIZAR\" VALUE=\"Finalizar\" CLASS=btPadrao>";
  // BTPARC is the button that criar is wired to. HabilitaParcelas and the count field's change
  // handler both refer to it by this name.
  if (pg.parcelado)
    botoes += " <INPUT TYPE=\"button\" NAME=\"BTPARC\" VALUE=\"Detalhar parcelas\" CLASS=btPadrao "
              "onClick=\"criar(this.form.NUMPARCELAS.value," + TotalScript(m, c.total) + ");\">";
  p.push_back(botoes + "</FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  // Runs after the form is closed, so oTable and GVENDA exist when the first cheque row is built.
  if (pg.cheque) p.push_back(std::string(pages::kAbreScript) + "criarCheques(1);" + std::string(pages::kFechaScript));
  // Whatever is typed or chosen (the freight, the count, an instalment, the bank) brings the figures up to date;
  // heard while the event goes down to its field, so an event that does not bubble is heard too.
  p.push_back(std::string(pages::kAbreScript) +
              "[\"input\",\"change\"].forEach(function(n){document.GVENDA.addEventListener(n,MostraFiguras,true);});"
              "MostraFiguras();" + std::string(pages::kFechaScript));
  if (pg.cartao)
    p.push_back(std::string(pages::kAbreScript) + std::string(kLimpaCartao) + std::string(pages::kFechaScript));
  m.JSFocarPrimeiro(true, true, "0");  // GVENDA is the page's first form
}

// The credit limit's page for a user who may not sell over it; false when the sale stops there.
bool LimiteCredito(TwMain& m, const vendas::Credito& credito, Currency total) {
  if (!credito.esgotado) return true;
  const std::string tabela = vendas::TabelaCredito(m, credito, total);
  if (m.TemDireito("PVLibDev")) {
    m.PaginaHTML.push_back(tabela);
    m.MensagemAlerta = "O limite de crédito deste cliente está esgotado!";
    return true;
  }
  m.PaginaHTML.clear();
  m.MontaCabecalho("LIMITE DE CRÉDITO ESGOTADO");
  m.PaginaHTML.push_back(tabela + "<P>" + std::string(pages::kFonteVermelha3) +
                         "<B>LIMITE DE CRÉDITO ESGOTADO!</B></FONT></P>");
  m.BotaoVoltar(false);
  m.EnviaPagina();
  return false;
}

void SegundoPasso(TwMain& m, std::int64_t pagamento) {
  // Steps run in this order: empty cart, discount, repeat-sale warning, credit, method. A refusal
  // at any step ends the page before the form is built.
  const std::vector<vendas::LinhaCarrinho> linhas = vendas::LeCarrinho(m.Conexao, m.Venda.LkCliente);
  if (linhas.empty()) return m.Recusa("Não existem produtos para esta venda.");
  ContextoPagina c;
  c.total = vendas::TotalVenda(linhas);
  c.historico = "Vendas";
  if (linhas.size() == 1) {
    c.produtoUnico = linhas.front().produto;
    const std::string nome = pages::Apara(linhas.front().nome);
    // The product's name becomes the history only when it is non-empty and at most 30 characters
    // of UTF-8 text. Otherwise "Vendas" stays.
    if (platform::Utf8Length(nome) <= 30 && !nome.empty()) c.historico = nome;
  }
  bool acompanhado = false;
  for (const vendas::LinhaCarrinho& l : linhas) {
    c.lista += l.total;
    acompanhado = acompanhado || ProdutoAcompanhado(l.produto);
  }
  // Holds only when some line is a followed-up product and nothing is discounted. Lines totalling
  // 50 + 50 that sell for 50 + 45 give 95 against 100, so this does not hold.
  c.acompanhado = acompanhado && c.total == c.lista;
  if (const auto desconto = vendas::DescontoExcedido(m, linhas))
    return m.Recusa("ERRO: O desconto máximo permitido foi ultrapassado (" + pages::FormataNumero(*desconto, 2) + "%).");
  if (m.ModoFabricante && linhas.size() == 1) {
    db::Query ultima(m.Conexao, "qryUltimaVenda");
    ultima.SetSQL("select max(tabest3a.data) as data from tabest3a, tabest3b where (tabest3b.lkest3a=tabest3a.controle) "
                  "and (tabest3b.lkproduto=:pProduto) and (tabest3a.lkcliente=:pCliente)");
    ultima.Param("pProduto", c.produtoUnico);
    ultima.Param("pCliente", m.Venda.LkCliente);
    ultima.Open();
    // Warns only when the customer's last sale of this product is dated after yesterday. A sale
    // yesterday does not warn, and a sale today does.
    if (!ultima.FieldByName("data").IsNull() && ultima.FieldByName("data").AsDate() > Date::Today().AddDays(-1))
      m.MensagemAlerta = "Este produto já foi vendido para este cliente em " + ultima.FieldByName("data").AsString();
  }
  if (!LimiteCredito(m, vendas::ConfereCredito(m, m.Venda.LkCliente, pagamento, c.total), c.total)) return;
  const Pagamento pg(pagamento, m.Venda.Classifica(pagamento));
  // A method that none of the flags covers is first turned into cash or "A prazo" by TipoDeVenda,
  // and comes back here with that method.
  if (!(pg.dinheiro || pg.cheque || pg.parcelado || pg.cartao || pg.pix)) return TipoDeVenda(m, pagamento);
  db::Query cliente(m.Conexao, "qryMidiaCliente");
  cliente.SetSQL("select * from tabcli where controle=:pCliente");
  cliente.Param("pCliente", m.Venda.LkCliente);
  cliente.Open();
  // The media is preselected only when the customer's row has a LkCliM column.
  if (!cliente.IsEmpty() && cliente.HasField("LkCliM")) c.lkCliM = cliente.FieldByName("LkCliM").AsString();
  FormularioVenda(m, pg, c);
  m.EnviaPagina();
}

}  // namespace

// The header is built before the branch, so both steps and every refusal share it, except
// LimiteCredito's page, which clears it and builds its own.
void TwMain::wMainactFinalizarVendaAction() {
  db::Query cliente(Conexao, "qryClienteVenda");
  if (!ClienteVenda(cliente)) return;
  MontaCabecalho(std::string(kTitulo), true, false);
  GravaLog(Validador, "Finalizando venda");
  PegaLkReceb();
  const web::Lido<std::int64_t> pagamento = vendas::MetodoPostado(*this, "PAGAMENTO");
  // No PAGAMENTO posted means the first step. A posted value that is not a valid method is
  // refused, and only a valid method reaches the second step.
  if (pagamento.Ausente()) return PrimeiroPasso(*this);
  if (!pagamento) return Recusa(vendas::kMetodoInvalido);
  SegundoPasso(*this, *pagamento);
}

}  // namespace tarvex
