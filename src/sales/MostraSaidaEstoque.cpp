// The sales order ("/MostraSaidaEstoque"): the order search form, the order page with its buttons and the printable
// receipt, chosen by ORIGEM; the change pages of an order are in AlteracoesPedido.cpp.
#include <vector>

#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Folders.h"
#include "platform/Rede.h"
#include "platform/Text.h"
#include "sales/ListasVendas.h"
#include "sales/Pedido.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;
using pages::EscapaHTML;

// The receipt uses this font instead of pages::kFonte2. The constructor picks it into fonte_, and
// every cell built through F() uses fonte_.
constexpr std::string_view kFonteArial = R"(<FONT FACE="Arial" SIZE="2">)";

// The base address of the electronic-invoice lookup link built in Fiscal. The TARVEX_PORTAL_NFE
// setting replaces the built-in default.
std::string PortalNFe() { return platform::Setting("TARVEX_PORTAL_NFE", "https://www.nfe.fazenda.gov.br"); }

// The settings of the receipt section, which the order page follows as well.
struct OpcoesComprovante {
  // unidade and codigo each add a column to the items table and to ColunasRotulo. fatura goes to
  // vendas::SecoesPagamento. memo decides whether Observacoes writes anything. If a setting is
  // missing, only the unit column is off.
  bool unidade, codigo, fatura, memo;
};
// Read once, in the PaginaPedido constructor, from the database settings. The receipt and the
// order page therefore follow the same choices.
OpcoesComprovante LeOpcoes(TwMain& m) {
  auto& c = *m.ConfigBanco;
  return {c.ReadBool("Comprovante", "ImpUnidade", false), c.ReadBool("Comprovante", "chkImpCod", true),
          c.ReadBool("Comprovante", "ImpFatura", true), c.ReadBool("Comprovante", "ImpMemo", true)};
}

