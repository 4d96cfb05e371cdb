// Every script the page toolkit writes parses, and the checks behave as the pages rely on (run in Node.js
// with stubbed browser objects).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pages/Scripts.h"
#include "support/Javascript.h"
#include "support/Modulo.h"

using namespace tarvex;
using tarvex::test::ModuloTeste;

namespace {

// This is a macro so that GTEST_SKIP returns from the test body itself; inside a helper function
// it would return only from the helper.
#define REQUER_NODE() \
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed"

// The page buffer's lines joined, without any script tags: the code the snippets wrote.
std::string Codigo(TwMain& m) {
  // A line naming the tag in either spelling is dropped whole, so the snippets are relied on to
  // write their tags on lines of their own. The remaining lines are joined with newlines for Node.
  std::string codigo;
  for (const auto& linha : m.PaginaHTML)
    if (linha.find("SCRIPT") == std::string::npos && linha.find("script") == std::string::npos) codigo += linha + "\n";
  return codigo;
}

void ConfereSintaxe(const std::string& pagina) {
  // A known broken source must be reported first, so an empty result later means the scripts
  // parsed rather than that the checker stayed silent. A page without scripts also fails instead
  // of passing on nothing.
  ASSERT_FALSE(test::ErrosSintaxe({{"teste", "function ("}}).empty());  // the check can fail
  auto scripts = test::ScriptsDaPagina(pagina);
  ASSERT_FALSE(scripts.empty());
  EXPECT_THAT(test::ErrosSintaxe(scripts), ::testing::IsEmpty());
}

// Browser objects the checks touch, recording alerts and what was focused or disabled.
constexpr const char* kNavegador = R"JS(
var alertas=[], respostaConfirm=true, respostaPrompt=null;
function alert(m){alertas.push(m);}
function confirm(m){alertas.push("?"+m);return respostaConfirm;}
function prompt(m,d){alertas.push("?"+m+"|"+d);return respostaPrompt;}
var navigator={appName:"Netscape"}, window={status:""}, screen={availWidth:1024};
var campos={};
var document={body:{style:{}},forms:[],getElementById:function(id){return campos[id];}};
function Campo(valor){return {value:valor,type:"text",focused:false,focus:function(){this.focused=true;},select:function(){}};}
function desabilitar(form){form.desabilitado=true;}
)JS";

// The stubs come first so the page code finds the browser objects it touches, and the test
// statements come last so they see every function defined. The result is what those statements
// printed with console.log.
std::string Roda(const std::string& codigo, const std::string& teste) {
  return test::ExecutaNode(std::string(kNavegador) + codigo + "\n" + teste);
}

