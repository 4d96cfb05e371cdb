// Client-side checks written into pages: focus, alerts, field and password checks, e-mail and date checks,
// confirmations and prompts. Texts from arguments go out as script string literals.
#include "pages/Scripts.h"

#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"

namespace tarvex {
namespace pages {

// Rewrites the field by the parts typed: a separator ("/", "-" or ".") ends a day or month of one digit, two
// digits end it by themselves, the year keeps up to four digits; the parts are shown with "/". Only a key that
// types (code above 47) with the caret at the end of the field rewrites it: a key typed before the end (a day or
// month corrected in place) leaves the field, its digits and its caret as they are. A full date is checked with
// isDate. A browser without selectionStart is taken to type at the end.
constexpr std::string_view kMascaraData =
    "function MascaraData(c,k){if(k<=47)return;var v=c.value,a=c.selectionStart,p=[\"\"],i,n,x;"
    "if(typeof a!=\"number\"||a>=v.length){"
    "for(i=0;i<v.length;i++){x=v.charAt(i);n=p.length-1;"
    "if(x>=\"0\"&&x<=\"9\"){if(n<2||p[n].length<4)p[n]+=x;if(n<2&&p[n].length==2)p.push(\"\");}"
    "else if(\"/-.\".indexOf(x)>=0&&n<2&&p[n]!=\"\"){if(p[n].length<2)p[n]=\"0\"+p[n];p.push(\"\");}}"
    "x=p.join(\"/\");if(x!=v)c.value=x;}"
    "if(k!=37&&k!=39&&c.value.length==10)isDate(c.value);}";

namespace {

// The suffix of field `campo`'s mask and input id: none for the one field of a page written with 0 fields.
std::string SufixoData(int campo) { return campo <= 0 ? std::string() : std::to_string(campo); }

}  // namespace

// Writes the shared MascaraData once and then one addDashes function per field, each passing its
// own input and the key code to MascaraData. For example, campos 2 gives addDashes1 bound to date1
// and addDashes2 bound to date2.
std::string ScriptMascaraData(int campos, bool navegadorIE) {
  // The generated handler's parameter is named e. Internet Explorer takes the code from the global
  // event, while other browsers use e.which and fall back to e.keyCode when which is 0 or
  // undefined.
  const std::string tecla = navegadorIE ? "event.keyCode" : "e.which||e.keyCode";
  auto mascara = [&](int campo) {
    const std::string sufixo = SufixoData(campo);
    return "function addDashes" + sufixo + "(nForm,e){MascaraData(document.getElementById(\"date" + sufixo +
           "\")," + tecla + ");}";
  };
  std::string texto(kMascaraData);
  // With no fields, a single mask is written. SufixoData(0) is empty, so its name is addDashes and
  // it reads the input with id date. Returning here keeps numbered masks out.
  if (campos <= 0) return texto + "\r\n" + mascara(0);
  for (int i = 1; i <= campos; ++i) texto += "\r\n" + mascara(i);
  return texto;
}

// The campo given here must match a field written by ScriptMascaraData, or the id and the
// addDashes call name nothing. For example, campo 3 gives ` id=date3
// onkeyUp="addDashes3(0,event);"` followed by `depois`. `depois` goes raw inside the double-quoted
// attribute.
std::string MascaraDataCampo(int campo, const std::string& depois) {
  const std::string sufixo = SufixoData(campo);
  return " id=date" + sufixo + " onkeyUp=\"addDashes" + sufixo + "(0,event);" + depois + "\"";
}

}  // namespace pages

namespace {

using pages::StringJS;

// Plain opening tag used by JSValidarCampos and JSValidaCampo; Anexa uses pages::kAbreScript
// instead.
constexpr std::string_view kScriptSimples = "<SCRIPT>";

// Appends a script, inside its own SCRIPT element when asked.
void Anexa(std::vector<std::string>& pagina, bool comTag, const std::string& codigo) {
  // Open tag, code and close tag each become a separate entry of the page.
  if (comTag) pagina.emplace_back(pages::kAbreScript);
  pagina.push_back(codigo);
  if (comTag) pagina.emplace_back(pages::kFechaScript);
}

// Alerts the message, puts the focus on the field (and selects its text) and refuses.
std::string RecusaJS(const std::string& campo, const std::string& mensagem, bool selecionar = false) {
  // Only the message is escaped with StringJS. `campo` is written as a script expression, so it
  // must name an element reachable from where the code runs. Returning false is what stops the
  // submit.
  return "alert(" + StringJS(mensagem) + ");" + campo + ".focus();" + (selecionar ? campo + ".select();" : "") +
         "return false;";
}

// A check function that refuses an empty field.
std::string CampoPreenchido(const std::string& funcao, const std::string& campo, const std::string& mensagem) {
  // The check only refuses an exactly empty value, so a value of spaces passes.
  return "function " + funcao + "(form){if(form." + campo + ".value==\"\"){" + RecusaJS("form." + campo, mensagem) +
         "}return true;}";
}

// When asked, the page's desabilitar(form) is called just before a check accepts.
std::string Desabilita(bool desabilita) { return desabilita ? "desabilitar(form);" : ""; }

std::string EmailCheck(bool desabilita) {
  const std::string aceita = Desabilita(desabilita) + "return true;";
  return "function emailCheck(form){var c=form.email,s=c.value,i;"
         "function recusa(m){alert(m);c.focus();c.select();return false;}"
         "if(s==\"\"){" + aceita + "}"
         "var partes=s.match(/^(.+)@(.+)$/);"
         "if(partes==null)return recusa(\"O endereço de e-mail está incorreto (veja se inseriu os caracteres @ e .)\");"
         "var nome=partes[1],dominio=partes[2];"
         "for(i=0;i<nome.length;i++)if(nome.charCodeAt(i)>127)"
         "return recusa(\"Endereço de e-mail inválido (o nome antes da @ contém caracteres inválidos).\");"
         "for(i=0;i<dominio.length;i++)if(dominio.charCodeAt(i)>127)"
         "return recusa(\"Endereço de e-mail inválido (o nome do domínio contém caracteres inválidos).\");"
         R"JS(if(!/^(?:[^\s()<>@,;:\\".\[\]]+|"[^"]*")(?:\.(?:[^\s()<>@,;:\\".\[\]]+|"[^"]*"))*$/.test(nome)))JS"
         "return recusa(\"O nome do usuário no endereço de e-mail está inválido!\");"
         R"JS(var ip=dominio.match(/^\[(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})\]$/);)JS"
         "if(ip!=null){for(i=1;i<=4;i++)if(parseInt(ip[i],10)>255)"
         "return recusa(\"O número IP do endereço de e-mail é inválido!\");" + aceita + "}"
         "var partesDominio=dominio.split(\".\");"
         "for(i=0;i<partesDominio.length;i++)"
         R"JS(if(!/^[^\s()<>@,;:\\".\[\]]+$/.test(partesDominio[i])))JS"
         "return recusa(\"O domínio no e-mail parece ser inválido.\");"
         "var fim=partesDominio[partesDominio.length-1];"
         "if(!/^[a-zA-Z]{2}$/.test(fim)&&"
         "!/^(com|net|org|edu|int|mil|gov|arpa|biz|aero|name|coop|info|pro|museum|inf|loja|mp3|love|amor|free|gratis"
         "|art)$/i.test(fim))"
         "return recusa(\"Os caracteres finais do endereço de e-mail estão inválidos!\");"
         "if(partesDominio.length<2)return recusa(\"O endereço de e-mail está inválido!\");" +
         aceita + "}";
}

