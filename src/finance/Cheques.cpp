// Cheque control ("/Cheques"): the cheques waiting for deposit and the deposited ones of a period, and the
// deposit of one cheque with its credit cash entry.
#include <optional>
#include <stdexcept>
#include <string>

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
using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr const char* kTitulo = "Controle de cheques";

// The values double as indexes into Resumo's arrays: kParaDeposito uses slot 1 and kDepositado
// uses slot 2. Slot 0 is left at zero by the shown calls.
enum TipoCheque { kParaDeposito = 1, kDepositado = 2 };

// Count and total of the cheques of each kind listed on the page.
struct Resumo {
  int quantidade[3] = {0, 0, 0};
  Currency total[3];
};

// The period fields that a row's deposit form carries back.
std::string CamposPeriodo(const TwMain& m) {
  // These hidden fields re-post the listing's period with the deposit request. The handler can
  // then read the period again and redraw the same listing afterwards.
  return pages::CampoOculto("DATAINICIAL", m.CamposEnviados.Value("DATAINICIAL")) +
         pages::CampoOculto("DATAFINAL", m.CamposEnviados.Value("DATAFINAL"));
}

// Builds one image-button form per waiting cheque. It posts the cheque's CONTROLE key as
// CONTROLECHEQUE, ACAO=DEPOSITAR and the period. That post carries no DATADEPOSITO, so the handler
// answers it with FormDeposito.
std::string BotaoDeposito(const TwMain& m, const db::Query& q) {
  return m.CelulaImagem("DEPCHEQUE", "/Cheques", "return desabilitar(this)",
                                  pages::CampoOculto("CONTROLECHEQUE", q.FieldByName("CONTROLE").AsString()) +
                                      pages::CampoOculto("ACAO", "DEPOSITAR") + CamposPeriodo(m),
                                  "/imagens/ok.gif", "Lançar depósito do cheque " + q.FieldByName("NCHEQUE").AsString());
}

