// Settlement of an open receivable instalment ("/QuitarCR"): in full (the row moves to TABCR2 under its key)
// or in part (a TABCR3 payment and a lower amount due), each posted as a credit entry to a cash box.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/TwMain.h"
#include "finance/Financeiro.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/Scripts.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using financeiro::LinhaCampo;
using financeiro::Moeda;

constexpr const char* kTitulo = "Quitar contas a receber";
constexpr const char* kDireitoDispensarJuros = "CrDispJuros";
constexpr std::size_t kMaxDocumento = 10;  // characters of a cash entry's document
constexpr int kCampoData = 1;  // the page's one date mask
constexpr const char* kSemCaixa = "Informe o caixa em que o recebimento será lançado.";

// Columns a settled row copies unchanged from the open one (the dates without a time part); the collection
// columns only for a remitted slip.
constexpr std::string_view kColunasCopiadas[] = {"numdoc", "devedor", "lkcliente", "tagcliente", "valor",
                                                 "origem", "tipocobra", "parcela", "local",  "lkest3a",
                                                 "juros",  "lkbanco",  "lkcr4"};
constexpr std::string_view kDatasCopiadas[] = {"data", "vencimento"};
constexpr std::string_view kColunasCobranca[] = {"CobDataRem", "CobDataReg", "CobStatus", "CobStatusDH"};

bool Marcado(const TwMain& m, const char* campo) {
  return platform::UpperCase(m.CamposEnviados.Value(campo)) == "ON";
}


// Only supervisors and the vendor's team choose the payment date; anyone else pays today.
bool EscolheData(const TwMain& m) { return m.NivelUsuario > 1 || m.EquipeFabricante; }

// The refusal of a posted payment date; empty when it is a date not after today.
std::string RecusaData(const std::string& texto) {
  const std::optional<Date> data = web::LeData(texto);
  if (!data) return "Data do pagamento inválida.";
  if (Date::Today() < *data) return "A data do pagamento não pode ser maior que a data de hoje.";
  return {};
}

// The interest may be waived by a user with the right, for a late instalment that bears interest.
bool PodeDispensarJuros(TwMain& m, const db::Query& conta) {
  const db::Field vencimento = conta.FieldByName("Vencimento");
  return m.TemDireito(kDireitoDispensarJuros) && conta.FieldByName("Juros").AsFloat() > 0 && !vencimento.IsNull() &&
         vencimento.AsDate() < Date::Today();
}
bool PodeDescontarTaxa(const db::Query& conta) { return conta.FieldByName("Taxa").AsCurrency() > Currency(); }

// The fine of a slip the bank registered without one: in vendor mode, the bank's fine.
Currency VerificaMulta(TwMain& m, const db::Query& conta) {
  m.AcaoAtual = "Verificando multa";
  Currency multa;
  if (m.ModoFabricante && !conta.FieldByName("CobDataReg").IsNull() &&
      conta.FieldByName("CobRegMulta").AsCurrency() == Currency()) {
    db::Query banco(m.Conexao, "qryMultaBanco");
    banco.SetSQL("select cobregmulta from tabbanco where controle=:pBanco");
    banco.Param("pBanco", conta.FieldByName("lkbanco").AsInt64());
    banco.Open();
    if (!banco.IsEmpty()) multa = banco.Fields(0).AsCurrency();
  }
  if (multa > Currency()) m.MensagemAlerta = "Foi adicionada multa de " + Moeda(m, multa);
  m.AcaoAtual.clear();
  return multa;
}

// --- Form -----------------------------------------------------------------------------------------------

// The amounts the form offers on the payment date, with and without each waiver: the valuation of the
// settle step and the fine, so that paying an amount shown settles in full.
struct ValoresQuitacao {
  Currency comTaxaComJuros, semTaxaSemJuros, semJurosComTaxa, semTaxaComJuros;
};

ValoresQuitacao Valores(TwMain& m, const db::Query& conta, Date data, Currency total, Currency multa) {
  auto valor = [&](bool semJuros, bool semTaxa) {
    return m.ValorAtualizado(conta, m.qryTmp3, nullptr, data, semJuros, semTaxa) + multa;
  };
  return {total, valor(true, true), valor(true, false), valor(false, true)};
}

