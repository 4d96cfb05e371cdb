// The web shop installed beside the system: the salesperson its orders are recorded with.
#include "sales/LojaVirtual.h"

#include "core/TwMain.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace tarvex::vendas {

std::optional<int> VendedorLojaVirtual() {
  if (!TwMain::LojaVirtualInstalada()) return std::nullopt;
  const platform::IniFile ini(platform::MapPath("c:\\lojavirtual\\lojavirtual.ini"));
  return static_cast<int>(ini.ReadInteger("Geral", "Vendedor", 0));
}

}  // namespace tarvex::vendas
