// Messages between users: the unread list, one message, marking it read, answering it and writing one.
// A message is opened, answered and marked read only by the user it is addressed to.
#include <optional>

#include "customers/Atendimentos.h"
#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Formularios.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using atendimentos::AvisoVoltar;
using atendimentos::Celula;
using pages::CampoOculto;

// Empresa of every answer. The answer form sends it as a hidden field, and saving the answer sets
// it again, whatever was posted.
constexpr const char* kEmpresaResposta = "Recado interno - Resposta";

// Opens in `q` the current user's message with the number; false when there is none.
bool AbreRecado(TwMain& m, db::Query& q, std::int64_t numero) {
  // The LkUser condition is what confines a message to the user it is addressed to. A number of
  // someone else's message finds no row, exactly as a number that does not exist.
  q.SetSQL("select * from TabRecad where (Controle=:pRecado) and (LkUser=:pUser)");
  q.Param("pRecado", numero);
  q.Param("pUser", pages::LeInteiro(m.LkUsuario));
  q.Open();
  // The found row stays current in `q`, and callers go on to read LkUserInc and the text from it.
  return !q.IsEmpty();
}

// The posted message opened in `qryTmp` when it is addressed to the user; otherwise the answer is the refusal
// (with the message number when `comNumero`) and nothing is returned.
std::optional<std::int64_t> RecadoPedido(TwMain& m, bool comNumero) {
  // A missing or unreadable CONTROLERECADO is looked up as 0.
  const std::int64_t numero = web::LeChave(m.CamposEnviados, "CONTROLERECADO").value_or(0);
  if (AbreRecado(m, m.qryTmp, numero)) return numero;
  // Callers return at once on nullopt, leaving this warning as the whole response. With
  // `comNumero`, a request for 42 reads "ERRO: Recado 42 não encontrado.".
  m.Response.content =
      AvisoVoltar(comNumero ? "ERRO: Recado " + std::to_string(numero) + " não encontrado." : "ERRO: Recado não encontrado.");
  return std::nullopt;
}

// The name of the user, when one has the key.
std::optional<std::string> NomeDoUsuario(TwMain& m, const db::Field& chave) {
  // A query of its own, so the message row the caller holds open in qryTmp stays current.
  db::Query consulta(m.Conexao, "qryNomeUsuario");
  consulta.SetSQL("select Nome from TABUSER where Controle=:pUser");
  consulta.Param("pUser", chave.AsInt64());
  consulta.Open();
  // A sender with no user row gives nullopt. The message page then shows "-" and offers no answer
  // button.
  if (consulta.IsEmpty()) return std::nullopt;
  return consulta.FieldByName("Nome").AsString();
}

// Checks no owner itself, so call it only after AbreRecado has found the message for this user. It
// runs on qryTmp2 so qryTmp's open row is left alone, and it records only the date of reading.
void MarcaLido(TwMain& m, std::int64_t numero) {
  m.qryTmp2.SetSQL("update TabRecad set OK=:pOK, DataOK=:pData where Controle=:pRecado");
  m.qryTmp2.Param("pOK", true);
  m.qryTmp2.Param("pData", m.Relogio().date);
  m.qryTmp2.Param("pRecado", numero);
  m.qryTmp2.ExecSQL();
}

// The alert before the session runs out and the focus on the field.
void AvisoSessao(TwMain& m, const std::string& campo) {
  // The alert fires 2100000 ms (35 minutes) after the page loads. The field named by `campo` must
  // belong to the first form on the page.
  m.PaginaHTML.push_back(std::string(pages::kAbreScript) + "setTimeout(function(){alert(" +
                         pages::StringJS("O tempo desta sessão está se esgotando!") + ");},2100000);document.forms[0]." +
                         campo + ".focus();" + std::string(pages::kFechaScript));
  m.FocoDefinido = true;
}

// The record button that closes the form, and the main menu button beside it.
void BotoesGravar(TwMain& m) {
  // The first cell closes the caller's open form, so the record button submits it, while the main
  // menu button lands outside that form.
  m.PaginaHTML.push_back(std::string(pages::kTabelaJusta) + "<TR><td>" + std::string(pages::kBotaoGravar) +
                         "</FORM></td>");
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
}

// The quotation of the answered message (the current row of `q`) that starts an answer.
std::string Citacao(const db::Query& q) {
  auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  std::string citacao = "\r\n\r\n====== Recado original ======\r\n\r\nData: " +
                        atendimentos::TextoData(q.FieldByName("Data")) + " - " +
                        atendimentos::TextoHora(q.FieldByName("Hora")) + "\r\nDe: " + texto("Nome") +
                        "\r\nEmpresa: " + texto("Empresa") + "\r\n";
  // The phone line is dropped when blank, as it always is for answers, since they are saved
  // without a phone.
  if (!texto("Telefone").empty()) citacao += "Telefone: " + texto("Telefone") + "\r\n";
  // The quotation starts with two line breaks, leaving room above it for the answer to be typed.
  return citacao + "\r\n" + texto("Recado");
}

