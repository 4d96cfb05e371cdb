// Readers of keys, integers, money and dates in the forms the pages write and the users type.
#include "web/Campos.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/IniFile.h"

namespace tarvex::web {
namespace {

// The text without the blanks and control characters around it.
std::string_view Aparado(std::string_view texto) {
  auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
  return texto;
}

bool SoDigitos(std::string_view texto) {
  return !texto.empty() && std::ranges::all_of(texto, [](char c) { return c >= '0' && c <= '9'; });
}

// Points only as the pages write them: a sign, one to three digits, groups of a point and three digits, then a
// comma and digits ("-1.234.567,89"). A plain scan, however long the text.
bool MilharesComoAsPaginas(std::string_view texto) {
  const std::size_t inicio = texto.starts_with('-') ? 1 : 0;
  const std::size_t virgula = std::min(texto.find(','), texto.size());
  if (virgula < texto.size() && texto.find_first_not_of("0123456789", virgula + 1) != std::string_view::npos)
    return false;
  const std::string_view inteiros = texto.substr(inicio, virgula - inicio);
  const std::size_t ponto = inteiros.find('.');
  if (ponto == 0 || ponto > 3 || (inteiros.size() - ponto) % 4 != 0) return false;
  for (std::size_t i = 0; i < inteiros.size(); ++i) {
    const bool lugarDePonto = i >= ponto && (i - ponto) % 4 == 0;
    if (lugarDePonto ? inteiros[i] != '.' : (inteiros[i] < '0' || inteiros[i] > '9')) return false;
  }
  return true;
}

// One to four digits of a date.
std::optional<int> ParteData(std::string_view parte) {
  if (!SoDigitos(parte) || parte.size() > 4) return std::nullopt;
  int valor = 0;
  for (char c : parte) valor = valor * 10 + (c - '0');
  return valor;
}

// A year of one or two digits is this century's, or the next one's when that is more than 50 years ago.
int AnoCompleto(int ano) {
  const int atual = Date::Today().year;
  ano += atual - atual % 100;
  if (ano < atual - 50) ano += 100;
  return ano;
}

std::optional<Currency> Moeda(std::string texto) {
  if (texto.find('.') != std::string::npos) {
    if (!MilharesComoAsPaginas(texto)) return std::nullopt;
    std::erase(texto, '.');
  }
  std::ranges::replace(texto, ',', '.');
  try {
    return Currency::FromDecimalText(texto);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

std::optional<Date> Data(std::string_view texto) {
  const std::size_t barra1 = texto.find('/');
  if (barra1 == std::string_view::npos) return std::nullopt;
  const std::size_t barra2 = texto.find('/', barra1 + 1);
  const std::size_t tamanhoMes = barra2 == std::string_view::npos ? barra2 : barra2 - barra1 - 1;
  const std::optional<int> dia = ParteData(texto.substr(0, barra1));
  const std::optional<int> mes = ParteData(texto.substr(barra1 + 1, tamanhoMes));
  std::optional<int> ano = Date::Today().year;
  if (barra2 != std::string_view::npos) {
    const std::string_view digitos = texto.substr(barra2 + 1);
    ano = ParteData(digitos);
    if (ano && digitos.size() <= 2) ano = AnoCompleto(*ano);
  }
  if (!dia || !mes || !ano) return std::nullopt;
  const Date data{*ano, *mes, *dia};
  if (!data.Storable()) return std::nullopt;
  return data;
}

// The reading of the trimmed text by `converte`: absent when empty, malformed when it gives nothing.
template <typename T, typename Conversao>
Lido<T> Le(std::string_view texto, Conversao converte) {
  texto = Aparado(texto);
  if (texto.empty()) return {};
  std::optional<T> valor = converte(texto);
  if (!valor) return Lido<T>::Malformado();
  return *valor;
}

}  // namespace

Lido<std::int64_t> LeInteiro(std::string_view texto) {
  return Le<std::int64_t>(texto, [](std::string_view t) -> std::optional<std::int64_t> {
    long long valor = 0;
    if (!platform::ParseInteger(t, valor)) return std::nullopt;
    return valor;
  });
}

Lido<std::int64_t> LeChave(std::string_view texto) {
  Lido<std::int64_t> inteiro = LeInteiro(texto);
  if (inteiro && *inteiro <= 0) return Lido<std::int64_t>::Malformado();
  return inteiro;
}

Lido<Currency> LeMoeda(std::string_view texto) {
  return Le<Currency>(texto, [](std::string_view t) { return Moeda(std::string(t)); });
}

Lido<Date> LeData(std::string_view texto) { return Le<Date>(texto, Data); }

// A field that was not posted reads as the empty text: absent.
Lido<std::int64_t> LeInteiro(const FieldList& campos, std::string_view nome) { return LeInteiro(campos.Value(nome)); }
Lido<std::int64_t> LeChave(const FieldList& campos, std::string_view nome) { return LeChave(campos.Value(nome)); }
Lido<Currency> LeMoeda(const FieldList& campos, std::string_view nome) { return LeMoeda(campos.Value(nome)); }
Lido<Date> LeData(const FieldList& campos, std::string_view nome) { return LeData(campos.Value(nome)); }

}  // namespace tarvex::web
