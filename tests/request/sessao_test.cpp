// Login, session check, request history, logout, rights, menus and the customer debt rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "core/TwMain.h"
#include "support/Instalacao.h"
#include "support/Paralelo.h"
#include "support/TesteComSessao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// Users: ADMIN (level 3, every right), SUPER (level 2, cash and cheque deposits), VENDE (level 1, sales),
// INATIVO (inactive).
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,Inativo,descMax,MnCliente,MnCtrlEst,MnPv,MnListVend,"
    "MnContrCx,MnChqDep,MnRecados,MnAtendListar,EstIncProd,MnPedCompras,SW_REL) values"
    "(1,'ADMIN','123456',3,1,0,10,1,1,1,1,1,1,1,1,1,1,1),"
    "(2,'Super','abcdef',2,1,0,5,0,0,0,0,1,1,0,0,0,0,0),"
    "(3,'Vende','vvvvvv',1,2,0,0,1,0,1,NULL,0,0,0,0,0,0,0),"
    "(4,'INATIVO','123456',1,1,1,0,1,1,1,1,1,1,1,1,1,1,1);";

class SessaoTest : public tarvex::test::TesteComSessao {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kUsuarios); }

  // Logs in and returns the new session token (read from the session table).

  // Sets the last request of the session `segundos` seconds before `agora`.
  void UltimoAcesso(const std::string& token, const DateTime& agora, int segundos) {
    auto instante = std::chrono::sys_days(agora.date.ToSysDays()) + std::chrono::seconds(agora.time.SecondsOfDay() - segundos);
    auto dia = std::chrono::floor<std::chrono::days>(instante);
    Date data = Date::FromSysDays(dia);
    int s = static_cast<int>((instante - dia).count());
    Time hora{s / 3600, s / 60 % 60, s % 60, 0};
    test::ExecutaSql(inst.Banco(), "update TabTARVEX set Fim='" + hora.ToIso() + "', DataFim='" + data.ToIso() +
                                       "' where Validador='" + token + "'");
  }

  std::string Valida(const std::string& token, const DateTime& agora) {
    auto request = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", token}});
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.Relogio = [agora] { return agora; };
    wMain.WebModuleBeforeDispatch();
    return wMain.Validar(token);
  }

};

TEST_F(SessaoTest, LoginComparesNameAndPasswordInUpperCase) {
  struct Caso {
    std::string nome, senha;
    bool entra;
  } casos[] = {{"admin", "123456", true}, {"SUPER", "ABCDEF", true}, {"super", "abcdef", true},
               {"ADMIN", "12345", false},  {"ninguem", "123456", false}, {"' or '1'='1", "' or '1'='1", false}};
  for (const auto& caso : casos) {
    web::Response resposta = inst.Executa("/LogaUsuario", {{"NOME", caso.nome}, {"SAZUN", caso.senha}});
    EXPECT_EQ(Contem(resposta.content, "Menu principal"), caso.entra) << caso.nome;
    EXPECT_EQ(Contem(resposta.content, "ATENÇÃO: Usuário e/ou senha incorretos!"), !caso.entra) << caso.nome;
  }
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX"), "3");
}

