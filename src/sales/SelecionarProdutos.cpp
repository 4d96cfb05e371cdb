// The product page of a sale ("/SelecionarProdutos"): adding a product to the customer's cart (with a supervisor's
// password when the sale would leave its stock negative), the product search 30 products a page, and the cart's
// summary with the ways on.
#include <algorithm>

#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "stock/Produtos.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Attached to every number input on this page; it calls the page script's SomenteNumeros with mode
// 1.
constexpr std::string_view kFiltroNumeros = " onKeyPress=\"return SomenteNumeros(event,1);\"";

// The customer's one cart line of a product, when there is exactly one.
struct LinhaCarrinho {
  std::int64_t controle = 0;
  double quantidade = 0;
  Currency totVenda;
};

std::optional<LinhaCarrinho> LinhaDoProduto(TwMain& m, std::int64_t produto) {
  db::Query q(m.Conexao, "qryLinhaProduto");
  q.SetSQL("select controle, quantidade, totvenda from tabtarvexvenda where (lkcliente=:pCliente) and (lkest1=:pProduto)");
  q.Param("pCliente", m.Venda.LkCliente);
  q.Param("pProduto", produto);
  q.Open();
  // No line and several lines both give nullopt, so a product with more than one cart line is
  // added again as a new line rather than updated.
  if (q.RecordCount() != 1) return std::nullopt;
  return LinhaCarrinho{q.FieldByName("controle").AsInt64(), q.FieldByName("quantidade").AsFloat(),
                       q.FieldByName("totvenda").AsCurrency()};
}

// --- Adding a product ------------------------------------------------------------------------------------

// The page that asks a supervisor's password for a sale that leaves the product's stock negative.
void PedeSenha(TwMain& m, const vendas::ProdutoVenda& produto, Currency valor) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Vendas");
  p.push_back("<P>" + std::string(pages::kFonteVermelha3) + "O produto selecionado \"" +
              pages::EscapaHTML(produto.nome) + "\" está ou ficará com o estoque negativo." +
              std::string(pages::kFimFonte) + "</P>");
  p.push_back("<P>" + std::string(pages::kFonte2) + "Quantidade em estoque: " + pages::EscapaHTML(produto.estoqueTexto) +
              std::string(pages::kFimFonte) + "</P>");
  // The form reposts the quantity, the product and the value already chosen, so the authorizing
  // post returns to /SelecionarProdutos with the same sale and AVPEN filled in. Valor uses
  // NumeroSimples so it can be read back.
  p.push_back(m.AbreFormulario("AUTVENDA", "/SelecionarProdutos", "return desabilitar(this)") + m.CampoValidador +
              m.CamposVenda() + CampoOculto("Quantidade", m.CamposEnviados.Value("Quantidade")) +
              CampoOculto("QuantAtual", produto.estoqueTexto) + CampoOculto("ProdutoVendido", produto.nome) +
              CampoOculto("ControleProduto", std::to_string(produto.controle)) +
              CampoOculto("PrecoVenda", pages::FormataNumero(produto.precoVenda, 2)) +
              CampoOculto("Valor", produtos::NumeroSimples(valor)));
  p.push_back("<P>" + std::string(pages::kFonte2) +
              "Senha para autorizar venda deste produto: <INPUT TYPE=\"PASSWORD\" NAME=\"AVPEN\" SIZE=\"6\" "
              "MAXLENGTH=\"6\"></FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Autorizar venda\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  m.JSFocarPrimeiro(true, true, "0");
  m.EnviaPagina();
}