// Writes the table of the cheques of one kind whose deposit-from (waiting) or deposit (deposited) date lies
// in the period, and counts them into the summary.
void MostraCheques(TwMain& m, TipoCheque tipo, Date inicial, Date final, Resumo& resumo) {
  // Deposited cheques are read from TABCHQ2, filtered and ordered by their DEPOSITO date. Waiting
  // cheques are read from TABCHQ1 by their DEPOSITAR date.
  const bool deposito = tipo == kDepositado;
  const std::string tabela = deposito ? "TABCHQ2" : "TABCHQ1";
  const std::string data = deposito ? "DEPOSITO" : "DEPOSITAR";
  db::Query& q = m.qryTmp;
  // The eighth column is DEPOSITO for deposited rows, which feeds the extra column. For waiting
  // rows it is CONTROLE, the key BotaoDeposito posts. The LEFT OUTER JOIN keeps cheques that have
  // no matching client.
  q.SetSQL("SELECT C.ENTRADA, C.EMITENTE, C.VALOR, C.NCHEQUE, C.BANCO, C.AGENCIA, C.DEPOSITAR, C." +
           std::string(deposito ? "DEPOSITO" : "CONTROLE") + ", TABCLI.NOME, TABCLI.CODIGO FROM " + tabela +
           " C LEFT OUTER JOIN TABCLI ON C.LKCLIENTE=TABCLI.CONTROLE WHERE C." + data +
           " BETWEEN :PAR_DATAINI AND :PAR_DATAFIM ORDER BY C." + data);
  // BETWEEN makes both bounds inclusive. A cheque dated on either day is listed.
  q.Param("PAR_DATAINI", inicial);
  q.Param("PAR_DATAFIM", final);
  q.Open();
  // A kind with no rows writes nothing, not even its heading. Its count stays at zero, which
  // Resumir uses to leave it out of the summary.
  if (q.IsEmpty()) return;
  // Buttons appear only on the waiting table and only with the ChqDepositar right. The same flag
  // adds the LD header, so the header and the rows keep the same number of columns.
  const bool botoes = !deposito && m.TemDireito("ChqDepositar");
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>Cheques " +
              (deposito ? "depositados" : "para depósito") + "</B></FONT></P>");
  std::string cabecalho = "<TR>";
  for (const char* titulo :
       {"Entrada", "Emitente", "Cliente", "Código", "Valor", "Nº do cheque", "Banco", "Agencia", "Depositar"})
    cabecalho += Celula(std::string("<B>") + titulo + "</B>");
  if (deposito) cabecalho += Celula("<B>Depositado</B>");
  if (botoes) cabecalho += Celula("<B>LD</B>");
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(cabecalho + "</TR>");
  for (; !q.Eof(); q.Next()) {
    const Currency valor = q.FieldByName("VALOR").AsCurrency();
    // Counting happens per row as it is written, so the summary matches exactly the rows listed.
    ++resumo.quantidade[tipo];
    resumo.total[tipo] += valor;
    std::string linha(pages::kLinhaEfeito);
    // These are the same nine columns in the same order as the header. VALOR is formatted from the
    // Currency already read. Every other column is the field's text passed through TextoCelula.
    for (const char* coluna : {"ENTRADA", "EMITENTE", "NOME", "CODIGO", "VALOR", "NCHEQUE", "BANCO", "AGENCIA", "DEPOSITAR"})
      linha += Celula(pages::TextoCelula(std::string_view(coluna) == "VALOR" ? Moeda(m, valor)
                                                                             : q.FieldByName(coluna).AsString()));
    if (deposito) linha += Celula(pages::TextoCelula(q.FieldByName("DEPOSITO").AsString()));
    if (botoes) linha += BotaoDeposito(m, q);
    p.push_back(linha + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
}

// Writes the period as posted. Then, for each kind with rows, it adds the count and, only when
// NivelUsuario is above 1, the total value.
void Resumir(TwMain& m, const Resumo& resumo) {
  auto& p = m.PaginaHTML;
  const web::FieldList& campos = m.CamposEnviados;
  std::string texto = std::string(pages::kP) + std::string(pages::kFonte2) + "Período: " +
                      pages::EscapaHTML(campos.Value("DATAINICIAL") + " a " + campos.Value("DATAFINAL"));
  auto tipo = [&](TipoCheque t, const std::string& nome) {
    if (resumo.quantidade[t] == 0) return;
    texto += std::string(pages::kBR) + "Nº de cheques " + nome + ": " + std::to_string(resumo.quantidade[t]);
    if (m.NivelUsuario > 1)
      texto += std::string(pages::kBR) + "Valor total de cheques " + nome + ": " + Moeda(m, resumo.total[t]);
  };
  tipo(kParaDeposito, "para depósito");
  tipo(kDepositado, "depositados");
  p.push_back(texto + "</FONT></P>");
  // Both counts are zero either when the period has no cheques or when the user lacked the right
  // for each table shown. Either way the red notice is added.
  if (resumo.quantidade[kParaDeposito] + resumo.quantidade[kDepositado] == 0)
    p.push_back(std::string(pages::kFonteVermelha5) + "Não existem cheques para depósito ou depositados neste período." +
                std::string(pages::kFimFonte));
}

// The cheques of the posted period that the user's rights show.
void Listagem(TwMain& m) {
  const Date inicial = pages::LeData(m.CamposEnviados.Value("DATAINICIAL"));
  const Date final = pages::LeData(m.CamposEnviados.Value("DATAFINAL"));
  // The log records the period text exactly as posted, not the parsed dates.
  m.GravaLog(m.Validador, "Cheques - " + m.CamposEnviados.Value("DATAINICIAL") + " a " +
                              m.CamposEnviados.Value("DATAFINAL"));
  Resumo resumo;
  // Each table needs its own menu right. AcessoCheques admits a user holding either right, so one
  // table may be skipped here.
  if (m.TemDireito("MnCheques")) MostraCheques(m, kParaDeposito, inicial, final, resumo);
  if (m.TemDireito("MnChqDep")) MostraCheques(m, kDepositado, inicial, final, resumo);
  Resumir(m, resumo);
  m.BotaoMenuPrincipal(false, false, true, "");
  m.FocoDefinido = true;
}

// --- Deposit --------------------------------------------------------------------------------------------

void FormDeposito(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.JSMascaraData(true, 0, "1995");
  p.push_back(m.AbreFormulario("DEPCHEQUE", "/Cheques", "return desabilitar(this)"));
  m.RepassaCampos("DATADEPOSITO", "LKCX3");
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(LinhaCampo("Data do depósito", financeiro::CampoTexto(m, "DATADEPOSITO", 10, "",
                                                                    " id=date onkeyUp=\"addDashes(0,event)\"") +
                                                 std::string(pages::kFonte2) + " (formato DD/MM/AAAA)</FONT>"));
  p.push_back(LinhaCampo("Caixa para lançamento", m.MontaSelect("select * from tabcx3 order by descricao", "Controle",
                                                                "Descricao", "LKCX3", "1", false, false)));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Depositar\" CLASS=btPadrao></FORM>");
}