TEST_F(SessaoTest, LoginCreatesTheSessionRowAndCookies) {
  web::Response resposta = inst.Executa("/logausuario", {{"NOME", "Vende"}, {"SAZUN", "VVVVVV"}, {"LEMBRARNOME", "on"}});
  std::string token = test::ConsultaValor(inst.Banco(), "select Validador from TabTARVEX");
  ASSERT_EQ(token.size(), 30u);
  EXPECT_EQ(token.find_first_not_of("012345678"), std::string::npos);
  EXPECT_THAT(resposta.content, HasSubstr("NAME=\"VALIDADOR\" VALUE=\"" + token + "\""));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkUser || '|' || IP || '|' || (Data=date('now','localtime')) "
                                              "from TabTARVEX"),
            "3|127.0.0.1|1");
  ASSERT_EQ(resposta.cookies.size(), 1u);
  EXPECT_EQ(resposta.cookies[0].name, "Usuario");
  EXPECT_EQ(resposta.cookies[0].value, "Vende");
  EXPECT_EQ(resposta.cookies[0].path, "/cgi-bin/tarvex");

  auto explorer = InstalacaoTeste::Requisicao("/logausuario", {{"NOME", "Vende"}, {"SAZUN", "vvvvvv"}});
  explorer.userAgent = "Mozilla/5.0 (Windows NT 10.0; Trident/7.0; rv:11.0) like Gecko";
  web::Response ie = inst.Executa(explorer);
  std::set<std::string> nomes;
  for (const auto& cookie : ie.cookies) nomes.insert(cookie.name + "=" + cookie.value);
  EXPECT_EQ(nomes, (std::set<std::string>{"MenuRapido=1", "Usuario="}));

  // Every token is new.
  std::set<std::string> tokens;
  for (int i = 0; i < 50; ++i) tokens.insert(TwMain::NovoValidador());
  EXPECT_EQ(tokens.size(), 50u);
}

TEST_F(SessaoTest, LoginRefusesInactiveUsersAndTablesWithoutLkVend) {
  web::Response inativo = inst.Executa("/logausuario", {{"NOME", "INATIVO"}, {"SAZUN", "123456"}});
  EXPECT_THAT(inativo.content, HasSubstr("ATENÇÃO: Este usuário está inativo!"));
  test::ApagaColuna(inst.Banco(), "TABUSER", "LkVend");
  web::Response semColuna = inst.Executa("/logausuario", {{"NOME", "ADMIN"}, {"SAZUN", "123456"}});
  EXPECT_THAT(semColuna.content, HasSubstr("não foi encontrado na tabela TABUSER do banco de dados."));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX"), "0");
}

TEST_F(SessaoTest, SessionTableOfTheDesktopProductGetsItsLastRequestDay) {
  test::ExecutaSql(inst.Banco(),
                   "drop table TabTARVEX; create table TabTARVEX (Controle integer primary key autoincrement, "
                   "Validador varchar(30), Inicio time, Fim time, Data date, LkUser integer, IP varchar(15), "
                   "Historico text);");
  const std::string primeira = Entra("ADMIN", "123456"), segunda = Entra("Vende", "vvvvvv");
  for (const std::string& token : {primeira, segunda}) {
    const std::string menu = Pagina("/MenuPrincipal", token);
    EXPECT_THAT(menu, testing::HasSubstr("Menu principal"));
    EXPECT_THAT(menu, testing::Not(testing::HasSubstr("Erro de autenticação")));
  }
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX where DataFim=date('now','localtime')"),
            "2");
}

// A database login without the right to alter the session table (here: the table is a view over another that
// lacks the program's columns): the login writes why to the error file and the session works without them.
TEST_F(SessaoTest, ASessionTableThatCannotBeAlteredStillLetsUsersIn) {
  test::ExecutaSql(inst.Banco(),
                   "drop table TabTARVEX;"
                   "create table Sessoes (Controle integer primary key autoincrement, Validador varchar(30), "
                   "Inicio time, Fim time, Data date, LkUser integer, IP varchar(15), Historico text);"
                   "create view TabTARVEX as select * from Sessoes;"
                   "create trigger TabTARVEX_insere instead of insert on TabTARVEX begin "
                   "insert into Sessoes (Validador, Inicio, Fim, Data, LkUser, IP, Historico) values "
                   "(new.Validador, new.Inicio, new.Fim, new.Data, new.LkUser, new.IP, new.Historico); end;"
                   "create trigger TabTARVEX_altera instead of update on TabTARVEX begin "
                   "update Sessoes set Validador=new.Validador, Fim=new.Fim, Historico=new.Historico "
                   "where Controle=old.Controle; end;");
  const std::string token = Entra("ADMIN", "123456");
  ASSERT_EQ(token.size(), 30u);
  EXPECT_THAT(Pagina("/MenuPrincipal", token), HasSubstr("Menu principal"));
  const std::string erros = test::ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(erros, HasSubstr("Coluna TabTARVEX.DataFim não criada"));
  EXPECT_THAT(erros, HasSubstr("Coluna TabTARVEX.LkDevedorAutorizado não criada"));
  EXPECT_THAT(erros, Not(HasSubstr("Erro de autenticação")));
}

