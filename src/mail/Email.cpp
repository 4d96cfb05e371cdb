// SMTP sending with libcurl: the message's headers and MIME parts, the TLS choice and the e-mail log.
#include "mail/Email.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "pages/Rotinas.h"
#include "platform/Aleatorio.h"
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
// RFC 2047: an encoded word is at most 75 characters, a header line holding one at most 76.
constexpr std::size_t kPalavraMaxima = 75;
constexpr std::size_t kLinhaMaxima = 76;
// "=?UTF-8?B?" and "?=" around the base64 text.
constexpr std::size_t kTamanhoMoldura = 12;

// The length of the encoded word of `bytes` bytes of text.
std::size_t TamanhoPalavra(std::size_t bytes) { return kTamanhoMoldura + (bytes + 2) / 3 * 4; }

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

// The word without the blanks after it.
std::string_view Nucleo(std::string_view palavra) { return palavra.substr(0, palavra.find_last_not_of(' ') + 1); }

// The text's words, each with the blanks that follow it (a text that starts with blanks starts with a word of blanks).
std::vector<std::string_view> PalavrasComBrancos(std::string_view texto) {
  std::vector<std::string_view> palavras;
  while (!texto.empty()) {
    std::size_t fim = texto.find_first_not_of(' ', std::min(texto.find(' '), texto.size()));
    if (fim == std::string_view::npos) fim = texto.size();
    palavras.push_back(texto.substr(0, fim));
    texto.remove_prefix(fim);
  }
  return palavras;
}

// Whether a word may stand as it is in unstructured text (a subject): printable ASCII that reads as no encoded word.
bool TextoSimples(std::string_view palavra) {
  return AsciiImprimivel(palavra) && palavra.find("=?") == std::string_view::npos;
}

// Whether a word may stand as it is in a display name: an atom (RFC 5322's atext) that reads as no encoded word.
bool AtomoSimples(std::string_view palavra) {
  return palavra.find("=?") == std::string_view::npos && std::all_of(palavra.begin(), palavra.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
         });
}

// A header's text written onto lines of at most 76 characters, the first of which already holds `coluna`.
class LinhasCabecalho {
 public:
  explicit LinhasCabecalho(std::size_t coluna) : coluna_(coluna) {}
  const std::string& Texto() const { return texto_; }
  std::size_t Coluna() const { return coluna_; }

  // A word as it is, with its blanks: on the next line, after the blank before it, when this one has no room.
  void Simples(std::string_view palavra) {
    if (coluna_ + Nucleo(palavra).size() > kLinhaMaxima && PodeDobrar()) Dobra();
    Escreve(palavra);
  }

  // Text as encoded words: one when it fits, on the next line when this one has no room; a text longer than a line
  // is cut after its last blank that fits (a word longer than a line between characters), each word on a line.
  void Codificada(std::string_view texto) {
    while (!texto.empty()) {
      if (TamanhoPalavra(texto.size()) > Espaco() && PodeDobrar()) Dobra();
      if (TamanhoPalavra(texto.size()) <= Espaco()) return Escreve(Palavra(texto));
      const std::size_t bytes = Espaco() < kTamanhoMoldura + 4 ? 0 : (Espaco() - kTamanhoMoldura) / 4 * 3;
      std::string_view parte = platform::Utf8LeftBytes(texto, bytes);
      if (const std::size_t branco = parte.rfind(' '); branco != std::string_view::npos) parte = parte.substr(0, branco + 1);
      if (parte.empty()) parte = texto.substr(0, std::max<std::size_t>(1, platform::Utf8LeftBytes(texto, 4).size()));
      Escreve(Palavra(parte));
      texto.remove_prefix(parte.size());
      texto_ += "\r\n ";  // a reader joins adjacent encoded words without the blank between them
      coluna_ = 1;
    }
  }

