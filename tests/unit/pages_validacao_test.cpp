// Check digits of CNPJ, CPF and EAN-13 against published numbers and near misses; e-mail addresses.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pages/Validacao.h"

using namespace tarvex::pages;

namespace {

// Each case pairs an input with the verdict expected of it. The dotted, slashed and space-padded
// forms pass, so formatting and surrounding blanks are stripped before the digits are checked. The
// near misses change one check digit, swap the two check digits, drop or add a digit, or put a
// letter in place of a digit.
TEST(ValidaCNPJ, PublishedNumbersAndNearMisses) {
  struct Caso {
    const char* cnpj;
    bool valido;
  } casos[] = {
      {"11.222.333/0001-81", true},
      {"11222333000181", true},
      {" 11.222.333/0001-81 ", true},
      {"00.000.000/0001-91", true},   // Banco do Brasil
      {"33.000.167/0001-01", true},   // Petrobras
      {"11.222.333/0001-82", false},
      {"11.222.333/0001-18", false},
      {"1122233300018", false},       // 13 digits
      {"112223330001811", false},     // 15 digits
      {"00.000.000/0000-00", false},
      {"11.222.333/0001-8a", false},
      {"", false},
  };
  // Streaming the input into the message names the failing case, since every failure in the loop
  // reports the same line.
  for (const auto& caso : casos) EXPECT_EQ(ValidaCNPJ(caso.cnpj), caso.valido) << caso.cnpj;
}

// The case 111.111.111-11 is valid by its arithmetic alone. The nine ones weighted 10 down to 2
// sum to 54, and 540 mod 11 is 1. The ten digits weighted 11 down to 2 sum to 65, and 650 mod 11
// is 1. So repeated digits are not refused on their own. The input "..-" has punctuation only, so
// no digits remain after stripping.
TEST(ValidaCPF, PublishedNumbersAndNearMisses) {
  struct Caso {
    const char* cpf;
    bool valido;
  } casos[] = {
      {"123.456.789-09", true},
      {"12345678909", true},
      {"529.982.247-25", true},
      {"111.111.111-11", true},  // repeated digits pass when they check
      {"123.456.789-00", false},
      {"123.456.789-90", false},
      {"000.000.000-00", false},
      {"123.456.789-0", false},  // 10 digits
      {"123.456.789-091", false},  // 12 digits
      {"..-", false},
      {"", false},
  };
  for (const auto& caso : casos) EXPECT_EQ(ValidaCPF(caso.cpf), caso.valido) << caso.cpf;
}

// For 400638133393, the digits in odd places sum to 20 and the digits in even places sum to 23.
// The weighted sum is 20 + 3 × 23 = 89, and the digit that brings it to 90 is 1, giving
// 4006381333931.
TEST(DigitoEAN13, AppendsTheDigitThatCompletesTheWeightedSum) {
  struct Caso {
    const char *codigo, *completo;
  } casos[] = {
      {"400638133393", "4006381333931"},
      {"590123412345", "5901234123457"},
      {"789100031550", "7891000315507"},
      {"000000000000", "0000000000000"},
      {"100000000003", "1000000000030"},  // weighted sum 1 + 3 x 3 already ends in 0
  };
  for (const auto& caso : casos) EXPECT_EQ(DigitoEAN13(caso.codigo), caso.completo) << caso.codigo;
  // A letter among the twelve, or too few digits, throws rather than yielding a code.
  EXPECT_THROW(DigitoEAN13("78910003155a"), std::invalid_argument);
  EXPECT_THROW(DigitoEAN13("1234"), std::invalid_argument);
}

// Surrounding blanks and upper case are accepted. The refusals cover inner blanks, dots at the
// start or end of a part, empty labels, labels led by a hyphen, underscores, a digit in the last
// label, non-ASCII letters and separator characters. One domain of valid shape is refused as well,
// so the check goes beyond syntax.
TEST(ValidaEmail, RefusesWhatCannotBeAnAddress) {
  struct Caso {
    const char* email;
    bool valido;
  } casos[] = {
      {"fulano@example.com.br", true},
      {"  Fulano.Silva@Loja.COM  ", true},
      {"a@b.co", true},
      {"nome+tag@sub.dominio.com", true},
      {"fulano @example.com", false},
      {"fulano@example..com", false},
      {"fulano@.example.com", false},
      {".fulano@example.com", false},
      {"fulano.@example.com", false},
      {"a@b.", false},  // four characters
      {"fulano@gmail.com.br", false},
      {"semarroba.com", false},
      {"fulano@semponto", false},
      {"a@b@c.com", false},
      {"fulano@example.c1", false},
      {"fulano@exa_mple.com", false},
      {"fulano@-example.com", false},
      {"joão@example.com", false},
      {"fulano,x@example.com", false},
      {"fulano@example.com;", false},
      {"fulano:x@example.com", false},
      {"", false},
  };
  for (const auto& caso : casos) EXPECT_EQ(ValidaEmail(caso.email), caso.valido) << caso.email;
}

}  // namespace
