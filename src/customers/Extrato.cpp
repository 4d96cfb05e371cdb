// A customer's financial position ("/ExtratoCliente": open receivables valued today, cheques to deposit and
// what of both is overdue) and the customer's cheque lists ("/ChequesCliente").
#include <optional>
#include <stdexcept>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

// Days an instalment due on a weekend may wait before it counts as overdue: the following Monday.
int Carencia(Date vencimento) {
  switch (vencimento.DayOfWeek()) {
    case 1: return 1;  // Sunday
    case 7: return 2;  // Saturday
    default: return 0;
  }
}

// A cheque to deposit is overdue once its deposit date is more than this many days gone.
constexpr int kDiasChequeVencido = 4;

struct Posicao {
  Currency receber, receberVencido, cheques, chequesVencidos;
  bool temParcelaFixa = false;  // an open instalment of a fixed revenue was counted
};

// Whether the customer has a row in `tabela` (a constant): the engine stops at the first one.
bool TemDoCliente(TwMain& m, const std::string& tabela, std::int64_t cliente) {
  db::Query consulta(m.Conexao, "qryTemDoCliente");
  consulta.SetSQL("select case when exists (select 1 from " + tabela +
                  " where lkcliente=:pCliente) then 1 else 0 end");
  consulta.Param("pCliente", cliente);
  consulta.Open();
  return consulta.Fields(0).AsInteger() != 0;
}

int ContaDoCliente(TwMain& m, const std::string& tabela, std::int64_t cliente) {
  db::Query consulta(m.Conexao, "qryContaCliente");
  consulta.SetSQL("select count(*) from " + tabela + " where lkcliente=:pCliente");
  consulta.Param("pCliente", cliente);
  consulta.Open();
  return consulta.Fields(0).AsInteger();
}

// The open instalments that are not of a fixed revenue, over TABCR1.
constexpr const char* kSemReceitaFixa = "(TABCR1.lkcr4 IS NULL OR TABCR1.lkcr4 = 0)";

// Values every open instalment that is not of a fixed revenue at today's date in one statement, then stores the
// amounts due that changed in one more.
void SomaReceber(TwMain& m, std::int64_t cliente, Date hoje, Posicao& posicao) {
  db::Query& conta = m.qryTmp;
  conta.SetSQL("SELECT TABCR1.Vencimento, CASE WHEN " + std::string(kSemReceitaFixa) + " THEN 0 ELSE 1 END AS fixa,");
  conta.AddSQL(financeiro::SQLValorDevido(conta, hoje) + " AS parte_devido FROM TABCR1 WHERE TABCR1.lkcliente=:pCliente");
  conta.Param("pCliente", cliente);
  bool valorou = false;
  for (conta.OpenForwardOnly(); !conta.Eof(); conta.Next()) {
    if (conta.FieldByName("fixa").AsInt64() != 0) {
      posicao.temParcelaFixa = true;
      continue;
    }
    valorou = true;
    const Currency devido = Currency::FromUnits(conta.FieldByName("parte_devido").AsInt64());
    posicao.receber += devido;
    const Date vencimento = conta.FieldByName("Vencimento").AsDate();
    if (vencimento.AddDays(Carencia(vencimento)) < hoje) posicao.receberVencido += devido;
  }
  conta.Close();
  if (!valorou) return;
  financeiro::GuardaDividas(m, hoje, [&](db::Query& q) {
    q.Param("pCliente", cliente);
    return "TABCR1.lkcliente=:pCliente AND " + std::string(kSemReceitaFixa);
  });
}

void SomaCheques(TwMain& m, std::int64_t cliente, Date hoje, Posicao& posicao) {
  db::Query& cheque = m.qryTmp;
  cheque.SetSQL("select valor, depositar from tabchq1 where lkcliente=:pCliente");
  cheque.Param("pCliente", cliente);
  for (cheque.Open(); !cheque.Eof(); cheque.Next()) {
    const Currency valor = cheque.FieldByName("valor").AsCurrency();
    posicao.cheques += valor;
    if (cheque.FieldByName("depositar").AsDate() < hoje.AddDays(-kDiasChequeVencido)) posicao.chequesVencidos += valor;
  }
  cheque.Close();
}

