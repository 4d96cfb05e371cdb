// Password checks under their throttle: the login, a supervisor's authorisation and the password change; and the
// sessions that end with their user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/TwMain.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"

using ::testing::HasSubstr;
using ::testing::Not;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN (level 3, may authorise debtors), VENDE (level 1), two users sharing a password that authorises, one
// without the right, and an inactive one with it.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,Inativo,MnCliente,MnPv,PVLibDev) values"
    "(1,'ADMIN','123456',3,1,0,1,1,1),"
    "(2,'VENDE','vvvvvv',1,2,0,1,1,0),"
    "(3,'DUPLA','dup123',2,1,0,0,0,1),"
    "(4,'DUPLB','DUP123',2,1,0,0,0,1),"
    "(5,'NOLIB','nolib1',2,1,0,0,0,0),"
    "(6,'INATIVO','inat01',3,1,1,1,1,1);";

constexpr std::string_view kSenhaIncorreta = "ATENÇÃO: Usuário e/ou senha incorretos!";
constexpr std::string_view kBloqueio = "Muitas tentativas com senha incorreta";

class SenhasTest : public test::TesteComSessao {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kUsuarios); }

  // A login post at `agora` from `endereco`.
  std::string Loga(const std::string& nome, const std::string& senha, const DateTime& agora,
                   const std::string& endereco = "127.0.0.1") {
    web::Request request = InstalacaoTeste::Requisicao("/LogaUsuario", {{"NOME", nome}, {"SAZUN", senha}});
    request.remoteAddr = endereco;
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.Relogio = [agora] { return agora; };
    return wMain.Despachar().content;
  }

  std::string Consulta(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }

  // Two hours ago: the failures of the tests are past the throttle's hour when a test logs in on the real clock.
  const DateTime inicio = DateTime::Now().AddSeconds(-7200);
};

TEST_F(SenhasTest, LoginGuessesAreLockedAndRecordedAndTheRightPasswordWorksAfterTheLock) {
  for (int i = 0; i < 20; ++i) {
    const std::string pagina = Loga("admin", "00000" + std::to_string(i % 10), inicio.AddSeconds(i));
    // Five wrong passwords are told as such; the others are refused unchecked until the lock ends.
    EXPECT_THAT(pagina, HasSubstr(i < 5 ? kSenhaIncorreta : kBloqueio)) << i;
    if (i >= 5) {
      EXPECT_THAT(pagina, HasSubstr("depois das " + inicio.AddSeconds(64).time.ToIso())) << i;
    }
  }
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(60)), HasSubstr(kBloqueio));
  EXPECT_EQ(Consulta("select count(*) || '/' || sum(Recusas) || '/' || min(Nome) || '/' || min(Verificacao) || '/' || "
                     "min(IP) from TabTARVEXSenha"),
            "5/16/ADMIN/Login/127.0.0.1");
  // The next failure after the lock doubles it; then the right password enters.
  EXPECT_THAT(Loga("ADMIN", "999999", inicio.AddSeconds(70)), HasSubstr(kSenhaIncorreta));
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(70 + 119)), HasSubstr(kBloqueio));
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(70 + 121)), HasSubstr("Menu principal"));
  EXPECT_EQ(Consulta("select count(*) from TabTARVEX"), "1");

  // The failures are in the access log an administrator reads.
  const std::string log = Pagina("/Log", Entra("ADMIN", "123456"), {{"MODULO", "3"}});
  EXPECT_THAT(log, HasSubstr("<TD>Entrada no sistema</TD><TD>ADMIN</TD><TD>127.0.0.1</TD><TD>0</TD>"));
  EXPECT_THAT(log, HasSubstr("<TD>Entrada no sistema</TD><TD>ADMIN</TD><TD>127.0.0.1</TD><TD>16</TD>"));
  EXPECT_THAT(Pagina("/Log", Entra("ADMIN", "123456")), HasSubstr("<OPTION VALUE=\"3\">Senhas incorretas"));
}

