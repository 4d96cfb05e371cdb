// Purchase orders: the dialogue that builds an order for a supplier line by line ("/PedidoCompra") and the
// printed or e-mailed order ("/ImprimirPedidoCompra").
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

using pages::Celula;

using pages::CampoOculto;

// The three page titles: adding items, closing the order, and the e-mail result page.
constexpr std::string_view kTituloInclusao = "Incluir pedido de compra";
constexpr std::string_view kTituloFechamento = "Finalizar pedido de compra";
constexpr std::string_view kTituloEmail = "Enviar pedido de compra por email";

// Money of a quantity times a unit value, to the ten-thousandth.
// The posted keys and numbers of the dialogue's forms.
constexpr pages::CampoRegistro kPedido{"CONTROLEPEDIDO", "Pedido", "tabcpr1"};
// Posted FORNECEDOR must be a row key of tabfor; it is carried in every form of the dialogue.
constexpr pages::CampoRegistro kFornecedor{"FORNECEDOR", "Fornecedor", "tabfor"};
// Posted by each product row's form to name the product whose line is saved.
constexpr pages::CampoRegistro kProduto{"ControleProduto", "Produto", "tabest1"};
// The print and e-mail forms post the order under PEDIDO, not CONTROLEPEDIDO, so the print action
// reads it with its own field.
constexpr pages::CampoRegistro kPedidoImpresso{"PEDIDO", "Pedido", "tabcpr1"};
// Posted by the delete cell of the order view; the key is an item row of tabcpr2, not a product.
constexpr pages::CampoRegistro kItem{"APAGAR", "Apagar", "tabcpr2"};
// A quantity must be at least 0.0001, so a zero or negative line is refused before anything is
// written.
constexpr web::CampoQuantidade kQuantidade{"Quantidade", "Quantidade", 0.0001, web::kMaiorQuantidade};
// The cost may be zero but not negative; the upper bound is the shared money limit.
constexpr web::CampoMoeda kCusto{"Valor", "Preço de custo", Currency(), web::kMaiorMoeda};

// Used both when saving a line and when printing, so the stored value and the printed amount come
// from the same product. For example, 2.5 times 4.00 gives 10.00.
Currency ValorItem(double quantidade, Currency unitario) { return unitario.TimesQuantity(quantidade); }

// The dialogue of "/PedidoCompra". Every form carries the current order and the supplier forward; the order
// is the one posted, "0" for a new one, or none yet.
class DialogoCompra {
 public:
  // The members are initialised in declaration order, so m_ is set before Campo reads the posted
  // fields.
  explicit DialogoCompra(TwMain& m)
      : m_(m), p_(m.PaginaHTML), fornecedor_(Campo("FORNECEDOR")), mostrar_(Campo("MOSTRARPEDIDO") == "TRUE") {
    // A non-empty CONTROLEPEDIDO always leaves pedido_ holding a value, 0 when no record is read.
    // So a posted "0" means a new order that has not been inserted yet.
    if (!Campo("CONTROLEPEDIDO").empty())
      pedido_ = pages::LeRegistro(m_.Conexao, m_.CamposEnviados, kPedido).value_or(0);
  }

  void Executa() {
    // FINALIZARPEDIDO is "DADOS" from the finalize button and "GRAVAR" from the closing form;
    // either value ends the request here.
    if (const std::string finalizar = Campo("FINALIZARPEDIDO"); !finalizar.empty()) {
      if (finalizar == "DADOS") FormularioFechamento();
      else GravaFechamento();
      return;
    }
    // Deleting and saving run before any page is built, so the page shown afterwards reflects the
    // change.
    if (!Campo("APAGAR").empty()) ApagaItem();
    if (Campo("GRAVAR") == "TRUE") GravaItem();
    // pedido_ has three states: no value (no order posted), 0 (new order), or a key. The test is
    // on having a value, so 0 goes to product entry. Only a request without CONTROLEPEDIDO reaches
    // SituacaoFornecedor.
    if (mostrar_) VisaoPedido();
    else if (fornecedor_.empty() && !pedido_) EscolhaFornecedor();
    else if (pedido_) EntradaProdutos();
    else SituacaoFornecedor();
  }

 private:
  // Posted values are trimmed, so a field of blanks counts as empty in every test.
  std::string Campo(std::string_view nome) const { return pages::Apara(m_.CamposEnviados.Value(nome)); }
  std::int64_t Pedido() const { return pedido_.value_or(0); }

