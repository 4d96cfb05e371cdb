// The quote editor ("/IncluirOrcamento"): product search and line entry, the quote page with its lines, line
// deletion and finishing with salesperson and notes. The header is created with the first saved line; the
// dialogue's state travels in hidden fields.
#include <optional>

#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Rede.h"
#include "sales/Orcamento.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// A quote line's quantity and unit price.
constexpr web::CampoQuantidade kQuantidade{"Quantidade", "Quantidade", 0.0001, web::kMaiorQuantidade, "Quantidade inválida"};
// Unlike the quantity, whose smallest accepted value is 0.0001, the unit price's lower bound is
// the default Currency() value.
constexpr web::CampoMoeda kValor{"Valor", "Valor", Currency(), web::kMaiorMoeda, "Valor inválido."};
// An attribute fragment with a leading space, appended after the closing quote of the VALUE
// attribute of both the quantity and price inputs so the browser's SomenteNumeros filter runs on
// each key press.
constexpr std::string_view kFiltroNumeros = " onKeyPress=\"return SomenteNumeros(event,1);\"";

// The unit price a line offers: the quoted line's own (total / quantity) when it has a positive quantity and
// total, else the list price; at the shown precision, so that the posted text and this agree.
Currency PrecoOferecido(const TwMain& m, Currency precoVenda, double quantidade, Currency total) {
  // For example, a saved line of 4 units totalling 50.00 offers 12.50 here instead of the
  // product's list price.
  if (quantidade > 0 && total > Currency()) return vendas::Unitario(total, quantidade, m.Decimais);
  // The list price is rounded to m.Decimais so the text written into the form and the value
  // GravaLinha recomputes without the price right are the same number.
  return pages::Arredonda(m.Decimais, precoVenda);
}

// Holds one request's dialogue state: the quote key, whether the editor's form was posted, the
// customer, and the totals summed while listing lines. LeEstado must run first, since every other
// method reads orcamento_ and cliente_.
class Editor {
 public:
  // p_ aliases the main page vector, so every push_back here appends directly to the page that
  // EnviaPagina later sends.
  explicit Editor(TwMain& m) : m_(m), p_(m.PaginaHTML) {}

  // The posted quote and customer; false, with the refusal as the response, for a quote that does not exist.
  bool LeEstado() {
    // An empty value means no editor form was posted; "0" is what CamposOrcamento writes before
    // the first line has created a header.
    const std::string texto = Campo("CONTROLEORCA");
    if (!texto.empty() && texto != "0") {
      // Only a non-zero key is looked up, so a posted key with no stored header is refused instead
      // of silently starting a new quote.
      const std::optional<orcamentos::Cabecalho> cabecalho = orcamentos::CabecalhoPostado(m_, "CONTROLEORCA");
      if (!cabecalho) return Recusa(orcamentos::kNaoLocalizado);
      orcamento_ = cabecalho->controle;
    }
    // presente_ is set even for "0", so any post from this editor's forms counts as present;
    // without it PaginaPesquisa stops after the header.
    presente_ = !texto.empty();
    // When no customer key is read, cliente_ stays empty; CriaCabecalho then binds a null key,
    // finds no customer and refuses.
    cliente_ = web::LeInteiro(Campo("CONTROLECLIENTE"));
    return true;
  }