// Stores the product's line of the cart: the customer's one line of it takes the new quantity and values;
// otherwise a line is added.
void GravaLinha(TwMain& m, const vendas::ProdutoVenda& produto, const std::optional<LinhaCarrinho>& linha,
                double quantidade, Currency valor, bool avpen) {
  db::Query q(m.Conexao, "qryGravaLinha");
  if (linha) {
    q.SetSQL("update tabtarvexvenda set quantidade=:pQuant, totvenda=:pTotVenda, total=:pTotal, Avpen=:pAvpen "
             "where controle=:pLinha");
    // An existing line is updated through its own controle; a new line is tied to the customer and
    // the product.
    q.Param("pLinha", linha->controle);
  } else {
    q.SetSQL("insert into tabtarvexvenda (LkCliente,Quantidade,LkEst1,Total,TotVenda,Avpen) "
             "values (:pCliente,:pQuant,:pProduto,:pTotal,:pTotVenda,:pAvpen)");
    q.Param("pCliente", m.Venda.LkCliente);
    q.Param("pProduto", produto.controle);
  }
  q.Param("pQuant", quantidade);
  // Total is the line at list price, while TotVenda is the line at the value chosen, computed with
  // m.Decimais.
  q.Param("pTotal", vendas::TotalLista(produto.precoVenda, quantidade));
  q.Param("pTotVenda", vendas::TotalLinha(valor, quantidade, m.Decimais));
  // Marks whether the line needed a password for negative stock.
  q.Param("pAvpen", avpen);
  q.ExecSQL();
}

// The cart line's quantity and unit price.
constexpr web::CampoQuantidade kQuantidade{"Quantidade", "Quantidade", -web::kMaiorQuantidade,
                                           web::kMaiorQuantidade, "Informe a quantidade."};
// The unit value may be zero up to web::kMaiorMoeda; a negative value is refused.
constexpr web::CampoMoeda kValor{"Valor", "Valor", Currency(), web::kMaiorMoeda};

// The typed unit price; 0 when it is no amount money holds.
Currency ValorDigitado(const TwMain& m) {
  try {
    // An absent value and a refused value both read as 0.
    return web::LeNumero(m.CamposEnviados, kValor, m.Decimais).value_or(Currency());
  } catch (const web::ValorRecusado&) {
    return Currency();
  }
}

// Declared ahead so that AdicionaProduto can wrap it in its catch.
bool AdicionaProdutoLido(TwMain& m, bool travado);

// Adds the posted product to the cart, or shows why not (a number outside its field's bounds in an alert, as the
// cart's other refusals); false when the response is already complete.
bool AdicionaProduto(TwMain& m, bool travado) {
  try {
    // Every ValorRecusado raised inside, including those from web::ConfereProduto, ends as an
    // alert, and false tells the action that the response was already sent.
    return AdicionaProdutoLido(m, travado);
  } catch (const web::ValorRecusado& recusa) {
    m.RecusaAlerta(recusa.what());
    return false;
  }
}

