// Sending e-mail through real SMTP servers on 127.0.0.1 (tools/servidor_smtp.py on aiosmtpd): plain with
// a login, STARTTLS with a certificate made here, the failure paths of EnviaEmail, and an order's bank slips.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>

#include "core/TwMain.h"
#include "mail/Email.h"
#include "platform/LogFile.h"
#include "support/Instalacao.h"
#include "support/LeituraPdf.h"
#include "support/Modulo.h"
#include "support/Processo.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

constexpr const char* kConta = "conta@example.com";
constexpr const char* kSenha = "segredo-smtp";

// One message as the server kept it.
struct Recebida {
  std::vector<std::string> envelope;
  std::map<std::string, std::string> cabecalhos;
  std::string estrutura, texto, html;
  std::filesystem::path anexos;
};

class Servidor {
 public:
  // Starts the SMTP server script with its inbox folder and the test account, then any extra
  // flags, and takes the listening port from a line read from the process. The inbox folder is
  // created before the process starts.
  explicit Servidor(std::vector<std::string> extras) {
    std::vector<std::string> argumentos = {test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                                           (pasta_ / "caixa").string(), "--usuario", kConta, "--senha", kSenha};
    argumentos.insert(argumentos.end(), extras.begin(), extras.end());
    std::filesystem::create_directories(pasta_ / "caixa");
    processo_ = std::make_unique<test::Processo>(argumentos);
    porta_ = processo_->LeLinha(15);
  }
  const std::string& Porta() const { return porta_; }
  // Clears every stored message so that a server shared by the whole suite starts each test with
  // an empty inbox.
  void Esvazia() {
    for (const auto& entrada : std::filesystem::directory_iterator(pasta_ / "caixa"))
      std::filesystem::remove_all(entrada.path());
  }
  // Reads each message folder in the inbox, sorted by folder name, into a Recebida. The tests read
  // index 0 as the first message sent.
  std::vector<Recebida> Mensagens() const {
    std::vector<std::filesystem::path> pastas;
    for (const auto& entrada : std::filesystem::directory_iterator(pasta_ / "caixa")) pastas.push_back(entrada.path());
    std::sort(pastas.begin(), pastas.end());
    std::vector<Recebida> mensagens;
    for (const auto& pasta : pastas) {
      Recebida m;
      m.envelope = platform::ReadLines(pasta / "envelope.txt");
      // Each header line is split at its first colon, and the value starts two characters later,
      // past ": ". "Subject: Pedido" becomes key "Subject" and value "Pedido". A header name that
      // appears more than once keeps only its last value.
      for (const auto& linha : platform::ReadLines(pasta / "cabecalhos.txt"))
        m.cabecalhos[linha.substr(0, linha.find(':'))] = linha.substr(linha.find(':') + 2);
      m.estrutura = test::ReadFile(pasta / "estrutura.txt");
      m.texto = test::ReadFile(pasta / "texto.txt");
      m.html = test::ReadFile(pasta / "html.html");
      m.anexos = pasta / "anexos";
      mensagens.push_back(std::move(m));
    }
    return mensagens;
  }

 private:
  // Owns the inbox folder. It is declared before processo_, so it is destroyed after the server
  // process is gone.
  test::TempDir pasta_;
  std::unique_ptr<test::Processo> processo_;
  std::string porta_;
};

class Email : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificados_ = std::make_unique<test::TempDir>();
    auto cert = (*certificados_ / "cert.pem").string(), chave = (*certificados_ / "chave.pem").string();
    ASSERT_EQ(test::Executa({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                             "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", chave, "-out", cert, "-days", "2",
                             "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
              0);
    simples_ = std::make_unique<Servidor>(std::vector<std::string>{});
    tls_ = std::make_unique<Servidor>(std::vector<std::string>{"--certificado", cert, "--chave", chave});
  }
  // Stops both servers before removing the certificate folder the TLS server was started with.
  static void TearDownTestSuite() {
    simples_.reset();
    tls_.reset();
    certificados_.reset();
  }
  void SetUp() override {
    simples_->Esvazia();
    tls_->Esvazia();
  }
  // Removes the CA file variable so that a certificate authority trusted in one test does not make
  // the TLS server trusted in the tests that follow.
  void TearDown() override { unsetenv("TARVEX_SMTP_CA_FILE"); }

  // The section Email of the settings table for a server on 127.0.0.1.
  static std::string Configuracao(const std::string& porta, bool ssl, const std::string& senha = kSenha) {
    // Builds the settings rows by plain string concatenation. The password parameter lets a test
    // set a wrong password while keeping the right account and port.
    return "insert into TABZUNINI (Secao, Ident, Valor) values "
           "('Email', 'SMTPServer', '127.0.0.1'), ('Email', 'HomeAddr', 'loja@example.com'), "
           "('Email', 'Password', '" + senha + "'), ('Email', 'LoginServer', '" + kConta + "'), "
           "('Email', 'PortaSMTP', '" + porta + "'), ('Email', 'RequerSSL', '" + (ssl ? "1" : "0") + "');";
  }

  // A temporary file the way callers make attachments.
  static std::string Anexo(const InstalacaoTeste& inst, const std::string& nome, const std::string& conteudo) {
    // Places the file under the installation root, so it is removed along with the test
    // installation if EnviaEmail leaves it in place.
    auto arquivo = inst.Raiz() / "anexos" / nome;
    test::WriteFile(arquivo, conteudo);
    return arquivo.string();
  }

  static std::vector<std::string> LogEmail(const InstalacaoTeste& inst) {
    return platform::ReadLines(inst.Programa() / "email.log");
  }

  static std::unique_ptr<test::TempDir> certificados_;
  static std::unique_ptr<Servidor> simples_, tls_;
};