  // CamposPedidoCompra: the current order and the supplier as posted; the session field comes with each form.
  std::string CamposPedidoCompra() const {
    // CONTROLEPEDIDO is always posted, "0" when there is no order. After the first page a
    // follow-up request therefore never returns to the supplier summary.
    return CampoOculto("CONTROLEPEDIDO", std::to_string(Pedido())) + CampoOculto("FORNECEDOR", fornecedor_);
  }

  // Each button is its own form posting to the dialogue with the order and supplier, plus the
  // fields that choose the next step.
  std::string Botao(const char* nome, const std::string& ocultos, const char* legenda) const {
    return m_.FormBotao({.nome = nome, .acao = "/PedidoCompra", .ocultos = CamposPedidoCompra() + ocultos,
                         .legenda = legenda});
  }
  std::string BotaoMostrarPedido() const {
    return Botao("MOSTAR", CampoOculto("MOSTRARPEDIDO", "TRUE"), "Mostrar pedido");
  }
  std::string BotaoFinalizarPedido() const {
    return Botao("FINALIZAR", CampoOculto("FINALIZARPEDIDO", "DADOS"), "Finalizar pedido");
  }
  std::string BotaoIncluirProdutos(const char* legenda) const { return Botao("INCPROD", "", legenda); }

  // A row of buttons (cells built by Botao) ending with "Menu principal".
  void LinhaBotoes(const std::vector<std::string>& botoes) {
    // The buttons and the menu's cell share one table row; LinhaBotoes with an empty list still
    // shows the menu.
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR>");
    for (const std::string& botao : botoes) p_.push_back(botao);
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
  }

  // --- Writes ----------------------------------------------------------------------------------------------

  // Items are changed only in an order that exists and is still open; anything else is an error.
  void ConfirmaPedidoAberto() {
    // Uses qryTmp2 so that it does not disturb qryTmp3, which the caller's write uses next.
    db::Query& q = m_.qryTmp2;
    q.SetSQL("select controle from tabcpr1 where controle=:pPedido and enviado is null");
    q.Param("pPedido", Pedido());
    q.Open();
    // A closed order (enviado set) or an unknown key stops the request with the field's label in
    // the message.
    if (q.IsEmpty()) throw web::ValorRecusado(kPedido.rotulo, "não é de um pedido de compra aberto.");
  }

  // Throws when the posted supplier is missing or not a row of tabfor, so no order is created for
  // an unknown supplier.
  std::int64_t Fornecedor() const { return pages::ExigeRegistro(m_.Conexao, m_.CamposEnviados, kFornecedor); }

  // The stored sum is rounded to the ten-thousandth by the statement: SQLite adds binary floating values.
  void AtualizaTotal() {
    // The order key is bound once by name and used twice. An order without items gets total 0
    // through coalesce rather than null.
    db::Query& q = m_.qryTmp3;
    q.SetSQL("update tabcpr1 set total=round(( select coalesce(sum(tabcpr2.valor),0) from tabcpr2 "
             "where tabcpr2.lkpedido=:pPedido ), 4) where controle=:pPedido");
    q.Param("pPedido", Pedido());
    q.ExecSQL();
  }

  void ApagaItem() {
    ConfirmaPedidoAberto();
    db::Query& q = m_.qryTmp3;
    q.SetSQL("delete from tabcpr2 where controle=:pItem and lkpedido=:pPedido");
    // The where clause also requires the current order, so an item key from another order deletes
    // nothing.
    q.Param("pItem", pages::ExigeRegistro(m_.Conexao, m_.CamposEnviados, kItem));
    q.Param("pPedido", Pedido());
    q.ExecSQL();
    // The stored total is recomputed after each change instead of being adjusted, so it always
    // matches the remaining items.
    AtualizaTotal();
  }

  // Opens the order for the posted supplier; it becomes the current order.
  void CriaPedido() {
    db::Query& q = m_.qryInsert;
    q.SetSQL("insert into tabcpr1(data,lkfornec) values(:pData,:pFornecedor)");
    q.Param("pData", Date::Today());
    q.Param("pFornecedor", Fornecedor());
    // ExecInsert's key becomes the current order, so the item insert and the total that follow
    // refer to it, and so do the hidden fields of the next page.
    pedido_ = q.ExecInsert();
  }

