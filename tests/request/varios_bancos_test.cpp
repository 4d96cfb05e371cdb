// The multi-database mode's login: the database it names and the token file that keeps each session's database.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/TwMain.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

constexpr std::string_view kEscolhaBanco = "Escolha na lista um banco de dados disponível para entrar no sistema.";

// On the embedded engine the server's one database is "main".
class VariosBancosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.EscreveIniQuorin("[SQL Server]\r\nServidor=(localdb)\\MSSQLLocalDB\r\nVariosBancos=1\r\n");
    test::ExecutaSql(inst.Banco(), "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend) values(1,'ADMIN','123456',3,1);");
  }

  web::Response Loga(const std::string& banco, const std::string& senha = "123456") {
    return inst.Executa("/LogaUsuario", {{"NOME", "ADMIN"}, {"SAZUN", senha}, {"MSSQLBANCO", banco}});
  }

  std::filesystem::path Logins() const { return inst.Programa() / "Logins.dat"; }
  std::string Sessoes() const { return test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX"); }

  InstalacaoTeste inst;
};

// A name the connection cannot name, the server's own database, one the server does not list or none: refused with a
// message before any connection, never opened as the server's default database.
TEST_F(VariosBancosTest, ALoginNamesOnlyAListedDatabase) {
  for (const std::string banco : {"Loja Centro", "Açougue", "master", "outra", ""}) {
    SCOPED_TRACE(banco);
    EXPECT_THAT(Loga(banco).content, HasSubstr(kEscolhaBanco));
    EXPECT_EQ(Sessoes(), "0");
    EXPECT_FALSE(std::filesystem::exists(Logins()));
  }
  const web::Request login =
      InstalacaoTeste::Requisicao("/LogaUsuario", {{"NOME", "ADMIN"}, {"MSSQLBANCO", "Loja Centro"}});
  TwMain semNome(login, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  semNome.WebModuleBeforeDispatch();
  EXPECT_FALSE(semNome.Conexao.Connected());

  const web::Response entra = Loga("main");
  EXPECT_THAT(entra.content, HasSubstr("Menu principal"));
  const std::string token = test::ConsultaValor(inst.Banco(), "select Validador from TabTARVEX");
  EXPECT_THAT(test::ReadFile(Logins()), testing::StartsWith(token + ";main;" + Date::Today().ToIso()));
}

// A full token file: a refused login writes nothing, and a login drops the lines of sessions past their longest
// life and, beyond the limit, the oldest lines without a moment, never the session another database has open.
TEST_F(VariosBancosTest, AFullTokenFileKeepsTheSessionsThatMayLive) {
  const std::string viva(30, '7'), antiga(30, '6');
  std::string conteudo;
  for (int i = 0; i < 100'000; ++i) conteudo += std::to_string(1'000'000 + i) + ";LOJA_X\r\n";
  conteudo += antiga + ";LOJA_C;" + DateTime::Now().AddSeconds(-2 * 86400).ToIso() + "\n";
  conteudo += viva + ";LOJA_B;" + DateTime::Now().AddSeconds(-3600).ToIso() + "\n";
  test::WriteFile(Logins(), conteudo);

  EXPECT_THAT(Loga("main", "errada").content, HasSubstr("ATENÇÃO: Usuário e/ou senha incorretos!"));
  EXPECT_TRUE(test::ReadFile(Logins()) == conteudo);

  EXPECT_THAT(Loga("main").content, HasSubstr("Menu principal"));
  // (checked as booleans: a failure would print the whole file)
  const std::string arquivo = test::ReadFile(Logins());
  EXPECT_TRUE(arquivo.find("\n" + viva + ";LOJA_B;") != std::string::npos);
  EXPECT_TRUE(arquivo.find(antiga) == std::string::npos);
  EXPECT_TRUE(arquivo.starts_with("1000002;LOJA_X\n"));  // the two oldest lines went past the limit
  EXPECT_EQ(std::count(arquivo.begin(), arquivo.end(), '\n'), 100'000);

  // The other database's session still finds its database.
  const web::Request menu = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", viva}});
  TwMain outra(menu, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  outra.WebModuleBeforeDispatch();
  EXPECT_TRUE(outra.TokenEncontrado);
  EXPECT_EQ(outra.NomeBanco, "LOJA_B");
}

}  // namespace
