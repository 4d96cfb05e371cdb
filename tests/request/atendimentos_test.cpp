// Service calls: the menu, opening a call for a customer or a walk-in contact with the double-submission guard
// and the restrictions, continuing with handling time and count, the lists, the views and the pending report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/DateTime.h"
#include "platform/Rede.h"
#include "support/ChavesForjadas.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN (level 3) and SUPER (level 2) have both rights; JOAO (level 1) opens calls only; SEMDIR has none;
// ANTIGO's Inativo is null.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnAtendIniciar,MnAtendListar,Inativo) values"
    "(1,'ADMIN','123456',3,1,1,0),(2,'JOAO','joao12',1,1,0,0),(3,'SEMDIR','semdir',1,0,0,0),"
    "(4,'SUPER','super1',2,1,1,0),(5,'ANTIGO','antigo',1,1,1,NULL);"
    "insert into TABCLIT(Controle,Tipo) values(1,'Construtora');"
    // 1 a company with no contact data; 2 a person; 3 blocked; 4 a debtor; 5 blocked and a debtor.
    "insert into TABCLI(Controle,Codigo,Nome,Contato,TagFisica,Telefone,eMail,LkTipo,AtendBloq) values"
    "(1,'000001','Construtora <Horizonte>','',0,'','',1,0),(2,'000002','José da Silva','',1,'','',NULL,0),"
    "(3,'000003','Bloqueado Ltda','',0,'','',NULL,1),(4,'000004','Devedor Ltda','',0,'','',NULL,0),"
    "(5,'000005','Bloqueado Devedor','',0,'','',NULL,1);"
    "insert into TABCR1(LkCliente,Vencimento) values(4,date('now','localtime','-30 days')),"
    "(5,date('now','localtime','-30 days'));"
    "insert into TABATND2(Controle,Tipo) values(1,'Dúvida'),(2,'Reclamação');";

// HH:MM:SS `segundos` ago, and whether that is still today.
std::string HoraAtras(int segundos, bool& mesmoDia) {
  // Seconds since midnight now; the day flag is true only when the moment `segundos` back, plus a
  // one-minute margin, still falls after midnight.
  const int agora = tarvex::Time::Now().SecondsOfDay();
  mesmoDia = agora >= segundos + 60;
  // The double modulo wraps a negative difference into 0..86399: at 00:01:40 (100 s) with segundos
  // 300, -200 % 86400 is -200 in C++, +86400 gives 86200, which is 23:56:40.
  const int s = ((agora - segundos) % 86400 + 86400) % 86400;
  // Splits the second of day into hours, minutes and seconds; the last field is zero and ToIso
  // renders the HH:MM:SS text the form posts.
  return tarvex::Time{s / 3600, s / 60 % 60, s % 60, 0}.ToIso();
}

// Counts occurrences of `parte`; each search restarts one character after the last hit, so
// overlaps count: "aa" is found twice in "aaa".
int Conta(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto pos = texto.find(parte); pos != std::string::npos; pos = texto.find(parte, pos + 1)) ++n;
  return n;
}

// Fixture that seeds users, customers, debts and call kinds, then logs in as ADMIN; `inst`,
// `Entra` and `Pagina` come from the session base class.
class AtendimentosTest : public tarvex::test::TesteComSessao {
 protected:
  void SetUp() override {
    // The seed must run before logging in, since ADMIN and its password only exist once kDados is
    // in TABUSER.
    tarvex::test::ExecutaSql(inst.Banco(), kDados);
    // Session token of ADMIN (level 3, both rights), used by most tests as the acting user.
    admin = Entra("ADMIN", "123456");
  }

  // Runs a query on the installation's database and returns its single value as text, which the
  // tests compare against '|'-joined columns.
  std::string Valor(const std::string& sql) { return tarvex::test::ConsultaValor(inst.Banco(), sql); }
  void Sql(const std::string& sql) { tarvex::test::ExecutaSql(inst.Banco(), sql); }

  // The form of a new call as the browser posts it.
  InstalacaoTeste::Campos Chamada(const std::string& cliente, const std::string& assunto = "Quer orçamento.",
                                  const std::string& tipo = "2") {
    // The day flag is not used here; INICIO is five minutes back, so the server sees about 300
    // seconds of handling.
    bool mesmoDia = true;
    // Field order is relied on: tests overwrite by index, 0 INICIO, 1 NOME, 2 TELEFONE, 3 email, 4
    // TIPOATENDIMENTO, 5 ASSUNTO.
    InstalacaoTeste::Campos campos = {{"INICIO", HoraAtras(300, mesmoDia)}, {"NOME", "Marcos Vieira"},
                                      {"TELEFONE", "(11) 3214-5566"}, {"email", ""},
                                      {"TIPOATENDIMENTO", tipo}, {"ASSUNTO", assunto}};
    // With an empty customer no CONTROLECLIENTE is posted, which makes the call a walk-in contact.
    if (!cliente.empty()) campos.emplace_back("CONTROLECLIENTE", cliente);
    return campos;
  }
  // Records a call and returns its number.
  std::string Grava(const std::string& token, const InstalacaoTeste::Campos& campos) {
    std::smatch m;
    // Posts the form and keeps the confirmation page, whose large blue bold number is the new
    // call's Controle.
    std::string pagina = Pagina("/GravarAtendimento", token, campos);
    // Compiled once for all calls; the capture is the digits of the call number.
    static const std::regex numero("SIZE=\"4\" COLOR=\"BLUE\"><B>(\\d+)</B>");
    // On a missing number the page is printed with the failure, and an empty string is returned,
    // so later queries built on it fail too.
    EXPECT_TRUE(std::regex_search(pagina, m, numero)) << pagina;
    return m.size() > 1 ? m[1].str() : "";
  }

  // Token returned by Entra in SetUp.
  std::string admin;
};

