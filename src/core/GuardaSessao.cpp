// The scripts of the session guard and where they go in a page.
#include "core/GuardaSessao.h"

#include <chrono>

#include "pages/Escapa.h"

namespace tarvex::guarda {
namespace {

constexpr std::string_view kSessao = "\"tarvexSessao\"";  // the token of the session the browser holds
constexpr std::string_view kFim = "\"tarvexFim\"";        // the time of the browser's last session end

// The unary plus turns the stored text into a number, and ||0 turns a missing or non-numeric value
// into 0, so a browser with no noted end hides no page.
std::string Fim() { return "(+localStorage.getItem(" + std::string(kFim) + ")||0)"; }

}  // namespace

long long AgoraMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Guarda(long long feita, const std::string& urlLogin, const std::string& validadorNovo) {
  const std::string t = std::to_string(feita);
  // A copy of the first page after the login shown again later notes nothing: a later end is kept.
  const std::string nota = validadorNovo.empty()
                               ? std::string()
                               : "if(" + Fim() + "<" + t + "){localStorage.setItem(" + std::string(kFim) + ",\"" + t +
                                     "\");localStorage.setItem(" + std::string(kSessao) + "," +
                                     pages::StringJS(validadorNovo) + ");}";
  // The check runs at once, on pageshow (a page restored from the page cache), and on storage
  // events for the end key from other tabs. It is strict: the first page after a login notes its
  // own time as the end and still stays shown.
  return "try{(function(){" + nota + "function f(){if(" + Fim() + ">" + t +
         "){document.documentElement.style.display=\"none\";location.replace(" + pages::StringJS(urlLogin) +
         ");}}f();window.addEventListener(\"pageshow\",f);"
         "window.addEventListener(\"storage\",function(e){if(e.key===" + std::string(kFim) + ")f();});})();}catch(e){}";
}

std::string NotaFim(const std::string& validador, long long agora) {
  const std::string t = std::to_string(agora);
  // A token held for another session stops the script before anything changes. The end time only
  // ever rises: stored 1000 with agora 900 stays 1000.
  return "try{(function(){var s=localStorage.getItem(" + std::string(kSessao) + ");if(s&&s!==" +
         pages::StringJS(validador) + ")return;localStorage.removeItem(" + std::string(kSessao) + ");if(" + Fim() +
         "<" + t + ")localStorage.setItem(" + std::string(kFim) + ",\"" + t + "\");})();}catch(e){}";
}

std::string SessaoAnterior(std::string_view campo) {
  return "try{form." + std::string(campo) + ".value=localStorage.getItem(" + std::string(kSessao) +
         ")||\"\";}catch(e){}";
}

void InsereScript(std::string& pagina, const std::string& script) {
  const std::string elemento = "<SCRIPT>" + script + "</SCRIPT>";
  // Text that does not start with <HTML is a fragment, and the script is appended after it.
  if (pagina.rfind("<HTML", 0) != 0) {
    pagina += elemento;
    return;
  }
  const std::size_t fimCabeca = pagina.find("</HEAD>"), corpo = pagina.find("<BODY");
  // The head's end is used only when it comes before <BODY; otherwise the script goes just after
  // the first tag's '>', which is the opening <HTML> tag.
  pagina.insert(fimCabeca != std::string::npos && fimCabeca < corpo ? fimCabeca : pagina.find('>') + 1, elemento);
}

void InsereScript(web::Response& resposta, const std::string& script) {
  auto& pedacos = resposta.pieces;
  if (pedacos.empty() || pedacos.front().rfind("<HTML", 0) != 0) return InsereScript(resposta.content, script);
  // corpo stops at the first piece holding <BODY, or at the last piece. With pieces ["<HTML>",
  // "<HEAD>…</HEAD>", "<BODY>…", "x"], corpo is 2. Pieces 1 and 2 are joined onto the front with
  // CRLF and then erased, which leaves two pieces.
  std::size_t corpo = 0;
  while (corpo + 1 < pedacos.size() && pedacos[corpo].find("<BODY") == std::string::npos) ++corpo;
  for (std::size_t i = 1; i <= corpo; ++i) pedacos.front().append("\r\n").append(pedacos[i]);
  pedacos.erase(pedacos.begin() + 1, pedacos.begin() + static_cast<std::ptrdiff_t>(corpo) + 1);
  InsereScript(pedacos.front(), script);
}

}  // namespace tarvex::guarda
