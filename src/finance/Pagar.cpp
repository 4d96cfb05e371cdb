// Payables: the open payables of a period and their payment ("/Contasp"), and a new payable ("/ContaspInc").
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "platform/Text.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using financeiro::Celula;
using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr int kDiasVencidos = 30;      // the oldest due date a new payable may have
constexpr std::size_t kMaxHistorico = 40;  // characters of a cash entry's history


using pages::Negrito;

// Wraps the text in a bold red paragraph. The text is HTML-escaped first, so a message built from
// posted values or database text cannot inject markup.
std::string MensagemVermelha(const std::string& texto) {
  return std::string(pages::kP) + std::string(pages::kFonteVermelha3) + Negrito(pages::EscapaHTML(texto)) + "</FONT></P>";
}

// The period fields that the listing's forms carry.
std::string CamposPeriodo(const TwMain& m) {
  // Echoes the posted period back as hidden fields. This lets a form posted from the listing or
  // the payment page return to the same period. When nothing was posted, the values are simply
  // empty.
  return pages::CampoOculto("DATAINICIAL", m.CamposEnviados.Value("DATAINICIAL")) +
         pages::CampoOculto("DATAFINAL", m.CamposEnviados.Value("DATAFINAL"));
}

// "Voltar" to the listing of the posted period, then the main-menu button.
void BotoesVoltarListagem(TwMain& m) {
  // The back button posts the period fields to "/Contasp" with no QUITAR field, so the action
  // shows the listing of that period again instead of the payment page.
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  m.PaginaHTML.push_back(m.FormBotao({.nome = "CONTASP", .acao = "/Contasp", .ocultos = CamposPeriodo(m), .legenda = "Voltar"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
}

// --- Listing --------------------------------------------------------------------------------------------

void FormPeriodoContas(TwMain& m) {
  // Shown when either period date is missing. The period form posts to "/Contasp", and the two
  // buttons below open the new-payable form and the fixed-expense page.
  m.FormPeriodo("", "Contasp", true, "", "", "");
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  m.BotaoFormulario("INCCP", "Incluir contas", "ContaspInc", true, false);
  m.BotaoFormulario("CPFIXAS", "Despesas fixas", "Fixas", true, false);
  m.PaginaHTML.push_back("</TR></table>");
}

// Builds the action cells of one listing row. Every user gets the Quitar button, which posts the
// row's key as QUITAR together with the period. Users of level 1 or lower get nothing else.
std::string AcoesConta(const TwMain& m, const db::Query& q) {
  const std::string chave = q.FieldByName("CONTROLE").AsString();
  std::string html = m.CelulaImagem("QUITARCP", "/Contasp", "return desabilitar(this)",
                                              pages::CampoOculto("QUITAR", chave) + CamposPeriodo(m),
                                              "/imagens/ok.gif", "Quitar conta a pagar");
  if (m.NivelUsuario <= 1) return html;
  // A payable tied to a fixed expense (LKCP3 of 1 or more) shows the label "Fixa" instead of a
  // delete button. This keeps the row's cell count equal to the header's Apagar column.
  if (q.FieldByName("LKCP3").AsInt64() >= 1) return html + Celula("Fixa");
  // The key and the table name are encrypted before they go into the hidden fields. The click
  // first runs pergunta1, the confirmation that ListaContas emits for users above level 1.
  return html + m.CelulaImagem("APAGAR", "/ApagarRegistro", "return pergunta1()",
                                         pages::CampoOculto("CONTROLE", pages::Criptografa(chave, true)) +
                                             pages::CampoOculto("TABELA", pages::Criptografa("TABCP1", true)),
                                         "/imagens/lixo.jpg", "Apagar conta a pagar");
}

void ListaContas(TwMain& m, Date inicial, Date final) {
  auto& p = m.PaginaHTML;
  // The period text is taken as posted, not from the parsed dates. It is logged here and escaped
  // later in the summary paragraph.
  const std::string periodo = m.CamposEnviados.Value("DATAINICIAL") + " a " + m.CamposEnviados.Value("DATAFINAL");
  m.GravaLog(m.Validador, "Contas a pagar - " + periodo);
  db::Query& q = m.qryTmp;
  // The left join keeps payables with no supplier. For those, EMPRESA comes back empty and the row
  // shows CREDOR instead. Rows are sorted with the latest due date first.
  q.SetSQL(
      "SELECT TABCP1.CONTROLE, TABCP1.VENCIMENTO, TABCP1.CREDOR, TABCP1.ORIGEM, TABFOR.EMPRESA, TABCP1.VALOR, "
      "TABCP1.LOCAL, TABCP1.NUMDOC, TABCP1.LKCP3 FROM TABCP1 "
      "LEFT OUTER JOIN TABFOR ON TABCP1.LKFORNEC=TABFOR.CONTROLE "
      "WHERE VENCIMENTO BETWEEN :PAR_DATAINI AND :PAR_DATAFIM ORDER BY VENCIMENTO DESC");
  q.Param("PAR_DATAINI", inicial);
  q.Param("PAR_DATAFIM", final);
  q.Open();
  // An empty period shows only the message and the menu button. No table, header or confirmation
  // script is emitted.
  if (q.IsEmpty()) {
    p.push_back(MensagemVermelha("Não existem contas a pagar com vencimento entre " + inicial.ToBrazilian() + " e " +
                                 final.ToBrazilian() + "."));
    m.BotaoMenuPrincipal(false, false, true, "");
    return;
  }
  // The confirmation script and the Apagar header are added under the same level test as the
  // delete cells in AcoesConta, so the header and the rows keep the same number of columns.
  if (m.NivelUsuario > 1) m.JSPergunta("Deseja realmente apagar esta conta a pagar ?", "1", true);
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Vencimento", "Credor", "Origem", "Nº doc.", "Local de pagamento", "Valor", "Quitar"})
    cabecalho += Celula(Negrito(titulo));
  if (m.NivelUsuario > 1) cabecalho += Celula(Negrito("Apagar"));
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(cabecalho + "</TR>");
  int linhas = 0;
  Currency total;
  // A single pass builds the rows and the count and total for the summary. For example, rows of
  // 100,00 and 50,00 give 2 entries and a total of 150,00.
  for (; !q.Eof(); q.Next()) {
    ++linhas;
    const Currency valor = q.FieldByName("VALOR").AsCurrency();
    total += valor;
    const std::string empresa = q.FieldByName("EMPRESA").AsString();
    auto texto = [](const std::string& t) { return Celula(pages::TextoCelula(t)); };
    p.push_back(std::string(pages::kLinhaEfeito) + texto(q.FieldByName("VENCIMENTO").AsString()) +
                texto(empresa.empty() ? q.FieldByName("CREDOR").AsString() : empresa) +
                texto(q.FieldByName("ORIGEM").AsString()) + texto(q.FieldByName("NUMDOC").AsString()) +
                texto(q.FieldByName("LOCAL").AsString()) + texto(Moeda(m, valor)) + AcoesConta(m, q) + "</TR>");
  }
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Período: " + pages::EscapaHTML(periodo) +
              std::string(pages::kBR) + "Nº de lançamentos: " + std::to_string(linhas) + std::string(pages::kBR) +
              "Valor total: " + Moeda(m, total) + "</FONT></P>");
  m.BotaoMenuPrincipal(false, false, true, "");
}

// --- Payment --------------------------------------------------------------------------------------------

// The payable being paid, with its supplier's name; false when it is not (or no longer) open.
bool AbreConta(TwMain& m, const std::string& chave) {
  // Returns false when the posted key cannot be read as a number, before any query runs.
  const web::Lido<std::int64_t> controle = web::LeChave(chave);
  if (!controle) return false;
  db::Query& q = m.qryTmp;
  q.SetSQL(
      "select tabcp1.*, tabfor.empresa as NomeFornecedor from tabcp1 "
      "left outer join tabfor on tabcp1.lkfornec=tabfor.controle where tabcp1.controle=:pChave");
  q.Param("pChave", *controle);
  q.Open();
  // On success the row stays current in m.qryTmp. The payment form and PagaConta both read the
  // payable from that query, so nothing between must reuse m.qryTmp.
  return q.RecordCount() == 1;
}

void FormPagamento(TwMain& m, const db::Query& conta) {
  auto& p = m.PaginaHTML;
  // The date mask and the active-box list are prepared before the form. m.SQLCaixas, which feeds
  // the box select below, is filled by SQLCaixasAtivos.
  m.JSMascaraData(true, 0, "1995");
  m.SQLCaixasAtivos();
  const web::FieldList& campos = m.CamposEnviados;
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Forneça os dados para quitar a conta:</FONT></P>");
  // QUITAR is posted back unchanged, so the next request reopens the same payable. A non-empty
  // DATAPG then sends that request to PagaConta instead of this form.
  p.push_back(m.AbreFormulario("QUITARCP", "/Contasp", "return desabilitar(this)") + m.CampoValidador +
              pages::CampoOculto("QUITAR", campos.Value("QUITAR")) +
              pages::CampoOculto("VENCIMENTO", conta.FieldByName("vencimento").AsString()) + CamposPeriodo(m) +
              std::string(pages::kTabelaJusta));
  // The payment date starts at the due date, and the amount starts at the payable's value with 2
  // decimals. The box select preselects the payable's own box.
  p.push_back(LinhaCampo("Data do pagamento",
                         financeiro::CampoTexto(m, "DATAPG", 10, conta.FieldByName("vencimento").AsString(),
                                                " id=date onkeyUp=\"addDashes(0,event)\"")));
  p.push_back(LinhaCampo("Valor", financeiro::CampoTexto(m, "VALOR", 20,
                                                         pages::FormataNumero(conta.FieldByName("valor").AsCurrency(), 2),
                                                         " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  p.push_back(LinhaCampo("Lançar no caixa", m.MontaSelect(m.SQLCaixas, "Controle", "Descricao", "LKCX3",
                                                          conta.FieldByName("lkcaixa").AsString(), false, false)));
  p.push_back(LinhaCampo("Observações:", financeiro::CampoObs(conta.FieldByName("obs").AsString())));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Quitar\" CLASS=btPadrao></FORM>");
  BotoesVoltarListagem(m);
}

// The value a paid row copies from a payable's column: an empty text becomes "-", an empty other value 0.
db::Value ValorCampoSQL(const db::Field& campo, bool texto) {
  // Text columns never copy an empty value: an empty NUMDOC is written as "-". For other columns,
  // a null or empty value becomes the integer 0. Anything else is copied with its raw value.
  const std::string valor = campo.AsString();
  if (texto) return valor.empty() ? std::string("-") : valor;
  if (campo.IsNull() || valor.empty()) return std::int64_t{0};
  return campo.Raw();
}

// The cash entry's history and notes: "origem - credor", or the origin alone with the creditor moved into
// the notes when that is too long for the history; the typed notes follow.
std::pair<std::string, std::string> HistoricoENotas(const db::Query& conta, const std::string& obs) {
  const std::string origem = conta.FieldByName("origem").AsString();
  const std::string fornecedor = conta.FieldByName("NomeFornecedor").AsString();
  const std::string credor = fornecedor.empty() ? conta.FieldByName("credor").AsString() : fornecedor;
  std::string historico = origem + " - " + credor;
  std::string notas;
  // Utf8Length counts characters, not bytes. For example, origin "Aluguel" plus " - " plus a
  // 40-character creditor gives 50, which is above 40. The history is then just "Aluguel", and the
  // notes start with "Credor: " and the creditor.
  if (platform::Utf8Length(historico) > kMaxHistorico) {
    historico = origem;
    notas = "Credor: " + credor;
  }
  // The typed notes follow the creditor line after a blank line. Without a creditor line they
  // stand alone. The result is trimmed.
  if (!obs.empty()) notas += (notas.empty() ? "" : "\r\n\r\n") + obs;
  return {historico, pages::Apara(notas)};
}

// The key of the paid row: the payable's own, unless a paid row already has it; then the one after the highest.
// The highest is read first, so that the whole choice is made under the numbering lock of the paid rows.
std::int64_t ChavePaga(TwMain& m, std::int64_t chave) {
  // Uses its own query, so the payable row in m.qryTmp and the insert being built in m.qryTmp2 are
  // left untouched.
  db::Query consulta(m.Conexao, "qryChavePaga");
  const std::int64_t ultima = db::UltimoNumero(consulta, "tabcp2", "controle");
  // Example: payable 57 with no paid row 57 keeps 57. If paid row 57 already exists and the
  // highest paid key is 120, the paid row gets 121.
  return db::FindsRow(m.Conexao, "select controle from tabcp2 where controle=:pChave", chave) ? ultima + 1 : chave;
}

std::int64_t LancaDebito(TwMain& m, const db::Query& conta, Date data, Currency valor, std::int64_t caixa) {
  // The notes come from the trimmed OBS field.
  const auto [historico, notas] = HistoricoENotas(conta, pages::Apara(m.CamposEnviados.Value("OBS")));
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabcx1(data,historico,valor,operacao,lkconta,lkcaixa,lkuser,lktabfor,datalanc,obs) "
      "values(:pData,:pHist,:pValor,'D',:pLkConta,:pLkCaixa,:pLkUser,:pLkTabFor,:pDataLanc,:pOBS)");
  // The entry is dated on the payment date, while datalanc records the day it was entered. The
  // value is stored negative for the 'D' operation.
  q.Param("pData", data);
  q.Param("pHist", historico);
  q.Param("pValor", -valor);
  q.Param("pLkConta", ValorCampoSQL(conta.FieldByName("lkconta"), false));
  q.Param("pLkCaixa", caixa);
  // A user key that cannot be read is stored as 0.
  q.Param("pLkUser", web::LeChave(m.LkUsuario).value_or(0));
  q.Param("pLkTabFor", ValorCampoSQL(conta.FieldByName("lkfornec"), false));
  q.Param("pDataLanc", Date::Today());
  q.Param("pOBS", notas);
  const std::int64_t lancamento = q.ExecInsert();
  // The box balance falls by the amount paid. The new entry's key is returned so the paid row can
  // point to it through lkcx1.
  m.AtualizaSaldoCaixa(std::to_string(caixa), -valor);
  return lancamento;
}

