// Quotes as documents: the customer's pending sale printed as a quote ("/ImprimirOrcamento"), the saved quote
// shown in the system's page or printed ("/ImprimirOrcamentoZUN") and e-mailed ("/EnviarOrcamento").
#include "pages/Ajuda.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "sales/Orcamento.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Builds the HTML for three quote actions, all writing into m.PaginaHTML and ending with
// EnviaPagina. The cart action works in two posts: the first asks for a salesperson (and notes
// when "ImpMemo" is on), and the second writes them into the customer's TabTARVEXVenda2 header and
// prints the cart lines. The other two actions open a saved quote through AbreQueryOrcamentoZUN.
// One renders it with Documento, either inside the system page with buttons or as a printable
// page. The other asks for a recipient and then mails the body that CorpoEmail builds. Each row of
// the quote query is one line joined with the quote header, so header fields are read after
// rewinding with q.First().
constexpr const char* kFonteArial2 = R"~(<FONT FACE="Arial" SIZE="2">)~";

// Reads a flag from the "Orcamento" section of the settings, returning `padrao` when the key is
// unset.
bool Opcao(TwMain& m, const char* chave, bool padrao) { return m.ConfigBanco->ReadBool("Orcamento", chave, padrao); }

// The logo heading the documents, when the settings ask for one and one is available; `base` goes before the
// copied file's address.
std::string Logotipo(TwMain& m, const std::string& base) {
  // The logo is off unless "chkImpLogo" is set.
  if (!Opcao(m, "chkImpLogo", false)) return {};
  std::string endereco = m.LinkLogotipo;
  // Without a logo link, the configured logo file is copied to a fixed temporary name. An empty
  // setting or a failed copy gives no logo. Printed pages pass an empty `base`, which gives the
  // relative "/imagens/temp/logozun.jpg", while the e-mail passes URLBase so the address works
  // outside the site.
  if (endereco.empty()) {
    const std::string arquivo = m.ConfigBanco->ReadString("Geral", "Logotipo", "");
    if (arquivo.empty() || !pages::CopiaLogotipo(arquivo)) return {};
    endereco = base + "/imagens/temp/logozun.jpg";
  }
  std::string imagem = "<IMG SRC=\"" + pages::EscapaAtributo(endereco) + "\" BORDER=0>";
  // With a virtual store address the image becomes a link to it, and AlvoLink is appended inside
  // the A tag.
  if (!m.URLLojaVirtual.empty())
    imagem = "<A HREF=\"" + pages::EscapaAtributo(m.URLLojaVirtual) + "\"" + m.AlvoLink + ">" + imagem + "</A>";
  return imagem + "<BR>";
}

// The stored header text "ORCACAB", or the default title, in bold, as the printed pages head.
std::string TextoCabecalho(TwMain& m, const std::string& padrao) {
  // An empty stored header falls back to the escaped default title. A non-empty one is converted
  // by TextoHTML rather than escaped.
  const std::string cabecalho = pages::LeTextoArquivo(m.Conexao, "ORCACAB");
  return R"~(<FONT FACE="Arial" SIZE="3">)~" +
         (cabecalho.empty() ? "<B>" + pages::EscapaHTML(padrao) + "</B>" : pages::TextoHTML(cabecalho, true)) +
         "</FONT><P>";
}

// The notes, line by line (an empty line as a blank), and the stored footer "ORCAOBS".
void NotasERodape(TwMain& m, const std::string& notas) {
  // An empty line pushes a bare "<BR>" so that blank lines still take up space on the page.
  for (const std::string& linha : pages::DivideLinhas(notas))
    m.PaginaHTML.push_back(linha.empty() ? "<BR>" : pages::EscapaHTML(linha) + "<BR>");
  const std::string rodape = pages::LeTextoArquivo(m.Conexao, "ORCAOBS");
  // The footer paragraph is added only when stored text exists.
  if (!rodape.empty()) m.PaginaHTML.push_back("<P>" + pages::TextoHTML(rodape, false));
}