bool AdicionaProdutoLido(TwMain& m, bool travado) {
  const std::optional<double> quantidade = web::LeNumero(m.CamposEnviados, kQuantidade);
  // Zero and negative quantities are refused here, although the field's bounds accept negative
  // values.
  if (!quantidade || *quantidade <= 0) {
    m.RecusaAlerta(kQuantidade.invalido);
    return false;
  }
  const std::optional<std::int64_t> chave = web::LeChave(m.CamposEnviados, "ControleProduto");
  // An unreadable ControleProduto and an unknown product both end in the same "not found" alert.
  const std::optional<vendas::ProdutoVenda> produto = chave ? vendas::LeProduto(m.Conexao, *chave) : std::nullopt;
  if (!produto) {
    m.RecusaAlerta("Produto não encontrado.");
    return false;
  }
  const std::optional<LinhaCarrinho> linha = LinhaDoProduto(m, produto->controle);
  // With the price locked the value is the one the page offers, whatever was posted; a typed value that is no
  // amount reads as 0, which the minimum-price check refuses.
  const Currency valor = travado ? vendas::ValorOferecido(m, produto->precoVenda, linha ? linha->quantidade : 0,
                                                           linha ? linha->totVenda : Currency())
                                 : ValorDigitado(m);
  // May throw ValorRecusado, which AdicionaProduto turns into an alert.
  web::ConfereProduto(kQuantidade, valor, *quantidade);
  bool autorizado = false;
  // The password is asked for only when CENSFV is off, the stock would drop below zero and
  // PedAutorizaNeg is set. For example, a stock of 2 and a quantity of 3 gives -1, which asks.
  if (!m.CENSFV && produto->estoque - *quantidade < 0 && m.ConfigBanco->ReadBool("Estoque", "PedAutorizaNeg", false)) {
    const std::string senha = m.CamposEnviados.Value("AVPEN");
    // The first post carries no AVPEN, so the password page is sent and its form brings everything
    // back.
    if (senha.empty()) {
      PedeSenha(m, *produto, valor);
      return false;
    }
    // One refusal whatever the cause: the page tells no password held by nobody from one of a salesperson.
    if (const TwMain::Senha autorizacao = m.AutorizaEstoqueNegativo(senha); autorizacao != TwMain::Senha::Aceita) {
      m.Recusa(m.RecusaDeSenha(autorizacao, "A senha informada não autoriza vender produtos com estoque negativo."));
      return false;
    }
    autorizado = true;
  }
  // The result is true whether or not the minimum-price check lets the line be stored, so the
  // product page is still built.
  if (m.VerificaPrecoMinimo(produto->nome, produto->precoVenda, valor))
    GravaLinha(m, *produto, linha, *quantidade, valor, autorizado);
  return true;
}

// --- Product list ----------------------------------------------------------------------------------------

// The search over the active products: the exact code or the description by prefix (anywhere with PESQSUB),
// without regard to accents and case; the values are bound on `q`.
std::string CondicaoPesquisa(TwMain& m, db::Query& q, const std::string& texto) {
  // COD is compared exactly to the raw text, while the description pattern comes from
  // PadraoPesquisa, which also receives the posted fields.
  q.Param("COD", texto);
  return "(tabest1.inativo=0 or tabest1.inativo is null) and (tabest1.codigo=:COD or " +
         db::LikeSemAcentosIndexado(q, "Produto", "PROD", pages::PadraoPesquisa(m.CamposEnviados, texto)) + ")";
}

// One page of the matches in description order, each with the customer's cart line of it and the number of all
// matches, counted by the database in the same pass.
void AbrePagina(TwMain& m, db::Query& q, const std::string& texto, int pagina) {
  // The cost column is selected only with DireitoSW_VPC, and LinhaProduto reads it only then.
  q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.Fabricante, " +
           std::string(m.DireitoSW_VPC ? "tabest1.precocusto, " : "") +
           "tabest1.PrecoVenda, tabest1.quantidade, tabtarvexvenda.quantidade as quantvenda, tabtarvexvenda.totvenda, "
           "pagina.total");
  // count(*) over () is computed before the row limit, so every row of the page carries the number
  // of all matches; ordering by controle after produto keeps pages stable for products with equal
  // descriptions.
  q.AddSQL("from (select tabest1.controle, count(*) over () as total from tabest1");
  q.AddSQL("where " + CondicaoPesquisa(m, q, texto));
  q.AddSQL("order by tabest1.produto, tabest1.controle" +
           db::LimiteLinhas(q, pages::PrimeiraLinha(pagina), pages::kLinhasPorPagina) + ") pagina");
  q.AddSQL("join tabest1 on tabest1.controle=pagina.controle");
  // The left join keeps products that are not in the cart; their cart columns are null, which
  // LinhaProduto reads as "not in the cart".
  q.AddSQL("left outer join tabtarvexvenda on (tabest1.controle=tabtarvexvenda.lkest1) and "
           "(tabtarvexvenda.lkcliente=:pCliente)");
  q.Param("pCliente", m.Venda.LkCliente);
  // The outer select repeats the inner order so the page keeps description order; a product with
  // several cart lines appears once for each line.
  q.AddSQL("order by tabest1.produto, tabest1.controle, tabtarvexvenda.controle");
  q.Open();
}

