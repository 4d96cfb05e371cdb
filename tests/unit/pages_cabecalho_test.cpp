// Page header and frame: browser kinds, titles, mobile banner, quick menu, logo, the standard buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/Fragmentos.h"
#include "support/Modulo.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::ModuloTeste;

namespace {

using Linhas = std::vector<std::string>;

// Looks for a whole element equal to the line, not a substring of one.
bool TemLinha(const Linhas& linhas, const std::string& linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// The lines of the page from the one after `marca` on.
Linhas Depois(const Linhas& linhas, const std::string& marca) {
  // Only the first occurrence of the mark counts. Without it, an empty list comes back, and
  // comparisons fail rather than read out of range.
  auto it = std::find(linhas.begin(), linhas.end(), marca);
  return it == linhas.end() ? Linhas{} : Linhas(it + 1, linhas.end());
}

// The hidden line expected whenever the request carries VALIDADOR=TOKEN.
const std::string kValidador = "<INPUT TYPE=\"HIDDEN\" NAME=\"VALIDADOR\" VALUE=\"TOKEN\">";

// Agents with MSIE or Trident set NavegadorIE. Only the MSIE 6 agent gets the Enter-as-Tab handler
// on text inputs, and IE agents use alt= for tips where the others use title=.
TEST(MontaCabecalho, InputOpeningsFollowTheBrowser) {
  const std::string enterTab = "<INPUT TYPE=TEXT onKeyDown='if(event.keyCode==13) event.keyCode=9;' ";
  struct Caso {
    const char* agente;
    bool ie;
    std::string inputTexto, dica;
  } casos[] = {
      {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", true, enterTab, "alt="},
      {"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)", true, "<INPUT TYPE=TEXT ", "alt="},
      {"Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko", true, "<INPUT TYPE=TEXT ", "alt="},
      {test::kNavegadorDesktop, false, "<INPUT TYPE=TEXT ", "title="},
      {test::kNavegadorMovel, false, "<INPUT TYPE=TEXT ", "title="},
  };
  for (const auto& caso : casos) {
    ModuloTeste m(caso.agente);
    m->MontaCabecalho("Teste");
    EXPECT_EQ(m->NavegadorIE, caso.ie) << caso.agente;
    EXPECT_EQ(m->InputTexto, caso.inputTexto) << caso.agente;
    EXPECT_EQ(m->AtributoDica, caso.dica) << caso.agente;
    // The e-mail input keeps the Enter-as-Tab handler for every agent in the table.
    EXPECT_EQ(m->InputEmail, "<INPUT TYPE=EMAIL onKeyDown='if(event.keyCode==13) event.keyCode=9;' ");
    EXPECT_EQ(m->TituloPagina, "Teste");
  }
}

TEST(MontaCabecalho, DesktopHeadBodyAndBanner) {
  ModuloTeste m;
  m->VersaoPrograma = "1.0.0.1 - 01/02/2026";
  m->NomeUsuario = "ANA <B>";
  // The returned text must equal TextoPagina(), which is the same page built in PaginaHTML.
  std::string texto = m->MontaCabecalho("Clientes");
  const Linhas& p = m->PaginaHTML;
  EXPECT_EQ(texto, m->TextoPagina());

  Linhas cabeca = {
      "<HTML translate=\"no\"><HEAD>",
      "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=EmulateIE7\">",
      "<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"text/html; charset=utf-8\">",
      "<META HTTP-EQUIV=\"CACHE-CONTROL\" CONTENT=\"NO-CACHE\">",
      "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">",
      "<META NAME=\"Author\" CONTENT=\"Fulano de Tal\">",
      "<META NAME=\"Description\" CONTENT=\"Loja Teste - Clientes\">",
      "<link rel=\"shortcut icon\" type=\"image/x-icon\" href=\"http://localhost/imagens/favicon.ico\">",
      "<TITLE>Loja Teste - Clientes</TITLE>",
      std::string(pages::kAbreScript),
      "window.status=\"Aguarde...\";",
  };
  // Guards the begin() + size() below from going past the end of the page.
  ASSERT_GE(p.size(), cabeca.size());
  EXPECT_EQ(Linhas(p.begin(), p.begin() + static_cast<long>(cabeca.size())), cabeca);
  // Neither the number-only script nor the row effect is written when the optional arguments are
  // left out.
  EXPECT_THAT(texto, Not(HasSubstr("function SomenteNumeros")));
  EXPECT_THAT(texto, Not(HasSubstr("selectRowEffect")));

  // The body starts after the style block. Note that the user name is escaped in the version line,
  // while the BODY tag is a single element built from two joined literals.
  Linhas corpo = Depois(p, "</STYLE>");
  Linhas esperado = {
      "<BODY onLoad=\"window.status='TARVEX - Versão 1.0.0.1 - 01/02/2026';document.body.style.cursor='default';\" "
      " onkeyup=\"tpress(event);\" ID=\"Bdy\" galleryimg=\"no\" TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\">",
      "<SCRIPT>document.body.style.cursor='wait';</SCRIPT>",
      "<FONT FACE=\"Arial\" SIZE=\"7\" COLOR=\"BLACK\"><B><I>QUORIN</B></I></FONT></a>",
      "<FONT FACE=\"VERDANA\" SIZE=\"1\"> &nbsp;&nbsp;&nbsp; Módulo TARVEX 1.0.0.1 - 01/02/2026 - Usuário: ANA &lt;B&gt;"
      "</FONT>",
      "<HR><P><B><FONT FACE=\"VERDANA\" SIZE=\"4\">Loja Teste - Clientes</FONT></B></P>",
  };
  EXPECT_EQ(corpo, esperado);
}

TEST(MontaCabecalho, TitlesWithAndWithoutCompanyEscaped) {
  struct Caso {
    std::string empresa, titulo, janela, descricao, banner;
  } casos[] = {
      {"Loja Teste", "Clientes", "Loja Teste - Clientes", "Loja Teste - Clientes", "Loja Teste - Clientes"},
      {"", "Clientes", "Clientes", "Clientes", "Clientes"},
      {"Loja Teste", "", "Loja Teste - ", "Loja Teste - ", ""},
      {"A&B", "Cliente \"X\" <b>", "A&amp;B - Cliente \"X\" &lt;b&gt;", "A&amp;B - Cliente &quot;X&quot; &lt;b&gt;",
       "A&amp;B - Cliente \"X\" &lt;b&gt;"},
  };
  for (const auto& caso : casos) {
    ModuloTeste m;
    m->NomeEmpresa = caso.empresa;
    m->MontaCabecalho(caso.titulo);
    // Title and banner escape <, > and &, but leave quotes. The description is an attribute value,
    // so it also turns quotes into &quot;. With an empty title, the " - " separator stays in the
    // title and the description, while the banner is empty.
    EXPECT_TRUE(TemLinha(m->PaginaHTML, "<TITLE>" + caso.janela + "</TITLE>")) << caso.titulo;
    EXPECT_TRUE(TemLinha(m->PaginaHTML, "<META NAME=\"Description\" CONTENT=\"" + caso.descricao + "\">")) << caso.titulo;
    // The banner is always the last line written by MontaCabecalho in these cases.
    EXPECT_EQ(m->PaginaHTML.back(), "<HR><P><B><FONT FACE=\"VERDANA\" SIZE=\"4\">" + caso.banner + "</FONT></B></P>");
  }
}

TEST(MontaCabecalho, MobileGetsOneLineBannerAndNoRowEffect) {
  ModuloTeste m(test::kNavegadorMovel);
  // On the mobile agent, the viewport line follows the HTML line, and the banner is a centered
  // two-line block with no BODY tag and no version line.
  std::string texto = m->MontaCabecalho("Clientes", true, true);
  EXPECT_EQ(m->PaginaHTML[1], std::string(pages::kViewportMovel));
  EXPECT_EQ(Depois(m->PaginaHTML, "</STYLE>"),
            (Linhas{"<CENTER>", "<B>", std::string(pages::kFonte2), "Loja Teste<BR>Clientes", "</FONT>", "</B>", "<BR>",
                    " &nbsp; ", "<BR>"}));
  EXPECT_THAT(texto, HasSubstr("function SomenteNumeros(e,tipo)"));
  // The row effect is left out on mobile even with the third argument true, while the desktop call
  // below with the same argument writes it.
  EXPECT_THAT(texto, Not(HasSubstr("selectRowEffect")));
  EXPECT_THAT(texto, Not(HasSubstr(".moduleRow")));
  EXPECT_THAT(texto, Not(HasSubstr("<BODY")));
  EXPECT_THAT(texto, Not(HasSubstr("Módulo TARVEX")));

  ModuloTeste desktop;
  std::string comEfeito = desktop->MontaCabecalho("Clientes", false, true);
  EXPECT_THAT(comEfeito, HasSubstr("function selectRowEffect(object)"));
  EXPECT_THAT(comEfeito, HasSubstr("\r\n.moduleRow { background-color:antiquewhite }\r\n"
                                ".moduleRowSelected { color:#FFFFFF; background-color:#633031 }\r\n"
                                ".moduleRowOver { background-color:white }\r\n</STYLE>"));
}

TEST(MontaCabecalho, QuickMenuOnlyWhenChosen) {
  for (bool menuRapido : {false, true}) {
    ModuloTeste m;
    m->UsaMenuRapido = menuRapido;
    std::string texto = m->MontaCabecalho("Menu principal");
    // Each of these five pieces appears only when UsaMenuRapido is set.
    EXPECT_EQ(Contem(texto, "<BODY onLoad=\"InitMenu();window.status="), menuRapido);
    EXPECT_EQ(Contem(texto, "\" onClick=\"HideMenu(menuBar);\" onkeyup="), menuRapido);
    EXPECT_EQ(Contem(texto, "function InitMenu()"), menuRapido);
    EXPECT_EQ(Contem(texto, "\r\n.menu140\r\n"), menuRapido);
    EXPECT_EQ(Contem(texto, "\r\n.barOver\r\n"), menuRapido);
    // The quick-menu functions stand inside the head's script block.
    if (menuRapido) {
      // find gives the first "function ShowSubMenu", which must come before the head's closing
      // script tag.
      EXPECT_LT(texto.find("function ShowSubMenu"), texto.find("</SCRIPT></HEAD>"));
    }
  }
  ModuloTeste m;
  m->EstiloMenu("125");
  // The first call took four lines, starting with the bare class name .menu for width 125. So the
  // 170 block starts at index 4, with its WIDTH line at index 6.
  m->EstiloMenu("170");
  EXPECT_EQ(m->PaginaHTML[0], ".menu");
  EXPECT_EQ(m->PaginaHTML[4], ".menu170");
  EXPECT_EQ(m->PaginaHTML[6], "    WIDTH: 170px;");
}

TEST(MontaCabecalho, LogoLinksToTheShop) {
  ModuloTeste m;
  m->LinkLogotipo = "\\imagens\\logo.png";
  m->URLLogotipo = "http://loja.example/logo.png";
  m->URLLojaVirtual = "http://loja.example/";
  m->VersaoPrograma = "1.0";
  m->MontaCabecalho("Clientes");
  // The logo and version lines are read from just after the cursor-wait script.
  Linhas corpo = Depois(m->PaginaHTML, "<SCRIPT>document.body.style.cursor='wait';</SCRIPT>");
  ASSERT_GE(corpo.size(), 2u);
  // The image comes from URLLogotipo, titled with the company name, and is linked to
  // URLLojaVirtual in a new window with rel noopener.
  EXPECT_EQ(corpo[0], "<A HREF=\"http://loja.example/\" target=\"new\" rel=\"noopener\"><IMG SRC=\"http://loja.example/logo.png\" "
                      "BORDER=\"0\" title=\"Loja Teste\"></A>");
  EXPECT_EQ(corpo[1], std::string(pages::kFonte1) + " &nbsp;&nbsp;&nbsp;&nbsp;&nbsp; Módulo TARVEX 1.0</FONT>");

  m->URLLojaVirtual.clear();
  // With no shop address, the image is written alone, without the link around it.
  m->MontaCabecalho("Clientes");
  EXPECT_TRUE(TemLinha(m->PaginaHTML, "<IMG SRC=\"http://loja.example/logo.png\" BORDER=\"0\" title=\"Loja Teste\">"));
}

TEST(Botoes, StandardFormsLineByLine) {
  // The request carries VALIDADOR, so each form gets the hidden kValidador line right after its
  // FORM tag.
  ModuloTeste m(test::kNavegadorDesktop, {{"VALIDADOR", "TOKEN"}});
  m->CaminhoScript = "/cgi-bin/tarvex";
  const std::string form =
      "<FORM METHOD=\"POST\" NAME=\"MENUPRINCIPAL\" ACTION=\"/cgi-bin/tarvex/MenuPrincipal\" onSubmit=\"desabilitar(this)\">";
  // An empty class argument gives btPadrao, as the expected lines show.
  auto botao = [](const std::string& classe) {
    return "<input type=\"submit\" name=\"BT\" value=\"Menu principal\" CLASS=" + classe + " accessKey=\"S\">";
  };
  struct Caso {
    bool naCelula, fechaFormAntes, celulaEnvolveForm;
    std::string classe;
    Linhas esperado;
  } casos[] = {
      {true, true, false, "", {form, kValidador, "<td>", botao("btPadrao"), "</FORM>", "</td>"}},
      {true, false, true, "btMedio", {"<td>", form, kValidador, botao("btMedio"), "</td>", "</FORM>"}},
      {true, true, true, "", {"<td>", form, kValidador, botao("btPadrao"), "</FORM>", "</td>"}},
      {false, false, true, "", {form, kValidador, botao("btPadrao"), "</FORM>"}},
  };
  for (const auto& caso : casos) {
    // Clearing the page does not reset ContadorBotoes, so the count checked at the end adds up
    // over every call.
    m->PaginaHTML.clear();
    m->BotaoMenuPrincipal(caso.naCelula, caso.fechaFormAntes, caso.celulaEnvolveForm, caso.classe);
    EXPECT_EQ(m->PaginaHTML, caso.esperado) << caso.naCelula << caso.fechaFormAntes << caso.celulaEnvolveForm;
  }

  const std::string formLista =
      "<FORM METHOD=\"POST\" NAME=\"LISTA\" ACTION=\"/cgi-bin/tarvex/ListagemVendas\" onSubmit=\"desabilitar(this)\">";
  // The form's name is posted back in a hidden NOME field before the validator.
  const Linhas corpoLista = {formLista, "<input type=\"HIDDEN\" name=\"NOME\" value=\"LISTA\">", kValidador,
                             "<INPUT TYPE=\"submit\" VALUE=\"Listar vendas\" CLASS=btPadrao>"};
  m->PaginaHTML.clear();
  // With the cell, </td> comes before </FORM>. Without the cell, only </FORM> closes.
  m->BotaoFormulario("LISTA", "Listar vendas", "ListagemVendas", true, false);
  Linhas naCelula = {"<td>"};
  naCelula.insert(naCelula.end(), corpoLista.begin(), corpoLista.end());
  naCelula.insert(naCelula.end(), {"</td>", "</FORM>"});
  EXPECT_EQ(m->PaginaHTML, naCelula);
  m->PaginaHTML.clear();
  m->BotaoFormulario("LISTA", "Listar vendas", "ListagemVendas", false, true);
  Linhas semCelula = corpoLista;
  semCelula.push_back("</FORM>");
  EXPECT_EQ(m->PaginaHTML, semCelula);

  const std::string formVoltar = "<FORM METHOD=\"POST\" NAME=\"VOLTAR\" ACTION=\"javascript:history.back(-1)\">";
  const std::string botaoVoltar = "<INPUT TYPE=\"submit\" VALUE=\"Voltar\" CLASS=btPadrao>";
  m->PaginaHTML.clear();
  m->BotaoVoltar(true);
  // With true, the cell opens before the form. With false, it opens before the button, and the
  // closing line is the same in both.
  EXPECT_EQ(m->PaginaHTML, (Linhas{"<td>" + formVoltar, botaoVoltar, "</FORM></td>"}));
  m->PaginaHTML.clear();
  m->BotaoVoltar(false);
  EXPECT_EQ(m->PaginaHTML, (Linhas{formVoltar, "<td>" + botaoVoltar, "</FORM></td>"}));

  // "Menu principal" and "Voltar" count; the action button does not.
  EXPECT_EQ(m->ContadorBotoes, 6);
}

TEST(PaginaErro, WholePageWithTheMessageAndTheMenuButton) {
  ModuloTeste m(test::kNavegadorDesktop, {{"VALIDADOR", "TOKEN"}});
  // The error page is a whole page, from the HTML line to the menu button's closing form, and it
  // is kept in PaginaHTML too.
  std::string texto = m->PaginaErro("Não foi possível.");
  EXPECT_EQ(texto, m->TextoPagina());
  EXPECT_EQ(texto.rfind("<HTML translate=\"no\"><HEAD>\r\n", 0), 0u);
  EXPECT_THAT(texto, HasSubstr("<TITLE>Loja Teste - TARVEX</TITLE>"));
  // The message, in red font, is followed directly by the menu-button form.
  EXPECT_THAT(texto, HasSubstr("\r\n" + std::string(pages::kFonteVermelha5) + "Não foi possível.\r\n<FORM METHOD=\"POST\" "
                                "NAME=\"MENUPRINCIPAL\""));
  // Nine characters are exactly "</FORM>\r\n", so the page ends with the form closed and one CRLF.
  EXPECT_EQ(texto.substr(texto.size() - 9), "</FORM>\r\n");
}

}  // namespace