// The quote with its lines, customer, products and salesperson (AbreQueryOrcamentoZUN). "Produto" is the line's
// stored name, "Total" the header's total, "Controle" the quote number.
void AbreQueryOrcamentoZUN(db::Query& q, std::int64_t orcamento) {
  // The joins are left outer joins, so a quote with no lines still returns one row carrying its
  // header columns (tabest4.*, which includes obs, total, data and contato). In that row the
  // tabest5 columns are null. Lines come in the order of their keys.
  q.SetSQL("select tabest4.*, tabest5.lkproduto, tabest5.produto as produto, tabest5.quantidade, tabest5.vlunit, "
           "tabest5.vlunitreal, tabest5.vlunitorig, tabest5.total as totallinha, tabcli.nome, tabcli.cgc, "
           "tabcli.tagfisica, tabcli.identidade, tabcli.endereco, tabcli.bairro, tabcli.cidade, tabcli.email, "
           "tabcli.contato as contatocli, tabest1.produto as nomeproduto, tabest1.codigo, tabest1.unidade, "
           "tabvend.nome as Nome_Vendedor from tabest4 "
           "left outer join tabest5 on tabest5.lkorcamento=tabest4.controle "
           "left outer join tabcli on tabcli.controle=tabest4.lkcliente "
           "left outer join tabest1 on tabest1.controle=tabest5.lkproduto "
           "left outer join tabvend on tabvend.controle=tabest4.lkvendedor "
           "where tabest4.controle=:pOrcamento order by tabest5.controle");
  q.Param("pOrcamento", orcamento);
  q.Open();
}

// Trimmed text of a column.
std::string Texto(const db::Query& q, const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); }
// A null lkproduto marks the header-only row of a quote without lines, and both line loops stop at
// it.
bool TemLinha(const db::Query& q) { return !q.FieldByName("lkproduto").IsNull(); }

using pages::CelulaSimples;

// The printed or viewed quote, from the open quote query; each line's amount at the configured decimals, so that
// the column adds up to its total.
void Documento(TwMain& m, db::Query& q, bool imprimir) {
  auto& p = m.PaginaHTML;
  p.push_back(kFonteArial2);
  if (imprimir) p.push_back(Logotipo(m, ""));
  p.push_back(TextoCabecalho(m, m.NomeEmpresa + " - Orçamento"));
  const std::string hoje = Date::Today().ToBrazilian();
  // With "UsaNum" on, the quote number is shown. In either case the date printed is today's, not
  // the stored quote date.
  p.push_back(Opcao(m, "UsaNum", false) ? "Número: " + Texto(q, "controle") + " - " + hoje : "Data: " + hoje);
  p.push_back("<BR>Cliente: " + pages::EscapaHTML(Texto(q, "nome")) + "<BR>Endereço: " +
              pages::EscapaHTML(Texto(q, "endereco")) + " - " + pages::EscapaHTML(Texto(q, "bairro")) + " - " +
              pages::EscapaHTML(Texto(q, "cidade")) + "<P>");
  p.emplace_back(R"~(<table border="1" cellpadding="5" style="border-collapse: collapse">)~");
  std::string titulos = "<TR>";
  for (const char* t : {"Quantidade", "Código", "Descrição", "Valor unitário", "Valor total"})
    titulos += "<TH>" + std::string(kFonteArial2) + t + "</FONT></TH>";
  p.push_back(titulos + "</TR>");
  Currency soma;
  // Stops at the end or at a row without a product. An empty quote therefore prints only the
  // titles and a zero total.
  for (q.First(); !q.Eof() && TemLinha(q); q.Next()) {
    const Currency unitario = q.FieldByName("vlunit").AsCurrency();
    // Each amount is recomputed from unit price and quantity at m.Decimais, and the sum collects
    // those same values. The Total row therefore matches the printed cells rather than the
    // header's stored total.
    const Currency valor = vendas::TotalLinha(unitario, q.FieldByName("quantidade").AsFloat(), m.Decimais);
    soma += valor;
    p.push_back("<TR>" + CelulaSimples(pages::EscapaHTML(Texto(q, "quantidade"))) +
                CelulaSimples(pages::TextoCelula(Texto(q, "codigo"))) +
                CelulaSimples(pages::TextoCelula(Texto(q, "produto"))) +
                CelulaSimples(pages::FormataMoeda(unitario, m.Decimais)) +
                CelulaSimples(pages::FormataMoeda(valor, m.Decimais)) + "</TR>");
  }
  p.push_back("<TR><TD COLSPAN=\"4\">Total</TD>" +
              CelulaSimples("<B>" + pages::FormataMoeda(soma, m.Decimais) + "</B>") + "</TR></table><P>");
  // The loop leaves the cursor at the end. Rewinding puts it on the first row, where the header
  // fields (salesperson, notes) are read.
  q.First();
  if (!Texto(q, "Nome_Vendedor").empty()) p.push_back("Vendedor: " + pages::EscapaHTML(Texto(q, "Nome_Vendedor")) + "<BR>");
  // The notes are passed untrimmed. NotasERodape splits them into lines.
  NotasERodape(m, q.FieldByName("obs").AsString());
  p.emplace_back("</FONT>");
}