TEST_F(AtendimentosTest, MenuShowsFourButtonsAndDisablesThoseWithoutTheirRight) {
  const std::string semDireito = Entra("SEMDIR", "semdir");
  // Pairs each token with the number of disabled buttons: ADMIN has both rights and sees none
  // disabled, SEMDIR has neither and sees two.
  for (const auto& [token, desabilitados] : {std::pair{admin, 0}, std::pair{semDireito, 2}}) {
    std::string menu = Pagina("/MenuAtendimento", token);
    EXPECT_THAT(menu, HasSubstr("Controle de atendimentos"));
    // Each of the four forms posts to its own action and disables itself on submit against double
    // clicks.
    for (const char* acao : {"/PedeCodigo", "/PedeNumAtend", "/ListarAtendimentos", "/MeusAtendimentos"})
      EXPECT_THAT(menu, HasSubstr(std::string("ACTION=\"/cgi-bin/tarvex") + acao + "\" onSubmit=\"return desabilitar(this)\""));
    // The leading space keeps the count to button attributes.
    EXPECT_EQ(Conta(menu, " disabled=true"), desabilitados);
  }
  // One of the two buttons SEMDIR sees disabled is the one that opens a call.
  EXPECT_THAT(Pagina("/MenuAtendimento", semDireito), HasSubstr("VALUE=\"Iniciar atendimento\" CLASS=btPadrao disabled=true"));
}