// The script that refills VALOR from the four amounts when a waiver box is clicked.
std::string ScriptTaxaJuros(const ValoresQuitacao& v, bool comJuros, bool comTaxa) {
  auto texto = [](Currency valor) { return "\"" + pages::FormataNumero(valor, 2) + "\""; };
  std::string s = std::string(pages::kAbreScript) + "function MudaTaxaJuros(form){" +
                  "var valorComTaxaComJuros=" + texto(v.comTaxaComJuros) + ";var valorSemTaxaSemJuros=" +
                  texto(v.semTaxaSemJuros) + ";var valorSemJurosComTaxa=" + texto(v.semJurosComTaxa) +
                  ";var valorSemTaxaComJuros=" + texto(v.semTaxaComJuros) + ";";
  if (comJuros && comTaxa)
    s += "var j=form.DISPJUR.checked,t=form.DESCTX.checked;form.VALOR.value=j&&t?valorSemTaxaSemJuros:"
         "(!j&&!t?valorComTaxaComJuros:(j?valorSemJurosComTaxa:valorSemTaxaComJuros));";
  else if (comJuros)
    s += "form.VALOR.value=form.DISPJUR.checked?valorSemTaxaSemJuros:valorSemTaxaComJuros;";
  else if (comTaxa)
    s += "form.VALOR.value=form.DESCTX.checked?valorSemTaxaSemJuros:valorSemJurosComTaxa;";
  return s + "}" + std::string(pages::kFechaScript);
}

std::string CaixaMarcacao(const char* nome, const std::string& rotulo) {
  return "<TR><TD COLSPAN=\"2\">" + std::string(pages::kFonte2) + "<INPUT TYPE=\"CHECKBOX\" NAME=\"" + nome +
         "\" onClick=\"MudaTaxaJuros(this.form)\">" + rotulo + "</FONT></TD></TR>";
}

std::string CampoDataPagamento(TwMain& m, Date data) {
  if (!EscolheData(m))
    return pages::EscapaHTML(Date::Today().ToBrazilian()) + pages::CampoOculto("DATAPG", Date::Today().ToBrazilian());
  return financeiro::CampoTexto(m, "DATAPG", 10, data.ToBrazilian(),
                                pages::MascaraDataCampo(kCampoData, "this.form.ATUALIZAR.disabled=false")) +
         " <INPUT TYPE=\"button\" NAME=\"ATUALIZAR\" VALUE=\"Atualizar\" CLASS=btPequeno DISABLED "
         "onClick=\"this.form.VALOR.value='';desabilitar(this.form);this.form.submit()\">";
}

void FormQuitacao(TwMain& m) {
  auto& p = m.PaginaHTML;
  Date data = Date::Today();
  if (const std::string posted = m.CamposEnviados.Value("DATAPG"); EscolheData(m) && !posted.empty()) {
    if (const std::string recusa = RecusaData(posted); recusa.empty())
      data = pages::LeData(posted);
    else
      m.JSAlerta(recusa, true);
  }
  db::Query conta(m.Conexao, "qryParcela");
  if (!financeiro::AbreParcela(conta, m.CamposEnviados.Value("CONTROLECR1"))) {
    p.push_back(std::string(pages::kFonteVermelha5) + "Não existem registros para quitar." + std::string(pages::kVoltar));
    return;
  }
  // Only today's amount due is stored: a value of another day would stand for today's.
  const Currency multa = VerificaMulta(m, conta);
  const Currency total =
      m.ValorAtualizado(conta, m.qryTmp3, data == Date::Today() ? &m.qryTmp2 : nullptr, data, false, false) + multa;
  const bool comJuros = PodeDispensarJuros(m, conta), comTaxa = PodeDescontarTaxa(conta);

  m.JSMascaraData(true, kCampoData, "1995");
  if (comJuros || comTaxa) p.push_back(ScriptTaxaJuros(Valores(m, conta, data, total, multa), comJuros, comTaxa));
  m.SQLCaixasAtivos();
  p.push_back(std::string(pages::kP) + std::string(pages::kFonte2) + "Forneça os dados para quitar:</FONT></P>");
  p.push_back(m.AbreFormulario("QUITARCR", "/QuitarCR", "return desabilitar(this)") + m.CampoValidador +
              pages::CampoOculto("CONTROLECR1", conta.FieldByName("controle").AsString()) +
              std::string(pages::kTabelaJusta));
  p.push_back(LinhaCampo(m.NivelUsuario == 1 ? "Data do pagamento:" : "Data do pagamento", CampoDataPagamento(m, data)));
  p.push_back(LinhaCampo("Valor pago", financeiro::CampoTexto(m, "VALOR", 20, pages::FormataNumero(total, 2),
                                                              " onKeyPress=\"return SomenteNumeros(event,1)\"")));
  p.push_back(LinhaCampo("Lançar no caixa", m.MontaSelect(m.SQLCaixas, "Controle", "Descricao", "LKCX3", "", false, false)));
  p.push_back(LinhaCampo("Conta", m.MontaSelect("select * from tabcx2 where operacao='C' order by descricao", "Controle",
                                                "Descricao", "LKCX2", conta.FieldByName("lkconta").AsString(), false,
                                                false)));
  if (comJuros) p.push_back(CaixaMarcacao("DISPJUR", "Não cobrar juros"));
  if (comTaxa) p.push_back(CaixaMarcacao("DESCTX", "Descontar tarifa de cobrança bancária"));
  p.push_back("</table><INPUT TYPE=\"submit\" VALUE=\"Quitar\" CLASS=btPadrao></FORM>");
  m.BotoesVoltarMenu();
  m.JSFocar("QUITARCR", "VALOR", true, true, true);
}

