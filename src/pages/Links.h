// Addresses of the outside services that pages link to.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::pages {

// The federal revenue's public company look-up page without its query; the key is "CNPJ", the digits.
std::string_view EnderecoConsultaCNPJ();

}  // namespace tarvex::pages