 private:
  static std::string Palavra(std::string_view bytes) { return "=?UTF-8?B?" + Base64(bytes) + "?="; }
  // The room left on this line for an encoded word.
  std::size_t Espaco() const { return std::min(kPalavraMaxima, kLinhaMaxima - std::min(coluna_, kLinhaMaxima)); }
  // A blank ends what is written on a line begun before it: the line may be folded there.
  bool PodeDobrar() const { return coluna_ > 1 && !texto_.empty() && texto_.back() == ' '; }
  void Dobra() {
    texto_.insert(texto_.size() - 1, "\r\n");
    coluna_ = 1;
  }
  void Escreve(std::string_view parte) {
    texto_ += parte;
    coluna_ += parte.size();
  }

  std::size_t coluna_;
  std::string texto_;
};

// The text for a header whose line already holds `coluna` characters: the words `simples` accepts as they are, each
// run of the others as encoded words (the blanks inside a run encoded with it, those after it as they are).
LinhasCabecalho Codifica(std::string_view texto, std::size_t coluna, bool (*simples)(std::string_view)) {
  LinhasCabecalho linhas(coluna);
  const std::vector<std::string_view> palavras = PalavrasComBrancos(texto);
  for (std::size_t i = 0; i < palavras.size();) {
    if (simples(Nucleo(palavras[i]))) {
      linhas.Simples(palavras[i++]);
      continue;
    }
    std::size_t fim = i;
    while (fim < palavras.size() && !simples(Nucleo(palavras[fim]))) ++fim;
    const std::string_view ultima = palavras[fim - 1];
    linhas.Codificada(std::string_view(palavras[i].data(),
                                       static_cast<std::size_t>(ultima.data() - palavras[i].data()) + Nucleo(ultima).size()));
    linhas.Simples(ultima.substr(Nucleo(ultima).size()));
    i = fim;
  }
  return linhas;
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

// A header of one address: its name, then the address.
std::string CabecalhoEndereco(std::string_view nome, const TEmailAddress& endereco) {
  return std::string(nome) + FormataEndereco(endereco, nome.size());
}

// A Message-ID of the sender's domain (the server's name when the address has none), unique by the time and 32 random
// hexadecimal digits.
std::string IdentificadorMensagem(std::string_view remetente, std::string_view servidor) {
  const std::size_t arroba = remetente.rfind('@');
  const std::string_view dominio = arroba == std::string_view::npos ? servidor : remetente.substr(arroba + 1);
  return "<" + std::to_string(std::time(nullptr)) + "." + platform::HexadecimaisAleatorios(32) + "@" +
         std::string(dominio.empty() ? "localhost" : dominio) + ">";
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

std::string CodificaCabecalho(std::string_view texto, std::size_t coluna) {
  return Codifica(texto, coluna, TextoSimples).Texto();
}

std::string FormataEndereco(const TEmailAddress& endereco, std::size_t coluna) {
  if (endereco.Name.empty()) return endereco.Email;
  if (AsciiImprimivel(endereco.Name)) return FraseEntreAspas(endereco.Name) + " <" + endereco.Email + ">";
  const LinhasCabecalho nome = Codifica(endereco.Name, coluna, AtomoSimples);
  // The address goes on a line of its own when the name's last line has no room for it.
  return nome.Texto() + (nome.Coluna() + 3 + endereco.Email.size() > kLinhaMaxima ? "\r\n <" : " <") +
         endereco.Email + ">";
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
    cabecalhos.Append("Message-ID: " + IdentificadorMensagem(remetente.Email, Smtp.Address));
    cabecalhos.Append(CabecalhoEndereco("From: ", de));
    cabecalhos.Append(CabecalhoEndereco("Sender: ", remetente));
    if (!ResponderPara.empty()) cabecalhos.Append("Reply-To: " + ResponderPara);
    CurlList destinatarios;
    std::string para = "To: ";
    for (const auto& destinatario : ToEmailAddressList) {
      GravaLOGEmail("Destinatário: " + destinatario.Name + " <" + destinatario.Email + ">");
      destinatarios.Append("<" + destinatario.Email + ">");
      if (&destinatario != &ToEmailAddressList.front()) para += ",\r\n ";
      para += FormataEndereco(destinatario, para.size() - (para.rfind('\n') + 1));
    }
    cabecalhos.Append(para);
    cabecalhos.Append("Subject: " + CodificaCabecalho(Subject, std::string_view("Subject: ").size()));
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
