// The default action, "/": answers every path that has no action of its own.
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"

namespace tarvex {

void TwMain::wMainactLoginAction() {
  MontaCabecalho("Acesso ao sistema");
  if (!ErroConexao.empty())
    PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteVermelha3) +
                         "Não foi possível conectar ao banco de dados: " + pages::EscapaHTML(ErroConexao) +
                         std::string(pages::kFimFonte));
  PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "TARVEX " + VersaoPrograma +
                       std::string(pages::kFimFonte));
  EnviaPagina();
}

}  // namespace tarvex