// --- Settlement -----------------------------------------------------------------------------------------

struct Pagamento {
  Date data;
  Currency valor;
  std::int64_t caixa = 0, contaCaixa = 0;
  Currency multa;
};

// The document of the cash entry: the sale's invoice ("nota-serie") when there is one, else the instalment's.
std::string DocumentoRecebimento(TwMain& m, const db::Query& conta) {
  if (const std::int64_t venda = conta.FieldByName("LkEst3a").AsInt64(); venda > 0) {
    db::Query nota(m.Conexao, "qryNotaVenda");
    nota.SetSQL("select nota, serie from tabest3a where controle=:pVenda");
    nota.Param("pVenda", venda);
    nota.Open();
    if (!nota.IsEmpty() && !nota.FieldByName("nota").AsString().empty()) {
      const std::string serie = nota.FieldByName("serie").AsString();
      return nota.FieldByName("nota").AsString() + (serie.empty() ? "" : "-" + serie);
    }
  }
  return conta.FieldByName("numdoc").AsString();
}

// The credit entry of `valor` in the chosen box, whose balance rises by it; the new entry's key.
std::int64_t LancaRecebimentoCaixa(TwMain& m, const db::Query& conta, const Pagamento& pg, Currency valor) {
  db::Query& q = m.qryInsert;
  q.SetSQL(
      "insert into tabcx1(data,historico,valor,numdoc,operacao,lkconta,lkcaixa,lkuser,lkest3a,datalanc) "
      "values (:pData,:pHist,:pValor,:pNumDoc,'C',:pLkCx2,:pLkCx3,:pLkUser,:pLkEst3a,:pDataHoje)");
  q.Param("pData", pg.data);
  q.Param("pHist", pages::Apara(conta.FieldByName("origem").AsString()));
  q.Param("pValor", valor);
  q.Param("pNumDoc", std::string(platform::Utf8Left(DocumentoRecebimento(m, conta), kMaxDocumento)));
  q.Param("pLkCx2", pg.contaCaixa);
  q.Param("pLkCx3", pg.caixa);
  q.Param("pLkUser", web::LeChave(m.LkUsuario).value_or(0));
  q.Param("pLkEst3a", conta.FieldByName("LkEst3a").AsInt64());
  q.Param("pDataHoje", Date::Today());
  m.AcaoAtual = "Insert em TabCx1";
  const std::int64_t lancamento = q.ExecInsert();
  m.AcaoAtual.clear();
  if (lancamento > 0) m.AtualizaSaldoCaixa(std::to_string(pg.caixa), valor);
  return lancamento;
}

// The fine the payment included: the instalment's own, or the one added to it at settlement.
Currency MultaPaga(const db::Query& conta, const Pagamento& pg) {
  const Currency propria = conta.FieldByName("CobRegMulta").AsCurrency();
  return (propria > Currency() ? propria : Currency()) + pg.multa;
}