TEST(Scripts, EveryGeneratedScriptParses) {
  REQUER_NODE();
  // The head with every option on, the quick menu, the period form with its masks and buttons.
  ModuloTeste m(test::kNavegadorDesktop, {{"VALIDADOR", "TOKEN"}});
  // This is set before the head is built, and the page is later expected to hold InitMenu.
  m->UsaMenuRapido = true;
  // The title carries quotes and a closing script tag; the syntax check shows whether they broke a
  // string or ended a block early.
  m->MontaCabecalho("Tudo \"junto\" </script>", true, true);
  m->FormPeriodo("", "Consulta", true, "", "", "");
  m->SeletorPagina(m->qryTmp, 1);
  // Each snippet, with hostile texts where the page passes texts.
  const std::string hostil = "diz \"oi\" \\ </script> <b>\r\nlinha";
  m->JSFocarPrimeiro(true, true, "0");
  m->JSFocar("0", "NOME", true, true, true);
  m->JSFocar("CADASTRO", "NOME", true, false, false);
  m->JSAlerta(hostil, true);
  // Snippets that write bare functions get tag lines written by hand, and the JSCampoObrigatorio
  // statements are placed inside a Validar function that is opened and closed around them.
  m->PaginaHTML.emplace_back("<SCRIPT>");
  m->JSValidaSenha();
  m->JSIsDate("1995");
  m->JSEmailCheck(false, true);
  m->PaginaHTML.emplace_back("function Validar(form){");
  m->JSCampoObrigatorio("Nome", hostil, true);
  m->JSCampoObrigatorio("Cidade", "Informe a cidade.", false);
  m->PaginaHTML.emplace_back("}</SCRIPT>");
  m->JSValidarCampos();
  m->JSValidaCampo("VALOR", "N", hostil, true, true);
  m->JSValidaCampo("HISTORICO", "C", "Informe o histórico.", false, true);
  m->JSValidaContato();
  m->JSEmailCheck(true, false);
  m->JSPergunta(hostil, "", true);
  m->JSPergunta("Apagar?", "1", true);
  m->JSMascaraData(true, 0, "2000");
  m->JSMascaraData(true, 3, "2000");
  m->JSPedeTexto(hostil, "NOMERS", true, hostil);
  m->EnviaPagina();
  // The trailer after dispatch, with an alert and a back target.
  m->MensagemAlerta = "Gravado \"ok\"\\nSegunda linha \\ fim";
  m->DestinoVoltar = "/MenuPrincipal";
  // With FocoDefinido cleared, the trailer runs as it would for a page that set no focus; the page
  // is then expected to contain FocarBotao.
  m->FocoDefinido = false;
  m->WebModuleAfterDispatch();
  // The whole response is parsed: head, body snippets and trailer together.
  ConfereSintaxe(m->Response.content);
  std::string origens;
  // Each script's origin is gathered so that every kind of event attribute is shown to have been
  // parsed as a script.
  for (const auto& script : test::ScriptsDaPagina(m->Response.content)) origens += script.origem + "\n";
  for (const char* atributo : {" onLoad=", " onSubmit=", " onclick=", " onkeyUp=", " onchange="})
    EXPECT_NE(origens.find(atributo), std::string::npos) << atributo;
  EXPECT_NE(m->Response.content.find("function InitMenu()"), std::string::npos);
  EXPECT_NE(m->Response.content.find("FocarBotao"), std::string::npos);

  // A second page with an Internet Explorer user agent, whose head and date mask are checked
  // separately.
  ModuloTeste ie("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
  ie->MontaCabecalho("IE");
  ie->JSMascaraData(true, 2, "1995");
  ConfereSintaxe(ie->TextoPagina());
}

TEST(Scripts, SnippetsWriteTheirFunctionsAndTags) {
  ModuloTeste m;
  // Two fields give addDashes1 and addDashes2 and no unnumbered function; as ScriptMascaraData
  // shows, a count of zero gives the single unnumbered addDashes.
  m->JSMascaraData(false, 2, "1995");
  std::string codigo = Codigo(*m);
  EXPECT_NE(codigo.find("function addDashes1(nForm,e)"), std::string::npos);
  EXPECT_NE(codigo.find("function addDashes2(nForm,e)"), std::string::npos);
  EXPECT_EQ(codigo.find("addDashes3"), std::string::npos);
  EXPECT_EQ(codigo.find("function addDashes("), std::string::npos);
  EXPECT_NE(pages::ScriptMascaraData(0, false).find("function addDashes(nForm,e)"), std::string::npos);

  m->PaginaHTML.clear();
  // This call writes its own SCRIPT tags, three lines in all with the function between them.
  m->JSValidaCampo("SAVCD", "C", "Informe a senha.", true, true);
  ASSERT_EQ(m->PaginaHTML.size(), 3u);
  EXPECT_EQ(m->PaginaHTML[0], "<SCRIPT>");
  EXPECT_EQ(m->PaginaHTML[2], "</SCRIPT>");

  m->PaginaHTML.clear();
  // Without tags, the alert is one bare statement with its text as a quoted string.
  m->JSAlerta("Gravado.", false);
  EXPECT_EQ(m->PaginaHTML, (std::vector<std::string>{"alert(\"Gravado.\");"}));

  m->PaginaHTML.clear();
  // Form "0" is reached as document.forms[0], and the flags add select() and a call right after
  // the definition, joined by CRLF in one buffer line. A named form is reached by name, and
  // defining a focus sets FocoDefinido.
  m->JSFocar("0", "NOME", false, true, true);
  EXPECT_EQ(m->PaginaHTML[0],
            "function Focar(){document.forms[0].NOME.focus();document.forms[0].NOME.select();}\r\nFocar();");
  m->PaginaHTML.clear();
  m->FocoDefinido = false;
  m->JSFocar("CADASTRO", "NOME", false, false, false);
  EXPECT_EQ(m->PaginaHTML[0], "function Focar(){document.CADASTRO.NOME.focus();}");
  EXPECT_TRUE(m->FocoDefinido);

  ModuloTeste foco;
  foco->JSFocarPrimeiro(false, false, "0");
  EXPECT_TRUE(foco->FocoDefinido);
  // The form text is written into the script, so text that is more than a form index is refused
  // with std::invalid_argument.
  EXPECT_THROW(foco->JSFocarPrimeiro(false, false, "0;alert(1)"), std::invalid_argument);
}

TEST(Scripts, DateChecks) {
  REQUER_NODE();
  ModuloTeste m;
  m->JSValidaPeriodo();
  // isDate accepts years up to five past the current one, and the 1995 floor comes from the
  // snippet JSValidaPeriodo writes. Each case resets the alerts and prints the result with the
  // alerts joined.
  const int limite = Date::Today().year + 5;
  struct Caso {
    std::string data;
    bool aceita;
    std::string alerta;
  } casos[] = {
      {"29/02/2024", true, ""},
      {"1/2/2024", true, ""},
      {"01-02-2024", true, ""},
      {"31/12/" + std::to_string(limite), true, ""},
      {"31/04/2024", false, "Data inválida. O mês 4 não tem 31 dias!"},
      {"29/02/2023", false, "Data inválida. Em 2023 o mês de fevereiro não tem 29 dias!"},
      {"29/02/1900", false, "Data inválida. O ano não pode ser anterior a 1995."},
      {"30/02/2024", false, "Data inválida. Em 2024 o mês de fevereiro não tem 30 dias!"},
      {"01/13/2024", false, "Data inválida. O mês deve estar entre 1 e 12."},
      {"00/12/2024", false, "Data inválida. O dia deve estar entre 1 e 31."},
      {"01/01/" + std::to_string(limite + 1), false,
       "Data inválida. O ano não pode ser superior a " + std::to_string(limite) + "."},
      {"1/2/24", false, "Informe uma data válida no formato dd/mm/aaaa."},
  };
  std::string testes;
  for (const auto& caso : casos)
    testes += "alertas=[];console.log(isDate(\"" + caso.data + "\")+\"|\"+alertas.join(\";\"));\n";
  std::string saida = Roda(Codigo(*m), testes);
  std::string esperado;
  for (const auto& caso : casos) esperado += (caso.aceita ? "true|" : "false|") + caso.alerta + "\n";
  EXPECT_EQ(saida, esperado);

  // ValidarPeriodo names an empty field first, accepts equal dates and refuses a start after the
  // end. It disables the form only when it accepts, which adds "|enviado" to the true results
  // alone.
  struct Periodo {
    const char *inicial, *final;
    std::string resultado;
  } periodos[] = {
      {"31/01/2024", "01/02/2024", "true|"},
      {"01/02/2024", "01/02/2024", "true|"},
      {"02/02/2024", "01/02/2024", "false|A data inicial deve ser menor ou igual a data final."},
      {"", "01/02/2024", "false|Informe a data inicial."},
      {"01/02/2024", "", "false|Informe a data final."},
  };
  std::string chamadas;
  for (const auto& p : periodos)
    chamadas += std::string("alertas=[];var f={DATAINICIAL:Campo(\"") + p.inicial + "\"),DATAFINAL:Campo(\"" + p.final +
                "\")};console.log(ValidarPeriodo(f)+\"|\"+alertas.join(\";\")+(f.desabilitado?\"|enviado\":\"\"));\n";
  std::string esperadoPeriodo;
  for (const auto& p : periodos) esperadoPeriodo += p.resultado + (p.resultado == "true|" ? "|enviado" : "") + "\n";
  EXPECT_EQ(Roda(Codigo(*m), chamadas), esperadoPeriodo);
}

// A date field of ten characters at most, edited key by key as a browser does: a key replaces the selection (or
// is refused when the field is full), Backspace ("<" here) deletes the selection or the character before the
// caret, setting the value puts the caret at the end, and the mask gets the key's code on key up ("/" is 191, "-"
// 189, "." 190). corrige(...) prints the value, "@" the caret, and the alerts.
constexpr const char* kCampoData = R"JS(
var codigos={'/':191,'-':189,'.':190,'<':8};
function CampoCursor(valor){return {v:valor,selectionStart:valor.length,selectionEnd:valor.length,
  get value(){return this.v;},set value(x){this.v=x;this.selectionStart=this.selectionEnd=x.length;}};}
function tecla(c,x){var a=c.selectionStart,b=c.selectionEnd;
  if(x=='<'){if(a==b&&a>0)a--;c.v=c.v.slice(0,a)+c.v.slice(b);c.selectionStart=c.selectionEnd=a;}
  else if(c.v.length-(b-a)<10){c.v=c.v.slice(0,a)+x+c.v.slice(b);c.selectionStart=c.selectionEnd=a+1;}
  addDashes1(0,{which:codigos[x]||x.charCodeAt(0)});}
function corrige(valor,inicio,fim,teclas){var c=campos.date1=CampoCursor(valor);alertas=[];
  c.selectionStart=inicio;c.selectionEnd=fim;teclas.split('').forEach(function(x){tecla(c,x);});
  return c.value+' @'+c.selectionStart+(alertas.length?' | '+alertas.join(';'):'');}
function digita(texto){var c=campos.date1=CampoCursor(''),passos=[];alertas=[];
  texto.split('').forEach(function(x){tecla(c,x);passos.push(c.value);});
  return passos.join(' ')+(alertas.length?' | '+alertas.join(';'):'');}
)JS";