// A desktop database made without the indexes the pages need gets them, and their planner statistics, at the first
// login; an index whose columns an index of the desktop's already leads with is not copied; an index whose table is
// missing is skipped and reported in the error file, and the login goes on.
TEST_F(SessaoTest, LoginAddsTheIndexesADesktopDatabaseLacks) {
  test::ExecutaSql(inst.Banco(), "insert into TABCR1(Valor,Vencimento) values(1,'2026-01-05'); "
                                 "insert into TABCLI(Nome) values('Ana'); analyze TABCR1; "
                                 "drop index IX_TABCR1_Vencimento_Valores; drop index IX_TABCLI_Nome; drop table TABATND4; "
                                 "drop index IX_TABCLI_CGC; create index CGC_DO_DESKTOP on TABCLI(CGC, Nome);");
  const std::string token = Entra("ADMIN", "123456");
  EXPECT_THAT(Pagina("/MenuPrincipal", token), HasSubstr("Menu principal"));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from sqlite_master where type='index' and name in "
                                              "('IX_TABCR1_Vencimento_Valores','IX_TABCLI_Nome')"),
            "2");
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from sqlite_stat1 where idx in "
                                              "('IX_TABCR1_Vencimento_Valores','IX_TABCLI_Nome')"),
            "2");  // the database keeps planner statistics, so the new indexes get theirs
  EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr("Índices não criados:\nIX_TABATND4_LkCliente: "));
  // The desktop's own index on the same leading column serves: no copy under the schema's name.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from sqlite_master where name='IX_TABCLI_CGC'"), "0");
}

TEST_F(SessaoTest, ValidarRefusals) {
  std::string token = Entra("ADMIN", "123456");
  DateTime agora = DateTime::Now();
  EXPECT_THAT(Valida("", agora), HasSubstr("Erro de autenticação."));
  EXPECT_THAT(Valida("000000000000000000000000000000", agora), HasSubstr("Erro de autenticação!"));
  EXPECT_THAT(Valida("' or ''='", agora), HasSubstr("Erro de autenticação!"));
  EXPECT_EQ(Valida(token, agora), "");

  inst.EscreveIniQuorin("[SQL Server]\r\nServidor=servidor-remoto\r\nVariosBancos=1\r\n");
  setenv("TARVEX_ODBC_DRIVER", "/nao/existe.so", 1);
  web::Response semBanco = inst.Executa("/MenuPrincipal", {{"VALIDADOR", token}});
  unsetenv("TARVEX_ODBC_DRIVER");
  EXPECT_THAT(semBanco.content, HasSubstr("O banco de dados não foi conectado.")) << semBanco.content;
}

TEST_F(SessaoTest, SessionAgeCountsDateAndTime) {
  std::string token = Entra("ADMIN", "123456");
  DateTime meiaNoite{Date::Today(), {0, 10, 0, 0}};
  struct Caso {
    DateTime agora;
    int segundosDesde;
    bool valida;
  } casos[] = {
      {DateTime::Now(), 43 * 60, true},
      {DateTime::Now(), 44 * 60, false},
      {meiaNoite, 20 * 60, true},            // 23:50 yesterday to 00:10 today
      {DateTime::Now(), 24 * 3600, false},   // yesterday at the same hour
      {DateTime::Now(), 0, true},
  };
  for (const auto& caso : casos) {
    UltimoAcesso(token, caso.agora, caso.segundosDesde);
    std::string resposta = Valida(token, caso.agora);
    EXPECT_EQ(resposta.empty(), caso.valida) << caso.segundosDesde << " " << resposta;
    if (!caso.valida) {
      EXPECT_THAT(resposta, HasSubstr("O módulo TARVEX foi encerrado por inatividade."));
    }
  }
}

