// Service desk: continuing a call by its number ("/PedeNumAtend", "/ContinuarAtendimento" and its form,
// "/GravarContAtendimento" with the handling time, the continuation count and the e-mail to the contact).
#include <algorithm>

#include "customers/Atendimentos.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Produtor.h"
#include "pages/Rotinas.h"
#include "platform/Rede.h"
#include "platform/Text.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using namespace atendimentos;
using pages::CampoOculto;

// Fills AtendimentoAtual with the call's columns; false when there is no such call.
bool CarregaAtendimento(TwMain& m, std::int64_t numero) {
  // Overwrites only the call's own fields of AtendimentoAtual; the customer fields are left to
  // CarregaCliente.
  db::Query consulta(m.Conexao, "qryAtendimento");
  consulta.SetSQL("select * from TABATND1 where Controle=:pNumero");
  consulta.Param("pNumero", numero);
  consulta.Open();
  if (consulta.IsEmpty()) return false;
  auto texto = [&](const char* coluna) { return consulta.FieldByName(coluna).AsString(); };
  auto& a = m.AtendimentoAtual;
  a.numero = numero;
  a.data = TextoData(consulta.FieldByName("Data"));
  a.hora = TextoHora(consulta.FieldByName("Hora"));
  a.nome = texto("Nome");
  a.telefone = texto("Telefone");
  a.email = texto("Email");
  a.assunto = texto("Assunto");
  a.lkTipo = texto("LkTipo");
  // A negative stored customer reads as 0, the walk-in value that the form and the restriction
  // check test with `> 0`.
  a.cliente = std::max<std::int64_t>(consulta.FieldByName("LkCliente").AsInt64(), 0);
  return true;
}

// Whether the call in AtendimentoAtual may be continued: a call without customer always may; one with a
// customer as its restrictions allow, else the restriction page is the answer. Saving the form repeats the
// check of the form page (`repeticao`).
bool ContinuacaoPermitida(TwMain& m, bool repeticao) {
  // A call whose customer is 0, or whose customer is no longer found by CarregaCliente, passes
  // without any restriction check.
  bool atendBloq = false;
  if (m.AtendimentoAtual.cliente <= 0 || !CarregaCliente(m, m.AtendimentoAtual.cliente, atendBloq)) return true;
  // The continuation page has a smaller blue customer line, a red size-4 alert and no statement
  // button.
  return SemRestricoes(m, atendBloq, Etapa::Continuacao,
                       {"Controle de atendimentos", "<FONT FACE=\"VERDANA\" SIZE=\"3\" COLOR=\"BLUE\">",
                        std::string(pages::kFonteVermelha4), false},
                       repeticao);
}

// The customer to attach to a call without one: the only customer with the typed code.
std::int64_t ClienteDoCodigo(TwMain& m, const std::string& codigo) {
  // Both sides are upper-cased, so the match ignores case. No match or more than one match gives
  // 0, and then no customer is attached.
  db::Query consulta(m.Conexao, "qryClienteCodigo");
  consulta.SetSQL("select controle from tabcli where upper(codigo)=:pCod");
  consulta.Param("pCod", platform::UpperCase(codigo));
  consulta.Open();
  return consulta.RecordCount() == 1 ? consulta.FieldByName("controle").AsInt64() : 0;
}

// What the continuation changes, read from the stored call and the form.
struct Continuacao {
  std::string data;     // the day the call was opened
  std::int64_t anexar;  // the customer to attach, 0 for none
  bool finalizado;
  std::optional<std::int64_t> tipo;  // the kind of call posted, none to keep the stored one
};

// NaoLocalizado means the number did not select exactly one row; NaoGravado means the update
// changed a number of rows other than one.
enum class Resultado { NaoLocalizado, NaoGravado, Gravado };