void CopiaContaPaga(TwMain& m, const db::Query& conta, Date data, Currency valor, std::int64_t lancamento) {
  // For a fixed expense (lkcp3 above 0), the paid row's value is the amount actually paid.
  // Otherwise the paid row keeps the payable's own value, and the amount paid goes only to
  // valorpago.
  const bool fixa = conta.FieldByName("lkcp3").AsInt64() > 0;
  db::Query& q = m.qryTmp2;
  q.SetSQL(
      "insert into tabcp2(controle,numdoc,credor,lkfornec,valor,valorpago,entrada,vencimento,origem,local,tagfor,"
      "parcela,datapg,obs,lkest2a,lkcx1) values(:pChave,:pNumDoc,:pCredor,:pLkFornec,:pValor,:pValorPago,:pEntrada,"
      ":pVencimento,:pOrigem,:pLocal,:pTagFor,:pParcela,:pDataPg,:pOBS,:pLkEst2a,:pLkCx1)");
  q.Param("pChave", ChavePaga(m, conta.FieldByName("controle").AsInt64()));
  for (const char* coluna : {"NumDoc", "Credor", "Origem", "Local", "Parcela"})
    q.Param(std::string("p") + coluna, ValorCampoSQL(conta.FieldByName(coluna), true));
  for (const char* coluna : {"LkFornec", "TagFor", "LkEst2a"})
    q.Param(std::string("p") + coluna, ValorCampoSQL(conta.FieldByName(coluna), false));
  q.Param("pValor", fixa ? valor : conta.FieldByName("valor").AsCurrency());
  q.Param("pValorPago", valor);
  // The dates are copied without a time part.
  q.Param("pEntrada", financeiro::DataSemHora(conta.FieldByName("entrada")));
  q.Param("pVencimento", financeiro::DataSemHora(conta.FieldByName("vencimento")));
  q.Param("pDataPg", data);
  q.Param("pOBS", pages::Apara(m.CamposEnviados.Value("OBS")));
  q.Param("pLkCx1", lancamento);
  q.ExecSQL();
}