std::unique_ptr<test::TempDir> Email::certificados_;
std::unique_ptr<Servidor> Email::simples_, Email::tls_;

TEST_F(Email, HtmlWithAttachmentsIsMixedWithTheBodiesAsAlternatives) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), Configuracao(simples_->Porta(), false));
  const std::string assunto = "Orçamento nº 15 – Padaria São João: confirmação do pedido com acentuação e um texto longo";
  const std::string corpo = "<html><body><p>Olá, <b>Maria</b>!</p><p>Segue o orçamento.</p></body></html>";
  auto pdf = Anexo(inst, "orcamento.pdf", "%PDF-1.4 conteúdo de teste");
  auto gif = Anexo(inst, "logo.gif", std::string("GIF89a\x01\x00\x01\x00\x00\xff", 12));
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});

  // The empty first argument makes the From name fall back to the installation's shop name, "Loja
  // Teste". The last argument, false, means not silent, so a failure would set MensagemAlerta.
  ASSERT_TRUE(wMain.EnviaEmail("", "", "", "", "cliente@example.com", assunto, corpo, false, {pdf, gif}))
      << wMain.MensagemAlerta;
  EXPECT_EQ(wMain.MensagemAlerta, "");

  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  const auto& m = mensagens[0];
  EXPECT_EQ(m.envelope, (std::vector<std::string>{"loja@example.com", "cliente@example.com"}));
  EXPECT_EQ(m.cabecalhos.at("Subject"), assunto);
  EXPECT_EQ(m.cabecalhos.at("From"), "Loja Teste <loja@example.com>");
  EXPECT_EQ(m.cabecalhos.at("Sender"), "Loja Teste <loja@example.com>");
  EXPECT_THAT(m.cabecalhos.at("To"), HasSubstr("<cliente@example.com>"));
  EXPECT_EQ(m.cabecalhos.at("X-Mailer"), "QUORIN");
  // With an HTML body and two files, the message is mixed: one alternative part holding a
  // plain-text rendering and the HTML, then the files in the order they were passed.
  EXPECT_EQ(m.estrutura,
            "multipart/mixed\n"
            "  multipart/alternative\n"
            "    text/plain\n"
            "    text/html\n"
            "  application/pdf attachment orcamento.pdf\n"
            "  image/gif attachment logo.gif\n");
  EXPECT_EQ(m.texto, "Olá, Maria!\r\n\r\nSegue o orçamento.\r\n");
  EXPECT_EQ(m.html, corpo);
  EXPECT_EQ(test::ReadFile(m.anexos / "orcamento.pdf"), "%PDF-1.4 conteúdo de teste");
  EXPECT_EQ(test::ReadFile(m.anexos / "logo.gif"), std::string("GIF89a\x01\x00\x01\x00\x00\xff", 12));
  // EnviaEmail deletes the attachment files once they have been sent.
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(gif));

  auto log = LogEmail(inst);
  std::vector<std::string> esperado = {
      "",
      "Iniciando envio de e-mail",
      "Destinatário: cliente@example.com <cliente@example.com>",
      "Conectando ao servidor SMTP: 127.0.0.1 - Porta: " + simples_->Porta() + " - Usuário: " + kConta,
      "Conectado! Enviando email \"" + assunto + "\"",
      "Desconectando do servidor SMTP"};
  // The first log line is empty. Every other line has a 22-character prefix of the form
  // "dd/mm/yyyy hh:mm:ss - " (10 + 1 + 8 + 3 characters), checked by pattern. The rest of the line
  // is compared exactly.
  ASSERT_EQ(log.size(), esperado.size());
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_TRUE(std::regex_match(log[i].substr(0, 22), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - )"))) << log[i];
    EXPECT_EQ(log[i].substr(22), esperado[i]);
  }
  EXPECT_EQ(log[0], "");
  // The account name appears in the log, but the password never does.
  EXPECT_THAT(test::ReadFile(inst.Programa() / "email.log"), Not(HasSubstr(kSenha)));
}

