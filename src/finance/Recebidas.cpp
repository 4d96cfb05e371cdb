// A customer's settled receivables whose final payment falls in a period ("/ContasRecebidas").
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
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

// The columns a line shows, and the listing's order, which the index of (lkcliente, dataquita) gives.
constexpr const char* kColunas =
    "controle, numdoc, lkest3a, parcela, origem, valor, vencimento, dataquita, CobRegMulta, totalpago, obs";
constexpr const char* kOrdem = "dataquita desc, controle desc";

// Whether one of the first `linhas` rows of the open query has a fine; the query is left on its first row.
bool TemMulta(db::Query& q, int linhas) {
  bool multa = false;
  q.First();
  for (int linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha)
    multa |= q.FieldByName("CobRegMulta").AsCurrency() > Currency();
  q.First();
  return multa;
}

// The table's start and its header row; "Multa" only when a row listed has a fine.
void AbreTabela(TwMain& m, bool multa) {
  std::string cab = "<TR>";
  for (const char* titulo : {"Nº documento", "Nº do pedido", "Parcela", "Origem", "Valor", "Vencimento", "Pago em",
                             "Multa", "Valor pago", "Observações"})
    if (multa || std::string_view(titulo) != "Multa") cab += Celula("<B>" + std::string(titulo) + "</B>");
  m.PaginaHTML.emplace_back(pages::kTabelaDadosFundo);
  m.PaginaHTML.push_back(cab + "</TR>");
}

// The positions of the columns a line shows in the open query.
struct CamposRecebida {
  int numdoc, pedido, parcela, origem, valor, vencimento, quitada, multa, pago, obs;

  explicit CamposRecebida(const db::Query& q)
      : numdoc(q.FieldIndex("NumDoc")),
        pedido(q.FieldIndex("LkEst3a")),
        parcela(q.FieldIndex("Parcela")),
        origem(q.FieldIndex("Origem")),
        valor(q.FieldIndex("Valor")),
        vencimento(q.FieldIndex("Vencimento")),
        quitada(q.FieldIndex("DataQuita")),
        multa(q.FieldIndex("CobRegMulta")),
        pago(q.FieldIndex("TotalPago")),
        obs(q.FieldIndex("Obs")) {}
};

// Writes the current row's line into `html`, in red and bold when it was paid late; answers what it paid.
Currency LinhaRecebida(std::string& html, const TwMain& m, const db::Query& q, const CamposRecebida& f, bool multa) {
  const Date vencimento = q.DateAt(f.vencimento), quitada = q.DateAt(f.quitada);
  const bool atrasada = vencimento.AddDays(kDiasTolerancia) < quitada;
  // A cell whose content `escreve` appends to the line.
  auto celula = [&](const auto& escreve) {
    html.append(pages::kCelulaFonte2);
    if (atrasada) html.append(pages::kCorVermelha).append("<B>");
    escreve();
    if (atrasada) html.append("</B></FONT>");
    html.append(pages::kFimFonteCelula);
  };
  auto texto = [&](int campo) { celula([&] { pages::AnexaTextoCelula(html, q.TextAt(campo)); }); };
  auto valor = [&](Currency v) { celula([&] { pages::AnexaMoeda(html, v, m.Decimais); }); };
  auto data = [&](Date d) { celula([&] { d.AnexaBrasileira(html); }); };
  const Currency pago = q.CurrencyAt(f.pago);
  html.assign(pages::kLinhaEfeito);
  for (int campo : {f.numdoc, f.pedido, f.parcela, f.origem}) texto(campo);
  valor(q.CurrencyAt(f.valor));
  data(vencimento);
  data(quitada);
  if (multa) valor(q.CurrencyAt(f.multa));
  valor(pago);
  texto(f.obs);
  html.append("</TR>");
  return pago;
}

// The lines of the open query from its current row, `linhas` at most; answers the sum of what they paid.
Currency LinhasRecebidas(TwMain& m, db::Query& q, bool multa, std::int64_t linhas) {
  Currency total;
  const CamposRecebida campos(q);
  std::string html;  // one line at a time, its room reused
  for (std::int64_t linha = 0; !q.Eof() && linha < linhas; q.Next(), ++linha) {
    total += LinhaRecebida(html, m, q, campos, multa);
    m.AnexaLinhaListagem(html);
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

void SemRecebidas(TwMain& m) {
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte2) +
                         "Este cliente não tem contas recebidas neste período.</FONT></P>");
}

void TotalRecebido(TwMain& m, Currency total) {
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Total recebido no período: " +
                         Moeda(m, total) + "</FONT></P>");
}

// Every settlement of the period, read as its line is written and the page sent as it goes; whether any has a fine
// the statement tells on every row, over all of them, in the listing's order, which then needs no sort of its own.
void TodasRecebidas(TwMain& m, std::int64_t cliente, Date inicial, Date final) {
  db::Query& q = m.qryTmp;
  q.SetSQL(std::string("select ") + kColunas + ", max(case when CobRegMulta > 0 then 1 else 0 end) over (order by " +
           kOrdem + " rows between unbounded preceding and unbounded following) as marca_multa from tabcr2");
  q.AddSQL("where " + Condicao(q, cliente, inicial, final) + " order by " + kOrdem);
  q.OpenForwardOnly();
  if (q.Eof()) return SemRecebidas(m);
  const bool multa = q.FieldByName("marca_multa").AsInt64() != 0;
  AbreTabela(m, multa);
  m.EnviaAoEscrever();
  TotalRecebido(m, LinhasRecebidas(m, q, multa, std::numeric_limits<std::int64_t>::max()));
}

// 30 rows to a page; the total of a paged listing is the database's, over every row.
void PaginaRecebidas(TwMain& m, std::int64_t cliente, Date inicial, Date final) {
  db::Query& q = m.qryTmp;
  Currency total;
  const pages::PaginaLida pagina = pages::LePagina(
      q, kOrdem, false, m.PaginaAtual(),
      [&](const std::string& sufixo) {
        q.SetSQL(std::string("select ") + kColunas + " from tabcr2");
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
  if (pagina.registros == 0) return SemRecebidas(m);
  if (pagina.Paginada()) FormPaginas(m, pagina);
  const int linhas = pagina.Paginada() ? pages::kLinhasPorPagina : static_cast<int>(pagina.registros);
  const bool multa = TemMulta(q, linhas);
  AbreTabela(m, multa);
  const Currency mostrado = LinhasRecebidas(m, q, multa, linhas);
  TotalRecebido(m, pagina.Paginada() ? total : mostrado);
}

void ListaRecebidas(TwMain& m, std::int64_t cliente, Date inicial, Date final) {
  m.MontaCabecalho("Contas recebidas", false, true);
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Cliente: " +
                         pages::EscapaHTML(NomeCliente(m, cliente)) + std::string(pages::kBR) + "Período: " +
                         inicial.ToBrazilian() + " a " + final.ToBrazilian() + "</FONT></P>");
  if (m.CamposEnviados.Value("NAOPAGINAR").empty())
    PaginaRecebidas(m, cliente, inicial, final);
  else
    TodasRecebidas(m, cliente, inicial, final);
  m.qryTmp.Close();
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