// The table of totals: a label cell (two spaces after the text) and the amount's cell.
void TabelaPosicao(TwMain& m, const Posicao& posicao) {
  auto& p = m.PaginaHTML;
  auto linha = [&](const std::string& rotulo, Currency valor, std::string_view fonte, std::string_view negrito) {
    p.push_back("<TR><TD>" + std::string(fonte) + std::string(negrito) + rotulo + pages::Espacos(2) + "</B></FONT></TD>" +
                "<TD>" + std::string(fonte) + std::string(negrito) + pages::FormataMoeda(valor, m.Decimais) +
                "</B></FONT></TD></TR>");
  };
  p.push_back(std::string(pages::kTabelaJusta));
  linha("Total de contas a receber ", posicao.receber, pages::kFonte2, "");
  linha("Total de cheques para depósito ", posicao.cheques, pages::kFonte2, "");
  linha("Total a receber ", posicao.receber + posicao.cheques, R"(<FONT FACE="VERDANA" SIZE="2" COLOR="GREEN">)", "");
  if (posicao.receberVencido + posicao.chequesVencidos > Currency()) p.push_back("<TR><TD>&nbsp;</TD><TD></TD></TR>");
  if (posicao.receberVencido > Currency())
    linha("Contas a receber vencidas ", posicao.receberVencido, pages::kFonteVermelha3, pages::kNegrito);
  if (posicao.chequesVencidos > Currency())
    linha("Cheques para depósito vencidos ", posicao.chequesVencidos, pages::kFonteVermelha3, pages::kNegrito);
  p.push_back(std::string(pages::kFimTabela));
}

// The buttons to the detailed lists, each shown only when it has something to show.
void BotoesExtrato(TwMain& m, std::int64_t cliente, const std::string& nome, const Posicao& posicao) {
  auto& p = m.PaginaHTML;
  const std::string chave = pages::CampoOculto("CONTROLECLIENTE", std::to_string(cliente));
  const std::string comNome = chave + pages::CampoOculto("NOMECLIENTE", nome);
  auto tipo = [](const char* valor) { return pages::CampoOculto("TIPO", valor); };
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  if (posicao.receber > Currency())
    p.push_back(m.FormBotao(
        {.nome = "EXTDET", .acao = "/ExtratoDetalhadoCRV", .ocultos = chave, .legenda = "Extrato detalhado"}));
  if (posicao.cheques > Currency())
    p.push_back(m.FormBotao(
        {.nome = "CHEQUES", .acao = "/ChequesCliente", .ocultos = comNome + tipo("1"), .legenda = "Cheques p/depósito"}));
  if (TemDoCliente(m, "tabcr2", cliente))
    p.push_back(m.FormBotao(
        {.nome = "EXTRECEBIDAS", .acao = "/ContasRecebidas", .ocultos = comNome, .legenda = "Contas recebidas"}));
  if (TemDoCliente(m, "tabchq2", cliente))
    p.push_back(m.FormBotao(
        {.nome = "CHDEP", .acao = "/ChequesCliente", .ocultos = comNome + tipo("2"), .legenda = "Cheques depositados"}));
  if (posicao.temParcelaFixa) {
    const int fixas = ContaDoCliente(m, "tabcr4", cliente);
    if (fixas > 0)
      p.push_back(m.FormBotao({.nome = "FIXAS",
                               .acao = "/Fixas",
                               .ocultos = chave,
                               .legenda = fixas == 1 ? "Receita fixa" : "Receitas fixas"}));
  }
  m.BotaoVoltar(true);
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

}  // namespace

