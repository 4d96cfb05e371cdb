// Runs page scripts through Node.js: syntax checks and small behaviour checks with stubbed browser objects.
#pragma once

#include <string>
#include <vector>

namespace tarvex::test {

bool NodeDisponivel();
// Node's complaint about the script's syntax; empty when it parses.
std::string ErroSintaxe(const std::string& codigo);
// What the script writes to standard output and standard error when run.
std::string ExecutaNode(const std::string& codigo);

struct ScriptPagina {
  std::string origem;  // "<SCRIPT>" block or the attribute it came from
  std::string codigo;
};
// The syntax errors of many scripts, checked in one Node.js process: "origin: message" for each that fails.
std::vector<std::string> ErrosSintaxe(const std::vector<ScriptPagina>& scripts);
// The contents of every script element and every on... event attribute of a page (an attribute's code
// wrapped in a function of `event`, as browsers compile it).
std::vector<ScriptPagina> ScriptsDaPagina(const std::string& html);

}  // namespace tarvex::test
