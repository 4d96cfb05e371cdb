// Node.js runs for script tests: the script goes to a temporary file, node's output comes back.
#include "support/Javascript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <regex>

#include "support/TempDir.h"

namespace tarvex::test {
namespace {

// Runs `comando` through the shell with popen and gathers its standard output; the pclose deleter
// waits for the command when `processo` goes. A failed popen returns the text "popen failed" in
// place of output.
std::string Executa(const std::string& comando) {
  std::unique_ptr<FILE, int (*)(FILE*)> processo(popen(comando.c_str(), "r"), pclose);
  if (!processo) return "popen failed";
  std::string saida;
  // fread returns 0 at end of output, which ends the loop; each pass appends only the bytes
  // actually read.
  std::array<char, 4096> bloco{};
  while (std::size_t lidos = std::fread(bloco.data(), 1, bloco.size(), processo.get())) saida.append(bloco.data(), lidos);
  return saida;
}

// The script is written to script.js in a fresh TempDir, and 2>&1 folds node's standard error into
// the returned text; ErroSintaxe passes --check, ExecutaNode passes nothing.
std::string RodaArquivo(const std::string& opcoes, const std::string& codigo) {
  TempDir dir;
  auto arquivo = dir / "script.js";
  WriteFile(arquivo, codigo);
  return Executa("node " + opcoes + " '" + arquivo.string() + "' 2>&1");
}

// &amp; is decoded last so that an escaped entity stays escaped once: "&amp;lt;" becomes "&lt;",
// not "<".
std::string DecodificaEntidades(std::string texto) {
  for (auto [entidade, caractere] : {std::pair{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (std::size_t pos; (pos = texto.find(entidade)) != std::string::npos;)
      texto.replace(pos, std::string_view(entidade).size(), caractere);
  return texto;
}

}  // namespace

// Only the exact output "sim\n" counts, which echo prints just when command -v finds node.
bool NodeDisponivel() { return Executa("command -v node >/dev/null 2>&1 && echo sim") == "sim\n"; }

std::string ErroSintaxe(const std::string& codigo) { return RodaArquivo("--check", codigo); }

std::string ExecutaNode(const std::string& codigo) { return RodaArquivo("", codigo); }

// Script i is written to scripti.js and passed as the i-th argument, so the index the checker
// prints is an index into `scripts`.
std::vector<std::string> ErrosSintaxe(const std::vector<ScriptPagina>& scripts) {
  TempDir dir;
  std::string argumentos;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    auto arquivo = dir / ("script" + std::to_string(i) + ".js");
    WriteFile(arquivo, scripts[i].codigo);
    argumentos += " '" + arquivo.string() + "'";
  }
  // Prints "index<TAB>message" for each file that does not compile.
  const auto verificador = dir / "verifica.js";
  WriteFile(verificador,
            "const fs=require('fs'),vm=require('vm');\n"
            "process.argv.slice(2).forEach((f,i)=>{try{new vm.Script(fs.readFileSync(f,'utf8'),{filename:f});}"
            "catch(e){console.log(i+'\\t'+e.message);}});\n");
  std::vector<std::string> erros;
  const std::string saida = Executa("node '" + verificador.string() + "'" + argumentos + " 2>&1");
  std::size_t inicio = 0;
  while (inicio < saida.size()) {
    const std::size_t fim = std::min(saida.find('\n', inicio), saida.size());
    const std::string linha = saida.substr(inicio, fim - inicio);
    const std::size_t tab = linha.find('\t');
    // A line with digits before a tab is mapped to that script's origin; any other non-empty line,
    // such as node's own failure, is kept as it is.
    if (tab != std::string::npos && std::all_of(linha.begin(), linha.begin() + static_cast<long>(tab), ::isdigit))
      erros.push_back(scripts[std::stoul(linha.substr(0, tab))].origem + ": " + linha.substr(tab + 1));
    else if (!linha.empty())
      erros.push_back(linha);
    inicio = fim + 1;
  }
  return erros;
}

std::vector<ScriptPagina> ScriptsDaPagina(const std::string& html) {
  std::vector<ScriptPagina> scripts;
  // tolower changes characters one for one, so positions found in the lowercase copy also index
  // the original html, whose text is what gets stored.
  std::string minusculo = html;
  for (char& c : minusculo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Script elements, found by hand: a regular expression over a long element overflows the stack.
  std::string restante;
  std::size_t pos = 0;
  for (std::size_t abre; (abre = minusculo.find("<script", pos)) != std::string::npos;) {
    // When no '>' follows, find returns npos and adding 1 wraps to 0, which the next check
    // catches.
    std::size_t corpo = minusculo.find('>', abre) + 1;
    std::size_t fecha = minusculo.find("</script>", corpo);
    if (corpo == 0 || fecha == std::string::npos) break;
    scripts.push_back({html.substr(abre, corpo - abre), html.substr(corpo, fecha - corpo)});
    // restante is the page without its script elements, with a newline where each one was, so
    // event attributes are searched only outside scripts.
    restante += html.substr(pos, abre - pos) + "\n";
    // 9 is the length of "</script>".
    pos = fecha + 9;
  }
  restante += html.substr(pos);
  static const std::regex atributo(R"RE(\s(on[a-z]+)=("([^"]*)"|'([^']*)'))RE", std::regex::icase);
  std::size_t inicio = 0;
  while (inicio < restante.size()) {
    std::size_t fim = std::min(restante.find('\n', inicio), restante.size());
    std::string linha = restante.substr(inicio, fim - inicio);
    for (auto it = std::sregex_iterator(linha.begin(), linha.end(), atributo); it != std::sregex_iterator(); ++it) {
      // Group 3 is a double-quoted value and group 4 a single-quoted one. For `
      // onclick="go(&quot;a&quot;)"` the origin is the whole match and the code becomes "function
      // handler(event){\ngo(\"a\")\n}".
      std::string codigo = (*it)[3].matched ? (*it)[3].str() : (*it)[4].str();
      scripts.push_back({(*it)[0].str(), "function handler(event){\n" + DecodificaEntidades(codigo) + "\n}"});
    }
    inicio = fim + 1;
  }
  return scripts;
}

}  // namespace tarvex::test
