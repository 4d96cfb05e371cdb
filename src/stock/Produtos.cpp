// Product search ("/PesquisarProduto": search form, list of matches, product card) and the product's notes and
// photo on a page of their own ("/VerOBS").
#include <algorithm>
#include <optional>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "stock/Produtos.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// The other columns the search form offers, by the value of CAMPO.
struct CampoPesquisa {
  std::string_view valor, legenda;
};
// Each valor must have a branch in CondicaoCampo: any other CAMPO value makes CondicaoCampo refuse
// the search, and the list then shows kErroConversao.
constexpr CampoPesquisa kCamposPesquisa[] = {
    {"obs", "Observações"}, {"CodInterno", "Código interno"}, {"fabricante", "Fabricante"}, {"PrecoVenda", "Preço de venda"}};

// This message covers every refused search, including a CAMPO value that CondicaoCampo does not
// know, not only a price that fails to convert.
constexpr std::string_view kErroConversao = "Ocorreu um erro na conversão do valor informado.";

// The bold red "no records" text shared by the product list, the product card and the notes page.
std::string NaoEncontrados() {
  return std::string(pages::kFonteVermelha3) + "<B>" + std::string(produtos::kNaoEncontrados) + "</B>" +
         std::string(pages::kFimFonte);
}

// --- Search form -------------------------------------------------------------------------------------------

// Keeps "search the whole description" off while no description is typed and the button off while nothing is.
void ScriptFormulario(TwMain& m) {
  // With AcessoApp the script only sets the title and never calls EstadoPesquisa, so PESQSUB and
  // the button start enabled until the first key or change in a text field.
  m.PaginaHTML.push_back(
      "<SCRIPT>function EstadoPesquisa(){var f=document.PESQPRODUTO;f.PESQSUB.disabled=(f.Produto.value==\"\");"
      "f.btpesq.disabled=(f.Produto.value==\"\"&&f.CAMPO_TXT.value==\"\");}" +
      std::string(m.AcessoApp ? "document.title=\"Incluir novo item no estoque\";" : "EstadoPesquisa();") +
      "</SCRIPT>");
}

// The empty search form: it posts Produto, CAMPO, CAMPO_TXT and the two checkboxes back to
// /PesquisarProduto, where the action lists the matches because one of the two texts is filled.
void FormularioPesquisa(TwMain& m) {
  auto& p = m.PaginaHTML;
  // Both events are hooked so that a value pasted or chosen without a key press still updates the
  // disabled state.
  const std::string aoDigitar = " onKeyUp=\"EstadoPesquisa()\" onChange=\"EstadoPesquisa()\"";
  m.MontaCabecalho("Pesquisar produto");
  p.push_back(m.AbreFormulario("PESQPRODUTO", "/PesquisarProduto", "return desabilitar(this)") + m.CampoValidador);
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(pages::LinhaRotulo("Descrição ou código do produto:",
                                 m.InputTexto + "NAME=\"Produto\" SIZE=\"40\"" +
                                     (m.AcessoApp ? " id=\"CodBarraProd\"" : "") + aoDigitar + ">"));
  p.push_back("<TR>" + std::string(pages::kCelulaFonte2) + "ou" + std::string(pages::kFimFonteCelula) + "</TR>");
  p.push_back("<TR><TD><SELECT NAME=\"CAMPO\" " + std::string(pages::kEnterComoTab) + ">");
  for (const CampoPesquisa& c : kCamposPesquisa) m.MontaOpcao(std::string(c.valor), std::string(c.legenda), "obs");
  p.push_back("</SELECT></TD><TD>" + m.InputTexto + "NAME=\"CAMPO_TXT\" SIZE=\"40\"" + aoDigitar + "></TD></TR>");
  p.push_back(std::string(pages::kFimTabela));
  p.push_back("<P>" + std::string(pages::kFonte2) +
              "<INPUT TYPE=\"CHECKBOX\" NAME=\"PESQSUB\">Pesquisar em toda a descrição<BR>"
              "<INPUT TYPE=\"CHECKBOX\" NAME=\"SOMENTE_ESTOQUE\">Exibir somente produtos com quantidade em estoque"
              "</FONT></P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back("<td><INPUT TYPE=\"submit\" NAME=\"btpesq\" VALUE=\"Pesquisar\" CLASS=btPadrao></FORM></td>");
  // The main-menu buttons go in the same row as the submit cell, after the form has closed.
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  // The script must follow the form: outside app access it calls EstadoPesquisa at once, and that
  // function reads document.PESQPRODUTO, which must already exist.
  ScriptFormulario(m);
  m.JSFocarPrimeiro(true, true, "0");
}

