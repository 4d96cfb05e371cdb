// Service desk: its menu, and opening a call ("/IniciarAtendimento", the call form, "/GravarAtendimento"
// with its double-submission guard, the contact completion and the e-mail to the contact).
#include <optional>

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

// The restriction page of the opening steps, with its title.
PaginaRestricao PaginaRestricaoAbertura(const std::string& titulo) {
  // The customer line is in blue at size 5, the alert text at size 5, and `comExtrato` is true, so
  // a debtor in the opening steps gets the statement button.
  return {titulo, "<FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"BLUE\">", "<FONT FACE=\"VERDANA\" SIZE=\"5\">", true};
}

// The finish suffix: two carriage returns, "Finalizado " and the moment, 32 characters in all.
constexpr std::size_t kTamanhoSufixo = 32;
// The parts add up to 2 + 11 + 10 + 1 + 8 = 32 with a ten-character date and the hh:mm:ss time.
// That total must stay equal to kTamanhoSufixo, because AtendimentoRepetido strips exactly that
// many characters from a finished subject.
std::string SufixoFinalizado(const DateTime& agora) {
  return "\r\rFinalizado " + agora.date.ToBrazilian() + " " + HoraTexto(agora.time);
}

// Fills the customer's call counts into AtendimentoAtual.
void ContaAtendimentos(TwMain& m) {
  // The counts are added onto what AtendimentoAtual already holds, so the caller must reset it
  // first, as the opening action does. With no rows, quantidade stays 0 and ultimaData is
  // untouched. With rows, ultimaData ends as the date of the highest Controle.
  db::Query consulta(m.Conexao, "qryAtendimentosCliente");
  consulta.SetSQL("select Data, Finalizado from TABATND1 where LkCliente=:pCliente order by Controle");
  consulta.Param("pCliente", m.AtendimentoAtual.cliente);
  auto& a = m.AtendimentoAtual;
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
    ++a.quantidade;
    if (!consulta.FieldByName("Finalizado").AsBoolean()) ++a.pendentes;
    a.ultimaData = TextoData(consulta.FieldByName("Data"));
  }
}

// A walk-in contact has no customer: its calls store 0 or null.
std::string CondicaoCliente(bool comCliente) {
  // A walk-in's condition has no :pCliente, so the caller must bind that parameter only when there
  // is a customer.
  return comCliente ? "(LkCliente=:pCliente)" : "((LkCliente=0) or (LkCliente is null))";
}

// The call recorded today with the same contact, subject, user and kind: a second press of the same form.
std::optional<std::string> AtendimentoRepetido(TwMain& m, const std::string& cliente) {
  // A finished call was stored with the finish suffix after its subject, so the suffix is cut off
  // before comparing. For example, "abc" plus the 32-character suffix is 35 characters, which
  // resizes back to "abc"; a subject of 32 characters or fewer becomes empty. The first matching
  // row in Controle order gives the answer.
  const web::FieldList& c = m.CamposEnviados;
  db::Query consulta(m.Conexao, "qryAtendimentoRepetido");
  consulta.SetSQL("select * from TABATND1 where " + CondicaoCliente(!cliente.empty()) +
                  " and (Data=:pData) order by Controle");
  if (!cliente.empty()) consulta.Param("pCliente", db::ChaveInteira(web::LeInteiro(cliente)));
  consulta.Param("pData", m.Relogio().date);
  auto texto = [&](const char* coluna) { return consulta.FieldByName(coluna).AsString(); };
  for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
    std::string assunto = texto("Assunto");
    if (consulta.FieldByName("Finalizado").AsBoolean())
      assunto.resize(assunto.size() > kTamanhoSufixo ? assunto.size() - kTamanhoSufixo : 0);
    if (assunto == c.Value("ASSUNTO") && texto("Nome") == c.Value("NOME") && texto("Telefone") == c.Value("TELEFONE") &&
        texto("Email") == c.Value("email") && texto("LkUser") == m.LkUsuario &&
        texto("LkTipo") == c.Value("TIPOATENDIMENTO"))
      return texto("Controle");
  }
  return std::nullopt;
}