// The entry's document: the sale's invoice and series, or the cheque's number when the sale has no invoice.
std::string DocumentoCheque(const db::Query& cheque) {
  // An empty nota or "0" counts as "no invoice". For example, nota 123 with serie A gives "123-A".
  // Nota 123 with a serie that Apara leaves empty gives "123". Nota 0 gives the cheque's ncheque.
  const std::string nota = cheque.FieldByName("nota").AsString();
  if (nota.empty() || nota == "0") return cheque.FieldByName("ncheque").AsString();
  const std::string serie = pages::Apara(cheque.FieldByName("serie").AsString());
  return serie.empty() ? nota : nota + "-" + serie;
}

// Inserts a credit ('C') entry in tabcx1 for the chosen cash. The entry is dated on the deposit
// date, while datalanc is today. Afterwards the cheque's value is added to that cash's balance.
// The returned key of the new entry becomes lkcx1 on the deposited copy.
std::int64_t LancaCredito(TwMain& m, const db::Query& cheque, Date data, std::int64_t caixa) {
  const Currency valor = cheque.FieldByName("valor").AsCurrency();
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabcx1(data,historico,numdoc,valor,operacao,lkconta,lkcaixa,lkuser,lkest3a,datalanc) "
      "values(:pData,'Depósito em cheque',:pNumDoc,:pValor,'C',:pLkConta,:pLkCaixa,:pLkUser,:pLkEst3a,:pDataLanc)");
  q.Param("pData", data);
  q.Param("pNumDoc", DocumentoCheque(cheque));
  q.Param("pValor", valor);
  q.Param("pLkConta", cheque.FieldByName("lkconta").Raw());
  q.Param("pLkCaixa", caixa);
  // A user key that LeChave cannot read is stored as 0.
  q.Param("pLkUser", web::LeChave(m.LkUsuario).value_or(0));
  q.Param("pLkEst3a", cheque.FieldByName("lkest3a").Raw());
  q.Param("pDataLanc", Date::Today());
  const std::int64_t lancamento = q.ExecInsert();
  m.AtualizaSaldoCaixa(std::to_string(caixa), valor);
  return lancamento;
}

// Copies the waiting cheque into the deposited ones under the same key, its dates as dates; returns the rows
// copied.
long long CopiaDepositado(TwMain& m, const db::Query& cheque, std::int64_t chave, Date data, std::int64_t lancamento) {
  // The insert selects from tabchq1 by key, so a cheque already removed copies zero rows. Entrada
  // and depositar are bound from the row read, through DataSemHora. Deposito is the posted date,
  // and lkcx1 links the credit entry.
  db::Query& q = m.qryTmp2;
  q.SetSQL(
      "insert into tabchq2(controle,entrada,emitente,lkcliente,tagcliente,valor,ncheque,banco,agencia,depositar,"
      "deposito,lkcx1,lkest3a,lkconta,dias) select controle,:pEntrada,emitente,lkcliente,tagcliente,valor,ncheque,"
      "banco,agencia,:pDepositar,:pDeposito,:pLkCx1,lkest3a,lkconta,dias from tabchq1 where controle=:pChave");
  q.Param("pEntrada", financeiro::DataSemHora(cheque.FieldByName("entrada")));
  q.Param("pDepositar", financeiro::DataSemHora(cheque.FieldByName("depositar")));
  q.Param("pDeposito", data);
  q.Param("pLkCx1", lancamento);
  q.Param("pChave", chave);
  q.ExecSQL();
  return q.RowsAffected();
}

// Removes the waiting cheque; false when another request removed it first.
bool ApagaEspera(TwMain& m, std::int64_t chave) {
  db::Query apaga(m.Conexao, "qryApagaChq1");
  apaga.SetSQL("delete from tabchq1 where controle=:pChave");
  apaga.Param("pChave", chave);
  apaga.ExecSQL();
  // Zero rows deleted means the waiting row was already gone. Deposita then rolls the request
  // back.
  return apaga.RowsAffected() == 1;
}