// Buttons under a viewed quote: print in a new window, delete (only with the "MnOrcaApagar" right)
// and back. The confirmation script is emitted first so the delete form's "return pergunta()" can
// call it.
void BotoesVer(TwMain& m, const std::string& numero) {
  auto& p = m.PaginaHTML;
  m.JSPergunta("Deseja realmente apagar este orçamento ?", "", true);
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "IMPRIMIRORCA", .acao = "/ImprimirOrcamentoZUN",
                           .ocultos = CampoOculto("CONTROLEORCAMENTO", numero), .legenda = "Imprimir",
                           .aoEnviar = "", .novaJanela = true}));
  if (m.TemDireito("MnOrcaApagar"))
    p.push_back(m.FormBotao({.nome = "APAGAR", .acao = "/Orcamentos", .ocultos = CampoOculto("APAGAR", numero),
                             .legenda = "Apagar", .aoEnviar = "return pergunta()"}));
  p.push_back(m.FormBotao({.nome = "VOLTAR", .acao = "/Orcamentos", .ocultos = "", .legenda = "Voltar"}));
  p.push_back("</TR></table>");
}

// The e-mail body of the open quote query.
std::string CorpoEmail(TwMain& m, db::Query& q) {
  std::vector<std::string> c;
  c.emplace_back(R"~(<HTML><HEAD><meta http-equiv="Content-Type" content="text/html; charset=UTF-8"></HEAD>)~"
                 R"~(<BODY BGCOLOR="#FFFFFF"><FONT FACE="VERDANA" SIZE="2">)~");
  c.push_back(Logotipo(m, m.URLBase));
  // Both centring options default to on, for the header and for the footer.
  const bool centro = Opcao(m, "ChkCentro", true), centroObs = Opcao(m, "ChkCentroObs", true);
  c.push_back((centro ? "<CENTER>" : "") + pages::TextoHTML(pages::LeTextoArquivo(m.Conexao, "OrcaCab"), false) +
              (centro ? "</CENTER>" : "") + "<HR>");
  // The e-mail uses the quote's stored "data" column, unlike the printed document, which shows
  // today's date.
  c.push_back("<B>Orçamento" + (Opcao(m, "UsaNum", false) ? " nº " + Texto(q, "controle") : std::string()) + " - " +
              Texto(q, "data") + "</B><P>");
  c.push_back("Para: " + pages::EscapaHTML(Texto(q, "nome")) + "<BR>");
  // The quote's own contact is used first. It falls back to the customer's contact only when the
  // customer is not flagged as a physical person (tagfisica false).
  std::string contato = Texto(q, "contato");
  if (contato.empty() && !q.FieldByName("tagfisica").AsBoolean()) contato = Texto(q, "contatocli");
  c.push_back("A/C " + pages::EscapaHTML(contato) + "<P>");
  // The unit column defaults to off and the code column to on. The same flags decide both the
  // titles and each row's cells, keeping the columns aligned.
  const bool unidade = Opcao(m, "ImpUnidade", false), codigo = Opcao(m, "chkImpCod", true);
  c.emplace_back(R"~(<table border="1" cellpadding="5" cellspacing="1" style="border-collapse: collapse" bgcolor="antiquewhite">)~");
  std::string titulos = "<TR><TH>Quantidade</TH>" + std::string(unidade ? "<TH>Unidade</TH>" : "") +
                        (codigo ? "<TH>Código</TH>" : "") + "<TH>Produto</TH><TH>Unitário</TH><TH>Total</TH></TR>";
  c.push_back(titulos);
  for (q.First(); !q.Eof() && TemLinha(q); q.Next()) {
    const Currency unitario = q.FieldByName("vlunit").AsCurrency();
    auto ouTraco = [&](const char* coluna) {
      // An empty unit or code is shown as "-".
      return Texto(q, coluna).empty() ? std::string("-") : pages::EscapaHTML(Texto(q, coluna));
    };
    c.push_back(
        "<TR>" + CelulaSimples(pages::EscapaHTML(Texto(q, "quantidade"))) +
        (unidade ? CelulaSimples(ouTraco("unidade")) : "") + (codigo ? CelulaSimples(ouTraco("codigo")) : "") +
        CelulaSimples(pages::EscapaHTML(Texto(q, "produto"))) +
        CelulaSimples(pages::FormataMoeda(unitario, m.Decimais)) +
        CelulaSimples(pages::FormataMoeda(unitario.TimesQuantity(q.FieldByName("quantidade").AsFloat()), m.Decimais)) +
        "</TR>");
  }
  // Rewinds to the first row so the header's total and notes can be read.
  q.First();
  c.push_back("</table><P>Total: <B>" + pages::FormataMoeda(q.FieldByName("total").AsCurrency(), m.Decimais) +
              "</B><P>");
  std::vector<std::string> notas = pages::DivideLinhas(q.FieldByName("obs").AsString());
  // Notes are included only when "ImpMemo" is on and there is at least one line. LinhasHTML
  // converts the lines in place before they are appended.
  if (Opcao(m, "ImpMemo", false) && !notas.empty()) {
    pages::LinhasHTML(notas);
    for (const std::string& linha : notas) c.push_back(linha);
  }
  c.push_back("<HR>" + std::string(centroObs ? "<CENTER>" : "") +
              pages::TextoHTML(pages::LeTextoArquivo(m.Conexao, "OrcaObs.txt"), false) +
              (centroObs ? "</CENTER>" : "") + "</FONT></BODY></HTML>");
  std::string corpo;
  // Every piece is followed by CRLF, including the last.
  for (const std::string& linha : c) corpo += linha + "\r\n";
  return corpo;
}

// --- The pending sale as a quote ------------------------------------------------------------------------------

// The customer and the cart header (none when the customer has no header), with the salespeople's names.
struct CarrinhoImpresso {
  // The posted customer key.
  std::int64_t cliente = 0;
  std::string nome, endereco, bairro, cidade;
  // The customer's own salesperson, or 0 when none is set.
  std::int64_t vendedorCliente = 0;
  std::string nomeVendedorCliente;
  // True when a TabTARVEXVenda2 row exists for the customer. GravaCabecalhoCarrinho uses it to
  // choose between update and insert.
  bool temCabecalho = false;
  // The header's salesperson, or 0 when it is null or there is no header.
  std::int64_t vendedor = 0;
  std::string obs;
};

// Returns nullopt when the posted key is absent or unreadable, or when no customer has that key.
// With several header rows, the one with the lowest controle is used.
std::optional<CarrinhoImpresso> LeCarrinho(TwMain& m) {
  const std::optional<std::int64_t> chave = web::LeChave(m.CamposEnviados, "CONTROLECLIENTE");
  if (!chave) return std::nullopt;
  db::Query q(m.Conexao, "qryClienteImpresso");
  q.SetSQL("select tabcli.nome, tabcli.endereco, tabcli.bairro, tabcli.cidade, tabcli.lkvendedor, tabvend.nome as "
           "nomevendedor from tabcli left outer join tabvend on tabvend.controle=tabcli.lkvendedor "
           "where tabcli.controle=:pCliente");
  q.Param("pCliente", *chave);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  CarrinhoImpresso c;
  c.cliente = *chave;
  c.nome = Texto(q, "nome");
  c.endereco = Texto(q, "endereco");
  c.bairro = Texto(q, "bairro");
  c.cidade = Texto(q, "cidade");
  c.vendedorCliente = q.FieldByName("lkvendedor").IsNull() ? 0 : q.FieldByName("lkvendedor").AsInt64();
  c.nomeVendedorCliente = Texto(q, "nomevendedor");
  // The same query object is reused for the cart header.
  q.SetSQL("select lkvendedor, obs from TabTARVEXVenda2 where lkcliente=:pCliente order by controle");
  q.Param("pCliente", *chave);
  q.Open();
  if (!q.IsEmpty()) {
    c.temCabecalho = true;
    c.vendedor = q.FieldByName("lkvendedor").IsNull() ? 0 : q.FieldByName("lkvendedor").AsInt64();
    c.obs = q.FieldByName("obs").AsString();
  }
  return c;
}

// The form posts back to "/ImprimirOrcamento" with the customer key, so the next request reaches
// the printing branch.
void PedeVendedor(TwMain& m, const CarrinhoImpresso& c) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Orçamento");
  p.push_back(m.AbreFormulario("ORCAMENTO", "/ImprimirOrcamento", "", true) + m.CampoValidador +
              CampoOculto("CONTROLECLIENTE", std::to_string(c.cliente)));
  std::string vendedor;
  // When the header has no salesperson but the customer has one, that salesperson is fixed: shown
  // as text and sent in a hidden field, with no choice offered. Otherwise a select is shown,
  // preselecting the header's salesperson, else the user's own, else nothing.
  if (c.vendedor <= 0 && c.vendedorCliente > 0) {
    vendedor = pages::EscapaHTML(c.nomeVendedorCliente) + CampoOculto("VENDEDOR", std::to_string(c.vendedorCliente));
  } else {
    const std::int64_t escolhido = c.vendedor > 0 ? c.vendedor : m.LkVendedorUsuario;
    vendedor = m.MontaSelect("select * from tabvend order by nome", "Controle", "Nome", "VENDEDOR",
                             escolhido > 0 ? std::to_string(escolhido) : "", false, false);
  }
  p.push_back("<P>" + std::string(pages::kFonte2) + "Vendedor: " + vendedor + "</FONT></P>");
  if (Opcao(m, "ImpMemo", false)) {
    // The notes are prefilled from the header, or from the stored "OrcaMemo" text when the
    // header's notes are blank after trimming.
    const std::string notas = pages::Apara(c.obs).empty() ? pages::LeTextoArquivo(m.Conexao, "OrcaMemo") : c.obs;
    p.push_back("<P>" + std::string(pages::kFonte2) + "Observações:<BR><TEXTAREA NAME=\"OBS\" ROWS=\"6\" COLS=\"80\">" +
                pages::EscapaHTML(notas) + "</TEXTAREA></FONT></P>");
  }
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Imprimir\" CLASS=btPadrao></FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// Stores the chosen salesperson (and the notes, when they were offered) in the cart header.
void GravaCabecalhoCarrinho(TwMain& m, const CarrinhoImpresso& c, std::int64_t vendedor, bool notas) {
  db::Query q(m.Conexao, "qryGravaCabecalhoCarrinho");
  // Without a header a new one is inserted, dated today. An update touches Obs only when notes
  // were offered, so notes hidden by the settings are not overwritten.
  if (!c.temCabecalho)
    q.SetSQL("insert into TabTARVEXVenda2(LkCliente,Data,LkVendedor,Obs) values(:pCliente,:pData,:pVendedor,:pObs)");
  else
    q.SetSQL(std::string("update TabTARVEXVenda2 set LkVendedor=:pVendedor") + (notas ? ", Obs=:pObs" : "") +
             " where LkCliente=:pCliente");
  if (!c.temCabecalho) q.Param("pData", Date::Today());
  // On insert, Obs is always bound; with notes off, the field is not posted and the trimmed value
  // is empty.
  if (!c.temCabecalho || notas) q.Param("pObs", pages::Apara(m.CamposEnviados.Value("OBS")));
  q.Param("pCliente", c.cliente);
  q.Param("pVendedor", vendedor);
  q.ExecSQL();
}

// Renders a complete standalone page of the cart lines, using the header saved just before.
void ImprimeCarrinho(TwMain& m, const CarrinhoImpresso& c, bool notas) {
  auto& p = m.PaginaHTML;
  p.emplace_back(R"~(<HTML><HEAD><meta charset="UTF-8"><TITLE>Orçamento</TITLE></HEAD><BODY BGCOLOR="#FFFFFF">)~");
  p.push_back(kFonteArial2);
  p.push_back(Logotipo(m, ""));
  p.push_back(TextoCabecalho(m, "Orçamento"));
  p.push_back("Data: " + Date::Today().ToBrazilian() + "<BR>Cliente: " + pages::EscapaHTML(c.nome) + "<BR>Endereço: " +
              pages::EscapaHTML(c.endereco) + " - " + pages::EscapaHTML(c.bairro) + " - " +
              pages::EscapaHTML(c.cidade) + "<P>");
  p.emplace_back(R"~(<table border="1" cellpadding="5" style="border-collapse: collapse">)~");
  std::string titulos = "<TR>";
  for (const char* t : {"Quantidade", "UN", "Código", "Descrição", "Valor unitário", "Valor total"})
    titulos += "<TH>" + std::string(kFonteArial2) + t + "</FONT></TH>";
  p.push_back(titulos + "</TR>");
  db::Query q(m.Conexao, "qryCarrinhoImpresso");
  q.SetSQL("select TabTARVEXVenda.quantidade, TabTARVEXVenda.totvenda, tabest1.unidade, tabest1.codigo, "
           "tabest1.produto from TabTARVEXVenda join tabest1 on tabest1.controle=TabTARVEXVenda.lkest1 "
           "where TabTARVEXVenda.lkcliente=:pCliente order by TabTARVEXVenda.controle");
  q.Param("pCliente", c.cliente);
  Currency soma;  // of the lines as printed, at the configured decimals
  // The join with tabest1 is an inner join, so cart rows whose product is not found there are left
  // out of the lines and the sum.
  for (q.Open(); !q.Eof(); q.Next()) {
    const double quantidade = q.FieldByName("quantidade").AsFloat();
    // The stored line total is rounded to m.Decimais. The unit price shown is derived back from
    // that rounded total and the quantity instead of being read.
    const Currency total = pages::Arredonda(m.Decimais, q.FieldByName("totvenda").AsCurrency());
    soma += total;
    p.push_back("<TR>" + CelulaSimples(pages::EscapaHTML(Texto(q, "quantidade"))) +
                CelulaSimples(pages::TextoCelula(Texto(q, "unidade"))) +
                CelulaSimples(pages::TextoCelula(Texto(q, "codigo"))) +
                CelulaSimples(pages::TextoCelula(Texto(q, "produto"))) +
                CelulaSimples(pages::FormataMoeda(vendas::Unitario(total, quantidade, 4), m.Decimais)) +
                CelulaSimples(pages::FormataMoeda(total, m.Decimais)) + "</TR>");
  }
  p.push_back("<TR><TD COLSPAN=\"5\">Total</TD>" +
              CelulaSimples("<B>" + pages::FormataMoeda(soma, m.Decimais) + "</B>") + "</TR></table><P>");
  // Reads the salesperson name from the header that was just written. The name is left blank when
  // the header has no matching salesperson.
  db::Query v(m.Conexao, "qryVendedorImpresso");
  v.SetSQL("select tabvend.nome from TabTARVEXVenda2 join tabvend on tabvend.controle=TabTARVEXVenda2.lkvendedor "
           "where TabTARVEXVenda2.lkcliente=:pCliente");
  v.Param("pCliente", c.cliente);
  v.Open();
  p.push_back("Vendedor: " + (v.IsEmpty() ? std::string() : pages::EscapaHTML(Texto(v, "nome"))) + "<BR>");
  // Notes are taken from the posted OBS only when they were offered, and are otherwise omitted.
  NotasERodape(m, notas ? pages::Apara(m.CamposEnviados.Value("OBS")) : std::string());
  p.emplace_back("</FONT>");
  // The print and close control is added only outside the app.
  if (!m.AcessoApp) p.emplace_back(pages::kImprimirFechar);
}

}  // namespace

// First post, without VENDEDOR, shows the form. Second post validates the salesperson, saves the
// header, logs and prints. Saving must come before ImprimeCarrinho, because its salesperson query
// reads the stored header.
void TwMain::wMainactImprimirOrcamentoAction() {
  const std::optional<CarrinhoImpresso> carrinho = LeCarrinho(*this);
  if (!carrinho) return Recusa(orcamentos::kNaoLocalizado);
  if (CamposEnviados.Value("VENDEDOR").empty()) {
    PedeVendedor(*this, *carrinho);
    return EnviaPagina();
  }
  const web::Lido<std::int64_t> vendedor = orcamentos::VendedorPostado(*this);
  if (!vendedor) return Recusa(orcamentos::kVendedorInvalido);
  const bool notas = Opcao(*this, "ImpMemo", false);
  GravaCabecalhoCarrinho(*this, *carrinho, *vendedor, notas);
  GravaLog(Validador, "Imprimiu orçamento");
  ImprimeCarrinho(*this, *carrinho, notas);
  EnviaPagina();
}

void TwMain::wMainactImprimirOrcamentoZUNAction() {
  const std::optional<orcamentos::Cabecalho> orcamento = orcamentos::CabecalhoPostado(*this, "CONTROLEORCAMENTO");
  if (!orcamento) return Recusa(orcamentos::kNaoLocalizado);
  // ACAO=VER shows the quote inside the system page with buttons. Any other value produces a print
  // page.
  const bool ver = CamposEnviados.Value("ACAO") == "VER";
  const std::string numero = std::to_string(orcamento->controle);
  if (ver) {
    MontaCabecalho("", false, false);
  } else {
    PaginaHTML.emplace_back(pages::kCabecalhoImpressao);
    if (NavegadorMovel) PaginaHTML.emplace_back(pages::kViewportMovel);
  }
  db::Query q(Conexao, "qryOrcamentoZUN");
  AbreQueryOrcamentoZUN(q, orcamento->controle);
  // The logo appears only in the print version.
  Documento(*this, q, !ver);
  if (ver) {
    BotoesVer(*this, numero);
  } else {
    if (!AcessoApp) PaginaHTML.emplace_back(pages::kImprimirFechar);
    // Only printing is logged, not viewing.
    GravaLog(Validador, "Imprimiu orçamento " + numero);
  }
  EnviaPagina();
}

void TwMain::wMainactEnviarOrcamentoAction() {
  const std::optional<orcamentos::Cabecalho> orcamento = orcamentos::CabecalhoPostado(*this, "CONTROLEORCAMENTO");
  if (!orcamento) return Recusa(orcamentos::kNaoLocalizado);
  const std::string numero = std::to_string(orcamento->controle);
  db::Query q(Conexao, "qryOrcamentoZUN");
  AbreQueryOrcamentoZUN(q, orcamento->controle);
  // The recipient is trimmed and lowercased. When it is empty, the form is shown instead,
  // prefilled with the customer's e-mail from the quote query.
  const std::string destinatario = platform::LowerCase(pages::Apara(CamposEnviados.Value("DESTINATARIO")));
  auto& p = PaginaHTML;
  if (destinatario.empty()) {
    MontaCabecalho("Enviar orçamento por e-mail");
    p.push_back(AbreFormulario("ENVIARORCEMAIL", "/EnviarOrcamento", "") + CampoValidador +
                CampoOculto("CONTROLEORCAMENTO", numero));
    p.push_back("<P>" + std::string(pages::kFonte2) + "E-mail: " + InputTexto +
                "NAME=\"DESTINATARIO\" SIZE=\"50\" MAXLENGTH=\"50\" VALUE=\"" + pages::EscapaAtributo(Texto(q, "email")) +
                "\"></FONT></P>");
    p.push_back(std::string(pages::kTabelaJusta) +
                "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Enviar orçamento\" CLASS=btPadrao></FORM></td>");
    BotaoMenuPrincipal(true, true, true, "");
    p.push_back("</TR></table>");
    // Puts the focus on the form's first field.
    JSFocarPrimeiro(true, true, "0");
    return EnviaPagina();
  }
  // The body is built from the already open quote query, before any result page content is
  // written.
  const std::string corpo = CorpoEmail(*this, q);
  MontaCabecalho("Enviar orçamento por e-mail");
  // The outcome is reported on the page whether or not sending succeeded, with the recipient shown
  // as a mail link.
  const bool enviado = EnviaEmail(NomeEmpresa, EmailEmpresa, "", "", destinatario, "Orçamento " + numero, corpo, false);
  const std::string link = pages::MontaLink(destinatario, pages::kLinkEmail) + pages::EscapaHTML(destinatario) + "</A>";
  p.push_back("<P>" + (enviado ? std::string(pages::kFonte2) + "O orçamento foi enviado para o e-mail " + link
                               : std::string(pages::kFonteVermelha3) +
                                     "ERRO: O orçamento não foi enviado para o e-mail " + link + ".") +
              "</FONT></P>");
  // Adds the main-menu button under the result message before the page is sent.
  BotaoMenuPrincipal(false, false, true, "");
  EnviaPagina();
}

}  // namespace tarvex