// Fills the customer's empty e-mail, phones and (for a company) contact with what was typed.
void CompletaContato(TwMain& m, std::int64_t cliente) {
  // Only columns that are empty in TABCLI are filled, and only with non-empty typed values. When
  // TagFisica is false, the form's name also fills the company's Contato. No row means nothing is
  // written.
  db::Query consulta(m.Conexao, "qryContatoCliente");
  consulta.SetSQL("select eMail, Telefone, Contato, TagFisica from TABCLI where Controle=:pCliente");
  consulta.Param("pCliente", cliente);
  consulta.Open();
  if (consulta.IsEmpty()) return;
  std::vector<db::ColumnValue> colunas;
  auto completa = [&](const char* coluna, const char* campo) {
    const std::string digitado = m.CamposEnviados.Value(campo);
    if (consulta.FieldByName(coluna).AsString().empty() && !digitado.empty()) colunas.emplace_back(coluna, digitado);
  };
  completa("eMail", "email");
  completa("Telefone", "TELEFONE");
  if (!consulta.FieldByName("TagFisica").AsBoolean()) completa("Contato", "NOME");
  db::UpdateRow(m.Conexao, "TABCLI", {{"Controle", cliente}}, colunas);
}

// Stores the call and returns its number.
std::int64_t InsereAtendimento(TwMain& m, const std::string& assunto, bool finalizado, bool devedor,
                               std::optional<std::int64_t> tipo) {
  // Stores the new call with Ativo false and CGI true. LkCliente is null for a walk-in and LkTipo
  // is null when no kind was posted. The value ExecInsert returns is used as the call number.
  const web::FieldList& c = m.CamposEnviados;
  const DateTime agora = m.Relogio();
  const std::string cliente = c.Value("CONTROLECLIENTE");
  m.qryInsert.SetSQL(
      "insert into TABATND1 (Data, Hora, Nome, Telefone, Email, Assunto, LkUser, Finalizado, Devedor, Ativo, CGI, "
      "Duracao, LkCliente, LkTipo) values (:pData, :pHora, :pNome, :pTelefone, :pEmail, :pAssunto, :pUser, "
      ":pFinalizado, :pDevedor, :pAtivo, :pCGI, :pDuracao, :pCliente, :pTipo)");
  m.qryInsert.Param("pData", agora.date);
  // The stored hour drops the milliseconds of the clock.
  m.qryInsert.Param("pHora", Time{agora.time.hour, agora.time.minute, agora.time.second, 0});
  m.qryInsert.Param("pNome", c.Value("NOME"));
  m.qryInsert.Param("pTelefone", c.Value("TELEFONE"));
  m.qryInsert.Param("pEmail", c.Value("email"));
  m.qryInsert.Param("pAssunto", assunto);
  m.qryInsert.Param("pUser", pages::LeInteiro(m.LkUsuario));
  m.qryInsert.Param("pFinalizado", finalizado);
  m.qryInsert.Param("pDevedor", devedor);
  m.qryInsert.Param("pAtivo", false);
  m.qryInsert.Param("pCGI", true);
  // INICIO is the hidden time written when the form page was built, so the handling time covers
  // the stay on the form. For example, "10:00:00" saved at 10:05:30 gives 330 seconds. An
  // unreadable INICIO throws, and this runs outside the caller's try.
  m.qryInsert.Param("pDuracao", DuracaoArmazenada(SegundosDesde(c.Value("INICIO"), agora.time)));
  // An empty CONTROLECLIENTE stores a null customer, which CondicaoCliente later treats as a
  // walk-in.
  m.qryInsert.Param("pCliente", cliente.empty() ? db::Value{} : db::Value{pages::LeInteiro(cliente)});
  m.qryInsert.Param("pTipo", tipo ? db::Value{*tipo} : db::Value{});
  return m.qryInsert.ExecInsert();
}