// What a strict reader (the server refuses a message it finds fault with) reads: a Message-ID of the shop's domain,
// a long accented name and subject whole, and the HTML body's text as the plain part.
TEST_F(Email, AStrictReaderReadsTheMessageWhole) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), Configuracao(simples_->Porta(), false));
  const std::string nome = "Irmãos Araújo Materiais de Construção e Acabamentos Ltda";
  const std::string assunto = "Orçamento nº 15 – Irmãos Araújo: confirmação do pedido com acentuação e um texto longo";
  const std::string corpo =
      "<HTML><HEAD><meta charset=\"UTF-8\"><title>QUORIN</title></HEAD><BODY><FONT FACE=\"VERDANA\">Prezado "
      "cliente,<BR>segue o pedido &amp; seus itens:<P><TABLE><TR><TD>Produto</TD><TD>Valor</TD></TR>\r\n"
      "<TR><TD>Parafuso   6 mm</TD><TD>R$ 1,50</TD></TR></TABLE><P><A HREF=\"https://loja.example.com/p\">Ver "
      "pedido</A><SCRIPT>var x = 1;</SCRIPT></FONT></BODY></HTML>";
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  ASSERT_TRUE(wMain.EnviaEmail(nome, "", "", "", "cliente@example.com", assunto, corpo, false)) << wMain.MensagemAlerta;
  // A second message is sent only so its Message-ID can be compared with the first; each send must
  // produce a new one.
  ASSERT_TRUE(wMain.EnviaEmail(nome, "", "", "", "cliente@example.com", "Outro", "texto", false)) << wMain.MensagemAlerta;

  const auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 2u);
  const auto& m = mensagens[0];
  EXPECT_EQ(m.cabecalhos.at("From"), nome + " <loja@example.com>");
  EXPECT_EQ(m.cabecalhos.at("Subject"), assunto);
  EXPECT_TRUE(std::regex_match(m.cabecalhos.at("Message-ID"), std::regex("<[0-9a-f.]{20,}@example\\.com>")))
      << m.cabecalhos.at("Message-ID");
  EXPECT_NE(mensagens[1].cabecalhos.at("Message-ID"), m.cabecalhos.at("Message-ID"));
  // The plain part is derived from the HTML. The script is dropped and &amp; is decoded. A BR
  // becomes one line break and a P becomes a blank line. Table cells are joined by a tab, runs of
  // spaces shrink to one, and a link becomes its text followed by the URL in angle brackets.
  EXPECT_EQ(m.texto,
            "Prezado cliente,\r\nsegue o pedido & seus itens:\r\n\r\nProduto\tValor\r\nParafuso 6 mm\tR$ 1,50\r\n\r\n"
            "Ver pedido <https://loja.example.com/p>\r\n");
  EXPECT_EQ(m.html, corpo);
}

TEST_F(Email, StartTlsVerifiesTheServerCertificate) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), Configuracao(tls_->Porta(), true));
  const std::string corpo = "Prezado cliente,\r\nSeu pedido nº 42 foi confirmado.\r\nAtenção: entrega amanhã.";
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});

  // Without the test's certificate authority the server is not trusted and nothing is sent.
  EXPECT_FALSE(wMain.EnviaEmail("Vendas", "", "", "", "cliente@example.com", "Pedido 42", corpo, false));
  // A refused TLS handshake reports an alert and stores no message.
  EXPECT_NE(wMain.MensagemAlerta, "");
  EXPECT_TRUE(tls_->Mensagens().empty());

  // Points the client at the test certificate as its trusted authority. The alert is cleared
  // before retrying with the same TwMain, so a leftover message cannot hide a new one.
  setenv("TARVEX_SMTP_CA_FILE", (*certificados_ / "cert.pem").c_str(), 1);
  wMain.MensagemAlerta.clear();
  ASSERT_TRUE(wMain.EnviaEmail("Vendas", "", "", "", "cliente@example.com", "Pedido 42", corpo, false))
      << wMain.MensagemAlerta;
  auto mensagens = tls_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  // A body with no HTML tags goes as the only part of a mixed message, unchanged. It has no HTML
  // part.
  EXPECT_EQ(mensagens[0].estrutura, "multipart/mixed\n  text/plain\n");
  EXPECT_EQ(mensagens[0].texto, corpo);
  EXPECT_EQ(mensagens[0].html, "");
  EXPECT_EQ(mensagens[0].cabecalhos.at("From"), "Vendas <loja@example.com>");

  std::string log = test::ReadFile(inst.Programa() / "email.log");
  EXPECT_THAT(log, HasSubstr(" - Configurando SSL\n"));
  EXPECT_THAT(log, HasSubstr(" - Conectando ao servidor SMTP: 127.0.0.1 (SSL) - Porta: " + tls_->Porta() + " - "));
}