  // Stores the posted line: one row per order and product, changed when the product is already there.
  void GravaItem() {
    // The three values are read and checked before the order is created, so a refused line never
    // leaves an empty order behind.
    const double quantidade = web::ExigeNumero(m_.CamposEnviados, kQuantidade);
    const Currency unitario = web::ExigeNumero(m_.CamposEnviados, kCusto, 4);  // kept as typed, to four decimals
    web::ConfereProduto(kQuantidade, unitario, quantidade);
    const std::int64_t produto = pages::ExigeRegistro(m_.Conexao, m_.CamposEnviados, kProduto);
    // Order 0 means no order row exists yet, so the first saved line inserts it. An existing order
    // must still be open.
    if (Pedido() == 0) CriaPedido();
    else ConfirmaPedidoAberto();
    db::Query& q = m_.qryTmp3;
    // Looks up the line first, so saving the same product again replaces its quantity and values
    // instead of adding a second row.
    q.SetSQL("select controle from tabcpr2 where (lkpedido=:pPedido) and (lkproduto=:pProduto)");
    q.Param("pPedido", Pedido());
    q.Param("pProduto", produto);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.SetSQL(existe ? "update tabcpr2 set quantidade=:pQuant, vlunit=:pVlUnit, valor=:pValor "
                      "where (lkpedido=:pPedido) and (lkproduto=:pProduto)"
                    : "insert into tabcpr2(lkpedido,lkproduto,quantidade,vlunit,valor) "
                      "values(:pPedido,:pProduto,:pQuant,:pVlUnit,:pValor)");
    // Both statements use the same parameter names, so one set of bindings serves the update and
    // the insert.
    q.Param("pPedido", Pedido());
    q.Param("pProduto", produto);
    q.Param("pQuant", quantidade);
    q.Param("pVlUnit", unitario);
    q.Param("pValor", ValorItem(quantidade, unitario));
    q.ExecSQL();
    // The order total is refreshed after each saved line.
    AtualizaTotal();
  }

  // --- Supplier ----------------------------------------------------------------------------------------------

  void EscolhaFornecedor() {
    m_.MontaCabecalho(std::string(kTituloInclusao));
    m_.FormPeriodo("Fornecedor", "PedidoCompra", false, "", "FORNECEDOR", "");
  }

  // The supplier's data and open orders; the current order becomes the open one with the latest date.
  void SituacaoFornecedor() {
    db::Query& q = m_.qryTmp;
    // The left join keeps the supplier row even without open orders; then controle is null. Only
    // closed orders are excluded.
    q.SetSQL("select tabfor.empresa, tabfor.telefone, tabfor.fax, tabfor.email, tabcpr1.controle, tabcpr1.data, "
             "tabcpr1.total from tabfor "
             "left outer join tabcpr1 on (tabcpr1.lkfornec=tabfor.controle) and (tabcpr1.enviado is null) "
             "where tabfor.controle=:pFornecedor order by tabcpr1.data, tabcpr1.controle");
    q.Param("pFornecedor", Fornecedor());
    q.Open();
    // An empty result can only mean the supplier key matched no row, because the join never
    // removes the supplier.
    if (q.IsEmpty()) throw std::runtime_error("Fornecedor não encontrado.");
    auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
    m_.MontaCabecalho(std::string(kTituloInclusao));
    p_.emplace_back(pages::kTabelaJusta);
    p_.push_back(pages::LinhaRotulo("Fornecedor:", "<B>" + pages::EscapaHTML(texto("empresa")) + "</B>"));
    p_.push_back(pages::LinhaRotulo("Telefone:", pages::EscapaHTML(texto("telefone"))));
    // The fax row is left out when the supplier has none; the other rows are shown even when
    // empty.
    if (!texto("fax").empty()) p_.push_back(pages::LinhaRotulo("Fax:", pages::EscapaHTML(texto("fax"))));
    p_.push_back(pages::LinhaRotulo("E-mail:", pages::EscapaHTML(texto("email"))));
    int abertos = 0;
    // Rows come ordered by date and then key, so the last non-null controle is the newest open
    // order. Two orders on the same date resolve to the higher key.
    for (q.First(); !q.Eof(); q.Next())
      if (!q.FieldByName("controle").IsNull()) {
        ++abertos;
        pedido_ = q.FieldByName("controle").AsInt64();
      }
    // With no open order the value becomes 0, so the buttons post CONTROLEPEDIDO=0 and the next
    // request starts a new order.
    if (!pedido_) pedido_ = 0;
    p_.push_back(pages::LinhaRotulo(
        "Status:", abertos == 0 ? std::string("Sem pedido de compra aberto.")
                                : "<B><FONT COLOR=\"GREEN\">Pedidos de compra abertos: " + std::to_string(abertos) +
                                      "</FONT></B>"));
    p_.emplace_back(pages::kFimTabela);
    // The same button starts a new order or continues the chosen one; only the label differs.
    std::vector<std::string> botoes = {BotaoIncluirProdutos(Pedido() == 0 ? "Iniciar pedido" : "Incluir produtos")};
    if (Pedido() > 0) botoes.push_back(BotaoMostrarPedido());
    LinhaBotoes(botoes);
  }

