// Messages between users: sending, the unread list, opening, answering and marking read, and that only the
// addressee can open, answer or mark a message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/Instalacao.h"
#include "support/TesteComSessao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN, JOAO and MARIA read messages; SEMREC has no right; VELHO is inactive.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnRecados,Inativo) values"
    "(1,'ADMIN','123456',3,1,0),(2,'JOAO','joao12',1,1,NULL),(3,'MARIA','maria1',1,1,0),"
    "(4,'SEMREC','semrec',1,0,0),(5,'VELHO','velho1',1,1,1);"
    // 1: from ADMIN to JOAO, with markup in it; 2: to JOAO from a user who no longer exists.
    "insert into TabRecad(Controle,LkUser,LkUserInc,Data,Hora,Nome,Empresa,Telefone,Recado,OK,CGI) values"
    "(1,2,1,date('now','localtime'),'09:15:00','Carlos','Acme <Ltda>','11999990000','Ligar de volta.\r\n<b>Urgente</b>',"
    "0,1),"
    "(2,2,99,date('now','localtime','-1 days'),'10:00:00','Ana','','','Visita amanhã.',NULL,1);";

class RecadosTest : public tarvex::test::TesteComSessao {
 protected:
  void SetUp() override { tarvex::test::ExecutaSql(inst.Banco(), kUsuarios); }

  std::string Valor(const std::string& sql) { return tarvex::test::ConsultaValor(inst.Banco(), sql); }
  std::string Historico(const std::string& token) {
    return Valor("select Historico from TabTARVEX where Validador='" + token + "'");
  }

};

TEST_F(RecadosTest, NewMessageGoesToTheChosenActiveUserAndShowsUnreadInHisList) {
  const std::string admin = Entra("ADMIN", "123456"), maria = Entra("MARIA", "maria1");
  std::string form = Pagina("/EnviarRecado", admin);
  EXPECT_THAT(form, HasSubstr("Inclusão de recado"));
  EXPECT_THAT(form, HasSubstr("<input type=\"HIDDEN\" name=\"ORIGEM\" value=\"NOVO\">"));
  EXPECT_THAT(form, HasSubstr(">JOAO</option>"));
  EXPECT_THAT(form, Not(HasSubstr(">VELHO</option>")));

  std::string gravado = Pagina("/GravarRecado", admin,
                               {{"ORIGEM", "NOVO"}, {"DESTINO", "3"}, {"NOME", "Rui"}, {"EMPRESA", "Rui & Filhos"},
                                {"TELEFONE", "1133334444"}, {"RECADO", "Retornar a ligação."}});
  EXPECT_THAT(gravado, HasSubstr("Recado gravado com sucesso."));
  EXPECT_EQ(Valor("select LkUser||'|'||LkUserInc||'|'||Nome||'|'||OK||'|'||CGI from TabRecad where Controle=3"),
            "3|1|Rui|0|1");
  EXPECT_THAT(Historico(admin), HasSubstr("Incluiu recado"));

  std::string lista = Pagina("/VerRecados", maria);
  EXPECT_THAT(lista, HasSubstr("Listagem de recados para MARIA"));
  EXPECT_THAT(lista, HasSubstr("<input type=\"HIDDEN\" name=\"CONTROLERECADO\" value=\"3\">"));
  EXPECT_THAT(lista, HasSubstr("Rui &amp; Filhos"));
  EXPECT_THAT(lista, Not(HasSubstr("name=\"CONTROLERECADO\" value=\"1\"")));
}

// A history line the database refuses undoes nothing: the message stays, as the page says.
TEST_F(RecadosTest, AHistoryLineThatCannotBeWrittenKeepsTheMessage) {
  // Each call to Entra opens its own session, and Historico later reads what this page wrote into
  // that session's row.
  const std::string admin = Entra("ADMIN", "123456");
  // The trigger aborts every update of Historico on TabTARVEX. The only step that can fail is the
  // history line, so the test shows the message row is written even though that line is refused.
  tarvex::test::ExecutaSql(inst.Banco(), "create trigger historico_cheio before update of Historico on TabTARVEX begin "
                                         "select raise(abort, 'String or binary data would be truncated.'); end;");
  EXPECT_THAT(Pagina("/GravarRecado", admin, {{"ORIGEM", "NOVO"}, {"DESTINO", "3"}, {"RECADO", "Ligar."}}),
              HasSubstr("Recado gravado com sucesso."));
  EXPECT_EQ(Valor("select count(*) from TabRecad where Recado='Ligar.'"), "1");
  // The aborted update leaves the history of ADMIN's session empty, yet the page still reports
  // success.
  EXPECT_EQ(Historico(admin), "");
}