// The NOVO button posts ORIGEM=INIC_ATND to /PedeCodigo, the same start as the menu's "Iniciar
// atendimento".
void PaginaGravado(TwMain& m, const std::string& numero) {
  auto& p = m.PaginaHTML;
  m.MontaCabecalho("Atendimento realizado com sucesso.");
  p.push_back(std::string(pages::kFonte2) + "Nº deste atendimento: </FONT><FONT FACE=\"VERDANA\" SIZE=\"4\" "
              "COLOR=\"BLUE\"><B>" + numero + "</B></FONT><BR>");
  p.push_back(std::string(pages::kFonteVermelha2) +
              "ATENÇÃO: É indispensável informar este número para o cliente.</FONT><P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  p.push_back(m.FormBotao({.nome = "NOVO",
                           .acao = "/PedeCodigo",
                           .ocultos = CampoOculto("ORIGEM", "INIC_ATND"),
                           .legenda = "Novo atendimento"}));
  m.BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
}

// The e-mail to the contact about the new call; NAEE records that it went out.
void AvisaContato(TwMain& m, const std::string& numero, bool finalizado) {
  // Nothing is sent without the contact's e-mail, without internet access, or without the
  // company's e-mail. The callback sets NAEE on the call; EnviaEmailAtendimento passes it on as
  // `anota`.
  const web::FieldList& c = m.CamposEnviados;
  const std::string email = c.Value("email");
  if (email.empty() || !platform::TemInternet() || m.EmailEmpresa.empty()) return;
  const std::string tipo = LegendaTipo(m, c.Value("TIPOATENDIMENTO"));
  const std::vector<std::string> paragrafos = {
      "<P>Você entrou em contato com a empresa " + pages::EscapaHTML(m.NomeEmpresa) +
          ", e foi atendido para resolver o seguinte assunto: " + pages::EscapaHTML(tipo) + ".</P>",
      "<P><B>Nº deste atendimento: " + numero + "</P>",
      "<P>Informe este número caso entre em contato sobre o mesmo assunto.</B></P>"};
  EnviaEmailAtendimento(m, email, c.Value("NOME"), numero, paragrafos, finalizado, [&] {
    db::Query marca(m.Conexao, "qryMarcaEmail");
    marca.SetSQL("update TABATND1 set NAEE=:pEnviado where Controle=:pNumero");
    marca.Param("pEnviado", true);
    marca.Param("pNumero", pages::LeInteiro(numero));
    marca.ExecSQL();
  });
}

}  // namespace

// "Iniciar" and "Listar" are disabled without their rights; "Continuar" and "Meus atendimentos"
// are always enabled. On a mobile browser the row breaks after the first two buttons.
void TwMain::wMainactMenuAtendimentoAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Controle de atendimentos");
  p.push_back("<BR><table border=\"0\" cellpadding=\"4\" cellspacing=\"0\">");
  p.push_back("<TR>");
  p.push_back(FormBotao({.nome = "INICIAR",
                         .acao = "/PedeCodigo",
                         .ocultos = CampoOculto("ORIGEM", "INIC_ATND"),
                         .legenda = "Iniciar atendimento",
                         .desabilitado = !TemDireito("MnAtendIniciar")}));
  p.push_back(FormBotao(
      {.nome = "CONTINUARATEND", .acao = "/PedeNumAtend", .ocultos = "", .legenda = "Continuar atendimento"}));
  if (NavegadorMovel) p.push_back("</TR><TR>");
  p.push_back(FormBotao({.nome = "LISTAR",
                         .acao = "/ListarAtendimentos",
                         .ocultos = "",
                         .legenda = "Listar atendimentos",
                         .desabilitado = !TemDireito("MnAtendListar")}));
  p.push_back(
      FormBotao({.nome = "MEUSATEND", .acao = "/MeusAtendimentos", .ocultos = "", .legenda = "Meus atendimentos"}));
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  EnviaPagina();
}