// The user a new message may be addressed to: an active user.
bool DestinatarioValido(TwMain& m, std::int64_t usuario) {
  db::Query consulta(m.Conexao, "qryDestinatario");
  // An inativo of null counts as active, as 0 does.
  consulta.SetSQL("select Controle from tabuser where (Controle=:pUser) and ((inativo=0) or (inativo is null))");
  consulta.Param("pUser", usuario);
  consulta.Open();
  return !consulta.IsEmpty();
}

}  // namespace

// Each unread message (OK false or null) addressed to the user is listed, newest date first. Each
// sits in a small form of its own, so its image button posts that row's Controle to /MostraRecado.
void TwMain::wMainactVerRecadosAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Listagem de recados para " + NomeUsuario, false, true);
  p.push_back(std::string(pages::kTabelaDadosFundo));
  p.push_back(atendimentos::LinhaTitulos({"Data", "Hora", "Remetente", "Nome", "Empresa", "Telefone", "Recado"}));
  // The outer join keeps messages whose writer has no user row left; for those, the Remetente
  // column is null.
  qryTmp.SetSQL(
      "select TabRecad.*, TabUser.Nome as Remetente from TabRecad left outer join TabUser on "
      "TabUser.Controle=TabRecad.LkUserInc where (TabRecad.LkUser=:pUser) and ((TabRecad.OK=0) or (TabRecad.OK is "
      "null)) order by TabRecad.Data desc");
  qryTmp.Param("pUser", pages::LeInteiro(LkUsuario));
  for (qryTmp.Open(); !qryTmp.Eof(); qryTmp.Next()) {
    auto texto = [&](const char* coluna) { return qryTmp.FieldByName(coluna).AsString(); };
    p.push_back(AbreFormulario("MOSTRARECADO", "/MostraRecado", "desabilitar(this)") + CampoValidador +
                CampoOculto("CONTROLERECADO", texto("Controle")));
    p.push_back(std::string(pages::kLinhaEfeito));
    p.push_back(Celula(pages::kFonte2, atendimentos::TextoData(qryTmp.FieldByName("Data"))) +
                Celula(pages::kFonte2, atendimentos::TextoHora(qryTmp.FieldByName("Hora")).substr(0, 5)) + "<TD>" +
                std::string(pages::kFonte2) + pages::EscapaHTML(texto("Remetente")) + "</FONT></TD>" +
                Celula(pages::kFonte2, texto("Nome")) + Celula(pages::kFonte2, texto("Empresa")) +
                Celula(pages::kFonte2, texto("Telefone")) + CelulaBotaoImagem("/imagens/ok.gif", ""));
    p.push_back("</TR>");
    p.push_back(std::string(pages::kFimForm));
  }
  p.push_back(std::string(pages::kFimTabela));
  BotaoMenuPrincipal(false, true, true, "");
  GravaLog(Validador, "Leu recados");
  EnviaPagina();
}

void TwMain::wMainactMostraRecadoAction() {
  auto& p = PaginaHTML;
  // RecadoPedido leaves the message as qryTmp's current row, which everything below reads. That is
  // why the sender's name comes from a separate query.
  const auto pedido = RecadoPedido(*this, true);
  if (!pedido) return;
  const std::int64_t numero = *pedido;
  MontaCabecalho("Visualizar recado");
  // Sets up the confirmation that the Lido button's "return pergunta()" asks for before it posts.
  JSPergunta("Deseja realmente marcar este recado como lido ?", "", true);
  const std::string chave = CampoOculto("CONTROLERECADO", std::to_string(numero));
  const auto remetente = NomeDoUsuario(*this, qryTmp.FieldByName("LkUserInc"));
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // An answer needs a known sender. NOMEREMETENTE carries the name to the answer form for display
  // only.
  if (remetente)
    p.push_back(FormBotao({.nome = "RESPONDER",
                           .acao = "/ResponderRecado",
                           .ocultos = chave + CampoOculto("NOMEREMETENTE", *remetente),
                           .legenda = "Responder"}));
  // Only the key is posted, and RecadoLido checks again that the message is the user's before
  // marking it.
  p.push_back(FormBotao({.nome = "LIDO",
                         .acao = "/RecadoLido",
                         .ocultos = chave,
                         .legenda = "Lido",
                         .aoEnviar = "return pergunta()"}));
  BotaoVoltar(true);
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");

  auto texto = [&](const char* coluna) { return qryTmp.FieldByName(coluna).AsString(); };
  auto linha = [&](const char* rotulo, const std::string& valor) {
    p.push_back(pages::LinhaRotulo(rotulo, pages::EscapaHTML(valor)));
  };
  p.push_back(std::string(pages::kTabelaDados));
  linha("Data/Hora", atendimentos::TextoData(qryTmp.FieldByName("Data")) + " - " +
                         atendimentos::TextoHora(qryTmp.FieldByName("Hora")));
  linha("Remetente", remetente.value_or("-"));
  linha("Nome", texto("Nome"));
  linha("Empresa", texto("Empresa"));
  linha("Telefone", texto("Telefone"));
  std::string recado;
  // Each line is escaped on its own and ended with <BR>, so the message's line breaks show on the
  // page.
  for (const std::string& l : pages::DivideLinhas(texto("Recado"))) recado += pages::EscapaHTML(l) + "<BR>";
  p.push_back(pages::LinhaRotulo("Recado", recado));
  p.push_back(std::string(pages::kFimTabela));
  EnviaPagina();
}