  // Finishing takes two posts: FINALIZARORCAMENTO=DADOS shows the salesperson and notes form, and
  // any other value (PedeDados posts GRAVAR) writes them to the header.
  void Finaliza() {
    m_.MontaCabecalho("Finalizar orçamento", true, false);
    if (Campo("FINALIZARORCAMENTO") == "DADOS") return PedeDados();
    // A quote whose key is still 0 has no header row, so there is nothing to finish.
    if (orcamento_ == 0) return (void)Recusa(orcamentos::kNaoLocalizado);
    // An invalid salesperson is refused; an absent one leaves the lkvendedor column out of the
    // update, so the stored salesperson is kept.
    const web::Lido<std::int64_t> vendedor = orcamentos::VendedorPostado(m_);
    if (vendedor.Invalido()) return (void)Recusa(orcamentos::kVendedorInvalido);
    db::Query q(m_.Conexao, "qryFinalizaOrcamento");
    q.SetSQL(std::string("update tabest4 set obs=:pObs") + (vendedor ? ", lkvendedor=:pVendedor" : "") +
             " where controle=:pOrcamento");
    q.Param("pObs", pages::Apara(Campo("OBS")));
    if (vendedor) q.Param("pVendedor", *vendedor);
    q.Param("pOrcamento", orcamento_);
    q.ExecSQL();
    // The same text is shown to the user and posted as CONTROLEORCAMENTO to the print and e-mail
    // actions.
    const std::string numero = std::to_string(orcamento_);
    p_.push_back("<P>" + std::string(pages::kFonte3) + "<B>Orçamento finalizado.</B><BR>Nº do orçamento: " + numero +
                 "</FONT></P>");
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR>");
    p_.push_back(m_.FormBotao({.nome = "IMPRIMIRORCAMENTO", .acao = "/ImprimirOrcamentoZUN",
                               .ocultos = CampoOculto("CONTROLEORCAMENTO", numero), .legenda = "Imprimir",
                               .aoEnviar = "", .novaJanela = true}));  // printed in a new window
    // The e-mail button is offered only when platform::TemInternet reports a connection.
    if (platform::TemInternet())
      p_.push_back(m_.FormBotao({.nome = "ENVIARORCAEMAIL", .acao = "/EnviarOrcamento",
                                 .ocultos = CampoOculto("CONTROLEORCAMENTO", numero), .legenda = "Enviar por email"}));
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
    m_.GravaLog(m_.Validador, "Finalizou orçamento " + numero);
  }

  // Deletes a line of the current quote and stores the posted line; false when the response is complete.
  bool Grava() {
    // Records whether any line was deleted or written, so the header total is recalculated once at
    // the end rather than after each step.
    bool mudou = false;
    // The deletion runs before the save, so one post can carry both and the total is recalculated
    // after both.
    if (const std::string apagar = Campo("APAGAR"); !apagar.empty()) {
      db::Query q(m_.Conexao, "qryApagaLinhaOrcamento");
      // Matching lkorcamento as well as the line key means a posted line key belonging to another
      // quote deletes nothing.
      q.SetSQL("delete from tabest5 where controle=:pLinha and lkorcamento=:pOrcamento");
      q.Param("pLinha", db::ChaveInteira(web::LeInteiro(apagar)));
      q.Param("pOrcamento", orcamento_);
      q.ExecSQL();
      mudou = true;
    }
    if (Campo("GRAVAR") == "TRUE") {
      // A false result means the refusal is already the response, so the caller must not build a
      // page over it.
      if (!GravaLinha()) return false;
      mudou = true;
    }
    // GravaLinha may have just created the header, which makes orcamento_ positive here even when
    // it was 0 on entry.
    if (mudou && orcamento_ > 0) orcamentos::RecalculaTotal(m_, orcamento_);
    return true;
  }