  // --- Products ----------------------------------------------------------------------------------------------

  // MostraItensPedidoCompra: an entry row per product of the open query, with the delete column in the
  // order view; returns the sum of the rows' totals.
  Currency MostraItensPedidoCompra(db::Query& q) {
    // The script defines Validar, which each row form calls on submit. It chains the quantity and
    // value checks that JSValidaCampo emits.
    p_.emplace_back(pages::kAbreScript);
    m_.JSValidaCampo("Quantidade", "N", "Informe a quantidade.", false, false);
    m_.JSValidaCampo("Valor", "N", "Informe o valor.", false, false);
    p_.push_back("function Validar(form){if (!ValidaQuantidade(form)) return false;"
                 "else if (!ValidaValor(form)) return false;desabilitar(form);return true;}");
    // The confirmation function that the delete cells call is emitted only in the order view,
    // where those cells exist.
    if (mostrar_) m_.JSPergunta("Deseja realmente apagar ?", "", false);
    p_.emplace_back(pages::kFechaScript);
    p_.emplace_back(pages::kTabelaDadosFundo);
    std::string titulos = "<TR>";
    // The Apagar heading follows the same condition as the delete cell in LinhaItem, so columns
    // and cells stay aligned.
    for (const char* titulo : {"Quantidade", "Produto", "Preço de custo", "Codigo", "Fabricante", "Estoque", "Apagar"})
      if (mostrar_ || std::string_view(titulo) != "Apagar")
        titulos += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
    p_.push_back(titulos + "</TR>");
    Currency soma;
    int linha = 0;
    for (q.First(); !q.Eof(); q.Next()) {
      // The sum uses each row's stored line value. Search rows without an order line add nothing,
      // and PesquisaProdutos ignores the result.
      soma += q.FieldByName("total").AsCurrency();
      // Numbering the rows ITEM1, ITEM2, … gives each row form a distinct ID for the Valor input's
      // FORM attribute.
      LinhaItem(q, "ITEM" + std::to_string(++linha));
    }
    p_.emplace_back(pages::kFimTabela);
    return soma;
  }

  // One product row. The row's form sits in the first cell; the unit value joins it by its form attribute,
  // so the delete form of the last cell is not nested in it.
  void LinhaItem(const db::Query& q, const std::string& idForm) {
    auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
    const double pedida = q.FieldByName("quantpedido").AsFloat();
    // An ordered line shows its own unit value, stored value over quantity: 10.00 for 4 units
    // shows 2.50. A product not yet in the order shows its cost price.
    const Currency unitario =
        pedida > 0 ? q.FieldByName("total").AsCurrency().DividedByQuantity(pedida) : q.FieldByName("PrecoCusto").AsCurrency();
    // Products with no stock above zero have their text cells drawn in red.
    const bool semEstoque = q.FieldByName("quantidade").AsFloat() <= 0;
    auto marcada = [&](const std::string& valor) {
      const std::string html = valor.empty() ? "-" : pages::EscapaHTML(valor);
      return Celula(semEstoque ? std::string(pages::kCorVermelha) + html + "</FONT>" : html);
    };
    const std::string filtro = " onKeyPress=\"return SomenteNumeros(event,1);\"";
    std::string form = m_.AbreFormulario("SELECIONAPRODUTO", "/PedidoCompra", "return Validar(this)");
    // Puts the ID just before the last character of the opening tag, so the Valor input in a later
    // cell can name this form.
    form.insert(form.size() - 1, " ID=\"" + idForm + "\"");
    p_.emplace_back(pages::kLinhaEfeito);
    // The row form carries GRAVAR=TRUE and the order fields. In the order view it also carries
    // MOSTRARPEDIDO, so saving returns to that view.
    p_.push_back("<TD NOWRAP>" + form + m_.CampoValidador +
                 CampoOculto("ControleProduto", texto("Controle")) + CamposPedidoCompra() +
                 (mostrar_ ? CampoOculto("MOSTRARPEDIDO", "TRUE") : "") + CampoOculto("GRAVAR", "TRUE") +
                 m_.InputTexto + "NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"" +
                 (pedida > 0 ? pages::EscapaAtributo(texto("quantpedido")) : "") + "\"" + filtro + ">" +
                 m_.BotaoImagem("/imagens/ok.gif", "Gravar") + "</FORM></TD>");
    p_.push_back(marcada(texto("Produto")));
    p_.push_back(Celula(m_.InputTexto + "NAME=\"Valor\" FORM=\"" + idForm + "\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"" +
                        pages::FormataNumero(unitario, 2) + "\"" + filtro + ">"));
    // Code, manufacturer and stock go in as one entry of three cells; empty texts show "-".
    p_.push_back(marcada(texto("Codigo")) + marcada(texto("Fabricante")) + marcada(texto("quantidade")));
    if (mostrar_)
      p_.push_back(m_.CelulaImagem("APAGAR", "/PedidoCompra", "return pergunta()",
                                   CamposPedidoCompra() + CampoOculto("MOSTRARPEDIDO", "TRUE") +
                                       CampoOculto("APAGAR", texto("controlecpr2")),
                                   "/imagens/lixo.jpg", "Apagar"));
    p_.emplace_back(pages::kFimTR);
  }

