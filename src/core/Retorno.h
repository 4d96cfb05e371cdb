// The way back of the generic record pages: the "Voltar" form that reopens the page named by RETORNO.
#pragma once

#include <string>

namespace tarvex {

class TwMain;

// Appends a cell holding the "Voltar" form to CaminhoScript + "/" + RETORNO: the session field and, for the
// cash listing and the document listing, the period received (for the cash listing also the box, filter and
// order), then `ocultos` (hidden inputs built by the caller).
void CelulaVoltarRetorno(TwMain& m, const std::string& ocultos);

}  // namespace tarvex