// Both a wrong password and a port with no listener must fail the same way: an alert, a deleted
// attachment, and an error line in the log.
TEST_F(Email, RefusedLoginAndUnreachableServerAreFailures) {
  struct Caso {
    std::string nome, configuracao;
  } casos[] = {
      {"senha errada", Configuracao(simples_->Porta(), false, "outra-senha")},
      {"servidor fora do ar", Configuracao(std::to_string(test::PortaLivre()), false)},
  };
  for (const auto& caso : casos) {
    InstalacaoTeste inst;
    test::ExecutaSql(inst.Banco(), caso.configuracao);
    auto anexo = Anexo(inst, "boleto.pdf", "%PDF");
    auto request = InstalacaoTeste::Requisicao("/");
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});

    EXPECT_FALSE(wMain.EnviaEmail("", "", "", "", "cliente@example.com", "Boleto", "texto", false, {anexo}))
        << caso.nome;
    EXPECT_NE(wMain.MensagemAlerta, "") << caso.nome;
    EXPECT_FALSE(std::filesystem::exists(anexo)) << caso.nome;
    auto log = LogEmail(inst);
    ASSERT_FALSE(log.empty()) << caso.nome;
    // The error line has a 19-character timestamp with no trailing separator, followed by " -
    // ERRO: " (9 characters). So the alert text starts at character 28, and the comparison checks
    // that the log and the alert carry the same message.
    EXPECT_EQ(log.back().substr(19, 9), " - ERRO: ") << caso.nome;
    EXPECT_EQ(log.back().substr(28), wMain.MensagemAlerta) << caso.nome;

    // Silent: the same failure leaves the pending alert alone.
    wMain.MensagemAlerta = "antes";
    // The silent flag, true, keeps the same failure from overwriting an alert already pending.
    EXPECT_FALSE(wMain.EnviaEmail("", "", "", "", "cliente@example.com", "Boleto", "texto", true)) << caso.nome;
    EXPECT_EQ(wMain.MensagemAlerta, "antes") << caso.nome;
  }
  EXPECT_TRUE(simples_->Mensagens().empty());
}

TEST_F(Email, MissingAccountIsReportedBeforeAnythingHappens) {
  InstalacaoTeste inst;
  auto anexo = Anexo(inst, "boleto.pdf", "%PDF");
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  // No Email settings were inserted, so the call fails at once. It leaves the attachment in place
  // and does not even create the log file.
  EXPECT_FALSE(wMain.EnviaEmail("", "", "", "", "cliente@example.com", "Boleto", "texto", true, {anexo}));
  EXPECT_EQ(wMain.MensagemAlerta,
            "Não foi possível enviar o e-mail porque o sistema não está configurado corretamente, verifique as "
            "configurações de internet no software ZUN.");
  EXPECT_TRUE(std::filesystem::exists(anexo));
  EXPECT_FALSE(std::filesystem::exists(inst.Programa() / "email.log"));
}

TEST_F(Email, RecipientThatWouldBreakTheHeadersIsRefused) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(), Configuracao(simples_->Porta(), false));
  auto anexo = Anexo(inst, "boleto.pdf", "%PDF");
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  // A CR LF in the address could add a Bcc header, so the address is refused. The alert shows each
  // of the two characters replaced by a space, and the attachment is still deleted.
  EXPECT_FALSE(wMain.EnviaEmail("", "", "", "", "cliente@example.com\r\nBcc: outro@example.com", "Boleto", "texto",
                                true, {anexo}));
  EXPECT_EQ(wMain.MensagemAlerta,
            "ERRO ao enviar e-mail: Endereço de e-mail do destinatário inválido: \"cliente@example.com  Bcc: "
            "outro@example.com\"");
  EXPECT_FALSE(std::filesystem::exists(anexo));
  EXPECT_TRUE(simples_->Mensagens().empty());
}

