// Outside links, QR pictures under the web root, and the public action "/GerarLinkWhatsApp".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "core/TwMain.h"
#include "platform/LogFile.h"
#include "support/Instalacao.h"
#include "support/Modulo.h"
#include "support/Processo.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// A module after before-dispatch, with the tooltip attribute a desktop browser gets from the page header.
struct Modulo : test::ModuloTeste {
  Modulo() { (*this)->AtributoDica = "title="; }
};

// The first check pins the whole anchor. The digits of "(11) 3333-4444" are 1133334444, and 55 is
// put in front of them to give the phone parameter. The link text keeps the number as typed, and
// the title shows the bare digits after the tooltip attribute the module set.
TEST(LinkWhatsApp, BrazilianNumbersBecomeLinksOthersStayText) {
  Modulo m;
  EXPECT_EQ(m->LinkWhatsApp("(11) 3333-4444", "", false),
            "<A HREF=\"https://api.whatsapp.com/send?phone=551133334444\" target=\"new\" rel=\"noopener\" title=\"Enviar mensagem "
            "para o WhatsApp 1133334444\">(11) 3333-4444</A>");
  // Each case checks only a substring. Together they show that only the first number before "/" is
  // used, that "(011)" becomes 11, and that ten digits whose third is 9, and eight digits with no
  // area code, stay plain text. An empty number gives " &nbsp; ". In the message, spaces become
  // %20 while accents stay. Quotes, angle brackets and ampersands in the message or the number
  // become HTML entities.
  struct Caso {
    std::string telefone, mensagem;
    bool comTexto;
    std::string esperado;
  } casos[] = {
      {"(11) 93333-4444", "", false, "?phone=5511933334444\""},
      {"(011) 3333-4444 / 99999-8888", "", false, "?phone=551133334444\""},
      {"11 9333 3444", "", false, "11 9333 3444"},  // ten digits whose third is 9: no link
      {"3333-4444", "", false, "3333-4444"},
      {"", "", false, " &nbsp; "},
      {"11933334444", "Olá, seu pedido nº 5 chegou!", false,
       "?phone=5511933334444&text=Olá,%20seu%20pedido%20nº%205%20chegou!\""},
      {"11933334444", "", true, " envie mensagem para o WhatsApp <A HREF="},
      {"11933334444", "a\"b<c>&d", false, "&text=a&quot;b&lt;c&gt;&amp;d\""},
      {"<b>11 3333-4444</b>", "", false, ">&lt;b&gt;11 3333-4444&lt;/b&gt;</A>"},
  };
  for (const auto& caso : casos) {
    std::string link = m->LinkWhatsApp(caso.telefone, caso.mensagem, caso.comTexto);
    EXPECT_THAT(link, HasSubstr(caso.esperado)) << caso.telefone << " -> " << link;
    // With comTexto the lead-in sentence must open the result: rfind with position 0 returning 0
    // is a starts-with test.
    if (caso.comTexto) {
      EXPECT_EQ(link.rfind(caso.esperado, 0), 0u);
    }
  }
}

// The query parameter carries only the digits, 11222333000181, while the link text keeps the dots,
// slash and dash as typed.
TEST(LinkConsultaCNPJ, LinksTheDigitsAndShowsTheNumberAsTyped) {
  Modulo m;
  EXPECT_EQ(m->LinkConsultaCNPJ("11.222.333/0001-81"),
            "<A HREF=\"https://solucoes.receita.fazenda.gov.br/Servicos/cnpjreva/cnpjreva_solicitacao.asp?CNPJ="
            "11222333000181\" target=\"new\" rel=\"noopener\" title=\"Consultar este CNPJ no site da Receita Federal\">"
            "11.222.333/0001-81</a>");
  // Both inputs here have no digits, and both give the same blank cell as an empty WhatsApp
  // number.
  EXPECT_EQ(m->LinkConsultaCNPJ(""), " &nbsp; ");
  EXPECT_EQ(m->LinkConsultaCNPJ("../"), " &nbsp; ");
}

