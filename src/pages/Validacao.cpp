// Check digits (modulus 11 for CNPJ and CPF, weights 1 and 3 for EAN-13) and the e-mail address check.
#include "pages/Validacao.h"

#include <algorithm>
#include <array>
#include <regex>
#include <stdexcept>

#include "pages/Rotinas.h"
#include "platform/Text.h"

namespace tarvex::pages {
namespace {

// Misspelt domains of large public providers (a country suffix wrongly added).
constexpr std::array<std::string_view, 1> kDominiosErrados = {"gmail.com.br"};

// A modulus-11 check digit: 0 for a remainder of 0 or 1, else 11 minus the remainder.
int DigitoModulo11(int soma) {
  int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// The digits of a registration number when it has exactly `quantidade` of them and not all zero.
bool DigitosDoNumero(std::string_view texto, std::size_t quantidade, std::string& digitos) {
  digitos = SoNumeros(texto);
  return digitos.size() == quantidade && digitos.find_first_not_of('0') != std::string::npos;
}

int Digito(const std::string& digitos, std::size_t i) { return digitos[i] - '0'; }

// The two check digits of the number's leading digits, weighted from the first weight of each list.
bool ConfereDigitos(const std::string& digitos, const int* pesos1, const int* pesos2) {
  std::size_t n = digitos.size() - 2;
  int soma1 = 0, soma2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    soma1 += Digito(digitos, i) * pesos1[i];
    soma2 += Digito(digitos, i) * pesos2[i];
  }
  int primeiro = DigitoModulo11(soma1);
  int segundo = DigitoModulo11(soma2 + primeiro * 2);
  return primeiro == Digito(digitos, n) && segundo == Digito(digitos, n + 1);
}

bool Contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// The address's form: a local part of the characters mail allows and a domain of at least two labels
// of letters, digits and inner hyphens, the last one letters only.
bool FormaEmail(const std::string& endereco) {
  static const std::regex local(R"(^[a-z0-9!#$%&'*+/=?^_`{|}~.-]{1,64}$)");
  static const std::regex rotulo(R"(^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$)");
  static const std::regex ultimo(R"(^[a-z]{2,63}$)");
  std::size_t arroba = endereco.find('@');
  if (arroba == std::string::npos || endereco.find('@', arroba + 1) != std::string::npos) return false;
  std::string nome = endereco.substr(0, arroba), dominio = endereco.substr(arroba + 1);
  if (!std::regex_match(nome, local) || nome.back() == '.' || dominio.size() > 253) return false;
  std::vector<std::string> rotulos;
  for (std::size_t inicio = 0;;) {
    std::size_t ponto = dominio.find('.', inicio);
    rotulos.push_back(dominio.substr(inicio, ponto == std::string::npos ? ponto : ponto - inicio));
    if (ponto == std::string::npos) break;
    inicio = ponto + 1;
  }
  return rotulos.size() >= 2 && std::regex_match(rotulos.back(), ultimo) &&
         std::all_of(rotulos.begin(), rotulos.end(), [](const std::string& r) { return std::regex_match(r, rotulo); });
}

}  // namespace

bool ValidaCNPJ(std::string_view texto) {
  static constexpr int pesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int pesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
  std::string digitos;
  return DigitosDoNumero(texto, 14, digitos) && ConfereDigitos(digitos, pesos1, pesos2);
}

bool ValidaCPF(std::string_view texto) {
  static constexpr int pesos1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int pesos2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3};
  std::string digitos;
  return DigitosDoNumero(texto, 11, digitos) && ConfereDigitos(digitos, pesos1, pesos2);
}

std::string DigitoEAN13(std::string_view texto) {
  int soma = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    std::string_view c = i < texto.size() ? texto.substr(i, 1) : std::string_view();
    if (c.empty() || !EhDigito(c[0]))
      throw std::invalid_argument("'" + std::string(c) + "' is not a valid integer value");
    soma += (c[0] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  return std::string(texto) + std::to_string((10 - soma % 10) % 10);
}

bool ValidaEmail(std::string_view email) {
  std::string endereco = platform::LowerCase(Apara(email));
  if (!Contem(endereco, "@") || !Contem(endereco, ".") || endereco.front() == '.' || endereco.size() < 5) return false;
  for (std::string_view proibido : {",", ";", "..", ":", ".@", "@.", " "})
    if (Contem(endereco, proibido)) return false;
  for (std::string_view dominio : kDominiosErrados)
    if (Contem(endereco, dominio)) return false;
  return FormaEmail(endereco);
}

}  // namespace tarvex::pages
