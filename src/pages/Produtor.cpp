// The page producers' template and its tag replacement.
#include "pages/Produtor.h"

namespace tarvex::pages {
namespace {

constexpr std::string_view kModelo[] = {"<HTML>", "<#CABECALHO>", "<#HTML>", "</BODY>", "</HTML>"};

}  // namespace

std::string ProduzPagina(const std::function<std::string(std::string_view tag)>& evento) {
  std::string pagina;
  for (std::string_view linha : kModelo) {
    if (linha.starts_with("<#")) pagina += evento(linha.substr(2, linha.size() - 3));
    else pagina += linha;
    pagina += "\r\n";
  }
  return pagina;
}

}  // namespace tarvex::pages