// The paid value becomes the fixed expense's value and that of its open payables due after today.
void AtualizaDespesaFixa(TwMain& m, std::int64_t despesa, Currency valor) {
  db::Query& q = m.qryTmp2;
  // Only open payables of this expense due strictly after today get the new value. A payable due
  // today or earlier keeps its own.
  q.SetSQL("update tabcp1 set valor=:pValor where vencimento>:pData and lkcp3=:pDespesa");
  q.Param("pValor", valor);
  q.Param("pData", Date::Today());
  q.Param("pDespesa", despesa);
  q.ExecSQL();
  // Parameters are bound again after SetSQL replaces the statement. The expense records the new
  // value and today as its update date.
  q.SetSQL("update tabcp3 set valor=:pValor, atualizado=:pData where controle=:pDespesa");
  q.Param("pValor", valor);
  q.Param("pData", Date::Today());
  q.Param("pDespesa", despesa);
  q.ExecSQL();
}

// The payable is gone: removed or paid by another user.
void RecusaQuitacao(TwMain& m) {
  // Sends a full page of its own, so callers return right after calling it.
  m.MontaCabecalho("Contas a pagar", true, true);
  m.PaginaHTML.push_back(MensagemVermelha(
      "Esta conta não pode ser quitada, outro usuário pode ter apagado ou a mesma já foi quitada."));
  m.BotaoMenuPrincipal(false, false, true, "");
  m.EnviaPagina();
}

