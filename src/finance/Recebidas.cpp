// A customer's settled receivables whose final payment falls in a period ("/ContasRecebidas").
#include <string>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"

namespace tarvex {
namespace {

using financeiro::Celula;
using financeiro::Moeda;

constexpr int kDiasTolerancia = 5;  // a payment later than this many days after the due date is shown in red

std::string NomeCliente(TwMain& m, std::int64_t cliente) {
  db::Query& q = m.qryCli;
  q.SetSQL("select nome from tabcli where controle=:pCliente");
  q.Param("pCliente", cliente);
  q.Open();
  return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

bool TemMulta(db::Query& q) {
  bool multa = false;
  for (q.First(); !q.Eof(); q.Next()) multa |= q.FieldByName("CobRegMulta").AsCurrency() > Currency();
  q.First();
  return multa;
}

// The table of the open query's rows; answers the sum of what was paid.
Currency TabelaRecebidas(TwMain& m, db::Query& q) {
  const bool multa = TemMulta(q);
  std::string cab = "<TR>";
  for (const char* titulo : {"Nº documento", "Nº do pedido", "Parcela", "Origem", "Valor", "Vencimento", "Pago em",
                             "Multa", "Valor pago", "Observações"})
    if (multa || std::string_view(titulo) != "Multa") cab += Celula("<B>" + std::string(titulo) + "</B>");
  m.PaginaHTML.emplace_back(pages::kTabelaDadosFundo);
  m.PaginaHTML.push_back(cab + "</TR>");
  Currency total;
  for (; !q.Eof(); q.Next()) {
    const Date vencimento = q.FieldByName("Vencimento").AsDate(), quitada = q.FieldByName("DataQuita").AsDate();
    const bool atrasada = vencimento.AddDays(kDiasTolerancia) < quitada;
    auto celula = [&](const std::string& texto) {
      const std::string t = pages::TextoCelula(texto);
      return Celula(atrasada ? std::string(pages::kCorVermelha) + "<B>" + t + "</B></FONT>" : t);
    };
    auto texto = [&](const char* coluna) { return celula(q.FieldByName(coluna).AsString()); };
    const Currency pago = q.FieldByName("TotalPago").AsCurrency();
    total += pago;
    std::string linha = std::string(pages::kLinhaEfeito) + texto("NumDoc") + texto("LkEst3a") + texto("Parcela") +
                        texto("Origem") + celula(Moeda(m, q.FieldByName("Valor").AsCurrency())) +
                        celula(vencimento.ToBrazilian()) + celula(quitada.ToBrazilian());
    if (multa) linha += celula(Moeda(m, q.FieldByName("CobRegMulta").AsCurrency()));
    m.PaginaHTML.push_back(linha + celula(Moeda(m, pago)) + texto("Obs") + "</TR>");
  }
  m.PaginaHTML.emplace_back(pages::kFimTabela);
  return total;
}

void ListaRecebidas(TwMain& m, std::int64_t cliente, Date inicial, Date final) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Contas recebidas", false, true);
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Cliente: " +
              pages::EscapaHTML(NomeCliente(m, cliente)) + std::string(pages::kBR) + "Período: " +
              inicial.ToBrazilian() + " a " + final.ToBrazilian() + "</FONT></P>");
  db::Query& q = m.qryTmp;
  q.SetSQL(
      "select * from tabcr2 where (lkcliente=:pCliente) and (dataquita between :pDataIni and :pDataFim) "
      "order by dataquita desc");
  q.Param("pCliente", cliente);
  q.Param("pDataIni", inicial);
  q.Param("pDataFim", final);
  q.Open();
  if (q.IsEmpty()) {
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
                "Este cliente não tem contas recebidas neste período.</FONT></P>");
  } else {
    const Currency total = TabelaRecebidas(m, q);
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Total recebido no período: " + Moeda(m, total) +
                "</FONT></P>");
  }
  q.Close();
  m.BotoesVoltarMenu();
}

}  // namespace

void TwMain::wMainactContasRecebidasAction() {
  if (!AcessoPermitido("MnRecebidas")) return;
  const std::string cliente = CamposEnviados.Value("CONTROLECLIENTE");
  const auto inicial = financeiro::DataDigitada(CamposEnviados.Value("DATAINICIAL"));
  const auto final = financeiro::DataDigitada(CamposEnviados.Value("DATAFINAL"));
  if (inicial && final) {
    ListaRecebidas(*this, financeiro::ChaveOuZero(cliente), *inicial, *final);
  } else {
    FormPeriodo("", "ContasRecebidas", true, "", "CONTROLECLIENTE", cliente);
  }
  EnviaPagina();
}

}  // namespace tarvex
