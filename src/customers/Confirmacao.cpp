// Customer confirmation before a sale, a quote or the web-shop access ("/ConfirmaDadosCli"), and the debtor
// authorisation form that the cart and the quote conversion share.
#include <optional>

#include "core/TwMain.h"
#include "customers/FormularioCliente.h"
#include "customers/Pesquisa.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Produtor.h"
#include "pages/Rotinas.h"
#include "platform/Rede.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Only the exact, case-sensitive values "VENDA" and "CONCLUIRVENDA" start a sale. Any other
// spelling is handled as one of the other purposes.
bool IniciaVenda(const std::string& origem) { return origem == "VENDA" || origem == "CONCLUIRVENDA"; }

// A text input pre-filled with the stored value.
std::string Entrada(const TwMain& m, const std::string& nome, int tamanho, int maximo, const std::string& valor) {
  // The stored value is escaped for an attribute before it goes into VALUE. m.InputTexto supplies
  // the start of the tag, and this function adds the attributes and the closing bracket.
  return m.InputTexto + "NAME=\"" + nome + "\" SIZE=\"" + std::to_string(tamanho) + "\" MAXLENGTH=\"" +
         std::to_string(maximo) + "\" VALUE=\"" + pages::EscapaAtributo(valor) + "\">";
}

// The stored tax number when it holds digits, which this page cannot change; otherwise an input for it. With
// a connection, a button opens the federal revenue's look-up of the number.
std::string CelulaDocumento(const TwMain& m, bool pessoa, const std::string& cgc) {
  const std::string digitos = pages::SoNumeros(cgc);
  // An input appears only when the stored number has no digit at all, such as an empty value. Its
  // MAXLENGTH is 14 when `pessoa` is true and 18 otherwise.
  std::string celula = digitos.empty() ? Entrada(m, "CGC", 18, pessoa ? 14 : 18, cgc) : pages::TextoCelula(cgc);
  if (platform::TemInternet()) celula += clientes::BotaoConsultaCNPJ(digitos, "CGC");
  return celula;
}

// Writes the contact table from the current row of m.qryTmp, so the caller must already have the
// customer row open. The inputs belong to the form the caller opened just before this call. Name
// and state are shown only as text.
void DadosContato(TwMain& m) {
  const db::Query& q = m.qryTmp;
  auto valor = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  auto linha = [&](const std::string& rotulo, const std::string& html) {
    m.PaginaHTML.push_back(pages::LinhaRotulo(rotulo, html));
  };
  const bool pessoa = q.FieldByName("TagFisica").AsBoolean();
  m.PaginaHTML.push_back(std::string(pages::kTabelaDados));
  linha("Cliente", "<FONT COLOR=\"BLUE\"><B>" + pages::EscapaHTML(valor("Nome")) + "</B></FONT>");
  linha("Endereço", Entrada(m, "ENDERECO", 60, 40, valor("Endereco")));
  linha("Número", Entrada(m, "ENDNUMERO", 10, 20, valor("EndNumero")));
  // The complement accepts 30 characters in ModoFabricante and 60 otherwise.
  linha("Complemento", Entrada(m, "ENDCOMPLEMENTO", 60, m.ModoFabricante ? 30 : 60, valor("EndComplemento")));
  linha("Bairro", Entrada(m, "BAIRRO", 20, 20, valor("Bairro")));
  linha("Cidade", Entrada(m, "CIDADE", 30, 30, valor("Cidade")));
  linha("Estado", "<B>" + pages::TextoCelula(valor("Estado")) + "</B>");
  linha("CEP", Entrada(m, "CEP", 9, 9, valor("CEP")));
  linha("Telefones", Entrada(m, "TELEFONE", 30, 30, valor("Telefone")));
  linha("E-mail", m.InputEmail + "NAME=\"email\" SIZE=\"60\" MAXLENGTH=\"50\" VALUE=\"" +
                      pages::EscapaAtributo(valor("eMail")) + "\">");
  // TagFisica picks both the label and the document length limit: CPF for a person, CNPJ
  // otherwise.
  linha(pessoa ? "CPF" : "CNPJ", CelulaDocumento(m, pessoa, valor("CGC")));
  m.LinhaTabela("Observações", q.FieldByName("OBS"));
  m.PaginaHTML.push_back(std::string(pages::kFimTabela));
}

}  // namespace

