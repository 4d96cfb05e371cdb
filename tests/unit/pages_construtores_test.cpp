// Form and table builders: lists from queries, states, paging at 30 and 31 rows, re-posted fields, the period
// form, record rows and links. Values from the database and the request come out escaped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "support/Modulo.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::ModuloTeste;

namespace {

using Linhas = std::vector<std::string>;

// Joins with "\n" rather than CRLF, so multi-line expectations in this file are written with \n.
std::string Junta(const Linhas& linhas) {
  std::string texto;
  for (const auto& l : linhas) texto += l + "\n";
  return texto;
}

// A query of `linhas` numbered rows.
void AbreNumeros(db::Query& consulta, int linhas) {
  // The recursive query counts from 1 up to linhas. Because the anchor row always exists, a count
  // below 1 still gives one row.
  consulta.SetSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                  std::to_string(linhas) + ") select i from n");
  consulta.Open();
}

// 'B' and 'b' differ only in case, and 'x"y' and 'X<y>' each need escaping in an attribute or in
// text.
const char* kItens =
    "create table tst_itens (valor text, nome text);"
    "insert into tst_itens values ('a', 'Ana'), ('B', 'Bia'), ('b', 'Bia 2'), ('x\"y', 'X<y>');";

TEST(Construtores, SpacesCellsAndLinks) {
  // Espacos(n) puts n &nbsp; between two blanks, so 0 gives just the two blanks.
  EXPECT_EQ(pages::Espacos(0), "  ");
  EXPECT_EQ(pages::Espacos(2), " &nbsp;&nbsp; ");
  // TextoCelula trims the text and escapes it. Text of blanks alone becomes a single &nbsp; so the
  // cell is not empty.
  EXPECT_EQ(pages::TextoCelula("  "), " &nbsp; ");
  EXPECT_EQ(pages::TextoCelula(" a "), "a");
  EXPECT_EQ(pages::TextoCelula("<b>"), "&lt;b&gt;");

  struct Caso {
    std::string endereco;
    int tipo;
    std::string esperado;
  } links[] = {
      {"www.loja.com.br", pages::kLinkWeb, "<A HREF=\"http://www.loja.com.br\">"},
      {"HTTP://loja.com.br", pages::kLinkWeb, "<A HREF=\"HTTP://loja.com.br\">"},
      {"https://loja.com.br/a?b=1&c=2", pages::kLinkWeb, "<A HREF=\"https://loja.com.br/a?b=1&amp;c=2\">"},
      {"javascript:alert(1)", pages::kLinkWeb, "<A HREF=\"http://javascript:alert(1)\">"},
      {"x\" onclick=\"y", pages::kLinkWeb, "<A HREF=\"http://x&quot; onclick=&quot;y\">"},
      {"ana@loja.com.br", pages::kLinkEmail, "<A HREF=\"mailto:ana@loja.com.br\">"},
      {"mailto:ana@loja.com.br", pages::kLinkEmail, "<A HREF=\"mailto:ana@loja.com.br\">"},
  };
  for (const auto& caso : links) EXPECT_EQ(pages::MontaLink(caso.endereco, caso.tipo), caso.esperado) << caso.endereco;
}

TEST(Construtores, EscapingCopiesTheRunsBetweenWhatItEscapes) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"", ""},         {"sem nada", "sem nada"}, {"<a&b>", "&lt;a&amp;b&gt;"},
      {"&&", "&amp;&amp;"}, {"ação < 5\"'", "ação &lt; 5\"'"}, {">fim", "&gt;fim"},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(pages::EscapaHTML(texto), esperado) << texto;
}

