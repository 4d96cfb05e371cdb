// Text, number and date routines: rounding at the half, Brazilian formats and conversions, digits, texts.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "pages/Rotinas.h"

using namespace tarvex;
using namespace tarvex::pages;

namespace {

// Inputs are built from decimal text with a point, never through the comma-reading routines under
// test.
Currency Valor(std::string_view texto) { return Currency::FromDecimalText(texto); }

// Gives the what() of a thrown std::invalid_argument, or "(no error)" so that a call which wrongly
// succeeds fails the comparison with a readable value; exceptions of other types are not caught
// and fail the test on their own.
template <typename F>
std::string MensagemDe(F&& chamada) {
  try {
    chamada();
  } catch (const std::invalid_argument& erro) {
    return erro.what();
  }
  return "(no error)";
}

// An exact half of the last kept digit goes toward zero (2.125 to 2.12, 2.5 to 2), while anything
// above the half goes away from zero (2.1251 to 2.13, -2.51 to -3). Trailing zeros are dropped, so
// 10.005 reads "10" and 0.0005 at three places becomes "0".
TEST(Arredonda, ExactHalfGoesTowardZeroAboveHalfAway) {
  struct Caso {
    int decimais;
    const char *valor, *esperado;
  } casos[] = {
      {2, "2.125", "2.12"},   {2, "-2.125", "-2.12"}, {2, "2.1251", "2.13"}, {2, "-2.1251", "-2.13"},
      {2, "10.005", "10"},    {2, "10.0051", "10.01"}, {2, "0.9951", "1"},   {2, "2.1249", "2.12"},
      {0, "2.5", "2"},        {0, "2.51", "3"},       {0, "-2.51", "-3"},    {0, "0.4999", "0"},
      {2, "7", "7"},          {3, "0.0005", "0"},     {3, "0.0006", "0.001"}, {4, "1.2345", "1.2345"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(Arredonda(caso.decimais, Valor(caso.valor)).ToDecimalText(), caso.esperado)
        << caso.valor << " to " << caso.decimais;
}

// Unit prices of a quantity in ten-thousandths and amounts in proportion to two totals, rounded once.
TEST(Arredonda, RatiosRoundOnceAsArredonda) {
  // Each case is valor times multiplicador over divisor, rounded once: 10.25 × 10000 / 20000 is
  // 5.125, an exact half, so 5.12; 10.2501 gives 5.12505, so 5.13; 100 × 17600 / 120000 is
  // 14.666…, so 14.67.
  struct Caso {
    int decimais;
    const char* valor;
    std::int64_t multiplicador, divisor;
    const char* esperado;
  } casos[] = {
      {2, "10.25", 10000, 20000, "5.12"},        {2, "10.2501", 10000, 20000, "5.13"},
      {2, "-10.25", 10000, 20000, "-5.12"},      {2, "10.25", -10000, 20000, "-5.12"},
      {2, "10.2499", 10000, 20000, "5.12"},      {4, "33.33", 999900, 1000000, "33.3267"},
      {4, "33.34", 900000, 1000000, "30.006"},  {2, "100", 17600, 120000, "14.67"},
      {4, "0.0001", 5000, 10000, "0"},            {0, "5", 10000, 20000, "2"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(ArredondaRazao(caso.decimais, Valor(caso.valor), caso.multiplicador, caso.divisor).ToDecimalText(),
              caso.esperado)
        << caso.valor << " x " << caso.multiplicador << " / " << caso.divisor;
  // A zero divisor is refused rather than divided by.
  EXPECT_THROW(ArredondaRazao(2, Valor("1"), 1, 0), std::invalid_argument);
}

// FormataMoeda adds "R$ " and thousands points, FormataNumero neither. Both round as Arredonda
// does (999.5 to 999); a negative that rounds to zero loses its sign, and 999.51 gains its point
// only after rounding to 1000.
TEST(Formatos, MoneyAndNumbersInTheBrazilianForm) {
  struct Caso {
    const char* valor;
    int decimais;
    const char *moeda, *numero;
  } casos[] = {
      {"1234.5", 2, "R$ 1.234,50", "1234,50"},
      {"-1234.5", 2, "R$ -1.234,50", "-1234,50"},
      {"1234567.891", 2, "R$ 1.234.567,89", "1234567,89"},
      {"0.005", 2, "R$ 0,00", "0,00"},
      {"-0.004", 2, "R$ 0,00", "0,00"},
      {"999.5", 0, "R$ 999", "999"},
      {"999.51", 0, "R$ 1.000", "1000"},
      {"1.2", 5, "R$ 1,20000", "1,20000"},
      {"100", 2, "R$ 100,00", "100,00"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(FormataMoeda(Valor(caso.valor), caso.decimais), caso.moeda) << caso.valor;
    EXPECT_EQ(FormataNumero(Valor(caso.valor), caso.decimais), caso.numero) << caso.valor;
  }

  // The double overload takes grouping as a flag and sends halves away from zero (-1.5 to -2,
  // 0.125 to 0,13). 2.675, whose nearest double lies just below the half, still gives 2,68, and
  // 1e20 is written in full digits.
  struct CasoDouble {
    double valor;
    int decimais;
    bool milhares;
    const char* esperado;
  } floats[] = {
      {1234.5, 2, true, "1.234,50"}, {2.675, 2, false, "2,68"},  {99.995, 2, false, "100,00"},
      {-0.001, 2, false, "0,00"},    {-1.5, 0, false, "-2"},     {0.125, 2, false, "0,13"},
      {1e20, 0, true, "100.000.000.000.000.000.000"},            {1.5e-7, 2, false, "0,00"},
  };
  for (const auto& caso : floats)
    EXPECT_EQ(FormataNumero(caso.valor, caso.decimais, caso.milhares), caso.esperado) << caso.valor;
}

TEST(Conversoes, TypedValuesAndThePlatformsMessages) {
  // Units() counts ten-thousandths, so 1234,56 is 12345600; outer blanks are ignored and " ,5 " is
  // 0.5, which is 5000 units.
  EXPECT_EQ(LeMoeda("1234,56", 2).Units(), 12345600);
  EXPECT_EQ(LeMoeda(" ,5 ", 2).Units(), 5000);
  EXPECT_EQ(LeMoeda("-3", 2).Units(), -30000);
  EXPECT_DOUBLE_EQ(LeNumero("1,5"), 1.5);
  EXPECT_EQ(LeInteiro("-7"), -7);
  EXPECT_EQ(LeInteiro("9000000000"), 9000000000);

  // Messages quote the input exactly as given. A lone point, a currency prefix and both
  // hexadecimal spellings are refused; dates must name a real day, use slashes throughout and end
  // after the year, and LeNascimento also refuses 9999.
  struct Caso {
    std::function<void()> chamada;
    const char* mensagem;
  } erros[] = {
      {[] { LeMoeda("1.5", 2); }, "'1.5' is not a valid floating point value"},
      {[] { LeMoeda("", 2); }, "'' is not a valid floating point value"},
      {[] { LeMoeda("1,2,3", 2); }, "'1,2,3' is not a valid floating point value"},
      {[] { LeMoeda("R$ 5", 2); }, "'R$ 5' is not a valid floating point value"},
      {[] { LeNumero("x"); }, "'x' is not a valid floating point value"},
      {[] { LeInteiro("12a"); }, "'12a' is not a valid integer value"},
      {[] { LeInteiro(""); }, "'' is not a valid integer value"},
      {[] { LeInteiro("$1F"); }, "'$1F' is not a valid integer value"},
      {[] { LeInteiro("0x10"); }, "'0x10' is not a valid integer value"},
      {[] { LeData("32/01/2026"); }, "'32/01/2026' is not a valid date"},
      {[] { LeData("29/02/2023"); }, "'29/02/2023' is not a valid date"},
      {[] { LeData("31/04/2024"); }, "'31/04/2024' is not a valid date"},
      {[] { LeData(""); }, "'' is not a valid date"},
      {[] { LeData("01/02/"); }, "'01/02/' is not a valid date"},
      {[] { LeData("01/02-2024"); }, "'01/02-2024' is not a valid date"},
      {[] { LeNascimento("01/01/9999"); }, "'01/01/9999' is not a valid date"},
      {[] { LeData("01/02/2024/5"); }, "'01/02/2024/5' is not a valid date"},
  };
  for (const auto& caso : erros) EXPECT_EQ(MensagemDe(caso.chamada), caso.mensagem);
}

// A point groups thousands only before the comma, after one to three leading digits and before
// groups of exactly three, so "1.500" is 1500 while "1.5", "1234.567" and "1,500.00" are refused.
TEST(Conversoes, MoneyTakesThousandsPointsAsThePagesWriteThem) {
  struct Caso {
    const char* texto;
    std::int64_t unidades;
  } aceitos[] = {
      {"1.500,00", 15000000}, {"1.250,00", 12500000}, {" 12.345,6 ", 123456000}, {"1.234.567,89", 12345678900},
      {"-1.500,50", -15005000}, {"1.500", 15000000}, {"999.000", 9990000000},
  };
  for (const auto& caso : aceitos) EXPECT_EQ(LeMoeda(caso.texto, 2).Units(), caso.unidades) << caso.texto;

  // What the pages write reads back as the same amount.
  for (const char* valor : {"1234567.89", "-1500.5", "0.01", "999"})
    EXPECT_EQ(LeMoeda(FormataNumero(Currency::FromDecimalText(valor), 2, true), 2), Currency::FromDecimalText(valor))
        << valor;

  // "- 1.500" shows that no blank may follow the sign; "1.500,00.5" and "1.500,0,0" show that only
  // digits may follow the comma.
  for (const char* recusado : {"1.5", "1.50", "1.5000", "1500.00", "1,500.00", "1.500.0", ".500", "1..500", "1.500.",
                               "1234.567", "1.500,00.5", "1,5.000", "- 1.500", "1.500,0,0", "-.500", "1.5a0"})
    EXPECT_EQ(MensagemDe([&] { LeMoeda(recusado, 2); }),
              std::string("'") + recusado + "' is not a valid floating point value");
  // A posted value of any length is read without recursion: a long fraction is rounded, too many thousands
  // groups overflow with the conversion message.
  EXPECT_EQ(LeMoeda("1.000," + std::string(100000, '5'), 4).Units(), 10005556);
  // "1" followed by 30000 groups of ".000" is well formed but far beyond 64 bits. The fives above
  // give 1000.5555… at four places, rounded above the half to 1000.5556, which is 10005556 units.
  std::string grupos = "1";
  for (int i = 0; i < 30000; ++i) grupos += ".000";
  EXPECT_THROW(LeMoeda(grupos, 2), std::invalid_argument);
}

TEST(Conversoes, DatesTypedAsTheUsersTypeThem) {
  // The year comes from the clock, so the yearless date and the two-digit years ten years either
  // side follow the running year; doisDigitos pads them, so 2005 becomes "05".
  const int ano = Date::Today().year;
  auto doisDigitos = [](int a) { return (a % 100 < 10 ? "0" : "") + std::to_string(a % 100); };
  struct Caso {
    std::string texto;
    Date esperada;
  } casos[] = {
      {"01/02/2024", {2024, 2, 1}},
      {" 1/2/2024 ", {2024, 2, 1}},
      {"29/02/2024", {2024, 2, 29}},
      {"05/06", {ano, 6, 5}},
      {"05/06/" + doisDigitos(ano - 10), {ano - 10, 6, 5}},
      {"05/06/" + doisDigitos(ano + 10), {ano + 10, 6, 5}},
  };
  for (const auto& caso : casos) EXPECT_EQ(LeData(caso.texto), caso.esperada) << caso.texto;

  // Eight bare digits, slashes or dashes all give the same date. A two-digit year such as 28 lands
  // in 2028, and a three-digit one is refused.
  for (const char* texto : {"01022024", "01/02/2024", "01-02-2024", "1/2/2024"})
    EXPECT_EQ(DataDeDigitos(texto), (Date{2024, 2, 1})) << texto;
  EXPECT_EQ(DataDeDigitos("15/1/28"), (Date{2028, 1, 15}));
  // The message quotes what was typed.
  EXPECT_EQ(MensagemDe([] { DataDeDigitos("31042024"); }), "'31042024' is not a valid date");
  EXPECT_EQ(MensagemDe([] { DataDeDigitos("5/3/199"); }), "'5/3/199' is not a valid date");
  EXPECT_EQ(MensagemDe([] { DataDeDigitos(""); }), "'' is not a valid date");
}

// Adding one digit by digit keeps leading zeros ("0099" to "0100"), widens all nines ("999" to
// "1000") and handles twenty nines, beyond any 64-bit integer. Empty text gets the platform's
// integer message, a non-digit the routine's own.
TEST(Digitos, IncStringNumKeepsTheWidthAtAnyLength) {
  struct Caso {
    std::string numero, esperado;
  } casos[] = {
      {"000123", "000124"},
      {"999", "1000"},
      {"0", "1"},
      {"0099", "0100"},
      {std::string(20, '9'), "1" + std::string(20, '0')},
      {"12345678901234567890", "12345678901234567891"},
      {"4294967295", "4294967296"},
  };
  for (const auto& caso : casos) EXPECT_EQ(IncStringNum(caso.numero), caso.esperado) << caso.numero;
  EXPECT_EQ(MensagemDe([] { IncStringNum(""); }), "'' is not a valid integer value");
  EXPECT_EQ(MensagemDe([] { IncStringNum("12a"); }),
            "O número 12a é inválido - Não foi possível realizar a soma (rotina IncStringNum)");

  // The sign is dropped and wider numbers are never cut; the smallest int64 is written as its
  // magnitude, which no int64 can hold.
  EXPECT_EQ(PreencheZeros(5, 3), "005");
  EXPECT_EQ(PreencheZeros(-5, 3), "005");
  EXPECT_EQ(PreencheZeros(12345, 3), "12345");
  EXPECT_EQ(PreencheZeros(std::numeric_limits<std::int64_t>::min(), 1), "9223372036854775808");
}

TEST(Digitos, DigitsAndBlanks) {
  EXPECT_EQ(SoNumeros("(11) 3333-4444"), "1133334444");
  EXPECT_EQ(NumerosEspacos("a1ç2"), " 1 2");  // one blank per character, not per byte
  // Empty text counts as a number, but a blank does not count as a digit.
  EXPECT_TRUE(EhNumero(""));
  EXPECT_TRUE(EhNumero("0123"));
  EXPECT_FALSE(EhNumero("12a"));
  EXPECT_FALSE(EhNumero("1 2"));
}

// "E" pads on the left and "D" on the right, and any other side never pads. A longer text keeps
// its start on every side, and widths count characters, so "ÁÉÍ" cut to two keeps "ÁÉ".
TEST(Formatos, PaddingAndRegistrationNumbers) {
  struct Completa {
    std::string texto;
    int largura;
    char preenchimento;
    std::string lado, esperado;
  } completas[] = {
      {"ABC", 5, '0', "E", "00ABC"}, {"ABCDEF", 4, ' ', "D", "ABCD"}, {"AB", 4, '*', "D", "AB**"},
      {"ABCDEF", 3, '0', "X", "ABC"}, {"AB", 4, '0', "X", "AB"},      {"ÁÉÍ", 2, '.', "D", "ÁÉ"},
      {"ção", 4, '-', "E", "-ção"},
  };
  for (const auto& c : completas)
    EXPECT_EQ(CompletaTexto(c.texto, c.largura, c.preenchimento, c.lado), c.esperado) << c.texto << c.lado;

  // CNPJ and CPF separators go at fixed places whatever the digit count, so "" gives "../-".
  // FormataCEP needs eight digits and keeps the first eight. LimpaTelefone keeps the first number
  // before a "/", without leading zeros.
  struct Formato {
    std::string (*rotina)(std::string_view);
    std::string entrada, esperado;
  } formatos[] = {
      {FormataCNPJ, "11222333000181", "11.222.333/0001-81"},
      {FormataCNPJ, "11.222.333/0001-81", "11.222.333/0001-81"},
      {FormataCNPJ, "123", "12.3./-"},
      {FormataCNPJ, "", "../-"},
      {FormataCPF, "12345678909", "123.456.789-09"},
      {FormataCPF, "", "..-"},
      {FormataCEP, "1234", ""},
      {FormataCEP, "1234567", ""},
      {FormataCEP, "12345678", "12345-678"},
      {FormataCEP, "12345-6789", "12345-678"},
      {LimpaTelefone, "(011) 3333-4444 / 99999-8888", "1133334444"},
      {LimpaTelefone, "0800 123 4567", "8001234567"},
      {LimpaTelefone, "(11) 99999-8888", "11999998888"},
      {LimpaTelefone, "0000", ""},
      {LimpaTelefone, "", ""},
  };
  for (const auto& f : formatos) EXPECT_EQ(f.rotina(f.entrada), f.esperado) << f.entrada;
}

// Á, Ç and Ã are lowered while Â and Ü keep their case. PrimeiroNome capitalises the text before
// the first blank, so a leading blank gives "". NomeEstado wants the upper-case code, and RJ heads
// the 27 states.
TEST(Letras, CaseAccentsNamesAndStates) {
  EXPECT_EQ(MinusculasAcentos("ÁGUA ÇÃO ÂNCORA Ü"), "água ção Âncora Ü");
  EXPECT_EQ(PrimeiroNome("MARIA DA SILVA"), "Maria");
  EXPECT_EQ(PrimeiroNome("JOSÉ"), "José");
  EXPECT_EQ(PrimeiroNome("ÉRICA SILVA"), "Érica");
  EXPECT_EQ(PrimeiroNome("álvaro"), "Álvaro");
  EXPECT_EQ(PrimeiroNome(" MARIA"), "");
  EXPECT_EQ(PrimeiroNome(""), "");
  EXPECT_EQ(RemoveAcentos("São João, Çedilha ñ"), "Sao Joao, Cedilha ñ");
  EXPECT_EQ(NomeEstado("SP"), "São Paulo");
  EXPECT_EQ(NomeEstado("sp"), "");
  EXPECT_EQ(NomeEstado("XX"), "");
  EXPECT_EQ(Estados().size(), 27u);
  EXPECT_EQ(Estados().front().uf, "RJ");
  for (const Estado& estado : Estados()) EXPECT_EQ(NomeEstado(estado.uf), estado.nome);
}

// Reversal and case folding work on characters, so "ação" stays whole, yet a plain letter never
// matches an accented one. DivideLinhas takes CRLF, LF or CR as one break; a final break adds no
// line, but leading breaks do.
TEST(Textos, QuotesReversalBackslashesAndLines) {
  EXPECT_EQ(EntreAspas("  c:\\a b.txt "), "\"c:\\a b.txt\"");
  EXPECT_EQ(InverteTexto("ação"), "oãça");
  EXPECT_EQ(DuplicaBarras("a\\b\\"), "a\\\\b\\\\");
  EXPECT_TRUE(IguaisSemCaixa("ação", "AÇÃO"));
  EXPECT_FALSE(IguaisSemCaixa("acao", "AÇÃO"));
  EXPECT_EQ(DivideLinhas("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(DivideLinhas("\r\n\r\nx"), (std::vector<std::string>{"", "", "x"}));

  // With the flag the first line is bold; < and > are escaped and every break, a final one
  // included, becomes <BR>.
  EXPECT_EQ(TextoHTML("Loja A\r\nRua <1>\r\nCentro", true), "<B>Loja A</B><BR>Rua &lt;1&gt;<BR>Centro");
  EXPECT_EQ(TextoHTML("Loja A\r\nCentro\r\n", false), "Loja A<BR>Centro<BR>");
  EXPECT_EQ(TextoHTML("Uma linha", true), "<B>Uma linha</B>");

  // Only empty lines at the end are removed; inner empty lines and a line holding a blank stay.
  // LinhasHTML also drops them, then escapes each line and ends it with <BR>.
  std::vector<std::string> linhas = {"a", "", "b", "", ""};
  RemoveLinhasVazias(linhas);
  EXPECT_EQ(linhas, (std::vector<std::string>{"a", "", "b"}));
  std::vector<std::string> vazias = {"", ""};
  RemoveLinhasVazias(vazias);
  EXPECT_TRUE(vazias.empty());
  std::vector<std::string> branco = {"a", " "};
  RemoveLinhasVazias(branco);
  EXPECT_EQ(branco.size(), 2u);
  std::vector<std::string> html = {"a<b", "", "c", ""};
  LinhasHTML(html);
  EXPECT_EQ(html, (std::vector<std::string>{"a&lt;b<BR>", "<BR>", "c<BR>"}));
}

}  // namespace
