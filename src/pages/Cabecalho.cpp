// The page header and frame: head, styles, banner, the standard buttons and the one-message error page.
#include <algorithm>

#include "core/TwMain.h"
#include "platform/Text.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"

namespace tarvex {
namespace {

using pages::Espacos;


// A page the browser's page cache restores (Back to a page reached without a post) gets its buttons back.
constexpr std::string_view kDesabilitar =
    "function desabilitar(form){"
    "for(var i=0;i<form.elements.length;i++){var e=form.elements[i];"
    "if(e.type==\"submit\"){e.valorAntes=e.value;e.value=\"Aguarde...\";e.style.cursor=\"wait\";"
    "e.style.background=\"red\";e.style.color=\"white\";e.disabled=true;}}"
    "window.status=\"Aguarde...\";document.body.style.cursor=\"wait\";}"
    "if(window.addEventListener)window.addEventListener(\"pageshow\",function(ev){if(!ev.persisted)return;"
    "for(var i=0;i<document.forms.length;i++){var f=document.forms[i];"
    "for(var j=0;j<f.elements.length;j++){var e=f.elements[j];if(e.valorAntes===undefined)continue;"
    "e.value=e.valorAntes;e.style.cursor=\"\";e.style.background=\"\";e.style.color=\"\";e.disabled=false;}}"
    "document.body.style.cursor=\"default\";});";

// Esc anywhere clicks the button of the first "Menu principal" form.
constexpr std::string_view kTpress =
    "function tpress(e){var k=e.keyCode?e.keyCode:e.charCode;if(k!=27)return;"
    "for(var i=0;i<document.forms.length;i++){var f=document.forms[i];"
    "if(f.name==\"MENUPRINCIPAL\"){if(f.BT)f.BT.click();return;}}}";

// The key filter of typed numbers. Kind 1: money (digits and the decimal comma); 2: dates (digits and "/", "-",
// "."); 3: digits alone; any other: digits, blanks and number separators.
constexpr std::string_view kSomenteNumeros =
    "function SomenteNumeros(e,tipo){var k;"
    "if(navigator.appName==\"Microsoft Internet Explorer\"){k=event.keyCode;}else{k=e.which?e.which:e.keyCode;}"
    "if((k>=44&&k<=57)||k==32){"
    "if(tipo==1){if(k==46){alert(\"Não utilize pontos, somente uma virgula nos decimais.\");return false;}"
    "if(k==47||k==32)return false;return true;}"
    "if(tipo==2){if(k==32||k==44)return false;return true;}"
    "if(tipo==3){if(k<48||k>57)return false;return true;}"
    "return true;}"
    "if(k>20)return false;return true;}";

// Row highlighting for tables. selectRowEffect gives the clicked row "moduleRowSelected" and
// returns the previously selected row to "moduleRow"; on its first call it starts from the element
// with id "defaultSelected", if there is one. The over and out effects only switch between
// "moduleRow" and "moduleRowOver", so the selected row keeps its colour while the mouse passes
// over it. The three classes are styled only when this script is sent.
constexpr std::string_view kEfeitoLinha =
    "var selected;"
    "function selectRowEffect(object){"
    "if(!selected){if(document.getElementById){selected=document.getElementById(\"defaultSelected\");}"
    "else{selected=document.all[\"defaultSelected\"];}}"
    "if(selected)selected.className=\"moduleRow\";object.className=\"moduleRowSelected\";selected=object;}"
    "function rowOverEffect(object){if(object.className==\"moduleRow\")object.className=\"moduleRowOver\";}"
    "function rowOutEffect(object){if(object.className==\"moduleRowOver\")object.className=\"moduleRow\";}";

// Closes a one-button form and its cell, the form first when asked.
void FechaFormulario(std::vector<std::string>& p, bool naCelula, bool fechaFormAntes) {
  // The closing order must mirror the opening order. When the cell was opened before the form, the
  // form closes first, as in <td><FORM>…</FORM></td>. Otherwise the cell was opened inside the
  // form and closes first.
  if (fechaFormAntes) {
    p.push_back("</FORM>");
    if (naCelula) p.push_back("</td>");
  } else {
    if (naCelula) p.push_back("</td>");
    p.push_back("</FORM>");
  }
}

// The drop-down quick menu. The bar is the element "menuBar"; each of its items names its panel in the
// attribute "menu"; each panel entry has an id, optionally "menu" (a sub-panel), "cmd" (the address the
// hidden form menusw posts to) and "np1"/"vp1" (the name and value of the one field it sends).
constexpr std::string_view kMenuRapido[] = {
    "var menuBar=null;",
    "function PainelDe(obj){var id=obj.getAttribute?obj.getAttribute(\"menu\"):null;"
    "return id?document.getElementById(id):null;}",
    "function Rolagem(){var d=document.documentElement,b=document.body;"
    "return {x:(d&&d.scrollLeft)||b.scrollLeft||0,y:(d&&d.scrollTop)||b.scrollTop||0};}",
    "function EscondePainel(painel){if(!painel)return;painel.style.visibility=\"hidden\";"
    "for(var i=0;i<painel.children.length;i++)EscondePainel(PainelDe(painel.children[i]));}",
    "function FindSubMenu(subMenu){subMenu.style.visibility=\"hidden\";"
    "for(var i=0;i<subMenu.children.length;i++){var item=subMenu.children[i],sub=PainelDe(item);"
    "if(sub){var seta=document.createElement(\"SPAN\");seta.id=item.id+\"_Arrow\";seta.className=\"Arrow\";"
    "seta.appendChild(document.createTextNode(\"4\"));item.appendChild(seta);FindSubMenu(sub);}"
    "if(item.getAttribute(\"cmd\"))item.onclick=function(){Do(this);};"
    "item.onmouseover=function(){highlight(this);};}}",
    "function InitMenu(){menuBar=document.getElementById(\"menuBar\");if(!menuBar)return;"
    "for(var i=0;i<menuBar.children.length;i++){var item=menuBar.children[i],painel=PainelDe(item);"
    "if(!painel)continue;item.onmouseover=function(){ShowMenu(this);};FindSubMenu(painel);}}",
    "function ShowMenu(obj){HideMenu(menuBar);obj.className=\"barOver\";var painel=PainelDe(obj);if(!painel)return;"
    "var r=obj.getBoundingClientRect(),s=Rolagem();painel.style.top=(r.top+obj.offsetHeight+s.y)+\"px\";"
    "painel.style.left=(r.left+s.x)+\"px\";painel.style.visibility=\"visible\";}",
    "function highlight(obj){var irmaos=obj.parentNode.children;"
    "for(var i=0;i<irmaos.length;i++)irmaos[i].className=\"menuItem\";"
    "obj.className=\"ItemMouseOver\";window.status=obj.title||\"\";ShowSubMenu(obj);}",
    "function Do(obj){var f=document.menusw;f.action=obj.getAttribute(\"cmd\");var nome=obj.getAttribute(\"np1\");"
    "if(nome){f.elements[1].name=nome;f.elements[1].value=obj.getAttribute(\"vp1\")||\"\";}"
    "desabilitar(f);f.submit();}",
    "function HideMenu(obj){obj=obj||document.getElementById(\"menuBar\");if(!obj)return;"
    "for(var i=0;i<obj.children.length;i++){var item=obj.children[i];"
    "if(item.className==\"barOver\"){item.className=\"Bar\";EscondePainel(PainelDe(item));}}}",
    "function ShowSubMenu(obj){var irmaos=obj.parentNode.children;"
    "for(var i=0;i<irmaos.length;i++)EscondePainel(PainelDe(irmaos[i]));var sub=PainelDe(obj);if(!sub)return;"
    "var r=obj.getBoundingClientRect(),s=Rolagem(),esquerda=r.right;"
    "if(r.right+sub.offsetWidth>screen.availWidth)esquerda=r.left-sub.offsetWidth;"
    "sub.style.left=(esquerda+s.x)+\"px\";sub.style.top=(r.top+s.y)+\"px\";sub.style.visibility=\"visible\";}",
};

}  // namespace

// Clears PaginaHTML and rebuilds the head, scripts, styles and banner. It also resets the
// per-request browser state: NavegadorIE, InputTexto, InputEmail and, off Internet Explorer,
// AtributoDica. Later builders read this state, so this must run before them. The returned text
// covers only what has been built so far; anything appended later needs another TextoPagina call.
std::string TwMain::MontaCabecalho(const std::string& titulo, bool comSomenteNumeros, bool comEfeitoLinha) {
  // Internet Explorer keeps alt= for tooltips, and its version 6 moves to the next field on Enter.
  GravaLogExecucao(titulo);
  // The upper-cased copy is used for the "MSIE" and "MSIE 6" checks. The Internet Explorer 11
  // token is matched in the original string, so that match is case-sensitive.
  std::string agente = platform::AsciiUpper(AgenteUsuario);
  NavegadorIE = agente.find("MSIE") != std::string::npos || AgenteUsuario.find("Trident/7.0; rv:11.0") != std::string::npos;
  InputTexto = "<INPUT TYPE=TEXT ";
  // Key code 13 (Enter) is rewritten to 9 (Tab), so Enter moves to the next field instead of
  // submitting the form.
  InputEmail = "<INPUT TYPE=EMAIL onKeyDown='if(event.keyCode==13) event.keyCode=9;' ";
  if (!NavegadorIE) AtributoDica = "title=";
  if (agente.find("MSIE 6") != std::string::npos)
    InputTexto = "<INPUT TYPE=TEXT onKeyDown='if(event.keyCode==13) event.keyCode=9;' ";
  // The window's title and the banner's carry the company name.
  TituloPagina = titulo;
  // The plain text used for TITLE and the Description meta is escaped where it is used. For
  // example, company "X" and title "Vendas" give "X - Vendas". With no company name, the title is
  // used alone.
  std::string tituloCompleto = NomeEmpresa.empty() ? titulo : NomeEmpresa + " - " + titulo;
  std::string tituloBanner = pages::EscapaHTML(titulo);
  // The company is joined to the banner title only when both are non-empty. A mobile browser gets
  // a line break between them instead of " - ".
  if (!NomeEmpresa.empty() && !titulo.empty())
    tituloBanner = pages::EscapaHTML(NomeEmpresa) + (NavegadorMovel ? "<BR>" : " - ") + tituloBanner;
  auto& p = PaginaHTML;
  // Everything built earlier for this request is discarded here.
  p.clear();
  p.push_back("<HTML translate=\"no\"><HEAD>");
  if (NavegadorMovel) p.push_back(std::string(pages::kViewportMovel));
  p.push_back("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=EmulateIE7\">");
  p.push_back("<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"text/html; charset=utf-8\">");
  p.push_back("<META HTTP-EQUIV=\"CACHE-CONTROL\" CONTENT=\"NO-CACHE\">");
  p.push_back("<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\">");
  p.push_back("<META NAME=\"Author\" CONTENT=\"Fulano de Tal\">");
  p.push_back("<META NAME=\"Description\" CONTENT=\"" + pages::EscapaAtributo(tituloCompleto) + "\">");
  p.push_back("<link rel=\"shortcut icon\" type=\"image/x-icon\" href=\"" + pages::EscapaAtributo(URLBase) +
              "/imagens/favicon.ico\">");
  p.push_back("<TITLE>" + pages::EscapaHTML(tituloCompleto) + "</TITLE>");
  // The script block opened here stays open while the optional scripts, including the quick-menu
  // lines, are pushed into it. The literal "</SCRIPT></HEAD>" below closes it.
  p.push_back(std::string(pages::kAbreScript));
  p.push_back("window.status=\"Aguarde...\";");
  p.push_back(std::string(kDesabilitar));
  p.push_back(std::string(kTpress));
  if (comSomenteNumeros) p.push_back(std::string(kSomenteNumeros));
  // On a mobile browser both the row-effect script and its styles are left out.
  bool efeitoLinha = comEfeitoLinha && !NavegadorMovel;
  if (efeitoLinha) p.push_back(std::string(kEfeitoLinha));
  if (UsaMenuRapido) JSMenuRapido();
  p.push_back("</SCRIPT></HEAD>");
  // EstiloPagina leaves <STYLE> open so the row-effect classes can be added to the same block
  // before it is closed just below.
  EstiloPagina();
  if (efeitoLinha) {
    p.push_back(".moduleRow { background-color:antiquewhite }");
    p.push_back(".moduleRowSelected { color:#FFFFFF; background-color:#633031 }");
    p.push_back(".moduleRowOver { background-color:white }");
  }
  p.push_back("</STYLE>");
  // The banner: the title alone on a mobile browser; elsewhere the logo, the version and the user, then the title.
  if (NavegadorMovel) {
    // The mobile branch pushes no BODY tag of its own; the banner follows the style block
    // directly.
    p.insert(p.end(), {"<CENTER>", "<B>", std::string(pages::kFonte2), tituloBanner, "</FONT>", "</B>", "<BR>",
                       Espacos(1), "<BR>"});
  } else {
    // onLoad starts the quick menu when it is in use, writes the version to the status bar and
    // restores the cursor. A click anywhere closes the open menus, and onkeyup passes each key to
    // tpress so that Esc works.
    p.push_back("<BODY onLoad=\"" + std::string(UsaMenuRapido ? "InitMenu();" : "") + "window.status='TARVEX - Versão " +
                VersaoPrograma + "';document.body.style.cursor='default';\" " +
                (UsaMenuRapido ? "onClick=\"HideMenu(menuBar);\"" : "") +
                " onkeyup=\"tpress(event);\" ID=\"Bdy\" galleryimg=\"no\" TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\">");
    // The wait cursor stays until the onLoad handler above resets it.
    p.push_back("<SCRIPT>document.body.style.cursor='wait';</SCRIPT>");
    // LinkLogotipo only decides whether a logo image is shown; the image source is URLLogotipo.
    // The tooltip attribute comes from AtributoDica.
    if (!LinkLogotipo.empty()) {
      std::string logo = "<IMG SRC=\"" + pages::EscapaAtributo(URLLogotipo) + "\" BORDER=\"0\" " + AtributoDica + "\"" +
                         pages::EscapaAtributo(NomeEmpresa) + "\">";
      // When a virtual store address exists, the logo becomes a link to it, opened in the target
      // given by AlvoLink.
      if (!URLLojaVirtual.empty())
        logo = "<A HREF=\"" + pages::EscapaAtributo(URLLojaVirtual) + "\"" + AlvoLink + ">" + logo + "</A>";
      p.push_back(logo);
    } else {
      p.push_back("<FONT FACE=\"Arial\" SIZE=\"7\" COLOR=\"BLACK\"><B><I>QUORIN</B></I></FONT></a>");
    }
    // The version line is indented by 3 non-breaking spaces when there is no logo image and by 5
    // when there is one. The user part appears only when NomeUsuario is set, and it is escaped.
    p.push_back(std::string(pages::kFonte1) + Espacos(LinkLogotipo.empty() ? 3 : 5) + "Módulo TARVEX " + VersaoPrograma +
                (NomeUsuario.empty() ? std::string() : " - Usuário: " + pages::EscapaHTML(NomeUsuario)) + "</FONT>");
    p.push_back("<HR><P><B><FONT FACE=\"VERDANA\" SIZE=\"4\">" + tituloBanner + "</FONT></B></P>");
  }
  return TextoPagina();
}

// Joins every element of PaginaHTML with a CRLF after each one. The reserve is the 64 KiB footer
// margin plus each line's length plus 2. For example, three 10-character lines reserve 65536 + 36
// bytes.
std::string TwMain::TextoPagina() const {
  // Sized once, with room for the footer the dispatch adds, so the page is never copied to grow.
  constexpr std::size_t kFolgaRodape = 64 * 1024;
  std::size_t tamanho = kFolgaRodape;
  for (const auto& linha : PaginaHTML) tamanho += linha.size() + 2;
  std::string texto;
  texto.reserve(tamanho);
  for (const auto& linha : PaginaHTML) texto.append(linha).append("\r\n");
  return texto;
}

// Opens <STYLE> and deliberately leaves it open, because the caller appends more rules and closes
// it. The menu classes are written only when the quick menu is used.
void TwMain::EstiloPagina() {
  auto& p = PaginaHTML;
  p.insert(p.end(), {
      "<STYLE>",
      ".escondido  { width:0px; height:0px; }",
      ".btPadrao { font-size:11px; width:130px; height:25px; line-height:10px; cursor:hand; }",
      ".btMedio  { font-size:11px; width:150px; height:25px; line-height:10px; cursor:hand; }",
      ".btMedio2 { font-size:12px; width:160px; height:30px; line-height:10px; cursor:hand; }",
      ".btGrande { font-size:11px; width:190px; height:25px; line-height:10px; cursor:hand; }",
      ".btFino   { font-size: 9pt; width:120px; height:20px; line-height:10px; cursor:hand; } }",
      ".btPeq    { font-size: 9pt; width: 80px; height:20px; line-height:10px; cursor:hand; } }",
      ".btAzul   { width:120px; height:25px; font-family: Arial; font-size: 11px; color:#FFFFFF; font-weight:bold; "
      "background-color: #333399; cursor:hand;}",
      ".trPadrao { height:25px }",
      "H1        { font-size: 12px; font-family: Verdana; border: 1px solid #333333; background-color: #FFF2BF; "
      "padding: 4px; -moz-border-radius: 4px; color: #333333; margin-top: 20px; }",
      ".submitLinkLinha { font-family:Verdana; text-align:left; color:#00F; background-color:transparent; "
      "text-decoration:underline; padding:0px; border:none; cursor:hand; }",
  });
  if (!UsaMenuRapido) return;
  p.insert(p.end(), {".menuBar", "{ POSITION: relative; BACKGROUND-COLOR: transparent; TEXT-ALIGN: center }", ".Bar",
                     "{ BORDER-RIGHT: blue 1px outset; BORDER-TOP: blue 1px outset; BORDER-LEFT: blue 1px outset; "
                     "BORDER-BOTTOM: blue 1px outset; FLOAT: left; WIDTH: 100px; CURSOR: hand; TEXT-INDENT: 5px; "
                     "POSITION: relative; BACKGROUND-COLOR: transparent; TEXT-ALIGN: center }"});
  // Writes one panel class per width. "125" becomes the plain ".menu"; the others become
  // ".menu140", ".menu160" and so on.
  for (const char* largura : {"125", "140", "160", "170", "215"}) EstiloMenu(largura);
  p.insert(p.end(),
           {".menuItem",
            "{ PADDING-RIGHT: 15px; PADDING-LEFT: 10px; WIDTH: 100%; CURSOR: hand; LINE-HEIGHT: 20px; "
            "BORDER-BOTTOM: white 1px solid }",
            ".ItemMouseOver",
            "{ PADDING-RIGHT: 15px; PADDING-LEFT: 10px; WIDTH: 100%; CURSOR: hand; LINE-HEIGHT: 20px; "
            "BORDER-BOTTOM: white 1px solid; COLOR: highlighttext; BACKGROUND-COLOR: highlight }",
            ".ItemMouseOut", "{ WIDTH: 100% }", ".Arrow",
            "{ FLOAT: right; FONT-FAMILY: Webdings; POSITION: absolute; TEXT-ALIGN: left }", ".barOver",
            "{ BORDER-RIGHT: blue 1px ridge; BORDER-TOP: blue 1px ridge; BORDER-LEFT: blue 1px ridge; "
            "BORDER-BOTTOM: blue 1px ridge; FLOAT: left; WIDTH: 100px; CURSOR: hand; TEXT-INDENT: 5px; "
            "POSITION: relative; BACKGROUND-COLOR: skyblue; TEXT-ALIGN: center }"});
}

void TwMain::JSMenuRapido() {
  // Each fragment of kMenuRapido becomes one page line inside the script block opened by
  // MontaCabecalho.
  for (std::string_view linha : kMenuRapido) PaginaHTML.emplace_back(linha);
}

// For example, "160" produces the selector ".menu160" and "WIDTH: 160px;". Only "125" maps to the
// bare ".menu".
void TwMain::EstiloMenu(const std::string& largura) {
  PaginaHTML.push_back(largura == "125" ? ".menu" : ".menu" + largura);
  PaginaHTML.push_back(
      "{ BORDER-RIGHT: buttonhighlight thin outset; BORDER-TOP: buttonhighlight thin outset; "
      "BORDER-LEFT: buttonhighlight thin outset; BORDER-BOTTOM: buttonhighlight thin outset; VISIBILITY: hidden;");
  PaginaHTML.push_back("    WIDTH: " + largura + "px;");
  PaginaHTML.push_back("LINE-HEIGHT: 140%; POSITION: absolute; BACKGROUND-COLOR: silver }");
}

// Builds the "Menu principal" form. Its name MENUPRINCIPAL and its button BT are what the Esc
// handler in kTpress looks for and clicks. celulaEnvolveForm puts the <td> before the form;
// otherwise the <td> goes inside the form, after the validator field. An empty classe falls back
// to btPadrao.
void TwMain::BotaoMenuPrincipal(bool naCelula, bool fechaFormAntes, bool celulaEnvolveForm, const std::string& classe) {
  ++ContadorBotoes;
  auto& p = PaginaHTML;
  if (naCelula && celulaEnvolveForm) p.push_back("<td>");
  // desabilitar on submit greys out and disables every submit button of the form, so a second
  // click cannot post the form again.
  p.push_back(AbreFormulario("MENUPRINCIPAL", "/MenuPrincipal", "desabilitar(this)"));
  // CampoValidador is what carries the session field with the post.
  p.push_back(CampoValidador);
  if (naCelula && !celulaEnvolveForm) p.push_back("<td>");
  p.push_back("<input type=\"submit\" name=\"BT\" value=\"Menu principal\" CLASS=" +
              (classe.empty() ? std::string("btPadrao") : classe) + " accessKey=\"S\">");
  FechaFormulario(p, naCelula, fechaFormAntes);
}

// Posts to "/" + acao with a hidden NOME field holding the form name. When naCelula is true, the
// cell is always opened before the form, so the closing order comes from fechaFormAntes.
void TwMain::BotaoFormulario(const std::string& nomeForm, const std::string& legenda, const std::string& acao,
                             bool naCelula, bool fechaFormAntes) {
  auto& p = PaginaHTML;
  if (naCelula) p.push_back("<td>");
  p.push_back(AbreFormulario(nomeForm, "/" + acao, "desabilitar(this)"));
  p.push_back("<input type=\"HIDDEN\" name=\"NOME\" value=\"" + pages::EscapaAtributo(nomeForm) + "\">");
  p.push_back(CampoValidador);
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"" + pages::EscapaAtributo(legenda) + "\" CLASS=btPadrao>");
  FechaFormulario(p, naCelula, fechaFormAntes);
}

