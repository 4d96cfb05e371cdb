// The amount due of an open receivable instalment and the query of the active cash boxes.
#include <cmath>

#include "core/TwMain.h"
#include "pages/Rotinas.h"

namespace tarvex {
namespace {

constexpr int kDomingo = 1, kSabado = 7;

// The day interest starts counting from: a due date on a weekend moves to the following Monday, but only for
// a valuation within a week of it.
Date InicioJuros(Date vencimento, Date dataRef) {
  const auto atraso = (dataRef.ToSysDays() - vencimento.ToSysDays()).count();
  if (atraso < 7 && vencimento.DayOfWeek() == kDomingo) return vencimento.AddDays(1);
  if (atraso < 7 && vencimento.DayOfWeek() == kSabado) return vencimento.AddDays(2);
  return vencimento;
}

// The interest of one day: `taxa` percent of the value, to the nearest ten-thousandth, half to even.
Currency JurosDiarios(Currency valor, double taxa) {
  return Currency::FromUnits(static_cast<std::int64_t>(std::nearbyint(static_cast<double>(valor.Units()) * taxa / 100)));
}

}  // namespace

// Interest, then the registered-collection fine, then the waived fee, then the partial payments.
Currency TwMain::ValorAtualizado(const db::Query& conta, db::Query& consultaAux, db::Query* consultaGravar, Date dataRef,
                                 bool semJuros, bool semTaxa) {
  const std::int64_t controle = conta.FieldByName("Controle").AsInt64();
  AcaoAtual = "Reajustando tabcr1.vencimento controle " + std::to_string(controle);
  const Currency valor = conta.FieldByName("Valor").AsCurrency();
  const double taxa = semJuros ? 0 : conta.FieldByName("Juros").AsFloat();
  const Date vencimento = conta.FieldByName("Vencimento").AsDate();

  Currency devido = valor;
  if (taxa > 0 && vencimento < dataRef) {
    const Date inicio = InicioJuros(vencimento, dataRef);
    if (inicio < dataRef) {
      const auto dias = (dataRef.ToSysDays() - inicio.ToSysDays()).count();
      devido = pages::Arredonda(2, valor + JurosDiarios(valor, taxa) * dias);
    }
  }
  if (const Currency multa = conta.FieldByName("CobRegMulta").AsCurrency(); multa > Currency()) devido += multa;
  if (const Currency tarifa = conta.FieldByName("Taxa").AsCurrency(); semTaxa && tarifa > Currency()) devido -= tarifa;

  consultaAux.SetSQL("select sum(valor) from tabcr3 where lkcr=:pControle");
  consultaAux.Param("pControle", controle);
  consultaAux.Open();
  const Currency pago = pages::Arredonda(2, consultaAux.IsEmpty() ? Currency() : consultaAux.Fields(0).AsCurrency());
  consultaAux.Close();
  if (pago > Currency()) devido -= pago;

  if (consultaGravar && (semJuros || semTaxa || devido != conta.FieldByName("Divida").AsCurrency())) {
    consultaGravar->SetSQL(std::string("update tabcr1 set divida=:pDivida, totalpago=:pTotalPago") +
                           (semTaxa ? ", Taxa=0" : "") + (semJuros ? ", Juros=0, DispJuros=1" : "") +
                           " where controle=:pControle");
    consultaGravar->Param("pDivida", devido);
    consultaGravar->Param("pTotalPago", pago);
    consultaGravar->Param("pControle", controle);
    consultaGravar->ExecSQL();
  }
  AcaoAtual.clear();
  return devido;
}

void TwMain::SQLCaixasAtivos() {
  SQLCaixas = "select * from tabcx3 where (inativo=0 or inativo is null) order by descricao";
}

}  // namespace tarvex
