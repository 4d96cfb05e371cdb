// Generic field update ("/GravarCampo"): switches one flag of one record for the pages that offer it with a
// single click, then offers the way back to the page named by RETORNO.
#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/Retorno.h"
#include "core/TwMain.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// The customer card shows its credit-sale block only under this setting.
bool BloqueioVendaCRNoCartao(const TwMain& m) { return m.ArquivoIni.ReadBool("Geral", "BloqCliVendaCR", false); }

// The flags the pages post, with the right and level of the page that offers each and the setting under
// which it shows the control. Table and column names reach SQL text only from here.
struct CampoGravavel {
  std::string_view tabela, coluna, direito;
  int nivel;
  bool (*oferecido)(const TwMain& m) = nullptr;
};
constexpr CampoGravavel kCamposGravaveis[] = {
    {"TABCLI", "BloqVendaCR", "MnCliente", 0, BloqueioVendaCRNoCartao},  // customer card: credit sales blocked
    {"TABCX1", "VISTO", "MnContrCx", 2},                                  // cash listing: entry checked
    {"TABFUN1", "INATIVO", "MnFunc", 3},                                  // employee card: inactive
};

const CampoGravavel* CampoPermitido(std::string_view tabela, std::string_view coluna) {
  auto achado = std::find_if(std::begin(kCamposGravaveis), std::end(kCamposGravaveis), [&](const CampoGravavel& c) {
    return web::EqualsNoCase(c.tabela, tabela) && (coluna.empty() || web::EqualsNoCase(c.coluna, coluna));
  });
  return achado == std::end(kCamposGravaveis) ? nullptr : &*achado;
}

// The flags named by CAMPO1, CAMPO2, ... up to the first number missing or empty; a table or column the
// pages do not post is refused.
std::vector<const CampoGravavel*> CamposPostados(const web::FieldList& campos) {
  std::vector<const CampoGravavel*> lista;
  for (int i = 1;; ++i) {
    const std::string coluna = campos.Value("CAMPO" + std::to_string(i));
    if (coluna.empty()) return lista;
    const CampoGravavel* campo = CampoPermitido(campos.Value("TABELA"), coluna);
    if (!campo) throw std::runtime_error("Erro de segurança");
    lista.push_back(campo);
  }
}

// Writes the flags of the record `controle` of `tabela`; false when there is no such record. A ticked box
// sends "ON"; an unticked one sends nothing and clears the flag.
bool GravaCampos(TwMain& m, std::string_view tabela, std::int64_t controle,
                 const std::vector<const CampoGravavel*>& lista) {
  db::Query& q = m.qryTmp;
  q.SetSQL("select Controle from " + std::string(tabela) + " where Controle=:pControle");
  q.Param("pControle", controle);
  q.Open();
  if (q.IsEmpty()) return false;
  if (lista.empty()) return true;
  std::vector<db::ColumnValue> colunas;
  for (const CampoGravavel* campo : lista)
    colunas.push_back({std::string(campo->coluna), pages::IguaisSemCaixa(m.CamposEnviados.Value(campo->coluna), "ON")});
  db::UpdateRow(m.Conexao, tabela, {{"Controle", controle}}, colunas);
  return true;
}

}  // namespace

// The right and level of the page that offers the posted table's flags, and the setting under which it shows
// them; a table no page posts is the action's to refuse.
bool TwMain::AcessoGravarCampo() {
  const CampoGravavel* tabela = CampoPermitido(CamposEnviados.Value("TABELA"), "");
  if (!tabela) return true;
  return AcessoPermitido(tabela->direito, tabela->nivel) &&
         (!tabela->oferecido || AcessoPermitidoSe([&] { return tabela->oferecido(*this); }));
}

void TwMain::wMainactGravarCampoAction() {
  const CampoGravavel* tabela = CampoPermitido(CamposEnviados.Value("TABELA"), "");
  if (!tabela) throw std::runtime_error("Erro de segurança");
  const auto lista = CamposPostados(CamposEnviados);
  const std::int64_t controle = web::LeChave(CamposEnviados, "CONTROLE").value_or(0);
  if (!GravaCampos(*this, tabela->tabela, controle, lista)) {
    Response.content = std::string(pages::kFonteVermelha5) +
                       "ERRO: Os dados não foram gravados. Clique em VOLTAR para tentar novamente." +
                       std::string(pages::kVoltar);
    return;
  }
  GravaLog(Validador, "Gravou reg " + std::to_string(controle) + " tabela " + std::string(tabela->tabela));
  MontaCabecalho("Gravação efetuada com sucesso.", false, false);
  PaginaHTML.push_back(std::string(pages::kTabelaJusta));
  PaginaHTML.push_back("<tr>");
  const bool cliente = CamposEnviados.Value("RETORNO") == "PesquisarCliente";
  CelulaVoltarRetorno(*this, cliente ? "<INPUT TYPE=\"HIDDEN\" NAME=\"CONTROLECLIENTE\" VALUE=\"" +
                                           std::to_string(controle) + "\">"
                                     : "");
  BotaoMenuPrincipal(true, true, true, "");
  PaginaHTML.push_back("</tr></table>");
  EnviaPagina();
}

}  // namespace tarvex