// --- Product list ------------------------------------------------------------------------------------------

// The condition of CAMPO and CAMPO_TXT, its value bound; nothing when CAMPO is not one the form offers or the
// price does not convert.
std::optional<std::string> CondicaoCampo(TwMain& m, db::Query& q, const std::string& texto) {
  const std::string campo = m.CamposEnviados.Value("CAMPO");
  // Notes always match the text anywhere in them, while CodInterno and fabricante take their
  // pattern from PadraoPesquisa, which also reads the posted fields.
  if (campo == "obs") return db::LikeSemAcentosIndexado(q, "tabest1.obs", "pTexto", db::Contem(texto));
  if (campo == "PrecoVenda") {
    const web::Lido<Currency> preco = web::LeMoeda(texto, 4);  // a search compares the stored four decimals
    // A price that does not convert refuses the whole search, not just this condition.
    if (!preco) return std::nullopt;
    q.Param("pPreco", *preco);
    return "(tabest1.PrecoVenda=:pPreco)";
  }
  // The parameter name pTexto is shared with the obs and fabricante branches; only one branch
  // runs, so the names never clash.
  if (campo == "CodInterno") return db::LikeSemAcentosIndexado(q, "CodInterno", "pTexto", pages::PadraoPesquisa(m.CamposEnviados, texto));
  if (campo == "fabricante") return db::LikeSemAcentosIndexado(q, "Fabricante", "pTexto", pages::PadraoPesquisa(m.CamposEnviados, texto));
  return std::nullopt;
}

// The conditions of the posted search over the active products (the text after "where"), their values bound on
// `q`; none when the other field's search is refused.
std::optional<std::string> CondicoesPesquisa(TwMain& m, db::Query& q, const std::string& produto, const std::string& texto) {
  // A null inativo counts as active, the same as 0.
  std::string condicoes = "(tabest1.inativo=0 or tabest1.inativo is null)";
  // An unchecked checkbox is not posted, so Value is empty; a checked one is compared as "ON" in
  // upper case, so "on" also counts.
  if (platform::UpperCase(m.CamposEnviados.Value("SOMENTE_ESTOQUE")) == "ON") condicoes += " and tabest1.quantidade>0";
  std::vector<std::string> procuras;
  // The typed text matches either the exact code or, through the like condition, the product name.
  if (!produto.empty()) {
    q.Param("pCodigo", produto);
    procuras.push_back("tabest1.codigo=:pCodigo or " +
                       db::LikeSemAcentosIndexado(q, "Produto", "pProduto",
                                                  pages::PadraoPesquisa(m.CamposEnviados, produto)));
  }
  if (!texto.empty()) {
    auto condicao = CondicaoCampo(m, q, texto);
    if (!condicao) return std::nullopt;
    procuras.push_back(*condicao);
  }
  // Precondition: produto or texto is non-empty, so procuras holds at least one entry;
  // ListaProdutos is only reached in that case. Example: produto "abc" and obs "x" give "(active)
  // and (codigo=:pCodigo or <name like> or <obs like>)".
  return condicoes + " and (" + procuras[0] + (procuras.size() > 1 ? " or " + procuras[1] : "") + ")";
}

// One page of the matches, in name order (the key settling ties), each row with the number of all matches,
// counted by the database in the same pass; no rows when the page lies past the last match.
bool AbrePaginaProdutos(TwMain& m, db::Query& q, const std::string& produto, const std::string& texto, int pagina) {
  // The outer select fetches the full columns only for the keys the inner page selects.
  q.SetSQL("select tabest1.Controle, tabest1.Produto, tabest1.Codigo, tabest1.Fabricante, tabest1.LkFornec, "
           "tabest1.PrecoVenda, tabest1.quantidade, tabfor.Empresa as fornecedor, pagina.total");
  // count(*) over () is computed before the row limit, so each row of the page carries the number
  // of all matches, not just those on the page.
  q.AddSQL("from (select tabest1.controle, count(*) over () as total from tabest1");
  const std::optional<std::string> condicoes = CondicoesPesquisa(m, q, produto, texto);
  // A refused search returns before Open, leaving q with its SQL unfinished and unopened.
  if (!condicoes) return false;
  q.AddSQL("where " + *condicoes);
  // Controle breaks ties between equal names, so consecutive pages neither repeat nor skip a
  // product. The limit clause comes from the dialect and applies inside the derived table only.
  q.AddSQL("order by tabest1.produto, tabest1.controle" +
           db::LimiteLinhas(q, pages::PrimeiraLinha(pagina), pages::kLinhasPorPagina) + ") pagina");
  q.AddSQL("join tabest1 on tabest1.controle=pagina.controle left join tabfor on tabfor.controle=tabest1.lkfornec");
  // The order is repeated because the join does not keep the derived table's order.
  q.AddSQL("order by tabest1.produto, tabest1.controle");
  q.Open();
  return true;
}