// The day, month and year pattern that isDate and the period check share.
constexpr std::string_view kPadraoData = R"JS(/^(\d{1,2})[\/-](\d{1,2})[\/-](\d{4})$/)JS";

// isDate refuses years before `anoMinimo` and after five years from today.
std::string IsDate(const std::string& anoMinimo) {
  // The upper bound is the server's year when the page is built plus five. It is fixed into the
  // script, not recomputed in the browser.
  const std::string minimo = std::to_string(pages::LeInteiro(anoMinimo));
  const std::string maximo = std::to_string(Date::Today().year + 5);
  // Braces make the alert and return the whole body of the preceding if. `mensagem` is a script
  // expression, not escaped, so messages can concatenate values such as mes.
  auto falha = [](const std::string& mensagem) { return "{alert(" + mensagem + ");return false;}"; };
  // Checks run in order: pattern, month, day, day 31 in 30-day months, year bounds, then February
  // with the leap rule (divisible by 4, not by 100 unless by 400). So 29/02/2000 passes and
  // 29/02/1900 is refused.
  return "function isDate(dateStr){var m=dateStr.match(" + std::string(kPadraoData) + ");"
         "if(m==null)" + falha("\"Informe uma data válida no formato dd/mm/aaaa.\"") +
         "var dia=parseInt(m[1],10),mes=parseInt(m[2],10),ano=parseInt(m[3],10);"
         "if(mes<1||mes>12)" + falha("\"Data inválida. O mês deve estar entre 1 e 12.\"") +
         "if(dia<1||dia>31)" + falha("\"Data inválida. O dia deve estar entre 1 e 31.\"") +
         "if(dia==31&&(mes==4||mes==6||mes==9||mes==11))" +
         falha("\"Data inválida. O mês \"+mes+\" não tem 31 dias!\"") +
         "if(ano<" + minimo + ")" + falha("\"Data inválida. O ano não pode ser anterior a " + minimo + ".\"") +
         "if(ano>" + maximo + ")" + falha("\"Data inválida. O ano não pode ser superior a " + maximo + ".\"") +
         "if(mes==2&&(dia>29||(dia==29&&!(ano%4==0&&(ano%100!=0||ano%400==0)))))" +
         falha("\"Data inválida. Em \"+ano+\" o mês de fevereiro não tem \"+dia+\" dias!\"") + "return true;}";
}