  void PaginaPesquisa() {
    m_.MontaCabecalho("Incluir orçamento", true, true);  // the search lists its products in effect rows
    if (!presente_) return;
    const std::string texto = pages::Apara(Campo("Produto"));
    // A non-empty search term is listed above the search form; the form alone is shown when the
    // term is empty.
    if (!texto.empty()) PesquisaProdutos(texto);
    m_.JSValidaCampo("Produto", "C", "Informe o produto para pesquisa", true, true);
    // CamposOrcamento carries the quote and customer into the next post, which is how the dialogue
    // keeps its state between pages.
    p_.push_back(m_.AbreFormulario("PESQPRODUTO", "/IncluirOrcamento", "return ValidaProduto(this);") +
                 CamposOrcamento());
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Descrição ou código do produto:<BR>" + m_.InputTexto +
                 "NAME=\"Produto\" SIZE=\"40\" VALUE=\"" + pages::EscapaAtributo(texto) + "\"><BR>" +
                 "<INPUT TYPE=\"CHECKBOX\" NAME=\"PESQSUB\">Pesquisar em toda a descrição</FONT></P>");
    p_.push_back("<INPUT TYPE=\"submit\" VALUE=\"Pesquisar\" CLASS=btPadrao></FORM>");
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR>");
    // Showing or finishing the quote makes sense only once it has at least one saved line.
    if (TemLinhas()) {
      p_.push_back(BotaoMostrarOrcamento());
      p_.push_back(BotaoFinalizarOrcamento());
    }
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
    // The summary prints only when the header joined to its customer yields a row.
    ResumoOrcamento();
    // The debtor warning is on by default and can be switched off through the AvisaDevedor key of
    // the Orçamento section.
    if (cliente_ && m_.ArquivoIni.ReadBool("Orçamento", "AvisaDevedor", true) &&
        m_.ClienteTemDebito(std::to_string(*cliente_)))
      p_.push_back("<P><B>" + std::string(pages::kFonteVermelha3) + "ATENÇÃO: Este cliente está DEVEDOR." +
                   std::string(pages::kFimFonte) + "</B></P>");
    m_.JSFocarPrimeiro(true, true, "0");
  }

  // Lists the saved lines in the order they were inserted; total_ and custo_ are filled while
  // listing, so the totals below must be written after ListaProdutosOrcamento.
  void PaginaOrcamento() {
    m_.MontaCabecalho("Orçamento", true, true);
    db::Query q(m_.Conexao, "qryLinhasOrcamento");
    q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.Fabricante, tabest1.PrecoCusto, "
             "tabest1.PrecoVenda, tabest1.quantidade, tabest5.controle as linha, tabest5.quantidade as quantorca, "
             "tabest5.total as totalorca, tabest4.cliente from tabest5 "
             "join tabest4 on tabest4.controle=tabest5.lkorcamento "
             "join tabest1 on tabest1.controle=tabest5.lkproduto where tabest5.lkorcamento=:pOrcamento "
             "order by tabest5.controle");
    q.Param("pOrcamento", orcamento_);
    q.Open();
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Orçamento nº " + std::to_string(orcamento_) + " - Cliente: " +
                 pages::EscapaHTML(NomeGravado()) + "</FONT></P>");
    ListaProdutosOrcamento(q, true);
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Total: <B>" + pages::FormataMoeda(total_, m_.Decimais) +
                 "</B>");
    if (m_.DireitoSW_VPC) {
      const std::string custo = "Custo total: " + pages::FormataMoeda(custo_, m_.Decimais);
      // The cost is shown in red bold when the quote total does not exceed it; for example, a
      // total of 100.00 against a cost of 100.00 is marked.
      p_.push_back("<BR>" + (total_ <= custo_ ? "<B>" + std::string(pages::kCorVermelha) + custo + "</FONT></B>" : custo));
    }
    p_.push_back("</FONT></P>");
    p_.push_back(std::string(pages::kTabelaJusta) + "<TR>");
    // This form posts without MOSTRARORCAMENTO, so it returns to the search page for the same
    // quote.
    p_.push_back("<td>" + m_.AbreFormulario("INCPROD", "/IncluirOrcamento", "") + CamposOrcamento() +
                 "<INPUT TYPE=\"submit\" VALUE=\"Incluir produtos\" CLASS=btPadrao></FORM></td>");
    p_.push_back(BotaoFinalizarOrcamento());
    m_.BotaoMenuPrincipal(true, true, true, "");
    p_.push_back("</TR></table>");
    m_.JSFocarPrimeiro(true, true, "0");
  }

 private:
  std::string Campo(const char* nome) const { return m_.CamposEnviados.Value(nome); }
  // Returns false so that bool methods can end with return Recusa(...) and pass the failure up.
  bool Recusa(const std::string& mensagem) {
    m_.Recusa(mensagem);
    return false;
  }

  // The customer key is copied back from the posted field as text, not from cliente_, so an
  // unreadable value is carried along unchanged.
  std::string CamposOrcamento() const {
    return CampoOculto("CONTROLEORCA", std::to_string(orcamento_)) +
           CampoOculto("CONTROLECLIENTE", Campo("CONTROLECLIENTE")) + m_.CampoValidador;
  }
  std::string BotaoMostrarOrcamento() const {
    return "<td>" + m_.AbreFormulario("MOSTAR", "/IncluirOrcamento", "") + CamposOrcamento() +
           CampoOculto("MOSTRARORCAMENTO", "TRUE") +
           "<INPUT TYPE=\"submit\" VALUE=\"Mostrar orçamento\" CLASS=btPadrao></FORM></td>";
  }
  // Posts DADOS, which makes Finaliza show PedeDados rather than write anything.
  std::string BotaoFinalizarOrcamento() const {
    return "<td>" + m_.AbreFormulario("FINALIZAR", "/IncluirOrcamento", "") + CamposOrcamento() +
           CampoOculto("FINALIZARORCAMENTO", "DADOS") +
           "<INPUT TYPE=\"submit\" VALUE=\"Finalizar orçamento\" CLASS=btPadrao></FORM></td>";
  }

  // Preselects the user's own salesperson when LkVendedorUsuario is at least 1, and prefills the
  // notes with the stored "OrcaMemo" text.
  void PedeDados() {
    p_.push_back(m_.AbreFormulario("FINALIZAR", "/IncluirOrcamento", "") + CamposOrcamento() +
                 CampoOculto("FINALIZARORCAMENTO", "GRAVAR"));
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Vendedor: " +
                 m_.MontaSelect("select * from tabvend order by nome", "Controle", "Nome", "VENDEDOR",
                                m_.LkVendedorUsuario >= 1 ? std::to_string(m_.LkVendedorUsuario) : "", false, false) +
                 "</FONT></P>");
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Observações:<BR><TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" +
                 pages::EscapaHTML(pages::LeTextoArquivo(m_.Conexao, "OrcaMemo")) + "</TEXTAREA></FONT></P>");
    p_.push_back("<INPUT TYPE=\"submit\" VALUE=\"Finalizar orçamento\" CLASS=btPadrao></FORM>");
    m_.JSFocarPrimeiro(true, true, "0");
  }

  // Looks up any existing line for the same product in this quote, so posting the same product
  // twice updates its line instead of adding a second one.
  bool GravaLinha() {
    Currency valor = web::ExigeNumero(m_.CamposEnviados, kValor, m_.Decimais);
    const double quantidade = web::ExigeNumero(m_.CamposEnviados, kQuantidade);
    const std::optional<std::int64_t> chave = web::LeChave(m_.CamposEnviados, "CONTROLEPRODUTO");
    const std::optional<vendas::ProdutoVenda> produto = chave ? vendas::LeProduto(m_.Conexao, *chave) : std::nullopt;
    // A missing or unknown product key is refused before anything is written.
    if (!produto) return Recusa(orcamentos::kNaoLocalizado);
    db::Query linha(m_.Conexao, "qryLinhaOrcamento");
    linha.SetSQL("select controle, quantidade, total from tabest5 where (lkorcamento=:pOrcamento) and "
                 "(lkproduto=:pProduto)");
    linha.Param("pOrcamento", orcamento_);
    linha.Param("pProduto", produto->controle);
    linha.Open();
    // Without the right to change it the price is the one the page showed, whatever was posted.
    if (!m_.DireitoOrcIncAPV)
      valor = orcamento_ == 0 || linha.IsEmpty() ? PrecoOferecido(m_, produto->precoVenda, 0, Currency())
                              : PrecoOferecido(m_, produto->precoVenda, linha.FieldByName("quantidade").AsFloat(),
                                               linha.FieldByName("total").AsCurrency());
    // The check is skipped when no maximum is set or the list price is not positive; for example,
    // list 10.00 and value 8.50 report Percentual of 1.50 over 10.00, which is 15.
    if (m_.DescontoMaximo > 0 && produto->precoVenda > Currency() &&
        vendas::DescontoAcima(produto->precoVenda, valor, m_.DescontoMaximo))
      return Recusa(std::string(pages::kErro) + ": O desconto máximo permitido foi ultrapassado (" +
                    pages::FormataNumero(vendas::Percentual(produto->precoVenda - valor, produto->precoVenda), 2) +
                    "%).");
    web::ConfereProduto(kQuantidade, valor, quantidade);
    // Both this flag and the header creation below are read or done before any line is written; a
    // new quote always gets an insert.
    const bool nova = orcamento_ == 0 || linha.IsEmpty();
    // The header is created only when the first line is saved, and its new key becomes orcamento_
    // before the insert below binds it.
    if (orcamento_ == 0 && !CriaCabecalho()) return false;
    db::Query q(m_.Conexao, "qryGravaLinhaOrcamento");
    if (nova) {
      q.SetSQL("insert into tabest5(lkorcamento,lkproduto,produto,quantidade,vlunit,total) "
               "values(:pOrcamento,:pProduto,:pNome,:pQuant,:pVlUnit,:pTotal)");
      q.Param("pOrcamento", orcamento_);
      q.Param("pProduto", produto->controle);
    } else {
      q.SetSQL("update tabest5 set quantidade=:pQuant, vlunit=:pVlUnit, total=:pTotal, produto=:pNome "
               "where controle=:pLinha");
      q.Param("pLinha", linha.FieldByName("controle").AsInt64());
      m_.MensagemAlerta = "Os dados foram atualizados.";
    }
    q.Param("pNome", pages::Apara(produto->nome));
    q.Param("pQuant", quantidade);
    q.Param("pVlUnit", valor);
    // The line total is rounded at m.Decimais; for example, 3 units at 12.50 store 37.50.
    q.Param("pTotal", vendas::TotalLinha(valor, quantidade, m_.Decimais));
    q.ExecSQL();
    // A write that affects no rows still returns true, so the page is shown with the error alert
    // instead of the update notice.
    if (q.RowsAffected() == 0) m_.MensagemAlerta = std::string(pages::kErro) + " na gravação dos dados.";
    return true;
  }

  // The header of a new quote for the posted customer; it becomes the current quote.
  bool CriaCabecalho() {
    db::Query cliente(m_.Conexao, "qryClienteOrcamento");
    cliente.SetSQL("select nome, contato, tagfisica, lkvendedor from tabcli where controle=:pCliente");
    // With no posted customer a null key is bound, no row is found, and the quote is refused.
    cliente.Param("pCliente", cliente_ ? db::Value(*cliente_) : db::Value(db::Null{}));
    cliente.Open();
    if (cliente.IsEmpty()) return Recusa(orcamentos::kNaoLocalizado);
    db::Query q(m_.Conexao, "qryNovoOrcamento");
    q.SetSQL("insert into tabest4(data,hora,lkcliente,tagcliente,cliente,contato,lkvendedor,lkuser,total) "
             "values(:pData,:pHora,:pCliente,:pTag,:pNome,:pContato,:pVendedor,:pUsuario,0)");
    const DateTime agora = DateTime::Now();
    q.Param("pData", agora.date);
    q.Param("pHora", agora.time);
    q.Param("pCliente", *cliente_);
    // A natural-person customer is tagged 1 and any other customer 2.
    q.Param("pTag", std::int64_t{cliente.FieldByName("tagfisica").AsBoolean() ? 1 : 2});
    q.Param("pNome", cliente.FieldByName("nome").AsString());
    q.Param("pContato", cliente.FieldByName("contato").AsString());
    const db::Field vendedor = cliente.FieldByName("lkvendedor");
    // A missing or non-positive salesperson on the customer record is stored as null instead of as
    // a key.
    q.Param("pVendedor", vendedor.IsNull() || vendedor.AsInt64() <= 0 ? db::Value(db::Null{}) : db::Value(vendedor.AsInt64()));
    q.Param("pUsuario", db::ChaveInteira(web::LeInteiro(m_.LkUsuario)));
    // ExecInsert's result becomes the current quote, so the line insert and every hidden field
    // after it use the new key.
    orcamento_ = q.ExecInsert();
    return true;
  }

  // Only checks whether at least one row exists; quote 0 short-circuits without a query.
  bool TemLinhas() {
    if (orcamento_ == 0) return false;
    db::Query q(m_.Conexao, "qryTemLinhas");
    q.SetSQL("select controle from tabest5 where lkorcamento=:pOrcamento");
    q.Param("pOrcamento", orcamento_);
    q.Open();
    return !q.IsEmpty();
  }

  // Returns an empty name when the header cannot be read, so the page still renders.
  std::string NomeGravado() {
    const std::optional<orcamentos::Cabecalho> c = orcamentos::LeCabecalho(m_, orcamento_);
    return c ? c->cliente : std::string();
  }

  void ResumoOrcamento() {
    db::Query q(m_.Conexao, "qryResumoOrcamento");
    q.SetSQL("select tabest4.total, tabcli.nome from tabest4 join tabcli on tabcli.controle=tabest4.lkcliente "
             "where tabest4.controle=:pOrcamento");
    q.Param("pOrcamento", orcamento_);
    q.Open();
    if (q.IsEmpty()) return;
    p_.push_back("<P>" + std::string(pages::kFonte2) + "Orçamento nº " + std::to_string(orcamento_) + " - Cliente: " +
                 pages::EscapaHTML(q.FieldByName("nome").AsString()) + "<BR>Valor total: <B>" +
                 pages::FormataMoeda(q.FieldByName("total").AsCurrency(), m_.Decimais) + "</B></FONT></P>");
  }

  // The left join attaches this quote's line, if any, to each product, so search rows show the
  // quantity and price already quoted. Products match by exact code or by an accent-insensitive
  // pattern on the description, and inactive products are excluded.
  void PesquisaProdutos(const std::string& texto) {
    db::Query q(m_.Conexao, "qryProdutosOrcamento");
    q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.Fabricante, tabest1.PrecoCusto, "
             "tabest1.PrecoVenda, tabest1.quantidade, tabest5.controle as linha, tabest5.quantidade as quantorca, "
             "tabest5.total as totalorca from tabest1 left outer join tabest5 on (tabest1.controle=tabest5.lkproduto) "
             "and (tabest5.lkorcamento=:pOrcamento)");
    q.Param("pOrcamento", orcamento_);
    // pCodigo is bound before AddSQL adds the clause that names it.
    q.Param("pCodigo", texto);
    q.AddSQL("where (tabest1.inativo=0 or tabest1.inativo is null) and (tabest1.codigo=:pCodigo or " +
             db::LikeSemAcentosIndexado(q, "tabest1.Produto", "pProduto",
                                         pages::PadraoPesquisa(m_.CamposEnviados, texto)) +
             ")");
    q.AddSQL("order by tabest1.produto");
    q.Open();
    if (q.IsEmpty())
      p_.push_back("<P>" + std::string(pages::kFonteVermelha3) + "<B>Código ou descrição \"" +
                   pages::EscapaHTML(texto) + "\" não encontrado.</B></FONT></P>");
    else
      ListaProdutosOrcamento(q, false);
  }

  // The product rows of an open query: each its own line form; sums the quote total and the cost total.
  void ListaProdutosOrcamento(db::Query& q, bool paginaOrcamento) {
    // The validation script is emitted once per list; every row form's onsubmit calls the Validar
    // function defined here.
    p_.emplace_back(pages::kAbreScript);
    m_.JSValidaCampo("Quantidade", "N", "Informe a quantidade.", false, false);
    m_.JSValidaCampo("Valor", "N", "Informe o valor.", false, false);
    p_.push_back("function Validar(form){if (!ValidaQuantidade(form)) return false;"
                 "else if (!ValidaValor(form)) return false;desabilitar(form);return true;}");
    // The confirmation script is needed only on the quote page, the only place where delete forms
    // are drawn.
    if (paginaOrcamento) m_.JSPergunta("Deseja realmente apagar ?", "", false);
    p_.emplace_back(pages::kFechaScript);
    p_.emplace_back(pages::kTabelaDadosFundo);
    std::string titulos = "<TR>";
    auto titulo = [&](const char* t) { titulos += "<TH>" + std::string(pages::kFonte2) + t + "</FONT></TH>"; };
    for (const char* t : {"Quantidade", "Produto", "Preço de venda", "Codigo", "Fabricante", "Estoque"}) titulo(t);
    if (m_.DireitoSW_VPC) titulo("Preço de custo");
    if (paginaOrcamento) titulo("Apagar");
    p_.push_back(titulos + "</TR>");
    int numero = 0;
    // Row ids run PRODUTO1, PRODUTO2 and so on, restarting on each call, and tie each row's inputs
    // to its own form.
    for (q.First(); !q.Eof(); q.Next()) LinhaProduto(q, paginaOrcamento, "PRODUTO" + std::to_string(++numero));
    p_.emplace_back(pages::kFimTabela);
  }

  void LinhaProduto(const db::Query& q, bool paginaOrcamento, const std::string& id) {
    auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
    const double quantidade = q.FieldByName("quantorca").AsFloat();
    const Currency totalLinha = q.FieldByName("totalorca").AsCurrency();
    const Currency custo = q.FieldByName("PrecoCusto").AsCurrency();
    // The price falls back to the list price whenever the quoted quantity or total is not
    // positive.
    const Currency preco = PrecoOferecido(m_, q.FieldByName("PrecoVenda").AsCurrency(), quantidade, totalLinha);
    total_ += totalLinha;
    // Cost is weighted by the quoted quantity; for example, a cost of 4.00 with 3 units adds
    // 12.00.
    custo_ += custo.TimesQuantity(quantidade);
    // Products with zero or negative stock have their cells drawn in red by marcada.
    const bool semEstoque = q.FieldByName("quantidade").AsFloat() <= 0;
    auto marcada = [&](const std::string& html) {
      return std::string(pages::kCelulaFonte2) + (semEstoque ? std::string(pages::kCorVermelha) + html + "</FONT>" : html) +
             std::string(pages::kFimFonteCelula);
    };
    const std::string precoTexto = pages::FormataNumero(preco, m_.Decimais);
    std::string form = m_.AbreFormulario("SELECIONAPRODUTO", "/IncluirOrcamento", "return Validar(this)");
    // Inserts the id just before the final character of the form tag, so the price input, which
    // sits in a later cell outside the form, can join it through its FORM attribute.
    form.insert(form.size() - 1, " ID=\"" + id + "\"");
    std::string primeira = "<TD NOWRAP>" + form + CampoOculto("CONTROLEPRODUTO", texto("Controle")) + CamposOrcamento() +
                           (paginaOrcamento ? CampoOculto("MOSTRARORCAMENTO", "TRUE") : "") +
                           CampoOculto("GRAVAR", "TRUE");
    std::string celulaPreco;
    // With the price right the price is editable; otherwise it travels as a hidden field, which
    // GravaLinha replaces with the offered price anyway.
    if (m_.DireitoOrcIncAPV) {
      celulaPreco = m_.InputTexto + "NAME=\"Valor\" FORM=\"" + id + "\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"" +
                    precoTexto + "\"" + std::string(kFiltroNumeros) + ">";
    } else {
      primeira += CampoOculto("Valor", precoTexto);
      celulaPreco = pages::FormataMoeda(preco, m_.Decimais);
    }
    // The quantity box is prefilled only for products that already have a quoted quantity.
    primeira += m_.InputTexto + "NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"" +
                (quantidade > 0 ? pages::EscapaAtributo(texto("quantorca")) : "") + "\"" + std::string(kFiltroNumeros) +
                ">" + m_.BotaoImagem("/imagens/ok.gif", "Gravar") + "</FORM></TD>";
    p_.emplace_back(pages::kLinhaEfeito);
    p_.push_back(primeira + marcada(pages::EscapaHTML(texto("Produto"))) + std::string(pages::kCelulaFonte2) +
                 celulaPreco + std::string(pages::kFimFonteCelula) + marcada(pages::TextoCelula(texto("Codigo"))) +
                 marcada(texto("Fabricante").empty() ? "-" : pages::EscapaHTML(texto("Fabricante"))) +
                 marcada(texto("quantidade").empty() ? "-" : pages::EscapaHTML(texto("quantidade"))));
    if (m_.DireitoSW_VPC) p_.push_back(marcada(pages::FormataMoeda(custo, m_.Decimais)));
    // Posts the line key together with MOSTRARORCAMENTO, so after the deletion the user returns to
    // the quote page.
    if (paginaOrcamento)
      p_.push_back("<TD ALIGN=\"CENTER\">" + m_.AbreFormulario("APAGAR", "/IncluirOrcamento", "return pergunta()") +
                   CamposOrcamento() + CampoOculto("MOSTRARORCAMENTO", "TRUE") + CampoOculto("APAGAR", texto("linha")) +
                   m_.BotaoImagem("/imagens/lixo.jpg", "Apagar") + "</FORM></TD>");
    p_.emplace_back(pages::kFimTR);
  }

  TwMain& m_;
  std::vector<std::string>& p_;
  // Zero until the first line creates a header.
  std::int64_t orcamento_ = 0;
  bool presente_ = false;
  std::optional<std::int64_t> cliente_;
  // Summed by LinhaProduto and read by PaginaOrcamento after the listing.
  Currency total_, custo_;
};

}  // namespace

// Reads the state, then either finishes the quote or applies deletions and saves before drawing
// the quote or search page.
void TwMain::wMainactIncluirOrcamentoAction() {
  Editor editor(*this);
  if (!editor.LeEstado()) return;
  if (!CamposEnviados.Value("FINALIZARORCAMENTO").empty()) {
    editor.Finaliza();
    // A refusal has already filled the response, so the page is sent only when nothing was
    // written.
    if (Response.content.empty()) EnviaPagina();
    return;
  }
  // A false result means a refusal is already the response.
  if (!editor.Grava()) return;
  if (CamposEnviados.Value("MOSTRARORCAMENTO") == "TRUE")
    editor.PaginaOrcamento();
  else
    editor.PaginaPesquisa();
  EnviaPagina();
}

}  // namespace tarvex