  // Searches the active products by code or description, with the quantity already ordered.
  void PesquisaProdutos(const std::string& texto) {
    db::Query& q = m_.qryTmp;
    q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.PrecoCusto, tabest1.Fabricante, "
             "tabest1.quantidade, tabcpr2.quantidade as quantpedido, tabcpr2.valor as total from tabest1 "
             "left outer join tabcpr2 on (tabest1.controle=tabcpr2.lkproduto) and (tabcpr2.lkpedido=:pPedido)");
    q.Param("pPedido", Pedido());
    // A product whose code equals the typed text exactly is found even when its description does
    // not match the pattern.
    q.Param("pCodigo", texto);
    const db::PadraoLike padrao = pages::PadraoPesquisa(m_.CamposEnviados, texto);
    // A null inativo counts as active, the same as 0.
    q.AddSQL("where (tabest1.inativo=0 or tabest1.inativo is null) and (tabest1.codigo=:pCodigo or " +
             db::LikeSemAcentosIndexado(q, "Produto", "pProduto", padrao) + ")");
    q.AddSQL("order by tabest1.produto");
    q.Open();
    // A search without matches shows a message instead of an empty table.
    if (q.IsEmpty())
      p_.push_back(std::string(pages::kFonteVermelha3) + "<B>Código ou descrição \"" + pages::EscapaHTML(texto) +
                   "\" não encontrado.</b></font>");
    else
      MostraItensPedidoCompra(q);
  }

  bool PedidoTemItens() {
    db::Query& q = m_.qryTmp2;
    q.SetSQL("select controle from tabcpr2 where lkpedido=:pPedido");
    q.Param("pPedido", Pedido());
    q.Open();
    return !q.IsEmpty();
  }

  // MostraTotalPedidoCompra: the supplier and the stored total of the order.
  void MostraTotalPedidoCompra() {
    db::Query& q = m_.qryTmp2;
    q.SetSQL("select tabcpr1.total, tabfor.empresa from tabcpr1 join tabfor on tabcpr1.lkfornec=tabfor.controle "
             "where tabcpr1.controle=:pPedido");
    q.Param("pPedido", Pedido());
    q.Open();
    // No matching order row means nothing is shown.
    if (q.IsEmpty()) return;
    p_.push_back((m_.NavegadorIE ? "" : "<P>") + std::string(pages::kFonte2) + "Fornecedor: " +
                 pages::EscapaHTML(q.FieldByName("empresa").AsString()) + "<BR>Valor total: " +
                 pages::FormataMoeda(q.FieldByName("total").AsCurrency(), m_.Decimais) + "</FONT>");
  }

  void EntradaProdutos() {
    m_.MontaCabecalho(std::string(kTituloInclusao), true, true);  // the product rows' filter and effects
    const std::string produto = Campo("Produto");
    // The search runs only when a text was posted; the first visit shows just the search form.
    if (!produto.empty()) PesquisaProdutos(produto);
    m_.JSValidaCampo("Produto", "C", "Informe o produto para pesquisa", true, true);
    p_.push_back(m_.AbreFormulario("PESQPRODUTO", "/PedidoCompra", "return ValidaProduto(this);") +
                 m_.CampoValidador + CamposPedidoCompra());
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Descrição ou código do produto:<BR>" + m_.InputTexto +
                 "NAME=\"Produto\" SIZE=\"40\" VALUE=\"" + pages::EscapaAtributo(produto) + "\"><BR>" +
                 "<INPUT TYPE=\"CHECKBOX\" NAME=\"PESQSUB\">Pesquisar em toda a descrição</FONT></P>");
    p_.push_back("<INPUT TYPE=\"submit\" VALUE=\"Pesquisar\" CLASS=btPadrao></FORM>");
    std::vector<std::string> botoes;
    // Show and finalize appear only after the order has an item; before that the row holds only
    // the menu.
    if (PedidoTemItens()) botoes = {BotaoMostrarPedido(), BotaoFinalizarPedido()};
    LinhaBotoes(botoes);
    MostraTotalPedidoCompra();
    m_.JSFocarPrimeiro(true, true, "0");
  }

  // --- Order view and closing --------------------------------------------------------------------------------

  void VisaoPedido() {
    m_.MontaCabecalho("Pedido de compra", true, true);
    db::Query& q = m_.qryTmp;
    // The join starts from the order's items, so an item whose product row is missing is still
    // listed, with empty product columns.
    q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.PrecoCusto, tabest1.Fabricante, "
             "tabest1.quantidade, tabcpr2.quantidade as quantpedido, tabcpr2.valor as total, "
             "tabcpr2.controle as controlecpr2 from tabcpr2 "
             "left outer join tabest1 on tabcpr2.lkproduto=tabest1.controle "
             "where tabcpr2.lkpedido=:pPedido order by tabcpr2.controle");
    q.Param("pPedido", Pedido());
    q.Open();
    // The total shown is the sum of the listed lines, not the order's stored total read by
    // MostraTotalPedidoCompra.
    const Currency total = MostraItensPedidoCompra(q);
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Total: " + pages::FormataMoeda(total, m_.Decimais) +
                 "</FONT></P>");
    LinhaBotoes({BotaoIncluirProdutos("Incluir produtos"), BotaoFinalizarPedido()});
    m_.JSFocarPrimeiro(true, true, "0");
  }

  void FormularioFechamento() {
    m_.MontaCabecalho(std::string(kTituloFechamento), true);
    // Without a configuration database the memo is never used, and the observations start empty.
    const bool usaMemo = m_.ConfigBanco && m_.ConfigBanco->ReadBool("PedComp", "UsaMemo", false);
    const std::string obs = usaMemo ? pages::LeTextoArquivo(m_.Conexao, "CompMemo") : "";
    p_.push_back(m_.AbreFormulario("FINALIZAR", "/PedidoCompra", "return desabilitar(this)") + m_.CampoValidador +
                 CamposPedidoCompra() + CampoOculto("FINALIZARPEDIDO", "GRAVAR"));
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Observações:<BR><TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" +
                 pages::EscapaHTML(obs) + "</TEXTAREA><BR>" +
                 "<INPUT TYPE=\"CHECKBOX\" NAME=\"FECHARPEDIDO\">Fechar pedido</FONT></P>");
    p_.push_back("<INPUT TYPE=\"submit\" VALUE=\"Finalizar pedido\" CLASS=btPadrao></FORM>");
    m_.JSFocarPrimeiro(true, true, "0");
  }

  void GravaFechamento() {
    // Closing an order that is already closed, or unknown, is refused before anything is written.
    ConfirmaPedidoAberto();
    // A ticked checkbox without a VALUE posts "on". An unticked one posts nothing, and then only
    // the observations are saved while the order stays open for more items.
    const bool fechar = platform::UpperCase(Campo("FECHARPEDIDO")) == "ON";
    db::Query& q = m_.qryTmp3;
    q.SetSQL(std::string("update tabcpr1 set obs=:pObs") + (fechar ? ",enviado=:pDataHoje" : "") +
             " where controle=:pPedido");
    q.Param("pObs", Campo("OBS"));
    if (fechar) q.Param("pDataHoje", Date::Today());
    q.Param("pPedido", Pedido());
    q.ExecSQL();
    const std::string numero = std::to_string(Pedido());
    m_.MontaCabecalho(std::string(kTituloFechamento));
    p_.push_back(std::string(pages::kFonte2) + "<P>O pedido de compra foi finalizado.<P>Nº do pedido: " + numero +
                 "</FONT>");
    const std::string imprimir = m_.AbreFormulario("IMPRIMIRPEDIDO", "/ImprimirPedidoCompra", "", true);
    const std::string pedido = CampoOculto("PEDIDO", numero);
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR><td>" + imprimir + m_.CampoValidador + pedido +
                 "<INPUT TYPE=\"submit\" VALUE=\"Imprimir\" CLASS=btPadrao></FORM></td>");
    // This second form posts ENVIAREMAIL=TRUE, which makes the print action send the document by
    // e-mail instead of showing it.
    p_.push_back(m_.FormBotao({.nome = "IMPRIMIRPEDIDO",
                               .acao = "/ImprimirPedidoCompra",
                               .ocultos = pedido + CampoOculto("ENVIAREMAIL", "TRUE"),
                               .legenda = "Enviar por email",
                               .aoEnviar = "desabilitar(this)"}));
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
    m_.GravaLog(m_.Validador, "Finalizou pedido de compra " + numero);
  }

  // m_ is the request's main object; every query, form helper and posted field is reached through
  // it.
  TwMain& m_;
  // A reference to the request's page lines; each push_back appends HTML to the page being sent.
  std::vector<std::string>& p_;
  // No value, 0 or an order key, with the meanings used by Executa.
  std::optional<std::int64_t> pedido_;
  std::string fornecedor_;
  bool mostrar_;
};

