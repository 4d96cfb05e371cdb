// The list of secret request fields.
#include "core/Sigilo.h"

#include <array>

namespace tarvex {

bool CampoSigiloso(std::string_view nome) {
  static constexpr std::array<std::string_view, 10> kSigilosos = {
      "SAZUN", "NSAZUN", "NSAZUN2", "SAVCD", "AVPEN", "SQLSERVERSENHA", "NumCartao", "Validade", "CodSeg", "VALIDADOR"};
  for (auto sigiloso : kSigilosos)
    if (web::EqualsNoCase(nome, sigiloso)) return true;
  return false;
}

std::string ValorParaLog(const web::Field& campo) { return CampoSigiloso(campo.name) ? "***" : campo.value; }

}  // namespace tarvex