// The form posts CONTROLEVENDA with no ORIGEM. The submitted search therefore reaches the action
// as a plain order page, not a receipt.
void FormPesquisa(TwMain& m) {
  m.MontaCabecalho("Pesquisar venda", true, false);
  // The form's submit handler calls ValidaCONTROLEVENDA. The field name given here and that call
  // go together.
  m.JSValidaCampo("CONTROLEVENDA", "N", "Informe o nº do pedido.", true, true);
  auto& p = m.PaginaHTML;
  p.push_back(m.AbreFormulario("PESQPEDIDO", "/MostraSaidaEstoque", "return ValidaCONTROLEVENDA(this);"));
  p.push_back(m.CampoValidador);
  // The key filter and MAXLENGTH=10 keep the typed number short and numeric. The action still
  // parses the text with web::LeInteiro.
  p.push_back(std::string(pages::kFonte2) + "Nº do pedido: " + m.InputTexto +
              "NAME=\"CONTROLEVENDA\" SIZE=10 MAXLENGTH=10 onKeyPress=\"return SomenteNumeros(event,3);\">");
  p.push_back(std::string(pages::kP) + std::string(pages::kTabelaJusta) + "<TR>" + std::string(pages::kCelulaFonte2) +
              "<INPUT TYPE=\"submit\" VALUE=\"Consultar\" CLASS=btPadrao></form></FONT></TD>");
  // The menu button goes into the same table row as the submit cell, before the row is closed.
  m.BotaoMenuPrincipal(true, true, false, "");
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// One order as the order page or the receipt shows it.
class PaginaPedido {
 public:
  // Only ORIGEM=CVENDA makes a receipt; every other origin renders the order page. The query is
  // only prepared here and is opened by Le.
  PaginaPedido(TwMain& m, std::int64_t numero, const std::string& origem)
      : m_(m), numero_(numero), n_(std::to_string(numero)), origem_(origem), comprovante_(origem == "CVENDA"),
        opcoes_(LeOpcoes(m)),
        fonte_(comprovante_ ? kFonteArial : pages::kFonte2), pedido_(m.Conexao, "qryPedido") {}

  // Reads the order; false, with the refusal as the response, when there is none.
  bool Le() {
    // Level-3 users also get the recording user's name, through an extra join and the "usuario"
    // column. Fiscal reads that column only for level 3, so the check and the column must stay
    // paired.
    const bool nivel3 = m_.NivelUsuario == 3;
    pedido_.SetSQL(
        "select tabest3a.*, tabcli.controle as controlecli, tabcli.codigo as codcli, tabcli.nome, tabcli.cgc, "
        "tabcli.tagfisica, tabcli.identidade, tabcli.celular, tabcli.endereco, tabcli.endnumero, "
        "tabcli.endcomplemento, tabcli.bairro, tabcli.cidade, tabcli.estado, tabcli.cep, tabcli.insc, "
        "tabcli.telefone, tabcli.email, tabcli.numcartao, tabcli.validade, tabcli.nomeimp, tabcli.lkcartao, "
        "tabvend.controle as lkvend, tabvend.nome as vendedor, tabest7.recebimento" +
        std::string(nivel3 ? ", tabuser.nome as usuario" : "") +
        " from tabest3a left outer join tabcli on tabest3a.lkcliente=tabcli.controle"
        " left outer join tabvend on tabest3a.lkvendedor=tabvend.controle"
        " left outer join tabest7 on tabest3a.lkreceb=tabest7.controle" +
        std::string(nivel3 ? " left outer join tabuser on tabest3a.lkuser=tabuser.controle" : "") +
        " where tabest3a.controle=:pPedido");
    pedido_.Param("pPedido", numero_);
    pedido_.Open();
    // On success the query stays open on the order's row. Every Campo, Texto and Inteiro call
    // reads from that row.
    if (!pedido_.IsEmpty()) return true;
    // The refusal replaces the whole response, so Escreve must not run after a false return.
    m_.Response.content = pages::TextoRecusa(pages::kFonteVermelha5, "Registro não localizado no banco de dados.");
    return false;
  }

  // The whole page into the response; the edit pages of the order's data and notes replace the page after its
  // first row, and their recording reads the order again.
  void Escreve() {
    // The header and the first rows come before the branch. This is why the edit pages appear
    // under the order number and date.
    Inicio();
    if (origem_ == "ALTERARDADOS" || origem_ == "INCLUIROBS") {
      // Without ACAO=GRAVAR, the edit form completes the page and nothing of the order below it is
      // written.
      if (m_.CamposEnviados.Value("ACAO") != "GRAVAR") return vendas::FormEdicao(m_, pedido_, numero_, origem_);
      // After recording, the query is closed and reopened so the rest of the page shows the stored
      // values rather than the ones read before the change.
      vendas::GravaEdicao(m_, pedido_, numero_, origem_);
      pedido_.Close();
      pedido_.Open();
    }
    Corpo();
    if (comprovante_) {
      Impressao();
      m_.GravaLog(m_.Validador, "Imprimiu pedido " + n_);
    } else {
      Botoes();
      m_.GravaLog(m_.Validador, "Detalhou pedido " + n_);
    }
    m_.EnviaPagina();
  }

 private:
  // Texto trims every value. Inteiro goes through vendas::InteiroOuZero, and its result is what
  // the "< 1" and "> 0" tests below compare.
  db::Field Campo(std::string_view nome) const { return pedido_.FieldByName(nome); }
  std::string Texto(std::string_view nome) const { return std::string(platform::Trim(Campo(nome).AsString())); }
  std::int64_t Inteiro(std::string_view nome) const { return vendas::InteiroOuZero(Campo(nome)); }
  std::string F() const { return std::string(fonte_); }
  // A row of the order table: the label and its value, each in a cell of the page's font.
  std::string Linha(std::string_view rotulo, const std::string& valorHTML, int colunas = 1) const {
    // With colunas = 2, the value cell gets COLSPAN=2. This lines the customer rows up with the
    // three-cell CPF/identity row.
    return "<TR><TD>" + F() + std::string(rotulo) + "</FONT></TD><TD" +
           (colunas > 1 ? " COLSPAN=" + std::to_string(colunas) : std::string()) + ">" + F() + valorHTML +
           "</FONT></TD></TR>";
  }

  // The page header (or the receipt's heading) and the first rows of the order table.
  void Inicio() {
    auto& p = m_.PaginaHTML;
    // The receipt is a bare HTML page of its own. Its heading is the stored "CprVenda" text when
    // that is not blank, otherwise the company name.
    if (comprovante_) {
      p.push_back("<HTML>");
      p.push_back(R"(<HEAD><TITLE>Comprovante de venda</TITLE></HEAD><BODY TEXT="#000000" BGCOLOR="#FFFFFF">)");
      const std::string texto = pages::LeTextoArquivo(m_.Conexao, "CprVenda");
      const std::string titulo = platform::Trim(texto).empty() ? EscapaHTML(m_.NomeEmpresa + " - Comprovante de venda")
                                                               : pages::TextoHTML(platform::Trim(texto), false);
      p.push_back(R"(<font face="Arial" size="3"><B>)" + titulo + "</B></FONT><P>");
    } else {
      // comBoleto_ is set only on the order page; the receipt leaves it false. Corpo and Botoes
      // rely on this.
      m_.MontaCabecalho("Pedido " + n_, true, false);
      comBoleto_ = m_.TemDireito("CrImpBoleto");
    }
    m_.PegaLkReceb();
    p.push_back(std::string(pages::kTabela));
    // Only the receipt needs a number row, because on the order page the header title already
    // carries "Pedido N".
    if (comprovante_) p.push_back(Linha("Nº do pedido:", n_));
    const std::string hora = Texto("hora");
    // Only hours and minutes are shown. For example, "14:32:10" becomes " - 14:32", and an empty
    // hora adds nothing after the date.
    p.push_back(Linha("Data/Hora:", Campo("data").AsString() + (hora.empty() ? "" : " - " + hora.substr(0, 5))));
  }

  // The order matters. Itens sums total_, which SecoesPagamento receives. Fiscal sets chave_,
  // which Botoes passes to PedidoApagavel. SecoesPagamento fills valores_, which Pedido and Botoes
  // read.
  void Corpo() {
    Cliente();
    Itens();
    Rodape();
    if (!comprovante_) Fiscal();
    valores_ = vendas::SecoesPagamento(m_, pedido_, numero_, total_, fonte_, comBoleto_ && !comprovante_,
                                       opcoes_.fatura);
    Observacoes();
    // The notice says "NOTA CANCELADA" when an invoice number of 1 or more is stored, otherwise
    // "VENDA CANCELADA".
    if (Campo("cancelada").AsBoolean())
      m_.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha3) + "<B>" +
                              (Inteiro("nota") < 1 ? "VENDA" : "NOTA") + " CANCELADA</B></FONT></P>");
  }

  void Cliente() {
    // An order with no customer key shows no customer, address or contact rows.
    if (Inteiro("controlecli") < 1) return;
    auto& p = m_.PaginaHTML;
    p.push_back(Linha("Cliente:", EscapaHTML(Texto("nome")) + " - Código: " + EscapaHTML(Texto("codcli")), 2));
    std::string endereco = Texto("endereco");
    // For example, "Rua A", "10", "fundos", "Centro", "Lins", "SP" gives "Rua A, 10 fundos -
    // Centro - Lins/SP". The CEP is added only when it has at least two characters.
    if (!Texto("endnumero").empty()) endereco += ", " + Texto("endnumero");
    if (!Texto("endcomplemento").empty()) endereco += " " + Texto("endcomplemento");
    endereco += " - " + Texto("bairro") + " - " + Texto("cidade") + "/" + Texto("estado");
    if (Texto("cep").size() >= 2) endereco += " - CEP " + Texto("cep");
    p.push_back(Linha("Endereço", EscapaHTML(endereco), 2));
    // tagfisica chooses between CPF with identity and CNPJ with state registration, in the same
    // three-cell row.
    const bool pessoa = Campo("tagfisica").AsBoolean();
    p.push_back("<TR><TD>" + F() + (pessoa ? "CPF:" : "CNPJ:") + "</FONT></TD><TD>" + F() + EscapaHTML(Texto("cgc")) +
                "</FONT></TD><TD>" + F() +
                (pessoa ? "Identidade: " + EscapaHTML(Texto("identidade"))
                        : "Inscrição estadual: " + EscapaHTML(Texto("insc"))) +
                "</FONT></TD></TR>");
    Contatos();
  }

  // Telephone and e-mail share a row; the cellular joins it when only one of them is there.
  void Contatos() {
    struct Contato {
      std::string rotulo, valor;
    };
    // For example, telephone and e-mail fill the first row, so the cellular opens a second row.
    // With only a telephone, the cellular joins the first row. With none of the three, no row is
    // written.
    std::vector<Contato> primeira, segunda;
    const std::string email = Texto("email");
    if (!Texto("telefone").empty()) primeira.push_back({"Telefones:", EscapaHTML(Texto("telefone"))});
    if (!email.empty())
      primeira.push_back({"E-mail:", comprovante_ ? EscapaHTML(email)
                                                  : pages::MontaLink(email, pages::kLinkEmail) + EscapaHTML(email) +
                                                        std::string(pages::kFimLink)});
    if (!Texto("celular").empty())
      (primeira.size() < 2 ? primeira : segunda).push_back({"Celular:", EscapaHTML(Texto("celular"))});
    // In each row the first contact has its label and value in separate cells, and any later
    // contact shares one cell as "label value".
    for (const auto* linha : {&primeira, &segunda}) {
      if (linha->empty()) continue;
      std::string tr = "<TR><TD>" + F() + linha->front().rotulo + "</FONT></TD><TD>" + F() + linha->front().valor +
                       "</FONT></TD>";
      for (std::size_t i = 1; i < linha->size(); ++i)
        tr += "<TD>" + F() + (*linha)[i].rotulo + " " + (*linha)[i].valor + "</FONT></TD>";
      m_.PaginaHTML.push_back(tr + "</TR>");
    }
  }

  // The number of cells to the left of "Valor total": quantity, description and unit price, plus
  // UN and Código when enabled. With both enabled this is 5, so the freight and total amounts fall
  // under the total column.
  int ColunasRotulo() const { return 3 + (opcoes_.unidade ? 1 : 0) + (opcoes_.codigo ? 1 : 0); }

  void Itens() {
    auto& p = m_.PaginaHTML;
    // This closes the table opened in Inicio and opens the items table.
    p.push_back(std::string(pages::kFimTabela));
    p.push_back(std::string(pages::kP) + std::string(pages::kTabelaDados));
    std::string cabecalho = "<TR>";
    auto th = [&](std::string_view t) { cabecalho += "<TH ALIGN=LEFT>" + F() + std::string(t) + "</FONT></TH>"; };
    th("Quantidade");
    if (opcoes_.unidade) th("UN");
    if (opcoes_.codigo) th("Código");
    th("Descrição");
    th("Valor unitário");
    th("Valor total");
    p.push_back(cabecalho + "</TR>");
    db::Query q(m_.Conexao, "qryItens");
    q.SetSQL("select tabest3b.quantidade, tabest3b.totvenda, tabest1.codigo, tabest1.produto, tabest1.unidade, "
             "tabest1.pesoliq from tabest3b left outer join tabest1 on tabest3b.lkproduto=tabest1.controle "
             "where tabest3b.lkest3a=:pPedido");
    q.Param("pPedido", numero_);
    auto td = [&](const std::string& html) { return "<TD>" + F() + html + "</FONT></TD>"; };
    // For each line, the unit price is derived from the line total and quantity by
    // vendas::Unitario. total_ adds the line total, and peso_ adds pesoliq × quantity; for
    // example, 0.5 × 3 adds 1.5.
    for (q.Open(); !q.Eof(); q.Next()) {
      const double quantidade = q.FieldByName("quantidade").AsFloat();
      const Currency totVenda = q.FieldByName("totvenda").AsCurrency();
      std::string tr = "<TR>" + td(q.FieldByName("quantidade").AsString());
      if (opcoes_.unidade) tr += td(pages::TextoCelula(q.FieldByName("unidade").AsString()));
      if (opcoes_.codigo) tr += td(pages::TextoCelula(q.FieldByName("codigo").AsString()));
      tr += td(EscapaHTML(q.FieldByName("produto").AsString()));
      tr += td(pages::FormataMoeda(vendas::Unitario(totVenda, quantidade, 4), m_.Decimais));
      tr += td(pages::FormataMoeda(totVenda, m_.Decimais));
      p.push_back(tr + "</TR>");
      total_ += totVenda;
      peso_ += q.FieldByName("pesoliq").AsFloat() * quantidade;
    }
    const Currency frete = Campo("valorfrete").AsCurrency();
    const std::string span = "<TD COLSPAN=" + std::to_string(ColunasRotulo()) + ">" + F();
    // Freight is listed and counted into total_ only when positive. The Total row therefore
    // includes it, and SecoesPagamento receives that sum.
    if (frete > Currency{}) {
      total_ += frete;
      p.push_back("<TR>" + span + "Frete</FONT></TD>" + td(pages::FormataMoeda(frete, m_.Decimais)) + "</TR>");
    }
    p.push_back("<TR>" + span + "<B>Total</B></FONT></TD>" + td("<B>" + pages::FormataMoeda(total_, m_.Decimais) +
                                                                 "</B>") + "</TR>");
    p.push_back(std::string(pages::kFimTabela));
  }

  // Payment method, salesperson, net weight and, in vendor mode, the reseller.
  void Rodape() {
    auto& p = m_.PaginaHTML;
    if (!Texto("recebimento").empty()) p.push_back("<BR>" + F() + "Forma de pagamento: " + EscapaHTML(Texto("recebimento")));
    if (!Texto("vendedor").empty()) p.push_back("<BR>" + F() + "Vendedor: " + EscapaHTML(Texto("vendedor")));
    // The weight line appears only when some product has a positive net weight.
    if (peso_ > 0) p.push_back("<BR>" + F() + "Peso líquido total dos produtos: " + pages::FormataNumero(peso_, 2));
    // The reseller is looked up only in vendor mode with a key of 1 or more. It is shown only when
    // exactly one customer row matches.
    if (!m_.ModoFabricante || Inteiro("revenda") < 1) return;
    db::Query q(m_.Conexao, "qryRevenda");
    q.SetSQL("select nome, codigo from tabcli where controle=:pRevenda");
    q.Param("pRevenda", Inteiro("revenda"));
    q.Open();
    if (q.RecordCount() == 1)
      p.push_back("<BR><FONT COLOR=\"RED\"><B>Representante: " + EscapaHTML(q.FieldByName("codigo").AsString()) +
                  " - " + EscapaHTML(q.FieldByName("nome").AsString()) + "</B></FONT>");
  }

  // Invoice numbers, fiscal receipt, electronic-invoice key and, for level 3, the user who sold.
  void Fiscal() {
    auto& p = m_.PaginaHTML;
    // For example, nota 120, series "1" and nfe 0 give "Nota fiscal: 120-1 emitida em …". nota 0
    // and nfe 55 give "55 (nfe serviço emitida em …)". When both are set, " - NFe serviço: 55"
    // follows the invoice.
    const std::int64_t nota = Inteiro("nota"), nfe = Inteiro("nfe");
    const std::string emissao = Campo("datanota").IsNull() ? "" : " emitida em " + Campo("datanota").AsString();
    if (nota > 0 || nfe > 0) {
      std::string linha = "<BR>" + F() + "Nota fiscal: ";
      if (nota > 0) linha += std::to_string(nota) + (Texto("serie").empty() ? "" : "-" + EscapaHTML(Texto("serie"))) + emissao;
      if (nfe > 0)
        linha += nota < 1 ? std::to_string(nfe) + " (nfe serviço" + emissao + ")"
                          : " - NFe serviço: " + std::to_string(nfe) + emissao;
      p.push_back(linha);
    }
    if (Inteiro("numcf") > 0) p.push_back("<BR>" + F() + "Cupom fiscal nº " + std::to_string(Inteiro("numcf")));
    // chave_ is kept because Botoes uses it to decide whether the order can be deleted. On the
    // receipt Fiscal does not run, so chave_ stays empty there.
    chave_ = vendas::ChaveNFe(m_.Conexao, numero_);
    // The whole address, key included, is escaped as an attribute, and AlvoLink adds the link's
    // target.
    if (!chave_.empty())
      p.push_back("<BR>" + F() + "Chave de acesso a nota fiscal eletrônica: <A HREF=\"" +
                  pages::EscapaAtributo(PortalNFe() + "/portal/consultaRecaptcha.aspx?tipoConsulta=completa&"
                                                      "tipoConteudo=XbSeqxE8pl8=&nfe=" + chave_) +
                  "\"" + m_.AlvoLink + ">" + EscapaHTML(chave_) + "</A>");
    // The "usuario" column exists only when Le added the user join for level 3, so this check must
    // match the one there.
    if (m_.NivelUsuario == 3 && Inteiro("lkuser") > 0) p.push_back("<BR>Usuário: " + EscapaHTML(Texto("usuario")));
  }

  // The trimmed notes line by line; in a run of empty lines every second one breaks.
  void Observacoes() {
    // The "ImpMemo" setting turns the whole notes section off.
    if (!opcoes_.memo) return;
    auto& p = m_.PaginaHTML;
    p.push_back(std::string(pages::kP));
    std::string anterior;
    for (const std::string& bruta : pages::DivideLinhas(platform::Trim(Campo("obs").AsString()))) {
      std::string linha = EscapaHTML(platform::Trim(bruta));
      // For example, the lines "a", "", "", "", "b" give "a<BR>", "", "<BR>", "", "b<BR>". A
      // non-empty line always breaks, and an empty line breaks only when the line before it did
      // not end with <BR>.
      const bool quebra = anterior.size() < 4 || anterior.substr(anterior.size() - 4) != "<BR>";
      if (!linha.empty() || quebra) linha += "<BR>";
      p.push_back(linha);
      anterior = linha;
    }
  }

  // By default the button disables itself on submit. nomeBotao names the button so a handler can
  // reach it, as the delete form's pergunta(this.btapagar) does.
  std::string Form(const std::string& nome, const std::string& acao, const std::string& ocultos,
                   const std::string& legenda, const std::string& aoEnviar = "return desabilitar(this)",
                   const std::string& nomeBotao = {}) const {
    TwMain::FormularioBotao f{nome, acao, ocultos, legenda};
    f.aoEnviar = aoEnviar;
    f.nomeBotao = nomeBotao;
    return m_.FormBotao(f);
  }
  // TEMBOLETO is posted only when asked for and valores_ lists boletos. For that reason this must
  // be called after Corpo has filled valores_.
  std::string Pedido(const std::string& origem, bool comBoleto = false) const {
    return CampoOculto("CONTROLEVENDA", n_) + CampoOculto("ORIGEM", origem) +
           (comBoleto && valores_.boletos > 0 ? CampoOculto("TEMBOLETO", "1") : "");
  }

  void Botoes() {
    auto& p = m_.PaginaHTML;
    const int nivel = m_.NivelUsuario;
    const std::int64_t nota = Inteiro("nota"), nfe = Inteiro("nfe");
    // The payment type of the order's receipt method decides the card-cancel and change-collection
    // buttons.
    const TipoPagamento pagamento = m_.Venda.Classifica(Inteiro("lkreceb"));
    const bool cartaoAtivo = !valores_.transacaoCartao.empty() && !valores_.cartaoCancelado;
    // The confirmation script is emitted only when deletion is offered, because only the delete
    // form's handler calls pergunta.
    const bool apagar = vendas::PedidoApagavel(nivel, Campo("nfe"), chave_);
    if (apagar)
      m_.JSPergunta("Deseja realmente apagar esta venda? Todos os lançamentos financeiros ligados a esta venda "
                    "também serão apagados, tem certeza?",
                    "", true);
    p.push_back(std::string(pages::kP) + std::string(pages::kTabelaJusta) + "<TR>");
    // The print form opens the receipt (ORIGEM=CVENDA) in a new window. It has no disabling
    // handler, so it can be pressed again.
    p.push_back(m_.FormBotao({.nome = "COMPROVANTE", .acao = "/MostraSaidaEstoque", .ocultos = Pedido("CVENDA"),
                              .legenda = "Imprimir", .aoEnviar = "", .novaJanela = true}));
    m_.BotaoVoltar(true);
    m_.BotaoMenuPrincipal(true, true, true, "");
    // The second row of buttons is gathered here and written only if at least one button
    // qualifies.
    std::vector<std::string> segunda;
    if (Inteiro("controlecli") >= 1)
      segunda.push_back(Form("CADCLI", "/PesquisarCliente",
                             CampoOculto("CONTROLECLIENTE", Texto("controlecli")) + CampoOculto("ACAO", "DADOS"),
                             "Dados do cliente"));
    if (apagar)
      segunda.push_back(Form("APAGARVENDA", "/ApagarRegistro",
                             CampoOculto("CONTROLE", pages::Criptografa(n_, true)) +
                                 CampoOculto("TABELA", pages::Criptografa("TABEST3A", true)) +
                                 (cartaoAtivo ? CampoOculto("CANCELARPAGCART", valores_.transacaoCartao) : ""),
                             "Apagar", "return pergunta(this.btapagar);", "btapagar"));
    // A level-1 user loses this button once both the invoice and the service invoice numbers are
    // set. Users above level 1 always have it, labelled "Alterar" as soon as either number is set.
    if (nota == 0 || nfe == 0 || nivel > 1)
      segunda.push_back(Form("NOTA", "/MostraSaidaEstoque", Pedido("INCNOTA"),
                             nota > 0 || nfe > 0 ? "Alterar nº da nota" : "Incluir nº da nota"));
    const std::string incluirObs = Form("INCLUIROBS", "/MostraSaidaEstoque", Pedido("INCLUIROBS"), "Incluir OBS");
    // Level 1 may only add notes. Above level 1 the full data change is offered, carrying
    // TEMBOLETO. In vendor mode, level 2 gets both.
    if (nivel == 1) segunda.push_back(incluirObs);
    if (nivel > 1)
      segunda.push_back(Form("ALTERARDADOS", "/MostraSaidaEstoque", Pedido("ALTERARDADOS", true), "Alterar dados"));
    const bool credito = pagamento == TipoPagamento::CartaoCredito;
    // Cancelling needs level 2 or more, a credit-card payment and an active transaction. In vendor
    // mode a level-2 user gets it only once the order is cancelled.
    if (nivel > 1 && credito && cartaoAtivo && (!m_.ModoFabricante || nivel != 2 || Campo("cancelada").AsBoolean()))
      segunda.push_back(Form("CANCPAGCART", "/CancelarPagCart",
                             CampoOculto("LKCAR1", valores_.transacaoCartao) + CampoOculto("LKEST3A", n_),
                             "Cancelar pag. cartão"));
    if (m_.ModoFabricante && nivel == 2) segunda.push_back(incluirObs);
    // Sending boletos needs listed receivables, the CrImpBoleto right, internet access, a customer
    // e-mail and at least one boleto. In vendor mode a customer in debt gets a red notice instead.
    if (valores_.receberListado && comBoleto_ && platform::TemInternet() && !Texto("email").empty() &&
        valores_.boletos > 0) {
      if (m_.ModoFabricante && m_.ClienteTemDebito(Texto("controlecli")))
        segunda.push_back(std::string("<TD>") + std::string(pages::kFonteVermelha2) + "<B>CLIENTE DEVEDOR</B></FONT></TD>");
      else
        segunda.push_back(Form("ENVBOL", "/EnviarBoletos",
                               CampoOculto("LKEST3A", n_) + CampoOculto("CODCLIENTE", Texto("codcli")) +
                                   CampoOculto("EMAIL", Texto("email")),
                               "Enviar boletos"));
    }
    // The collection change is offered to the vendor's team only for payment types that
    // vendas::Parcelado accepts.
    if (m_.EquipeFabricante && Parcelado(pagamento))
      segunda.push_back(Form("ALTCOB", "/MostraSaidaEstoque", Pedido("ALTCOB", true), "Alterar cobrança"));
    if (!segunda.empty()) {
      p.push_back("</TR><TR>");
      p.insert(p.end(), segunda.begin(), segunda.end());
    }
    p.push_back("</TR></table>");
  }

  // The receipt prints itself and closes, except in the app; an old Windows browser is told to print.
  void Impressao() {
    const std::string agente = platform::LowerCase(m_.AgenteUsuario);
    const bool windows9x = agente.find("win9") != std::string::npos || agente.find("windows 9") != std::string::npos;
    // For example, an agent with "Windows 98" and "MSIE 5.5" gets the alert. "Windows 98" with
    // "MSIE 6", or any non-Win9x agent, gets the print-and-close script, unless it is Android or
    // the app.
    if (!windows9x || platform::UpperCase(m_.AgenteUsuario).find("MSIE 6") != std::string::npos) {
      if (!m_.NavegadorAndroid && !m_.AcessoApp) m_.PaginaHTML.push_back(std::string(pages::kImprimirFechar));
    } else {
      m_.PaginaHTML.push_back("<script>alert(\"Ligue a impressora e selecione o menu Arquivo/Imprimir.\");</script>");
    }
  }

  TwMain& m_;
  std::int64_t numero_;
  std::string n_, origem_;
  // comprovante_ must stay declared before opcoes_ and fonte_, because fonte_ is initialised from
  // it in the constructor.
  bool comprovante_;
  OpcoesComprovante opcoes_;
  std::string_view fonte_;
  // This holds the order row for the whole of Escreve, and is reopened after an edit is recorded.
  db::Query pedido_;
  bool comBoleto_ = false;
  // The sum of line totals plus freight. It is filled in Itens and then passed to SecoesPagamento.
  Currency total_;
  double peso_ = 0;
  std::string chave_;
  // Filled by Corpo from SecoesPagamento. Botoes and Pedido read its boleto count and card
  // transaction.
  vendas::ValoresPagamento valores_;
};

}  // namespace

