// Sending one e-mail through the firm's SMTP account, and the letterhead that starts an e-mail body.
#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "mail/Email.h"
#include "mail/TextoHTML.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

std::filesystem::path ArquivoLogEmail(bool modoFabricante) {
  return platform::MapPath(std::string(modoFabricante ? caminhos::kPastaQuorin : caminhos::kPastaPrograma) +
                           "\\email.log");
}

// Callers make the attachments as temporary files for one message; they go whatever the outcome.
void ApagaAnexos(const std::vector<std::string>& anexos) {
  for (const auto& anexo : anexos) {
    std::error_code ignorado;
    std::filesystem::remove(anexo, ignorado);
  }
}

}  // namespace

bool TwMain::EnviaEmail(const std::string& nomeRemetente, const std::string& emailRemetente, const std::string& senha,
                        const std::string& servidorSMTP, const std::string& destinatario, const std::string& assunto,
                        const std::string& corpo, bool silencioso, const std::vector<std::string>& anexos,
                        const std::function<void()>& anota) {
  bool enviado = false;
  try {
    // The account given, or else the one configured in the database; the login defaults to the sender.
    std::string nome = nomeRemetente.empty() ? NomeEmpresa : nomeRemetente;
    std::string remetente = emailRemetente, senhaConta = senha, servidor = servidorSMTP, login;
    int porta = 0;
    bool tls = true;
    if (servidor.empty() && ConfigBanco) {
      servidor = ConfigBanco->ReadString("Email", "SMTPServer", "");
      remetente = ConfigBanco->ReadString("Email", "HomeAddr", "");
      senhaConta = ConfigBanco->ReadString("Email", "Password", "");
      login = ConfigBanco->ReadString("Email", "LoginServer", "");
      porta = ConfigBanco->ReadInteger("Email", "PortaSMTP", 0);
      tls = ConfigBanco->ReadBool("Email", "RequerSSL", true);
    }
    if (porta == 0) porta = mail::PortaAutomatica(servidor);
    if (remetente.empty()) remetente = EmailEmpresa;
    if (login.empty()) login = remetente;
    if (servidor.empty() || senhaConta.empty()) {
      MensagemAlerta =
          "Não foi possível enviar o e-mail porque o sistema não está configurado corretamente, verifique as "
          "configurações de internet no software ZUN.";
      return false;
    }
    // An address that could break the message's headers is refused before anything is sent.
    mail::VerificaEndereco(destinatario, "do destinatário");
    mail::VerificaEndereco(remetente, "do remetente");
    mail::TEmail email(ArquivoLogEmail(ModoFabricante));
    email.FromEmailAddress = {nome, remetente};
    email.SenderEmailAddress = {nome, remetente};
    email.ToEmailAddress() = {destinatario, destinatario};
    email.Subject = assunto;
    // An HTML body goes with its plain text as the alternative.
    const bool html = platform::LowerCase(corpo).find("<html>") != std::string::npos;
    email.HtmlBody = html ? corpo : "";
    email.TextBody = html ? mail::TextoDoHTML(corpo) : corpo;
    email.Smtp = {login, servidor, senhaConta, static_cast<std::uint16_t>(porta), tls};
    for (const auto& anexo : anexos) email.FileAttachments.emplace_back(anexo);
    // The server is talked to outside the request's transaction, the work so far committed with its history line;
    // the attachment files are deleted either way.
    if (Conexao.InTransaction()) GravaHistorico();
    Conexao.ForaDaTransacao([&] {
      enviado = email.Send();
      if (!enviado) return;
      FeitoForaDoBanco.push_back({"O e-mail foi enviado para " + destinatario + ".",
                                  anota ? std::optional<bool>(false) : std::nullopt});
      if (!anota) return;
      Conexao.Insiste(anota);
      FeitoForaDoBanco.back().anotado = true;
    });
    if (!enviado && !silencioso) MensagemAlerta = email.Exception;
    ApagaAnexos(anexos);
    return enviado;
  } catch (const std::exception& erro) {
    ApagaAnexos(anexos);
    // A busy database, or a failure after the message went out, ends the request: its page tells what was sent.
    if (enviado || Conexao.Ocupada()) throw;
    MensagemAlerta = std::string(pages::kErro) + " ao enviar e-mail: " + pages::Apara(erro.what());
    return false;
  }
}

void TwMain::CabecalhoEmail() {
  auto& r = RodapeHTML;
  r.clear();
  r.push_back("<HTML><HEAD><meta charset=\"UTF-8\"></HEAD><BODY TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\"><FONT FACE=\"VERDANA\" SIZE=\"2\">");
  if (ModoFabricante) {
    r.push_back("<meta name=\"Author\" content=\"QUORIN\"><title>QUORIN</title>");
    r.push_back("<FONT FACE=\"Arial\" SIZE=\"7\"><B><I>QUORIN</B></I></FONT><HR>");
  } else if (!URLLogotipo.empty()) {
    std::string logotipo = "<IMG SRC=\"" + pages::EscapaAtributo(URLLogotipo) + "\" BORDER=0>";
    if (!URLLojaVirtual.empty())
      logotipo = "<A HREF=\"" + pages::EscapaAtributo(URLLojaVirtual) + "\"" + AlvoLink + ">" + logotipo + "</A>";
    r.push_back(logotipo);
  } else {
    std::string site = pages::EscapaAtributo(URLFabricante);
    for (const char* imagem : {"/imagens/logonovo1.jpg", "/imagens/logonovo2.gif"})
      r.push_back("<A HREF=\"" + site + "\"" + AlvoLink + "><IMG SRC=\"" + site + imagem + "\" BORDER=0 " +
                  AtributoDica + "\"Entrar no site " + site + "\"></A>");
  }
}

}  // namespace tarvex