TEST_F(AtendimentosTest, OpeningACallForACompanyCompletesItsContactData) {
  // Opening by customer code, not by Controle; code 000001 is the company with empty contact data.
  std::string form = Pagina("/IniciarAtendimento", admin, {{"CODIGOCLIENTE", "000001"}});
  EXPECT_THAT(form, HasSubstr("Novo atendimento"));
  // The angle brackets in the company's name must come back as HTML entities.
  EXPECT_THAT(form, HasSubstr("Cliente: Construtora &lt;Horizonte&gt;"));
  EXPECT_THAT(form, HasSubstr("Tipo de cliente: Construtora"));
  EXPECT_THAT(form, HasSubstr("Primeiro atendimento."));
  EXPECT_THAT(form, HasSubstr("name=\"CONTROLECLIENTE\" value=\"1\""));
  // Customer 1 owes nothing, so the form carries no debtor field.
  EXPECT_THAT(form, Not(HasSubstr("CLIENTEDEVEDOR")));
  EXPECT_THAT(form, HasSubstr("<OPTION SELECTED VALUE=\"1\">Dúvida</option>"));
  // The form warns that it has a deadline for being saved.
  EXPECT_THAT(form, HasSubstr("O tempo para gravação do atendimento está se esgotando!"));
  EXPECT_THAT(form, HasSubstr("Este atendimento deve ser gravado até às "));

  // Fields 1 to 3 are replaced so the stored call and the customer's new contact data can be told
  // apart from the defaults.
  InstalacaoTeste::Campos campos = Chamada("1");
  campos[1].second = "Marcos";
  campos[2].second = "1132145566";
  campos[3].second = "marcos@example.com";
  const std::string numero = Grava(admin, campos);
  // Expected: customer 1, user 1 (ADMIN), kind 2 from the default form, not finished, not a
  // debtor, Ativo 0, CGI 1, the subject, and a date of today.
  EXPECT_EQ(Valor("select LkCliente||'|'||LkUser||'|'||LkTipo||'|'||Finalizado||'|'||Devedor||'|'||Ativo||'|'||CGI||'|'||"
                  "Assunto||'|'||(Data=date('now','localtime')) from TABATND1 where Controle=" + numero),
            "1|1|2|0|0|0|1|Quer orçamento.|1");
  // The company's empty e-mail, telephone and contact are filled from the posted form.
  EXPECT_EQ(Valor("select eMail||'|'||Telefone||'|'||Contato from TABCLI where Controle=1"),
            "marcos@example.com|1132145566|Marcos");
  // The session's history, keyed by its token in Validador, records the save.
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"), HasSubstr("Gravou atendimento " + numero));

  // Reopening by Controle shows the call just saved: one call dated today, and one pending because
  // it was not finished.
  std::string segundo = Pagina("/IniciarAtendimento", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(segundo, HasSubstr("Quantidade de atendimentos: 1 - Último atendimento: " +
                                  tarvex::Date::Today().ToBrazilian()));
  EXPECT_THAT(segundo, HasSubstr("Pendentes: 1"));
}

TEST_F(AtendimentosTest, HandlingTimeIsTheTimeSinceTheFormWasShown) {
  bool mesmoDia = true;
  InstalacaoTeste::Campos campos = Chamada("2");
  // A fresh INICIO and day flag, so the elapsed-time check knows whether midnight fell within the
  // five minutes.
  campos[0].second = HoraAtras(300, mesmoDia);
  const std::string numero = Grava(admin, campos);
  // Across midnight the duration cannot be checked this way, so it is skipped.
  if (mesmoDia) {
    // Duracao is a date-time counted from 1899-12-30; the julianday difference times 86400 gives
    // seconds, expected near 300 within 5.
    EXPECT_NEAR(std::stod(Valor("select (julianday(Duracao)-julianday('1899-12-30'))*86400 from TABATND1 where "
                                "Controle=" + numero)),
                300, 5);
  }
  // A person's contact name never fills Contato.
  EXPECT_EQ(Valor("select Contato||'|'||Telefone from TABCLI where Controle=2"), "|(11) 3214-5566");
}

TEST_F(AtendimentosTest, AFinishedCallGetsTheFinishSuffix) {
  InstalacaoTeste::Campos campos = Chamada("1", "Resolvido.");
  // A checked box posts "on"; the server marks the call finished and appends a suffix to the
  // subject.
  campos.emplace_back("finalizado", "on");
  const std::string numero = Grava(admin, campos);
  const std::string assunto = Valor("select Assunto from TABATND1 where Controle=" + numero);
  // With a dd/mm/yyyy date, the 32 extra characters are two carriage returns, "Finalizado " (11),
  // the 10-character date, a space and 8 more, the size of an HH:MM:SS time.
  EXPECT_EQ(assunto.size(), std::string("Resolvido.").size() + 32);
  EXPECT_TRUE(assunto.starts_with("Resolvido.\r\rFinalizado " + tarvex::Date::Today().ToBrazilian() + " "));
  EXPECT_EQ(Valor("select Finalizado from TABATND1 where Controle=" + numero), "1");
}

TEST_F(AtendimentosTest, SecondPressOfTheSameFormRecordsNothing) {
  // JOAO is needed for the case where another user posts the same form.
  const std::string joao = Entra("JOAO", "joao12");
  InstalacaoTeste::Campos finalizado = Chamada("1", "Fim.");
  // Upper-case "ON" must be accepted like "on".
  finalizado.emplace_back("finalizado", "ON");
  // One case per difference between two posts: tokenSegundo is who posts the second form, and
  // repetido is whether the guard must refuse it.
  struct Caso {
    std::string nome;
    InstalacaoTeste::Campos primeiro, segundo;
    std::string tokenSegundo;
    bool repetido;
  } casos[] = {
      {"same form", Chamada("1"), Chamada("1"), admin, true},
      {"walk-in contact", Chamada(""), Chamada(""), admin, true},
      {"finished call", finalizado, finalizado, admin, true},
      {"another user", Chamada("1"), Chamada("1"), joao, false},
      {"another kind", Chamada("1"), Chamada("1", "Quer orçamento.", "1"), admin, false},
      {"another subject", Chamada("1"), Chamada("1", "Outro."), admin, false},
      {"another customer", Chamada("1"), Chamada("2"), admin, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Emptied each round so the count after two posts is 1 when refused and 2 when both are saved.
    Sql("delete from TABATND1");
    // The first post is always ADMIN's.
    const std::string numero = Grava(admin, caso.primeiro);
    std::string pagina = Pagina("/GravarAtendimento", caso.tokenSegundo, caso.segundo);
    // A refused repeat names the number of the call already recorded.
    EXPECT_EQ(Contem(pagina, "Este atendimento já foi gravado!<P>Nº do atendimento: " + numero), caso.repetido);
    // The cases show the guard matches on user, kind, subject and customer, including the walk-in
    // case with no customer.
    EXPECT_EQ(Valor("select count(*) from TABATND1"), caso.repetido ? "1" : "2");
  }
  // The same call on another day is a new call.
  Sql("delete from TABATND1");
  Grava(admin, Chamada("1"));
  // Moving the first call to yesterday shows the guard also requires the same date.
  Sql("update TABATND1 set Data=date('now','localtime','-1 days')");
  Grava(admin, Chamada("1"));
  EXPECT_EQ(Valor("select count(*) from TABATND1"), "2");
}

TEST_F(AtendimentosTest, WalkInCallIsStoredWithoutCustomer) {
  // A walk-in is stored with LkCliente null, not 0.
  const std::string numero = Grava(admin, Chamada(""));
  EXPECT_EQ(Valor("select coalesce(LkCliente,'null') from TABATND1 where Controle=" + numero), "null");
  // Without a customer the contact name is written to no customer row.
  EXPECT_EQ(Valor("select count(*) from TABCLI where Contato='Marcos Vieira'"), "0");
}

TEST_F(AtendimentosTest, RestrictionsKeepACallFromBeingOpened) {
  struct Caso {
    std::string cliente;
    bool bloqueado, devedor;
  } casos[] = {{"3", true, false}, {"4", false, true}, {"5", true, true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.cliente);
    std::string pagina = Pagina("/IniciarAtendimento", admin, {{"CONTROLECLIENTE", caso.cliente}});
    EXPECT_THAT(pagina, HasSubstr("ATENÇÃO: Este cliente se encontra com as seguintes restrições:"));
    EXPECT_EQ(Contem(pagina, "<LI>Atendimento bloqueado.</LI><BR>"), caso.bloqueado);
    EXPECT_EQ(Contem(pagina, "<LI>Cliente está devedor.</LI><BR>"), caso.devedor);
    // The statement button appears only for debtors.
    EXPECT_EQ(Contem(pagina, "NAME=\"EXTRATO\""), caso.devedor);
    if (caso.bloqueado && caso.devedor) {
      // When both apply, the block is listed before the debt.
      EXPECT_LT(pagina.find("Atendimento bloqueado."), pagina.find("Cliente está devedor."));
    }
    // With any restriction the form has no save button.
    EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"GRAVAR\"")));
    // Posting the call form directly is refused too.
    EXPECT_THAT(Pagina("/GravarAtendimento", admin, Chamada(caso.cliente)), HasSubstr("seguintes restrições"));
  }
  // Neither the pages nor the direct posts recorded a call.
  EXPECT_EQ(Valor("select count(*) from TABATND1"), "0");
}

TEST_F(AtendimentosTest, DebtorIsServedWhenTheSettingAllowsIt) {
  // AtendBDev set to 0 in section Atendimento lets a debtor be served; the form then only warns.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Atendimento','AtendBDev','0')");
  std::string form = Pagina("/IniciarAtendimento", admin, {{"CONTROLECLIENTE", "4"}});
  EXPECT_THAT(form, HasSubstr("ATENÇÃO: CLIENTE DEVEDOR!"));
  EXPECT_THAT(form, HasSubstr("name=\"CLIENTEDEVEDOR\" value=\"TRUE\""));
  // Whether the customer owes is read from its records, not from the form.
  InstalacaoTeste::Campos campos = Chamada("4");
  const std::string numero = Grava(admin, campos);
  EXPECT_EQ(Valor("select Devedor from TABATND1 where Controle=" + numero), "1");
}