// The collection change is offered on the order data page (level 2) and to the vendor's team; the refusal is an
// alert that steps back.
// A level-1 user kept to their own sales opens no other order, by any of the page's modes.
bool TwMain::AcessoMostraSaidaEstoque() {
  const std::string origem = CamposEnviados.Value("ORIGEM");
  // Changing the collection means ALTERARDADOS for anyone, or ALTCOB for users outside the
  // vendor's team; either needs level 2. For example, a level-1 user posting ALTERARDADOS is
  // refused.
  const bool alteraCobranca = origem == "ALTERARDADOS" || (origem == "ALTCOB" && !EquipeFabricante);
  const std::optional<std::int64_t> numero = web::LeInteiro(platform::Trim(CamposEnviados.Value("CONTROLEVENDA")));
  // A number that does not parse is not judged here; the action then answers it with its own
  // refusal.
  const bool alheio = origem != "PESQUISA" && numero && !vendas::PedidoVisivel(*this, *numero);
  if ((!alteraCobranca || NivelUsuario >= 2) && !alheio) return true;
  RecusaAlerta(pages::kSemAcesso);
  return false;
}

void TwMain::wMainactMostraSaidaEstoqueAction() {
  const std::string origem = CamposEnviados.Value("ORIGEM");
  // The search form needs no order number, so it is handled before any number check.
  if (origem == "PESQUISA") return FormPesquisa(*this);
  const std::string texto(platform::Trim(CamposEnviados.Value("CONTROLEVENDA")));
  // The error context is set from the raw text before validation, so errors on an invalid number
  // still name what was posted.
  ContextoErro = " - Pedido " + texto;
  if (texto.empty()) {
    Response.content = std::string(pages::kFaltamParametros);
    return;
  }
  const std::optional<std::int64_t> numero = web::LeInteiro(texto);
  if (!numero) {
    Response.content = pages::TextoRecusa(pages::kFonteVermelha5, "Nº do pedido inválido!");
    return;
  }
  // The collection change writes its own page and skips the order page entirely.
  if (origem == "ALTCOB") return vendas::AlteraCobranca(*this, *numero);
  // When vendas::NumeroNota returns false, no order page follows. When it returns true, the order
  // page is shown below it with ORIGEM still INCNOTA.
  if (origem == "INCNOTA" && !vendas::NumeroNota(*this, *numero)) return;
  PaginaPedido pagina(*this, *numero, origem);
  if (pagina.Le()) pagina.Escreve();
}

}  // namespace tarvex
