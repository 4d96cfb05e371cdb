// The printed slip: one A4 page in PDF (libharu) with the payer's receipt and the compensation slip.
#pragma once

#include <filesystem>

#include "finance/boleto/Boleto.h"

namespace tarvex::boleto {

// Writes the slip to `arquivo`: the payer's receipt, the cut line and the compensation slip with the usual
// FEBRABAN fields and the barcode. `logo`, when it names a PNG or JPEG file, is drawn in place of the bank's
// name. Throws std::runtime_error when the PDF cannot be made or written.
void GravaPdf(const Boleto& boleto, const Codigos& codigos, const std::filesystem::path& logo,
              const std::filesystem::path& arquivo);

}  // namespace tarvex::boleto
