// E-mail pieces that need no server: header encoding, address checks, the server address and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "mail/Email.h"
#include "platform/LogFile.h"
#include "platform/Text.h"
#include "support/TempDir.h"

using namespace tarvex;

namespace {

std::string DecodificaBase64(const std::string& texto) {
  const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  unsigned bits = 0, acumulado = 0;
  for (char c : texto) {
    if (c == '=') break;
    acumulado = acumulado << 6 | static_cast<unsigned>(alfabeto.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>(acumulado >> bits & 0xFF);
    }
  }
  return saida;
}

TEST(EmailCabecalho, PlainAsciiStaysAndEverythingElseIsEncoded) {
  EXPECT_EQ(mail::CodificaCabecalho("Pedido 15 - Loja"), "Pedido 15 - Loja");
  EXPECT_EQ(mail::CodificaCabecalho("Orçamento"), "=?UTF-8?B?T3LDp2FtZW50bw==?=");
  // A line break cannot reach the header: the text is encoded instead.
  std::string injetado = mail::CodificaCabecalho("Oi\r\nBcc: outro@example.com");
  EXPECT_EQ(injetado.find("Bcc"), std::string::npos);
  EXPECT_EQ(injetado.find('\n'), std::string::npos);
}

TEST(EmailCabecalho, LongTextIsFoldedIntoShortWordsOfWholeCharacters) {
  std::string texto;
  for (int i = 0; i < 40; ++i) texto += "ação ";
  std::string codificado = mail::CodificaCabecalho(texto), juntado;
  std::size_t inicio = 0, palavras = 0;
  while (inicio < codificado.size()) {
    std::size_t fim = std::min(codificado.find("\r\n ", inicio), codificado.size());
    std::string palavra = codificado.substr(inicio, fim - inicio);
    EXPECT_LE(palavra.size(), 75u);
    ASSERT_EQ(palavra.rfind("=?UTF-8?B?", 0), 0u);
    ASSERT_EQ(palavra.substr(palavra.size() - 2), "?=");
    std::string bytes = DecodificaBase64(palavra.substr(10, palavra.size() - 12));
    EXPECT_TRUE(platform::IsValidUtf8(bytes)) << palavra;
    juntado += bytes;
    ++palavras;
    inicio = fim + 3;
  }
  EXPECT_GE(palavras, 5u);
  EXPECT_EQ(juntado, texto);
}

TEST(EmailCabecalho, AddressesWithNames) {
  EXPECT_EQ(mail::FormataEndereco({"", "a@b.com"}), "a@b.com");
  EXPECT_EQ(mail::FormataEndereco({"Loja \"A\"", "a@b.com"}), "\"Loja \\\"A\\\"\" <a@b.com>");
  EXPECT_EQ(mail::FormataEndereco({"João", "a@b.com"}), "=?UTF-8?B?Sm/Do28=?= <a@b.com>");
}

TEST(EmailCabecalho, AddressesThatWouldBreakHeadersAreRefused) {
  for (const char* valido : {"cliente@example.com", "ana.maria+loja@exemplo.com.br", ""})
    EXPECT_NO_THROW(mail::VerificaEndereco(valido, "do destinatário")) << valido;
  for (const char* invalido : {"a@b.com\r\nBcc: c@d.com", "a@b.com\n", "a@b.com, c@d.com", "<a@b.com>",
                               "a b@c.com", "a@b.com;c@d.com", "\"a\"@b.com", "a@b.com\t"}) {
    try {
      mail::VerificaEndereco(invalido, "do destinatário");
      ADD_FAILURE() << "accepted " << invalido;
    } catch (const std::runtime_error& erro) {
      std::string mensagem = erro.what();
      EXPECT_EQ(mensagem.rfind("Endereço de e-mail do destinatário inválido: \"", 0), 0u) << mensagem;
      EXPECT_EQ(mensagem.find_first_of("\r\n"), std::string::npos) << mensagem;
    }
  }
}

TEST(EmailServidor, PortChoosesTheTlsStartAndTheAutomaticPort) {
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 465, true), "smtps://smtp.example.com:465");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 587, true), "smtp://smtp.example.com:587");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 465, false), "smtp://smtp.example.com:465");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 25, false), "smtp://smtp.example.com:25");
  EXPECT_EQ(mail::PortaAutomatica("smtp.gmail.com"), 465);
  EXPECT_EQ(mail::PortaAutomatica(" SMTP.Gmail.com "), 465);
  EXPECT_EQ(mail::PortaAutomatica("smtp.loja.com.br"), 587);
  EXPECT_EQ(mail::PortaAutomatica("smtp.office365.com"), 587);
}

TEST(EmailLog, EachMessageStartsWithAnEmptyLineAndAnOverfullLogIsEmptied) {
  test::TempDir pasta;
  auto arquivo = pasta / "email.log";
  {
    mail::TEmail primeira(arquivo);
    primeira.GravaLOGEmail("um");
    primeira.GravaLOGEmail("dois");
    mail::TEmail segunda(arquivo);
    segunda.GravaLOGEmail("três");
  }
  auto linhas = platform::ReadLines(arquivo);
  ASSERT_EQ(linhas.size(), 5u);
  EXPECT_EQ(linhas[0], "");
  EXPECT_EQ(linhas[1].substr(19), " - um");
  EXPECT_EQ(linhas[2].substr(19), " - dois");
  EXPECT_EQ(linhas[3], "");
  EXPECT_EQ(linhas[4].substr(19), " - três");

  struct Caso {
    std::size_t antes, depois;
  } casos[] = {{mail::kLimiteLogEmail, mail::kLimiteLogEmail + 2}, {mail::kLimiteLogEmail + 1, 2}};
  for (const auto& caso : casos) {
    {
      std::ofstream cheio(arquivo, std::ios::trunc);
      for (std::size_t i = 0; i < caso.antes; ++i) cheio << "linha\n";
    }
    mail::TEmail email(arquivo);
    email.GravaLOGEmail("nova");
    EXPECT_EQ(platform::CountLines(arquivo), caso.depois) << caso.antes;
  }
}

}  // namespace