TEST_F(Email, InlinePicturesGoWithTheHtmlInARelatedPart) {
  test::TempDir pasta;
  test::WriteFile(pasta / "logo.gif", "GIF89a");
  test::WriteFile(pasta / "pedido.pdf", "%PDF");
  // Builds a message directly with mail::TEmail instead of going through EnviaEmail. The log path
  // is given in the constructor.
  mail::TEmail email(pasta / "email.log");
  email.FromEmailAddress = {"Loja", "loja@example.com"};
  email.SenderEmailAddress = {"Loja", "loja@example.com"};
  email.ResponderPara = "vendas@example.com";
  email.ToEmailAddressList = {{"Cliente Um", "um@example.com"}, {"Cliente Dois", "dois@example.com"}};
  email.Subject = "Pedido";
  email.TextBody = "Pedido em anexo";
  email.HtmlBody = "<html><img src=\"cid:logo.gif\"></html>";
  email.InlineAttachments = {pasta / "logo.gif"};
  email.FileAttachments = {pasta / "pedido.pdf"};
  // The SMTP fields are account, host, password, port and SSL flag, with the port narrowed from
  // the server's decimal string.
  email.Smtp = {kConta, "127.0.0.1", kSenha, static_cast<std::uint16_t>(std::stoi(simples_->Porta())), false};
  ASSERT_TRUE(email.Send()) << email.Exception;

  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  const auto& m = mensagens[0];
  // An inline picture is wrapped together with the HTML in a related part, and gets a Content-ID
  // made from its file name. This lets "cid:logo.gif" in the HTML resolve to it. Files in
  // FileAttachments still go at the outer mixed level.
  EXPECT_EQ(m.estrutura,
            "multipart/mixed\n"
            "  multipart/alternative\n"
            "    text/plain\n"
            "    multipart/related\n"
            "      text/html\n"
            "      image/gif inline logo.gif cid=<logo.gif>\n"
            "  application/pdf attachment pedido.pdf\n");
  // The envelope lists the sender first and then each recipient, in the order given.
  EXPECT_EQ(m.envelope, (std::vector<std::string>{"loja@example.com", "um@example.com", "dois@example.com"}));
  // A reply-to address also replaces the From header, quoted as its own display name. Sender keeps
  // the FromEmailAddress name and address.
  EXPECT_EQ(m.cabecalhos.at("From"), "\"vendas@example.com\" <vendas@example.com>");
  EXPECT_EQ(m.cabecalhos.at("Reply-To"), "vendas@example.com");
  EXPECT_EQ(m.cabecalhos.at("Sender"), "Loja <loja@example.com>");
  EXPECT_EQ(m.cabecalhos.at("To"), "Cliente Um <um@example.com>, Cliente Dois <dois@example.com>");
}

// A text file goes declared in its own character set: UTF-8 when it reads as such, otherwise Windows-1252.
TEST_F(Email, TextAttachmentsAreDeclaredInTheirCharacterSet) {
  test::TempDir pasta;
  test::WriteFile(pasta / "utf8.txt", "Cartão VISA\r\n");
  // The Windows-1252 file has a single byte for the accented letter, so it does not read as UTF-8.
  // The upper-case extension must still be recognised as text.
  test::WriteFile(pasta / "windows.TXT", "Cart\xE3o VISA\r\n");
  test::WriteFile(pasta / "ascii.txt", "NSU: 000001\r\n");
  mail::TEmail email(pasta / "email.log");
  email.FromEmailAddress = {"Loja", "loja@example.com"};
  email.ToEmailAddressList = {{"Cliente", "um@example.com"}};
  email.TextBody = "Comprovantes";
  email.FileAttachments = {pasta / "utf8.txt", pasta / "windows.TXT", pasta / "ascii.txt"};
  email.Smtp = {kConta, "127.0.0.1", kSenha, static_cast<std::uint16_t>(std::stoi(simples_->Porta())), false};
  ASSERT_TRUE(email.Send()) << email.Exception;
  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  // Text containing only ASCII also reads as valid UTF-8, so it is declared UTF-8. The
  // Windows-1252 file's bytes reach the server unchanged.
  EXPECT_EQ(mensagens[0].estrutura,
            "multipart/mixed\n"
            "  text/plain\n"
            "  text/plain attachment utf8.txt charset=UTF-8\n"
            "  text/plain attachment windows.TXT charset=windows-1252\n"
            "  text/plain attachment ascii.txt charset=UTF-8\n");
  EXPECT_EQ(test::ReadFile(mensagens[0].anexos / "windows.TXT"), "Cart\xE3o VISA\r\n");
}