// Counts the matches when the page came back empty, since then no row carries the total; a refused
// search becomes "0=1" and counts 0.
int ContaProdutos(TwMain& m, const std::string& produto, const std::string& texto) {
  // A query of its own, so qryProdutos keeps its open page.
  db::Query q(m.Conexao, "qryContaProdutos");
  q.SetSQL("select count(*) from tabest1");
  q.AddSQL("where " + CondicoesPesquisa(m, q, produto, texto).value_or("0=1"));
  q.Open();
  return q.Fields(0).AsInteger();
}

void LinhaProduto(TwMain& m, const db::Query& q) {
  auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  const double quantidade = q.FieldByName("quantidade").AsFloat();
  // Products with zero or negative stock are shown in red.
  const std::string fonte = quantidade <= 0 ? std::string(pages::kFonteVermelha2) : std::string(pages::kFonte2);
  auto celula = [&](const std::string& html) { return "<TD>" + fonte + html + "</FONT></TD>"; };
  m.PaginaHTML.push_back(std::string(pages::kLinhaEfeito));
  m.PaginaHTML.push_back(
      celula(pages::TextoCelula(texto("Produto"))) + celula(pages::TextoCelula(texto("Codigo"))) +
      celula(pages::FormataMoeda(q.FieldByName("PrecoVenda").AsCurrency(), m.Decimais)) +
      celula(pages::FormataNumero(quantidade, 2)) + celula(pages::TextoCelula(texto("Fabricante"))) +
      celula(pages::TextoCelula(texto("fornecedor"))));
  // The image button posts only CONTROLE to /PesquisarProduto, and the action then opens the
  // product card because CONTROLE is set.
  m.PaginaHTML.push_back(m.CelulaImagem("VERPROD", "/PesquisarProduto", "", CampoOculto("CONTROLE", texto("Controle")),
                                        "/imagens/ok.gif", "Ver todos os dados do produto " + texto("Codigo")) +
                         "</TR>");
}

