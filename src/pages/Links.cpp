// Links to outside services (the messaging service's send page, the federal revenue's company look-up)
// and the public action "/GerarLinkWhatsApp" that turns a typed phone number into such a link.
#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Links.h"
#include "pages/Rotinas.h"

namespace tarvex {
namespace {

constexpr std::string_view kEnvioWhatsApp = "https://api.whatsapp.com/send";

// Area code and an 8-digit landline (third digit not 9), or area code and a 9-digit mobile (third digit 9).
bool TelefoneBrasileiro(std::string_view digitos) {
  return (digitos.size() == 10 && digitos[2] != '9') || (digitos.size() == 11 && digitos[2] == '9');
}

std::string BrancosCodificados(std::string_view texto) {
  std::string saida;
  for (char c : texto) saida += c == ' ' ? std::string("%20") : std::string(1, c);
  return saida;
}

std::filesystem::path LogLinksWhatsApp() { return caminhos::PastaPrograma() / "LinksWhatsAppGerados.txt"; }

}  // namespace

std::string_view pages::EnderecoConsultaCNPJ() {
  return "https://solucoes.receita.fazenda.gov.br/Servicos/cnpjreva/cnpjreva_solicitacao.asp";
}

std::string TwMain::LinkWhatsApp(const std::string& telefone, const std::string& mensagem, bool comTexto) {
  std::string digitos = pages::LimpaTelefone(telefone);
  if (!TelefoneBrasileiro(digitos)) return telefone.empty() ? pages::Espacos(1) : pages::EscapaHTML(telefone);
  std::string endereco = std::string(kEnvioWhatsApp) + "?phone=55" + digitos;
  if (!mensagem.empty()) endereco += "&text=" + pages::EscapaAtributo(BrancosCodificados(mensagem));
  std::string link = "<A HREF=\"" + endereco + "\"" + AlvoLink + " " + AtributoDica +
                     "\"Enviar mensagem para o WhatsApp " + digitos + "\">" + pages::EscapaHTML(telefone) + "</A>";
  return comTexto ? " envie mensagem para o WhatsApp " + link : link;
}

std::string TwMain::LinkConsultaCNPJ(const std::string& cnpj) {
  std::string digitos = pages::SoNumeros(cnpj);
  if (digitos.empty()) return pages::Espacos(1);
  return "<A HREF=\"" + std::string(pages::EnderecoConsultaCNPJ()) + "?CNPJ=" + digitos + "\"" + AlvoLink + " " +
         AtributoDica + "\"Consultar este CNPJ no site da Receita Federal\">" + pages::EscapaHTML(cnpj) + "</a>";
}

// Public: no session. Shows the link for the typed number and records it, or asks for the number.
void TwMain::wMainGerarLinkWhatsAppAction() {
  MontaCabecalho("Gerar link de WhatsApp", false, false);
  std::string digitos = pages::SoNumeros(CamposEnviados.Value("NUMERO"));
  auto& p = PaginaHTML;
  if (!digitos.empty()) {
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
                "Clique no número para enviar uma mensagem: " + LinkWhatsApp(digitos, "", false) + "</P>");
    p.push_back(std::string(pages::kP) + std::string(pages::kVoltar));
    GravaLinhaLog(LogLinksWhatsApp(), digitos + " - IP " + IPCliente);
  } else {
    p.push_back(AbreFormulario("GERALINKWPP", "/GerarLinkWhatsApp", "desabilitar(this)"));
    p.push_back("<P>Número do WhatsApp: " + InputTexto + "NAME=\"NUMERO\" SIZE=\"20\" REQUIRED></P>");
    p.push_back("<P><INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></P>");
    p.push_back(std::string(pages::kFimForm));
  }
  EnviaPagina();
}

}  // namespace tarvex