// Every purpose but a sale or a quote leads to the web-shop release, which is the customer menu's.
bool TwMain::AcessoConfirmaDadosCli() {
  const std::string origem = CamposEnviados.Value("ORIGEM");
  // Sales and quotes ("ORCAMENTO") pass without a menu check. Any other origin, including an empty
  // one, needs the "MnCliente" permission.
  return IniciaVenda(origem) || origem == "ORCAMENTO" || AcessoPermitido("MnCliente");
}

void TwMain::wMainactConfirmaDadosCliAction() {
  const std::string origem = CamposEnviados.Value("ORIGEM");
  // ContextoErro tags any later error of this request with the customer code and the origin.
  ContextoErro = " - Cliente: " + CamposEnviados.Value("CODIGOCLIENTE") + " - Origem: " + origem;
  const std::string senha = CamposEnviados.Value("SAVCD");
  // An empty SAVCD counts as accepted, so the first visit goes on. A non-empty one is checked by
  // AutorizaDevedor, and any result but Senha::Aceita ends the request with the refusal text.
  if (const Senha autorizacao = senha.empty() ? Senha::Aceita : AutorizaDevedor(senha); autorizacao != Senha::Aceita) {
    Response.content = pages::TextoRecusa(
        pages::kFonteVermelha4,
        RecusaDeSenha(autorizacao, "A senha informada não permite autorizar vendas para clientes devedores."));
    return;
  }
  const clientes::Criterio criterio = clientes::PesquisaCliente(CamposEnviados, qryTmp, false);
  if (criterio == clientes::Criterio::Nenhum) {
    Response.content = pages::TextoRecusa(pages::kFonteVermelha5, "Não foram informados dados para pesquisar o cliente.");
    return;
  }
  // The name ordering is added only to a field search that includes NOME.
  if (criterio == clientes::Criterio::Campos && !CamposEnviados.Value("NOME").empty()) qryTmp.AddSQL("order by nome");
  qryTmp.Open();
  if (qryTmp.IsEmpty()) {
    Response.content = pages::TextoRecusa(pages::kFonteVermelha5, "Cliente não encontrado.");
    return;
  }
  // With more than one match, a selection list posts back to "/ConfirmaDadosCli" instead of
  // showing a confirmation page.
  if (db::HasSeveralRows(qryTmp)) {  // a broad search is not read whole
    ListaSelecaoCliente(origem, "/ConfirmaDadosCli", false);
    EnviaPagina();
    return;
  }
  const std::string controle = qryTmp.FieldByName("Controle").AsString();
  MontaCabecalho("Confirmação dos dados do cliente");
  PaginaHTML.push_back("<B><FONT FACE=\"VERDANA\" SIZE=3>Cliente: " +
                       pages::EscapaHTML(qryTmp.FieldByName("Nome").AsString()));
  // A blocked customer stops here, after the header and name line are already on the page.
  if (qryTmp.FieldByName("AtendBloq").AsBoolean()) {
    PaginaHTML.push_back(pages::TextoRecusa("<P><FONT FACE=\"VERDANA\" SIZE=5 COLOR=RED>", "Cliente com atendimento bloqueado."));
    EnviaPagina();
  } else if (IniciaVenda(origem) && senha.empty() && ClienteTemDebito(controle)) {
    adPedeSenhaCliDevedor(controle, "ConfirmaDadosCli");
    EnviaPagina();
  } else {
    // Reaching this point with a password means it was accepted above, so the sale is authorised
    // for this customer's Controle.
    if (IniciaVenda(origem) && !senha.empty()) AutorizaVendaDevedor(qryTmp.FieldByName("Controle").AsInt64());
    // The template's tags are answered from the same qryTmp row, so qryTmp must stay open until
    // the page is produced.
    Response.content = pages::ProduzPagina([this](std::string_view tag) { return pgpConfirmaDadosCliHTMLTag(tag); });
  }
}