void BotoesNovaPesquisa(TwMain& m, bool comVoltar) {
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // NOVAPESQ posts neither CONTROLE nor any search text, so the action shows the empty form again.
  p.push_back(m.FormBotao({.nome = "NOVAPESQ",
                           .acao = "/PesquisarProduto",
                           .ocultos = CampoOculto("ORIGEM", "PESQ_CLI"),
                           .legenda = "Nova pesquisa"}));
  // The Voltar button is requested only from a card whose product was not found.
  if (comVoltar) m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// Always 30 products a page: a search may match every product, and the list reads only the rows it shows.
void ListaProdutos(TwMain& m, const std::string& produto, const std::string& texto) {
  db::Query q(m.Conexao, "qryProdutos");
  // A missing or non-positive page number becomes 1.
  int pagina = std::max(1, m.PaginaAtual());
  if (!AbrePaginaProdutos(m, q, produto, texto, pagina)) return m.RecusaAlerta(kErroConversao);
  const int registros = q.IsEmpty() ? ContaProdutos(m, produto, texto) : q.FieldByName("total").AsInteger();
  // Example: with kLinhasPorPagina at 30, 20 matches and page 2 posted, the page is empty, the
  // count gives 20, and page 1 is reopened. With 45 matches and page 3 posted, the count exceeds
  // one page, so the header shows with no rows.
  if (q.IsEmpty() && registros > 0 && registros <= pages::kLinhasPorPagina) {  // a page posted for a longer result
    pagina = 1;
    // The result is ignored because the same inputs were already accepted; SetSQL in
    // AbrePaginaProdutos replaces the previous SQL.
    AbrePaginaProdutos(m, q, produto, texto, pagina);
  }
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Listagem de produtos encontrados", false, true);
  if (registros == 0) {
    p.push_back(NaoEncontrados());
  } else {
    // The page selector appears only when the matches need more than one page.
    if (registros > pages::kLinhasPorPagina) m.FormSeletorPagina("/PesquisarProduto", registros, pagina);
    p.push_back(std::string(pages::kTabelaDadosFundo));
    std::string cabecalho = "<TR>";
    for (const char* titulo : {"Produto", "Codigo", "Preço de venda", "Quantidade", "Fabricante", "Fornecedor", "Ver"})
      cabecalho += "<TH>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
    p.push_back(cabecalho + "</TR>");
    for (; !q.Eof(); q.Next()) LinhaProduto(m, q);
    p.push_back(std::string(pages::kFimTabela));
  }
  p.push_back(std::string(pages::kP));
  BotoesNovaPesquisa(m, false);
}

// --- Product card ------------------------------------------------------------------------------------------

// Cost prices show to supervisors (level 2 and above) who may also see cost prices at all (SW_VPC).
bool VeCusto(TwMain& m) { return m.NivelUsuario > 1 && m.TemDireito("SW_VPC"); }

// (sale - cost) x 100 / cost; 0 unless both prices are above 0.
double Margem(Currency custo, Currency venda) {
  // Currency() is zero. Example: cost 10 and sale 15 give 5 × 100 / 10 = 50.
  if (custo <= Currency() || venda <= Currency()) return 0;
  return (venda - custo).ToDouble() * 100 / custo.ToDouble();
}

void LinhaCard(TwMain& m, std::string_view rotulo, const std::string& html) {
  m.PaginaHTML.push_back(pages::LinhaRotulo(rotulo, html));
}

// The supplier: a link-styled button to the supplier's card with the right MnFornec, else its name.
std::string CelulaFornecedor(TwMain& m, const db::Query& q) {
  const std::string nome = q.FieldByName("fornecedor").AsString();
  // Without MnFornec the name is shown as escaped text, with no link.
  if (!m.TemDireito("MnFornec")) return pages::EscapaHTML(nome);
  return m.AbreFormulario("VERFORNEC", "/PesquisarFornecedor", "") + m.CampoValidador +
         CampoOculto("CONTROLE", q.FieldByName("LkFornec").AsString()) +
         "<INPUT TYPE=\"submit\" VALUE=\"" + pages::EscapaAtributo(nome) + "\" CLASS=\"submitLinkLinha\"></FORM>";
}

void DadosProduto(TwMain& m, const db::Query& q) {
  // Every column is trimmed, so a value of only spaces counts as empty.
  auto texto = [&](const char* coluna) { return pages::Apara(q.FieldByName(coluna).AsString()); };
  auto opcional = [&](std::string_view rotulo, const char* coluna) {
    if (!texto(coluna).empty()) LinhaCard(m, rotulo, pages::EscapaHTML(texto(coluna)));
  };
  const Currency custo = q.FieldByName("PrecoCusto").AsCurrency(), venda = q.FieldByName("PrecoVenda").AsCurrency();
  m.PaginaHTML.push_back(std::string(pages::kTabelaDados));
  LinhaCard(m, "Código:", pages::TextoCelula(texto("Codigo")));
  LinhaCard(m, "Descrição:", pages::TextoCelula(texto("Produto")));
  opcional("Setor:", "setor");
  opcional("Fabricante:", "Fabricante");
  // The supplier name comes from the left join, so a product with no supplier (or an unknown one)
  // has no Fornecedor row.
  if (!texto("fornecedor").empty()) LinhaCard(m, "Fornecedor:", CelulaFornecedor(m, q));
  if (VeCusto(m)) LinhaCard(m, "Preço de custo:", pages::FormataMoeda(custo, m.Decimais));
  LinhaCard(m, "Preço de venda:", pages::FormataMoeda(venda, m.Decimais));
  if (VeCusto(m)) LinhaCard(m, "Margem de lucro:", pages::FormataNumero(Margem(custo, venda), 2, true) + " %");
  LinhaCard(m, "Estoque mínimo:", pages::TextoCelula(texto("EstMinimo")));
  LinhaCard(m, "Estoque atual:", pages::TextoCelula(texto("Quantidade")));
  opcional("Unidade:", "Unidade");
  LinhaCard(m, "Ultimo reajuste:", pages::TextoCelula(texto("UltReaj")));
  opcional("Código interno:", "CodInterno");
  // The weight row is shown only for a positive weight; zero, negative and null values are left
  // out.
  if (q.FieldByName("PesoBruto").AsFloat() > 0) LinhaCard(m, "Peso bruto:", pages::EscapaHTML(texto("PesoBruto")));
  m.LinhaTabela("Observações", q.FieldByName("OBS"));
  // A non-null photo is added as a table row inside the card.
  if (!q.FieldByName("Foto").IsNull()) produtos::FotoProduto(m, q, true);
  m.PaginaHTML.push_back(std::string(pages::kFimTabela));
}

void FichaProduto(TwMain& m, const std::string& controle) {
  // Uses the shared m.qryTmp, so the card reads from that query's current SQL and row.
  db::Query& q = m.qryTmp;
  q.SetSQL("select tabest1.*, tabest8.setor, tabfor.Empresa as fornecedor from tabest1");
  q.AddSQL("left join tabest8 on tabest8.controle=tabest1.lksetor");
  q.AddSQL("left join tabfor on tabfor.controle=tabest1.lkfornec");
  q.AddSQL("where tabest1.controle=:pControle");
  q.Param("pControle", db::ChaveInteira(web::LeInteiro(controle)));
  q.Open();
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Cadastro do produto");
  // For an unknown key, the not-found text and the new-search buttons are shown, with Voltar.
  if (q.IsEmpty()) {
    p.push_back(NaoEncontrados());
    return BotoesNovaPesquisa(m, true);
  }
  const std::string chave = CampoOculto("CONTROLE", q.FieldByName("Controle").AsString());
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // Vendas posts the product key with CODRELAT 100 to /Consulta.
  p.push_back(m.FormBotao({.nome = "VENDAS",
                           .acao = "/Consulta",
                           .ocultos = chave + CampoOculto("CODRELAT", "100"),
                           .legenda = "Vendas"}));
  p.push_back(m.FormBotao({.nome = "NOVAPESQ",
                           .acao = "/PesquisarProduto",
                           .ocultos = CampoOculto("ORIGEM", "PESQ_CLI"),
                           .legenda = "Nova pesquisa"}));
  p.push_back("</TR></table>");
  DadosProduto(m, q);
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // Only users above level 1 get the edit button. It posts the current sale price, as
  // NumeroSimples writes it, as PRECOVENDA_ANTERIOR.
  if (m.NivelUsuario > 1)
    p.push_back(m.FormBotao(
        {.nome = "ALTERARDADOS",
         .acao = "/AlteraDadosProd",
         .ocultos = chave + CampoOculto("PRECOVENDA_ANTERIOR",
                                        produtos::NumeroSimples(q.FieldByName("PrecoVenda").AsCurrency())),
         .legenda = "Alterar dados",
         .tecla = "D"}));
  // When ORIGEM is ALTEROU, the card is shown without the Voltar button.
  if (m.CamposEnviados.Value("ORIGEM") != "ALTEROU") m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

}  // namespace

void TwMain::wMainactPesquisarProdutoAction() {
  const std::string controle = CamposEnviados.Value("CONTROLE"), produto = pages::Apara(CamposEnviados.Value("Produto")),
                    texto = pages::Apara(CamposEnviados.Value("CAMPO_TXT"));
  // CONTROLE wins over the search texts: a posted key always opens the card, any non-blank search
  // text lists matches, and otherwise the form is shown.
  if (!controle.empty()) FichaProduto(*this, controle);
  else if (!produto.empty() || !texto.empty()) ListaProdutos(*this, produto, texto);
  else FormularioPesquisa(*this);
  // When a step has set an alert message, no page is sent.
  if (!MensagemAlerta.empty()) return;
  FocoDefinido = true;
  EnviaPagina();
}

void TwMain::wMainactVerOBSAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Outros dados do produto", false, false);
  // TABELA must be TABEST1 in any letter case. Otherwise the content is replaced with the
  // missing-parameters text and EnviaPagina is never called, so the header built above is not
  // sent.
  if (!pages::IguaisSemCaixa(CamposEnviados.Value("TABELA"), "TABEST1")) {
    Response.content = std::string(pages::kFaltamParametros);
    return;
  }
  qryTmp.SetSQL("select Controle, Produto, OBS, Foto from tabest1 where controle=:pControle");
  qryTmp.Param("pControle", db::ChaveInteira(web::LeChave(CamposEnviados, "CONTROLE")));
  qryTmp.Open();
  if (qryTmp.IsEmpty()) {
    p.push_back(NaoEncontrados());
  } else {
    p.push_back(std::string(pages::kFonte2) + "Produto: " + pages::EscapaHTML(qryTmp.FieldByName("Produto").AsString()) +
                "</FONT><P>");
    // Notes made only of whitespace are skipped. Otherwise each line is escaped and ended with its
    // own BR, so the line breaks stay visible.
    if (const std::string obs = qryTmp.FieldByName("OBS").AsString(); !pages::Apara(obs).empty()) {
      p.push_back("<B>Observações:</B><BR>");
      for (const std::string& linha : pages::DivideLinhas(obs)) p.push_back(pages::EscapaHTML(linha) + "<BR>");
    }
    // Here the photo is added outside a table, since naTabela is false.
    if (!qryTmp.FieldByName("Foto").IsNull()) produtos::FotoProduto(*this, qryTmp, false);
  }
  p.push_back(std::string(pages::kVoltar));
  EnviaPagina();
}

}  // namespace tarvex
