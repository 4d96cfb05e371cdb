// A customer's settled receivables whose final payment falls in a period ("/ContasRecebidas").
#include <string>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "web/Campos.h"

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

bool TemMulta(db::Query& q, int linhas) {
  bool multa = false;
  q.First();
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha)
    multa |= q.FieldByName("CobRegMulta").AsCurrency() > Currency();
  q.First();
  return multa;
}

// The table of the first `linhas` rows of the open query; answers the sum of what they paid.
Currency TabelaRecebidas(TwMain& m, db::Query& q, int linhas) {
  const bool multa = TemMulta(q, linhas);
  std::string cab = "<TR>";
  for (const char* titulo : {"Nº documento", "Nº do pedido", "Parcela", "Origem", "Valor", "Vencimento", "Pago em",
                             "Multa", "Valor pago", "Observações"})
    if (multa || std::string_view(titulo) != "Multa") cab += Celula("<B>" + std::string(titulo) + "</B>");
  m.PaginaHTML.emplace_back(pages::kTabelaDadosFundo);
  m.PaginaHTML.push_back(cab + "</TR>");
  Currency total;
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    const Date vencimento = q.FieldByName("Vencimento").AsDate(), quitada = q.FieldByName("DataQuita").AsDate();
    const bool atrasada = vencimento.AddDays(kDiasTolerancia) < quitada;
    auto celula = [&](const std::string& texto) {
      const std::string t = pages::TextoCelula(texto);
      return Celula(atrasada ? std::string(pages::kCorVermelha) + "<B>" + t + "</B></FONT>" : t);
    };
    auto texto = [&](const char* coluna) { return celula(q.FieldByName(coluna).AsString()); };
    const Currency pago = q.FieldByName("TotalPago").AsCurrency();
    total += pago;
    std::string linhaHtml = std::string(pages::kLinhaEfeito) + texto("NumDoc") + texto("LkEst3a") + texto("Parcela") +
                            texto("Origem") + celula(Moeda(m, q.FieldByName("Valor").AsCurrency())) +
                            celula(vencimento.ToBrazilian()) + celula(quitada.ToBrazilian());
    if (multa) linhaHtml += celula(Moeda(m, q.FieldByName("CobRegMulta").AsCurrency()));
    m.PaginaHTML.push_back(linhaHtml + celula(Moeda(m, pago)) + texto("Obs") + "</TR>");
  }
  m.PaginaHTML.emplace_back(pages::kFimTabela);
  return total;
}

// The customer's settlements of the period: "(lkcliente=...) and (dataquita between ...)", parameters bound.
std::string Condicao(db::Query& q, std::int64_t cliente, Date inicial, Date final) {
  q.Param("pCliente", cliente);
  q.Param("pDataIni", inicial);
  q.Param("pDataFim", final);
  return "(lkcliente=:pCliente) and (dataquita between :pDataIni and :pDataFim)";
}

// A paged listing's selector; it posts the customer and the period again with the page chosen.
void FormPaginas(TwMain& m, const pages::PaginaLida& pagina) {
  std::string ocultos;
  for (const char* campo : {"CONTROLECLIENTE", "DATAINICIAL", "DATAFINAL"})
    ocultos += pages::CampoOculto(campo, m.CamposEnviados.Value(campo));
  m.PaginaHTML.push_back(m.AbreFormulario("GOPAGE", "/ContasRecebidas", "") + m.CampoValidador + ocultos);
  m.SeletorPagina(pagina.registros, pagina.numero);
  m.PaginaHTML.push_back("</FONT></FORM>");
}

// 30 rows to a page; the total of a paged listing is the database's, over every row.
void ListaRecebidas(TwMain& m, std::int64_t cliente, Date inicial, Date final) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Contas recebidas", false, true);
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Cliente: " +
              pages::EscapaHTML(NomeCliente(m, cliente)) + std::string(pages::kBR) + "Período: " +
              inicial.ToBrazilian() + " a " + final.ToBrazilian() + "</FONT></P>");
  db::Query& q = m.qryTmp;
  Currency total;
  const pages::PaginaLida pagina = pages::LePagina(
      q, "dataquita desc, controle desc", !m.CamposEnviados.Value("NAOPAGINAR").empty(), m.PaginaAtual(),
      [&](const std::string& sufixo) {
        q.SetSQL("select * from tabcr2");
        q.AddSQL("where " + Condicao(q, cliente, inicial, final) + sufixo);
      },
      [&] {
        db::Query soma(m.Conexao, "qryTotalRecebidas");
        soma.SetSQL("select count(*) as registros, sum(CAST(ROUND(COALESCE(totalpago, 0) * 10000, 0) AS BIGINT)) "
                    "as total from tabcr2");
        soma.AddSQL("where " + Condicao(soma, cliente, inicial, final));
        soma.Open();
        total = Currency::FromUnits(soma.FieldByName("total").AsInt64());
        return soma.FieldByName("registros").AsInt64();
      });
  if (pagina.registros == 0) {
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
                "Este cliente não tem contas recebidas neste período.</FONT></P>");
  } else {
    if (pagina.Paginada()) FormPaginas(m, pagina);
    const Currency mostrado =
        TabelaRecebidas(m, q, pagina.Paginada() ? pages::kLinhasPorPagina : static_cast<int>(pagina.registros));
    if (!pagina.Paginada()) total = mostrado;
    p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Total recebido no período: " + Moeda(m, total) +
                "</FONT></P>");
  }
  q.Close();
  m.BotoesVoltarMenu();
}

}  // namespace

void TwMain::wMainactContasRecebidasAction() {
  const std::string cliente = CamposEnviados.Value("CONTROLECLIENTE");
  const auto inicial = web::LeData(CamposEnviados, "DATAINICIAL");
  const auto final = web::LeData(CamposEnviados, "DATAFINAL");
  if (inicial && final) {
    ListaRecebidas(*this, web::LeChave(cliente).value_or(0), *inicial, *final);
  } else {
    FormPeriodo("", "ContasRecebidas", true, "", "CONTROLECLIENTE", cliente);
  }
  EnviaPagina();
}

}  // namespace tarvex