// The settled copy of the open row under the same key; true when it was written.
bool GravaContaRecebida(TwMain& m, const db::Query& conta, const Pagamento& pg, Currency totalPago,
                        std::int64_t lancamento) {
  const std::string obs = conta.FieldByName("obs").AsString();
  const std::string notas =
      (obs.empty() ? "" : obs + "\r\r") + m.Relogio().ToBrazilian() + " - Quitado por " + m.NomeUsuario;
  const bool cobranca = !conta.FieldByName("CobDataRem").IsNull();
  std::string colunas = "controle,totalpago,dataquita,obs,lkcx1", valores = ":pcontrole,:ptotalpago,:pdataquita,:pobs,:plkcx1";
  auto adiciona = [&](std::string_view coluna) {
    colunas += "," + std::string(coluna);
    valores += ",:p" + std::string(coluna);
  };
  for (auto coluna : kColunasCopiadas) adiciona(coluna);
  for (auto coluna : kDatasCopiadas) adiciona(coluna);
  adiciona("CobRegMulta");
  if (cobranca) {
    for (auto coluna : kColunasCobranca) adiciona(coluna);
    adiciona("CobBaixar");
  }
  db::Query& q = m.qryTmp4;
  q.SetSQL("insert into tabcr2(" + colunas + ") values(" + valores + ")");
  q.Param("pcontrole", conta.FieldByName("controle").AsInt64());
  q.Param("ptotalpago", totalPago);
  q.Param("pdataquita", pg.data);
  q.Param("pobs", notas);
  q.Param("plkcx1", lancamento);
  for (auto coluna : kColunasCopiadas) q.Param("p" + std::string(coluna), conta.FieldByName(coluna).Raw());
  for (auto coluna : kDatasCopiadas) q.Param("p" + std::string(coluna), financeiro::DataSemHora(conta.FieldByName(coluna)));
  q.Param("pCobRegMulta", MultaPaga(conta, pg));
  if (cobranca) {
    for (auto coluna : kColunasCobranca) q.Param("p" + std::string(coluna), conta.FieldByName(coluna).Raw());
    q.Param("pCobBaixar", std::int64_t{2});
  }
  m.AcaoAtual = q.SQL();
  q.ExecSQL();
  m.AcaoAtual.clear();
  return q.RowsAffected() == 1;
}