// An empty field is refused with focus. Otherwise the result is isDate's, which must already be on
// the page.
std::string DataPreenchida(const std::string& funcao, const std::string& campo, const std::string& mensagem) {
  return "function " + funcao + "(form){var c=form." + campo + ";if(c.value==\"\"){" + RecusaJS("c", mensagem) +
         "}return isDate(c.value);}";
}

}  // namespace

// `formulario` is read as an index into document.forms. A missing form makes FocarPrimeiro return
// without focusing. Only hidden elements are skipped, so the first visible element of any kind
// gets the focus.
void TwMain::JSFocarPrimeiro(bool comTag, bool chamar, const std::string& formulario) {
  const std::string numero = std::to_string(pages::LeInteiro(formulario));
  FocoDefinido = true;
  Anexa(PaginaHTML, comTag,
        "function FocarPrimeiro(){var f=document.forms[" + numero +
            "];if(!f)return;for(var i=0;i<f.elements.length;i++){if(f.elements[i].type!=\"hidden\"){"
            "f.elements[i].focus();return;}}}" +
            (chamar ? "\r\nFocarPrimeiro();" : ""));
}

void TwMain::JSFocar(const std::string& formulario, const std::string& campo, bool comTag, bool chamar,
                     bool selecionar) {
  FocoDefinido = true;
  // "0" means the first form; any other value is written raw as the form's name.
  const std::string alvo = "document." + (formulario == "0" ? std::string("forms[0]") : formulario) + "." + campo;
  Anexa(PaginaHTML, comTag,
        "function Focar(){" + alvo + ".focus();" + (selecionar ? alvo + ".select();" : "") + "}" +
            (chamar ? "\r\nFocar();" : ""));
}

void TwMain::JSAlerta(const std::string& texto, bool comTag) {
  Anexa(PaginaHTML, comTag, "alert(" + StringJS(texto) + ");");
}

// No script tag is written, so the caller must already have one open. A password is accepted only
// at exactly 6 characters.
void TwMain::JSValidaSenha() {
  PaginaHTML.push_back("function ValidaSAZUN(form){var c=form.SAZUN;if(c.value==\"\"){" +
                       RecusaJS("c", "Informe a senha para acesso ao sistema.", true) +
                       "}if(c.value.length==6)return true;" + RecusaJS("c", "Senha inválida.", true) + "}");
}

// Validar checks document.forms[0], not the form it receives, and only elements of type "text".
void TwMain::JSValidarCampos() {
  PaginaHTML.emplace_back(kScriptSimples);
  PaginaHTML.push_back("function Validar(form){var f=document.forms[0];for(var i=0;i<f.elements.length;i++){"
                       "var e=f.elements[i];if(e.type==\"text\"&&e.value==\"\"){" +
                       RecusaJS("e", "Preencha todos os campos") + "}}desabilitar(form);return true;}");
  PaginaHTML.emplace_back(pages::kFechaScript);
}

// Kind "N" also refuses a value that starts with a comma or is not a number above zero (decimal comma).
void TwMain::JSValidaCampo(const std::string& campo, const std::string& tipo, const std::string& mensagem,
                           bool desabilita, bool comTag) {
  // For kind "N", ",5" and "0" are refused, while "1,5" becomes parseFloat("1.5") and passes. Only
  // the first comma is replaced.
  std::string falha = "sCampo==\"\"";
  if (tipo == "N") falha += "||sCampo.indexOf(\",\")==0||!(parseFloat(sCampo.replace(\",\",\".\"))>0)";
  std::string codigo = "function Valida" + campo + "(form){var sCampo=form." + campo + ".value;if(" + falha + "){" +
                       RecusaJS("form." + campo, mensagem) + "}" + Desabilita(desabilita) + "return true;}";
  if (comTag) PaginaHTML.emplace_back(kScriptSimples);
  PaginaHTML.push_back(codigo);
  if (comTag) PaginaHTML.emplace_back(pages::kFechaScript);
}