// When PreparaSQLPesqCli fails, this action adds no page of its own.
void TwMain::wMainactIniciarAtendimentoAction() {
  if (!PreparaSQLPesqCli()) return;
  qryTmp.Open();
  // With several matches, the selection list posts the chosen customer back to this same action.
  if (db::HasSeveralRows(qryTmp)) {  // a broad search is not read whole
    ListaSelecaoCliente(CamposEnviados.Value("ORIGEM"), "/IniciarAtendimento", true);
    EnviaPagina();
    return;
  }
  // The reset must come before CarregaCliente and ContaAtendimentos, which write into
  // AtendimentoAtual and add to its counts.
  AtendimentoAtual = {};
  bool atendBloq = false;
  if (qryTmp.IsEmpty() || !CarregaCliente(*this, qryTmp.FieldByName("Controle").AsInt64(), atendBloq)) {
    Response.content = AvisoVoltar("Cliente não encontrado.");
    return;
  }
  ContaAtendimentos(*this);
  // Etapa::Abertura always runs the debt rule, so AtendimentoAtual.devedor is set before the page
  // shows its debtor warning.
  if (!SemRestricoes(*this, atendBloq, Etapa::Abertura, PaginaRestricaoAbertura("Iniciar atendimento"), false)) return;
  Response.content = pages::ProduzPagina([this](std::string_view tag) { return pgpIniciarAtendimentoHTMLTag(tag); });
}

