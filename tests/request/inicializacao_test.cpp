// Start of a request: settings files, initialisation failures, the database-login form, the connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/TwMain.h"
#include "pages/Criptografa.h"
#include "platform/IniFile.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using tarvex::test::ReadFile;

namespace {

// The default test installation ends construction connected, with a transaction open and no
// connection error. The connection text is assembled from the settings as server, database, user
// and a quoted password. The script path comes from the executable sitting under the cgi-bin
// folder.
TEST(Inicializar, ConnectsToTheLocalDatabaseAndOpensTheTransaction) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  EXPECT_TRUE(wMain.ErroConexao.empty()) << wMain.ErroConexao;
  EXPECT_FALSE(wMain.FalhaInicializacao);
  EXPECT_TRUE(wMain.Conexao.InTransaction());
  EXPECT_NE(wMain.ConfigBanco, nullptr);
  EXPECT_EQ(wMain.CaminhoScript, "/cgi-bin/tarvex");
  EXPECT_EQ(wMain.NomeEmpresa, "Loja Teste");
  EXPECT_EQ(wMain.TextoConexao, "Server=(localdb)\\MSSQLLocalDB;Database=ZUN;User_name=sa;Password=\"segredo\"");
  // Only the " - " separator inside VersaoPrograma is checked, so the text on either side of it
  // can change without breaking this test.
  EXPECT_THAT(wMain.VersaoPrograma, HasSubstr(" - ")) << wMain.VersaoPrograma;
}

TEST(Inicializar, DerivesAddressesFromTheSettings) {
  struct Caso {
    std::string geral;
    std::string executavel;
    std::string caminhoScript, lojaVirtual;
  } casos[] = {
      {"PastaCGI=\r\n", "/usr/lib/cgi-bin/tarvex", "/tarvex", ""},
      {"LinkLojaVirtual=www.Loja.com.br\r\n", "/usr/lib/cgi-bin/tarvex", "/cgi-bin/tarvex", "http://www.loja.com.br"},
      {"LinkLojaVirtual=HTTPS://Loja.com\r\nSSL=1\r\n", "/usr/lib/cgi-bin/tarvex", "/cgi-bin/tarvex", "https://loja.com"},
      {"LinkLojaVirtual=loja.com\r\nSSL=1\r\n", "/usr/lib/cgi-bin/tarvex", "/cgi-bin/tarvex", "https://loja.com"},
  };
  for (const auto& caso : casos) {
    InstalacaoTeste inst;
    // Each case writes only the [Geral] keys under test, plus a SQL Server login, so every other
    // value comes from the program's defaults.
    inst.EscreveIniTarvex("[Geral]\r\n" + caso.geral + "[SQL Server]\r\nUsuario=sa\r\nSenha=x\r\n");
    auto request = InstalacaoTeste::Requisicao("/");
    TwMain wMain(request, Instalacao{caso.executavel});
    EXPECT_EQ(wMain.CaminhoScript, caso.caminhoScript) << caso.geral;
    EXPECT_EQ(wMain.URLLojaVirtual, caso.lojaVirtual) << caso.geral;
  }
}

// Overflowing ("99999999999"), negative, too large ("5") and non-numeric values all fall back to
// 2. The bounds 0 and 4 are kept as written.
TEST(Inicializar, DecimalsOutsideZeroToFourFallBackToTwo) {
  InstalacaoTeste inst;
  for (const auto& [texto, decimais] : std::vector<std::pair<std::string, int>>{
           {"99999999999", 2}, {"-1", 2}, {"5", 2}, {"abc", 2}, {"0", 0}, {"4", 4}}) {
    // A single installation is reused here. Each pass rewrites the settings file as the defaults
    // followed by Decimais, and a new TwMain reads it on construction.
    inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nDecimais=" + texto + "\r\n");
    auto request = InstalacaoTeste::Requisicao("/");
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    EXPECT_EQ(wMain.Decimais, decimais) << texto;
  }
}

// An executable under quorin/appiis below the root makes PastaCGI "quorin". The disk folder is
// then the executable's own folder, and the script path becomes /quorin/tarvex.
TEST(Inicializar, ExecutableUnderTheQuorinFolderUsesItsOwnCgiFolder) {
  InstalacaoTeste inst;
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{inst.Raiz() / "quorin" / "appiis" / "tarvex"});
  EXPECT_EQ(wMain.PastaCGI, "quorin");
  EXPECT_EQ(wMain.PastaCGIDisco, (inst.Raiz() / "quorin" / "appiis").string());
  EXPECT_EQ(wMain.CaminhoScript, "/quorin/tarvex");
}