// Writes the continuation of the call.
Resultado GravaContinuacao(TwMain& m, std::int64_t numero, Continuacao& c) {
  // Reads the stored row first, because the new handling time, the count and the opening day all
  // build on it. It also fills `c` for AvisaContinuacao.
  const web::FieldList& campos = m.CamposEnviados;
  db::Query atual(m.Conexao, "qryContinuacao");
  atual.SetSQL("select * from tabatnd1 where controle=:pNumero");
  atual.Param("pNumero", numero);
  atual.Open();
  if (atual.RecordCount() != 1) return Resultado::NaoLocalizado;
  c.data = TextoData(atual.FieldByName("Data"));
  const long long duracao = SegundosDuracao(atual.FieldByName("Duracao"));
  const int quant = atual.FieldByName("Quant").AsInteger();
  const bool semCliente = atual.FieldByName("LkCliente").AsInt64() <= 0;
  const std::string codigo = campos.Value("CODIGOCLIENTE");
  // Only a user above level 1 is offered the code input.
  c.anexar = semCliente && !codigo.empty() && m.NivelUsuario > 1 ? ClienteDoCodigo(m, codigo) : 0;
  c.finalizado = platform::UpperCase(campos.Value("FINALIZADO")) == "ON";

  // Without any kind of call the form posts none, and the stored kind stays.
  m.qryTmp.SetSQL("update tabatnd1 set nome=:pNome,telefone=:pTel,email=:pEmail,assunto=:pAssunto," +
                  std::string(c.tipo ? "lktipo=:pTipo," : "") + "finalizado=:pFinal,duracao=:pDuracao,quant=:pQuant" +
                  (c.anexar > 0 ? ",lkcliente=:pCliente" : "") + " where controle=:pNumero");
  m.qryTmp.Param("pNome", campos.Value("NOME"));
  m.qryTmp.Param("pTel", campos.Value("TELEFONE"));
  m.qryTmp.Param("pEmail", campos.Value("email"));
  m.qryTmp.Param("pAssunto", pages::Apara(campos.Value("ASSUNTO")));
  if (c.tipo) m.qryTmp.Param("pTipo", *c.tipo);
  m.qryTmp.Param("pFinal", c.finalizado);
  // The session's seconds are added to the stored total. For example, 600 stored seconds plus a
  // form opened at 14:00:00 and saved at 14:03:00 gives 780.
  m.qryTmp.Param("pDuracao", DuracaoArmazenada(SegundosDesde(campos.Value("INICIO"), m.Relogio().time) + duracao));
  // Quant counts the continuations: each successful save raises it by one.
  m.qryTmp.Param("pQuant", std::int64_t{quant} + 1);
  // A customer is attached only to a call that had none, and only when one customer has the typed
  // code.
  if (c.anexar > 0) m.qryTmp.Param("pCliente", c.anexar);
  m.qryTmp.Param("pNumero", numero);
  m.qryTmp.ExecSQL();
  return m.qryTmp.RowsAffected() == 1 ? Resultado::Gravado : Resultado::NaoGravado;
}

// Also skipped in vendor mode. The opening day in `c.data` is filled only by GravaContinuacao, so
// this must run after it.
void AvisaContinuacao(TwMain& m, const std::string& numero, const Continuacao& c) {
  const web::FieldList& campos = m.CamposEnviados;
  const std::string email = campos.Value("email");
  if (email.empty() || !platform::TemInternet() || m.EmailEmpresa.empty() || m.ModoFabricante) return;
  const std::string tipo = LegendaTipo(m, campos.Value("TIPOATENDIMENTO"));
  EnviaEmailAtendimento(m, email, campos.Value("NOME"), numero,
                        {"<P>Em " + c.data + ", você entrou em contato com a empresa " +
                             pages::EscapaHTML(m.NomeEmpresa) + ", e foi atendido para resolver o seguinte assunto: " +
                             pages::EscapaHTML(tipo) + ".</P>",
                         "<P><B>Nº do atendimento: " + numero + "</P>",
                         "<P>Este atendimento foi atualizado.</B> Entre em contato conosco informando este número.</P>"},
                        c.finalizado);
}

}  // namespace

void TwMain::wMainactPedeNumAtendAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Continuar atendimento", true, false);
  // The script requires a numeric NUMATEND before submitting, and the keypress filter lets only
  // digits through.
  JSValidaCampo("NUMATEND", "N", "Informe o nº do atendimento", true, true);
  p.push_back(AbreFormulario("PEDENUMATEND", "/ContinuarAtendimento", "return ValidaNUMATEND(this)"));
  p.push_back(std::string(pages::kTabelaJusta));
  p.push_back(pages::LinhaRotulo("Nº do atendimento:", InputTexto +
                                                           "NAME=\"NUMATEND\" SIZE=\"10\" MAXLENGTH=\"10\" "
                                                           "onKeyPress=\"return SomenteNumeros(event,3);\">"));
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(std::string(pages::kTabelaJusta) + "<TR><td>" + CampoValidador +
              "<INPUT TYPE=\"submit\" VALUE=\"Continuar\" CLASS=btPadrao></FORM></td>");
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  JSFocar("PEDENUMATEND", "NUMATEND", true, true, false);
  EnviaPagina();
}

bool TwMain::NumeroAtendimentoValido() {
  // A missing or unreadable number, or 0, is refused with the back-link page.
  if (web::LeChave(CamposEnviados, "NUMATEND").value_or(0) != 0) return true;
  Response.content = AvisoVoltar("Nº de atendimento inválido !");
  return false;
}

void TwMain::wMainactContinuarAtendimentoAction() {
  // An unreadable number is looked up as 0, which gives the not-found page.
  const std::int64_t numero = web::LeChave(CamposEnviados, "NUMATEND").value_or(0);
  AtendimentoAtual = {};
  if (!CarregaAtendimento(*this, numero)) {
    Response.content = AvisoVoltar("Atendimento " + std::to_string(numero) + " não encontrado.");
    return;
  }
  // `repeticao` is false here: this check's alerts are raised with the form page.
  if (!ContinuacaoPermitida(*this, false)) return;
  Response.content =
      pages::ProduzPagina([this](std::string_view tag) { return pgpContinuarAtendimentoHTMLTag(tag); });
}

// The HTML tag rebuilds the body from AtendimentoAtual. CarregaAtendimento fills it, and so does
// CarregaCliente when the call has a customer.
std::string TwMain::pgpContinuarAtendimentoHTMLTag(std::string_view tag) {
  if (tag == "CABECALHO") return MontaCabecalho("Continuar atendimento");
  if (tag != "HTML") return {};
  auto& p = PaginaHTML;
  const auto& a = AtendimentoAtual;
  const std::string numero = std::to_string(a.numero);
  p.clear();
  JSValidaContato();
  p.push_back(std::string(pages::kFonte2));
  p.push_back(a.cliente > 0 ? "<FONT COLOR=\"BLUE\">Cliente: " + pages::EscapaHTML(a.nomeCliente) + "</FONT><BR>"
                            : std::string("Atendimento a cliente não cadastrado.<BR>"));
  if (!a.tipoCliente.empty())
    p.push_back("<FONT COLOR=\"GREEN\">Tipo de cliente: " + pages::EscapaHTML(a.tipoCliente) + "</FONT><BR>");
  p.push_back("<FONT COLOR=\"RED\">Nº do atendimento: " + numero + " - Data: " + a.data + " - Hora: " + a.hora +
              "</FONT></FONT>");

  // NUMATEND and CONTROLECLIENTE carry the call back to the save action. INICIO starts the time
  // that will be added to the stored handling time.
  p.push_back(AbreFormulario("GRAVARCA", "/GravarContAtendimento", "return Validar(this)") + CampoValidador +
              CampoOculto("NUMATEND", numero) + CampoOculto("CONTROLECLIENTE", std::to_string(a.cliente)) +
              CampoOculto("INICIO", HoraTexto(Relogio().time)));
  p.push_back(std::string(pages::kTabelaEspacada));
  // The code input appears only when the call has no customer and the user is above level 1, the
  // same conditions GravaContinuacao requires before attaching a customer.
  if (a.cliente > 0)
    p.push_back(pages::LinhaRotulo("Código do cliente:", pages::TextoCelula(a.codigo)));
  else if (NivelUsuario > 1)
    p.push_back(pages::LinhaRotulo("Código do cliente:", InputTexto + "NAME=\"CODIGOCLIENTE\" SIZE=\"20\">"));
  // The kind list pre-selects the call's stored kind.
  CamposContato(*this, a.lkTipo);
  p.push_back(std::string(pages::kFimTabela));
  p.push_back("<INPUT TYPE=\"submit\" VALUE=\"Gravar atendimento\" CLASS=btPadrao></FORM>");

  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  if (a.cliente > 0) p.push_back(atendimentos::BotaoDadosCliente(*this, a.cliente));
  if (NivelUsuario > 1) p.push_back(BotaoApagarAtendimento(*this, numero, "TABATND1"));
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  PrazoGravacao(*this, "GRAVARCA", "ASSUNTO");
  JSFocar("0", "ASSUNTO", true, true, false);
  return TextoPagina();
}