TEST(CabecalhoEmail, LetterheadByModeAndLogo) {
  struct Caso {
    bool fabricante;
    std::string logotipo, loja, contem;
  } casos[] = {
      {true, "", "", "<FONT FACE=\"Arial\" SIZE=\"7\"><B><I>QUORIN</B></I></FONT><HR>"},
      {false, "http://loja/logo.png", "", "<IMG SRC=\"http://loja/logo.png\" BORDER=0>"},
      {false, "http://loja/logo.png", "http://loja",
       "<A HREF=\"http://loja\" target=\"new\" rel=\"noopener\"><IMG SRC=\"http://loja/logo.png\" BORDER=0></A>"},
      {false, "", "", "/imagens/logonovo2.gif\" BORDER=0 alt=\"Entrar no site https://www.quorin.com.br\"></A>"},
  };
  // Each case gets its own module, starting from a stale letterhead so the test can show that
  // CabecalhoEmail replaces the lines rather than appending to them.
  for (const auto& caso : casos) {
    test::ModuloTeste modulo;
    TwMain& wMain = *modulo;
    wMain.RodapeHTML = {"antigo"};
    wMain.ModoFabricante = caso.fabricante;
    wMain.URLLogotipo = caso.logotipo;
    wMain.URLLojaVirtual = caso.loja;
    wMain.CabecalhoEmail();
    ASSERT_GE(wMain.RodapeHTML.size(), 2u);
    // The first line is the same in every case. Only the logo block varies: a text banner in
    // vendor mode, the logo image, the logo linked to the online store, or a default image when no
    // logo is set.
    EXPECT_EQ(wMain.RodapeHTML[0], "<HTML><HEAD><meta charset=\"UTF-8\"></HEAD><BODY TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\"><FONT FACE=\"VERDANA\" SIZE=\"2\">");
    std::string texto;
    for (const auto& linha : wMain.RodapeHTML) texto += linha + "\n";
    EXPECT_THAT(texto, HasSubstr(caso.contem)) << texto;
    EXPECT_THAT(texto, Not(HasSubstr("antigo")));
  }
}

// --- An order's bank slips by e-mail ("/EnviarBoletos") ------------------------------------------------------

// Order 7 of customer 1 has three instalments at Itaú without numbers; order 8 has none; order 9's customer has no
// e-mail. ADMIN prints slips.
constexpr const char* kPedidos = R"SQL(
insert into TABUSER(Controle,Nome,Senha,Nivel,CrImpBoleto) values(1,'ADMIN','123456',3,1);
insert into TABBANCO(Controle,Banco,Numero,Inicial,Carteira,CedenteNome,CedenteAgencia,CedenteConta,Aceite,EspecieDoc,Local)
  values(27,'Itaú',341,'000010','109','Loja Teste','0293','01328','N','DM','Até o vencimento');
insert into TABCLI(Controle,Codigo,Nome,email) values(1,'000042','Maria Cliente','cliente@example.com'),
  (2,'000043','Sem Email','');
insert into TABEST3A(Controle,Pedido,LkCliente,OBS) values(7,7,1,'Entregar pela manhã.'),(8,8,1,''),(9,9,2,'');
insert into TABEST3B(LkEst3a,LkProduto) values(7,55);
insert into TABCR1(Controle,Data,LkCliente,Valor,Divida,Vencimento,Parcela,LkEst3a,LkBanco) values
  (1,'2025-02-01',1,100,100,'2025-05-10','03/03',7,27),(2,'2025-02-01',1,100,100,'2025-03-10','01/03',7,27),
  (3,'2025-02-01',1,100,100,'2025-04-10','02/03',7,27),(4,'2025-02-01',2,50,50,'2025-03-10','01/01',9,27);
)SQL";

class EnvioBoletos : public Email {
 protected:
  // Calls the base SetUp first so the shared inboxes are emptied, then loads the orders into this
  // test's installation.
  void SetUp() override {
    Email::SetUp();
    test::ExecutaSql(inst_.Banco(), kPedidos);
  }
  std::string Envia(const std::string& pedido) {
    // Posts the logged-in validator and the order id. The EMAIL and CODCLIENTE fields are sent as
    // well, and the tests check that neither the address nor the customer code from them is used.
    return inst_.Executa("/EnviarBoletos", {{"VALIDADOR", inst_.Entra("ADMIN", "123456")}, {"LKEST3A", pedido},
                                            {"EMAIL", "outro@example.com"}, {"CODCLIENTE", "999"}})
        .content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst_.Banco(), sql); }
  // Both the slip image folder and the temp folder must be missing or empty after any send,
  // successful or not.
  bool PastasVazias() {
    for (const auto& pasta : {inst_.Raiz() / "inetpub" / "wwwroot" / "imagens" / "boletos", inst_.Programa() / "temp"})
      if (std::filesystem::exists(pasta) && !std::filesystem::is_empty(pasta)) return false;
    return true;
  }
  InstalacaoTeste inst_;
};