// --- The printed order ---------------------------------------------------------------------------------------

struct CabecalhoPedido {
  std::string empresa, contato, fax, email, obs;
};

// The left join reads an order whose supplier row is gone, with empty supplier texts, and fails
// only when the order itself is missing.
CabecalhoPedido LeCabecalho(db::Query& q, std::int64_t pedido) {
  q.SetSQL("select tabcpr1.obs, tabfor.empresa, tabfor.contato, tabfor.codigo, tabfor.fax, tabfor.email "
           "from tabcpr1 left outer join tabfor on tabcpr1.lkfornec=tabfor.controle where tabcpr1.controle=:pPedido");
  q.Param("pPedido", pedido);
  q.Open();
  if (q.IsEmpty()) throw std::runtime_error("Pedido de compra não encontrado.");
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  // The observations are not trimmed, so their line breaks and spacing reach the document's line
  // split.
  return {texto("empresa"), texto("contato"), texto("fax"), texto("email"), q.FieldByName("obs").AsString()};
}

// The items' table with the order's total; each amount is quantity times unit value, in 4-decimal money.
void TabelaItens(TwMain& m, std::vector<std::string>& d, std::int64_t pedido) {
  db::Query& q = m.qryTmp;
  q.SetSQL("select tabest1.Produto, tabcpr2.quantidade, tabcpr2.vlunit from tabcpr2 "
           "left outer join tabest1 on tabcpr2.lkproduto=tabest1.controle "
           "where tabcpr2.lkpedido=:pPedido order by tabcpr2.controle");
  q.Param("pPedido", pedido);
  q.Open();
  d.emplace_back(pages::kTabelaDadosFundo);
  std::string titulos = "<TR>";
  for (const char* titulo : {"Quantidade", "Descrição", "Valor unitário", "Valor total"})
    titulos += "<TH ALIGN=\"LEFT\">" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  d.push_back(titulos + "</TR>");
  Currency soma;
  for (; !q.Eof(); q.Next()) {
    const Currency unitario = q.FieldByName("vlunit").AsCurrency();
    // Each amount is recomputed from quantity and unit value rather than read from the stored line
    // value. For example, 3 at 1.25 prints 3.75.
    const Currency valor = ValorItem(q.FieldByName("quantidade").AsFloat(), unitario);
    soma += valor;
    d.push_back("<TR>" + Celula(pages::EscapaHTML(q.FieldByName("quantidade").AsString())) +
                Celula(pages::TextoCelula(q.FieldByName("Produto").AsString())) +
                Celula(pages::FormataMoeda(unitario, m.Decimais)) + Celula(pages::FormataMoeda(valor, m.Decimais)) +
                "</TR>");
  }
  // The label spans the first three columns so the order's sum lines up under "Valor total".
  d.push_back("<TR><TD COLSPAN=\"3\">" + std::string(pages::kFonte2) + "<B>Valor total do pedido</B>" +
              std::string(pages::kFimFonteCelula) + Celula("<B>" + pages::FormataMoeda(soma, m.Decimais) + "</B>") +
              "</TR>");
  d.emplace_back("</Table><p>");
}