// The customer's restrictions are checked again as the form page checked them.
void TwMain::wMainactGravarContAtendimentoAction() {
  const std::string numero = CamposEnviados.Value("NUMATEND");
  // The number is posted text, so it is escaped before it appears in any message.
  const std::string rotulo = pages::EscapaHTML(numero);
  Continuacao continuacao{};
  try {
    AtendimentoAtual = {};
    const web::Lido<std::int64_t> tipo = TipoPostado(*this);
    if (tipo.Invalido()) {
      Response.content = AvisoVoltar(kTipoInvalido);
      return;
    }
    // With no kind posted, `tipo` stays empty and the update keeps the stored kind.
    continuacao.tipo = tipo;
    // When the call cannot be loaded, the check is skipped and GravaContinuacao answers
    // NaoLocalizado.
    if (CarregaAtendimento(*this, web::LeInteiro(numero).value_or(0)) && !ContinuacaoPermitida(*this, true)) return;
    const Resultado resultado = GravaContinuacao(*this, web::LeInteiro(numero).value_or(0), continuacao);
    if (resultado == Resultado::NaoLocalizado) {
      Response.content = AvisoVoltar("O número de atendimento " + rotulo + " não foi localizado no sistema.");
      return;
    }
    if (resultado == Resultado::NaoGravado) {
      Response.content = AvisoVoltar("ERRO - O atendimento " + rotulo + " não foi gravado!");
      return;
    }
    GravaLog(Validador, "Continuou atendimento " + numero);
  } catch (const std::exception& erro) {
    GravaErro(std::string(erro.what()) + " (GravarContAtendimentoAction) - Atendimento " + numero, false);
    Response.content = "Erro durante a gravação do atendimento " + rotulo + ".<BR>Mensagem de erro: " +
                       pages::EscapaHTML(erro.what());
    return;
  }
  // The continuation is already stored. A failed e-mail replaces the success page with its error
  // message.
  try {
    AvisaContinuacao(*this, numero, continuacao);
  } catch (const std::exception& erro) {
    // The continuation is kept: only the e-mail failed.
    GravaErro(std::string(erro.what()) + " (GravarContAtendimentoAction - Enviando email) - Atendimento " + numero,
              false, false);
    Response.content = "Erro ao enviar e-mail na continuação do atendimento " + rotulo +
                       ".<BR>Mensagem de erro: " + pages::EscapaHTML(erro.what());
    return;
  }
  MontaCabecalho("Controle de atendimentos");
  PaginaHTML.push_back("<P><FONT FACE=\"VERDANA\" SIZE=4>O atendimento " + rotulo + " foi atualizado e gravado.</P>");
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
}

}  // namespace tarvex