TEST_F(EnvioBoletos, ThreeSlipsGoInOneMessageToTheCustomersStoredAddress) {
  test::ExecutaSql(inst_.Banco(), Configuracao(simples_->Porta(), false));
  const std::string pagina = Envia("7");
  const std::string assunto = "Boletos referentes ao pedido 7";
  EXPECT_THAT(pagina, ::testing::HasSubstr("Foi enviado um e-mail para cliente@example.com contendo " + assunto));

  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  const auto& m = mensagens[0];
  EXPECT_EQ(m.envelope.back(), "cliente@example.com");
  EXPECT_EQ(m.cabecalhos.at("Subject"), assunto);
  // In due-date order the instalments took the bank's numbers 000010 to 000012.
  for (const char* numero : {"000010", "000011", "000012"}) {
    const std::string anexo = std::string("boleto-") + numero + ".pdf";
    EXPECT_THAT(m.estrutura, ::testing::HasSubstr("application/pdf attachment " + anexo));
    const std::string barras = test::CodigoDeBarrasPdf(m.anexos / anexo);
    // Reads each PDF's barcode back from the attachment. It must be 44 digits and begin with the
    // digits the test expects, and the page text must show the wallet and slip number.
    EXPECT_EQ(barras.size(), 44u) << anexo;
    EXPECT_EQ(barras.substr(0, 4), "3419") << anexo;
    EXPECT_THAT(test::TextoPdf(m.anexos / anexo), ::testing::HasSubstr(std::string("109/00") + numero)) << anexo;
  }
  EXPECT_EQ(Valor("select group_concat(NumDoc, ',') from (select NumDoc from TABCR1 where LkEst3a=7 order by "
                  "Vencimento)"),
            "000010,000011,000012");
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000013");
  for (const char* parte : {"Boletos referentes ao pedido 7 (em anexo).", "DICA: Você pode pagar estes boletos pela",
                            "os 47 números que estão nos boletos em anexo", "Código de cliente: 000042",
                            "Enviado por: ADMIN."})
    EXPECT_THAT(m.html, ::testing::HasSubstr(parte));
  EXPECT_THAT(m.html, ::testing::Not(::testing::HasSubstr("999")));

  // The send is recorded on the order: its note keeps the old text, followed by a blank line and a
  // timestamped line naming the user, the address and the subject.
  const std::string obs = Valor("select OBS from TABEST3A where Controle=7");
  EXPECT_TRUE(std::regex_match(obs, std::regex("Entregar pela manhã\\.\r\n\r\n\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - "
                                               "ADMIN: Enviado e-mail para cliente@example.com contendo " + assunto)))
      << obs;
  EXPECT_THAT(Valor("select Historico from TabTARVEX"), ::testing::HasSubstr("Enviou " + assunto));
  // Outside vendor mode no row is written to TabEnvioBoletoEmail.
  EXPECT_EQ(Valor("select count(*) from TabEnvioBoletoEmail"), "0");
  EXPECT_TRUE(PastasVazias());
}

TEST_F(EnvioBoletos, FailedSendIsReportedAsFailed) {
  // Only the password is wrong. The page shows a red error and an alert script, the order note
  // stays unchanged and the temporary slip files are still removed.
  test::ExecutaSql(inst_.Banco(), Configuracao(simples_->Porta(), false, "outra-senha"));
  const std::string pagina = Envia("7");
  EXPECT_THAT(pagina, ::testing::HasSubstr("<FONT FACE=\"VERDANA\" SIZE=\"3\" COLOR=\"RED\">ERRO: O sistema não "
                                           "conseguiu enviar o e-mail para cliente@example.com"));
  EXPECT_THAT(pagina, ::testing::HasSubstr("alert("));
  EXPECT_TRUE(simples_->Mensagens().empty());
  EXPECT_EQ(Valor("select OBS from TABEST3A where Controle=7"), "Entregar pela manhã.");
  EXPECT_TRUE(PastasVazias());
}

