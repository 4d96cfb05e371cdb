// SMTP sending with libcurl: the message's headers and MIME parts, the TLS choice and the e-mail log.
#include "mail/Email.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "pages/Rotinas.h"
#include "platform/Curl.h"
#include "platform/DateTime.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "platform/Text.h"

namespace tarvex::mail {
namespace {

using platform::CheckCurl;
using platform::CurlList;
using platform::CurlMime;
using platform::SetCurlOption;

// The public provider whose host gets port 465 when the settings leave the port to the program.
constexpr std::string_view kProvedorPorta465 = "smtp.gmail.com";
constexpr long kTempoRespostaSegundos = 60;
constexpr const char* kTextoPlano = "text/plain; charset=UTF-8";
constexpr const char* kTextoHTML = "text/html; charset=UTF-8";
// Bytes of text per encoded word: 60 base64 characters, so a word stays within 75 characters.
constexpr std::size_t kBytesPorPalavra = 45;

bool AsciiImprimivel(std::string_view texto) {
  for (unsigned char c : texto)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string Base64(std::string_view dados) {
  static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  for (std::size_t i = 0; i < dados.size(); i += 3) {
    std::size_t resto = std::min<std::size_t>(3, dados.size() - i);
    std::uint32_t bloco = 0;
    for (std::size_t k = 0; k < 3; ++k)
      bloco = bloco << 8 | (k < resto ? static_cast<unsigned char>(dados[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      saida += k <= resto ? kAlfabeto[bloco >> (18 - 6 * k) & 0x3F] : '=';
  }
  return saida;
}

// A display name as a quoted string: quotes and backslashes escaped.
std::string FraseEntreAspas(std::string_view texto) {
  std::string saida = "\"";
  for (char c : texto) {
    if (c == '"' || c == '\\') saida += '\\';
    saida += c;
  }
  return saida + "\"";
}

// A file name as it may stand in a quoted parameter or a content id: control characters, quotes,
// backslashes and angle brackets dropped.
std::string NomeParaCabecalho(std::string_view texto) {
  std::string saida;
  for (char c : texto)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && std::string_view("\"\\<>").find(c) == std::string_view::npos)
      saida += c;
  return saida;
}

// Date header in the form of RFC 5322, local time, independent of the process locale.
std::string DataCabecalho() {
  static constexpr std::array<const char*, 7> kDias = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMeses = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  char texto[64];
  std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d ", kDias[static_cast<std::size_t>(local.tm_wday)],
                local.tm_mday, kMeses[static_cast<std::size_t>(local.tm_mon)], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec);
  char zona[16];
  std::strftime(zona, sizeof zona, "%z", &local);
  return std::string(texto) + zona;
}

// The content type this program fixes for a file by its extension; null leaves it to libcurl.
// The file's extension in lower case, without its point.
std::string Extensao(const std::filesystem::path& arquivo) {
  std::string extensao = platform::LowerCase(arquivo.extension().string());
  if (!extensao.empty() && extensao[0] == '.') extensao.erase(0, 1);
  return extensao;
}

const char* TipoPorExtensao(const std::filesystem::path& arquivo) {
  const std::string extensao = Extensao(arquivo);
  if (extensao == "gif") return "image/gif";
  if (extensao == "jpg" || extensao == "jpe" || extensao == "jpeg") return "image/jpeg";
  if (extensao == "htm" || extensao == "html") return "text/html";
  if (extensao == "bmp") return "image/bmp";
  return nullptr;
}

// A file part's type: the one of its extension, or for a text file plain text in its own character set, UTF-8 when
// it reads as such and otherwise Windows-1252, in which the installation's Windows programs write (the card
// program's receipt). Empty: left to the mail library.
std::string TipoDoArquivo(const std::filesystem::path& arquivo) {
  if (const char* tipo = TipoPorExtensao(arquivo)) return tipo;
  if (Extensao(arquivo) != "txt") return {};
  const std::vector<std::string> linhas = platform::ReadLines(arquivo);
  return std::string("text/plain; charset=") +
         (std::all_of(linhas.begin(), linhas.end(), [](const std::string& l) { return platform::IsValidUtf8(l); })
              ? "UTF-8"
              : "windows-1252");
}

curl_mimepart* NovaParte(curl_mime* mime) {
  curl_mimepart* parte = platform::Curl().mime_addpart(mime);
  if (!parte) throw std::runtime_error("curl_mime_addpart failed");
  return parte;
}

CurlMime NovoMime(CURL* curl) {
  CurlMime mime(platform::Curl().mime_init(curl));
  if (!mime) throw std::runtime_error("curl_mime_init failed");
  return mime;
}

void ParteTexto(curl_mime* mime, const std::string& texto, const char* tipo) {
  curl_mimepart* parte = NovaParte(mime);
  CheckCurl(platform::Curl().mime_data(parte, texto.data(), texto.size()));
  CheckCurl(platform::Curl().mime_type(parte, tipo));
  CheckCurl(platform::Curl().mime_encoder(parte, "quoted-printable"));
}

// A file as an attachment, or as an inline part whose content id is its file name.
void ParteArquivo(curl_mime* mime, const std::filesystem::path& arquivo, bool emLinha) {
  if (!std::filesystem::is_regular_file(arquivo))
    throw std::runtime_error("Arquivo anexo não encontrado: " + arquivo.filename().string());
  curl_mimepart* parte = NovaParte(mime);
  CheckCurl(platform::Curl().mime_filedata(parte, arquivo.c_str()));
  if (const std::string tipo = TipoDoArquivo(arquivo); !tipo.empty())
    CheckCurl(platform::Curl().mime_type(parte, tipo.c_str()));
  CheckCurl(platform::Curl().mime_encoder(parte, "base64"));
  if (!emLinha) return;
  std::string nome = NomeParaCabecalho(arquivo.filename().string());
  CurlList cabecalhos;
  cabecalhos.Append("Content-Disposition: inline; filename=\"" + nome + "\"");
  cabecalhos.Append("Content-ID: <" + nome + ">");
  CheckCurl(platform::Curl().mime_headers(parte, cabecalhos.Get(), 1));
  cabecalhos.Release();
}

// A part of `mime` holding the parts of `interno` as the multipart type given.
void ParteComposta(curl_mime* mime, CurlMime interno, const char* tipo) {
  curl_mimepart* parte = NovaParte(mime);
  CheckCurl(platform::Curl().mime_subparts(parte, interno.get()));
  interno.release();
  CheckCurl(platform::Curl().mime_type(parte, tipo));
}

int AoConectar(void* dados, char*, char*, int, int) {
  try {
    auto* email = static_cast<TEmail*>(dados);
    email->GravaLOGEmail("Conectado! Enviando email \"" + email->Subject + "\"");
  } catch (...) {
    // The log line is not worth stopping the message for.
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

std::string CodificaCabecalho(std::string_view texto) {
  if (AsciiImprimivel(texto)) return std::string(texto);
  std::string saida;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    // A word ends between characters, never inside one.
    std::size_t fim = inicio + platform::Utf8LeftBytes(texto.substr(inicio), kBytesPorPalavra).size();
    if (fim == inicio) fim = inicio + 1;
    if (!saida.empty()) saida += "\r\n ";
    saida += "=?UTF-8?B?" + Base64(texto.substr(inicio, fim - inicio)) + "?=";
    inicio = fim;
  }
  return saida;
}

std::string FormataEndereco(const TEmailAddress& endereco) {
  if (endereco.Name.empty()) return endereco.Email;
  std::string nome = AsciiImprimivel(endereco.Name) ? FraseEntreAspas(endereco.Name) : CodificaCabecalho(endereco.Name);
  return nome + " <" + endereco.Email + ">";
}

void VerificaEndereco(std::string_view endereco, std::string_view papel) {
  constexpr std::string_view kProibidos = "<>()[],;:\"\\";
  bool valido = true;
  std::string visivel;
  for (char c : endereco) {
    auto byte = static_cast<unsigned char>(c);
    bool controle = byte <= 0x20 || byte == 0x7F;
    if (controle || kProibidos.find(c) != std::string_view::npos) valido = false;
    visivel += controle ? ' ' : c;
  }
  if (!valido)
    throw std::runtime_error("Endereço de e-mail " + std::string(papel) + " inválido: \"" + pages::Apara(visivel) + "\"");
}

std::string EnderecoServidor(const std::string& host, int porta, bool tls) {
  return (tls && porta == 465 ? "smtps://" : "smtp://") + host + ":" + std::to_string(porta);
}

int PortaAutomatica(std::string_view host) {
  return platform::LowerCase(pages::Apara(host)) == kProvedorPorta465 ? 465 : 587;
}

TEmail::TEmail(std::filesystem::path arquivoLOG) : NomeArquivoLOG(std::move(arquivoLOG)) { IniciaLOGEmail(); }

TEmailAddress& TEmail::ToEmailAddress() {
  if (ToEmailAddressList.empty()) ToEmailAddressList.emplace_back();
  return ToEmailAddressList.front();
}

void TEmail::IniciaLOGEmail() { logIniciado_ = false; }

void TEmail::GravaLOGEmail(const std::string& txt) {
  std::vector<std::string> linhas;
  platform::AppendOptions opcoes;
  if (!logIniciado_) {
    linhas.emplace_back();
    opcoes.emptyAtLines = kLimiteLogEmail + 1;  // emptied when it holds more than the limit
  }
  linhas.push_back(DateTime::Now().ToBrazilian() + " - " + txt);
  try {
    std::filesystem::create_directories(NomeArquivoLOG.parent_path());
    platform::AppendLines(NomeArquivoLOG, linhas, opcoes);
    logIniciado_ = true;
  } catch (const std::exception&) {
    // The message goes on without its log.
  }
}

bool TEmail::Send() {
  try {
    GravaLOGEmail("Iniciando envio de e-mail");
    const TEmailAddress& remetente = SenderEmailAddress.Email.empty() ? FromEmailAddress : SenderEmailAddress;
    TEmailAddress de = ResponderPara.empty() ? FromEmailAddress : TEmailAddress{ResponderPara, ResponderPara};
    VerificaEndereco(remetente.Email, "do remetente");
    VerificaEndereco(de.Email, "do remetente");
    for (const auto& destinatario : ToEmailAddressList) VerificaEndereco(destinatario.Email, "do destinatário");

    platform::CurlEasy curl = platform::NewCurl();
    CurlList cabecalhos;
    cabecalhos.Append("Date: " + DataCabecalho());
    cabecalhos.Append("From: " + FormataEndereco(de));
    cabecalhos.Append("Sender: " + FormataEndereco(remetente));
    if (!ResponderPara.empty()) cabecalhos.Append("Reply-To: " + ResponderPara);
    CurlList destinatarios;
    std::string para;
    for (const auto& destinatario : ToEmailAddressList) {
      GravaLOGEmail("Destinatário: " + destinatario.Name + " <" + destinatario.Email + ">");
      destinatarios.Append("<" + destinatario.Email + ">");
      para += (para.empty() ? "" : ", ") + FormataEndereco(destinatario);
    }
    cabecalhos.Append("To: " + para);
    cabecalhos.Append("Subject: " + CodificaCabecalho(Subject));
    cabecalhos.Append("X-Mailer: QUORIN");

    // The message is multipart/mixed: the body first (the text alone, or the text and the HTML as
    // alternatives, the HTML with its inline pictures in a related part), then the attachments.
    CurlMime mensagem = NovoMime(curl.get());
    if (HtmlBody.empty()) {
      ParteTexto(mensagem.get(), TextBody, kTextoPlano);
      for (const auto& arquivo : InlineAttachments) ParteArquivo(mensagem.get(), arquivo, true);
    } else {
      CurlMime alternativas = NovoMime(curl.get());
      ParteTexto(alternativas.get(), TextBody, kTextoPlano);
      if (InlineAttachments.empty()) {
        ParteTexto(alternativas.get(), HtmlBody, kTextoHTML);
      } else {
        CurlMime relacionadas = NovoMime(curl.get());
        ParteTexto(relacionadas.get(), HtmlBody, kTextoHTML);
        for (const auto& arquivo : InlineAttachments) ParteArquivo(relacionadas.get(), arquivo, true);
        ParteComposta(alternativas.get(), std::move(relacionadas), "multipart/related");
      }
      ParteComposta(mensagem.get(), std::move(alternativas), "multipart/alternative");
    }
    for (const auto& arquivo : FileAttachments) ParteArquivo(mensagem.get(), arquivo, false);

    // Without a user and a password the message goes unauthenticated, in the clear, to port 25.
    bool credenciais = !Smtp.User.empty() && !Smtp.Password.empty();
    bool tls = credenciais && Smtp.SSL;
    int porta = credenciais ? Smtp.Port : 25;
    if (tls) {
      GravaLOGEmail("Configurando SSL");
      SetCurlOption(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      SetCurlOption(curl.get(), CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
      std::string autoridades = platform::Setting("TARVEX_SMTP_CA_FILE", "");
      if (!autoridades.empty()) SetCurlOption(curl.get(), CURLOPT_CAINFO, autoridades.c_str());
    }
    if (credenciais) {
      SetCurlOption(curl.get(), CURLOPT_USERNAME, Smtp.User.c_str());
      SetCurlOption(curl.get(), CURLOPT_PASSWORD, Smtp.Password.c_str());
    }
    std::string url = EnderecoServidor(Smtp.Address, porta, tls);
    std::string envelope = "<" + remetente.Email + ">";
    SetCurlOption(curl.get(), CURLOPT_URL, url.c_str());
    SetCurlOption(curl.get(), CURLOPT_MAIL_FROM, envelope.c_str());
    SetCurlOption(curl.get(), CURLOPT_MAIL_RCPT, destinatarios.Get());
    SetCurlOption(curl.get(), CURLOPT_HTTPHEADER, cabecalhos.Get());
    SetCurlOption(curl.get(), CURLOPT_MIMEPOST, mensagem.get());
    SetCurlOption(curl.get(), CURLOPT_SERVER_RESPONSE_TIMEOUT, kTempoRespostaSegundos);
    SetCurlOption(curl.get(), CURLOPT_PREREQFUNCTION, &AoConectar);
    SetCurlOption(curl.get(), CURLOPT_PREREQDATA, static_cast<void*>(this));

    GravaLOGEmail("Conectando ao servidor SMTP: " + Smtp.Address + (tls ? " (SSL)" : "") +
                  " - Porta: " + std::to_string(porta) + " - Usuário: " + Smtp.User);
    platform::PerformCurl(curl.get());
    GravaLOGEmail("Desconectando do servidor SMTP");
    return true;
  } catch (const std::exception& erro) {
    Exception = pages::Apara(erro.what());
    GravaLOGEmail("ERRO: " + Exception);
    return false;
  }
}

}  // namespace tarvex::mail