// However busy, a session ends a working day after its login: TARVEX_DURACAO_SESSAO hours, 12 when unset or out of
// bounds.
TEST_F(SessaoTest, ASessionEndsAWorkingDayAfterItsLogin) {
  const std::string token = Entra("ADMIN", "123456");
  const DateTime agora = DateTime::Now();
  struct Caso {
    std::string horas;
    int desdeLogin;
    bool valida;
  } casos[] = {
      {"", 11 * 3600 + 3000, true}, {"", 12 * 3600 + 60, false}, {"2", 3600, true},
      {"2", 2 * 3600 + 60, false},  {"99", 12 * 3600 + 60, false},
  };
  for (const auto& caso : casos) {
    test::VariavelAmbiente duracao("TARVEX_DURACAO_SESSAO", caso.horas);
    const DateTime login = agora.AddSeconds(-caso.desdeLogin);
    test::ExecutaSql(inst.Banco(), "update TabTARVEX set Data='" + login.date.ToIso() + "', Inicio='" +
                                       login.time.ToIso() + "' where Validador='" + token + "'");
    UltimoAcesso(token, agora, 60);
    const std::string resposta = Valida(token, agora);
    EXPECT_EQ(resposta.empty(), caso.valida) << caso.horas << " " << caso.desdeLogin;
    if (!caso.valida) {
      EXPECT_THAT(resposta, HasSubstr("passou da duração máxima"));
    }
  }
}

TEST_F(SessaoTest, GravaLogStoresOneLinePerRequest) {
  std::string token = Entra("ADMIN", "123456");
  auto request = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", token}});
  {
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    for (const char* texto : {"primeira", "segunda", "terceira"}) wMain.GravaLog(token, texto);
    wMain.WebModuleAfterDispatch();
  }
  {
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    wMain.GravaLog(token, "outra requisição");
    wMain.WebModuleAfterDispatch();
  }
  std::string historico = test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX");
  ASSERT_GT(historico.size(), 22u) << historico;
  EXPECT_EQ(historico.substr(5), " - primeira\r" + historico.substr(17, 5) + " - outra requisição");
}

