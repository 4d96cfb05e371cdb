// E-mail pieces that need no server: header encoding, address checks, the server address and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <vector>

#include "mail/Email.h"
#include "platform/LogFile.h"
#include "platform/Text.h"
#include "support/TempDir.h"

using namespace tarvex;

namespace {

// Decodes base64 by shifting each character's 6 bits into an accumulator and giving out a byte
// whenever 8 or more bits are pending. For example, two characters give 12 bits, so one byte is
// written and 4 bits stay pending. Unsigned overflow wraps, and only the low bits under the mask
// are read, so the ever-growing accumulator does no harm.
std::string DecodificaBase64(const std::string& texto) {
  const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  unsigned bits = 0, acumulado = 0;
  for (char c : texto) {
    // Padding ends the input. Any fewer-than-8 bits still pending are dropped.
    if (c == '=') break;
    acumulado = acumulado << 6 | static_cast<unsigned>(alfabeto.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // After the subtraction, bits is below 8, so this shift and mask pick the oldest complete
      // byte out of the pending bits.
      saida += static_cast<char>(acumulado >> bits & 0xFF);
    }
  }
  return saida;
}

// Plain ASCII text passes through unchanged, and text with other characters becomes a UTF-8 B
// encoded word.
TEST(EmailCabecalho, PlainAsciiStaysAndEverythingElseIsEncoded) {
  EXPECT_EQ(mail::CodificaCabecalho("Pedido 15 - Loja"), "Pedido 15 - Loja");
  EXPECT_EQ(mail::CodificaCabecalho("Orçamento"), "=?UTF-8?B?T3LDp2FtZW50bw==?=");
  // A line break cannot reach the header: the text is encoded instead.
  std::string injetado = mail::CodificaCabecalho("Oi\r\nBcc: outro@example.com");
  // Both the injected header name and the line break must be absent, so the whole text went into
  // the encoded form.
  EXPECT_EQ(injetado.find("Bcc"), std::string::npos);
  EXPECT_EQ(injetado.find('\n'), std::string::npos);
}

// A header's text as a reader of RFC 2047 reads it: unfolded, each encoded word decoded, the blanks between two
// encoded words dropped; the text of each encoded word, and of those another encoded word follows.
struct Lido {
  // The text a reader gets back, compared whole with the input.
  std::string texto;
  // palavras holds the decoded encoded words in order. seguidas holds those directly followed by
  // another encoded word, with only blanks or nothing between them.
  std::vector<std::string> palavras, seguidas;
};
Lido LeCabecalho(std::string dobrado) {
  // Unfolding removes only the CRLF. The blank that starts a continuation line stays and becomes
  // part of the run between words.
  for (std::size_t quebra; (quebra = dobrado.find("\r\n")) != std::string::npos;) dobrado.erase(quebra, 2);
  static const std::regex palavra(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
  Lido lido;
  std::string entre;
  std::size_t depois = 0;
  for (auto it = std::sregex_iterator(dobrado.begin(), dobrado.end(), palavra); it != std::sregex_iterator(); ++it) {
    // Gives the plain run from the end of the previous match up to this match.
    entre = dobrado.substr(depois, static_cast<std::size_t>(it->position()) - depois);
    // Before the first word the run is always kept. Later, a run that is empty or all blanks is
    // dropped, and the previous word is recorded as followed, because find_first_not_of on an
    // empty string gives npos.
    if (depois == 0 || entre.find_first_not_of(' ') != std::string::npos)
      lido.texto += entre;
    else
      lido.seguidas.push_back(lido.palavras.back());
    // Group 1 is the base64 payload between "B?" and "?=".
    lido.palavras.push_back(DecodificaBase64((*it)[1]));
    lido.texto += lido.palavras.back();
    depois = static_cast<std::size_t>(it->position() + it->length());
  }
  // Keeps the plain text after the last encoded word, or the whole header when no word matched.
  lido.texto += dobrado.substr(depois);
  return lido;
}

// Every line within 76 characters (the first after the header's name), encoded words of whole characters cut after a
// blank (a word longer than a line between characters), and the text read back whole.
TEST(EmailCabecalho, LongTextIsFoldedIntoShortLinesCutBetweenWords) {
  // acoes has 40 blank-separated words, while longa is one 120-character run with no blank where
  // it could be cut.
  std::string acoes, longa;
  for (int i = 0; i < 40; ++i) acoes += "ação ";
  for (int i = 0; i < 30; ++i) longa += "ação";
  enum class Corte { Nenhum, EntrePalavras, EntreCaracteres };  // of a run of text to encode longer than a line
  struct Caso {
    std::string texto;
    std::size_t coluna;
    Corte corte;
  } casos[] = {
      {"Orçamento nº 15 – Padaria São João: confirmação do pedido com acentuação e um texto longo", 9, Corte::Nenhum},
      {acoes, 0, Corte::EntrePalavras},
      {"Pedido " + longa + " fim", 9, Corte::EntreCaracteres},
      {"Preço =?UTF-8?B?QQ==?= de " + std::string(80, 'x') + " mantido", 9, Corte::Nenhum},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    // The second argument is the column where the text starts, that is, how much of the first line
    // the header's name already takes.
    const std::string codificado = mail::CodificaCabecalho(caso.texto, caso.coluna);
    // The 'H' padding stands for the header's name, so that the first line is measured from column
    // 0 like the others.
    const std::string linhas = std::string(caso.coluna, 'H') + codificado;
    for (std::size_t inicio = 0; inicio < linhas.size();) {
      // A missing CRLF gives npos, which min turns into the end of the text. inicio then steps
      // past the end, and the loop stops.
      const std::size_t fim = std::min(linhas.find("\r\n", inicio), linhas.size());
      const std::string linha = linhas.substr(inicio, fim - inicio);
      // Only lines that carry an encoded word are held to 76 columns. A plain run such as the 80
      // x's has nowhere to be cut.
      if (linha.find("=?") != std::string::npos) {
        EXPECT_LE(linha.size(), 76u) << linha;
      }
      inicio = fim + 2;
    }
    const Lido lido = LeCabecalho(codificado);
    // The fourth case also needs the literal encoded-word-like text to come back unchanged, so it
    // cannot be left where a reader would decode it.
    EXPECT_EQ(lido.texto, caso.texto);
    // Every piece decodes to valid UTF-8, so no multi-byte character was split between two encoded
    // words.
    for (const std::string& palavra : lido.palavras) EXPECT_TRUE(platform::IsValidUtf8(palavra)) << palavra;
    // Adjacent encoded words come up exactly when a run had to be cut.
    EXPECT_EQ(lido.seguidas.empty(), caso.corte == Corte::Nenhum);
    if (caso.corte == Corte::EntrePalavras) {
      // A cut between words leaves the blank at the end of the earlier piece.
      for (const std::string& palavra : lido.seguidas) EXPECT_EQ(palavra.back(), ' ') << palavra;
    }
  }
}

TEST(EmailCabecalho, AddressesWithNames) {
  // With an empty name, only the bare address is written.
  EXPECT_EQ(mail::FormataEndereco({"", "a@b.com"}), "a@b.com");
  // A name with quotes is put in a quoted string, with each inner quote escaped by a backslash.
  EXPECT_EQ(mail::FormataEndereco({"Loja \"A\"", "a@b.com"}), "\"Loja \\\"A\\\"\" <a@b.com>");
  EXPECT_EQ(mail::FormataEndereco({"João", "a@b.com"}), "=?UTF-8?B?Sm/Do28=?= <a@b.com>");
  // Plain words stay as they are between the encoded ones; a word that is no atom (the comma) is encoded.
  EXPECT_EQ(mail::FormataEndereco({"Irmãos Araújo Ltda", "a@b.com"}), "=?UTF-8?B?SXJtw6NvcyBBcmHDumpv?= Ltda <a@b.com>");
  // Reading the header back must give the name with its comma. The next check then requires the
  // raw header to carry no comma that could split an address list.
  EXPECT_EQ(LeCabecalho(mail::FormataEndereco({"Silva, João", "a@b.com"})).texto, "Silva, João <a@b.com>");
  EXPECT_EQ(mail::FormataEndereco({"Silva, João", "a@b.com"}).find(','), std::string::npos);
}

TEST(EmailCabecalho, AddressesThatWouldBreakHeadersAreRefused) {
  // The empty address is among those accepted without an exception.
  for (const char* valido : {"cliente@example.com", "ana.maria+loja@exemplo.com.br", ""})
    EXPECT_NO_THROW(mail::VerificaEndereco(valido, "do destinatário")) << valido;
  // Line breaks, list separators, angle brackets, blanks, quotes and tabs are each refused.
  for (const char* invalido : {"a@b.com\r\nBcc: c@d.com", "a@b.com\n", "a@b.com, c@d.com", "<a@b.com>",
                               "a b@c.com", "a@b.com;c@d.com", "\"a\"@b.com", "a@b.com\t"}) {
    try {
      mail::VerificaEndereco(invalido, "do destinatário");
      // Reached only if no exception was thrown.
      ADD_FAILURE() << "accepted " << invalido;
    } catch (const std::runtime_error& erro) {
      std::string mensagem = erro.what();
      // rfind with start 0 matches only at position 0, so this is a prefix check on the message.
      EXPECT_EQ(mensagem.rfind("Endereço de e-mail do destinatário inválido: \"", 0), 0u) << mensagem;
      // The message quotes the address but must not carry its CR or LF along.
      EXPECT_EQ(mensagem.find_first_of("\r\n"), std::string::npos) << mensagem;
    }
  }
}

TEST(EmailServidor, PortChoosesTheTlsStartAndTheAutomaticPort) {
  // Only port 465 with TLS gives the smtps scheme. With TLS, 587 keeps smtp, and without TLS even
  // 465 keeps smtp.
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 465, true), "smtps://smtp.example.com:465");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 587, true), "smtp://smtp.example.com:587");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 465, false), "smtp://smtp.example.com:465");
  EXPECT_EQ(mail::EnderecoServidor("smtp.example.com", 25, false), "smtp://smtp.example.com:25");
  EXPECT_EQ(mail::PortaAutomatica("smtp.gmail.com"), 465);
  // The host is trimmed and compared without regard to case before the port is chosen.
  EXPECT_EQ(mail::PortaAutomatica(" SMTP.Gmail.com "), 465);
  EXPECT_EQ(mail::PortaAutomatica("smtp.loja.com.br"), 587);
  EXPECT_EQ(mail::PortaAutomatica("smtp.office365.com"), 587);
}