TEST(Scripts, DateMaskKeepsTheTypedParts) {
  REQUER_NODE();
  ModuloTeste m;
  // One field gives addDashes1, which finds the field as date1 through the stubbed getElementById
  // reading campos.
  m->JSMascaraData(false, 1, "1995");
  struct Caso {
    std::string digitado, passos;
  } casos[] = {
      {"1/10/85", "1 01/ 01/1 01/10/ 01/10/ 01/10/8 01/10/85"},
      {"1-10-2024", "1 01/ 01/1 01/10/ 01/10/ 01/10/2 01/10/20 01/10/202 01/10/2024"},
      {"1.1.85", "1 01/ 01/1 01/01/ 01/01/8 01/01/85"},
      {"01102001", "0 01/ 01/1 01/10/ 01/10/2 01/10/20 01/10/200 01/10/2001"},
      {"31/12", "3 31/ 31/ 31/1 31/12/"},
      {"/3/-", " 3 03/ 03/"},
      {"31042024", "3 31/ 31/0 31/04/ 31/04/2 31/04/20 31/04/202 31/04/2024 | Data inválida. O mês 4 não tem 31 dias!"},
  };
  // Each key prints the field's value, so "1/10/85" shows the slash padding the day to "01/", the
  // completed month adding its own slash and a second typed slash being swallowed. A two-digit
  // year stays as typed, and "/3/-" drops the leading slash and the trailing dash.
  std::string chamadas = kCampoData, esperado;
  for (const auto& caso : casos) {
    chamadas += "console.log(digita('" + caso.digitado + "'));\n";
    esperado += caso.passos + "\n";
  }
  EXPECT_EQ(Roda(Codigo(*m), chamadas), esperado);

  // Keys that type nothing leave the field as it is: Backspace after a slash, an arrow. A browser without a caret
  // position is masked as typing at the end.
  EXPECT_EQ(Roda(Codigo(*m), "campos.date1=Campo('12/3');addDashes1(0,{which:8});addDashes1(0,{which:37});"
                             "console.log(campos.date1.value);"
                             "campos.date1=Campo('1/');addDashes1(0,{which:191});console.log(campos.date1.value);"),
            "12/3\n01/\n");
}