// Opening the statement stores the recomputed amounts due of the customer's open instalments.
void TwMain::wMainactExtratoClienteAction() {
  const std::optional<std::int64_t> cliente = web::LeChave(CamposEnviados, "CONTROLECLIENTE");
  if (cliente) {
    qryCli.SetSQL("select nome, codigo from tabcli where controle=:pCliente");
    qryCli.Param("pCliente", *cliente);
    qryCli.Open();
  }
  if (!cliente || qryCli.IsEmpty()) {
    Response.content =
        std::string(pages::kFonteVermelha4) + "Cliente não localizado no banco de dados." + std::string(pages::kVoltar);
    return;
  }
  const std::string nome = qryCli.FieldByName("nome").AsString(), codigo = qryCli.FieldByName("codigo").AsString();
  GravaLog(Validador, "Extrato do cliente " + codigo);

  const Date hoje = Date::Today();
  Posicao posicao;
  SomaReceber(*this, *cliente, hoje, posicao);
  SomaCheques(*this, *cliente, hoje, posicao);

  MontaCabecalho("Extrato do cliente " + codigo);
  PaginaHTML.push_back(R"(<P><FONT FACE="VERDANA" SIZE=3 COLOR="BLUE"><b>Nome do cliente: )" + pages::EscapaHTML(nome) +
                       "</b></FONT></P>");
  PaginaHTML.push_back(R"(<P><FONT FACE="VERDANA" SIZE=2>Posição financeira em )" + DateTime::Now().ToBrazilian() +
                       "</FONT></P>");
  TabelaPosicao(*this, posicao);
  BotoesExtrato(*this, *cliente, nome, posicao);
  EnviaPagina();
}

// TIPO "1" lists the cheques still to deposit, "2" the deposited ones; nothing else is queried. Every cheque of the
// customer is listed, read as its line is written and the page sent as it goes.
void TwMain::wMainactChequesClienteAction() {
  const std::string tipo = CamposEnviados.Value("TIPO");
  if (tipo != "1" && tipo != "2") throw std::runtime_error("Tipo de cheque inválido: " + tipo);
  const bool depositados = tipo == "2";
  auto& p = PaginaHTML;
  MontaCabecalho(depositados ? "Cheques depositados" : "Cheques para depósito", false, true);
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Cliente: " +
              pages::EscapaHTML(CamposEnviados.Value("NOMECLIENTE")) + "</FONT></P>");

  qryTmp.SetSQL(std::string("select ncheque, banco, depositar, ") + (depositados ? "deposito, " : "") +
                "valor, lkest3a from " + (depositados ? "tabchq2" : "tabchq1") +
                " where lkcliente=:pCliente order by depositar");
  // A number that is no key names no customer: no cheque is listed.
  qryTmp.Param("pCliente", web::LeChave(CamposEnviados, "CONTROLECLIENTE").value_or(0));
  qryTmp.OpenForwardOnly();
  Currency total;
  if (!qryTmp.Eof()) {
    p.push_back("<table CellSpacing=0 CellPadding=5 Border=1><TR>");
    for (const char* titulo : {"Nº do cheque", "Banco", "Data para depósito", "Data do depósito", "Valor", "Pedido"})
      if (depositados || std::string_view(titulo) != "Data do depósito")
        p.push_back("<TD ALIGN=\"LEFT\">" + std::string(pages::kFonte2) + "<B>" + titulo + "</B></FONT></TD>");
    p.push_back("</TR>");
    EnviaAoEscrever();
    std::string linha;  // one line at a time, its room reused
    // A cell whose content `escreve` appends to the line.
    auto celula = [&](const auto& escreve) {
      linha.append("<TD>").append(pages::kFonte2);
      escreve();
      linha.append("</FONT></TD>");
    };
    auto texto = [&](int campo) { celula([&] { pages::AnexaTextoCelula(linha, qryTmp.TextAt(campo)); }); };
    std::vector<int> antes;  // the columns before the value, in their order
    for (const char* coluna : {"ncheque", "banco", "depositar"}) antes.push_back(qryTmp.FieldIndex(coluna));
    if (depositados) antes.push_back(qryTmp.FieldIndex("deposito"));
    const int campoValor = qryTmp.FieldIndex("valor"), campoPedido = qryTmp.FieldIndex("lkest3a");
    for (; !qryTmp.Eof(); qryTmp.Next()) {
      const Currency valor = qryTmp.CurrencyAt(campoValor);
      total += valor;
      linha.assign(pages::kLinhaEfeito);
      for (int campo : antes) texto(campo);
      celula([&] { pages::AnexaMoeda(linha, valor, Decimais); });
      texto(campoPedido);
      linha.append("</TR>");
      AnexaLinhaListagem(linha);
    }
    p.push_back(std::string(pages::kFimTabela));
  }
  qryTmp.Close();
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "<B>Valor total: " +
              pages::FormataMoeda(total, Decimais) + "</B></FONT></P>");
  BotoesVoltarMenu();
  EnviaPagina();
}

}  // namespace tarvex
