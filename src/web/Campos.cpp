// Readers of keys, integers, money and dates in the forms the pages write and the users type.
#include "web/Campos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>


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

// The digits of a date part, at most `maximo` of them.
std::optional<int> ParteData(std::string_view parte, std::size_t maximo) {
  if (!SoDigitos(parte) || parte.size() > maximo) return std::nullopt;
  int valor = 0;
  for (char c : parte) valor = valor * 10 + (c - '0');
  return valor;
}

// A year typed with one or two digits falls in the hundred years from 80 before this one to 19 after it, the
// usual window of date libraries: in 2026, 85 is 1985, 28 is 2028 and 46 is 1946.
int AnoCompleto(int ano) {
  const int atual = Date::Today().year;
  const int completo = atual - atual % 100 + ano;
  if (completo > atual + 19) return completo - 100;
  if (completo < atual - 80) return completo + 100;
  return completo;
}

// A typed date as read, before its year is completed.
struct DataDigitada {
  int dia = 0, mes = 0, ano = 0;
  bool anoCurto = false;  // one or two digits, completed by the window

  Date Lida() const { return {anoCurto ? AnoCompleto(ano) : ano, mes, dia}; }
};

// With separators ("/", "-" or ".", the same one each time) the parts are read: day, month and a year of one to
// four digits, or day and month of this year. Without, 6 or 8 digits are read by position: ddmmyy or ddmmyyyy.
std::optional<DataDigitada> Partes(std::string_view texto) {
  if (SoDigitos(texto)) {
    if (texto.size() != 6 && texto.size() != 8) return std::nullopt;
    return DataDigitada{.dia = *ParteData(texto.substr(0, 2), 2),
                        .mes = *ParteData(texto.substr(2, 2), 2),
                        .ano = *ParteData(texto.substr(4), 4),
                        .anoCurto = texto.size() == 6};
  }
  const std::size_t separador1 = texto.find_first_of("/-.");
  if (separador1 == std::string_view::npos) return std::nullopt;
  const char separador = texto[separador1];
  const std::size_t separador2 = texto.find(separador, separador1 + 1);
  const std::size_t fimMes = separador2 == std::string_view::npos ? texto.size() : separador2;
  const std::optional<int> dia = ParteData(texto.substr(0, separador1), 2);
  const std::optional<int> mes = ParteData(texto.substr(separador1 + 1, fimMes - separador1 - 1), 2);
  std::optional<int> ano = Date::Today().year;
  bool anoCurto = false;
  if (separador2 != std::string_view::npos) {
    const std::string_view digitos = texto.substr(separador2 + 1);
    ano = ParteData(digitos, 4);
    anoCurto = digitos.size() <= 2;
  }
  if (!dia || !mes || !ano) return std::nullopt;
  return DataDigitada{.dia = *dia, .mes = *mes, .ano = *ano, .anoCurto = anoCurto};
}

// Only the dates a database column holds: none out of that range is ever written.
std::optional<Date> Guardavel(Date data) {
  if (!data.Storable()) return std::nullopt;
  return data;
}

std::optional<Date> Data(std::string_view texto) {
  const std::optional<DataDigitada> partes = Partes(texto);
  if (!partes) return std::nullopt;
  return Guardavel(partes->Lida());
}

// A date of birth is never after today: a short year that would put it there is of the century before; a
// whole year that does is refused.
std::optional<Date> Nascimento(std::string_view texto) {
  const std::optional<DataDigitada> partes = Partes(texto);
  if (!partes) return std::nullopt;
  Date data = partes->Lida();
  if (partes->anoCurto && data > Date::Today()) data.year -= 100;
  if (data > Date::Today()) return std::nullopt;
  return Guardavel(data);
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

// Decimal digits after an optional sign, as money is read: no hexadecimal ("0x10", "$10") nor exponent.
Lido<std::int64_t> LeInteiro(std::string_view texto) {
  return Le<std::int64_t>(texto, [](std::string_view t) -> std::optional<std::int64_t> {
    const bool negativo = t.starts_with('-');
    if (negativo || t.starts_with('+')) t.remove_prefix(1);
    if (!SoDigitos(t)) return std::nullopt;
    std::uint64_t valor = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), valor);
    const std::uint64_t limite = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negativo ? 1 : 0);
    if (erro != std::errc() || valor > limite) return std::nullopt;
    return negativo ? static_cast<std::int64_t>(0 - valor) : static_cast<std::int64_t>(valor);
  });
}

