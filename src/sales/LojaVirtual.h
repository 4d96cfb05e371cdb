// The web shop installed beside the system: the salesperson its orders are recorded with.
#pragma once

#include <optional>

namespace tarvex::vendas {

// The salesperson of the web shop's orders ("Vendedor" of its settings file, 0 when missing); none when the web
// shop is not installed.
std::optional<int> VendedorLojaVirtual();

}  // namespace tarvex::vendas