TEST(Paginas, ThirtyRowsAPage) {
  struct Caso {
    int registros, paginas;
  } casos[] = {{0, 0}, {1, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}};
  for (const auto& caso : casos) EXPECT_EQ(pages::NumeroPaginas(caso.registros), caso.paginas) << caso.registros;

  ModuloTeste m;
  // Paging starts only above 30 rows, and with no PAGINA field the current page is 1.
  EXPECT_FALSE(m->Paginar(30));
  EXPECT_TRUE(m->Paginar(31));
  EXPECT_EQ(m->PaginaAtual(), 1);

  for (int linhas : {30, 31}) {
    m->PaginaHTML.clear();
    AbreNumeros(m->qryTmp, linhas);
    // There is one option per page of the query. Page 2 is marked SELECTED only when it exists, so
    // with 30 rows no option is selected.
    m->SeletorPagina(m->qryTmp, 2);
    Linhas esperado = {std::string(pages::kFonte2) +
                           "Página <SELECT SIZE=\"1\" NAME=\"PAGINA\" "
                           "onchange=\"desabilitar(document.GOPAGE);document.GOPAGE.submit();\">",
                       "<OPTION VALUE=\"1\" >1</option>"};
    if (linhas == 31) esperado.push_back("<OPTION VALUE=\"2\" SELECTED>2</option>");
    esperado.insert(esperado.end(), {"</SELECT>", "<input type=\"HIDDEN\" name=\"NAOPAGINAR\" value=\"\">"});
    EXPECT_EQ(m->PaginaHTML, esperado) << linhas;
  }

  AbreNumeros(m->qryTmp, 65);
  struct Posicao {
    int pagina, linha;
  } posicoes[] = {{1, 1}, {2, 31}, {3, 61}, {0, 1}, {4, 65}};
  for (const auto& p : posicoes) {
    pages::IrParaPagina(m->qryTmp, p.pagina);
    EXPECT_EQ(m->qryTmp.FieldByName("i").AsInteger(), p.linha) << p.pagina;
  }
  pages::IrParaPagina(m->qryTmp, 4);
  EXPECT_TRUE(m->qryTmp.Eof());  // page 4 of 65 rows is past the end

  ModuloTeste naoPaginar(test::kNavegadorDesktop, {{"NAOPAGINAR", "ON"}, {"PAGINA", "3"}});
  // NAOPAGINAR turns paging off even at 31 rows, and PaginaAtual still reads PAGINA.
  EXPECT_FALSE(naoPaginar->Paginar(31));
  EXPECT_EQ(naoPaginar->PaginaAtual(), 3);
  ModuloTeste invalida(test::kNavegadorDesktop, {{"PAGINA", "x"}});
  // A PAGINA that is not a number throws instead of falling back to page 1.
  EXPECT_THROW(invalida->PaginaAtual(), std::invalid_argument);
}

// Lines written into blocks make the page's text that one line per element makes: short and long lines, one past a
// block's size, after ordinary elements.
TEST(Paginas, LinesWrittenInBlocksMakeTheSameText) {
  // The long lines are sized to straddle the block size in the ways the comment above lists.
  const Linhas linhas = {"<TR>a</TR>", "", std::string(70 * 1024, 'x'), "<TR>b</TR>", std::string(40 * 1024, 'y'),
                         std::string(30 * 1024, 'z')};
  Linhas pagina = {"<HTML>", "<BODY>"}, esperada = pagina;
  for (const auto& linha : linhas) {
    pages::AnexaLinha(pagina, linha);
    esperada.push_back(linha);
  }
  // Fewer elements than lines means at least two lines were joined into one element. The text
  // comparison then shows they were joined with CRLF, just as separate elements are.
  EXPECT_LT(pagina.size(), esperada.size());
  auto texto = [](const Linhas& l) {
    std::string t;
    for (const auto& linha : l) t += linha + "\r\n";
    return t;
  };
  EXPECT_EQ(texto(pagina), texto(esperada));
}

TEST(MontaSelect, EmptyListsNameWhatIsMissing) {
  ModuloTeste m;
  struct Caso {
    std::string tabela, texto;
  } casos[] = {
      {"tabclit", "Não existem tipos de cliente cadastrados."},
      {"TABCLI", "Não existem clientes cadastrados."},
      {"tabcx2", "Não existem contas cadastradas."},
      {"tabcx3", "Não existem caixas cadastrados."},
      {"tabvend", "Não existem vendedores cadastrados."},
      {"tabxyz", "Sem registros."},
  };
  for (const auto& caso : casos) {
    // The table name becomes the alias of a subquery with no rows, so only the name decides the
    // message. TABCLI picks the same message in upper case, and an unknown table gives "Sem
    // registros.".
    std::string sql = "select controle, nome from (select 1 as controle, 'x' as nome) " + caso.tabela + " where 1=0";
    EXPECT_EQ(m->MontaSelect(sql, "controle", "nome", "CAMPO", "", false, false), std::string(pages::kFonte2) + caso.texto)
        << caso.tabela;
  }
}

