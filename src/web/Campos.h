// Typed readers of posted fields (key, integer, money, date) that tell an absent field, a malformed one and a
// value apart; the same readers convert any other text of those forms.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "web/Fields.h"

namespace tarvex::web {

// What a reader found: nothing (no field, or only blanks), a text that is not of the form, or the value.
template <typename T>
class Lido {
 public:
  Lido() = default;  // absent
  Lido(T valor) : valor_(std::move(valor)) {}
  static Lido Malformado() {
    Lido lido;
    lido.malformado_ = true;
    return lido;
  }

  bool Ausente() const { return !valor_ && !malformado_; }
  bool Invalido() const { return malformado_; }
  explicit operator bool() const { return valor_.has_value(); }
  const T& operator*() const { return *valor_; }
  const T* operator->() const { return &*valor_; }
  T value_or(T padrao) const { return valor_.value_or(std::move(padrao)); }
  // The value, or nothing when absent or malformed.
  operator const std::optional<T>&() const { return valor_; }
  // The value, `padrao` when absent, nothing when malformed.
  std::optional<T> SeAusente(T padrao) const { return Ausente() ? std::optional<T>(std::move(padrao)) : valor_; }

 private:
  std::optional<T> valor_;
  bool malformado_ = false;
};

// Each reader first drops the blanks and control characters around the text; what is left empty is absent.

// A whole number in the 64-bit range, decimal digits after an optional sign: "-12", "+7"; "0x1f" and "$1F" are
// malformed.
Lido<std::int64_t> LeInteiro(std::string_view texto);
// A record key: a whole number, as LeInteiro reads it, that an identity column (INT) holds: 1 to 2^31 - 1; zero,
// negatives and larger numbers are malformed.
Lido<std::int64_t> LeChave(std::string_view texto);
// Money with a decimal comma ("-1234,5", ",5"); thousands points only where every group after a point has three
// digits ("1.234,56", not "1.5" nor "1234.5"). It is kept in the shop's `decimais`: taken to the four decimals
// money holds, then rounded as Currency::Rounded rounds (with 2, "10,005" is 10,00 and "0,0051" is 0,01).
Lido<Currency> LeMoeda(std::string_view texto, int decimais);
// The one reader of typed dates. With separators the parts are read: dd/mm/yyyy, d/m/yy, d-m-yyyy, dd.mm.yyyy
// and dd/mm (this year). Without, the digits are read by position: ddmmyyyy or ddmmyy. A year of one or two
// digits falls in the hundred years from 80 before this one to 19 after it (in 2026: 85 is 1985, 28 is 2028).
// An impossible date (31/02/2025) is malformed, and so is one a database column cannot hold (before 01/01/1753):
// every typed date is read here, so none out of that range is ever written.
Lido<Date> LeData(std::string_view texto);
// A date of birth as LeData reads it, never after today: a year of one or two digits that would put it there is
// of the century before (01/10/30 is 1930); a whole year that does is malformed.
Lido<Date> LeNascimento(std::string_view texto);

// The same readers on a field of the request; a field that was not posted is absent. Numbers have no reader of
// a field without bounds: see CampoNumero.
Lido<std::int64_t> LeChave(const FieldList& campos, std::string_view nome);
Lido<Date> LeData(const FieldList& campos, std::string_view nome);

// A posted number's field as its form declares it: the name it is posted under, the label the form shows beside
// it, and the least and greatest values it takes. Every posted number is read through one of these.
template <typename T>
struct CampoNumero {
  std::string_view nome;
  std::string_view rotulo;
  T minimo;
  T maximo;
  std::string_view invalido = {};  // the form's own refusal of a text that is no number, when it has one
};
using CampoInteiro = CampoNumero<std::int64_t>;
using CampoMoeda = CampoNumero<Currency>;
using CampoQuantidade = CampoNumero<double>;  // read as money is (decimal comma, four decimals)

// The bounds of the database's columns.
inline constexpr std::int64_t kMaiorInt = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kMenorInt = std::numeric_limits<std::int32_t>::min();
inline constexpr Currency kMaiorMoeda = Currency::FromUnits(std::numeric_limits<std::int64_t>::max());
// Quantities (stock, ordered, sold): above zero, and few enough that a price times them stays money.
inline constexpr double kMaiorQuantidade = 999'999'999;

// A posted number that is no number of its form or lies outside its field's bounds, or a posted key that names no
// row the field may take: the request is undone and refused, naming the field by its label.
class ValorRecusado : public std::runtime_error {
 public:
  explicit ValorRecusado(std::string_view rotulo);
  // A refusal with its own text (a total past what its column holds).
  ValorRecusado(std::string_view rotulo, std::string mensagem);
  // A refusal in the words of `mensagem`, which names the field.
  static ValorRecusado ComTexto(std::string mensagem) { return ValorRecusado(Texto{}, std::move(mensagem)); }
  // The refusal of a text that is no number: the field's own when it has one.
  template <typename T>
  static ValorRecusado Invalido(const CampoNumero<T>& campo) {
    return campo.invalido.empty() ? ValorRecusado(campo.rotulo) : ComTexto(std::string(campo.invalido));
  }

 private:
  struct Texto {};
  ValorRecusado(Texto, std::string mensagem) : std::runtime_error(std::move(mensagem)) {}
};

// The field's value; absent when it was not posted or is blank. Anything else that is not a value within the
// bounds throws ValorRecusado.
std::optional<std::int64_t> LeNumero(const FieldList& campos, const CampoInteiro& campo);
std::optional<Currency> LeNumero(const FieldList& campos, const CampoMoeda& campo, int decimais);
std::optional<double> LeNumero(const FieldList& campos, const CampoQuantidade& campo);
// The same, the field required: absent is refused too.
std::int64_t ExigeNumero(const FieldList& campos, const CampoInteiro& campo);
Currency ExigeNumero(const FieldList& campos, const CampoMoeda& campo, int decimais);
double ExigeNumero(const FieldList& campos, const CampoQuantidade& campo);
// Refuses, naming the quantity's field, a `quantidade` × `unitario` that money cannot hold.
void ConfereProduto(const CampoQuantidade& campo, Currency unitario, double quantidade);

}  // namespace tarvex::web
