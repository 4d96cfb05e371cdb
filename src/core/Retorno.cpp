// The "Voltar" form of the generic record pages.
#include "core/Retorno.h"

#include "core/TwMain.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"

namespace tarvex {

// RETORNO is appended after the slash exactly as posted. An empty RETORNO targets "/", the path
// the route table gives the login page.
void CelulaVoltarRetorno(TwMain& m, const std::string& ocultos) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::string retorno = campos.Value("RETORNO");
  auto& p = m.PaginaHTML;
  p.push_back("<td>" + m.AbreFormulario("VOLTAR", "/" + retorno, ""));
  p.push_back(m.CampoValidador);
  // Both listings get their period back. DATAFINAL is written by hand with its value escaped, and
  // DATAINICIAL goes through CampoOculto.
  if (retorno == "Caixa" || retorno == "ListagemDLZUN") {
    p.push_back(pages::CampoOculto("DATAINICIAL", campos.Value("DATAINICIAL")));
    p.push_back("<input type=\"HIDDEN\" name=\"DATAFINAL\"   value=\"" +
                pages::EscapaAtributo(campos.Value("DATAFINAL")) + "\">");
  }
  if (retorno == "Caixa")
    for (const char* nome : {"FILTRO", "LkCaixa", "CampoOrdem"}) p.push_back(pages::CampoOculto(nome, campos.Value(nome)));
  // ocultos is appended as given, after the fields above and before the button.
  if (!ocultos.empty()) p.push_back(ocultos);
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Voltar\" CLASS=btPadrao>");
  p.push_back("</FORM></td>");
}

}  // namespace tarvex