// A day or month corrected in place keeps the digits typed and the caret; the whole field or its year retyped
// is masked as typed at the end.
TEST(Scripts, DateMaskLeavesACorrectionInPlace) {
  REQUER_NODE();
  ModuloTeste m;
  // The floor here is 1900, so 1985 and 1999 pass. Typing over a day or month keeps the caret
  // after it: one digit typed at the start stays unpadded ("5/12/2026"), while a digit after a
  // kept "0" gives "05". Selecting the whole field or the year masks the input as typed at the
  // end, so "0503" gives "05/03/".
  m->JSMascaraData(false, 1, "1900");
  struct Caso {
    std::string valor;
    int inicio, fim;
    std::string teclas, resultado;
  } casos[] = {
      {"01/12/2026", 0, 2, "10", "10/12/2026 @2"},  // the day selected and typed over
      {"01/03/2027", 0, 2, "25", "25/03/2027 @2"},
      {"01/10/1985", 2, 2, "<<31", "31/10/1985 @2"},  // Backspace twice and retyped
      {"10/12/2026", 3, 5, "11", "10/11/2026 @5"},  // the month
      {"25/03/2027", 5, 5, "<<12", "25/12/2027 @5"},
      {"01/12/2026", 0, 2, "5", "5/12/2026 @1"},  // one digit stays as typed
      {"01/12/2026", 1, 2, "5", "05/12/2026 @2"},
      {"01/02/2024", 0, 2, "31", "31/02/2024 @2 | Data inválida. Em 2024 o mês de fevereiro não tem 31 dias!"},
      {"01/12/2026", 0, 10, "0503", "05/03/ @6"},
      {"01/12/2026", 6, 10, "1999", "01/12/1999 @10"},
  };
  std::string chamadas = kCampoData, esperado;
  for (const auto& caso : casos) {
    chamadas += "console.log(corrige('" + caso.valor + "'," + std::to_string(caso.inicio) + "," +
                std::to_string(caso.fim) + ",'" + caso.teclas + "'));\n";
    esperado += caso.resultado + "\n";
  }
  EXPECT_EQ(Roda(Codigo(*m), chamadas), esperado);
}