Lido<std::int64_t> LeChave(std::string_view texto) {
  Lido<std::int64_t> inteiro = LeInteiro(texto);
  if (inteiro && (*inteiro <= 0 || *inteiro > std::numeric_limits<std::int32_t>::max()))
    return Lido<std::int64_t>::Malformado();
  return inteiro;
}

Lido<Currency> LeMoeda(std::string_view texto, int decimais) {
  return Le<Currency>(texto, [decimais](std::string_view t) -> std::optional<Currency> {
    const std::optional<Currency> valor = Moeda(std::string(t));
    if (!valor) return std::nullopt;
    return valor->Rounded(decimais);
  });
}

Lido<Date> LeData(std::string_view texto) { return Le<Date>(texto, Data); }

Lido<Date> LeNascimento(std::string_view texto) { return Le<Date>(texto, Nascimento); }

// A field that was not posted reads as the empty text: absent.
Lido<std::int64_t> LeChave(const FieldList& campos, std::string_view nome) { return LeChave(campos.Value(nome)); }
Lido<Date> LeData(const FieldList& campos, std::string_view nome) { return LeData(campos.Value(nome)); }

ValorRecusado::ValorRecusado(std::string_view rotulo)
    : std::runtime_error("O valor informado para o campo " + std::string(rotulo) +
                         " não é um número que o campo aceita.") {}

ValorRecusado::ValorRecusado(std::string_view rotulo, std::string mensagem)
    : std::runtime_error("O valor informado para o campo " + std::string(rotulo) + " " + mensagem) {}

namespace {

// The value read within the field's bounds; absent stays absent, anything else is refused.
template <typename T, typename U>
std::optional<T> NoLimite(const Lido<U>& lido, const CampoNumero<T>& campo, auto converte) {
  if (lido.Ausente()) return std::nullopt;
  if (!lido) throw ValorRecusado::Invalido(campo);
  const T valor = converte(*lido);
  if (!(valor >= campo.minimo && valor <= campo.maximo)) throw ValorRecusado(campo.rotulo);
  return valor;
}

template <typename T>
T Exigido(std::optional<T> valor, std::string_view rotulo) {
  if (!valor) throw ValorRecusado(rotulo);
  return *valor;
}

}  // namespace

std::optional<std::int64_t> LeNumero(const FieldList& campos, const CampoInteiro& campo) {
  return NoLimite(LeInteiro(campos.Value(campo.nome)), campo, [](std::int64_t v) { return v; });
}

std::optional<Currency> LeNumero(const FieldList& campos, const CampoMoeda& campo, int decimais) {
  return NoLimite(LeMoeda(campos.Value(campo.nome), decimais), campo, [](Currency v) { return v; });
}

std::optional<double> LeNumero(const FieldList& campos, const CampoQuantidade& campo) {
  return NoLimite(LeMoeda(campos.Value(campo.nome), 4), campo, [](Currency v) { return v.ToDouble(); });
}

std::int64_t ExigeNumero(const FieldList& campos, const CampoInteiro& campo) {
  return Exigido(LeNumero(campos, campo), campo.rotulo);
}
Currency ExigeNumero(const FieldList& campos, const CampoMoeda& campo, int decimais) {
  return Exigido(LeNumero(campos, campo, decimais), campo.rotulo);
}
double ExigeNumero(const FieldList& campos, const CampoQuantidade& campo) {
  return Exigido(LeNumero(campos, campo), campo.rotulo);
}

void ConfereProduto(const CampoQuantidade& campo, Currency unitario, double quantidade) {
  if (std::fabs(unitario.ToDouble() * quantidade) >= kMaiorMoeda.ToDouble())
    throw ValorRecusado(campo.rotulo, "vezes o valor unitário passa do maior total que o sistema guarda.");
}

}  // namespace tarvex::web
