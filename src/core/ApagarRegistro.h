// The rule of record deletion that pages deleting on their own share with "/ApagarRegistro".
#pragma once

#include <cstdint>
#include <string_view>

#include "core/TwMain.h"

namespace tarvex {

// True when the user has the right and level that the deletion of a record of `tabela` needs; false for a table
// whose records no page deletes.
bool ApagamentoPermitido(TwMain& m, std::string_view tabela);

// The deletion of order `pedido` that waited for its card payment's cancel, finished once the cancel was accepted,
// in the transaction that records it: everything the sale recorded is undone, with the deletion log line. False,
// with nothing done, when the order is gone.
bool ApagaPedidoDoPagamentoCancelado(TwMain& m, std::int64_t pedido);

}  // namespace tarvex
