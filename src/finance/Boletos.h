// Routines of the bank-slip pages shared by the slip's generation and its e-mail.
#pragma once

#include <string>

namespace tarvex::financeiro {

// Left-pads the text with the filler's first character up to `tamanho` characters, or keeps its first `tamanho`
// characters when it is not shorter (123 to 5 with "0" gives 00123; 123456 gives 12345).
std::string AjustaTamanho(const std::string& texto, int tamanho, const std::string& preenchimento);

// The file of a slip: "boleto-" + the document number (its letters, digits and "-") + "-" + 16 random hex digits
// + ".pdf", a name no one can guess and no other slip takes.
std::string NomeArquivoBoleto(const std::string& numero);
// The same name without its random part ("boleto-000123.pdf"), as the slip is attached to an e-mail.
std::string NomeAnexoBoleto(const std::string& arquivo);

}  // namespace tarvex::financeiro