std::string TwMain::pgpConfirmaDadosCliHTMLTag(std::string_view tag) {
  if (tag == "CABECALHO")
    return MontaCabecalho("Confirmar dados do cliente " + CamposEnviados.Value("CODIGOCLIENTE"), false, false);
  // Tags other than CABECALHO and HTML produce nothing.
  if (tag != "HTML") return {};
  auto& p = PaginaHTML;
  const std::string origem = CamposEnviados.Value("ORIGEM");
  const std::string chave = CampoOculto("CONTROLECLIENTE", qryTmp.FieldByName("Controle").AsString());
  // Clearing drops the header and name line that the action pushed, so the HTML tag returns only
  // what follows.
  p.clear();
  JSEmailCheck(true, true);
  // Each origin opens its own form. A quote goes to /IncluirOrcamento with CONTROLEORCA "0". A
  // sale goes to /IniciarVenda. Any other origin goes to /LiberarAcessoCli, where a prompt fills
  // NOMERS before submitting.
  if (origem == "ORCAMENTO") {
    p.push_back(AbreFormulario("ORCAMENTO", "/IncluirOrcamento", "return emailCheck(this)") +
                CampoOculto("CONTROLEORCA", "0") + chave);
  } else if (IniciaVenda(origem)) {
    // A refusal for the customer's seller replaces the whole page with its message, and no form is
    // opened.
    if (auto recusa = RecusaVendedor(qryTmp.FieldByName("LkVendedor").AsInteger())) {
      p = {pages::TextoRecusa(pages::kFonteVermelha5, *recusa)};
      return TextoPagina();
    }
    p.push_back(AbreFormulario("VENDA", "/IniciarVenda", "return emailCheck(this)") + CampoOculto("ORIGEM", origem) +
                CampoOculto("CADASTROCLIENTE", "CONFIRMARCADASTRO") + chave +
                CampoOculto("NOMECLIENTE", qryTmp.FieldByName("Nome").AsString()));
  } else {
    JSPedeTexto("Nome COMPLETO da pessoa que está recebendo a senha:", "NOMERS", true, "");
    p.push_back(AbreFormulario("LIBACLI", "/LiberarAcessoCli", "return pedetxt(this)") + CampoOculto("NOMERS", ""));
  }
  // These hidden fields follow whichever form was opened, so all three forms carry them.
  p.push_back(CampoValidador + CampoOculto("CODIGOCLIENTE", qryTmp.FieldByName("Codigo").AsString()));
  DadosContato(*this);
  // The submit button closes the form, which keeps the DadosContato inputs inside it.
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></FORM></td>");
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  JSFocarPrimeiro(true, true, "0");
  return TextoPagina();
}

// `destino` is an action path without its leading slash. The form posts SAVCD back to it.
void TwMain::adPedeSenhaCliDevedor(const std::string& controle, const std::string& destino) {
  auto& p = PaginaHTML;
  // Adds the client-side check that SAVCD is not empty, which the form's onsubmit calls.
  JSValidaCampo("SAVCD", "C", "Informe a senha.", true, true);
  p.push_back("<P><FONT FACE=\"VERDANA\" SIZE=5 COLOR=RED><B>Este cliente está devedor.</FONT>");
  p.push_back(AbreFormulario("AUTVENDA", "/" + destino, "return ValidaSAVCD(this);"));
  p.push_back(CampoOculto("CONTROLECLIENTE", controle));
  // The session field, ORIGEM and the cart's fields travel on; a password never goes back into a page.
  RepassaCampos("CONTROLECLIENTE", "SAVCD");
  // The password field takes at most six characters.
  p.push_back("<P>Senha para autorizar venda: <INPUT TYPE=\"PASSWORD\" NAME=\"SAVCD\" SIZE=\"6\" MAXLENGTH=\"6\">");
  p.push_back(std::string(pages::kTabelaJusta) +
              "<TR><td><INPUT TYPE=\"submit\" VALUE=\"Autorizar venda\" CLASS=btPadrao></FORM></td>");
  // The statement button is a separate form, so it does not send the password.
  p.push_back(FormBotao({.nome = "EXTRATO",
                         .acao = "/ExtratoCliente",
                         .ocultos = CampoOculto("CONTROLECLIENTE", controle),
                         .legenda = "Extrato"}));
  BotaoMenuPrincipal(true, true, true, "");
  JSFocarPrimeiro(true, true, "0");
  p.push_back("</TR></TABLE>");
}

}  // namespace tarvex
