// Scrambling of the table names and keys that pages post, and of stored connection data.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvex::pages {

// The default key (setting TARVEX_CHAVE_PARAMETROS) and the connection-data key (TARVEX_CHAVE_CONEXAO).
std::string ChavePadrao();
std::string ChaveConexao();

// With `cifrar`, the scrambled form of `texto`: 8 hex digits of checksum and two hex digits per character.
// Without, the value of a scrambled form; a text shorter than 10 characters, of odd length or whose
// checksum does not match raises std::runtime_error("Erro de segurança"); a non-hex digit raises
// std::invalid_argument. An empty key means the default key. Each character of the text and of the key
// takes part by its low 8 bits, so unscrambled values are characters U+0000 to U+00FF.
std::string Criptografa(std::string_view texto, bool cifrar, std::string_view chave = {});

}  // namespace tarvex::pages
