// The web shop's settings that the sales pages read.
#include "sales/LojaVirtual.h"

#include "core/TwMain.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace tarvex::vendas {

int VendedorLojaVirtual() {
  if (!TwMain::LojaVirtualInstalada()) return 0;
  const platform::IniFile ini(platform::MapPath("c:\\lojavirtual\\lojavirtual.ini"));
  return static_cast<int>(ini.ReadInteger("Geral", "Vendedor", 0));
}

}  // namespace tarvex::vendas