// Builds one table row with two cells: the back button and then the main-menu button, each wrapped
// around its own form.
void TwMain::BotoesVoltarMenu() {
  PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  BotaoVoltar(true);
  BotaoMenuPrincipal(true, true, true, "");
  PaginaHTML.push_back("</TR></table>");
}

// Goes back in the browser's history, so it carries no session field.
void TwMain::BotaoVoltar(bool celulaEnvolveForm) {
  // Both layouts close with "</FORM></td>". The cell opens either before the form, when
  // celulaEnvolveForm is true, or just before the button, inside the form.
  ++ContadorBotoes;
  auto& p = PaginaHTML;
  p.push_back(std::string(celulaEnvolveForm ? "<td>" : "") +
              "<FORM METHOD=\"POST\" NAME=\"VOLTAR\" ACTION=\"javascript:history.back(-1)\">");
  p.push_back(std::string(celulaEnvolveForm ? "" : "<td>") + "<INPUT TYPE=\"submit\" VALUE=\"Voltar\" CLASS=btPadrao>");
  p.push_back("</FORM></td>");
}

// The message is HTML, written as the caller composed it.
std::string TwMain::PaginaErro(const std::string& mensagem) {
  // The page is rebuilt from scratch, so anything already built for this request is dropped. The
  // error text follows in a red font, without escaping.
  MontaCabecalho("TARVEX", false, false);
  PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + mensagem);
  // The button is written without a table cell, directly under the message.
  BotaoMenuPrincipal(false, false, true, "");
  return TextoPagina();
}

}  // namespace tarvex