TEST_F(AtendimentosTest, CustomerSearchPicksOneOrLists) {
  // "Bloqueado" matches customers 3 and 5, so a selection list with one form per customer is
  // shown.
  std::string varios = Pagina("/IniciarAtendimento", admin, {{"NOME", "Bloqueado"}, {"ORIGEM", "INIC_ATND"}});
  EXPECT_THAT(varios, HasSubstr("Selecione o cliente"));
  EXPECT_EQ(Conta(varios, "ACTION=\"/cgi-bin/tarvex/IniciarAtendimento\""), 2);
  EXPECT_THAT(Pagina("/IniciarAtendimento", admin, {{"NOME", "zzz"}}), HasSubstr("Cliente não encontrado."));
  // A posted Controle that names no customer is refused when saving, too.
  EXPECT_THAT(Pagina("/GravarAtendimento", admin, Chamada("99")), HasSubstr("Cliente não encontrado."));
}

TEST_F(AtendimentosTest, CallPagesNeedTheRightToOpenCalls) {
  const std::string semDireito = Entra("SEMDIR", "semdir");
  // Call 7 exists so the continuation pages have a real number to refuse.
  Sql("insert into TABATND1(Controle,Data,Nome) values(7,date('now'),'X')");
  // Every page that opens, continues, lists or saves calls refuses a user without the right,
  // whatever fields are posted.
  for (const char* caminho : {"/IniciarAtendimento", "/GravarAtendimento", "/PedeNumAtend", "/ContinuarAtendimento",
                              "/GravarContAtendimento", "/ListarAtendimentos"})
    EXPECT_THAT(Pagina(caminho, semDireito, {{"CONTROLECLIENTE", "1"}, {"NUMATEND", "7"}, {"INICIO", "10:00:00"}}), HasSubstr("Você não pode acessar esta opção do sistema."))
        << caminho;
  // One row and Quant still null: neither a new call nor a continuation got through.
  EXPECT_EQ(Valor("select count(*)||'|'||coalesce(max(Quant),'null') from TABATND1"), "1|null");
}

TEST_F(AtendimentosTest, ContinuationFormRefusesABadNumberBeforeTheSession) {
  // Posted without a session token: a non-numeric, zero or empty number is refused before any
  // login check.
  for (const char* numero : {"abc", "0", ""})
    EXPECT_THAT(inst.Executa("/ContinuarAtendimento", {{"NUMATEND", numero}}).content, HasSubstr("Nº de atendimento inválido !"))
        << numero;
  // A valid number with no row gives a not-found message naming it.
  EXPECT_THAT(Pagina("/ContinuarAtendimento", admin, {{"NUMATEND", "55"}}), HasSubstr("Atendimento 55 não encontrado."));
  // The number prompt validates its field in the browser as well.
  EXPECT_THAT(Pagina("/PedeNumAtend", admin), HasSubstr("function ValidaNUMATEND(form)"));
}

TEST_F(AtendimentosTest, ContinuationFormShowsTheCallAndWhatTheUserMayDo) {
  const std::string joao = Entra("JOAO", "joao12");
  // Call 10 belongs to customer 1 and JOAO (user 2) with kind 2; call 11 is a walk-in (LkCliente
  // 0) with no kind.
  Sql("insert into TABATND1(Controle,Data,Hora,Nome,Telefone,Email,Assunto,LkUser,LkTipo,LkCliente) values"
      "(10,'2024-03-05','14:20:00','Sr. <Rocha>','1999','r@example.com','Boleto.',2,2,1),"
      "(11,'2024-03-06','09:00:00','Cláudia','','','Aquecedor.',2,NULL,0)");
  std::string comCliente = Pagina("/ContinuarAtendimento", admin, {{"NUMATEND", "10"}});
  EXPECT_THAT(comCliente, HasSubstr("Nº do atendimento: 10 - Data: 05/03/2024 - Hora: 14:20:00"));
  // The stored contact name is escaped inside the field's value.
  EXPECT_THAT(comCliente, HasSubstr("VALUE=\"Sr. &lt;Rocha&gt;\""));
  EXPECT_THAT(comCliente, HasSubstr("<OPTION SELECTED VALUE=\"2\">Reclamação</option>"));
  EXPECT_THAT(comCliente, HasSubstr("VALUE=\"Dados do cliente\""));
  // ADMIN may delete the call; with a customer attached there is no field for attaching one.
  EXPECT_THAT(comCliente, HasSubstr("NAME=\"APAGARATND\""));
  EXPECT_THAT(comCliente, Not(HasSubstr("NAME=\"CODIGOCLIENTE\"")));

  // JOAO, level 1, sees neither the field to attach a customer nor the delete button.
  std::string semClienteNivel1 = Pagina("/ContinuarAtendimento", joao, {{"NUMATEND", "11"}});
  EXPECT_THAT(semClienteNivel1, HasSubstr("Atendimento a cliente não cadastrado."));
  EXPECT_THAT(semClienteNivel1, Not(HasSubstr("NAME=\"CODIGOCLIENTE\"")));
  EXPECT_THAT(semClienteNivel1, Not(HasSubstr("APAGARATND")));
  // ADMIN is offered the customer code field on a walk-in call.
  EXPECT_THAT(Pagina("/ContinuarAtendimento", admin, {{"NUMATEND", "11"}}), HasSubstr("NAME=\"CODIGOCLIENTE\""));

  // Moved to the blocked customer, the continuation lists the block and offers no save button.
  Sql("update TABATND1 set LkCliente=3 where Controle=10");
  std::string bloqueado = Pagina("/ContinuarAtendimento", admin, {{"NUMATEND", "10"}});
  EXPECT_THAT(bloqueado, HasSubstr("<LI>Atendimento bloqueado.</LI>"));
  EXPECT_THAT(bloqueado, Not(HasSubstr("NAME=\"GRAVARCA\"")));
}