// The amount paid: money, the page refusing one not above zero.
constexpr web::CampoMoeda kValorPago{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda, "Valor inválido."};

// A date that is not one, an amount not above zero or no active box is refused before anything is written.
void PagaConta(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::optional<Date> lida = web::LeData(campos, "DATAPG");
  // Each refusal returns before anything is written.
  if (!lida) return m.RecusaAlerta("Data do pagamento inválida.");
  const Date data = *lida;
  const Currency valor = web::ExigeNumero(campos, kValorPago, m.Decimais);
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(m, campos.Value("LKCX3"), true);
  // A box read as 0 is refused just like an unreadable one. When both the amount and the box fail,
  // the amount's message is the one shown.
  if (valor <= Currency() || !caixa || *caixa == 0) {
    m.RecusaAlerta(valor <= Currency() ? "Valor inválido." : "Caixa inválido.");
    return;
  }
  // The payable row that AbreConta left open in m.qryTmp. Its fields stay readable after the
  // delete below, because the statement runs on a separate query.
  const db::Query& conta = m.qryTmp;
  // The payable's removal comes first: a concurrent payment of it removes nothing and writes nothing else.
  db::Query apaga(m.Conexao, "qryApagaCp1");
  apaga.SetSQL("delete from tabcp1 where controle=:pChave");
  apaga.Param("pChave", conta.FieldByName("controle").AsInt64());
  apaga.ExecSQL();
  // Only the request whose delete removed exactly one row goes on. A second request for the same
  // payable removes nothing and gets the refusal page.
  if (apaga.RowsAffected() != 1) return RecusaQuitacao(m);
  // Read before any write. The debit, the paid copy and the expense update all then rely on
  // m.qryTmp still holding this row.
  const std::int64_t despesa = conta.FieldByName("lkcp3").AsInt64();
  // The debit comes first because the paid row stores the debit entry's key.
  const std::int64_t lancamento = LancaDebito(m, conta, data, valor, *caixa);
  CopiaContaPaga(m, conta, data, valor, lancamento);
  if (despesa > 0) AtualizaDespesaFixa(m, despesa, valor);

  m.MontaCabecalho("Contas a pagar", true, true);
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>A conta foi quitada" +
                         (despesa > 0 ? " e o valor da despesa fixa foi atualizado." : ".") + "</B></FONT></P>");
  // The log names the key as posted in QUITAR.
  m.GravaLog(m.Validador, "Quitou conta a pagar " + campos.Value("QUITAR") +
                              (despesa > 0 ? " - O valor da despesa fixa foi atualizado." : "."));
  BotoesVoltarListagem(m);
  m.EnviaPagina();
}

