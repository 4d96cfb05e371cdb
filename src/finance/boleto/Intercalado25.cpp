// Interleaved 2 of 5: five elements per digit, two of them wide; a pair of digits shares its bars and spaces.
#include "finance/boleto/Intercalado25.h"

#include <stdexcept>

namespace tarvex::boleto {
namespace {

constexpr int kEstreito = 1, kLargo = 3;
// "N" narrow, "W" wide, for the digits 0 to 9.
constexpr std::string_view kPadroes[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                         "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

int Largura(char elemento) { return elemento == 'W' ? kLargo : kEstreito; }

const std::string_view& Padrao(char digito) {
  if (digito < '0' || digito > '9') throw std::invalid_argument("Intercalado 2 de 5: só dígitos");
  return kPadroes[digito - '0'];
}

}  // namespace

std::vector<int> Intercalado25(std::string_view digitos) {
  if (digitos.size() % 2 != 0) throw std::invalid_argument("Intercalado 2 de 5: quantidade ímpar de dígitos");
  std::vector<int> elementos = {kEstreito, kEstreito, kEstreito, kEstreito};
  for (std::size_t i = 0; i < digitos.size(); i += 2) {
    const std::string_view& barras = Padrao(digitos[i]);
    const std::string_view& espacos = Padrao(digitos[i + 1]);
    for (std::size_t j = 0; j < 5; ++j) {
      elementos.push_back(Largura(barras[j]));
      elementos.push_back(Largura(espacos[j]));
    }
  }
  elementos.insert(elementos.end(), {kLargo, kEstreito, kEstreito});
  return elementos;
}

}  // namespace tarvex::boleto
