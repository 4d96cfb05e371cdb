// The web shop that runs beside the system: the salesperson under which it records its orders.
#pragma once

namespace tarvex::vendas {

// `Vendedor` of section "Geral" of the web shop's lojavirtual.ini (0 when missing or not a number), read only when
// the web shop's program is installed under the web root; 0 otherwise.
int VendedorLojaVirtual();

}  // namespace tarvex::vendas