void ScriptProduto(TwMain& m) {
  auto& p = m.PaginaHTML;
  p.emplace_back(pages::kAbreScript);
  p.emplace_back("function Validar(form){");
  // Validar is the onsubmit check of every product form built by LinhaProduto.
  m.JSCampoObrigatorio("Quantidade", "Informe a quantidade.", true);
  m.JSCampoObrigatorio("Valor", "Informe o valor para venda.", false);
  p.emplace_back("desabilitar(form);return true;}");
  p.emplace_back(pages::kFechaScript);
}

// One product: its form SELECIONAPRODUTO in the first cell; the unit value joins it by its form attribute.
void LinhaProduto(TwMain& m, const db::Query& q, bool travado, int numero) {
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  // Forms are numbered from PRODUTO1, which PaginaProdutos focuses after a listing.
  const std::string id = "PRODUTO" + std::to_string(numero);
  const double estoque = q.FieldByName("quantidade").AsFloat();
  const Currency precoVenda = q.FieldByName("PrecoVenda").AsCurrency();
  const bool noCarrinho = !q.FieldByName("quantvenda").IsNull();
  const Currency valor = vendas::ValorOferecido(m, precoVenda, q.FieldByName("quantvenda").AsFloat(),
                                                q.FieldByName("totvenda").AsCurrency());
  const std::string fonte(estoque <= 0 ? pages::kFonteVermelha2 : pages::kFonte2);
  auto celula = [&](const std::string& html) { return "<TD>" + fonte + html + "</FONT></TD>"; };
  std::string form = m.AbreFormulario("SELECIONAPRODUTO", "/SelecionarProdutos", "return Validar(this)");
  // The ID is placed before the last character of the text AbreFormulario returns.
  form.insert(form.size() - 1, " ID=\"" + id + "\"");
  std::string primeira =
      "<TD NOWRAP>" + form + m.CampoValidador + CampoOculto("ControleProduto", texto("Controle")) +
      CampoOculto("PrecoVenda", precoVenda > Currency() ? pages::FormataNumero(precoVenda, 2) : "0,00") +
      CampoOculto("ProdutoVendido", texto("Produto")) +
      CampoOculto("QuantAtual", q.FieldByName("quantidade").IsNull() ? "0" : texto("quantidade")) + m.CamposVenda();
  std::string celulaValor = pages::FormataNumero(valor, 2);
  // With the price locked, the value travels hidden and is only shown, formatted at m.Decimais.
  // Otherwise it becomes an input in a later cell, joined to this row's form through
  // FORM="PRODUTOn".
  if (travado) {
    primeira += CampoOculto("Valor", celulaValor);
    celulaValor = pages::FormataMoeda(valor, m.Decimais);
  } else {
    celulaValor = m.InputTexto + "NAME=\"Valor\" FORM=\"" + id + "\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"" +
                  celulaValor + "\"" + std::string(kFiltroNumeros) + ">";
  }
  primeira += m.InputTexto + "NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"" +
              (noCarrinho ? pages::EscapaAtributo(texto("quantvenda")) : "") + "\"" + std::string(kFiltroNumeros) +
              ">" + m.BotaoImagem("/imagens/ok.gif", "Vender") + "</FORM></TD>";
  auto& p = m.PaginaHTML;
  p.emplace_back(pages::kLinhaEfeito);
  p.push_back(primeira);
  p.push_back(celula(pages::EscapaHTML(texto("Produto"))) + celula(celulaValor) +
              celula(pages::TextoCelula(texto("Codigo"))) +
              celula(texto("Fabricante").empty() ? "-" : pages::EscapaHTML(texto("Fabricante"))) +
              celula(texto("quantidade").empty() ? "-" : pages::EscapaHTML(texto("quantidade"))));
  if (m.DireitoSW_VPC) {
    const Currency custo = q.FieldByName("precocusto").AsCurrency();
    // The margin is 0 when the cost or the value is not positive, and a margin of zero or below is
    // shown in bold red.
    const Currency margem =
        custo > Currency() && valor > Currency() ? vendas::Percentual(valor - custo, custo) : Currency();
    std::string textoMargem = pages::FormataNumero(margem, 2) + " %";
    if (margem <= Currency()) textoMargem = "<B>" + std::string(pages::kCorVermelha) + textoMargem + "</FONT></B>";
    p.push_back(celula(pages::FormataMoeda(custo, m.Decimais)) + celula(textoMargem));
  }
  p.emplace_back(pages::kFimTR);
}

