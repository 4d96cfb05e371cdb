// Fragments the sales lists share: the image button of a row form and the row that opens a form.
#pragma once

#include <string>

#include "core/TwMain.h"

namespace tarvex::vendas {

// The opening of a form around one row with the selection effect: the form posting the session and `ocultos`
// to `acao` (disabled on submit), then the row.
std::string AbreLinhaFormulario(const TwMain& m, const std::string& nome, const std::string& acao,
                                const std::string& ocultos);

}  // namespace tarvex::vendas