bool ApagaContaReceber(TwMain& m, std::int64_t chave) {
  db::Query& q = m.qryTmp4;
  q.SetSQL("delete from tabcr1 where controle=:pChave");
  q.Param("pChave", chave);
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

// A partial payment: the amount due lowered, the payment recorded and posted to the box.
bool QuitaParcial(TwMain& m, const db::Query& conta, const Pagamento& pg, Currency devido) {
  const std::int64_t chave = conta.FieldByName("controle").AsInt64();
  db::Query& q = m.qryTmp4;
  m.AcaoAtual = "Atualizando TabCr1";
  q.SetSQL(std::string("update tabcr1 set totalpago=:pTotalPG, divida=:pDivida") +
           (pg.multa > Currency() ? ", cobregmulta=:pMulta" : "") + " where controle=:pChave");
  q.Param("pTotalPG", conta.FieldByName("totalpago").AsCurrency() + pg.valor);
  q.Param("pDivida", devido - pg.valor);
  if (pg.multa > Currency()) q.Param("pMulta", pg.multa);
  q.Param("pChave", chave);
  q.ExecSQL();
  const bool contaAtualizada = q.RowsAffected() == 1;
  m.AcaoAtual = "Atualizando TabCr3";
  q.SetSQL("insert into tabcr3(data,lkcr,valor) values(:pDataPG,:pChave,:pValorPG)");
  q.Param("pDataPG", pg.data);
  q.Param("pChave", chave);
  q.Param("pValorPG", pg.valor);
  q.ExecSQL();
  const bool pagamentoGravado = q.RowsAffected() == 1;
  m.AcaoAtual.clear();
  return contaAtualizada && pagamentoGravado && LancaRecebimentoCaixa(m, conta, pg, pg.valor) > 0;
}

bool QuitaTotal(TwMain& m, const db::Query& conta, const Pagamento& pg) {
  const std::int64_t lancamento = LancaRecebimentoCaixa(m, conta, pg, pg.valor);
  return lancamento > 0 &&
         GravaContaRecebida(m, conta, pg, conta.FieldByName("totalpago").AsCurrency() + pg.valor, lancamento) &&
         ApagaContaReceber(m, conta.FieldByName("controle").AsInt64());
}

// The refusal of the posted date and amount (an amount's refusal replaces a date's); empty when both hold.
// The amount paid; nothing when it is no amount money holds.
std::optional<Currency> ValorPostado(const TwMain& m) {
  try {
    return web::ExigeNumero(m.CamposEnviados, web::CampoMoeda{"VALOR", "Valor", -web::kMaiorMoeda, web::kMaiorMoeda},
                            m.Decimais);
  } catch (const web::ValorRecusado&) {
    return std::nullopt;
  }
}

std::string RecusaPagamento(const TwMain& m) {
  std::string mensagem = EscolheData(m) ? RecusaData(m.CamposEnviados.Value("DATAPG")) : "";
  const std::string texto = m.CamposEnviados.Value("VALOR");
  const std::optional<Currency> valor = ValorPostado(m);
  if (!valor)
    mensagem = "O valor para pagamento informado (" + texto + ") é inválido.";
  else if (*valor <= Currency())
    mensagem = "O valor para pagamento deve ser maior que zero.";
  return mensagem;
}

void QuitaConta(TwMain& m) {
  const web::FieldList& campos = m.CamposEnviados;
  if (const std::string recusa = RecusaPagamento(m); !recusa.empty()) return m.RecusaNaPagina(recusa);
  const std::optional<std::int64_t> caixa = financeiro::CaixaPostado(m, campos.Value("LKCX3"), true);
  const std::optional<std::int64_t> contaCaixa = financeiro::ContaCreditoPostada(m, campos.Value("LKCX2"));
  if (caixa == 0) return m.RecusaAlerta(kSemCaixa);
  if (!caixa || !contaCaixa) return m.RecusaNaPagina(!caixa ? "Caixa inválido." : "Conta inválida.");
  db::Query conta(m.Conexao, "qryParcela");
  if (!financeiro::AbreParcela(conta, campos.Value("CONTROLECR1"))) {
    m.PaginaHTML.clear();
    m.PaginaErro("Não existem registros para quitar.");
    return;
  }
  Pagamento pg{.data = EscolheData(m) ? pages::LeData(campos.Value("DATAPG")) : Date::Today(),
               .valor = *ValorPostado(m),
               .caixa = *caixa,
               .contaCaixa = *contaCaixa,
               .multa = {}};
  const bool semJuros = Marcado(m, "DISPJUR") && PodeDispensarJuros(m, conta);
  const bool semTaxa = Marcado(m, "DESCTX") && PodeDescontarTaxa(conta);
  // Valued on the payment date itself: the stored amount due may be of another day.
  Currency devido = m.ValorAtualizado(conta, m.qryTmp3, &m.qryTmp2, pg.data, semJuros, semTaxa);
  pg.multa = VerificaMulta(m, conta);
  devido += pg.multa;

  const bool parcial = pages::Arredonda(2, pg.valor) != pages::Arredonda(2, devido) && devido > pg.valor;
  if (!(parcial ? QuitaParcial(m, conta, pg, devido) : QuitaTotal(m, conta, pg))) {
    m.TransacaoRequisicao.Rollback();
    m.PaginaHTML.push_back(std::string(pages::kFonteVermelha3) +
                           (parcial ? "Ocorreu um erro na gravação dos dados." : "Ocorreu um erro ao quitar a conta.") +
                           "</FONT>" + std::string(pages::kVoltar));
    return;
  }
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonte3) + "<B>" +
                         (parcial ? "O pagamento de " + Moeda(m, pg.valor) + " foi registrado." : "A conta foi quitada.") +
                         "</B></FONT></P>");
  m.BotaoMenuPrincipal(false, false, true, "");
}

}  // namespace

void TwMain::wMainactQuitarCRAction() {
  MontaCabecalho(kTitulo, true, true);
  if (CamposEnviados.Value("VALOR").empty())
    FormQuitacao(*this);
  else
    QuitaConta(*this);
  EnviaPagina();
}

}  // namespace tarvex
