// File routines of the help and information pages: a file's version numbers and the logo copy of printouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::pages {

struct NumerosVersao {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// The version block of an executable (the fixed file-version words, in the ELF section ".tarvex_versao");
// empty when the file cannot be read or has no such block.
std::optional<NumerosVersao> InfoVersaoArquivo(const std::string& arquivo);

// Copies the file to the web root's "imagens\temp\logozun.jpg" (shown as "/imagens/temp/logozun.jpg")
// unless a copy is already there, which stays until the temporary folder is cleaned. False when the
// file does not exist or the copy failed.
bool CopiaLogotipo(const std::string& arquivo);

}  // namespace tarvex::pages