TEST_F(AtendimentosTest, EachContinuationAddsItsTimeAndCountsOne) {
  // Call 20 starts with ten minutes of handling, no customer and Quant null.
  Sql("insert into TABATND1(Controle,Data,Nome,Assunto,LkUser,LkCliente,Duracao,Finalizado) values"
      "(20,'2024-03-05','Ana','Início',1,0,'1899-12-30 00:10:00',0)");
  bool mesmoDia = true;
  // All continuations share this INICIO, so each adds about 60 seconds to Duracao.
  const std::string inicio = HoraAtras(60, mesmoDia);
  // Posts a continuation of call 20; each extra field replaces the default of the same name or is
  // added.
  auto continua = [&](const std::string& token, InstalacaoTeste::Campos extra) {
    InstalacaoTeste::Campos campos = {{"NUMATEND", "20"}, {"INICIO", inicio}, {"NOME", "Ana Paula"},
                                      {"TELEFONE", "11"}, {"email", ""}, {"TIPOATENDIMENTO", "1"},
                                      {"ASSUNTO", "  Retornou.  "}};
    for (const auto& [nome, valor] : extra) {
      std::erase_if(campos, [&](const auto& campo) { return campo.first == nome; });
      campos.emplace_back(nome, valor);
    }
    return Pagina("/GravarContAtendimento", token, campos);
  };
  // Finishing works on a continuation; the subject is stored trimmed of its surrounding spaces,
  // replacing the old one.
  EXPECT_THAT(continua(admin, {{"finalizado", "ON"}}), HasSubstr("O atendimento 20 foi atualizado e gravado."));
  EXPECT_EQ(Valor("select Finalizado||'|'||Assunto||'|'||Nome||'|'||LkTipo from TABATND1 where Controle=20"),
            "1|Retornou.|Ana Paula|1");
  // An unknown customer code attaches nothing, and without the finished box the call is open
  // again.
  continua(admin, {{"CODIGOCLIENTE", "999999"}});
  EXPECT_EQ(Valor("select Finalizado||'|'||LkCliente from TABATND1 where Controle=20"), "0|0");
  // A level-1 user cannot attach a customer even by posting the code.
  continua(Entra("JOAO", "joao12"), {{"CODIGOCLIENTE", "000002"}});
  // Three continuations so far, so Quant is 3; JOAO's code was ignored.
  EXPECT_EQ(Valor("select Quant||'|'||LkCliente from TABATND1 where Controle=20"), "3|0");
  if (mesmoDia) {
    // Ten seeded minutes plus three continuations of about a minute each: 600 + 3 × 60 seconds.
    EXPECT_NEAR(std::stod(Valor("select (julianday(Duracao)-julianday('1899-12-30'))*86400 from TABATND1")),
                600 + 3 * 60, 5);
  }
  // ADMIN's code 000002 attaches customer 2 and counts a fourth continuation.
  continua(admin, {{"CODIGOCLIENTE", "000002"}});
  EXPECT_EQ(Valor("select Quant||'|'||LkCliente from TABATND1 where Controle=20"), "4|2");
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"), HasSubstr("Continuou atendimento 20"));

  // A number with no row is reported by number and nothing is saved.
  EXPECT_THAT(Pagina("/GravarContAtendimento", admin, {{"NUMATEND", "21"}, {"INICIO", inicio}}), HasSubstr("O número de atendimento 21 não foi localizado no sistema."));
  // The kind of call is one of TABATND2, or none (empty or 0), which keeps the stored one.
  for (const std::string forjado : {"x", "3", "32768", "2147483648", "-2147483649"}) {
    SCOPED_TRACE(forjado);
    EXPECT_THAT(continua(admin, {{"TIPOATENDIMENTO", forjado}}), HasSubstr("Tipo de atendimento inválido."));
  }
  // Refused posts neither count nor change the kind: still 4 and kind 1.
  EXPECT_EQ(Valor("select Quant||'|'||LkTipo from TABATND1 where Controle=20"), "4|1");
  // Kind 0 is accepted, counts a fifth continuation and leaves kind 1 in place.
  continua(admin, {{"TIPOATENDIMENTO", "0"}});
  EXPECT_EQ(Valor("select Quant||'|'||LkTipo from TABATND1 where Controle=20"), "5|1");
}

TEST_F(AtendimentosTest, ANewCallsKindIsOneOfTheKinds) {
  // Each forged key of the shared list must be refused as a kind for a new call.
  for (const char* forjado : tarvex::test::kChavesForjadas) {
    SCOPED_TRACE(forjado);
    EXPECT_THAT(Pagina("/GravarAtendimento", admin, Chamada("2", "Forjado.", forjado)),
                HasSubstr("Tipo de atendimento inválido."));
  }
  // None of the refused posts recorded a call.
  EXPECT_EQ(Valor("select count(*) from TABATND1"), "0");
  // Walk-ins with different subjects, so the repeat guard does not refuse the later ones.
  const std::string semTipo = Grava(admin, Chamada("", "Sem tipo.", "0"));
  const std::string vazio = Grava(admin, Chamada("", "Vazio.", ""));
  const std::string duvida = Grava(admin, Chamada("", "Dúvida.", "1"));
  // Kinds 0 and empty store null; kind 1 is stored as 1.
  EXPECT_EQ(Valor("select group_concat(coalesce(LkTipo,'null'),' ') from TABATND1 where Controle in (" + semTipo +
                  "," + vazio + "," + duvida + ")"),
            "null null 1");
}