// The order as a bare document, the same for the printed page and the e-mail body.
std::vector<std::string> DocumentoPedido(TwMain& m, std::int64_t pedido, const CabecalhoPedido& c, bool email) {
  std::vector<std::string> d;
  d.emplace_back(pages::kCabecalhoImpressao);
  d.emplace_back(R"~(<FONT FACE="VERDANA" SIZE="3"><B>Pedido de compra</B></FONT>)~");
  // The e-mail uses the shared font fragment; the printed page uses an explicit Arial font.
  d.push_back("<P>" + (email ? std::string(pages::kFonte2) : std::string(R"~(<FONT FACE="Arial" SIZE="2">)~")));
  d.push_back("De: " + pages::EscapaHTML(m.NomeEmpresa) + "<BR>");
  d.push_back("Para: " + pages::EscapaHTML(c.empresa) + "<BR>");
  // The contact line appears only when there is a contact. The fax is added to it only on paper
  // and only when present.
  if (!c.contato.empty())
    d.push_back("A/C " + pages::EscapaHTML(c.contato) +
                (!email && !c.fax.empty() ? " - Fax: " + pages::EscapaHTML(c.fax) : "") + "<BR>");
  d.emplace_back("<P>Prezado fornecedor: Conforme entendimentos, autorizamos o fornecimento dos produtos "
                 "relacionados abaixo:<BR>");
  TabelaItens(m, d, pedido);
  // The first five characters of the ISO time, for example "14:05:09", give "14:05".
  d.push_back("Data/Hora: " + Date::Today().ToBrazilian() + " - " + Time::Now().ToIso().substr(0, 5) + "<BR>");
  d.push_back("Nº do pedido: " + std::to_string(pedido));
  d.emplace_back(pages::kP);
  // The observations are split into lines and each one is escaped, so typed text cannot add
  // markup.
  for (const std::string& linha : pages::DivideLinhas(c.obs)) d.push_back(pages::EscapaHTML(linha) + "<BR>");
  return d;
}