// One address that tries many names is locked as a whole: another address is not.
TEST_F(SenhasTest, AnAddressTryingManyNamesIsLocked) {
  for (int i = 0; i < 20; ++i)
    EXPECT_THAT(Loga("NOME" + std::to_string(i), "123456", inicio.AddSeconds(i), "10.0.0.9"), HasSubstr(kSenhaIncorreta));
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(30), "10.0.0.9"), HasSubstr(kBloqueio));
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(30), "10.0.0.8"), HasSubstr("Menu principal"));
  EXPECT_THAT(Loga("ADMIN", "123456", inicio.AddSeconds(19 + 61), "10.0.0.9"), HasSubstr("Menu principal"));
}

// A salesperson guessing a supervisor's password: whatever makes a password fail (nobody has it, its user lacks the
// right, is inactive or shares it), the page says the same; after five the session's user is locked, and the
// right password is then refused unchecked too.
TEST_F(SenhasTest, AuthorisationGuessesTellNoCauseAndAreLockedAndRecorded) {
  const std::string vende = Entra("VENDE", "vvvvvv");
  const std::string causas[] = {"zzzzzz", "nolib1", "inat01", "dup123", "vvvvvv"};
  std::string primeira;
  for (int i = 0; i < 20; ++i) {
    const std::string pagina = Pagina("/ConfirmaDadosCli", vende,
                                      {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "1"}, {"SAVCD", causas[i % 5]}});
    if (i == 0) primeira = pagina;
    if (i < 5) {
      EXPECT_EQ(test::SemHoras(pagina), test::SemHoras(primeira)) << causas[i];
      EXPECT_THAT(pagina, HasSubstr("A senha informada não permite autorizar vendas para clientes devedores."));
    } else {
      EXPECT_THAT(pagina, HasSubstr(kBloqueio)) << i;
    }
  }
  EXPECT_THAT(Pagina("/ConfirmaDadosCli", vende, {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "1"}, {"SAVCD", "123456"}}),
              HasSubstr(kBloqueio));
  EXPECT_EQ(Consulta("select count(*) || '/' || sum(Recusas) || '/' || min(Nome) || '/' || min(Verificacao) || '/' || "
                     "min(LkUser) from TabTARVEXSenha"),
            "5/16/VENDE/Devedor/2");
  // Another user's session is not locked by them.
  EXPECT_THAT(Pagina("/ConfirmaDadosCli", Entra("ADMIN", "123456"),
                     {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "1"}, {"SAVCD", "123456"}}),
              Not(HasSubstr(kBloqueio)));
}

TEST_F(SenhasTest, ADeactivatedUsersOpenSessionIsRefusedAndEnded) {
  const std::string vende = Entra("VENDE", "vvvvvv");
  EXPECT_THAT(Pagina("/MenuPrincipal", vende), HasSubstr("Menu principal"));
  test::ExecutaSql(inst.Banco(), "update TABUSER set Inativo=1 where Controle=2");
  const std::string recusa = Pagina("/GravarRecado", vende, {{"PARA", "1"}, {"RECADO", "oi"}});
  EXPECT_THAT(recusa, HasSubstr(pages::kUsuarioInativo));
  EXPECT_EQ(Consulta("select count(*) from TabRecad"), "0");
  // Back in the desktop product, the user logs in anew: the old session stays ended.
  test::ExecutaSql(inst.Banco(), "update TABUSER set Inativo=0 where Controle=2");
  EXPECT_THAT(Pagina("/MenuPrincipal", vende), HasSubstr("Erro de autenticação!"));
}

TEST_F(SenhasTest, APasswordChangeEndsTheUsersOtherSessions) {
  const std::string aqui = Entra("VENDE", "vvvvvv"), outra = Entra("VENDE", "vvvvvv"), admin = Entra("ADMIN", "123456");
  const std::string pagina =
      Pagina("/AltSenha", aqui, {{"SAZUN", "VVVVVV"}, {"NSAZUN", "Nova#1"}, {"NSAZUN2", "Nova#1"}});
  EXPECT_THAT(pagina, HasSubstr("Sua senha foi alterada."));
  EXPECT_THAT(Pagina("/MenuPrincipal", outra), HasSubstr("Erro de autenticação!"));
  EXPECT_THAT(Pagina("/MenuPrincipal", aqui), HasSubstr("Menu principal"));
  EXPECT_THAT(Pagina("/MenuPrincipal", admin), HasSubstr("Menu principal"));
  EXPECT_EQ(Consulta("select Senha from TABUSER where Controle=2"), "Nova#1");
}

}  // namespace