// Two requests of one session at once: one writing (holding the write lock), one reading, whose line waits for
// that lock; each request's line is kept.
TEST_F(SessaoTest, GravaLogKeepsTheLinesOfConcurrentRequestsOfTheSession) {
  const std::string token = Entra("ADMIN", "123456");
  const Instalacao instalacao{"/usr/lib/cgi-bin/tarvex"};
  const auto pedidoEscrita = InstalacaoTeste::Requisicao("/FinalizarVenda", {{"VALIDADOR", token}});
  const auto pedidoLeitura = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", token}});
  TwMain escrita(pedidoEscrita, instalacao);
  escrita.WebModuleBeforeDispatch();
  escrita.GravaLog(token, "escrita");
  test::Paralelo leitura([&] {
    TwMain m(pedidoLeitura, instalacao);
    m.WebModuleBeforeDispatch();
    m.GravaLog(token, "leitura");
    m.WebModuleAfterDispatch();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the reading request now waits for the lock
  escrita.WebModuleAfterDispatch();
  leitura.Espera();
  const std::string historico = test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX");
  EXPECT_THAT(historico, HasSubstr(" - escrita"));
  EXPECT_THAT(historico, HasSubstr(" - leitura"));
}

// A request that writes outside the write transaction (a reading route's history line) after reading the settings:
// the settings leave no snapshot of the database behind, so another request's commit in between does not fail it.
TEST_F(SessaoTest, SettingsReadLeaveNoSnapshotThatFailsALaterWrite) {
  const std::string token = Entra("ADMIN", "123456");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Teste','A','1'),('Teste','B','2')");
  const auto pedido = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", token}});
  TwMain m(pedido, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  m.WebModuleBeforeDispatch();
  EXPECT_EQ(m.ConfigBanco->ReadString("Teste", "A", ""), "1");
  test::ExecutaSql(inst.Banco(), "update TABZUNINI set Valor='3' where Ident='B'");
  m.GravaLog(token, "depois");
  m.WebModuleAfterDispatch();
  EXPECT_THAT(test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX"), HasSubstr(" - depois"));
}

TEST_F(SessaoTest, LogoutClearsTheToken) {
  std::string token = Entra("ADMIN", "123456");
  inst.Executa("/", {{"ORIGEM", "ENCERRAR"}, {"VALIDADOR", token}});
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX where Validador is null"), "1");
  web::Response depois = inst.Executa("/MenuPrincipal", {{"VALIDADOR", token}});
  EXPECT_THAT(depois.content, HasSubstr("Erro de autenticação!"));
}

// One browser, one session: a login ends the session the browser held before (the login form posts its token), and
// deletes the slips it made; a failed login ends nothing, and a logout ends its own session only.
TEST_F(SessaoTest, LoginEndsTheBrowsersEarlierSessionAndLogoutEndsItsOwn) {
  auto valida = [&](const std::string& token) {
    return !Contem(inst.Executa("/MenuPrincipal", {{"VALIDADOR", token}}).content, "Erro de autenticação");
  };
  auto pastaBoletos = [&](const std::string& token) {
    return inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "boletos" /
           test::ConsultaValor(inst.Banco(), "select Controle from TabTARVEX where Validador='" + token + "'");
  };
  const std::string primeira = Entra("ADMIN", "123456"), outroNavegador = Entra("Super", "abcdef");
  ASSERT_EQ(primeira.size(), 30u);
  const std::filesystem::path boletos = pastaBoletos(primeira);
  test::WriteFile(boletos / "boleto-1-0123456789abcdef.pdf", "%PDF");

  // Neither a failed login nor a posted value that is no token of a session ends anything.
  inst.Executa("/LogaUsuario", {{"NOME", "Vende"}, {"SAZUN", "errada"}, {"SESSAOANTERIOR", primeira}});
  for (const std::string& estranho : {std::string("' or '1'='1"), std::string(30, '1'), std::string()})
    ASSERT_EQ(inst.Entra("Vende", "vvvvvv", {{"SESSAOANTERIOR", estranho}}).size(), 30u) << estranho;
  EXPECT_TRUE(valida(primeira));

  const std::string segunda = inst.Entra("Vende", "vvvvvv", {{"SESSAOANTERIOR", primeira}});
  ASSERT_EQ(segunda.size(), 30u);
  EXPECT_FALSE(valida(primeira));
  EXPECT_FALSE(std::filesystem::exists(boletos));
  EXPECT_TRUE(valida(segunda));
  EXPECT_TRUE(valida(outroNavegador));

  inst.Executa("/", {{"ORIGEM", "ENCERRAR"}, {"VALIDADOR", segunda}});
  EXPECT_FALSE(valida(segunda));
  EXPECT_TRUE(valida(outroNavegador));
}

// A session ended by inactivity has its slips deleted by the next request anyone makes (here the login page of
// another browser); the slips of a live session stay, whatever their age, and so does what is no session's folder.
// A slip newer than the inactivity limit in the folder of a session that looks ended stays too: its request wrote it
// after the sweep listed the folder and had not committed the session's activity when the sweep read it.
TEST_F(SessaoTest, SlipsOfASessionEndedByInactivityGoWithTheNextRequest) {
  const std::filesystem::path raiz = inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "boletos";
  const auto pasta = [&](const std::string& token) {
    return raiz / test::ConsultaValor(inst.Banco(), "select Controle from TabTARVEX where Validador='" + token + "'");
  };
  const std::string inativa = Entra("ADMIN", "123456"), viva = Entra("Super", "abcdef");
  const DateTime agora = DateTime::Now();
  UltimoAcesso(inativa, agora, 44 * 60);
  UltimoAcesso(viva, agora, 10 * 60);
  const std::vector<std::filesystem::path> apagadas{pasta(inativa), raiz / "987654"};  // the second: no session row
  const std::vector<std::filesystem::path> mantidas{pasta(viva), raiz / "outra"};
  const auto antes = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(44);
  constexpr const char* kBoleto = "boleto-1-0123456789abcdef.pdf";
  for (const auto& boletos : {apagadas, mantidas})
    for (const auto& p : boletos) {
      test::WriteFile(p / kBoleto, "%PDF");
      std::filesystem::last_write_time(p / kBoleto, antes);
      std::filesystem::last_write_time(p, antes);
    }
  const std::filesystem::path novo = raiz / "987654" / "boleto-2-0123456789abcdef.pdf";
  test::WriteFile(novo, "%PDF");
  std::filesystem::last_write_time(raiz / "987654", antes);

  inst.Executa("/", {});
  EXPECT_FALSE(std::filesystem::exists(pasta(inativa)));
  EXPECT_FALSE(std::filesystem::exists(raiz / "987654" / kBoleto));
  EXPECT_TRUE(std::filesystem::exists(novo));
  for (const auto& p : mantidas) EXPECT_TRUE(std::filesystem::exists(p / kBoleto)) << p;
}

// Another writer takes the write lock as soon as a request's work is committed and holds it past the request's lock
// wait (one second here): the history line of the work recorded is kept all the same.
TEST_F(SessaoTest, TheHistoryLineOfRecordedWorkSurvivesALockTakenRightAfterTheCommit) {
  const std::string admin = Entra("ADMIN", "123456");
  test::VariavelAmbiente espera("TARVEX_ESPERA_BLOQUEIO", "1");
  struct Escritor {
    std::string banco;
    sqlite_api::sqlite3* conexao = nullptr;
  } escritor{inst.Banco().string()};
  // Called on the request's connection after each commit, its write lock released.
  const auto tomaBloqueio = [](void* dados, sqlite_api::sqlite3*, const char*, int) {
    Escritor& e = *static_cast<Escritor*>(dados);
    if (e.conexao == nullptr && sqlite_api::sqlite3_open(e.banco.c_str(), &e.conexao) == SQLITE_OK)
      sqlite_api::sqlite3_exec(e.conexao, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    return SQLITE_OK;
  };
  web::Response resposta;
  {
    const web::Request pedido = InstalacaoTeste::Requisicao(
        "/GravarRecado", {{"VALIDADOR", admin}, {"ORIGEM", "NOVO"}, {"DESTINO", "2"}, {"RECADO", "Ligar."}});
    TwMain m(pedido, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    sqlite_api::sqlite3_wal_hook(
        static_cast<soci::sqlite3_session_backend*>(m.Conexao.Session().get_backend())->conn_, tomaBloqueio,
        &escritor);
    resposta = m.Despachar();
  }
  ASSERT_NE(escritor.conexao, nullptr);
  sqlite_api::sqlite3_exec(escritor.conexao, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite_api::sqlite3_close(escritor.conexao);
  EXPECT_THAT(resposta.content, HasSubstr("Recado gravado com sucesso."));
  EXPECT_THAT(test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX where Validador='" + admin + "'"),
              HasSubstr("Incluiu recado"));
}

TEST_F(SessaoTest, SubMenusFollowRights) {
  std::string admin = Entra("ADMIN", "123456");
  std::string super = Entra("super", "abcdef");
  std::string vende = Entra("vende", "vvvvvv");
  struct Caso {
    std::string token, caminho, esperado;
    bool presente;
  } casos[] = {
      {super, "/MenuEstoque", "Você não pode acessar esta opção do sistema.", true},
      {admin, "/MenuEstoque", "VALUE=\"Incluir produto\"", true},
      {vende, "/MenuCadastroClientes", "VALUE=\"Pesquisar cliente\"", true},
      {vende, "/MenuCadastroClientes", "Liberar acesso", false},
      {super, "/MenuFinanceiro", "VALUE=\"Contas a receber\" CLASS=btMedio disabled=true", true},
      {super, "/MenuFinanceiro", "VALUE=\"Controle de cheques\" CLASS=btMedio accessKey=\"H\">", true},
      {vende, "/MenuFinanceiro", "VALUE=\"Controle de cheques\" CLASS=btMedio accessKey=\"H\" disabled=true>", true},
      {vende, "/MenuVendas", "VALUE=\"Listagem de vendas\" CLASS=btMedio disabled=true", true},
      {vende, "/MenuVendas", "Vendas loja virtual", false},
      {super, "/MenuControleCaixa", "Saldo do caixa", true},
  };
  for (const auto& caso : casos) {
    web::Response resposta = inst.Executa(caso.caminho, {{"VALIDADOR", caso.token}});
    EXPECT_EQ(Contem(resposta.content, caso.esperado), caso.presente) << caso.caminho << " " << caso.esperado;
    if (caso.esperado.rfind("Você", 0) != 0) {
      EXPECT_THAT(resposta.content, HasSubstr("</BODY></HTML>")) << caso.caminho;
    }
  }
}

TEST_F(SessaoTest, MainMenuFormsAndNotices) {
  std::string admin = Entra("ADMIN", "123456");
  std::string vende = Entra("vende", "vvvvvv");
  test::ExecutaSql(inst.Banco(), "insert into TabRecad(LkUser,OK) values(1,0),(1,NULL);"
                                 "insert into TabAtnd1(LkUser,FINALIZADO) values(1,0)");
  web::Response compacta = inst.Executa("/MenuPrincipal", {{"VALIDADOR", admin}});
  EXPECT_THAT(compacta.content, HasSubstr("VALUE=\"Cadastro de clientes\" CLASS=btPadrao>"));
  EXPECT_THAT(compacta.content, HasSubstr("Existem 2 recados não lidos para você"));
  EXPECT_THAT(compacta.content, HasSubstr("Existe 1 atendimento pendente para você."));
  EXPECT_THAT(compacta.content, HasSubstr("Banco de dados: "));

  web::Response vendedor = inst.Executa("/MenuPrincipal", {{"VALIDADOR", vende}});
  EXPECT_THAT(vendedor.content, HasSubstr("VALUE=\"Log de acessos\" CLASS=btPadrao disabled=true>"));
  EXPECT_THAT(vendedor.content, HasSubstr("VALUE=\"Vendas\" CLASS=btPadrao>"));
  EXPECT_THAT(vendedor.content, Not(HasSubstr("Banco de dados: ")));

  web::Response rapido = inst.Executa("/MenuPrincipal", {{"VALIDADOR", admin}, {"ORIGEM", "MENURAPIDO"}});
  EXPECT_THAT(rapido.content, HasSubstr("<DIV ID=\"menuBar\" CLASS=\"menuBar\">"));
  EXPECT_THAT(rapido.content, HasSubstr("InitMenu();"));
  EXPECT_THAT(rapido.content, HasSubstr("NAME=\"menusw\""));
  EXPECT_THAT(rapido.content, Not(HasSubstr("FocarBotao")));
  ASSERT_EQ(rapido.cookies.size(), 1u);
  EXPECT_EQ(rapido.cookies[0].name + "=" + rapido.cookies[0].value, "MenuRapido=1");

  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nMenuCompleto=1\r\n");
  web::Response completa = inst.Executa("/MenuPrincipal", {{"VALIDADOR", admin}, {"ORIGEM", "BOTOES"}});
  EXPECT_TRUE(Contem(completa.content, "Cadastro de fornecedores") == false);
  EXPECT_THAT(completa.content, HasSubstr("VALUE=\"Pesquisar cliente\" CLASS=btMedio2>"));
  auto movel = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", admin}});
  movel.userAgent = "Mozilla/5.0 (Linux; Android 14) Mobile";
  EXPECT_THAT(inst.Executa(movel).content, Not(HasSubstr("CLASS=btMedio2")));
}

TEST_F(SessaoTest, ClienteTemDebitoByWeekdayAndCheques) {
  Date hoje = Date::Today();
  auto diaDaSemanaAntes = [&](int diaSemana, int minimoDias) {  // the latest date on that weekday at least N days ago
    Date d = hoje.AddDays(-minimoDias);
    while (d.DayOfWeek() != diaSemana) d = d.AddDays(-1);
    return d;
  };
  auto fimDeSemana = [](Date d) { return d.DayOfWeek() == 1 || d.DayOfWeek() == 7; };
  struct Caso {
    std::string nome;
    std::vector<Date> vencimentos, depositos;
    int devolvidos;
    bool fabricante, devedor;
    std::string alerta;
  } casos[] = {
      {"due yesterday", {hoje.AddDays(-1)}, {}, 0, false, false, ""},
      // A weekend due date has more days of grace: two days later is not yet late on a Monday or a Tuesday.
      {"due two days ago", {hoje.AddDays(-2)}, {}, 0, false, !fimDeSemana(hoje.AddDays(-2)), ""},
      {"sunday, 4 days", {diaDaSemanaAntes(1, 4)}, {}, 0, false, hoje.AddDays(-4) > diaDaSemanaAntes(1, 4), ""},
      {"sunday, 5 days", {diaDaSemanaAntes(1, 5)}, {}, 0, false, true, ""},
      {"saturday, 4 days", {diaDaSemanaAntes(7, 4)}, {}, 0, false, true, ""},
      {"friday, vendor", {diaDaSemanaAntes(6, 2)}, {}, 0, true, diaDaSemanaAntes(6, 2) < hoje.AddDays(-5), ""},
      {"cheque 5 days", {}, {hoje.AddDays(-5)}, 1, false, true, "ATENÇÃO: Este cliente tem 1 cheque devolvido!"},
      {"cheque 4 days", {}, {hoje.AddDays(-4)}, 2, false, false, "ATENÇÃO: Este cliente tem 2 cheques devolvidos!"},
      {"receivable hides cheque warning", {hoje.AddDays(-10)}, {}, 3, false, true, ""},
  };
  int cliente = 100;
  for (const auto& caso : casos) {
    ++cliente;
    std::string sql;
    for (const auto& v : caso.vencimentos)
      sql += "insert into TABCR1(LkCliente,Vencimento) values(" + std::to_string(cliente) + ",'" + v.ToIso() + "');";
    for (const auto& d : caso.depositos)
      sql += "insert into TABCHQ1(LkCliente,Depositar) values(" + std::to_string(cliente) + ",'" + d.ToIso() + "');";
    for (int i = 0; i < caso.devolvidos; ++i)
      sql += "insert into TABCHQ2(Controle,LkCliente,Retornou) values(" + std::to_string(cliente * 10 + i) + "," +
             std::to_string(cliente) + ",1);";
    if (!sql.empty()) test::ExecutaSql(inst.Banco(), sql);
    auto request = InstalacaoTeste::Requisicao("/");
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.ModoFabricante = caso.fabricante;
    EXPECT_EQ(wMain.ClienteTemDebito(std::to_string(cliente)), caso.devedor) << caso.nome;
    EXPECT_EQ(wMain.MensagemAlerta, caso.alerta) << caso.nome;
  }
}

}  // namespace