TEST(Scripts, FieldPasswordAndConfirmationChecks) {
  REQUER_NODE();
  ModuloTeste m;
  m->JSValidaSenha();
  m->JSValidaCampo("VALOR", "N", "O valor deve ser maior que zero.", true, false);
  m->JSValidaCampo("NOME", "C", "Informe o nome.", false, false);
  m->JSPergunta("Apagar?", "", false);
  std::string testes;
  // Only six characters pass: five or seven give the invalid message, and empty gets its own
  // message.
  for (const char* senha : {"", "12345", "123456", "1234567"})
    testes += std::string("alertas=[];console.log('S',ValidaSAZUN({SAZUN:Campo('") + senha + "')}),alertas.join(';'));\n";
  // A refused value focuses the field and leaves the form enabled, while an accepted one disables
  // the form; ",5" fails where "0,5" passes.
  for (const char* valor : {"0", "0,00", ",5", "-1", "abc", "", "1,5", "0,5", "12"})
    testes += std::string("var f={VALOR:Campo('") + valor +
              "')};console.log('N',ValidaVALOR(f),f.VALOR.focused,!!f.desabilitado);\n";
  // The text field refuses only the empty value here.
  testes += "console.log('C',ValidaNOME({NOME:Campo('')}),ValidaNOME({NOME:Campo('x')}));\n";
  // On confirm, the button reads "Aguarde..." and is disabled; on cancel, with no button given,
  // the function alerts that the operation was cancelled and returns false.
  testes += "alertas=[];var b=Campo('Apagar');console.log('P',pergunta(b),b.value,b.disabled,alertas.join(';'));\n";
  testes += "alertas=[];respostaConfirm=false;console.log('P',pergunta(null),alertas.join(';'));\n";
  EXPECT_EQ(Roda(Codigo(*m), testes),
            "S false Informe a senha para acesso ao sistema.\n"
            "S false Senha inválida.\n"
            "S true \n"
            "S false Senha inválida.\n"
            "N false true false\n"
            "N false true false\n"
            "N false true false\n"
            "N false true false\n"
            "N false true false\n"
            "N false true false\n"
            "N true false true\n"
            "N true false true\n"
            "N true false true\n"
            "C false true\n"
            "P true Aguarde... true ?Apagar?\n"
            "P false ?Apagar?;Operação cancelada.\n");
}