// Key 5 is VELHO, who is inactive, and 99 matches no user. Both keys get the same message as the
// non-numeric "abc" below.
TEST_F(RecadosTest, NewMessageToAnInactiveOrUnknownUserIsRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  for (const char* destino : {"5", "99"}) {
    std::string pagina = Pagina("/GravarRecado", admin, {{"ORIGEM", "NOVO"}, {"DESTINO", destino}, {"RECADO", "x"}});
    EXPECT_THAT(pagina, HasSubstr("Destinatário não encontrado.")) << destino;
  }
  EXPECT_THAT(Pagina("/GravarRecado", admin, {{"ORIGEM", "NOVO"}, {"DESTINO", "abc"}}),
              HasSubstr("Destinatário não encontrado."));
  // The count stays at the two seeded rows, so none of the three refused requests inserted
  // anything.
  EXPECT_EQ(Valor("select count(*) from TabRecad"), "2");
}

// JOAO is the addressee of both seeded messages. ADMIN receives none, which gives the empty case.
TEST_F(RecadosTest, UnreadListShowsEachMessageAndIsLoggedEvenWhenEmpty) {
  const std::string joao = Entra("JOAO", "joao12"), admin = Entra("ADMIN", "123456");
  std::string lista = Pagina("/VerRecados", joao);
  // Fields from the database are escaped before they go into the HTML, so the company's angle
  // brackets come out as entities.
  EXPECT_THAT(lista, HasSubstr("Acme &lt;Ltda&gt;"));
  // The stored hour "09:15:00" is shown cut to hours and minutes.
  EXPECT_THAT(lista, HasSubstr(">09:15</FONT>"));
  EXPECT_THAT(lista, HasSubstr("name=\"CONTROLERECADO\" value=\"2\""));  // OK null is unread
  EXPECT_THAT(Historico(joao), HasSubstr("Leu recados"));

  // An empty list still prints the table header and still adds the read line to the history.
  std::string vazia = Pagina("/VerRecados", admin);
  EXPECT_THAT(vazia, HasSubstr("Remetente</FONT></TH>"));
  EXPECT_THAT(vazia, Not(HasSubstr("CONTROLERECADO")));
  EXPECT_THAT(Historico(admin), HasSubstr("Leu recados"));
}

