// Scrambled parameters: round trips, keys and refusals.
#include <gtest/gtest.h>

#include "pages/Criptografa.h"

using tarvex::pages::Criptografa;

TEST(Criptografa, RoundTripsWithTheSameKey) {
  for (const char* valor : {"TABCLI", "12345", "x", "TABATND1"}) {
    std::string cifrado = Criptografa(valor, true, "");
    EXPECT_EQ(cifrado.size(), 8 + 2 * std::string(valor).size());
    EXPECT_EQ(Criptografa(cifrado, false, ""), valor);
    EXPECT_EQ(Criptografa(Criptografa(valor, true, "K"), false, "K"), valor);
  }
}

TEST(Criptografa, AnotherKeyPassesTheChecksumButGivesAnotherValue) {
  std::string cifrado = Criptografa("TABCLI", true, "chave1");
  std::string outro = Criptografa(cifrado, false, "chave2");
  EXPECT_NE(outro, "TABCLI");
  EXPECT_EQ(outro.size(), 6u);
}

TEST(Criptografa, OneCharacterKeyXorsEveryCharacter) {
  std::string cifrado = Criptografa("AB", true, "\x01");
  EXPECT_EQ(cifrado.substr(8), "4043");
}

TEST(Criptografa, KnownFormWithDefaultKey) {
  // Checksum covers the hex body: weights 1..9 cycling over its characters.
  std::string cifrado = Criptografa("1", true, "");
  char corpo[3];
  std::snprintf(corpo, sizeof corpo, "%02X", '1' ^ 'Y');  // the default key read backwards starts at "Y"
  EXPECT_EQ(cifrado.substr(8), corpo);
  unsigned soma = static_cast<unsigned char>(corpo[0]) * 1u + static_cast<unsigned char>(corpo[1]) * 2u;
  char esperado[9];
  std::snprintf(esperado, sizeof esperado, "%08X", soma);
  EXPECT_EQ(cifrado.substr(0, 8), esperado);
  EXPECT_EQ(Criptografa("", true, ""), "00000000");
}

TEST(Criptografa, RefusesTamperedShortAndOddTexts) {
  std::string cifrado = Criptografa("TABCLI", true, "");
  std::string alterado = cifrado;
  alterado[10] = alterado[10] == 'A' ? 'B' : 'A';
  for (const std::string& texto : {alterado, std::string("00000000"), std::string(""), std::string("1234"),
                                    cifrado.substr(0, cifrado.size() - 1), std::string("0000000000")}) {
    try {
      Criptografa(texto, false, "");
      ADD_FAILURE() << "accepted " << texto;
    } catch (const std::runtime_error& erro) {
      EXPECT_STREQ(erro.what(), "Erro de segurança") << texto;
    }
  }
  EXPECT_THROW(Criptografa("0000000ZZZ", false, ""), std::invalid_argument);
}

TEST(Criptografa, CharactersTakePartByTheirLowEightBits) {
  // "ç" is U+00E7: one byte E7 XOR the key character, as the desktop product scrambles it.
  std::string cifrado = Criptografa("ç", true, "\x01");
  EXPECT_EQ(cifrado.substr(8), "E6");
  EXPECT_EQ(Criptografa(cifrado, false, "\x01"), "ç");
  EXPECT_EQ(Criptografa(Criptografa("senhaçãoÁ", true, "chave é"), false, "chave é"), "senhaçãoÁ");
  // A key with accents counts each character once.
  EXPECT_EQ(Criptografa("A", true, "é").substr(8), "A8");  // 0x41 ^ 0xE9
}
