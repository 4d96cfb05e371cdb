// The secret request fields and the masking of their values.
#include "core/Sigilo.h"

#include "platform/Text.h"

#include <array>

namespace tarvex {

// Compares the name against each of the eleven names without regard to case, in a linear scan, so
// "validador" and "VALIDADOR" are both secret.
bool CampoSigiloso(std::string_view nome) {
  static constexpr std::array<std::string_view, 11> kSigilosos = {
      "SAZUN",  "NSAZUN",   "NSAZUN2", "SAVCD",  "AVPEN",     "SQLSERVERSENHA",
      "NumCartao", "Validade", "CodSeg", "VALIDADOR", "SESSAOANTERIOR"};
  for (auto sigiloso : kSigilosos)
    if (web::EqualsNoCase(nome, sigiloso)) return true;
  return false;
}

std::string ValorParaLog(const web::Field& campo) {
  if (CampoSigiloso(campo.name)) return "***";
  // Length and cut count characters through the UTF-8 helpers: a 300-character value is kept
  // whole, and a 301-character one becomes its first 300 characters plus "...".
  if (platform::Utf8Length(campo.value) <= kMaximoValorLog) return campo.value;
  return std::string(platform::Utf8Left(campo.value, kMaximoValorLog)) + "...";
}

std::string MascaraSigilosos(std::string texto, const web::FieldList& campos) {
  constexpr std::string_view kMascara = "***";
  for (const auto& campo : campos.Items()) {
    // Empty values are skipped because find("") matches at every position and the replace loop
    // would never end.
    if (campo.value.empty() || !CampoSigiloso(campo.name)) continue;
    // The next search starts just past the inserted mask, so a value that itself contains "*"
    // cannot match its own mask. For "ab" in "xabab", "ab" at 1 becomes "x***ab", and the search
    // from 4 then finds the second "ab".
    for (auto pos = texto.find(campo.value); pos != std::string::npos; pos = texto.find(campo.value, pos + kMascara.size()))
      texto.replace(pos, campo.value.size(), kMascara);
  }
  return texto;
}

}  // namespace tarvex