void TwMain::wMainactResponderRecadoAction() {
  auto& p = PaginaHTML;
  const auto pedido = RecadoPedido(*this, true);
  if (!pedido) return;
  const std::int64_t numero = *pedido;
  MontaCabecalho("Responder recado");
  // For an answer, GravarRecado reads the recipient, name and company again from the original
  // message and the session. So DESTINO, NOME and EMPRESA here do not decide what is saved;
  // RECADOORIGINAL does.
  p.push_back(AbreFormulario("GRAVARECADO", "/GravarRecado", "desabilitar(this)") + CampoValidador +
              CampoOculto("ORIGEM", "RESPOSTA") + CampoOculto("RECADOORIGINAL", std::to_string(numero)) +
              CampoOculto("DESTINO", qryTmp.FieldByName("LkUserInc").AsString()) +
              CampoOculto("NOME", NomeUsuario) + CampoOculto("EMPRESA", kEmpresaResposta));
  p.push_back(std::string(pages::kTabelaJusta));
  // The recipient's name shown is the posted NOMEREMETENTE, not read again from the database.
  p.push_back(pages::LinhaRotulo("Destinatário:", pages::EscapaHTML(CamposEnviados.Value("NOMEREMETENTE"))));
  // The quotation is escaped because it goes inside the TEXTAREA, where markup in the original
  // text would otherwise end or alter the field.
  p.push_back(pages::LinhaRotulo("Resposta:", "<TEXTAREA NAME=\"RECADO\" ROWS=\"10\" COLS=\"80\">" +
                                                  pages::EscapaHTML(Citacao(qryTmp)) + "</TEXTAREA>"));
  p.push_back(std::string(pages::kFimTabela));
  BotoesGravar(*this);
  AvisoSessao(*this, "RECADO");
  EnviaPagina();
}

void TwMain::wMainactEnviarRecadoAction() {
  auto& p = PaginaHTML;
  MontaCabecalho("Inclusão de recado", true, false);
  // Validar, called by the form's onsubmit, checks the required fields and only then disables the
  // form and lets it post.
  p.push_back(std::string(pages::kAbreScript) + "function Validar(form){");
  JSCampoObrigatorio("NOME", "Informe o nome.", true);
  JSCampoObrigatorio("TELEFONE", "Informe o telefone.", false);
  JSCampoObrigatorio("RECADO", "Digite o recado.", false);
  p.push_back("desabilitar(form);return true;}" + std::string(pages::kFechaScript));
  // ORIGEM NOVO makes GravarRecado check the chosen recipient and log an inclusion.
  p.push_back(AbreFormulario("GRAVARECADO", "/GravarRecado", "return Validar(this)") + CampoValidador +
              CampoOculto("ORIGEM", "NOVO"));
  p.push_back(std::string(pages::kTabelaJusta));
  // Lists active users by name, each option posting its Controle as DESTINO. The recipient is
  // checked again when saving, so a user made inactive in the meantime is refused.
  p.push_back(pages::LinhaRotulo("Destinatário:",
                                 MontaSelect("select * from tabuser where (inativo=0) or (inativo is null) order by nome",
                                             "CONTROLE", "NOME", "DESTINO", "", false, false)));
  p.push_back(pages::LinhaRotulo("Nome:", InputTexto + "NAME=\"NOME\" MAXLENGTH=\"40\" SIZE=\"42\">"));
  p.push_back(pages::LinhaRotulo("Empresa:", InputTexto + "NAME=\"EMPRESA\" MAXLENGTH=\"40\" SIZE=\"42\">"));
  p.push_back(pages::LinhaRotulo("Telefone:", InputTexto +
                                                  "NAME=\"TELEFONE\" MAXLENGTH=\"20\" SIZE=\"22\" "
                                                  "onKeyPress=\"return SomenteNumeros(event,0);\">"));
  p.push_back(pages::LinhaRotulo("Recado:", "<TEXTAREA NAME=\"RECADO\" ROWS=\"10\" COLS=\"80\"></TEXTAREA>"));
  p.push_back(std::string(pages::kFimTabela));
  BotoesGravar(*this);
  AvisoSessao(*this, "DESTINO");
  EnviaPagina();
}

