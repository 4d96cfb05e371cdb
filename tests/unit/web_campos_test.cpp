// Readers of posted fields: absent, malformed and value told apart for keys, integers, money and dates.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "web/Campos.h"

using namespace tarvex;
using web::Lido;

namespace {

// "-" absent, "x" malformed, otherwise the value.
template <typename T>
std::string Descreve(const Lido<T>& lido, auto formata) {
  // Only a reading that is neither absent nor malformed is dereferenced and passed to the
  // formatter.
  if (lido.Ausente()) return "-";
  if (lido.Invalido()) return "x";
  return formata(*lido);
}

std::string Inteiro(const Lido<std::int64_t>& lido) {
  return Descreve(lido, [](std::int64_t v) { return std::to_string(v); });
}
// ToDecimalText drops trailing zeros of the fraction, as the expected texts show: "1.234" reads as
// 1234 and "5," as 5.
std::string Moeda(const Lido<Currency>& lido) {
  return Descreve(lido, [](Currency v) { return v.ToDecimalText(); });
}
std::string Data(const Lido<Date>& lido) {
  return Descreve(lido, [](Date d) { return d.ToIso(); });
}

struct Caso {
  const char* texto;
  const char* esperado;
};

// Text that is empty or only blanks (spaces, tabs, line ends) is absent; blanks around the digits
// and one leading sign are allowed, and only decimal digits count. LeInteiro covers the whole
// signed 64-bit range, while LeChave keeps only 1 to 2147483647, so "0", "-42" and "2147483648"
// are valid integers but malformed keys.
TEST(Campos, IntegersAndKeys) {
  // esperado: LeInteiro, then LeChave.
  const struct {
    const char* texto;
    const char* inteiro;
    const char* chave;
  } casos[] = {
      {"", "-", "-"},
      {"   ", "-", "-"},
      {"\t\r\n", "-", "-"},
      {"42", "42", "42"},
      {" 42 ", "42", "42"},
      {"+42", "42", "42"},
      {"-42", "-42", "x"},
      {"0", "0", "x"},
      {"007", "7", "7"},
      {"$1F", "x", "x"},  // decimal digits only
      {"0x10", "x", "x"},
      {"-0x10", "x", "x"},
      {"1e3", "x", "x"},
      {"2147483647", "2147483647", "2147483647"},  // the largest INT
      {"2147483648", "2147483648", "x"},
      {"-2147483649", "-2147483649", "x"},
      {"9223372036854775807", "9223372036854775807", "x"},
      {"9223372036854775808", "x", "x"},
      {"-9223372036854775808", "-9223372036854775808", "x"},
      {"-9223372036854775809", "x", "x"},
      {"--1", "x", "x"},
      {"99999999999999999999", "x", "x"},
      {"12a", "x", "x"},
      {"abc", "x", "x"},
      {"4 2", "x", "x"},
      {"1,0", "x", "x"},
      {"1.000", "x", "x"},
      {"-", "x", "x"},
      {"+", "x", "x"},
  };
  // The text is printed in quotes so a failing blank case shows which one it was.
  for (const auto& caso : casos) {
    EXPECT_EQ(Inteiro(web::LeInteiro(caso.texto)), caso.inteiro) << '"' << caso.texto << '"';
    EXPECT_EQ(Inteiro(web::LeChave(caso.texto)), caso.chave) << '"' << caso.texto << '"';
  }
}

TEST(Campos, Money) {
  // A comma is the only decimal separator; points only split thousands, in groups of exactly three
  // digits after a first group of one to three, so "1.234" is 1234 while "1.5", "12.34,5" and
  // ".123,00" are malformed. A leading plus is accepted alone ("+3") but not with grouped digits.
  const Caso casos[] = {
      {"", "-"},
      {"  ", "-"},
      {"1234,56", "1234.56"},
      {" 1.234,56 ", "1234.56"},
      {"-1.234.567,89", "-1234567.89"},
      {"1.234", "1234"},
      {",5", "0.5"},
      {"5,", "5"},
      {"+3", "3"},
      {"0", "0"},
      {"1,23456", "1.2346"},  // rounded on the fifth decimal
      {"1.5", "x"},           // a point is no decimal separator
      {"1234.5", "x"},
      {"12.34,5", "x"},
      {"1.2345,00", "x"},
      {".123,00", "x"},
      {"+1.234,00", "x"},
      {"1,2,3", "x"},
      {"1,2.3", "x"},
      {"R$ 5", "x"},
      {"abc", "x"},
      {",", "x"},
      {"-", "x"},
      {"99999999999999999999", "x"},
  };
  // The second argument is the number of decimals kept; with 4, "1,23456" becomes 1.2346 because
  // the dropped part, six tenths of the last kept unit, is more than half.
  for (const Caso& caso : casos)
    EXPECT_EQ(Moeda(web::LeMoeda(caso.texto, 4)), caso.esperado) << '"' << caso.texto << '"';
}

// A value typed with more decimals than the shop keeps is rounded to them: an exact half toward zero, more than
// half away from it.
TEST(Campos, MoneyIsKeptInTheShopsDecimals) {
  // Traced: "10,005" at 2 decimals drops exactly half a cent and stays 10, "10,0051" drops more
  // than half and becomes 10.01, and "-10,006" rounds away from zero to -10.01; with 0 decimals
  // "2,5" gives 2 and "2,51" gives 3.
  const struct {
    const char* texto;
    int decimais;
    const char* esperado;
  } casos[] = {
      {"0,005", 2, "0"},     {"10,005", 2, "10"},    {"10,0051", 2, "10.01"}, {"-10,005", 2, "-10"},
      {"-10,006", 2, "-10.01"}, {"12,34", 2, "12.34"}, {"0,005", 3, "0.005"},  {"2,5", 0, "2"},
      {"2,51", 0, "3"},       {"1.234,5678", 4, "1234.5678"}, {"1.5", 2, "x"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(Moeda(web::LeMoeda(caso.texto, caso.decimais)), caso.esperado) << caso.texto << " / " << caso.decimais;
}

TEST(Campos, Dates) {
  // With separators, the same one of slash, hyphen or point must appear both times, day and month
  // take one or two digits, and blanks are allowed only around the whole text; without separators
  // the text is read by position as ddmmyyyy. Day and month are checked against the calendar, so
  // 29/02 passes only in a leap year, a three-digit year is refused, and so is any year below
  // 1753.
  const Caso casos[] = {
      {"", "-"},
      {" ", "-"},
      // With separators, by the parts.
      {"01/02/2024", "2024-02-01"},
      {" 1/2/2024 ", "2024-02-01"},
      {"5/3/1990", "1990-03-05"},
      {"1/10/1985", "1985-10-01"},
      {"01-02-2024", "2024-02-01"},
      {"01.02.2024", "2024-02-01"},
      {"29/02/2024", "2024-02-29"},
      // Without, by position.
      {"01022024", "2024-02-01"},
      {"05031990", "1990-03-05"},
      {"31/02/2025", "x"},
      {"29/02/2023", "x"},
      {"31/04/2024", "x"},
      {"31042024", "x"},
      {"00/01/2024", "x"},
      {"01/13/2024", "x"},
      {"01/02/", "x"},
      {"01/02/2024/5", "x"},
      {"01/02-2024", "x"},
      {"1/ 2/2024", "x"},
      {"a1/02/2024", "x"},
      {"01/02/20245", "x"},
      {"001/02/2024", "x"},
      {"01/002/2024", "x"},
      {"/02/2024", "x"},
      {"1/2/2024x", "x"},
      {"0102", "x"},
      {"0102202", "x"},
      {"010220245", "x"},
      {"1 2 2024", "x"},
      // Only the dates a database column holds.
      {"01/01/1753", "1753-01-01"},
      {"31/12/9999", "9999-12-31"},
      {"31/12/1752", "x"},
      {"01/01/0001", "x"},
      {"01/01/202", "x"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(Data(web::LeData(caso.texto)), caso.esperado) << '"' << caso.texto << '"';
}

// A year of one or two digits falls in the hundred years from 80 before this one to 19 after it; a date of
// birth never after today.
TEST(Campos, ShortYearsAndBirthDates) {
  const Date hoje = Date::Today();
  const int ano = hoje.year;
  // Gives the last two digits padded to two, so a year ending in 5 is typed as "05".
  auto curto = [](int a) { return (a % 100 < 10 ? "0" : "") + std::to_string(a % 100); };
  // With no year typed, the current year is taken.
  EXPECT_EQ(web::LeData("15/03")->year, ano);
  // The window runs from ano - 80 to ano + 19: ano - 81 and ano + 19 share their last two digits
  // and both read as ano + 19, while ano + 20 and ano - 80 both read as ano - 80, so each pair
  // shows which end of the window claims the digits.
  const struct {
    int digitado, lido;
  } anos[] = {{ano, ano}, {ano - 80, ano - 80}, {ano - 81, ano + 19}, {ano + 19, ano + 19}, {ano + 20, ano - 80}};
  for (const auto& caso : anos) {
    EXPECT_EQ(web::LeData("15/3/" + curto(caso.digitado))->year, caso.lido) << caso.digitado;
    // Six digits without separators are read as ddmmyy, with the same window.
    EXPECT_EQ(web::LeData("1503" + curto(caso.digitado))->year, caso.lido) << caso.digitado;
  }
  // A one-digit year is read like the same digit padded with a zero.
  EXPECT_EQ(*web::LeData("1/1/5"), *web::LeData("1/1/05"));

  const Date amanha = hoje.AddDays(1), seculoPassado{hoje.year - 100, hoje.month, hoje.day};
  // Day and month are typed without leading zeros, as a user might type them.
  auto digitada = [&](Date d, bool anoCurto) {
    return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + (anoCurto ? curto(d.year) : std::to_string(d.year));
  };
  // LeNascimento moves a short year that would fall after today back a hundred years, so tomorrow
  // typed with two digits lands in the last century, while a four-digit year after today is
  // refused rather than moved.
  const struct {
    std::string texto;
    std::string esperado;
  } nascimentos[] = {
      {digitada(hoje, true), hoje.ToIso()},
      {digitada(hoje, false), hoje.ToIso()},
      {digitada(amanha, true), Date{amanha.year - 100, amanha.month, amanha.day}.ToIso()},
      {digitada(amanha, false), "x"},
      {digitada(seculoPassado, false), seculoPassado.ToIso()},
      {"1/10/85", "1985-10-01"},
      {"01/10/85", "1985-10-01"},
      {"011085", "1985-10-01"},
      {"5/3/1990", "1990-03-05"},
      {"31/12/9999", "x"},
      {"31/02/1990", "x"},
      {"", "-"},
  };
  for (const auto& caso : nascimentos)
    EXPECT_EQ(Data(web::LeNascimento(caso.texto)), caso.esperado) << '"' << caso.texto << '"';
}

// Lookups by name ignore case; a missing or empty field reads as absent, so LeNumero gives an
// empty result, while text that is present but not money throws ValorRecusado.
TEST(Campos, FieldsOfTheRequest) {
  web::FieldList campos;
  campos.Add("CONTROLE", " 12 ");
  campos.Add("VAZIO", "");
  campos.Add("VALOR", "1.5");
  campos.Add("DATA", "31/12/2024");
  EXPECT_EQ(*web::LeChave(campos, "controle"), 12);  // names regardless of case
  EXPECT_FALSE(web::LeNumero(campos, web::CampoInteiro{"FALTA", "Falta", 0, 9}));
  EXPECT_FALSE(web::LeNumero(campos, web::CampoInteiro{"VAZIO", "Vazio", 0, 9}));
  EXPECT_THROW(web::LeNumero(campos, web::CampoMoeda{"VALOR", "Valor", Currency(), web::kMaiorMoeda}, 2),
               web::ValorRecusado);
  EXPECT_EQ(web::LeData(campos, "DATA")->ToIso(), "2024-12-31");
}

// A posted number is its field's value only within the field's bounds; anything else present is refused naming the
// field by its label (or with the field's own refusal of a text that is no number).
TEST(Campos, NumbersAreReadWithinTheirFieldsBounds) {
  // Each field gives name, label, lower and upper bound; the quantity also gives a refusal message
  // of its own, used when the text is no number at all.
  constexpr web::CampoQuantidade kQuantidade{"Q", "Quantidade", 0.0001, web::kMaiorQuantidade, "Quantidade inválida"};
  constexpr web::CampoInteiro kNota{"N", "Nº da nota", 0, web::kMaiorInt};
  constexpr web::CampoMoeda kFrete{"F", "Frete", Currency(), web::kMaiorMoeda};
  auto campos = [](const char* nome, const char* valor) {
    web::FieldList lista;
    lista.Add(nome, valor);
    return lista;
  };
  // Returns the refusal text, or an empty string when nothing is thrown; exceptions of other types
  // are not caught and fail the test.
  auto recusa = [](auto ler) -> std::string {
    try {
      ler();
    } catch (const web::ValorRecusado& erro) {
      return erro.what();
    }
    return "";
  };
  const std::string foraQuantidade = "O valor informado para o campo Quantidade não é um número que o campo aceita.";
  // "0,00001" is below the 0.0001 minimum and "1000000000" above the largest quantity accepted
  // here, 999999999, so both get the label-based message; "1e15", "1,5e308" and "0x10" are not
  // numbers in this format and get the field's own message.
  const struct {
    const char* texto;
    std::optional<double> valor;
    std::string recusa;
  } quantidades[] = {{"0,5", 0.5, ""},           {"1.234,5", 1234.5, ""},          {"999999999", 999999999, ""},
                     {"0", {}, foraQuantidade},  {"-1", {}, foraQuantidade},       {"0,00001", {}, foraQuantidade},
                     {"1000000000", {}, foraQuantidade}, {"1e15", {}, "Quantidade inválida"},
                     {"1,5e308", {}, "Quantidade inválida"}, {"0x10", {}, "Quantidade inválida"}};
  for (const auto& caso : quantidades) {
    const web::FieldList lista = campos("Q", caso.texto);
    EXPECT_EQ(recusa([&] { web::LeNumero(lista, kQuantidade); }), caso.recusa) << caso.texto;
    if (caso.valor) {
      EXPECT_DOUBLE_EQ(*web::LeNumero(lista, kQuantidade), *caso.valor) << caso.texto;
    }
  }
  const std::string foraNota = "O valor informado para o campo Nº da nota não é um número que o campo aceita.";
  // Out-of-range, negative, fractional and overflowing texts all get the same label-based message
  // for an integer field.
  for (const char* texto : {"2147483648", "-2147483649", "-1", "1,5", "99999999999999999999999"})
    EXPECT_EQ(recusa([&] { web::LeNumero(campos("N", texto), kNota); }), foraNota) << texto;
  EXPECT_EQ(web::LeNumero(campos("N", "2147483647"), kNota), 2147483647);
  EXPECT_EQ(web::LeNumero(campos("N", "0"), kNota), 0);
  // A blank field is absent, so there is no refusal and the result is empty.
  EXPECT_FALSE(web::LeNumero(campos("N", " "), kNota));
  EXPECT_EQ(recusa([&] { web::ExigeNumero(campos("X", "1"), kNota); }), foraNota);  // required, not posted
  // Frete's lower bound refuses a negative amount.
  EXPECT_EQ(recusa([&] { web::LeNumero(campos("F", "-10,00"), kFrete, 2); }),
            "O valor informado para o campo Frete não é um número que o campo aceita.");
  // ConfereProduto checks quantity times unit price against the largest total the system keeps:
  // 99999999 times 999999999 is refused, 170 times 999999999 passes.
  EXPECT_EQ(recusa([&] { web::ConfereProduto(kQuantidade, Currency::FromInteger(99999999), 999999999); }),
            "O valor informado para o campo Quantidade vezes o valor unitário passa do maior total que o sistema "
            "guarda.");
  EXPECT_EQ(recusa([&] { web::ConfereProduto(kQuantidade, Currency::FromInteger(170), 999999999); }), "");
}

// A Lido is absent, malformed or holds a value; only the last tests true and can be dereferenced,
// and value_or gives the default for both other states.
TEST(Campos, WhatAReadingGives) {
  const Lido<std::int64_t> ausente, invalido = Lido<std::int64_t>::Malformado(), lido = 7;
  EXPECT_FALSE(ausente);
  EXPECT_FALSE(invalido);
  EXPECT_TRUE(lido);
  EXPECT_FALSE(ausente.Invalido());
  EXPECT_FALSE(invalido.Ausente());
  EXPECT_EQ(ausente.value_or(3), 3);
  EXPECT_EQ(invalido.value_or(3), 3);
  EXPECT_EQ(lido.value_or(3), 7);
  // Absent takes the default, malformed stays nothing.
  EXPECT_EQ(ausente.SeAusente(0), std::optional<std::int64_t>(0));
  EXPECT_EQ(invalido.SeAusente(0), std::nullopt);
  EXPECT_EQ(lido.SeAusente(0), std::optional<std::int64_t>(7));
  // A Lido converts to std::optional, keeping its value.
  const std::optional<std::int64_t> opcional = lido;
  EXPECT_EQ(opcional, 7);
}

}  // namespace