// Deposits the cheque; false when it was refused or failed, with the alert or message set.
bool Deposita(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  const web::Lido<Date> lida = web::LeData(campos, "DATADEPOSITO");
  if (!lida) {
    m.RecusaAlerta("A data do depósito é inválida.");
    return false;
  }
  const Date data = *lida;
  // Today is accepted; only a later day is refused.
  if (data > Date::Today()) {
    m.RecusaAlerta("A data do depósito não pode ser superior a data de hoje.");
    return false;
  }
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(m, campos.Value("LKCX3"), false);
  // A cash key of 0 is refused just like an unreadable one.
  if (!caixa || *caixa == 0) {
    m.RecusaAlerta("Caixa inválido.");
    return false;
  }
  const std::int64_t chave = web::LeChave(campos, "CONTROLECHEQUE").value_or(0);  // no such cheque copies no row
  db::Query& cheque = m.qryTmp3;
  cheque.SetSQL(
      "select tabchq1.*, tabest3a.nota, tabest3a.serie from tabchq1 "
      "left outer join tabest3a on tabchq1.lkest3a=tabest3a.controle where tabchq1.controle=:pChave");
  cheque.Param("pChave", chave);
  cheque.Open();
  // Only a cheque that was found gets this check. A missing one goes on to the copy step, which
  // reports 0 rows copied.
  if (!cheque.IsEmpty() && data < cheque.FieldByName("depositar").AsDate()) {
    m.RecusaAlerta("A data do depósito não pode ser anterior a data para depósito (" +
                  cheque.FieldByName("depositar").AsString() + ").");
    return false;
  }
  // A cheque no longer waiting (deposited meanwhile) copies no row, or its removal finds no row: nothing stays.
  const long long copiados =
      cheque.IsEmpty() ? 0 : CopiaDepositado(m, cheque, chave, data, LancaCredito(m, cheque, data, *caixa));
  // ApagaEspera runs only after exactly one row was copied. Any failure rolls back the request's
  // transaction and builds an error page that shows the number of rows copied.
  if (copiados != 1 || !ApagaEspera(m, chave)) {
    m.TransacaoRequisicao.Rollback();
    // Building the page here leaves PaginaHTML non-empty, which is how the handler knows to send
    // it.
    m.MontaCabecalho(kTitulo, true, true);
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha5) +
                           "Ocorreu um erro na inclusão do cheque na tabela TabChq2. Nº de registros inseridos: " +
                           std::to_string(copiados) + std::string(pages::kFimFonte));
    return false;
  }
  // On success no page is built here. The handler goes on to redraw the period's listing.
  m.MensagemAlerta = "O cheque foi depositado.";
  return true;
}

bool PedeDeposito(const web::FieldList& campos) { return campos.Value("ACAO") == "DEPOSITAR"; }

}  // namespace

// A deposit is offered only with ChqDepositar next to the waiting cheques, so it needs both rights.
bool TwMain::AcessoCheques() {
  // A deposit request needs both MnCheques and ChqDepositar. Any other request needs only one of
  // the two listing rights.
  if (PedeDeposito(CamposEnviados))
    return AcessoPermitidoSe([this] { return TemDireito("MnCheques") && TemDireito("ChqDepositar"); });
  return AcessoPermitidoSe([this] { return TemDireito("MnCheques") || TemDireito("MnChqDep"); });
}

void TwMain::wMainactChequesAction() {
  if (!PeriodoLegivel()) return;  // a deposit re-posts the period it was asked from
  const bool deposito = PedeDeposito(CamposEnviados);
  if (deposito) {
    // Errors of the deposit reach the module's exception handling.
    if (CamposEnviados.Value("DATADEPOSITO").empty()) {
      MontaCabecalho(kTitulo, true, true);
      FormDeposito(*this);
      EnviaPagina();
      return;
    }
    if (!Deposita(*this)) {
      // After a refusal the page is sent only if something was written to it, as the copy-failure
      // path does.
      if (!PaginaHTML.empty()) EnviaPagina();
      return;
    }
  }
  MontaCabecalho(kTitulo, true, true);
  // Without both dates the period form is shown; otherwise the listing of that period is shown.
  if (CamposEnviados.Value("DATAINICIAL").empty() || CamposEnviados.Value("DATAFINAL").empty())
    FormPeriodo("", "Cheques", true, "", "", "");
  else
    Listagem(*this);
  EnviaPagina();
}

}  // namespace tarvex