TEST_F(AtendimentosTest, SavingAContinuationChecksTheCustomersRestrictionsAgain) {
  // Calls 30, 31 and 32 belong to customers 3 (blocked), 4 (debtor) and 5 (both).
  Sql("insert into TABATND1(Controle,Data,Nome,Assunto,LkUser,LkCliente) values"
      "(30,'2024-03-05','Ana','Início',1,3),(31,'2024-03-05','Ana','Início',1,4),(32,'2024-03-05','Ana','Início',1,5)");
  auto continua = [&](const std::string& numero) {
    return Pagina("/GravarContAtendimento", admin,
                  {{"NUMATEND", numero}, {"INICIO", "10:00:00"}, {"NOME", "Ana"}, {"TELEFONE", ""}, {"email", ""},
                   {"TIPOATENDIMENTO", "1"}, {"ASSUNTO", "Forjado."}});
  };
  // restricao is the item expected on the page; gravaSemBloqueioDoDevedor is whether the save goes
  // through once debt no longer blocks.
  struct Caso {
    std::string numero, restricao;
    bool gravaSemBloqueioDoDevedor;
  } casos[] = {
      {"30", "<LI>Atendimento bloqueado.</LI>", false},
      {"31", "<LI>Cliente está devedor.</LI>", true},
      {"32", "<LI>Atendimento bloqueado.</LI>", false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.numero);
    const std::string pagina = continua(caso.numero);
    EXPECT_THAT(pagina, testing::HasSubstr("ATENÇÃO: Este cliente se encontra com as seguintes restrições:"));
    EXPECT_THAT(pagina, testing::HasSubstr(caso.restricao));
    EXPECT_THAT(pagina, testing::Not(testing::HasSubstr("foi atualizado e gravado")));
  }
  // All three subjects unchanged and Quant still null: no continuation was saved.
  EXPECT_EQ(Valor("select group_concat(Assunto||':'||coalesce(Quant,'null')) from TABATND1"),
            "Início:null,Início:null,Início:null");
  // Where a debt does not keep a customer from being served, only the block does.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Atendimento','AtendBDev','0')");
  for (const auto& caso : casos)
    EXPECT_EQ(Contem(continua(caso.numero), "O atendimento " + caso.numero + " foi atualizado e gravado."),
              caso.gravaSemBloqueioDoDevedor)
        << caso.numero;
}

// The e-mail to the contact, through an SMTP server on 127.0.0.1 that keeps what it receives.
TEST_F(AtendimentosTest, ContactIsToldTheCallNumberByEMail) {
  // Without a network interface no e-mail is sent, so the test is skipped.
  if (!tarvex::platform::TemInternet()) GTEST_SKIP() << "no network interface: calls send no e-mail";
  InstalacaoTeste::Campos campos = Chamada("");
  campos[3].second = "marcos@example.com";
  const std::string semConta = Grava(admin, campos);
  // With no mail settings nothing is sent and NAEE stays 0.
  EXPECT_EQ(Valor("select NAEE from TABATND1 where Controle=" + semConta), "0");

  // Folder where the local server writes each message it receives.
  tarvex::test::TempDir caixa;
  // Starts the SMTP script with the folder and the account it accepts.
  tarvex::test::Processo servidor({tarvex::test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                                   caixa.Path().string(), "--usuario", "conta@example.com", "--senha", "s3nha"});
  // The first line the server prints is read as its port, waiting up to 15.
  const std::string porta = servidor.LeLinha(15);
  // Mail settings pointing at the local server, with the same account and password and no SSL.
  Sql("insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
      "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
      "('Email','LoginServer','conta@example.com'),('Email','PortaSMTP','" + porta + "'),('Email','RequerSSL','0')");
  // A new subject keeps the repeat guard from refusing this as the same call.
  campos[5].second = "Outro assunto.";
  const std::string numero = Grava(admin, campos);
  // NAEE becomes 1 once the message is sent.
  EXPECT_EQ(Valor("select NAEE from TABATND1 where Controle=" + numero), "1");
  // A finished continuation sends the second message.
  Pagina("/GravarContAtendimento", admin,
         {{"NUMATEND", numero}, {"INICIO", "10:00:00"}, {"NOME", "Marcos"}, {"email", "marcos@example.com"},
          {"TIPOATENDIMENTO", "2"}, {"ASSUNTO", "Retorno."}, {"finalizado", "ON"}});

  std::vector<std::filesystem::path> mensagens;
  // Each received message is a directory in the mailbox folder.
  for (const auto& entrada : std::filesystem::directory_iterator(caixa.Path())) mensagens.push_back(entrada.path());
  // Sorted by name; the first is taken as the opening message and the second as the continuation.
  std::sort(mensagens.begin(), mensagens.end());
  ASSERT_EQ(mensagens.size(), 2u);
  const std::string abertura = tarvex::test::ReadFile(mensagens[0] / "html.html");
  // The subject header carries the shop's name and the call number.
  EXPECT_THAT(tarvex::test::ReadFile(mensagens[0] / "cabecalhos.txt"), HasSubstr("Loja Teste - Atendimento " + numero));
  EXPECT_THAT(abertura, HasSubstr("Prezado(a) Marcos,"));
  // The message names the call's kind, 2, by its text in TABATND2.
  EXPECT_THAT(abertura, HasSubstr("seguinte assunto: Reclamação."));
  EXPECT_THAT(abertura, HasSubstr("<P><B>Nº deste atendimento: " + numero + "</P>"));
  EXPECT_THAT(abertura, HasSubstr("OBS: Este atendimento não foi finalizado."));
  const std::string continuacao = tarvex::test::ReadFile(mensagens[1] / "html.html");
  EXPECT_THAT(continuacao, HasSubstr("Este atendimento foi atualizado."));
  // The continuation was finished, so its message drops the unfinished note.
  EXPECT_THAT(continuacao, Not(HasSubstr("não foi finalizado")));
}