TEST(Scripts, EmailCheckSteps) {
  REQUER_NODE();
  ModuloTeste m;
  m->JSEmailCheck(false, true);
  struct Caso {
    const char* email;
    const char* resultado;
  } casos[] = {
      {"", "true"},
      {"ana@loja.com.br", "true"},
      {"ana.maria@mail.loja.sp", "true"},
      {"\\\"ana maria\\\"@loja.com", "true"},
      {"ana@[10.0.0.255]", "true"},
      {"ana@LOJA.COM", "true"},
      {"ana@[10.0.0.256]", "false|O número IP do endereço de e-mail é inválido!"},
      {"ana", "false|O endereço de e-mail está incorreto (veja se inseriu os caracteres @ e .)"},
      {"joão@loja.com", "false|Endereço de e-mail inválido (o nome antes da @ contém caracteres inválidos)."},
      {"ana@lojã.com", "false|Endereço de e-mail inválido (o nome do domínio contém caracteres inválidos)."},
      {"ana..maria@loja.com", "false|O nome do usuário no endereço de e-mail está inválido!"},
      {"ana@loja..com", "false|O domínio no e-mail parece ser inválido."},
      {"ana@loja.x", "false|Os caracteres finais do endereço de e-mail estão inválidos!"},
      {"ana@com", "false|O endereço de e-mail está inválido!"},
  };
  std::string testes;
  // The escaped quotes reach JavaScript as "ana maria"@loja.com, a quoted local part with a blank.
  // Bracketed IP parts above 255 are refused, as is an accented letter on either side of the @.
  // "|not disabled" would show an accepted address leaving the form enabled, and no case expects
  // it.
  for (const auto& caso : casos)
    testes += std::string("alertas=[];var f={email:Campo(\"") + caso.email +
              "\")};var r=emailCheck(f);console.log(r+(alertas.length?'|'+alertas.join(';'):'')+"
              "(r&&!f.desabilitado?'|not disabled':''));\n";
  std::string esperado;
  for (const auto& caso : casos) esperado += std::string(caso.resultado) + "\n";
  EXPECT_EQ(Roda(Codigo(*m), testes), esperado);
}

TEST(Scripts, QuickMenuOpensPanelsAndPostsTheEntry) {
  REQUER_NODE();
  ModuloTeste m;
  // In the stub DOM below, El builds elements linked to their parents and registered by id. The
  // attribute menu names an item's panel, cmd the address it posts to, and np1 and vp1 the name
  // and value given to the NOME field on the post.
  m->JSMenuRapido();
  // A bar with one item whose panel holds an entry with a sub-panel and an entry that posts.
  const std::string dom = R"JS(
var elementos={};
function El(id,attrs,filhos){var e={id:id,attrs:attrs||{},children:filhos||[],style:{},className:"",title:"",
  offsetHeight:20,offsetWidth:100,getAttribute:function(n){return this.attrs[n]===undefined?null:this.attrs[n];},
  appendChild:function(c){this.children.push(c);c.parentNode=this;},
  getBoundingClientRect:function(){return {top:10,left:50,right:150};}};
  e.children.forEach(function(c){c.parentNode=e;});if(id)elementos[id]=e;return e;}
document.getElementById=function(id){return elementos[id]||null;};
document.createElement=function(){return El("");};
document.createTextNode=function(t){return {text:t};};
document.documentElement={scrollTop:5,scrollLeft:0};document.body.scrollTop=0;document.body.scrollLeft=0;
var nome={name:"NOME",value:""};
document.menusw={elements:[{name:"VALIDADOR"},nome],submit:function(){console.log("post",this.action,nome.name,nome.value);}};
El("menuBar",{},[El("barCad",{menu:"pnCad"})]);
El("pnCad",{},[El("itCli",{menu:"pnCli"}),El("itVend",{cmd:"/tarvex/CadastroVendedores"})]);
El("pnCli",{},[El("itPesq",{cmd:"/tarvex/PedeCodigo",np1:"ORIGEM",vp1:"PESQ_CLI"})]);
)JS";
  const std::string uso = R"JS(