// Only the CABECALHO and HTML tags produce text. The HTML part clears PaginaHTML and rebuilds the
// body from AtendimentoAtual, filled by the opening action.
std::string TwMain::pgpIniciarAtendimentoHTMLTag(std::string_view tag) {
  if (tag == "CABECALHO") return MontaCabecalho("Novo atendimento");
  if (tag != "HTML") return {};
  auto& p = PaginaHTML;
  const auto& a = AtendimentoAtual;
  p.clear();
  JSValidaContato();
  p.push_back(std::string(pages::kFonte2));
  p.push_back(a.cliente > 0 ? "<FONT COLOR=\"BLUE\">Cliente: " + pages::EscapaHTML(a.nomeCliente) + "</FONT><BR>"
                            : std::string("Atendimento a cliente não cadastrado.<BR>"));
  p.push_back("Tipo de cliente: " + pages::EscapaHTML(a.tipoCliente) + "<BR>");
  p.push_back(a.quantidade == 0 ? std::string("<FONT COLOR=\"GREEN\">Primeiro atendimento.</FONT><BR>")
                                : "Quantidade de atendimentos: " + std::to_string(a.quantidade) +
                                      " - Último atendimento: " + a.ultimaData + "<BR>");
  if (a.pendentes > 0)
    p.push_back("<FONT COLOR=\"RED\"><B>Pendentes: " + std::to_string(a.pendentes) + "</B></FONT><BR>");
  if (a.devedor) p.push_back("<FONT COLOR=\"RED\"><B>ATENÇÃO: CLIENTE DEVEDOR!</B></FONT><BR>");
  p.push_back("</FONT>");

  // INICIO carries the page's time for the handling-time calculation at saving. CLIENTEDEVEDOR is
  // written only for a debtor, but saving reads the debt from the records again.
  p.push_back(AbreFormulario("GRAVAR", "/GravarAtendimento", "return Validar(this)") +
              CampoOculto("CONTROLECLIENTE", std::to_string(a.cliente)) +
              CampoOculto("INICIO", HoraTexto(Relogio().time)) +
              (a.devedor ? CampoOculto("CLIENTEDEVEDOR", "TRUE") : ""));
  p.push_back(std::string(pages::kTabelaEspacada));
  p.push_back(pages::LinhaRotulo("Código:", InputTexto + "SIZE=\"20\" DISABLED VALUE=\"" +
                                                pages::EscapaAtributo(a.codigo) + "\">"));
  // An empty kind pre-selects the first kind of the list.
  CamposContato(*this, "");
  p.push_back(std::string(pages::kFimTabela));
  p.push_back(CampoValidador + "<INPUT TYPE=\"submit\" VALUE=\"Gravar atendimento\" CLASS=btPadrao></FORM>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  PrazoGravacao(*this, "GRAVAR", "NOME");
  return TextoPagina();
}

// The customer of the form is checked again here: it must exist and be free of restrictions, and whether it
// owes is read from its records, not from the form.
void TwMain::wMainactGravarAtendimentoAction() {
  // The checks run in this order: customer and restrictions, posted kind, then the
  // double-submission guard. Only after all of them is the call inserted.
  std::string numero;
  const std::string cliente = CamposEnviados.Value("CONTROLECLIENTE");
  AtendimentoAtual = {};
  if (!cliente.empty()) {
    bool atendBloq = false;
    // An unreadable key is looked up as 0.
    if (!CarregaCliente(*this, web::LeChave(cliente).value_or(0), atendBloq)) {
      Response.content = AvisoVoltar("Cliente não encontrado.");
      return;
    }
    // `repeticao` is true because the form page already showed this check's alerts.
    if (!SemRestricoes(*this, atendBloq, Etapa::Abertura, PaginaRestricaoAbertura("Gravar atendimento"), true))
      return;
  }
  const web::Lido<std::int64_t> tipo = TipoPostado(*this);
  if (tipo.Invalido()) {
    Response.content = AvisoVoltar(kTipoInvalido);
    return;
  }
  // The finish checkbox posts "on" when ticked; any other value leaves the call open.
  const bool finalizado = platform::UpperCase(CamposEnviados.Value("FINALIZADO")) == "ON";
  // A match means the same form was submitted twice. The earlier call's number is shown and
  // nothing new is stored.
  if (auto anterior = AtendimentoRepetido(*this, cliente)) {
    MontaCabecalho("Gravar atendimento");
    PaginaHTML.push_back(std::string(pages::kFonteVermelha5) +
                         "Este atendimento já foi gravado!<P>Nº do atendimento: " + pages::EscapaHTML(*anterior) +
                         "</FONT><P>");
    BotaoMenuPrincipal(false, true, true, "");
    EnviaPagina();
    return;
  }
  const std::string assunto = CamposEnviados.Value("ASSUNTO") + (finalizado ? SufixoFinalizado(Relogio()) : "");
  // The debt flag comes from the restriction check above, or from the reset default for a walk-in,
  // never from the form.
  numero = std::to_string(InsereAtendimento(*this, assunto, finalizado, AtendimentoAtual.devedor, tipo));
  GravaLog(Validador, "Gravou atendimento " + numero);
  if (!cliente.empty()) CompletaContato(*this, pages::LeInteiro(cliente));
  PaginaGravado(*this, numero);
  // The call and the success page already exist at this point. A failed e-mail is logged and its
  // message is appended below the success page.
  try {
    AvisaContato(*this, numero, finalizado);
  } catch (const std::exception& erro) {
    // The call stays recorded; only the e-mail is missing.
    GravaErro(std::string(erro.what()) + " (GravarAtendimentoAction - Enviando email) - Atendimento " + numero,
              false, false);
    PaginaHTML.push_back(std::string(pages::kFonteVermelha5) + "Erro durante o envio de email do atendimento " +
                         numero + " (este atendimento foi gravado).<P>Mensagem de erro: " +
                         pages::EscapaHTML(erro.what()) + "</FONT>");
    if (!FeitoForaDoBanco.empty()) PaginaHTML.push_back(std::string(pages::kP) + ComplementoPagina());
  }
  EnviaPagina();
}

}  // namespace tarvex