// 45 calls: odd ones finished; every fifth of a walk-in (LkCliente 0), one with LkCliente null, some without kind.
class ListasTest : public AtendimentosTest {
 protected:
  // Per call i: user 2 (JOAO) when i is a multiple of 3, else 1; LkTipo null on multiples of 4;
  // LkCliente null for 44, 0 on multiples of 5, else 1; Finalizado 1 when i is odd.
  void SetUp() override {
    AtendimentosTest::SetUp();
    std::string sql = "insert into TABATND1(Controle,Data,Hora,Nome,LkUser,LkTipo,LkCliente,Finalizado) values";
    for (int i = 1; i <= 45; ++i)
      sql += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",'2024-03-05','08:30:00','Contato " +
             std::to_string(i) + "'," + (i % 3 == 0 ? "2" : "1") + "," + (i % 4 == 0 ? "NULL" : "1") + "," +
             (i == 44 ? "NULL" : i % 5 == 0 ? "0" : "1") + "," + (i % 2 ? "1" : "0") + ")";
    Sql(sql);
  }
  // Posts the list filter with a list kind and a row limit.
  std::string Lista(const std::string& tipo, const std::string& linhas) {
    return Pagina("/ListaDeAtendimentos", admin, {{"TIPOLISTAGEM", tipo}, {"LINHAS", linhas}});
  }
};

TEST_F(ListasTest, ListByKindShowsItsRowsNewestFirst) {
  struct Caso {
    std::string tipo, legenda;
    int linhas;
    bool colunaTipo;
  } casos[] = {
      {"1", "Todos os atendimentos", 45, true},
      {"2", "Atendimentos não concluídos", 22, true},
      {"3", "Clientes não cadastrados", 9, true},          // LkCliente null is not 0
      {"4", "Atendimentos sem tipo", 11, false},
      {"5", "Atendimentos internet pendentes", 15, false},  // ADMIN's unfinished calls
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tipo);
    // A limit of 0 means all rows.
    std::string pagina = Lista(caso.tipo, "0");
    EXPECT_THAT(pagina, HasSubstr(caso.legenda));
    EXPECT_EQ(Conta(pagina, "name=\"NUMATEND\""), std::min(caso.linhas, 30));  // 30 to a page
    // Lists 4 and 5 leave out the kind column.
    EXPECT_EQ(Contem(pagina, "Tipo de atendimento"), caso.colunaTipo);
    EXPECT_THAT(pagina, HasSubstr("Total de registros encontrados: " + std::to_string(caso.linhas)));
  }
  std::string todos = Lista("1", "0");
  // Newest first: 45 is listed before 44.
  EXPECT_LT(todos.find("value=\"45\""), todos.find("value=\"44\""));
  // Date and time are shortened to day/month and hour:minute.
  EXPECT_THAT(todos, HasSubstr(">05/03</FONT>"));
  EXPECT_THAT(todos, HasSubstr(">08:30</FONT>"));
  EXPECT_THAT(todos, HasSubstr("title=\"Continuar atendimento 45\""));
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"), HasSubstr("Atendimentos pendentes"));
}

TEST_F(ListasTest, RowLimitShowsTheNewestAndCountsAll) {
  // A limit of 30 keeps the 30 newest, 45 down to 16, while the total still counts all 45.
  std::string trinta = Lista("1", "30");
  EXPECT_EQ(Conta(trinta, "name=\"NUMATEND\""), 30);
  EXPECT_THAT(trinta, HasSubstr("name=\"NUMATEND\" value=\"16\""));
  EXPECT_THAT(trinta, Not(HasSubstr("name=\"NUMATEND\" value=\"15\"")));
  EXPECT_THAT(trinta, HasSubstr("Total de registros encontrados: 45"));
  // All rows (0 or no number) and a limit above 30 are shown 30 to a page.
  std::string todas = Lista("1", "x");
  EXPECT_EQ(Conta(todas, "name=\"NUMATEND\""), 30);
  EXPECT_THAT(todas, HasSubstr("<OPTION VALUE=\"2\" >2</option>"));
  // The list kind is carried in a hidden field so other pages keep it.
  EXPECT_THAT(todas, HasSubstr("<input type=\"HIDDEN\" name=\"TIPOLISTAGEM\" value=\"1\">"));
  struct Caso {
    std::string linhas;
    int mostradas;
    std::string primeira, ultima;
  } paginas2[] = {{"0", 15, "15", "1"}, {"40", 10, "15", "6"}, {"31", 1, "15", "15"}};
  for (const auto& caso : paginas2) {
    std::string segunda =
        Pagina("/ListaDeAtendimentos", admin, {{"TIPOLISTAGEM", "1"}, {"LINHAS", caso.linhas}, {"PAGINA", "2"}});
    EXPECT_EQ(Conta(segunda, "name=\"NUMATEND\""), caso.mostradas) << caso.linhas;
    EXPECT_THAT(segunda, HasSubstr("name=\"NUMATEND\" value=\"" + caso.primeira + "\"")) << caso.linhas;
    EXPECT_THAT(segunda, HasSubstr("name=\"NUMATEND\" value=\"" + caso.ultima + "\"")) << caso.linhas;
    // Row 16 is the last on page 1 and never repeats on page 2.
    EXPECT_THAT(segunda, Not(HasSubstr("name=\"NUMATEND\" value=\"16\""))) << caso.linhas;
    EXPECT_THAT(segunda, HasSubstr("Total de registros encontrados: 45")) << caso.linhas;
  }
  std::string filtro = Pagina("/ListarAtendimentos", admin);
  EXPECT_THAT(filtro, HasSubstr("NAME=\"LISTARATENDIMENTO\" ACTION=\"/cgi-bin/tarvex/ListaDeAtendimentos\""));
  EXPECT_THAT(filtro, HasSubstr("<OPTION VALUE=\"1\" SELECTED>Todos os atendimentos</option>"));

  Sql("delete from TABATND1");
  std::string vazia = Lista("1", "30");
  // An empty table answers with a browser alert and a step back.
  EXPECT_THAT(vazia, HasSubstr("alert(\"Não existem atendimentos gravados para listagem.\");\r\nhistory.back(-1);"));
}

