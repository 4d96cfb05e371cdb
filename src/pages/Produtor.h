// The page producers' template: a page whose tags an event of the action fills in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvex::pages {

// The template "<HTML>", "<#CABECALHO>", "<#HTML>", "</BODY>", "</HTML>", one line each, with every tag line
// replaced by what `evento` answers for the tag's name ("CABECALHO", then "HTML").
std::string ProduzPagina(const std::function<std::string(std::string_view tag)>& evento);

}  // namespace tarvex::pages