// The form GOPAGE that moves through the pages of the search.
void SeletorPaginas(TwMain& m, const std::string& texto, int registros, int pagina) {
  // Search text and PESQSUB are reposted, so changing page runs the same search.
  m.PaginaHTML.push_back(m.AbreFormulario("GOPAGE", "/SelecionarProdutos", "") + m.CampoValidador + m.CamposVenda() +
                         CampoOculto("Produto", texto) + CampoOculto("PESQSUB", m.CamposEnviados.Value("PESQSUB")));
  m.SeletorPagina(registros, pagina);
  m.PaginaHTML.emplace_back("</FONT></FORM>");
}

// The products found, 30 a page whatever NAOPAGINAR says: a search may match every product. True when any was
// listed.
bool ListaProdutos(TwMain& m, const std::string& texto, bool travado) {
  db::Query q(m.Conexao, "qryProdutosVenda");
  int pagina = std::max(1, m.PaginaAtual());
  AbrePagina(m, q, texto, pagina);
  // Only a page past the end is redone as page 1; an empty page 1 means nothing matched.
  if (q.IsEmpty() && pagina > 1) {  // a page past the end of a shorter result
    pagina = 1;
    AbrePagina(m, q, texto, pagina);
  }
  auto& p = m.PaginaHTML;
  if (q.IsEmpty()) {
    p.push_back("<P>" + std::string(pages::kFonteVermelha3) + "<B>Código ou descrição \"" + pages::EscapaHTML(texto) +
                "\" não encontrado.</B>" + std::string(pages::kFimFonte) + "</P>");
    return false;
  }
  // The total comes from the first row; the page selector appears only when the matches exceed one
  // page.
  const int registros = q.FieldByName("total").AsInteger();
  if (registros > pages::kLinhasPorPagina) SeletorPaginas(m, texto, registros, pagina);
  ScriptProduto(m);
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string titulos = "<TR>";
  for (const char* titulo : {"Quantidade", "Produto", "Preço de venda", "Codigo", "Fabricante", "Estoque"})
    titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  if (m.DireitoSW_VPC)
    for (const char* titulo : {"Preço de custo", "Lucro"})
      titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(titulos + "</TR>");
  int numero = 0;
  // Rows are numbered from 1 so that each form's ID matches the focus script.
  for (; !q.Eof(); q.Next()) LinhaProduto(m, q, travado, ++numero);
  p.emplace_back(pages::kFimTabela);
  return true;
}

void FormPesquisa(TwMain& m, const std::string& texto) {
  auto& p = m.PaginaHTML;
  m.JSValidaCampo("Produto", "C", "Informe o produto para pesquisa", true, true);
  p.push_back(m.AbreFormulario("PESQPRODUTO", "/SelecionarProdutos", "return ValidaProduto(this);") + m.CampoValidador +
              m.CamposVenda());
  p.push_back("<P>" + std::string(pages::kFonte2) + "Descrição ou código do produto:<BR>" + m.InputTexto +
              "NAME=\"Produto\" SIZE=\"40\" VALUE=\"" + pages::EscapaAtributo(texto) + "\"><BR>" +
              "<INPUT TYPE=\"CHECKBOX\" NAME=\"PESQSUB\">Pesquisar em toda a descrição</FONT></P>");
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Pesquisar\" CLASS=btPadrao></FORM>");
}