// A registered instalment whose fine or amount due departs from what the bank registered is left out, as "/Boleto"
// refuses to print it; one still as registered goes with its number.
TEST_F(EnvioBoletos, RegisteredSlipsGoOnlyAsRegistered) {
  // Three instalments are marked as registered. Controle 2 matches its registration and goes with
  // its stored number. Controle 3's amount due and Controle 1's fine differ from it, so both are
  // dropped.
  test::ExecutaSql(inst_.Banco(), Configuracao(simples_->Porta(), false) +
                                      "update TABCR1 set CobDataReg='2025-02-02', NumDoc='000005' where Controle=2;"
                                      "update TABCR1 set CobDataReg='2025-02-02', NumDoc='000006', Divida=110 "
                                      "where Controle=3;"
                                      "update TABCR1 set CobDataReg='2025-02-02', NumDoc='000007', CobRegMulta=2 "
                                      "where Controle=1;");
  // With a single slip left, the subject uses the singular form.
  EXPECT_THAT(Envia("7"), ::testing::HasSubstr("contendo Boleto referente ao pedido 7"));
  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_THAT(mensagens[0].estrutura, ::testing::HasSubstr("application/pdf attachment boleto-000005.pdf"));
  EXPECT_THAT(mensagens[0].estrutura, ::testing::Not(::testing::HasSubstr("boleto-000006")));
  EXPECT_THAT(mensagens[0].estrutura, ::testing::Not(::testing::HasSubstr("boleto-000007")));
  // All three instalments already carried numbers, so no new numbers were taken.
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000010");
  EXPECT_TRUE(PastasVazias());
}

TEST_F(EnvioBoletos, OrdersWithoutSlipsOrAddressSendNothing) {
  test::ExecutaSql(inst_.Banco(), Configuracao(simples_->Porta(), false));
  const std::string semBoletos = Envia("8");
  // Even the "no slips" answer is a full HTML page.
  EXPECT_THAT(semBoletos, ::testing::HasSubstr("<HTML><HEAD><meta charset=\"UTF-8\">"));
  EXPECT_THAT(semBoletos, ::testing::HasSubstr("Não existem boletos para enviar."));
  EXPECT_THAT(Envia("9"), ::testing::HasSubstr("O cliente deste pedido não tem e-mail cadastrado."));
  // After the bank's number is changed, order 7 has no slips to send, and no numbers are consumed.
  test::ExecutaSql(inst_.Banco(), "update TABBANCO set Numero=422");
  EXPECT_THAT(Envia("7"), ::testing::HasSubstr("Não existem boletos para enviar."));
  EXPECT_TRUE(simples_->Mensagens().empty());
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000010");
}

TEST_F(EnvioBoletos, VendorModeNamesTheServiceAndLogsTheSending) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // Replaces the 10 characters of "Loja Teste" in the default settings with a name that puts the
  // installation in vendor mode.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");
  inst_.EscreveIniTarvex(ini);
  // Deletes two of the three instalments, leaving only Controle 2, so the subject is singular.
  test::ExecutaSql(inst_.Banco(), Configuracao(simples_->Porta(), false) +
                                      "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
                                      "delete from TABCR1 where Controle in (1,3);");
  // Maps product codes to service names. The order's only item is product 55, so its service name
  // becomes the subject. The variable is removed right after the call so that the next send uses
  // the general subject.
  setenv("TARVEX_SERVICOS_BOLETO", "12=Outro serviço;55=Licença anual do sistema", 1);
  Envia("7");
  unsetenv("TARVEX_SERVICOS_BOLETO");
  auto mensagens = simples_->Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].cabecalhos.at("Subject"), "Boleto referente Licença anual do sistema");
  // In vendor mode each send records the order, the address and the user's Controle.
  EXPECT_EQ(Valor("select lkest3a || '|' || email || '|' || lkuser from TabEnvioBoletoEmail"), "7|cliente@example.com|1");

  // Without the setting the general subject stays; an extended due date refuses every slip of the order.
  Envia("7");
  EXPECT_EQ(simples_->Mensagens().back().cabecalhos.at("Subject"), "Boleto referente ao pedido 7");
  // Marks every instalment with Avisos=-1, which makes the whole order refused. The message count
  // stays at the two sent before.
  test::ExecutaSql(inst_.Banco(), "update TABCR1 set Avisos=-1");
  EXPECT_THAT(Envia("7"), ::testing::HasSubstr("Não é possível enviar os boletos, pois foi prorrogado o vencimento."));
  EXPECT_EQ(simples_->Mensagens().size(), 2u);
}

}  // namespace
