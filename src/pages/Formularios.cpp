// Builders of record pages: one-button forms that carry hidden fields to an action, label and value rows.
#include "pages/Formularios.h"

#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"

namespace tarvex {

// Neither argument is escaped here; each cell opens with kCelulaFonte2 and closes with
// kFimFonteCelula, which ends both the font and the cell.
std::string pages::LinhaRotulo(std::string_view rotulo, std::string_view html) {
  return "<TR>" + std::string(kCelulaFonte2) + std::string(rotulo) + std::string(kFimFonteCelula) +
         std::string(kCelulaFonte2) + std::string(html) + std::string(kFimFonteCelula) + "</TR>";
}

// The name and the action path (CaminhoScript followed by `acao`) are attribute-escaped, but
// `aoEnviar` goes in as given inside double quotes. An empty `aoEnviar` leaves out onSubmit, and
// `novaJanela` appends AlvoLink.
std::string TwMain::AbreFormulario(const std::string& nome, const std::string& acao, const std::string& aoEnviar,
                                   bool novaJanela) const {
  return "<FORM METHOD=\"POST\" NAME=\"" + pages::EscapaAtributo(nome) + "\" ACTION=\"" +
         pages::EscapaAtributo(CaminhoScript + acao) + "\"" +
         (aoEnviar.empty() ? "" : " onSubmit=\"" + aoEnviar + "\"") + (novaJanela ? AlvoLink : "") + ">";
}

// NAME and accessKey appear only when their fields are non-empty; `classe` is inserted unquoted
// and unescaped.
std::string TwMain::FormBotao(const FormularioBotao& f) const {
  std::string botao = "<INPUT TYPE=\"submit\"" +
                      (f.nomeBotao.empty() ? std::string() : " NAME=\"" + pages::EscapaAtributo(f.nomeBotao) + "\"") +
                      " VALUE=\"" + pages::EscapaAtributo(f.legenda) + "\" CLASS=" + f.classe +
                      (f.tecla.empty() ? std::string() : " accessKey=\"" + pages::EscapaAtributo(f.tecla) + "\"") +
                      (f.desabilitado ? " disabled=true" : "") + ">";
  // CampoValidador, the caller's hidden fields and then the button all sit inside the form, so a
  // click posts them together; the whole form fills one table cell.
  return "<td>" + AbreFormulario(f.nome, f.acao, f.aoEnviar, f.novaJanela) + CampoValidador + f.ocultos + botao +
         "</FORM></td>";
}

}  // namespace tarvex
