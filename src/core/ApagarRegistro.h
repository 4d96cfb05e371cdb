// The rule of record deletion that pages deleting on their own share with "/ApagarRegistro".
#pragma once

#include <string_view>

#include "core/TwMain.h"

namespace tarvex {

// True when the user has the right and level that the deletion of a record of `tabela` needs; false for a table
// whose records no page deletes.
bool ApagamentoPermitido(TwMain& m, std::string_view tabela);

}  // namespace tarvex
