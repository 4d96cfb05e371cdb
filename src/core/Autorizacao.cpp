// Authorisations given by a supervisor's password.
#include "core/Tentativas.h"
#include "core/TwMain.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

// The active users whose password is `senha` (compared in upper case), first by key, with the column `coluna`. The
// password is bound, never written into the SQL text, a trace or an error report.
void AbreUsuariosDaSenha(db::Query& consulta, std::string_view coluna, const std::string& senha) {
  consulta.SetSQL("select " + std::string(coluna) +
                  " from tabuser where UPPER(senha)=:pSenha and coalesce(Inativo,0)=0 order by controle");
  consulta.Param("pSenha", platform::UpperCase(senha));
  consulta.Open();
}

}  // namespace

// A password that two users share identifies no one, so it authorises nothing. Whatever the cause, a refusal is
// one failure to the throttle, and the page says the same.
TwMain::Senha TwMain::AutorizaDevedor(const std::string& senha) {
  if (senha.empty()) return Senha::Recusada;
  return ConfereSenha(tentativas::kDevedor.codigo, NomeUsuario, [&] {
    db::Query consulta(Conexao, "qryAutorizacao");
    AbreUsuariosDaSenha(consulta, "PVLibDev", senha);
    return consulta.RecordCount() == 1 && consulta.FieldByName("PVLibDev").AsBoolean();
  });
}

// Any user's password counts, not only the logged-in user's; of two users sharing it, the first one's level.
TwMain::Senha TwMain::AutorizaEstoqueNegativo(const std::string& senha) {
  if (senha.empty()) return Senha::Recusada;
  return ConfereSenha(tentativas::kEstoqueNegativo.codigo, NomeUsuario, [&] {
    db::Query consulta(Conexao, "qryNivelSenha");
    AbreUsuariosDaSenha(consulta, "nivel", senha);
    return !consulta.IsEmpty() && consulta.FieldByName("nivel").AsInteger() > 1;
  });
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