void Pagamento(TwMain& m) {
  // Opens the payable before deciding anything. A key that is missing, unreadable or no longer
  // open gets the refusal page on both the form request and the payment request.
  if (!AbreConta(m, m.CamposEnviados.Value("QUITAR"))) return RecusaQuitacao(m);
  if (!m.CamposEnviados.Value("DATAPG").empty()) return PagaConta(m);
  m.MontaCabecalho("Contas a pagar", true, true);
  FormPagamento(m, m.qryTmp);
  m.EnviaPagina();
}

// --- New payable ----------------------------------------------------------------------------------------

void FormNovaConta(TwMain& m) {
  auto& p = m.PaginaHTML;
  m.JSMascaraData(true, 0, "1995");
  p.push_back(std::string(pages::kAbreScript) + "function ValidaCP(form){");
  m.JSCampoObrigatorio("VENCIMENTO", "Informe a data do vencimento", true);
  m.JSCampoObrigatorio("ORIGEM", "Informe a origem", false);
  m.JSCampoObrigatorio("VALOR", "Informe o valor", false);
  p.push_back("desabilitar(form);return true;}" + std::string(pages::kFechaScript));
  auto campo = [&](const char* nome, int tamanho, const std::string& extra = {}) {
    return financeiro::CampoTexto(m, nome, tamanho, "", extra);
  };
  // The hidden GRAVAR "1" is how the next post to "/ContaspInc" is told apart from the first
  // request for the form.
  p.push_back(m.AbreFormulario("CPINC", "/ContaspInc", "return ValidaCP(this)") + m.CampoValidador +
              pages::CampoOculto("GRAVAR", "1") + std::string(pages::kTabelaJusta));
  // The supplier and account lists preselect "*", while the box list below preselects the box with
  // key 1.
  p.push_back(LinhaCampo("Fornecedor", m.MontaSelect("select controle, empresa from tabfor order by empresa", "controle",
                                                     "empresa", "LKFOR", "*", false, false)));
  p.push_back(LinhaCampo("Vencimento", campo("VENCIMENTO", 10, " id=date onkeyUp=\"addDashes(0,event)\"") +
                                           std::string(pages::kFonte2) + " (formato DD/MM/AAAA)</FONT>"));
  p.push_back(LinhaCampo("Origem", campo("ORIGEM", 30)));
  p.push_back(LinhaCampo("Valor", campo("VALOR", 20, " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  p.push_back(LinhaCampo("Num. doc.", campo("NUMDOC", 20)));
  p.push_back(LinhaCampo("Local de pag.", campo("LOCAL", 20)));
  p.push_back(LinhaCampo("Observações:", financeiro::CampoObs("")));
  p.push_back("<TR><TD COLSPAN=\"2\">" + std::string(pages::kFonte2) + "<B>Lançamento no caixa</B></FONT></TD></TR>");
  p.push_back(LinhaCampo("Conta", m.MontaSelect("select * from tabcx2 where operacao='D' order by descricao", "Controle",
                                                "Descricao", "LKCX2", "*", false, false)));
  p.push_back(LinhaCampo("Caixa", m.MontaSelect("select * from tabcx3 order by descricao", "Controle", "Descricao",
                                                "LKCX3", "1", false, false)));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Gravar\" CLASS=btPadrao></FORM>");
  m.BotaoMenuPrincipal(false, true, true, "");
  m.JSFocar("CPINC", "VENCIMENTO", true, true, false);
}

// A new payable as posted: the supplier, the debit account and the box are the form's lists, none chosen is 0.
struct NovaConta {
  std::optional<Date> vencimento;
  std::optional<Currency> valor;
  std::optional<std::int64_t> fornecedor, conta, caixa;
};

// Choosing no supplier or account gives 0 through SeAusente. The two optional fields stay empty
// only when a posted choice is not a usable row; the account must be a debit account (operacao
// 'D').
NovaConta LeNovaConta(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  return {.vencimento = web::LeData(campos, "VENCIMENTO"),
          .valor = web::LeNumero(campos, kValorPago, m.Decimais),
          .fornecedor = pages::LeRegistro(m.Conexao, campos, "LKFOR", "tabfor").SeAusente(0),
          .conta = pages::LeRegistro(m.Conexao, campos, "LKCX2", "tabcx2", "operacao='D'").SeAusente(0),
          .caixa = financeiro::CaixaPostado(m, campos.Value("LKCX3"), false)};
}

// The refusal of a new payable, the last failing check's; empty when it may be written.
std::string RecusaNovaConta(const NovaConta& c) {
  // The checks overwrite one another, so the message that is returned belongs to the last check
  // that fails. For example, an invalid supplier together with a zero value gives "Valor
  // inválido.".
  std::string mensagem;
  if (!c.fornecedor) mensagem = "Fornecedor inválido.";
  if (!c.conta) mensagem = "Conta inválida.";
  if (!c.caixa) mensagem = "Caixa inválido.";
  if (!c.vencimento) mensagem = "Data de vencimento inválida.";
  if (!c.valor || *c.valor <= Currency()) mensagem = "Valor inválido.";
  // Example: with kDiasVencidos at 30, a due date more than 30 days before today is refused and
  // the message shows that limit date. The due date is only read when no earlier message was set,
  // which means it is known to hold a date at that point.
  const Date limite = Date::Today().AddDays(-kDiasVencidos);
  if (mensagem.empty() && *c.vencimento < limite)
    mensagem = "Não é possível incluir contas a pagar com vencimento anterior a " + limite.ToBrazilian();
  return mensagem;
}

void GravaNovaConta(TwMain& m, const NovaConta& c) {
  const web::FieldList& campos = m.CamposEnviados;
  // AcaoAtual names this step while the insert runs and is cleared once it returns.
  m.AcaoAtual = "Inserindo dados em TabCp1";
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabcp1(entrada,origem,valor,lkfornec,lkconta,lkcaixa,numdoc,vencimento,local,obs,tagfor) "
      "values(:pData,:pOrigem,:pValor,:pLkFor,:pLkCx2,:pLkCx3,:pNumDoc,:pVenc,:pLocal,:pOBS,:pTagFor)");
  q.Param("pData", Date::Today());
  q.Param("pOrigem", campos.Value("ORIGEM"));
  q.Param("pValor", *c.valor);
  q.Param("pLkFor", *c.fornecedor);
  q.Param("pLkCx2", *c.conta);
  q.Param("pLkCx3", *c.caixa);
  q.Param("pNumDoc", campos.Value("NUMDOC"));
  q.Param("pVenc", *c.vencimento);
  q.Param("pLocal", campos.Value("LOCAL"));
  q.Param("pOBS", pages::Apara(campos.Value("OBS")));
  // tagfor is 1 when a supplier was chosen and 0 when none was.
  q.Param("pTagFor", std::int64_t{*c.fornecedor > 0 ? 1 : 0});
  q.ExecSQL();
  m.AcaoAtual.clear();
}

}  // namespace

