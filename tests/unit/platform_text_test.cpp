// Accent folding, letter case, UTF-8 checks, Windows-1252 conversion and money times quantity.
#include <gtest/gtest.h>

#include "platform/Currency.h"
#include "platform/Text.h"

namespace tarvex::platform {
namespace {

// Folding lowers the case and strips the diacritics from letters. Digits, spaces and hyphens pass
// through unchanged.
TEST(FoldAccentsAndCase, RemovesAccentsAndFoldsCase) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"José", "jose"},         {"JOSE", "jose"},       {"ÁGUA", "agua"},
      {"Ação Çedilha", "acao cedilha"}, {"pão-de-ló", "pao-de-lo"}, {"ÑANDÚ ü", "nandu u"},
      {"plain ascii 123", "plain ascii 123"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldAccentsAndCase(c.text), c.folded) << c.text;
}

// The combining form and the precomposed form must give the same result, so folding has to drop
// combining marks as well as map precomposed letters.
TEST(FoldAccentsAndCase, ComposedAndDecomposedFormsFoldAlike) {
  EXPECT_EQ(FoldAccentsAndCase("e\xCC\x81"), "e");  // e + combining acute
  EXPECT_EQ(FoldAccentsAndCase("\xC3\xA9"), "e");   // precomposed é
}

// The same accent stripping is applied, but the case is preserved, as with COBRANÇA giving
// COBRANCA.
TEST(WithoutAccents, KeepsLetterCase) {
  struct Case {
    const char *text, *bare;
  } cases[] = {
      {"Cartão de Crédito", "Cartao de Credito"}, {"COBRANÇA BANCÁRIA", "COBRANCA BANCARIA"},
      {"e\xCC\x81", "e"},                         {"Ñandú ü", "Nandu u"},
      {"plain", "plain"},                         {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutAccents(c.text), c.bare) << c.text;
}

// The case conversion reaches multi-byte letters such as ç, ã and á, not only ASCII. Digits and
// hyphens are left as they are.
TEST(LetterCase, ConvertsUnicodeLetters) {
  EXPECT_EQ(UpperCase("ção"), "ÇÃO");
  EXPECT_EQ(UpperCase("água fria"), "ÁGUA FRIA");
  EXPECT_EQ(LowerCase("ÇÃO É"), "ção é");
  EXPECT_EQ(LowerCase("ABC"), "abc");
  EXPECT_EQ(UpperCase("abc-1"), "ABC-1");
}

// Each ill-formed sequence is found, and repaired with one U+FFFD per maximal ill-formed part.
TEST(Utf8, RecognisesAndRepairsInvalidSequences) {
  struct Case {
    std::string text;
    bool valid;
    std::string repaired;
  };
  // A truncated but well-started sequence counts as one part and gets a single U+FFFD. Overlong
  // forms, surrogates and values above U+10FFFF are refused at their second byte, so each of their
  // bytes gets its own U+FFFD.
  const Case cases[] = {
      {"", true, ""},
      {"ascii", true, "ascii"},
      {"ação €", true, "ação €"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},  // 4-byte emoji
      {"Or\xE7" "amento", false, "Or\uFFFDamento"},        // Windows-1252 ç
      {"a\xC3", false, "a\uFFFD"},                          // truncated
      {"\xE2\x82", false, "\uFFFD"},                        // truncated 3-byte sequence: one part
      {"\xC0\xAF", false, "\uFFFD\uFFFD"},                  // overlong '/'
      {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},        // surrogate
      {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80", false, "\uFFFD"},                             // lone continuation
      {"\xFF\xFE\xC3(", false, "\uFFFD\uFFFD\uFFFD("},
  };
  for (const Case& c : cases) {
    // PrintToString shows the raw bytes escaped, so a failing case stays readable.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    EXPECT_EQ(ValidUtf8(c.text), c.repaired);
  }
}

// Text that is already valid UTF-8 is returned unchanged. Otherwise each byte is mapped through
// Windows-1252. The five bytes that code page leaves undefined become the C1 code points of the
// same value.
TEST(Windows1252, ConvertsOnlyTextThatIsNotUtf8) {
  EXPECT_EQ(ToUtf8FromWindows1252IfNeeded("Or\xE7" "amento"), "Orçamento");
  EXPECT_EQ(ToUtf8FromWindows1252IfNeeded("\x80 \x9C \x8A \x99 \x85"), "€ œ Š ™ …");
  EXPECT_EQ(ToUtf8FromWindows1252IfNeeded("\x81\x8D\x8F\x90\x9D\xE9"), "\u0081\u008D\u008F\u0090\u009Dé");
  EXPECT_EQ(ToUtf8FromWindows1252IfNeeded("\xA0\xFF"), "\u00A0ÿ");
  EXPECT_EQ(ToUtf8FromWindows1252IfNeeded("já é UTF-8"), "já é UTF-8");
}

// The input holds every byte from 1 to 255. Bytes 1 to 127 are one byte each in the output as
// well, so the first 127 output bytes must equal the input.
TEST(Windows1252, EveryByteGivesValidUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string converted = ToUtf8FromWindows1252IfNeeded(all);
  EXPECT_TRUE(IsValidUtf8(converted));
  EXPECT_EQ(converted.substr(0, 127), all.substr(0, 127));
}

}  // namespace
}  // namespace tarvex::platform

// Utf8Length and Utf8Left count characters. Utf8LeftBytes cuts at the last whole character within
// the byte limit. With 3 bytes, "ção" keeps only ç, because ç takes two bytes and ã would end at
// byte 4. Likewise "a€b" keeps only a, because € would end at byte 4.
TEST(Utf8, CountsAndCutsBetweenCharacters) {
  struct Caso {
    std::string_view texto;
    std::size_t caracteres;
    std::string_view dois, tresBytes;
  } casos[] = {
      {"", 0, "", ""}, {"abc", 3, "ab", "abc"}, {"ção", 3, "çã", "ç"}, {"a€b", 3, "a€", "a"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(tarvex::platform::Utf8Length(c.texto), c.caracteres) << c.texto;
    EXPECT_EQ(tarvex::platform::Utf8Left(c.texto, 2), c.dois) << c.texto;
    EXPECT_EQ(tarvex::platform::Utf8LeftBytes(c.texto, 3), c.tresBytes) << c.texto;
  }
  EXPECT_EQ(tarvex::platform::Trim("\t x y \r\n"), "x y");
  // AsciiUpper changes only the ASCII letters and leaves ç and ã untouched.
  EXPECT_EQ(tarvex::platform::AsciiUpper("ação"), "AçãO");
  EXPECT_TRUE(tarvex::platform::EqualsAsciiNoCase("MenuPrincipal", "MENUprincipal"));
}


// Products keep exactly four decimals. For example, 1.2345 × 0.5 = 0.61725, which rounds away from
// zero to 0.6173, and the negative price mirrors it. The product 0.1 × 3 comes out as exactly 0.3,
// and ToDecimalText drops trailing zeros.
TEST(Currency, TimesQuantityIsExactToTheTenThousandth) {
  using tarvex::Currency;
  struct Caso {
    const char* preco;
    double quantidade;
    const char* total;
  } casos[] = {{"0.1", 3, "0.3"}, {"33.3333", 3, "99.9999"}, {"1.2345", 0.5, "0.6173"}, {"-1.2345", 0.5, "-0.6173"},
               {"19.99", 1.25, "24.9875"}, {"1000000", 1000, "1000000000"}};
  for (const auto& c : casos)
    EXPECT_EQ(Currency::FromDecimalText(c.preco).TimesQuantity(c.quantidade).ToDecimalText(), c.total) << c.preco;
}