TEST(MontaSelect, SelectedRowsIgnoreCaseAndValuesAreEscaped) {
  ModuloTeste m(test::kNavegadorDesktop, {}, kItens);
  const std::string sql = "select valor, nome from tst_itens order by rowid";
  const std::string abre = "<SELECT SIZE=\"1\" onKeyDown=\"if(event.keyCode==13) event.keyCode=9;\" NAME=\"ITEM\">\r\n";
  struct Caso {
    std::string selecionado;
    bool comTodos;
    std::string esperado;
  } casos[] = {
      {"", false,
       abre + "<OPTION SELECTED VALUE=\"a\">Ana</option>\r\n<OPTION VALUE=\"B\">Bia</option>\r\n"
              "<OPTION VALUE=\"b\">Bia 2</option>\r\n<OPTION VALUE=\"x&quot;y\">X&lt;y&gt;</option>\r\n</SELECT>"},
      {"b", true,
       abre + "<OPTION VALUE=\"T\">Todos</option>\r\n<OPTION VALUE=\"a\">Ana</option>\r\n"
              "<OPTION SELECTED VALUE=\"B\">Bia</option>\r\n<OPTION SELECTED VALUE=\"b\">Bia 2</option>\r\n"
              "<OPTION VALUE=\"x&quot;y\">X&lt;y&gt;</option>\r\n</SELECT>"},
      {"*Escolha <um>", false,
       abre + "<OPTION SELECTED VALUE=\"\">Escolha &lt;um&gt;</option>\r\n<OPTION VALUE=\"a\">Ana</option>\r\n"
              "<OPTION VALUE=\"B\">Bia</option>\r\n<OPTION VALUE=\"b\">Bia 2</option>\r\n"
              "<OPTION VALUE=\"x&quot;y\">X&lt;y&gt;</option>\r\n</SELECT>"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(m->MontaSelect(sql, "valor", "nome", "ITEM", caso.selecionado, false, caso.comTodos), caso.esperado)
        << caso.selecionado;

  struct Leitura {
    std::string selecionado, esperado;
  } leituras[] = {
      {"b", "<INPUT TYPE=\"HIDDEN\" NAME=\"ITEM\" VALUE=\"B\">" + std::string(pages::kFonte2) + "Bia"},
      {"", "<INPUT TYPE=\"HIDDEN\" NAME=\"ITEM\" VALUE=\"a\">" + std::string(pages::kFonte2) + "Ana"},
      {"zzz", "<INPUT TYPE=\"HIDDEN\" NAME=\"ITEM\" VALUE=\"x&quot;y\">" + std::string(pages::kFonte2) + "X&lt;y&gt;"},
  };
  for (const auto& caso : leituras)
    EXPECT_EQ(m->MontaSelect(sql, "valor", "nome", "ITEM", caso.selecionado, true, false), caso.esperado)
        << caso.selecionado;

  // A bound parameter reaches the statement as a value.
  EXPECT_THAT(m->MontaSelect("select valor, nome from tst_itens where valor=:pValor", "valor", "nome", "ITEM",
                                    "", false, false, {{"pValor", std::string("x\"y")}}), HasSubstr("X&lt;y&gt;"));
}

TEST(Opcoes, MontaOpcaoAndStates) {
  ModuloTeste m;
  m->MontaOpcao("SP", "São Paulo", "SP");
  // Here SELECTED needs the exact case, so "sp" is not marked.
  m->MontaOpcao("sp", "São Paulo", "SP");
  m->MontaOpcao("a\"b", "<c>", "");
  EXPECT_EQ(m->PaginaHTML, (Linhas{"<OPTION VALUE=\"SP\" SELECTED>São Paulo</option>",
                                   "<OPTION VALUE=\"sp\">São Paulo</option>",
                                   "<OPTION VALUE=\"a&quot;b\">&lt;c&gt;</option>"}));

  // Each call also checks that all 27 states are written.
  auto selecionado = [&](const std::string& uf) {
    m->PaginaHTML.clear();
    m->SelectUF(uf);
    EXPECT_EQ(m->PaginaHTML.size(), 27u);
    auto linha = std::find_if(m->PaginaHTML.begin(), m->PaginaHTML.end(),
                              [](const std::string& l) { return Contem(l, " SELECTED>"); });
    return linha == m->PaginaHTML.end() ? std::string() : *linha;
  };
  // With no state given and none configured, São Paulo is chosen.
  EXPECT_EQ(selecionado(""), "<OPTION VALUE=\"SP\" SELECTED>São Paulo</option>");
  EXPECT_EQ(selecionado("rj"), "<OPTION VALUE=\"RJ\" SELECTED>Rio de Janeiro</option>");
  // The chosen state is written first, and Amapá stays last.
  EXPECT_EQ(m->PaginaHTML.front(), "<OPTION VALUE=\"RJ\" SELECTED>Rio de Janeiro</option>");
  EXPECT_EQ(m->PaginaHTML.back(), "<OPTION VALUE=\"AP\">Amapá</option>");
  // A state saved in the Geral section of the configuration becomes the default choice.
  m->ConfigBanco->WriteString("Geral", "Estado", "MG");
  EXPECT_EQ(selecionado(""), "<OPTION VALUE=\"MG\" SELECTED>Minas Gerais</option>");
}

TEST(RepassaCampos, RepostsEveryFieldButImageClicksTheExcludedAndSecrets) {
  ModuloTeste m(test::kNavegadorDesktop,
                {{"VALIDADOR", "TOKEN"}, {"x", "10"}, {"y", "5"}, {"PAGINA", "2"}, {"Pagina", "3"}, {"NOME", "A\"<b>"},
                 {"SAVCD", "123456"}, {"CodSeg", "999"}});
  // Fields come back in request order. The image-click x and y fields and the fields named in the
  // arguments are left out, with exact case, since Pagina stays. SAVCD and CodSeg are never
  // reposted, and values are escaped.
  m->RepassaCampos("PAGINA", "NAOPAGINAR");
  EXPECT_EQ(m->PaginaHTML, (Linhas{"<input type=\"HIDDEN\" name=\"VALIDADOR\" value=\"TOKEN\">",
                                   "<input type=\"HIDDEN\" name=\"Pagina\" value=\"3\">",
                                   "<input type=\"HIDDEN\" name=\"NOME\" value=\"A&quot;&lt;b&gt;\">"}));
  ModuloTeste vazio;
  vazio->RepassaCampos("", "");
  EXPECT_TRUE(vazio->PaginaHTML.empty());
}

TEST(FormPeriodo, ValidatedFormWithListDatesAndButtons) {
  ModuloTeste m(test::kNavegadorDesktop, {{"VALIDADOR", "TOKEN"}, {"CODRELAT", "3"}, {"VENDASLV", "<x>"}},
                "create table if not exists tabvend (controle integer, nome text);");
  m->CaminhoScript = "/cgi-bin/tarvex";
  // With the third argument true, the form validates the period, shows the list for "Vendedor" and
  // shows both dates. The page had not been started, so the title is set here.
  m->FormPeriodo("Vendedor", "Consulta", true, "", "", "");
  std::string pagina = Junta(m->PaginaHTML);
  EXPECT_EQ(m->TituloPagina, "Informe o período");
  Linhas ordem = {
      "function ValidarPeriodo(form)",
      "function addDashes2(nForm,e)",
      "</SCRIPT>\n<FORM METHOD=\"POST\" NAME=\"ENVIAR\" ACTION=\"/cgi-bin/tarvex/Consulta\" "
      "onSubmit=\"return ValidarPeriodo(this)\">\n" + std::string(pages::kTabelaJusta),
      "<tr><td>" + std::string(pages::kFonte2) + "Vendedor: &nbsp; </font></td><td>\n" + std::string(pages::kFonte2) +
          "Não existem vendedores cadastrados.</td>\n</tr>",
      "NAME=\"DATAINICIAL\"",
      "NAME=\"DATAFINAL\"",
      "</table>\n<BR>" + std::string(pages::kTabelaJusta) + "<tr>\n<td>" + m->CampoValidador,
      "<input type=\"HIDDEN\" name=\"CODRELAT\" value=\"3\">\n"
      "<input type=\"HIDDEN\" name=\"VENDASLV\" value=\"&lt;x&gt;\">\n"
      "<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></td></FORM>",
      ">Hoje</BUTTON></td>",
      ">30 dias</BUTTON></td>\n<td>\n<FORM METHOD=\"POST\" NAME=\"MENUPRINCIPAL\"",
      "</FORM>\n</td>\n</tr></table>\n<SCRIPT LANGUAGE=\"JavaScript\" TYPE=\"text/javascript\">"
      "document.forms[0].elements[0].focus();</SCRIPT>\n",
  };
  std::size_t posicao = 0;
  // Each part is searched from the end of the previous one, so the parts must appear in this order
  // and without overlapping.
  for (const auto& parte : ordem) {
    std::size_t achado = pagina.find(parte, posicao);
    ASSERT_NE(achado, std::string::npos) << parte << "\n---\n" << pagina;
    posicao = achado + parte.size();
  }
  // The first and last positions are equal only if the script appears exactly once.
  EXPECT_EQ(pagina.find("function isDate"), pagina.rfind("function isDate"));  // written once
}

TEST(FormPeriodo, FixedValueFreeTextAndBoundCity) {
  ModuloTeste fixo(test::kNavegadorDesktop, {{"VALIDADOR", "TOKEN"}});
  fixo->MontaCabecalho("Relatório");
  // With the third argument false, there is no list row and no date fields. The fifth and sixth
  // arguments become an escaped hidden field instead.
  fixo->FormPeriodo("Vendedor", "Consulta", false, "", "CONTROLE", "12\"3");
  std::string pagina = Junta(fixo->PaginaHTML);
  EXPECT_EQ(fixo->TituloPagina, "Relatório");  // the page was already started
  EXPECT_THAT(pagina, HasSubstr("onSubmit=\"return desabilitar(this)\">"));
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"CONTROLE\" value=\"12&quot;3\">"));
  EXPECT_THAT(pagina, Not(HasSubstr("Vendedor:")));
  EXPECT_THAT(pagina, Not(HasSubstr("DATAINICIAL")));

  ModuloTeste livre;
  livre->FormPeriodo("Nome do cliente", "Consulta", false, "", "", "");
  // A label with no list of its own becomes a free 40-character PARAMETRO field.
  EXPECT_THAT(Junta(livre->PaginaHTML), HasSubstr("Nome do cliente: &nbsp; </font></td><td>\n<INPUT TYPE=TEXT NAME=\"PARAMETRO\" MAXLENGTH=\"40\" "
                     "SIZE=\"40\">\n</tr>"));

  // The SQL seed doubles the apostrophe to store the city's name. The same apostrophe comes back
  // in the reposted CIDADE field as &#39;.
  ModuloTeste bairro(test::kNavegadorDesktop, {{"CIDADE", "Santa Bárbara d'Oeste"}},
                     "create table if not exists tabcli (controle integer, cidade text, bairro text);"
                     "create table if not exists tabclit (controle integer, tipo text);"
                     "insert into tabcli (controle, cidade, bairro) values (1, 'Santa Bárbara d''Oeste', 'Centro');"
                     "insert into tabclit (controle, tipo) values (1, 'Varejo');");
  bairro->FormPeriodo("Bairro", "Consulta", false, "", "", "");
  std::string comBairro = Junta(bairro->PaginaHTML);
  // The neighbourhoods listed are those of clients in the request's CIDADE, and the first is
  // selected.
  EXPECT_THAT(comBairro, HasSubstr("<OPTION SELECTED VALUE=\"Centro\">Centro</option>"));
  EXPECT_THAT(comBairro, HasSubstr("Tipo de cliente: &nbsp; </font></td><td><SELECT"));
  EXPECT_THAT(comBairro, HasSubstr("<input type=\"HIDDEN\" name=\"CIDADE\" value=\"Santa Bárbara d&#39;Oeste\">"));
}

