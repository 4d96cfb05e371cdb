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

}  // namespace tarvex