void TwMain::wMainactRecadoLidoAction() {
  auto& p = PaginaHTML;
  // The refusal here leaves out the message number, unlike MostraRecado's.
  const auto pedido = RecadoPedido(*this, false);
  if (!pedido) return;
  const std::int64_t numero = *pedido;
  // Marked only after RecadoPedido has found the message for this user.
  MarcaLido(*this, numero);
  MontaCabecalho("Controle de recados");
  p.push_back("<P><B>" + std::string(pages::kFonte3) + "O recado foi marcado como lido.</FONT></B></P>");
  p.push_back(std::string(pages::kTabelaJusta) + "<TR>");
  // The message now has OK true, so it no longer appears in the list this button opens.
  p.push_back(FormBotao({.nome = "RECADOS", .acao = "/VerRecados", .ocultos = "", .legenda = "Ver recados"}));
  BotaoMenuPrincipal(true, true, true, "");
  p.push_back("</TR></table>");
  EnviaPagina();
}

// An answer goes to the writer of the answered message, under the answering user's name, whatever the form
// carries; a new message only to an active user.
void TwMain::wMainactGravarRecadoAction() {
  // "RESPOSTA" saves an answer. Any other ORIGEM is saved as a new message with a checked
  // recipient, but only "NOVO" writes the inclusion log.
  const std::string origem = CamposEnviados.Value("ORIGEM");
  const bool resposta = origem == "RESPOSTA";
  std::int64_t destino = 0;
  std::string nome = CamposEnviados.Value("NOME"), empresa = CamposEnviados.Value("EMPRESA");
  if (resposta) {
    const std::int64_t original = web::LeChave(CamposEnviados, "RECADOORIGINAL").value_or(0);
    // The original must still be found for this user, the same check as opening it.
    if (!AbreRecado(*this, qryTmp, original)) {
      Response.content = AvisoVoltar("ERRO: Recado não encontrado.");
      return;
    }
    // The answer goes to the original's writer, as read from the database.
    destino = qryTmp.FieldByName("LkUserInc").AsInt64();
    nome = NomeUsuario;
    empresa = kEmpresaResposta;
    // Answering marks the original read before the answer is inserted.
    MarcaLido(*this, original);
  } else {
    // A missing or unreadable DESTINO becomes 0, which DestinatarioValido looks up like any key.
    destino = web::LeChave(CamposEnviados, "DESTINO").value_or(0);
    if (!DestinatarioValido(*this, destino)) {
      Response.content = AvisoVoltar("ERRO: Destinatário não encontrado.");
      return;
    }
  }
  qryInsert.SetSQL(
      "insert into TabRecad (Data, Hora, LkUser, LkUserInc, Nome, Empresa, Telefone, Recado, OK, CGI) values "
      "(:pData, :pHora, :pDestino, :pUser, :pNome, :pEmpresa, :pTelefone, :pRecado, :pOK, :pCGI)");
  // One clock reading feeds both columns so the date and time agree; the milliseconds are set to
  // zero.
  const DateTime agora = Relogio();
  qryInsert.Param("pData", agora.date);
  qryInsert.Param("pHora", Time{agora.time.hour, agora.time.minute, agora.time.second, 0});
  qryInsert.Param("pDestino", destino);
  qryInsert.Param("pUser", pages::LeInteiro(LkUsuario));
  qryInsert.Param("pNome", nome);
  qryInsert.Param("pEmpresa", empresa);
  // An answer is saved with no phone, whatever TELEFONE was posted.
  qryInsert.Param("pTelefone", resposta ? std::string() : CamposEnviados.Value("TELEFONE"));
  qryInsert.Param("pRecado", CamposEnviados.Value("RECADO"));
  // Saved unread, so it shows in the recipient's list of messages.
  qryInsert.Param("pOK", false);
  qryInsert.Param("pCGI", true);
  qryInsert.ExecSQL();
  if (origem == "NOVO") GravaLog(Validador, "Incluiu recado");
  if (resposta) GravaLog(Validador, "Respondeu recado");
  MontaCabecalho("Recado gravado com sucesso.");
  BotaoMenuPrincipal(false, true, true, "");
  EnviaPagina();
}

}  // namespace tarvex
