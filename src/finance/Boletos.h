// Routines of the bank-slip pages shared by the slip's generation and its e-mail, and the numbering of a bank's
// slips.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/Conexao.h"

namespace tarvex::financeiro {

// The next slip number of the bank whose TabBanco.Controle is `banco` (its Inicial, trimmed; empty when the bank
// hands out no numbers), read after the bank row is locked for the rest of the transaction: a concurrent request
// numbering from the same bank waits for this one's commit and then reads the number it stored. None when there is
// no such bank. Every slip number is taken through it.
std::optional<std::string> ProximoNossoNumero(db::Conexao& conexao, std::int64_t banco);
// Stores `proximo` as the bank's next slip number, once the numbers before it are handed out.
void GravaProximoNossoNumero(db::Conexao& conexao, std::int64_t banco, const std::string& proximo);

// Left-pads the text with the filler's first character up to `tamanho` characters, or keeps its first `tamanho`
// characters when it is not shorter (123 to 5 with "0" gives 00123; 123456 gives 12345).
std::string AjustaTamanho(const std::string& texto, int tamanho, const std::string& preenchimento);

// The file of a slip: "boleto-" + the document number (its letters, digits and "-") + "-" + 16 random hex digits
// + ".pdf", a name no one can guess and no other slip takes.
std::string NomeArquivoBoleto(const std::string& numero);
// The same name without its random part ("boleto-000123.pdf"), as the slip is attached to an e-mail.
std::string NomeAnexoBoleto(const std::string& arquivo);

}  // namespace tarvex::financeiro