// Message 1 was written by LkUserInc 1, so its sender name resolves to ADMIN.
TEST_F(RecadosTest, OpeningShowsTheMessageWithoutMarkingItRead) {
  const std::string joao = Entra("JOAO", "joao12");
  std::string pagina = Pagina("/MostraRecado", joao, {{"CONTROLERECADO", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Visualizar recado"));
  EXPECT_THAT(pagina, HasSubstr("name=\"NOMEREMETENTE\" value=\"ADMIN\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Responder\""));
  // In the message text the CR LF becomes <BR> and the markup is escaped, so the bold tags show as
  // text.
  EXPECT_THAT(pagina, HasSubstr("Ligar de volta.<BR>&lt;b&gt;Urgente&lt;/b&gt;<BR>"));
  EXPECT_THAT(pagina, HasSubstr("Deseja realmente marcar este recado como lido ?"));
  // Opening the message only shows it. OK stays 0 until /RecadoLido or an answer marks it read.
  EXPECT_EQ(Valor("select OK from TabRecad where Controle=1"), "0");

  // The writer no longer exists: no answer, "-" as the sender.
  std::string orfao = Pagina("/MostraRecado", joao, {{"CONTROLERECADO", "2"}});
  // Message 2 has LkUserInc 99, which matches no user. There is no one to answer, so the Responder
  // button is dropped and the sender cell shows "-".
  EXPECT_THAT(orfao, Not(HasSubstr("VALUE=\"Responder\"")));
  EXPECT_THAT(orfao, HasSubstr("Remetente</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">-</FONT>"));

  // An unknown key gives an error that quotes the number asked for.
  EXPECT_THAT(Pagina("/MostraRecado", joao, {{"CONTROLERECADO", "77"}}), HasSubstr("ERRO: Recado 77 não encontrado."));
}

TEST_F(RecadosTest, AnswerGoesToTheWriterAndMarksTheAnsweredMessageRead) {
  const std::string joao = Entra("JOAO", "joao12"), admin = Entra("ADMIN", "123456");
  tarvex::test::ExecutaSql(inst.Banco(), "update TabRecad set DataOK='2020-01-01' where Controle=1");
  std::string form = Pagina("/ResponderRecado", joao, {{"CONTROLERECADO", "1"}, {"NOMEREMETENTE", "ADMIN"}});
  // The reply form quotes the original message, with its phone number and escaped text, and
  // carries the original's key hidden in RECADOORIGINAL.
  EXPECT_THAT(form, HasSubstr("====== Recado original ======"));
  EXPECT_THAT(form, HasSubstr("Telefone: 11999990000"));
  EXPECT_THAT(form, HasSubstr("&lt;b&gt;Urgente&lt;/b&gt;</TEXTAREA>"));
  EXPECT_THAT(form, HasSubstr("name=\"RECADOORIGINAL\" value=\"1\""));

  // A forged addressee and sender name are not taken from the form.
  Pagina("/GravarRecado", joao,
         {{"ORIGEM", "RESPOSTA"}, {"RECADOORIGINAL", "1"}, {"DESTINO", "3"}, {"NOME", "Outro"},
          {"EMPRESA", "Falsa"}, {"RECADO", "Já liguei."}});
  // The answer ignores the DESTINO, NOME and EMPRESA sent in the form. It goes to LkUser 1, the
  // writer of message 1, from LkUserInc 2 (JOAO). Nome is the answering user's name, Empresa is
  // fixed text, and the answer starts unread.
  EXPECT_EQ(Valor("select LkUser||'|'||LkUserInc||'|'||Nome||'|'||Empresa||'|'||OK from TabRecad where Controle=3"),
            "1|2|JOAO|Recado interno - Resposta|0");
  // Answering marks the original as read: OK becomes 1 and DataOK becomes today.
  EXPECT_EQ(Valor("select OK||'|'||(DataOK=date('now','localtime')) from TabRecad where Controle=1"), "1|1");
  EXPECT_THAT(Historico(joao), HasSubstr("Respondeu recado"));
  // ADMIN now sees JOAO's answer, key 3, in his own unread list.
  EXPECT_THAT(Pagina("/VerRecados", admin), HasSubstr("name=\"CONTROLERECADO\" value=\"3\""));
}

// Message 2 starts with OK NULL. The first call marks it read, and the second, made after DataOK
// is reset, sets DataOK to today again while OK stays 1.
TEST_F(RecadosTest, MarkingReadTwiceKeepsItReadAndMovesTheDay) {
  const std::string joao = Entra("JOAO", "joao12");
  std::string pagina = Pagina("/RecadoLido", joao, {{"CONTROLERECADO", "2"}});
  EXPECT_THAT(pagina, HasSubstr("O recado foi marcado como lido."));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Ver recados\""));
  tarvex::test::ExecutaSql(inst.Banco(), "update TabRecad set DataOK='2020-01-01' where Controle=2");
  Pagina("/RecadoLido", joao, {{"CONTROLERECADO", "2"}});
  EXPECT_EQ(Valor("select OK||'|'||(DataOK=date('now','localtime')) from TabRecad where Controle=2"), "1|1");
  EXPECT_THAT(Pagina("/VerRecados", joao), Not(HasSubstr("name=\"CONTROLERECADO\" value=\"2\"")));
}

// Message 1 is addressed to JOAO (LkUser 2), so for MARIA each of the four pages acts as if it did
// not exist.
TEST_F(RecadosTest, OnlyTheAddresseeOpensAnswersOrMarksAMessage) {
  const std::string maria = Entra("MARIA", "maria1");
  EXPECT_THAT(Pagina("/MostraRecado", maria, {{"CONTROLERECADO", "1"}}), HasSubstr("ERRO: Recado 1 não encontrado."));
  EXPECT_THAT(Pagina("/ResponderRecado", maria, {{"CONTROLERECADO", "1"}}), HasSubstr("ERRO: Recado 1 não encontrado."));
  EXPECT_THAT(Pagina("/RecadoLido", maria, {{"CONTROLERECADO", "1"}}), HasSubstr("ERRO: Recado não encontrado."));
  EXPECT_THAT(Pagina("/GravarRecado", maria,
                            {{"ORIGEM", "RESPOSTA"}, {"RECADOORIGINAL", "1"}, {"DESTINO", "1"}, {"RECADO", "x"}}), HasSubstr("ERRO: Recado não encontrado."));
  // Nothing changed: message 1 is still unread and no answer row was added.
  EXPECT_EQ(Valor("select OK from TabRecad where Controle=1"), "0");
  EXPECT_EQ(Valor("select count(*) from TabRecad"), "2");
}

// SEMREC has MnRecados 0, and every one of the six paths refuses the user before reading any
// field.
TEST_F(RecadosTest, EveryPageNeedsTheRightAndANumericKey) {
  const std::string semRecados = Entra("SEMREC", "semrec"), joao = Entra("JOAO", "joao12");
  for (const char* caminho : {"/VerRecados", "/MostraRecado", "/ResponderRecado", "/EnviarRecado", "/RecadoLido",
                              "/GravarRecado"}) {
    std::string pagina = Pagina(caminho, semRecados, {{"CONTROLERECADO", "1"}, {"ORIGEM", "NOVO"}, {"DESTINO", "2"}});
    EXPECT_THAT(pagina, HasSubstr("Você não pode acessar esta opção do sistema.")) << caminho;
  }
  EXPECT_EQ(Valor("select count(*) from TabRecad"), "2");
  // A key that is not a plain number matches no row, instead of matching every message.
  EXPECT_THAT(Pagina("/MostraRecado", joao, {{"CONTROLERECADO", "1 or 1=1"}}), HasSubstr("não encontrado."));
}

}  // namespace