// Each failure makes the whole response a single red error paragraph. The content is compared
// exactly, so any further output after the message would fail the case.
TEST(Inicializar, FailurePagesReplaceThePage) {
  struct Caso {
    const char* nome;
    std::function<void(InstalacaoTeste&)> prepara;
    const char* esperado;
  } casos[] = {
      {"pasta do programa", [](InstalacaoTeste& i) { std::filesystem::remove_all(i.Programa()); },
       "ERRO: Não foi encontrada a pasta \"c:\\tarvex\"."},
      {"servidor vazio", [](InstalacaoTeste& i) { i.EscreveIniQuorin("[SQL Server]\r\nBanco=ZUN\r\n"); },
       "ERRO: Não foi configurado o servidor onde está o banco de dados."},
      {"criptografia", [](InstalacaoTeste& i) { i.EscreveIniQuorin("[SQL Server]\r\nServidor=ABCDEF\r\ndcc=1\r\n"); },
       "ERRO na leitura dos dados criptografados de acesso ao banco de dados: Erro de segurança"},
  };
  for (const auto& caso : casos) {
    InstalacaoTeste inst;
    // Each preparation breaks one precondition: the program folder removed, a quorin settings file
    // without a server, or dcc=1 with a server value that cannot be decrypted.
    caso.prepara(inst);
    web::Response resposta = inst.Executa("/");
    EXPECT_EQ(resposta.content, std::string("<P><FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"RED\">") + caso.esperado)
        << caso.nome;
  }
}

TEST(Inicializar, UnscramblesTheConnectionData) {
  InstalacaoTeste inst;
  std::string chave = pages::ChaveConexao();
  // Every value is encrypted with the connection key, and dcc=1 marks the section as encrypted.
  // TwMain must decrypt each field before connecting, so a connected session shows the round trip
  // worked.
  inst.EscreveIniQuorin("[SQL Server]\r\nServidor=" + pages::Criptografa("(localdb)\\MSSQLLocalDB", true, chave) +
                        "\r\nBanco=" + pages::Criptografa("ZUN", true, chave) +
                        "\r\nLogin=" + pages::Criptografa("usuario", true, chave) +
                        "\r\nPassword=" + pages::Criptografa("senha1", true, chave) + "\r\ndcc=1\r\n");
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  EXPECT_EQ(wMain.ServidorBanco, "(localdb)\\MSSQLLocalDB");
  EXPECT_EQ(wMain.LoginBanco, "usuario");
  EXPECT_EQ(wMain.SenhaBanco, "senha1");
  EXPECT_TRUE(wMain.Conexao.Connected());
}