void TwMain::wMainactContaspAction() {
  // Nothing is built unless the period check passes. A posted QUITAR is routed to the payment
  // handling before the header, because every payment path builds and sends its own page.
  if (!PeriodoLegivel()) return;
  if (!CamposEnviados.Value("QUITAR").empty()) return Pagamento(*this);
  MontaCabecalho("Contas a pagar", true, true);
  const std::string inicial = CamposEnviados.Value("DATAINICIAL"), final = CamposEnviados.Value("DATAFINAL");
  // Both dates must be present to list. With either one missing, the period form is shown instead.
  if (inicial.empty() || final.empty())
    FormPeriodoContas(*this);
  else
    ListaContas(*this, pages::LeData(inicial), pages::LeData(final));
  EnviaPagina();
}

void TwMain::wMainactContaspIncAction() {
  // Without GRAVAR "1", the request only shows the empty form. Reading and checking the posted
  // fields happen only on the form's own post.
  if (CamposEnviados.Value("GRAVAR") != "1") {
    MontaCabecalho("Inclusão de conta a pagar", true, false);
    FormNovaConta(*this);
    EnviaPagina();
    return;
  }
  const NovaConta conta = LeNovaConta(*this);
  // A refused payable writes nothing. Otherwise the row is inserted and the confirmation page
  // offers a way back to the payables listing.
  if (const std::string recusa = RecusaNovaConta(conta); !recusa.empty()) return Recusa(recusa);
  GravaNovaConta(*this, conta);
  MontaCabecalho("Inclusão de conta a pagar", true, false);
  PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteSucesso) +
                       "<B>O lançamento foi gravado.</B></FONT></P>");
  PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  BotaoFormulario("CONTASP", "Contas a pagar", "Contasp", true, false);
  BotaoMenuPrincipal(true, true, true, "");
  PaginaHTML.push_back("</TR></table>");
  GravaLog(Validador, "Incluiu conta a pagar");
  EnviaPagina();
}

}  // namespace tarvex