TEST_F(ListasTest, CustomerViewShowsOpenAndDesktopFinishedCalls) {
  // A call in TABATND4 for customer 2, with Finalizado 0, a 25-minute duration and a two-line
  // subject holding angle brackets.
  Sql("insert into TABATND4(Controle,Data,Hora,Nome,LkUser,LkTipo,LkCliente,Finalizado,Duracao,Assunto) values"
      "(90,'2023-01-02','10:00:00','Antigo',1,2,2,0,'1899-12-30 00:25:00','Linha 1\r\n<Linha 2>')");
  // Customer 2 has no rows in TABATND1 here, so the one call counted is the TABATND4 one, linked
  // with table TabAtnd4.
  std::string pagina = Pagina("/AtendimentosCliente", admin, {{"CONTROLECLIENTE", "2"}, {"NOMECLIENTE", "José"}});
  EXPECT_THAT(pagina, HasSubstr("Atendimentos ao cliente José"));
  EXPECT_THAT(pagina, HasSubstr("name=\"TABELA\" value=\"TabAtnd4\""));
  EXPECT_THAT(pagina, HasSubstr("Finalizado"));
  EXPECT_THAT(pagina, HasSubstr("Nº de atendimentos: 1"));

  // The detail page reads the call from the table named in TABELA.
  std::string detalhe = Pagina("/AtendDetalhado", admin, {{"NUMATEND", "90"}, {"TABELA", "TabAtnd4"}});
  EXPECT_THAT(detalhe, HasSubstr("Atendimento nº 90"));
  EXPECT_THAT(detalhe, HasSubstr("00:25:00"));
  // Line breaks become <BR> and angle brackets are escaped.
  EXPECT_THAT(detalhe, HasSubstr("Linha 1<BR>&lt;Linha 2&gt;<BR>"));
  EXPECT_THAT(detalhe, HasSubstr("NAME=\"CADCLI\""));
  EXPECT_THAT(detalhe, HasSubstr("NAME=\"APAGARATND\""));
  // A table outside the call tables, or a value with SQL text appended, gets the not-found
  // message.
  for (const char* tabela : {"TABUSER", "tabatnd1 where 1=1 --"})
    EXPECT_THAT(Pagina("/AtendDetalhado", admin, {{"NUMATEND", "1"}, {"TABELA", tabela}}), HasSubstr("Erro, o atendimento não foi encontrado."));

  std::string mistos = Pagina("/AtendimentosCliente", admin, {{"CONTROLECLIENTE", "1"}});
  // Customer 1's pending calls: 22 evens less the walk-ins 10, 20, 30, 40 and call 44 with no
  // customer, leaving 17.
  EXPECT_EQ(Conta(mistos, "<B>Pendente</B>"), 17);
  // Customer 4 has no calls in either table.
  EXPECT_THAT(Pagina("/AtendimentosCliente", admin, {{"CONTROLECLIENTE", "4"}}), HasSubstr("Não foram efetuados atendimentos para este cliente"));
}

TEST_F(ListasTest, MyCallsAreSplitByCustomerAndWalkIn) {
  std::string meus = Pagina("/MeusAtendimentos", Entra("JOAO", "joao12"));
  // JOAO's unfinished calls: 6, 12, 18, 24, 30, 36, 42; 30 is a walk-in.
  EXPECT_THAT(meus, HasSubstr("Atendimentos efetuados a clientes cadastrados: 6"));
  EXPECT_THAT(meus, HasSubstr("Atendimentos efetuados a clientes não cadastrados: 1"));
  EXPECT_THAT(meus, HasSubstr("Total de atendimentos: 7"));
  // Once every call is finished, ADMIN has no calls listed and no continue buttons.
  Sql("update TABATND1 set Finalizado=1");
  std::string nenhum = Pagina("/MeusAtendimentos", admin);
  EXPECT_THAT(nenhum, HasSubstr("Total de atendimentos: 0"));
  EXPECT_THAT(nenhum, Not(HasSubstr("NUMATEND")));
}

TEST_F(ListasTest, PendingReportCountsActiveUsers) {
  // Unfinished call for ANTIGO (user 5), whose Inativo is null; the report must leave it out.
  Sql("insert into TABATND1(Controle,LkUser,LkCliente,Finalizado) values(46,5,1,0)");
  std::string relatorio = Pagina("/RAP1", admin);
  EXPECT_THAT(relatorio, HasSubstr("Relatório de atendimentos pendentes por usuário"));
  // ADMIN: 15 unfinished, 3 of them walk-ins (10, 20, 40) and 44 with a null customer; JOAO: 7, one walk-in.
  const std::string cadastrados = relatorio.substr(0, relatorio.find("Clientes não cadastrados:"));
  const std::string naoCadastrados = relatorio.substr(relatorio.find("Clientes não cadastrados:"));
  // ADMIN's 15 pending less the 4 without a customer gives 11.
  EXPECT_THAT(cadastrados, HasSubstr("ADMIN</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">11<"));
  EXPECT_THAT(cadastrados, HasSubstr("JOAO</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">6<"));
  // The registered-customer total is 11 for ADMIN plus 6 for JOAO.
  EXPECT_THAT(cadastrados, HasSubstr("<B>17</B>"));
  EXPECT_THAT(naoCadastrados, HasSubstr("ADMIN</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">4<"));
  EXPECT_THAT(relatorio, Not(HasSubstr("ANTIGO")));
  Sql("update TABATND1 set Finalizado=1");
  // With nothing pending, the report has no total row.
  EXPECT_THAT(Pagina("/RAP1", admin), Not(HasSubstr("TOTAL")));
}

}  // namespace