// The e-mail check is appended without a tag into the script opened here. Validar runs name,
// telephone, subject, then e-mail, stopping at the first refusal.
void TwMain::JSValidaContato() {
  auto& p = PaginaHTML;
  p.emplace_back(pages::kAbreScript);
  p.push_back(CampoPreenchido("ValidaNome", "NOME", "Informe o nome."));
  p.push_back(CampoPreenchido("ValidaAssunto", "ASSUNTO", "Informe o assunto."));
  p.push_back(CampoPreenchido("ValidaTelefone", "TELEFONE", "Informe o telefone."));
  // emailCheck reads form.email, so the contact form needs a field of that name.
  JSEmailCheck(false, false);
  p.push_back("function Validar(form){if(!ValidaNome(form))return false;if(!ValidaTelefone(form))return false;"
              "if(!ValidaAssunto(form))return false;if(!emailCheck(form))return false;desabilitar(form);return true;}");
  p.emplace_back(pages::kFechaScript);
}

void TwMain::JSEmailCheck(bool comTag, bool desabilita) { Anexa(PaginaHTML, comTag, EmailCheck(desabilita)); }

// `nome` suffixes the function name so a page can hold several questions. On confirm, the optional
// control is disabled and shows "Aguarde..." so the submit cannot repeat.
void TwMain::JSPergunta(const std::string& pergunta, const std::string& nome, bool comTag) {
  Anexa(PaginaHTML, comTag,
        "function pergunta" + nome + "(controle){if(confirm(" + StringJS(pergunta) +
            ")){if(controle){controle.value=\"Aguarde...\";controle.disabled=true;}window.status=\"Aguarde...\";"
            "document.body.style.cursor=\"wait\";return true;}alert(\"Operação cancelada.\");return false;}");
}

void TwMain::JSIsDate(const std::string& anoMinimo) { PaginaHTML.push_back(IsDate(anoMinimo)); }

// The masks call isDate on a full date, so isDate is written in the same entry.
void TwMain::JSMascaraData(bool comTag, int campos, const std::string& anoMinimo) {
  Anexa(PaginaHTML, comTag, IsDate(anoMinimo) + "\r\n" + pages::ScriptMascaraData(campos, NavegadorIE));
}

void TwMain::JSValidaPeriodo() {
  auto& p = PaginaHTML;
  p.emplace_back(pages::kAbreScript);
  // Years before 1995 are refused in both date fields.
  JSIsDate("1995");
  p.push_back(DataPreenchida("ValidaInicial", "DATAINICIAL", "Informe a data inicial."));
  p.push_back(DataPreenchida("ValidaFinal", "DATAFINAL", "Informe a data final."));
  // ChaveData turns dd/mm/yyyy into yyyymmdd so numeric order is date order: 05/03/2024 gives
  // 2024*10000+3*100+5 = 20240305. An unreadable date gives 0.
  p.push_back("function ChaveData(s){var m=s.match(" + std::string(kPadraoData) +
              ");return m?parseInt(m[3],10)*10000+parseInt(m[2],10)*100+parseInt(m[1],10):0;}");
  p.push_back("function PeriodoOK(form){if(ChaveData(form.DATAINICIAL.value)>ChaveData(form.DATAFINAL.value)){"
              "alert(\"A data inicial deve ser menor ou igual a data final.\");form.DATAINICIAL.select();return false;}"
              "return true;}");
  p.push_back("function ValidarPeriodo(form){if(!ValidaInicial(form))return false;if(!ValidaFinal(form))return false;"
              "if(!PeriodoOK(form))return false;desabilitar(form);return true;}");
}

// The fragments chain with else, so `primeiro` must be true only for the first field. They belong
// inside a function where `form` is in scope; !value is true for an empty value.
void TwMain::JSCampoObrigatorio(const std::string& campo, const std::string& mensagem, bool primeiro) {
  PaginaHTML.push_back(std::string(primeiro ? "" : "else ") + "if (!form." + campo + ".value){" +
                       RecusaJS("form." + campo, mensagem) + "}");
}

// This function writes its own script element. A cancelled or empty answer returns false.
// Otherwise the answer is stored in form.campo, after desabilitar when asked.
void TwMain::JSPedeTexto(const std::string& pergunta, const std::string& campo, bool desabilita,
                         const std::string& respostaPadrao) {
  auto& p = PaginaHTML;
  p.push_back("<script type=\"text/javascript\">");
  p.push_back("function pedetxt(form){var r=prompt(" + StringJS(pergunta) + "," + StringJS(respostaPadrao) +
              ");if(r!=null&&r!=\"\"){" + Desabilita(desabilita) + "form." + campo + ".value=r;return true;}"
              "return false;}");
  p.push_back("</script>");
}

}  // namespace tarvex
