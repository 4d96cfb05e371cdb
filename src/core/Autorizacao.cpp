// Authorisations given by a supervisor's password.
#include "core/TwMain.h"
#include "platform/Text.h"

namespace tarvex {

// The password is bound, never written into the SQL text, a trace or an error report. A password that two
// users share identifies no one, so it authorises nothing.
bool TwMain::SenhaAutorizaDevedor(const std::string& senha) {
  if (senha.empty()) return false;
  db::Query consulta(Conexao, "qryAutorizacao");
  consulta.SetSQL("select PVLibDev from tabuser where UPPER(senha)=:pSenha");
  consulta.Param("pSenha", platform::UpperCase(senha));
  consulta.Open();
  return consulta.RecordCount() == 1 && consulta.FieldByName("PVLibDev").AsBoolean();
}

// Any user's password counts, not only the logged-in user's; of two users sharing it, the first one's level.
int TwMain::NivelDaSenha(const std::string& senha) {
  if (senha.empty()) return 0;
  db::Query consulta(Conexao, "qryNivelSenha");
  consulta.SetSQL("select nivel from tabuser where UPPER(senha)=:pSenha order by controle");
  consulta.Param("pSenha", platform::UpperCase(senha));
  consulta.Open();
  return consulta.IsEmpty() ? 0 : consulta.FieldByName("nivel").AsInteger();
}

bool TwMain::ClienteDeOutroVendedor(int lkVendedor) const {
  return BloqueiaVendedor && lkVendedor > 0 && lkVendedor != LkVendedorUsuario;
}

std::optional<std::string> TwMain::RecusaVendedor(int lkVendedor) {
  if (ClienteDeOutroVendedor(lkVendedor)) return "Este cliente é atendido por outro vendedor.";
  if (TemDireito("SW_VSCP") && lkVendedor != LkVendedorUsuario)
    return "Você não está autorizado a vender para este cliente.";
  return std::nullopt;
}

}  // namespace tarvex
