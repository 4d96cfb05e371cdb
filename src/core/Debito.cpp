// The customer debt rule: overdue receivables beyond their grace days, or cheques long past deposit.
#include "core/TwMain.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// Grace days of a receivable by the weekday of its due date.
int DiasCarencia(const Date& vencimento, bool modoFabricante) {
  // A receivable due on a Saturday gets 3 grace days, so `vencimento < hoje - 3` first holds four
  // days later, on the Wednesday.
  switch (vencimento.DayOfWeek()) {
    case 1: return 4;                         // Sunday
    case 7: return 3;                         // Saturday
    // Friday is the only weekday whose grace days depend on the mode: 5 in maker mode, 1
    // otherwise.
    case 6: return modoFabricante ? 5 : 1;    // Friday
    default: return 1;
  }
}

}  // namespace

void TwMain::AutorizaVendaDevedor(std::int64_t lkCliente) {
  db::Query q(Conexao, "qryAutorizaDevedor");
  q.SetSQL("update TabTARVEX set LkDevedorAutorizado=:pCliente where Validador=:pValidador");
  q.Param("pCliente", lkCliente);
  q.Param("pValidador", Validador);
  // A session table the login could not alter keeps no authorisation: the sale then asks for it again.
  NaColunaSessao("LkDevedorAutorizado", [&] { q.ExecSQL(); });
}

bool TwMain::VendaDevedorAutorizada(std::int64_t lkCliente) {
  // A customer without debt needs no authorisation. The check may still set `MensagemAlerta` about
  // returned cheques.
  if (!ClienteTemDebito(std::to_string(lkCliente))) return true;
  db::Query q(Conexao, "qryDevedorAutorizado");
  q.SetSQL("select LkDevedorAutorizado from TabTARVEX where Validador=:pValidador");
  q.Param("pValidador", Validador);
  // The sale is allowed only when the column can be read, the session row exists, and it holds
  // exactly this customer.
  return NaColunaSessao("LkDevedorAutorizado", [&] { q.Open(); }) && !q.IsEmpty() && !q.Fields(0).IsNull() &&
         q.Fields(0).AsInt64() == lkCliente;
}

bool TwMain::ClienteTemDebito(const std::string& lkCliente) {
  bool devedor = false;
  try {
    Date hoje = Date::Today();
    db::Query consulta(Conexao, "qryDebito");
    consulta.SetSQL("select vencimento from TABCR1 where lkcliente=:pCliente");
    consulta.Param("pCliente", db::ChaveInteira(web::LeInteiro(lkCliente)));
    // The loop stops at the first overdue receivable. Rows with no due date are skipped.
    for (consulta.Open(); !consulta.Eof() && !devedor; consulta.Next()) {
      if (consulta.FieldByName("vencimento").IsNull()) continue;
      Date vencimento = consulta.FieldByName("vencimento").AsDate();
      devedor = vencimento < hoje.AddDays(-DiasCarencia(vencimento, ModoFabricante));
    }
    // Returning here skips the returned-cheque count, so that alert appears only when the
    // receivables raise no debt.
    if (devedor) return true;
    consulta.SetSQL("select depositar from TABCHQ1 where lkcliente=:pCliente");
    consulta.Param("pCliente", db::ChaveInteira(web::LeInteiro(lkCliente)));
    for (consulta.Open(); !consulta.Eof() && !devedor; consulta.Next())
      devedor = !consulta.FieldByName("depositar").IsNull() && consulta.FieldByName("depositar").AsDate() < hoje.AddDays(-4);
    consulta.SetSQL("select count(*) as regs from TABCHQ2 where (lkcliente=:pCliente) and (retornou=1)");
    consulta.Param("pCliente", db::ChaveInteira(web::LeInteiro(lkCliente)));
    consulta.Open();
    int devolvidos = consulta.FieldByName("regs").AsInteger();
    // Returned cheques only set the alert and never change the result.
    if (devolvidos > 0)
      MensagemAlerta = "ATENÇÃO: Este cliente tem " + std::to_string(devolvidos) + " cheque" +
                       (devolvidos == 1 ? " devolvido!" : "s devolvidos!");
  } catch (const std::exception& erro) {
    // On an exception the result is whatever `devedor` held when the error was raised.
    GravaErro(std::string(erro.what()) + " (ClienteTemDebito)", true, false);
  }
  return devedor;
}

}  // namespace tarvex
