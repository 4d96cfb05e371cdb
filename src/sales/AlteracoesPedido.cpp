// Changes to a sales order from its page: the invoice number, the order's data (customer, freight, salesperson,
// notes, cancellation) and appended notes.
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"
#include "sales/Pedido.h"
#include "sales/Venda.h"

namespace tarvex::vendas {
namespace {

using pages::CampoOculto;
using pages::EscapaAtributo;
using pages::EscapaHTML;

constexpr std::string_view kSomenteIncluir = "Seu nível de acesso não permite alterar, somente incluir.";
// Service invoices of vendor mode are numbered above this.
constexpr std::int64_t kInicioNFSe = 18420;

std::string LinhaForm(std::string_view rotulo, const std::string& campo) {
  return "<TR>" + std::string(pages::kCelulaFonte2) + std::string(rotulo) + "</FONT></TD><TD>" + campo + "</TD></TR>";
}

// A posted invoice number: 0 when empty, none when it is not a whole number.
std::optional<std::int64_t> NumeroPostado(const TwMain& m, const char* campo) {
  const std::string texto(platform::Trim(m.CamposEnviados.Value(campo)));
  if (texto.empty()) return 0;
  return LeChave(texto);
}

// The highest service-invoice number, compared as a number.
std::int64_t UltimaNFSe(TwMain& m) {
  db::Query q(m.Conexao, "qryUltimaNFSe");
  q.SetSQL("select nfe from tabest3a where nfe>:pInicio");
  q.Param("pInicio", kInicioNFSe);
  std::int64_t maior = 0;
  for (q.Open(); !q.Eof(); q.Next()) maior = std::max(maior, InteiroOuZero(q.FieldByName("nfe")));
  return maior;
}

void FormNota(TwMain& m, const db::Query& nota, std::int64_t numero) {
  const std::string n = std::to_string(numero);
  m.MontaCabecalho("Incluir nº de nota", true, false);
  if (m.ModoFabricante) m.JSMascaraData(true, 1, "1995");
  auto& p = m.PaginaHTML;
  p.push_back(std::string(pages::kFonte2) + "<B>Nº do pedido: " + n + "</B><P>" + std::string(pages::kTabelaEspacada));
  p.push_back(m.AbreFormulario("NOTA", "/MostraSaidaEstoque", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLEVENDA", n) + CampoOculto("ORIGEM", "INCNOTA") + CampoOculto("ACAO", "GRAVAR"));
  const std::string numeros = "SIZE=6 MAXLENGTH=10 onKeyPress=\"return SomenteNumeros(event,3);\"";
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
  p.push_back("</table><P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) +
              "</FORM></TD>");
  p.push_back(m.FormBotao({"NOTA", "/MostraSaidaEstoque", CampoOculto("CONTROLEVENDA", n), "Ver pedido"}));
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

// The refusal of the posted numbers, checked in order; nothing when they may be recorded.
std::optional<std::string> RecusaNota(TwMain& m, const db::Query& nota, std::int64_t numero, std::int64_t novaNota,
                                      std::int64_t novaNfe, const std::string& serie) {
  const std::int64_t notaGravada = InteiroOuZero(nota.FieldByName("nota"));
  const std::int64_t nfeGravada = InteiroOuZero(nota.FieldByName("nfe"));
  const std::string serieGravada(platform::Trim(nota.FieldByName("serie").AsString()));
  if (m.NivelUsuario == 1 &&
      ((notaGravada > 0 && novaNota != notaGravada) || (!serieGravada.empty() && serie != serieGravada)))
    return std::string(kSomenteIncluir);
  if (m.ModoFabricante && novaNfe >= 1) {
    if (m.NivelUsuario == 1 && nfeGravada >= 1 && novaNfe != nfeGravada) return std::string(kSomenteIncluir);
    if (novaNfe != nfeGravada && novaNfe != UltimaNFSe(m) + 1) return "Nº da NFS-e fora da sequencia!";
  }
  if (novaNota > 0 || !serie.empty()) {
    db::Query q(m.Conexao, "qryNotaUsada");
    q.SetSQL("select controle from tabest3a where (nota=:pNota) and (serie=:pSerie) and (controle<>:pPedido)");
    q.Param("pNota", novaNota);
    q.Param("pSerie", serie);
    q.Param("pPedido", numero);
    q.Open();
    if (!q.IsEmpty()) return "Nº de nota já utilizado no pedido " + q.FieldByName("controle").AsString();
  }
  return std::nullopt;
}

}  // namespace

bool NumeroNota(TwMain& m, std::int64_t numero) {
  db::Query nota(m.Conexao, "qryNota");
  nota.SetSQL("select nota, serie, nfe, datanota from tabest3a where controle=:pPedido");
  nota.Param("pPedido", numero);
  nota.Open();
  if (nota.IsEmpty()) return true;  // the order page answers that there is no such order
  if (m.CamposEnviados.Value("ACAO").empty()) {
    FormNota(m, nota, numero);
    return false;
  }
  const std::optional<std::int64_t> novaNota = NumeroPostado(m, "NOTA");
  const std::optional<std::int64_t> novaNfe = m.ModoFabricante ? NumeroPostado(m, "NFE") : std::optional<std::int64_t>(0);
  if (!novaNota || !novaNfe) {
    m.RecusaAlerta("Nº de nota inválido!");
    return false;
  }
  const std::string serie(platform::Trim(m.CamposEnviados.Value("SERIE")));
  const std::string textoData(platform::Trim(m.CamposEnviados.Value("DATAEMISSAO")));
  std::optional<Date> emissao;
  if (m.ModoFabricante && !textoData.empty()) {
    try {
      emissao = pages::LeData(textoData);
    } catch (const std::invalid_argument&) {
      m.RecusaAlerta("Data de emissão da nota inválida!");
      return false;
    }
  }
  if (const auto recusa = RecusaNota(m, nota, numero, *novaNota, *novaNfe, serie)) {
    m.RecusaAlerta(*recusa);
    return false;
  }
  db::Query grava(m.Conexao, "qryGravaNota");
  grava.SetSQL(std::string("update tabest3a set nota=:pNota, serie=:pSerie") +
               (m.ModoFabricante ? ", nfe=:pNfe" : "") + (emissao ? ", datanota=:pDataNota" : "") +
               " where controle=:pPedido");
  grava.Param("pNota", *novaNota);
  grava.Param("pSerie", serie);
  if (m.ModoFabricante) grava.Param("pNfe", *novaNfe);
  if (emissao) grava.Param("pDataNota", DateTime{*emissao, Time{}});
  grava.Param("pPedido", numero);
  grava.ExecSQL();
  if (grava.RowsAffected() == 1) {
    m.MensagemAlerta = "Alterações gravadas no pedido " + std::to_string(numero);
    m.GravaLog(m.Validador, m.MensagemAlerta);
  } else {
    m.MensagemAlerta = "Os dados não foram gravados corretamente! Nº de registros alterados: " +
                       std::to_string(grava.RowsAffected());
  }
  return true;
}

void FormEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem) {
  const std::string n = std::to_string(numero);
  auto& p = m.PaginaHTML;
  p.push_back("</table>" + std::string(pages::kFonte2) + "<P>" + std::string(pages::kTabelaEspacada));
  p.push_back(m.AbreFormulario("ALTDADOS", "/MostraSaidaEstoque", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("CONTROLEVENDA", n) + CampoOculto("ORIGEM", origem) + CampoOculto("ACAO", "GRAVAR"));
  const std::string obs = EscapaHTML(pedido.FieldByName("obs").AsString());
  if (origem == "INCLUIROBS") {
    p.push_back(LinhaForm("Observações", "<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80></TEXTAREA>"));
  } else {
    p.push_back(LinhaForm("Código do cliente",
                          m.InputTexto + "NAME=\"CODCLI\" SIZE=10 MAXLENGTH=8 VALUE=\"" +
                              EscapaAtributo(platform::Trim(pedido.FieldByName("codcli").AsString())) + "\">" +
                              std::string(pages::kFonte1) +
                              " (Alterar este campo somente se quiser mudar o cliente)</FONT>"));
    const Currency frete = pedido.FieldByName("valorfrete").AsCurrency();
    p.push_back(LinhaForm("Valor do frete", m.InputTexto +
                                                "NAME=\"VALORFRETE\" SIZE=10 MAXLENGTH=20 onKeyPress=\"return "
                                                "SomenteNumeros(event,1);\" VALUE=\"" +
                                                (frete > Currency{} ? pages::FormataNumero(frete, m.Decimais) : "") +
                                                "\">"));
    const std::int64_t vendedor = InteiroOuZero(pedido.FieldByName("lkvendedor"));
    p.push_back(LinhaForm("Vendedor", m.MontaSelect("select * from tabvend order by nome", "Controle", "Nome",
                                                    "LKVENDEDOR", vendedor > 0 ? std::to_string(vendedor) : "",
                                                    false, false)));
    p.push_back(LinhaForm("Observações", "<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80>" + obs + "</TEXTAREA>"));
    if (m.ModoFabricante && m.NivelUsuario == 3 && !pedido.FieldByName("cancelada").AsBoolean())
      p.push_back(LinhaForm("", "<INPUT TYPE=\"CHECKBOX\" NAME=\"CANCELARVENDA\">" + std::string(pages::kFonte2) +
                                    "Cancelar venda</FONT>"));
  }
  p.push_back("</table><P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" + std::string(pages::kBotaoGravar) +
              "</TD></form>");
  m.BotaoVoltar(false);
  m.BotaoMenuPrincipal(true, true, false, "");
  p.push_back("</TR></table>");
  m.EnviaPagina();
}

void GravaEdicao(TwMain& m, const db::Query& pedido, std::int64_t numero, const std::string& origem) {
  const std::string n = std::to_string(numero);
  const std::string obsPostada(platform::Trim(m.CamposEnviados.Value("OBS")));
  db::Query grava(m.Conexao, "qryGravaPedido");
  if (origem == "INCLUIROBS") {
    const std::string atual(platform::Trim(pedido.FieldByName("obs").AsString()));
    grava.SetSQL("update tabest3a set obs=:pOBS where controle=:pPedido");
    grava.Param("pOBS", atual.empty() ? obsPostada : atual + "\r\n\r\n" + obsPostada);
    grava.Param("pPedido", numero);
    grava.ExecSQL();
    if (grava.RowsAffected() != 1) return;
    m.MensagemAlerta = "As observações foram gravadas.";
    m.GravaLog(m.Validador, "Incluído texto da OBS no pedido " + n);
    return;
  }
  const std::int64_t clienteAtual = InteiroOuZero(pedido.FieldByName("lkcliente"));
  std::int64_t cliente = clienteAtual;
  const std::string codigo(platform::Trim(m.CamposEnviados.Value("CODCLI")));
  if (codigo.empty()) {
    cliente = 0;
  } else if (platform::UpperCase(codigo) != platform::UpperCase(platform::Trim(pedido.FieldByName("codcli").AsString()))) {
    db::Query q(m.Conexao, "qryNovoCliente");
    q.SetSQL("select controle from tabcli where upper(codigo)=:pCodCli");
    q.Param("pCodCli", platform::UpperCase(codigo));
    q.Open();
    if (q.RecordCount() == 1) cliente = q.FieldByName("controle").AsInt64();
  }
  const std::string frete(platform::Trim(m.CamposEnviados.Value("VALORFRETE")));
  const std::string vendedor(platform::Trim(m.CamposEnviados.Value("LKVENDEDOR")));
  const bool cancela = platform::UpperCase(m.CamposEnviados.Value("CANCELARVENDA")) == "ON" && m.ModoFabricante &&
                       m.NivelUsuario == 3 && !pedido.FieldByName("cancelada").AsBoolean();
  grava.SetSQL(std::string("update tabest3a set valorfrete=:pValFrete, lkvendedor=:pLkVend, lkcliente=:pLkCli, "
                           "obs=:pOBS") +
               (cancela ? ", cancelada=1" : "") + " where controle=:pPedido");
  grava.Param("pValFrete", frete.empty() ? Currency{} : pages::LeMoeda(frete));
  grava.Param("pLkVend", vendedor.empty() ? 0 : pages::LeInteiro(vendedor));
  grava.Param("pLkCli", cliente);
  grava.Param("pOBS", obsPostada);
  grava.Param("pPedido", numero);
  grava.ExecSQL();
  if (grava.RowsAffected() != 1) return;
  m.MensagemAlerta = std::string("As alterações foram gravadas.") + (cliente == clienteAtual ? " O cliente não foi alterado." : "");
  m.GravaLog(m.Validador, "Alterou dados do pedido " + n);
  if (cliente == clienteAtual) return;
  std::vector<std::string> tabelas{"tabcr1", "tabcr2"};
  const std::int64_t receb = InteiroOuZero(pedido.FieldByName("lkreceb"));
  if (receb > 0 && receb == m.Venda.RecCheque) tabelas.push_back("tabchq1");
  for (const std::string& tabela : tabelas) {
    db::Query move(m.Conexao, "qryMoveCliente");
    move.SetSQL("update " + tabela + " set lkcliente=:pLkCli where lkest3a=:pPedido");
    move.Param("pLkCli", cliente);
    move.Param("pPedido", numero);
    move.ExecSQL();
  }
}

}  // namespace tarvex::vendas