InitMenu();
var bar=elementos.barCad,cli=elementos.itCli;
console.log(elementos.pnCad.style.visibility,cli.children.length&&cli.children[0].id,cli.children[0].className);
bar.onmouseover.call(bar);
console.log(bar.className,elementos.pnCad.style.visibility,elementos.pnCad.style.top,elementos.pnCad.style.left);
cli.onmouseover.call(cli);
console.log(cli.className,elementos.pnCli.style.visibility,elementos.pnCli.style.left);
elementos.itPesq.onclick.call(elementos.itPesq);
HideMenu(menuBar);
console.log(bar.className,elementos.pnCad.style.visibility,elementos.pnCli.style.visibility);
console.log(typeof cli.onclick,typeof elementos.itVend.onclick);
)JS";
  // InitMenu hides the panels and gives an item with a sub-panel an Arrow child. The bar's panel
  // top of 35px matches the bar's top 10 plus its height 20 plus the page scroll 5, and a
  // sub-panel opens at its item's right edge, 150. HideMenu restores the Bar class and hides both
  // panels, and only the posting item gets onclick.
  EXPECT_EQ(Roda(Codigo(*m), dom + uso),
            "hidden itCli_Arrow Arrow\n"
            "barOver visible 35px 50px\n"
            "ItemMouseOver visible 150px\n"
            "post /tarvex/PedeCodigo ORIGEM PESQ_CLI\n"
            "Bar hidden hidden\n"
            "undefined function\n");
}

TEST(Scripts, HeadKeyFilterAndPrompt) {
  REQUER_NODE();
  ModuloTeste m;
  m->MontaCabecalho("Teclas", true, false);
  // The head's own script is the one whose tag carries a LANGUAGE attribute, and the filter is run
  // alone from it.
  std::string cabeca;
  for (const auto& s : test::ScriptsDaPagina(m->TextoPagina()))
    if (s.origem.find("LANGUAGE") != std::string::npos) cabeca = s.codigo;
  ASSERT_NE(cabeca.find("function SomenteNumeros"), std::string::npos);
  // SomenteNumeros takes the key and a kind. Kind 1 takes digits and the comma and alerts only on
  // a point; kind 2 takes digits, '-', '.' and '/'; kind 3 takes digits only. Backspace and Enter
  // pass.
  std::string testes = "function tecla(k,t){alertas=[];return SomenteNumeros({which:k},t)+(alertas.length?'!':'');}\n"
                       "console.log([tecla(46,1),tecla(44,1),tecla(47,1),tecla(32,1),tecla(53,1)].join());\n"
                       "console.log([tecla(44,2),tecla(45,2),tecla(46,2),tecla(47,2),tecla(48,2)].join());\n"
                       "console.log([tecla(44,3),tecla(47,3),tecla(57,3),tecla(97,1),tecla(8,3),tecla(13,1)].join());\n";
  EXPECT_EQ(Roda(cabeca, testes),
            "false!,true,false,false,true\n"
            "false,true,true,true,true\n"
            "false,false,true,false,true,true\n");

  ModuloTeste pede;
  pede->JSPedeTexto("Nome COMPLETO:", "NOMERS", true, "");
  // An answer is written to the field and the form is disabled; a cancelled or empty answer
  // returns false and leaves the form as it was.
  std::string chamadas = "var f={NOMERS:Campo('')};respostaPrompt='Ana';console.log(pedetxt(f),f.NOMERS.value,!!f.desabilitado);"
                         "var g={NOMERS:Campo('')};respostaPrompt=null;console.log(pedetxt(g),!!g.desabilitado);"
                         "respostaPrompt='';console.log(pedetxt(g));";
  EXPECT_EQ(Roda(Codigo(*pede), chamadas), "true Ana true\nfalse false\nfalse\n");
}

}  // namespace