void FormOrcamento(TwMain& m) {
  auto& p = m.PaginaHTML;
  // The budget number posts to /ProdutosVendidos with ACAO LERORCAMENTO; the button stays disabled
  // while the field is empty.
  p.push_back(m.AbreFormulario("LERORCAMENTO", "/ProdutosVendidos", "return desabilitar(this)") + m.CampoValidador +
              m.CamposVenda() + CampoOculto("ACAO", "LERORCAMENTO"));
  p.push_back("<P>" + std::string(pages::kFonte2) + "Nº do orçamento: " + m.InputTexto +
              "NAME=\"LKORCAMENTO\" SIZE=\"5\" onKeyPress=\"return SomenteNumeros(event,3);\" "
              "onKeyUp=\"this.form.BTORCA.disabled=(this.value=='');\"> "
              "<INPUT TYPE=\"submit\" NAME=\"BTORCA\" VALUE=\"Ler orçamento\" CLASS=btPadrao disabled></FONT></P></FORM>");
}

void BotoesCarrinho(TwMain& m, bool comItens) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // The order and finish buttons appear only with items in the cart; the main-menu button always
  // appears.
  if (comItens) {
    p.push_back(m.FormBotao(
        {.nome = "MOSTRARPEDIDO", .acao = "/ProdutosVendidos", .ocultos = m.CamposVenda(), .legenda = "Produtos vendidos"}));
    p.push_back(m.FormBotao(
        {.nome = "FINALIZARVENDA", .acao = "/FinalizarVenda", .ocultos = m.CamposVenda(), .legenda = "Finalizar venda"}));
  }
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

void PaginaProdutos(TwMain& m, bool travado) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Selecione os produtos", true, true);
  db::Query carrinho(m.Conexao, "qryCarrinho");
  // The cart is queried first; its item count decides the buttons, the budget form and whether the
  // cart is shown.
  const int itens = m.ConsultaPedidoCliente(carrinho, m.Venda.LkCliente);
  if (!m.Venda.AvisoVenda.empty())
    p.push_back("<P><B>" + std::string(pages::kFonteVermelha3) + pages::EscapaHTML(m.Venda.AvisoVenda) +
                std::string(pages::kFimFonte) + "</B></P>");
  const std::string texto = pages::Apara(m.CamposEnviados.Value("Produto"));
  // The search runs only for non-empty text, and the focus goes to the first product only when
  // something was listed.
  const bool listou = !texto.empty() && ListaProdutos(m, texto, travado);
  FormPesquisa(m, texto);
  BotoesCarrinho(m, itens > 0);
  // Reading a budget is offered only for an empty cart and a user with MnOrcamento.
  if (itens == 0 && m.TemDireito("MnOrcamento")) FormOrcamento(m);
  if (itens > 0) m.MostrarPedidoCliente(carrinho, true, "/SelecionarProdutos");
  if (listou) {
    p.push_back(std::string(pages::kAbreScript) + "document.getElementById(\"PRODUTO1\").Quantidade.focus();" +
                std::string(pages::kFechaScript));
    m.FocoDefinido = true;
  } else {
    m.JSFocar("PESQPRODUTO", "Produto", true, true, false);
  }
  m.EnviaPagina();
}

}  // namespace

void TwMain::wMainactSelecionarProdutosAction() {
  db::Query cliente(Conexao, "qryClienteVenda");
  // Returns at once when ClienteVenda gives false.
  if (!ClienteVenda(cliente)) return;
  // travado takes PodeAlterarPreco's result for the customer type; when true, the value comes from
  // ValorOferecido rather than from the posted Valor.
  const bool travado = PodeAlterarPreco(Venda.TipoClienteVenda);
  // A product is added only when a quantity was posted, and the page is rebuilt unless the adding
  // already completed the response.
  if (!CamposEnviados.Value("Quantidade").empty() && !AdicionaProduto(*this, travado)) return;
  PaginaProdutos(*this, travado);
}

}  // namespace tarvex