TEST(EmailLog, EachMessageStartsWithAnEmptyLineAndAnOverfullLogIsEmptied) {
  test::TempDir pasta;
  auto arquivo = pasta / "email.log";
  {
    // Two writers open the same file one after another. Each starts its first message with an
    // empty line, and later messages from the same writer do not.
    mail::TEmail primeira(arquivo);
    primeira.GravaLOGEmail("um");
    primeira.GravaLOGEmail("dois");
    mail::TEmail segunda(arquivo);
    segunda.GravaLOGEmail("três");
  }
  auto linhas = platform::ReadLines(arquivo);
  // The five lines are: empty, "um", "dois", empty, "três".
  ASSERT_EQ(linhas.size(), 5u);
  EXPECT_EQ(linhas[0], "");
  // The first 19 characters of each message line are skipped, so only the " - " separator and the
  // text are compared.
  EXPECT_EQ(linhas[1].substr(19), " - um");
  EXPECT_EQ(linhas[2].substr(19), " - dois");
  EXPECT_EQ(linhas[3], "");
  EXPECT_EQ(linhas[4].substr(19), " - três");

  struct Caso {
    std::size_t antes, depois;
  } casos[] = {{mail::kLimiteLogEmail, mail::kLimiteLogEmail + 2}, {mail::kLimiteLogEmail + 1, 2}};
  for (const auto& caso : casos) {
    {
      // trunc rewrites the file with exactly `antes` lines for each case.
      std::ofstream cheio(arquivo, std::ios::trunc);
      for (std::size_t i = 0; i < caso.antes; ++i) cheio << "linha\n";
    }
    // A fresh writer is needed so its first message again checks the size and writes the leading
    // empty line.
    mail::TEmail email(arquivo);
    email.GravaLOGEmail("nova");
    EXPECT_EQ(platform::CountLines(arquivo), caso.depois) << caso.antes;
  }
}

}  // namespace