TEST(CamposData, TwoDateRowsAndQuickPeriods) {
  ModuloTeste m;
  m->MontaCabecalho("Período");
  // Clearing after the header leaves only the date rows for the comparison.
  m->PaginaHTML.clear();
  m->CamposData();
  EXPECT_EQ(m->PaginaHTML,
            (Linhas{"<TR><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">Data inicial: &nbsp; </FONT></TD><TD><FONT FACE=\"VERDANA\" "
                    "SIZE=\"2\"><INPUT TYPE=TEXT NAME=\"DATAINICIAL\" MAXLENGTH=\"10\" SIZE=\"12\" VALUE=\"\" id=date1 "
                    "onkeyUp=\"addDashes1(0,event)\" onKeyPress=\"return SomenteNumeros(event,2)\"></FONT></TD></TR>",
                    "<TR><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">Data final: &nbsp; </FONT></TD><TD><FONT FACE=\"VERDANA\" "
                    "SIZE=\"2\"><INPUT TYPE=TEXT NAME=\"DATAFINAL\" MAXLENGTH=\"10\" SIZE=\"12\" VALUE=\"\" id=date2 "
                    "onkeyUp=\"addDashes2(0,event)\" onKeyPress=\"return SomenteNumeros(event,2)\"></FONT></TD></TR>"}));

  const Date hoje = Date::Today();
  // Each quick-period button fills the start date with today minus `dias` and the end date with
  // today, in Brazilian format.
  auto botao = [&](int dias, const std::string& fim) {
    return "<td><BUTTON type=\"button\" onclick=\"document.forms[0].DATAINICIAL.value='" +
           hoje.AddDays(-dias).ToBrazilian() + "';document.forms[0].DATAFINAL.value='" + hoje.ToBrazilian() +
           "'\" CLASS=btPadrao" + fim;
  };
  const std::string hojeBotao =
      botao(0, " title=\"Preenche os campos data inicial e data final com a data de hoje\">Hoje</BUTTON></td>");
  m->PaginaHTML.clear();
  m->BotoesPeriodo();
  EXPECT_EQ(m->PaginaHTML, (Linhas{hojeBotao, botao(7, ">7 dias</BUTTON></td>"), botao(30, ">30 dias</BUTTON></td>")}));

  ModuloTeste movel(test::kNavegadorMovel);
  movel->BotoesPeriodo();
  // On mobile, a row break follows the "Hoje" button and another follows the last button.
  EXPECT_EQ(movel->PaginaHTML, (Linhas{hojeBotao, "</TR><TR>", botao(7, ">7 dias</BUTTON></td>"),
                                       botao(30, ">30 dias</BUTTON></td>"), "</TR><TR>"}));
}

TEST(LinhaTabela, LinesOfTheFieldAfterTheLeadingEmptyOnes) {
  ModuloTeste m;
  db::Value texto = std::string("\r\n\r\nRua A, 10\r\n\r\nCasa <2>\r\n");
  // Leading empty lines are skipped. Each remaining line, empty ones included, is escaped and ends
  // with <BR>, and the final CRLF adds no extra line.
  m->LinhaTabela("Endereço:", db::Field("Endereco", &texto));
  EXPECT_EQ(m->PaginaHTML,
            (Linhas{"<tr>",
                    "<td>" + std::string(pages::kFonte2) + "Endereço:</font></td><td>" + std::string(pages::kFonte2),
                    "Rua A, 10<BR>", "<BR>", "Casa &lt;2&gt;<BR>", "</font></td></tr>"}));
  db::Value vazio = std::string();
  db::Value nulo = db::Null{};
  m->PaginaHTML.clear();
  m->LinhaTabela("Obs:", db::Field("Obs", &vazio));
  m->LinhaTabela("Obs:", db::Field("Obs", &nulo));
  // An empty or null field writes no row at all.
  EXPECT_TRUE(m->PaginaHTML.empty());
}

}  // namespace