TEST(ImagemQRCode, WritesThePictureUnderTheWebRootAndShowsIt) {
  Modulo m;
  auto arquivo = m.Inst().Raiz() / "inetpub" / "wwwroot" / "imagens" / "qrcode" / "pix15.bmp";
  // The old contents are written first, so the decode below proves ImagemQRCode overwrote an
  // existing picture rather than finding a fresh one.
  test::WriteFile(arquivo, "antigo");
  EXPECT_EQ(m->ImagemQRCode("00020126360014BR.GOV.BCB.PIX", "pix15", 150, 150),
            "<P><img src=\"http://localhost/imagens/qrcode/pix15.bmp\" width=\"150\" height=\"150\"></P>");
  // The picture is read back by an external QR reader, which prints the decoded payload followed
  // by a newline.
  test::Processo zbar({"/usr/bin/zbarimg", "--nodbus", "--raw", "-q", arquivo.string()});
  EXPECT_EQ(zbar.LeAteOFim(20), "00020126360014BR.GOV.BCB.PIX\n");

  // A width of 0 drops both the width and the height attributes, even with a height of 150, but
  // the file is still written.
  EXPECT_EQ(m->ImagemQRCode("x", "acesso", 0, 150), "<P><img src=\"http://localhost/imagens/qrcode/acesso.bmp\"></P>");
  EXPECT_TRUE(std::filesystem::exists(arquivo.parent_path() / "acesso.bmp"));
  // Names that climb out of the qrcode folder, hold a separator or are empty are refused with
  // invalid_argument.
  for (const char* nome : {"../fora", "a/b", "..", ""})
    EXPECT_THROW(m->ImagemQRCode("x", nome, 0, 0), std::invalid_argument) << nome;
}

TEST(GerarLinkWhatsApp, PublicActionShowsTheLinkAndRecordsTheNumber) {
  InstalacaoTeste inst;
  // The lowercase path reaches the same action as "/GerarLinkWhatsApp" below. No login is made,
  // since the action is public.
  auto resposta = inst.Executa("/gerarlinkwhatsapp", {{"NUMERO", "(11) 93333-4444"}});
  EXPECT_EQ(resposta.content.rfind("<HTML", 0), 0u);
  EXPECT_THAT(resposta.content, HasSubstr("<TITLE>Loja Teste - Gerar link de WhatsApp</TITLE>"));
  EXPECT_THAT(resposta.content, HasSubstr("<P><FONT FACE=\"VERDANA\" SIZE=\"2\">Clique no número para enviar uma mensagem: <A HREF=\""
                     "https://api.whatsapp.com/send?phone=5511933334444\""));
  EXPECT_THAT(resposta.content, HasSubstr(">11933334444</A></P>"));
  EXPECT_THAT(resposta.content, HasSubstr("<A HREF=\"javascript:history.back(-1)\">Voltar</a>"));

  // This number yields no link, yet the request is still logged. The file therefore holds one line
  // per request, in call order: date, time, the digits and the client IP.
  inst.Executa("/GerarLinkWhatsApp", {{"NUMERO", "3333-4444"}});
  auto linhas = platform::ReadLines(inst.Programa() / "LinksWhatsAppGerados.txt");
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_TRUE(std::regex_match(linhas[0], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - 11933334444 - IP 127\.0\.0\.1)")))
      << linhas[0];
  EXPECT_THAT(linhas[1], HasSubstr(" - 33334444 - IP 127.0.0.1"));
}

TEST(GerarLinkWhatsApp, WithoutDigitsAsksForTheNumber) {
  InstalacaoTeste inst;
  // An empty field set (NUMERO absent) and a NUMERO without digits both fall back to the form.
  for (const auto& campos : {InstalacaoTeste::Campos{}, InstalacaoTeste::Campos{{"NUMERO", "abc"}}}) {
    auto resposta = inst.Executa("/GerarLinkWhatsApp", campos);
    EXPECT_THAT(resposta.content, HasSubstr("<FORM METHOD=\"POST\" NAME=\"GERALINKWPP\" ACTION=\"/cgi-bin/tarvex/GerarLinkWhatsApp\" "
                       "onSubmit=\"desabilitar(this)\">"));
    EXPECT_THAT(resposta.content, HasSubstr("Número do WhatsApp: <INPUT TYPE=TEXT NAME=\"NUMERO\" SIZE=\"20\" REQUIRED>"));
    EXPECT_THAT(resposta.content, HasSubstr("<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao>"));
  }
  // No log file is written when no number was given.
  EXPECT_FALSE(std::filesystem::exists(inst.Programa() / "LinksWhatsAppGerados.txt"));
}

}  // namespace
