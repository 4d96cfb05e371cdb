// One e-mail message sent over SMTP with libcurl: addresses, account, bodies, attachments and its log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::mail {

struct TEmailAddress {
  std::string Name;
  std::string Email;
};

using TEmailAddressList = std::vector<TEmailAddress>;

struct TEmailSmtp {
  std::string User;
  std::string Address;  // the server's host
  std::string Password;
  std::uint16_t Port = 25;
  bool SSL = false;
};

// The e-mail log keeps at most this many lines; a longer one is emptied when the next message starts.
inline constexpr std::size_t kLimiteLogEmail = 100'000;

class TEmail {
 public:
  // Starts the message's entries in the log file `arquivoLOG`.
  explicit TEmail(std::filesystem::path arquivoLOG);

  TEmailAddress FromEmailAddress;
  TEmailAddress SenderEmailAddress;
  TEmailAddressList ToEmailAddressList;
  std::string Subject;
  std::string ResponderPara;  // the reply-to address
  std::string TextBody;
  std::string HtmlBody;
  std::vector<std::filesystem::path> FileAttachments;
  std::vector<std::filesystem::path> InlineAttachments;  // the HTML refers to each as cid:<file name>
  TEmailSmtp Smtp;
  std::string Exception;  // why the last Send failed

  // The first recipient, added empty when there is none.
  TEmailAddress& ToEmailAddress();

  // Hands the message to the server. Every step goes to the log; a failure is kept in Exception,
  // logged as "ERRO: ..." and gives false.
  bool Send();

  // Begins the entries of a new message: one empty line, after emptying a log that is over its limit.
  void IniciaLOGEmail();
  // Appends date and time, " - " and the text to the log file at once. A log that cannot be written
  // does not stop the message.
  void GravaLOGEmail(const std::string& txt);

 private:
  std::filesystem::path NomeArquivoLOG;
  bool logIniciado_ = false;  // this message's first entry is written
};

// The text as it may stand in a header whose line already holds `coluna` characters ("Subject: " is 9): unchanged
// when it is printable ASCII, otherwise as RFC 2047 encoded words of UTF-8, each line within 76 characters, folded
// onto continuation lines and cut between words (a word longer than a line between characters).
std::string CodificaCabecalho(std::string_view texto, std::size_t coluna = 0);
// "name" <address> for an address header (starting after `coluna` characters of its line); the bare address when
// there is no name.
std::string FormataEndereco(const TEmailAddress& endereco, std::size_t coluna = 0);
// Refuses an address holding line breaks, blanks, control characters or the characters that separate
// or delimit addresses in a header: throws std::runtime_error naming the role ("do destinatário").
void VerificaEndereco(std::string_view endereco, std::string_view papel);
// The server's URL: with TLS on port 465 TLS from the first byte (smtps); otherwise a plain start (smtp),
// which STARTTLS upgrades when TLS is on.
std::string EnderecoServidor(const std::string& host, int porta, bool tls);
// Port 465 for the one public provider known to want it, 587 for every other host.
int PortaAutomatica(std::string_view host);

}  // namespace tarvex::mail