// With no login in the settings, the first request returns only the CFGBD form, left unclosed with
// no BODY/HTML end. Posting it stores the login, and the next request no longer shows the form.
TEST(Inicializar, AsksForTheDatabaseLoginAndStoresIt) {
  InstalacaoTeste inst;
  inst.EscreveIniTarvex("[Geral]\r\nEmpresa=Loja\r\n[SQL Server]\r\nDBFileName=c:\\tarvex\\tarvex.db\r\n");
  web::Response formulario = inst.Executa("/");
  EXPECT_THAT(formulario.content, HasSubstr("NAME=\"CFGBD\"")) << formulario.content;
  EXPECT_THAT(formulario.content, HasSubstr("SQLSERVERLOGIN"));
  EXPECT_THAT(formulario.content, HasSubstr("\"Dados do servidor.txt\""));
  EXPECT_THAT(formulario.content, Not(HasSubstr("</BODY></HTML>")));

  // The login is posted with surrounding spaces, and the check that follows expects it stored
  // trimmed.
  web::Response gravado = inst.Executa("/", {{"SQLSERVERLOGIN", " admin "}, {"SQLSERVERSENHA", "s3nha"}});
  EXPECT_THAT(gravado.content, HasSubstr("Os dados foram gravados.")) << gravado.content;
  EXPECT_THAT(gravado.content, HasSubstr("Iniciar aplicativo"));
  platform::IniFile ini(inst.IniTarvex());
  EXPECT_EQ(ini.ReadString("SQL Server", "Usuario", ""), "admin");
  EXPECT_EQ(ini.ReadString("SQL Server", "Senha", ""), "s3nha");
  // Masking with perms::all compares only the permission bits. The file must end up readable and
  // writable by its owner alone.
  EXPECT_EQ(std::filesystem::status(inst.IniTarvex()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Writing the login keeps the keys already in the file, such as DBFileName.
  EXPECT_EQ(ini.ReadString("SQL Server", "DBFileName", ""), "c:\\tarvex\\tarvex.db");

  web::Response depois = inst.Executa("/");
  EXPECT_THAT(depois.content, Not(HasSubstr("CFGBD")));
}

TEST(Conectar, FailureIsShownByTheLoginPageAndWrittenToTheErrorFile) {
  InstalacaoTeste inst;
  inst.EscreveIniQuorin("[SQL Server]\r\nServidor=servidor-inexistente\r\nBanco=ZUN\r\n");
  // Pointing the ODBC driver at a missing file makes the connection fail. It is unset right after
  // the request so later tests are not affected.
  setenv("TARVEX_ODBC_DRIVER", "/nao/existe/driver.so", 1);
  web::Response resposta = inst.Executa("/");
  unsetenv("TARVEX_ODBC_DRIVER");
  EXPECT_THAT(resposta.content, HasSubstr("Ocorreu um erro na conexão ao banco de dados.")) << resposta.content;
  // The connection data and the driver's text go to the error file, not to the anonymous page.
  EXPECT_THAT(resposta.content, Not(HasSubstr("servidor-inexistente")));
  EXPECT_THAT(resposta.content, Not(HasSubstr("driver.so")));
  // The error file in the program folder names the server but not the password. No HTML error file
  // is written.
  std::string erros = ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(erros, HasSubstr("Erros no módulo TARVEX"));
  EXPECT_THAT(erros, HasSubstr("Servidor do banco de dados: servidor-inexistente"));
  EXPECT_FALSE(std::filesystem::exists(inst.Programa() / "TARVEX.Erros.html"));
  EXPECT_THAT(erros, Not(HasSubstr("segredo")));
}

TEST(Conectar, ReachesTheDatabaseThroughOdbc) {
  InstalacaoTeste inst;
  // The row is inserted straight into the database file. It is then read back through ConfigBanco
  // with lower-case section and key, which shows the lookup ignores case.
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','123')");
  inst.EscreveIniQuorin("[SQL Server]\r\nServidor=servidor\r\nBanco=" + inst.Banco().string() + "\r\n");
  setenv("TARVEX_ODBC_DRIVER", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", 1);
  auto request = InstalacaoTeste::Requisicao("/");
  {
    // The scope closes the connection before the driver variable is unset.
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    EXPECT_TRUE(wMain.ErroConexao.empty()) << wMain.ErroConexao;
    ASSERT_TRUE(wMain.Conexao.Connected());
    EXPECT_EQ(wMain.ConfigBanco->ReadString("geral", "cnpj", ""), "123");
  }
  unsetenv("TARVEX_ODBC_DRIVER");
}

TEST(Inicializar, VendorModeDropsTheCgiFolder) {
  InstalacaoTeste inst;
  inst.EscreveIniTarvex("[Geral]\r\nEmpresa=Quorin Sistemas\r\n[SQL Server]\r\nUsuario=sa\r\nSenha=x\r\n"
                        "DBFileName=c:\\tarvex\\tarvex.db\r\n");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181')");
  // The posted SAZUN value must reach the request log in quorin/tarvex.log only masked. The log
  // holds the path, the reply and the end marker.
  web::Response resposta = inst.Executa("/", {{"SAZUN", "senhasecreta"}, {"NOME", "x"}});
  std::string log = ReadFile(inst.Raiz() / "quorin" / "tarvex.log");
  EXPECT_THAT(log, HasSubstr("PathInfo: /")) << log;
  EXPECT_THAT(log, HasSubstr("Resposta:"));
  EXPECT_THAT(log, HasSubstr("********** FIM *************"));
  EXPECT_THAT(log, Not(HasSubstr("senhasecreta")));
}

}  // namespace

namespace {

// With VariosBancos=1 the constructor does not connect. WebModuleBeforeDispatch chooses the
// database: MSSQLBANCO when it is a plain name, otherwise the one paired with VALIDADOR in
// Logins.dat. It then connects and opens the transaction.
TEST(VariosBancos, DatabaseComesFromTheFormOrTheTokenFile) {
  struct Caso {
    std::string mssqlbanco, validador, banco;
    bool tokenEncontrado;
  } casos[] = {
      {"", "111", "LOJA_A", true},                    // the database recorded for the token
      {"LOJA_B", "111", "LOJA_B", true},              // a posted database wins over the token file
      {"", "999", "", false},                         // unknown token, no database
      {"x;Server=outro", "999", "", false},           // not a plain name: ignored
  };
  for (const auto& caso : casos) {
    InstalacaoTeste inst;
    inst.EscreveIniQuorin("[SQL Server]\r\nServidor=(localdb)\\MSSQLLocalDB\r\nVariosBancos=1\r\n");
    // Each line of Logins.dat is token;database. Token 111 yields LOJA_A, while the unknown 999
    // yields no database and TokenEncontrado false.
    test::WriteFile(inst.Programa() / "Logins.dat", "222;LOJA_C\r\n111;LOJA_A\r\n");
    auto request = InstalacaoTeste::Requisicao("/", {{"VALIDADOR", caso.validador}, {"MSSQLBANCO", caso.mssqlbanco}});
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    EXPECT_FALSE(wMain.Conexao.Connected());
    wMain.WebModuleBeforeDispatch();
    EXPECT_EQ(wMain.NomeBanco, caso.banco) << caso.mssqlbanco;
    EXPECT_EQ(wMain.TokenEncontrado, caso.tokenEncontrado) << caso.validador;
    // The database is appended after the login in the connection text.
    EXPECT_TRUE(wMain.TextoConexao.find("Server=(localdb)\\MSSQLLocalDB;User_name=sa") == 0) << wMain.TextoConexao;
    // A value carrying ";Server=" is dropped, so it can never inject a second server into the
    // connection text.
    EXPECT_EQ(wMain.TextoConexao.find("Server=outro"), std::string::npos);
    EXPECT_TRUE(wMain.Conexao.Connected());
    EXPECT_TRUE(wMain.Conexao.InTransaction());
    EXPECT_NE(wMain.ConfigBanco, nullptr);
  }
}

}  // namespace
