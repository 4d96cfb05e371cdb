// The amount due of an open receivable instalment and the query of the active cash boxes.
#include <cmath>
#include <exception>
#include <string>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "finance/Financeiro.h"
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

// Interest, then the registered-collection fine, then the waived fee, then the partial payments. Only a
// positive value bears interest.
Currency TwMain::ValorAtualizado(const db::Query& conta, db::Query& consultaAux, db::Query* consultaGravar, Date dataRef,
                                 bool semJuros, bool semTaxa) {
  const std::int64_t controle = conta.FieldByName("Controle").AsInt64();
  AcaoAtual = "Reajustando tabcr1.vencimento controle " + std::to_string(controle);
  const Currency valor = conta.FieldByName("Valor").AsCurrency();
  const double taxa = semJuros ? 0 : conta.FieldByName("Juros").AsFloat();
  const Date vencimento = conta.FieldByName("Vencimento").AsDate();

  Currency devido = valor;
  if (taxa > 0 && valor > Currency() && vencimento < dataRef) {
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
    // A waived fee leaves the instalment's value too, so no later valuation charges it again.
    consultaGravar->SetSQL(std::string("update tabcr1 set divida=:pDivida, totalpago=:pTotalPago") +
                           (semTaxa ? ", Valor=round(Valor-coalesce(Taxa,0), 4), Taxa=0" : "") +
                           (semJuros ? ", Juros=0, DispJuros=1" : "") + " where controle=:pControle");
    consultaGravar->Param("pDivida", devido);
    consultaGravar->Param("pTotalPago", pago);
    consultaGravar->Param("pControle", controle);
    consultaGravar->ExecSQL();
  }
  AcaoAtual.clear();
  return devido;
}

namespace financeiro {

// The same steps in integer ten-thousandths, so the sum is exact: the days late less the weekend move (the
// days late of a due date on the Sunday or Saturday of the last six days, found here), the daily interest
// rounded half to even, the rounding to cents with an exact half toward zero ((t + 49) / 100 for t >= 0), the
// fine and the partial payments rounded to cents. Each part is written once, as the database computes every
// repetition: interest is due before `pDevidoLimite`, as the move leaves no interest to the due dates on the
// one or two days before a Sunday or Monday `dataRef`.
std::string SQLValorDevido(db::Query& consulta, Date dataRef) {
  std::int64_t domingo = -1, sabado = -1;
  for (int dias = 1; dias < 7; ++dias) {
    if (dataRef.AddDays(-dias).DayOfWeek() == kDomingo) domingo = dias;
    if (dataRef.AddDays(-dias).DayOfWeek() == kSabado) sabado = dias;
  }
  consulta.Param("pDevidoLimite", dataRef.AddDays(domingo == 1 ? -2 : sabado == 1 ? -1 : 0));
  consulta.Param("pDevidoRef", dataRef);
  consulta.Param("pDevidoDomingo", domingo);
  consulta.Param("pDevidoSabado", sabado);
  const std::string atraso = db::DiasEntre(consulta.GetDialect(), "TABCR1.Vencimento", ":pDevidoRef");
  const std::string dias =
      "(" + atraso + " - CASE " + atraso + " WHEN :pDevidoDomingo THEN 1 WHEN :pDevidoSabado THEN 2 ELSE 0 END)";
  const std::string positivo = "CAST(ROUND(TABCR1.Valor * 10000, 0) AS BIGINT)";  // where Valor > 0
  const std::string diario = "(" + positivo + " * TABCR1.Juros / 100.0)";
  const std::string diarioPar = "CASE WHEN " + diario + " - CAST(" + diario + " AS BIGINT) = 0.5 THEN 2 * ROUND(" +
                                diario + " / 2, 0) ELSE ROUND(" + diario + ", 0) END";
  return "(CASE WHEN TABCR1.Juros > 0 AND TABCR1.Valor > 0 AND TABCR1.Vencimento < :pDevidoLimite THEN (CAST(" +
         positivo + " + " + dias + " * " + diarioPar +
         " AS BIGINT) + 49) / 100 * 100 ELSE CAST(ROUND(COALESCE(TABCR1.Valor, 0) * 10000, 0) AS BIGINT) END"
         " + CASE WHEN TABCR1.CobRegMulta > 0 THEN CAST(ROUND(TABCR1.CobRegMulta * 10000, 0) AS BIGINT) ELSE 0 END"
         " - COALESCE(" + SQLPagoParcial(consulta.GetDialect(), true) + ", 0))";
}

// The partial payments of the TABCR1 row in ten-thousandths, rounded to cents as Arredonda rounds (an exact half
// toward zero, either sign); null without any, or, when `soPositivos`, unless their sum is above zero. They are
// sought by the instalment's index for every row valued, never by a scan of all partial payments.
std::string SQLPagoParcial(db::Dialect dialeto, bool soPositivos) {
  const std::string soma = "CAST(ROUND(SUM(TABCR3.valor) * 10000, 0) AS BIGINT)";
  return "(SELECT CASE WHEN " + soma + " < 0 THEN (" + soma + " - 49) / 100 * 100 ELSE (" + soma +
         " + 49) / 100 * 100 END FROM " + db::TabelaPorIndice(dialeto, "TABCR3", "IX_TABCR3_lkcr") +
         " WHERE TABCR3.lkcr = TABCR1.Controle" + (soPositivos ? " HAVING SUM(TABCR3.valor) > 0)" : ")");
}

// One statement: the amount due of `dataRef` and the partial payments written to every row `condicao` keeps whose
// stored amount due differs, as ValorAtualizado writes a row it values. The values are computed in ten-thousandths
// and stored as money, which SQLite keeps as the nearest REAL, as a bound amount is.
std::int64_t AtualizaDividas(db::Query& q, Date dataRef, const std::function<std::string(db::Query&)>& condicao) {
  q.SetSQL("UPDATE TABCR1 SET");
  const std::string devido = SQLValorDevido(q, dataRef);
  auto dinheiro = [&](const std::string& unidades) {
    return db::PorDialeto(q.GetDialect(), "(" + unidades + ") / 10000.0",
                          "CAST(CAST(" + unidades + " AS DECIMAL(38, 0)) / 10000 AS MONEY)");
  };
  q.AddSQL("Divida = " + dinheiro(devido) + ", TotalPago = " +
           dinheiro("COALESCE(" + SQLPagoParcial(q.GetDialect(), false) + ", 0)"));
  q.AddSQL("WHERE " + condicao(q) + " AND CAST(ROUND(COALESCE(TABCR1.Divida, 0) * 10000, 0) AS BIGINT) <> " + devido);
  q.ExecSQL();
  return q.RowsAffected();
}

void GuardaDividas(TwMain& m, Date dataRef, const std::function<std::string(db::Query&)>& condicao) {
  try {
    m.Conexao.Dispensavel([&] { AtualizaDividas(m.qryTmp2, dataRef, condicao); });
  } catch (const std::exception& erro) {
    m.GravaErro(std::string(erro.what()) + " (AtualizaDividas)", false, false);
  }
}

}  // namespace financeiro

void TwMain::SQLCaixasAtivos() {
  SQLCaixas = "select * from tabcx3 where (inativo=0 or inativo is null) order by descricao";
}

}  // namespace tarvex
