// Web-shop access release ("/LiberarAcessoCli"): stores the confirmed contact data, draws a new password,
// notes the release in the customer's notes and shows the login data.
#include <vector>

#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Rotinas.h"
#include "platform/Aleatorio.h"

namespace tarvex {
namespace {

// The contact fields of the confirmation page that a release stores; each is also its column's name.
constexpr const char* kCamposContato[] = {"ENDERECO", "BAIRRO", "CIDADE", "CEP", "TELEFONE", "email"};

constexpr int kDigitosSenha = 8;

// The changes of one release: the columns to store and the notes' list of old values.
struct Liberacao {
  const web::FieldList& campos;
  const db::Query& cliente;
  std::vector<std::string> anteriores;
  std::vector<db::ColumnValue> colunas;

  // A posted value that differs from the stored one replaces it (an empty one empties the column); a stored
  // value that was not empty joins the list, after the list's heading.
  void AtualizaCampoCli(const std::string& campo) {
    const std::string postado = campos.Value(campo), guardado = cliente.FieldByName(campo).AsString();
    if (postado == guardado) return;
    if (!guardado.empty()) {
      if (anteriores.empty()) anteriores.push_back("\rAlteração de dados para liberação de senha. Dados anteriores:");
      anteriores.push_back(campo + ": " + guardado);
    }
    colunas.emplace_back(campo, postado);
  }

  // The list as the platform's string list text: every line followed by CR LF.
  std::string TextoAnteriores() const {
    std::string texto;
    for (const std::string& linha : anteriores) texto += linha + "\r\n";
    return texto;
  }
};

}  // namespace

void TwMain::wMainactLiberarAcessoCliAction() {
  const std::string codigo = CamposEnviados.Value("CODIGOCLIENTE");
  qryTmp.SetSQL("select * from tabcli where Codigo=:pCodigo");
  qryTmp.Param("pCodigo", codigo);
  qryTmp.Open();
  // An empty code would pick whichever customer has none.
  if (codigo.empty() || qryTmp.IsEmpty()) {
    Response.content = "Erro interno, o cliente não foi localizado.";
    return;
  }
  Liberacao liberacao{CamposEnviados, qryTmp, {}, {}};
  for (const char* campo : kCamposContato) liberacao.AtualizaCampoCli(campo);
  liberacao.anteriores.push_back("A senha foi informada para: " + CamposEnviados.Value("NOMERS"));
  const std::string senha = platform::DigitosAleatorios(kDigitosSenha, 10);
  SegredosResposta.push_back(senha);
  const std::string obsAnterior = pages::Apara(qryTmp.FieldByName("OBS").AsString());
  const std::string obs =
      pages::Apara((obsAnterior.empty() ? "" : obsAnterior + "\r") + Date::Today().ToBrazilian() + " - " + NomeUsuario +
                   "\r" + "Liberado acesso para loja virtual. " + liberacao.TextoAnteriores());

  std::vector<db::ColumnValue> colunas = liberacao.colunas;
  colunas.push_back({"Senha", senha});
  colunas.push_back({"OBS", obs});
  db::UpdateRow(Conexao, "tabcli", {{"Controle", qryTmp.FieldByName("Controle").AsInt64()}}, colunas);

  const std::string email = CamposEnviados.Value("email");  // the stored e-mail now, changed or not
  auto& p = PaginaHTML;
  MontaCabecalho("Liberação de acesso a loja vitual");
  p.push_back("<P><font face=\"Verdana\" size=\"2\" color=\"Blue\">Cliente: " +
              pages::EscapaHTML(qryTmp.FieldByName("Nome").AsString()) + "</font></p>");
  p.push_back("<P><B>Usuário: </font><font face=\"Verdana\" size=\"4\" color=\"Red\">" + pages::EscapaHTML(email) +
              "</b></font></p>");
  p.push_back("<P><B>Senha: </font><font face=\"Verdana\" size=\"4\" color=\"Red\">" + senha + "</b></font></p>");
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
  GravaLog(Validador, "Liberou acesso para o cliente " + codigo);
}

}  // namespace tarvex
