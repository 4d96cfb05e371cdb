// Changes to a sales order from its page: the invoice number, the order's data (customer, freight, salesperson,
// notes, cancellation), appended notes and the move of the receivables to a bank's boletos.
#include "core/ZUNINI.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "pages/RotinasBanco.h"
#include "platform/Text.h"
#include "sales/NumeracaoBanco.h"
#include "sales/Pedido.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex::vendas {
namespace {

// The posted numbers of the invoice form and of the order's data.
constexpr web::CampoInteiro kNota{"NOTA", "Nº da nota", 0, web::kMaiorInt, "Nº de nota inválido!"};
// Read only in manufacturer mode (ModoFabricante); it has the same bounds and refusal text as the
// invoice number.
constexpr web::CampoInteiro kNfe{"NFE", "Nº da NF-e", 0, web::kMaiorInt, "Nº de nota inválido!"};
// The bounds run from a default Currency() up to web::kMaiorMoeda; GravaEdicao reads it with the
// configured decimals.
constexpr web::CampoMoeda kFrete{"VALORFRETE", "Frete", Currency(), web::kMaiorMoeda};
// The posted bank key, read through pages::ExigeRegistro in AlteraCobranca; GravaCobranca then
// checks separately that the bank is active.
constexpr pages::CampoRegistro kBanco{"LKBANCO", "Banco", "tabbanco"};

using pages::CampoOculto;
using pages::EscapaAtributo;
using pages::EscapaHTML;

// RecusaNota returns this when a level-1 user posts a number or series that differs from one
// already recorded.
constexpr std::string_view kSomenteIncluir = "Seu nível de acesso não permite alterar, somente incluir.";
// Service invoices of vendor mode are numbered above this.
constexpr std::int64_t kInicioNFSe = 18420;

// Builds one two-cell table row: the label in the small-font cell, then `campo` as ready HTML,
// inserted as given, so callers escape any values inside it.
std::string LinhaForm(std::string_view rotulo, const std::string& campo) {
  return "<TR>" + std::string(pages::kCelulaFonte2) + std::string(rotulo) + "</FONT></TD><TD>" + campo + "</TD></TR>";
}

// The highest service-invoice number, compared as a number.
std::int64_t UltimaNFSe(TwMain& m) {
  // Reads every nfe above kInicioNFSe and keeps the largest in C++, with null or non-numeric
  // values counted as 0 through InteiroOuZero; the result is 0 when no row is above it.
  db::Query q(m.Conexao, "qryUltimaNFSe");
  q.SetSQL("select nfe from tabest3a where nfe>:pInicio");
  q.Param("pInicio", kInicioNFSe);
  std::int64_t maior = 0;
  for (q.Open(); !q.Eof(); q.Next()) maior = std::max(maior, InteiroOuZero(q.FieldByName("nfe")));
  return maior;
}

// Sends the invoice form for order `numero`, filled with the recorded note, series and, in
// manufacturer mode, NFS-e and issue date. Its ACAO=GRAVAR makes the next post reach the save path
// of NumeroNota.
void FormNota(TwMain& m, const db::Query& nota, std::int64_t numero) {
  const std::string n = std::to_string(numero);
  m.MontaCabecalho("Incluir nº de nota", true, false);
  // The date-mask script serves only the DATAEMISSAO field, which appears only in manufacturer
  // mode below.
  if (m.ModoFabricante) m.JSMascaraData(true, 1, "1995");
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kFonte2) + "<B>Nº do pedido: " + n + "</B><P>" + std::string(pages::kTabelaEspacada));
  p.push_back(m.AbreFormulario("NOTA", "/MostraSaidaEstoque", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLEVENDA", n) + CampoOculto("ORIGEM", "INCNOTA") + CampoOculto("ACAO", "GRAVAR"));
  // Attributes shared by the numeric inputs: at most 10 characters, filtered in the browser by
  // SomenteNumeros.
  const std::string numeros = "SIZE=6 MAXLENGTH=10 onKeyPress=\"return SomenteNumeros(event,3);\"";
  // A null or empty recorded number shows as 0 through InteiroOuZero.
  p.push_back(LinhaForm("Nº da nota fiscal", m.InputTexto + "NAME=\"NOTA\" " + numeros + " VALUE=\"" +
                                                 std::to_string(InteiroOuZero(nota.FieldByName("nota"))) + "\">"));
  p.push_back(LinhaForm("Série", m.InputTexto + "NAME=\"SERIE\" SIZE=3 MAXLENGTH=2 VALUE=\"" +
                                     EscapaAtributo(platform::Trim(nota.FieldByName("serie").AsString())) + "\">"));
  if (m.ModoFabricante) {
    p.push_back(LinhaForm("Nº da NFS-e", m.InputTexto + "NAME=\"NFE\" " + numeros + " VALUE=\"" +
                                             std::to_string(InteiroOuZero(nota.FieldByName("nfe"))) + "\">"));
    p.push_back(LinhaForm("Data da emissão",
                          m.InputTexto + "NAME=\"DATAEMISSAO\" id=\"date1\" SIZE=10 MAXLENGTH=10 "
                                         "onKeyUp=\"addDashes1(0,event)\" onKeyPress=\"return SomenteNumeros(event,2);\" "
                                         "VALUE=\"" + nota.FieldByName("datanota").AsString() + "\">"));
  }
  // The save button closes this form; the "Ver pedido" button beside it is a separate form that
  // posts only the order key.
  p.push_back("</table><P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) +
              "</FORM></TD>");
  p.push_back(m.FormBotao({"NOTA", "/MostraSaidaEstoque", CampoOculto("CONTROLEVENDA", n), "Ver pedido"}));
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// The refusal of the posted numbers, checked in order; nothing when they may be recorded.
std::optional<std::string> RecusaNota(TwMain& m, const db::Query& nota, std::int64_t numero, std::int64_t novaNota,
                                      std::int64_t novaNfe, const std::string& serie) {
  // The recorded values are the comparison base. For example, at level 1 with note 120 recorded,
  // posting 121 is refused, but posting 120 again, or any number where 0 was recorded, passes this
  // check.
  const std::int64_t notaGravada = InteiroOuZero(nota.FieldByName("nota"));
  const std::int64_t nfeGravada = InteiroOuZero(nota.FieldByName("nfe"));
  const std::string serieGravada(platform::Trim(nota.FieldByName("serie").AsString()));
  if (m.NivelUsuario == 1 &&
      ((notaGravada > 0 && novaNota != notaGravada) || (!serieGravada.empty() && serie != serieGravada)))
    return std::string(kSomenteIncluir);
  // An NFS-e of 0 (left empty) skips these checks. A changed NFS-e must be exactly one above the
  // highest stored: with 18500 stored, only 18501 passes. Reposting the recorded number always
  // passes.
  if (m.ModoFabricante && novaNfe >= 1) {
    if (m.NivelUsuario == 1 && nfeGravada >= 1 && novaNfe != nfeGravada) return std::string(kSomenteIncluir);
    if (novaNfe != nfeGravada && novaNfe != UltimaNFSe(m) + 1) return "Nº da NFS-e fora da sequencia!";
  }
  // Checks that note plus series is unique across other orders; controle<>:pPedido leaves out the
  // order's own row, so saving the same numbers again passes. The check is skipped when both are
  // empty.
  if (novaNota > 0 || !serie.empty()) {
    db::Query q(m.Conexao, "qryNotaUsada");
    q.SetSQL("select controle from tabest3a where (nota=:pNota) and (serie=:pSerie) and (controle<>:pPedido)");
    q.Param("pNota", novaNota);
    q.Param("pSerie", serie);
    q.Param("pPedido", numero);
    q.Open();
    // Only the first clashing order is named in the refusal.
    if (!q.IsEmpty()) return "Nº de nota já utilizado no pedido " + q.FieldByName("controle").AsString();
  }
  return std::nullopt;
}

// Boletos must fall due at least this many days after today. EscolheBanco uses it to refuse a bank
// change, and GravaCobranca uses it to push near due dates out.
constexpr int kDiasMinimosBoleto = 10;

// The bank choice of the collection change; with boletos already issued, none may fall due within 10 days.
void EscolheBanco(TwMain& m, std::int64_t numero, bool temBoleto) {
  // The order's receivables are opened first because they give both the default bank and the due
  // dates checked below.
  db::Query q(m.Conexao, "qryVencimentos");
  q.SetSQL("select lkbanco, vencimento from tabcr1 where lkest3a=:pPedido");
  q.Param("pPedido", numero);
  q.Open();
  // The default bank comes from the bank configuration, "0" when unset; when boletos already
  // exist, the first receivable's bank replaces it.
  std::string banco = m.ConfigBanco->ReadString("Contas a Receber", "LkBanco", "0");
  if (temBoleto) {
    // Only the first row's bank is taken; the loop below then starts from that same first row.
    if (!q.IsEmpty()) banco = std::to_string(InteiroOuZero(q.FieldByName("lkbanco")));
    const Date limite = Date::Today().AddDays(kDiasMinimosBoleto);
    for (; !q.Eof(); q.Next()) {
      // A receivable without a due date never blocks. One due before today plus 10 days refuses
      // the whole change: due at today+9 refuses, today+10 passes.
      if (q.FieldByName("vencimento").IsNull() || q.FieldByName("vencimento").AsDate() >= limite) continue;
      // A non-empty Response.content is the signal AlteraCobranca checks to stop adding its own
      // buttons.
      m.Response.content = pages::TextoRecusa(
          pages::kFonteVermelha5,
          "Não é possível fazer a alteração do banco pois um ou mais boletos estão com a data de vencimento muito "
          "próxima.</FONT><P>" + std::string(pages::kFonte2) + "<B>A data de vencimento tem que ser no mínimo 10 "
          "dias para frente.");
      return;
    }
  }
  auto& p = m.PaginaHTML;
  // TEMBOLETO is carried to the save step so GravaCobranca keeps the bank-change wording and the
  // warning about discarding old boletos.
  p.push_back(m.AbreFormulario("ALTCOB", "/MostraSaidaEstoque", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLEVENDA", std::to_string(numero)) + CampoOculto("ORIGEM", "ALTCOB") +
              (temBoleto ? CampoOculto("TEMBOLETO", "1") : ""));
  // Only active banks are offered, with `banco` preselected.
  p.push_back(std::string(pages::kTabelaEspacada) +
              LinhaForm("Selecione o banco:", m.MontaSelect("select * from tabbanco where (inativo is null) or "
                                                             "(inativo=0) order by banco",
                                                             "Controle", "Banco", "LKBANCO", banco, false, false)) +
              "</table>");
  p.push_back("<P><BR>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) +
              "</TD></TR></table></form>");
}

// Moves the order's receivables to the bank with its next document numbers; the page reports the count. False,
// with the refusal set, for a bank that is not an active one.
bool GravaCobranca(TwMain& m, std::int64_t numero, std::int64_t lkBanco, bool temBoleto) {
  // The posted bank is checked again here, since the key comes from the form.
  db::Query ativo(m.Conexao, "qryBancoAtivo");
  ativo.SetSQL("select controle from tabbanco where controle=:pBanco and ((inativo is null) or (inativo=0))");
  ativo.Param("pBanco", lkBanco);
  ativo.Open();
  if (ativo.IsEmpty()) {
    m.RecusaAlerta("Banco inexistente ou inativo.");
    return false;
  }
  // NumeracaoBanco gives each moved receivable its document number (Proximo) and payment place
  // (Nome). Grava is called once after the loop, even when no row moved.
  NumeracaoBanco numeracao(m.Conexao, lkBanco);
  double juros = 0;
  // juros starts at 0 and is filled by TextoParaFloat from the "Juros" setting of the bank
  // configuration.
  TextoParaFloat(m.ConfigBanco->ReadString("Contas a Receber", "Juros", "0"), juros);
  // Receivables already remitted to a bank (cobdatarem set) are moved only in manufacturer mode at
  // level 3.
  const bool mudaRegistrados = m.ModoFabricante && m.NivelUsuario == 3;
  const Date hoje = Date::Today(), limite = hoje.AddDays(kDiasMinimosBoleto);
  db::Query q(m.Conexao, "qryReceberBanco");
  q.SetSQL("select controle, lkbanco, numdoc, local, vencimento, obs, cobdatarem from tabcr1 where lkest3a=:pPedido");
  q.Param("pPedido", numero);
  db::Query grava(m.Conexao, "qryGravaBoleto");
  int alterados = 0, total = 0;
  bool registrado = false;
  // `total` counts every receivable and `alterados` only the rewritten ones; their difference
  // triggers the "could not be altered" notice below.
  for (q.Open(); !q.Eof(); q.Next(), ++total) {
    const bool remetido = !q.FieldByName("cobdatarem").IsNull();
    registrado = registrado || remetido;
    // Rows already on the target bank are skipped, and so are remitted rows unless
    // mudaRegistrados. registrado is set before the skip, so a remitted row also shapes the
    // notice's wording.
    if (InteiroOuZero(q.FieldByName("lkbanco")) == lkBanco || (remetido && !mudaRegistrados)) continue;
    // A null due date is never near. A near one moves to today plus 10 days, and its old date is
    // kept in obs.
    const bool proximo = !q.FieldByName("vencimento").IsNull() && q.FieldByName("vencimento").AsDate() < limite;
    std::string obs = q.FieldByName("obs").AsString();
    // The change is appended to any existing notes after a carriage return, recording the previous
    // document number and payment place.
    if (!obs.empty()) obs += "\r";
    obs += std::string(temBoleto ? "Alterado o banco do boleto" : "Alterada a forma de cobrança para boleto") +
           ", dados anteriores:\rNº do documento: " + q.FieldByName("numdoc").AsString() +
           "\rLocal de pagto: " + q.FieldByName("local").AsString();
    if (proximo) obs += "\rVencimento: " + q.FieldByName("vencimento").AsString();
    grava.SetSQL("update tabcr1 set numdoc=:pNumDoc, vencimento=:pVenc, lkbanco=:pLkBanco, local=:pLocal, "
                 "juros=:pJuros, obs=:pOBS where controle=:pControle");
    grava.Param("pNumDoc", numeracao.Proximo());
    // Near dates become `limite`; all other due dates are written back from their current value
    // through db::DataSemHora.
    grava.Param("pVenc", proximo ? db::Value(limite) : db::DataSemHora(q.FieldByName("vencimento")));
    grava.Param("pLkBanco", lkBanco);
    grava.Param("pLocal", numeracao.Nome());
    grava.Param("pJuros", juros);
    grava.Param("pOBS", obs);
    grava.Param("pControle", q.FieldByName("controle").AsInt64());
    grava.ExecSQL();
    ++alterados;
  }
  numeracao.Grava();
  auto& p = m.PaginaHTML;
  std::string resultado;
  if (alterados > 0) {
    resultado = "Total de registros alterados: " + std::to_string(alterados);
    p.push_back("<P>" + std::string(pages::kFonte2) + resultado + "</P>");
    if (temBoleto) p.push_back("<P><B>ATENÇÃO: O cliente deve ser orientado a descartar os boletos anteriores!</B></P>");
  } else {
    resultado = "Nenhum registro foi alterado.";
    p.push_back(std::string(pages::kFonteVermelha3) + "<B>" + resultado + "</B></FONT>");
  }
  m.GravaLog(m.Validador, "Alteração do banco dos boletos do pedido " + std::to_string(numero) + " - " + resultado);
  // For example, 3 receivables with 1 already on this bank give total 3 and alterados 2, so the
  // notice is shown. Its wording mentions registered collection only if some row had cobdatarem.
  if (total > alterados)
    p.push_back(std::string(pages::kFonteVermelha3) + "<B>Um ou mais boletos não puderam ser alterados" +
                (registrado ? " pois estão com cobrança registrada." : ".") + "</B></FONT>");
  p.push_back("<P><BR>" + std::string(pages::kTabelaJusta) + "</table>");
  return true;
}

// The forms that move the order's receivables to boletos, for bank collection and "A prazo" orders when a bank is
// active; with one active bank the change is asked for and recorded at once.
void SecaoCobranca(TwMain& m, const db::Query& pedido, const std::string& n) {
  // Only orders whose payment type Parcelado accepts get these forms, and none are shown when no
  // bank is active.
  if (!Parcelado(m.Venda.Classifica(InteiroOuZero(pedido.FieldByName("lkreceb"))))) return;
  db::Query bancos(m.Conexao, "qryBancosAtivos");
  bancos.SetSQL("select controle from tabbanco where (inativo is null) or (inativo=0)");
  bancos.Open();
  if (bancos.IsEmpty()) return;
  // With exactly one active bank there is nothing to choose, so the form posts that bank's LKBANCO
  // directly after a confirmation.
  const bool umBanco = bancos.RecordCount() == 1;
  const std::string ocultos = m.CampoValidador + CampoOculto("CONTROLEVENDA", n) + CampoOculto("ORIGEM", "ALTCOB");
  // When the page was posted with TEMBOLETO=1 and several banks are active, only the button that
  // changes the boletos' bank is shown.
  if (m.CamposEnviados.Value("TEMBOLETO") == "1" && !umBanco) {
    m.PaginaHTML.push_back(m.FormBotao({"ALTCOB", "/MostraSaidaEstoque", CampoOculto("CONTROLEVENDA", n) +
                                            CampoOculto("ORIGEM", "ALTCOB") + CampoOculto("TEMBOLETO", "1"),
                                        "Alterar boletos"}));
    return;
  }
  // The confirmation script is needed only by the one-bank form, whose onsubmit calls pergunta.
  if (umBanco) m.JSPergunta("Deseja alterar a forma de pagamento deste pedido para BOLETO?", "", true);
  m.PaginaHTML.push_back(
      "<td>" + m.AbreFormulario("ALTCOB", "/MostraSaidaEstoque", umBanco ? "return pergunta(this.btaltcob);" : "") +
      ocultos + (umBanco ? CampoOculto("LKBANCO", bancos.FieldByName("controle").AsString()) : "") +
      "<INPUT TYPE=\"submit\" NAME=\"btaltcob\" VALUE=\"Alterar cobrança\" CLASS=btPadrao " + m.AtributoDica +
      "\"Alterar forma de cobrança para BOLETO\"></FORM></td>");
}

}  // namespace

// Returns true when the caller should go on to show the order page: no such order, or a save whose
// outcome is in MensagemAlerta. Returns false when this call already sent the form or a refusal.
bool NumeroNota(TwMain& m, std::int64_t numero) {
  db::Query nota(m.Conexao, "qryNota");
  nota.SetSQL("select nota, serie, nfe, datanota from tabest3a where controle=:pPedido");
  nota.Param("pPedido", numero);
  nota.Open();
  if (nota.IsEmpty()) return true;  // the order page answers that there is no such order
  // A post without ACAO is the first visit, so the form is shown.
  if (m.CamposEnviados.Value("ACAO").empty()) {
    FormNota(m, nota, numero);
    return false;
  }
  // An invoice number left empty is 0.
  std::optional<std::int64_t> novaNota, novaNfe;
  // A ValorRecusado thrown while reading either number becomes the refusal shown to the user; an
  // empty field is taken as 0.
  try {
    novaNota = web::LeNumero(m.CamposEnviados, kNota).value_or(0);
    novaNfe = m.ModoFabricante ? web::LeNumero(m.CamposEnviados, kNfe).value_or(0) : 0;
  } catch (const web::ValorRecusado& recusa) {
    m.RecusaAlerta(recusa.what());
    return false;
  }
  const std::string serie(platform::Trim(m.CamposEnviados.Value("SERIE")));
  // Outside manufacturer mode this is a default Lido<Date>; datanota is written only when emissao
  // holds a date.
  const web::Lido<Date> emissao = m.ModoFabricante ? web::LeData(m.CamposEnviados, "DATAEMISSAO") : web::Lido<Date>();
  if (emissao.Invalido()) {
    m.RecusaAlerta("Data de emissão da nota inválida!");
    return false;
  }
  if (const auto recusa = RecusaNota(m, nota, numero, *novaNota, *novaNfe, serie)) {
    m.RecusaAlerta(*recusa);
    return false;
  }
  db::Query grava(m.Conexao, "qryGravaNota");
  // nfe and datanota enter the update only when they apply, so other modes never overwrite them.
  grava.SetSQL(std::string("update tabest3a set nota=:pNota, serie=:pSerie") +
               (m.ModoFabricante ? ", nfe=:pNfe" : "") + (emissao ? ", datanota=:pDataNota" : "") +
               " where controle=:pPedido");
  grava.Param("pNota", *novaNota);
  grava.Param("pSerie", serie);
  if (m.ModoFabricante) grava.Param("pNfe", *novaNfe);
  if (emissao) grava.Param("pDataNota", *emissao);
  grava.Param("pPedido", numero);
  grava.ExecSQL();
  // Exactly one row must change; any other count is reported with its number and is not logged.
  if (grava.RowsAffected() == 1) {
    m.MensagemAlerta = "Alterações gravadas no pedido " + std::to_string(numero);
    m.GravaLog(m.Validador, m.MensagemAlerta);
  } else {
    m.MensagemAlerta = "Os dados não foram gravados corretamente! Nº de registros alterados: " +
                       std::to_string(grava.RowsAffected());
  }
  return true;
}

// Sends an order's edit form. Origem INCLUIROBS shows only an empty notes box for text to append;
// any other origem shows the full data form. ORIGEM and ACAO=GRAVAR are posted back so that
// GravaEdicao takes the same branch.
void FormEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem) {
  const std::string n = std::to_string(numero);
  auto& p = m.PaginaHTML;
  p.push_back("</table>" + std::string(pages::kFonte2) + "<P>" + std::string(pages::kTabelaEspacada));
  p.push_back(m.AbreFormulario("ALTDADOS", "/MostraSaidaEstoque", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLEVENDA", n) + CampoOculto("ORIGEM", origem) + CampoOculto("ACAO", "GRAVAR"));
  // Escaped because it becomes the TEXTAREA's element content.
  const std::string obs = EscapaHTML(pedido.FieldByName("obs").AsString());
  if (origem == "INCLUIROBS") {
    p.push_back(LinhaForm("Observações", "<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80></TEXTAREA>"));
  } else {
    p.push_back(LinhaForm("Código do cliente",
                          m.InputTexto + "NAME=\"CODCLI\" SIZE=10 MAXLENGTH=8 VALUE=\"" +
                              EscapaAtributo(platform::Trim(pedido.FieldByName("codcli").AsString())) + "\">" +
                              std::string(pages::kFonte1) +
                              " (Alterar este campo somente se quiser mudar o cliente)</FONT>"));
    // A freight of zero or less shows as an empty field.
    const Currency frete = pedido.FieldByName("valorfrete").AsCurrency();
    p.push_back(LinhaForm("Valor do frete", m.InputTexto +
                                                "NAME=\"VALORFRETE\" SIZE=10 MAXLENGTH=20 onKeyPress=\"return "
                                                "SomenteNumeros(event,1);\" VALUE=\"" +
                                                (frete > Currency{} ? pages::FormataNumero(frete, m.Decimais) : "") +
                                                "\">"));
    // An order without salesperson offers an empty choice, so that saving keeps it without one.
    const std::int64_t vendedor = InteiroOuZero(pedido.FieldByName("lkvendedor"));
    p.push_back(LinhaForm("Vendedor", m.MontaSelect("select * from tabvend order by nome", "Controle", "Nome",
                                                    "LKVENDEDOR", vendedor > 0 ? std::to_string(vendedor) : "*",
                                                    false, false)));
    p.push_back(LinhaForm("Observações", "<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80>" + obs + "</TEXTAREA>"));
    // The cancel box is offered only in manufacturer mode, at level 3, for an order not yet
    // cancelled; GravaEdicao repeats the same test.
    if (m.ModoFabricante && m.NivelUsuario == 3 && !pedido.FieldByName("cancelada").AsBoolean())
      p.push_back(LinhaForm("", "<INPUT TYPE=\"CHECKBOX\" NAME=\"CANCELARVENDA\">" + std::string(pages::kFonte2) +
                                    "Cancelar venda</FONT>"));
  }
  p.push_back("</table><P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) +
              "</TD></form>");
  m.BotaoVoltar(false);
  // The collection forms share the table row with the save and back buttons.
  SecaoCobranca(m, pedido, n);
  m.BotaoMenuPrincipal(true, true, false, "");
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// Saves the form sent by FormEdicao. When the update does not change exactly one row, it returns
// without setting MensagemAlerta or logging.
void GravaEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem) {
  const std::string n = std::to_string(numero);
  const std::string obsPostada(platform::Trim(m.CamposEnviados.Value("OBS")));
  db::Query grava(m.Conexao, "qryGravaPedido");
  if (origem == "INCLUIROBS") {
    const std::string atual(platform::Trim(pedido.FieldByName("obs").AsString()));
    grava.SetSQL("update tabest3a set obs=:pOBS where controle=:pPedido");
    // Appends after a blank line: recorded "A" plus posted "B" gives "A\r\n\r\nB". With nothing
    // recorded, the posted text is stored alone.
    grava.Param("pOBS", atual.empty() ? obsPostada : atual + "\r\n\r\n" + obsPostada);
    grava.Param("pPedido", numero);
    grava.ExecSQL();
    if (grava.RowsAffected() != 1) return;
    m.MensagemAlerta = "As observações foram gravadas.";
    m.GravaLog(m.Validador, "Incluído texto da OBS no pedido " + n);
    return;
  }
  const web::Lido<std::int64_t> vendedor = pages::LeRegistro(m.Conexao, m.CamposEnviados, "LKVENDEDOR", "tabvend");
  // An invalid salesperson refuses the whole save; value_or(0) below stores 0 when none was
  // chosen.
  if (vendedor.Invalido()) return m.RecusaAlerta("Vendedor inválido.");
  const std::int64_t clienteAtual = InteiroOuZero(pedido.FieldByName("lkcliente"));
  std::int64_t cliente = clienteAtual;
  // The customer changes only to another stored one: a code that is empty, absent or of no customer keeps the
  // order's, so that its receivables keep their debtor.
  const std::string codigo(platform::Trim(m.CamposEnviados.Value("CODCLI")));
  // Codes are compared case-insensitively. The lookup must match exactly one customer, otherwise
  // the order keeps its current one.
  if (!codigo.empty() &&
      platform::UpperCase(codigo) != platform::UpperCase(platform::Trim(pedido.FieldByName("codcli").AsString()))) {
    db::Query q(m.Conexao, "qryNovoCliente");
    q.SetSQL("select controle from tabcli where upper(codigo)=:pCodCli");
    q.Param("pCodCli", platform::UpperCase(codigo));
    q.Open();
    if (q.RecordCount() == 1) cliente = q.FieldByName("controle").AsInt64();
  }
  // Same conditions as the checkbox in FormEdicao, checked again because the field is posted; an
  // order already cancelled is left as it is.
  const bool cancela = platform::UpperCase(m.CamposEnviados.Value("CANCELARVENDA")) == "ON" && m.ModoFabricante &&
                       m.NivelUsuario == 3 && !pedido.FieldByName("cancelada").AsBoolean();
  grava.SetSQL(std::string("update tabest3a set valorfrete=:pValFrete, lkvendedor=:pLkVend, lkcliente=:pLkCli, "
                           "obs=:pOBS") +
               (cancela ? ", cancelada=1" : "") + " where controle=:pPedido");
  // An empty freight is stored as zero.
  grava.Param("pValFrete", web::LeNumero(m.CamposEnviados, kFrete, m.Decimais).value_or(Currency{}));
  grava.Param("pLkVend", vendedor.value_or(0));
  grava.Param("pLkCli", cliente);
  // The notes are replaced with the posted text, trimmed.
  grava.Param("pOBS", obsPostada);
  grava.Param("pPedido", numero);
  grava.ExecSQL();
  if (grava.RowsAffected() != 1) return;
  m.MensagemAlerta = std::string("As alterações foram gravadas.") + (cliente == clienteAtual ? " O cliente não foi alterado." : "");
  m.GravaLog(m.Validador, "Alterou dados do pedido " + n);
  // Only a real customer change moves the receivables (tabcr1, tabcr2), plus tabchq1 for cheque
  // orders, to the new customer. These updates run after the order update, and their row counts
  // are not checked.
  if (cliente == clienteAtual) return;
  std::vector<std::string> tabelas{"tabcr1", "tabcr2"};
  if (m.Venda.Classifica(InteiroOuZero(pedido.FieldByName("lkreceb"))) == TipoPagamento::Cheque)
    tabelas.push_back("tabchq1");
  for (const std::string& tabela : tabelas) {
    db::Query move(m.Conexao, "qryMoveCliente");
    move.SetSQL("update " + tabela + " set lkcliente=:pLkCli where lkest3a=:pPedido");
    move.Param("pLkCli", cliente);
    move.Param("pPedido", numero);
    move.ExecSQL();
  }
}

// Works in two steps. Without LKBANCO it shows the bank choice (EscolheBanco); with it,
// GravaCobranca records the move. Both steps end with a button back to the order unless a refusal
// was produced.
void AlteraCobranca(TwMain& m, std::int64_t numero) {
  db::Query pedido(m.Conexao, "qryPedidoCobranca");
  pedido.SetSQL("select lkreceb from tabest3a where controle=:pPedido");
  pedido.Param("pPedido", numero);
  pedido.Open();
  if (pedido.IsEmpty()) {
    m.Response.content = pages::TextoRecusa(pages::kFonteVermelha5, "Registro não localizado no banco de dados.");
    return;
  }
  m.PegaLkReceb();
  // The same Parcelado test as SecaoCobranca, repeated here because the order key arrives as a
  // posted field.
  if (!Parcelado(m.Venda.Classifica(InteiroOuZero(pedido.FieldByName("lkreceb")))))
    return m.RecusaAlerta(pages::kSemAcesso);
  const std::string n = std::to_string(numero);
  const bool temBoleto = m.CamposEnviados.Value("TEMBOLETO") == "1";
  m.MontaCabecalho(temBoleto ? "Alterar banco dos boletos do pedido " + n
                             : "Alterar forma de cobrança do pedido " + n + " para boleto",
                   false, false);
  const std::string banco(platform::Trim(m.CamposEnviados.Value("LKBANCO")));
  if (banco.empty()) {
    EscolheBanco(m, numero, temBoleto);
    // A non-empty Response.content means EscolheBanco refused, so no buttons are added.
    if (!m.Response.content.empty()) return;
  } else {
    // ExigeRegistro reads the bank key through kBanco; a false result from GravaCobranca means its
    // refusal is already set.
    if (!GravaCobranca(m, numero, pages::ExigeRegistro(m.Conexao, m.CamposEnviados, kBanco), temBoleto)) return;
  }
  auto& p = m.PaginaHTML;
  p.push_back(m.AbreFormulario("PEDIDO", "/MostraSaidaEstoque", "") + m.CampoValidador + CampoOculto("CONTROLEVENDA", n) +
              "<INPUT TYPE=\"submit\" VALUE=\"Voltar\" CLASS=btPadrao></form>");
  m.BotaoMenuPrincipal(true, true, false, "");
  m.EnviaPagina();
}

}  // namespace tarvex::vendas