// A page with the e-mail title and one message.
void PaginaEmail(TwMain& m, const std::string& html, bool comMenu) {
  // The result page of the e-mail is a normal page with a header, unlike the bare printed
  // document.
  m.MontaCabecalho(std::string(kTituloEmail));
  m.PaginaHTML.push_back(html);
  if (comMenu) m.BotaoMenuPrincipal(false, true, true, "");
}

void EnviaPedido(TwMain& m, std::int64_t pedido, const CabecalhoPedido& c) {
  // Without a supplier address nothing is sent, and the page offers only the back link, not the
  // menu.
  if (c.email.empty()) {
    PaginaEmail(m, std::string(pages::kFonteVermelha5) + "Este fornecedor não tem e-mail cadastrado." +
                       std::string(pages::kVoltar), false);
    return;
  }
  std::string corpo;
  // The body is the same document as the printed page, with its lines joined by CRLF.
  for (const std::string& linha : DocumentoPedido(m, pedido, c, true)) corpo += linha + "\r\n";
  const std::string numero = std::to_string(pedido);
  const bool enviado = m.EnviaEmail(m.NomeEmpresa, m.EmailEmpresa, "", "", c.email,
                                    m.NomeEmpresa + " - Pedido de compra " + numero, corpo, false);
  // The address is escaped once and shown in both the success and the failure message.
  const std::string endereco = pages::EscapaHTML(c.email);
  PaginaEmail(m, enviado ? std::string(pages::kFonte2) + "O pedido de compra foi enviado para o email <B>" + endereco +
                               "</b></FONT>"
                         : std::string(pages::kFonteVermelha5) +
                               "ERRO - O pedido de compra não foi enviado para o email " + endereco + "</FONT>",
              true);
}

}  // namespace

void TwMain::wMainactPedidoCompraAction() {
  // Without any supplier the dialogue cannot start, so the request is refused before DialogoCompra
  // runs.
  if (pages::ContaRegistros("TabFor", qryTmp) == 0) {
    RecusaAlerta("Não existem fornecedores cadastrados.");
    return;
  }
  DialogoCompra(*this).Executa();
  EnviaPagina();
}

void TwMain::wMainactImprimirPedidoCompraAction() {
  const std::string numero = CamposEnviados.Value("PEDIDO");
  // Set before the order is checked, so an error from ExigeRegistro already carries the posted
  // number.
  ContextoErro = " - Pedido " + numero;
  const std::int64_t pedido = pages::ExigeRegistro(Conexao, CamposEnviados, kPedidoImpresso);
  const bool email = CamposEnviados.Value("ENVIAREMAIL") == "TRUE";
  // The log entry is written for both printing and e-mail, before the order is read.
  GravaLog(Validador, "Imprimiu pedido de compra " + std::to_string(pedido));
  const CabecalhoPedido cabecalho = LeCabecalho(qryTmp2, pedido);
  if (email) {
    EnviaPedido(*this, pedido, cabecalho);
  } else {
    // The whole page is replaced by the document, so the printed page has no header or menu.
    PaginaHTML = DocumentoPedido(*this, pedido, cabecalho, false);
    // The print-and-close fragment is added only outside the Android browser and the app.
    if (!NavegadorAndroid && !AcessoApp) PaginaHTML.emplace_back(pages::kImprimirFechar);
  }
  EnviaPagina();
}

}  // namespace tarvex
