// Requests against a stand-in SQL Server (the TDS listener of tests/support) that answers chosen statements with
// chosen rows and errors: what the production server's refusals do to a request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/Indices.h"
#include "support/Instalacao.h"
#include "support/ServidorTds.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using test::InstalacaoTeste;
using test::ServidorTds;

namespace {

constexpr const char* kFreeTdsDriver = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
constexpr const char* kToken = "012345678012345678012345678012";

// An installation whose database server is `servidor`, reached through FreeTDS.
class ServidorTdsTest : public ::testing::Test {
 protected:
  void Conecta(const ServidorTds& servidor) {
    const std::string texto = servidor.TextoConexao();  // Server=host,port;...
    const std::string endereco = texto.substr(7, texto.find(';') - 7);
    inst.EscreveIniQuorin("[SQL Server]\r\nServidor=" + endereco + "\r\nBanco=ZUN\r\nLogin=tarvex\r\nPassword=segredo\r\n");
    setenv("TARVEX_ODBC_DRIVER", kFreeTdsDriver, 1);
  }
  void TearDown() override { unsetenv("TARVEX_ODBC_DRIVER"); }

  std::string Erros() const { return test::ReadFile(inst.Programa() / "erros_tarvex.txt"); }

  InstalacaoTeste inst;
  const Instalacao instalacao{"/usr/lib/cgi-bin/tarvex"};
};

// The server refuses the history line (error 8152, a varchar(n) history it outgrew): the work was committed before
// the line was tried, nothing is rolled back, the page shows no error and the refusal goes to the error file.
TEST_F(ServidorTdsTest, AHistoryLineTheServerRefusesLeavesTheWorkCommitted) {
  ServidorTds servidor(std::nullopt,
                       {ServidorTds::Resposta::Erro("update TabTARVEX set Historico", 8152,
                                                    "String or binary data would be truncated."),
                        ServidorTds::Resposta::Linhas("insert into TabRecad", 1)});
  Conecta(servidor);
  {
    const web::Request requisicao = InstalacaoTeste::Requisicao("/GravarRecado", {{"VALIDADOR", kToken}});
    TwMain m(requisicao, instalacao);
    m.WebModuleBeforeDispatch();
    ASSERT_TRUE(m.Conexao.Connected()) << Erros();
    m.qryTmp.SetSQL("insert into TabRecad (Recado) values (:pRecado)");
    m.qryTmp.Param("pRecado", std::string("Ligar."));
    m.qryTmp.ExecSQL();
    m.GravaLog(kToken, "Incluiu recado");
    m.Response.content = "Recado gravado com sucesso.";
    m.WebModuleAfterDispatch();
    EXPECT_NE(m.Response.status, 500);
    EXPECT_THAT(m.Response.content, Not(HasSubstr("Ocorreu um erro")));
  }
  servidor.Encerra();
  std::vector<std::string> passos;
  for (const ServidorTds::Pedido& pedido : servidor.pedidos) {
    if (pedido.tipo == ServidorTds::kTransacao) passos.push_back(pedido.texto);
    else if (!pedido.trecho.empty()) passos.push_back(pedido.trecho);
  }
  // The driver turns autocommit back on after the commit with a rollback of no transaction.
  EXPECT_THAT(passos, ElementsAre("BEGIN", "insert into TabRecad", "COMMIT", "ROLLBACK", "update TabTARVEX set Historico"));
  EXPECT_THAT(Erros(), testing::ContainsRegex("String or binary data would be truncated\\..* \\(GravaLog\\)"));
}

// The login's optional reads of the catalogue (the session table's columns, the index list) fail on a lock that is
// not had in time (1222) or a catalogue the login may not read (229): each is skipped and written to the error
// file, the connection is not busy, and a session whose table lacks the column goes without it.
TEST_F(ServidorTdsTest, TheLoginsOptionalReadsAreSkippedWhenTheCatalogueFails) {
  struct Caso {
    int erro;
    std::string mensagem;
  } casos[] = {{1222, "Lock request time out period exceeded."},
               {229, "The SELECT permission was denied on the object 'columns'."}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.erro);
    ServidorTds servidor(std::nullopt, {ServidorTds::Resposta::Erro("sys.columns", caso.erro, caso.mensagem),
                                        ServidorTds::Resposta::Erro("sys.indexes", caso.erro, caso.mensagem),
                                        ServidorTds::Resposta::Erro("TabTARVEX.DataFim", 207, "Invalid column name 'DataFim'.")});
    Conecta(servidor);
    {
      const web::Request requisicao = InstalacaoTeste::Requisicao("/logausuario");
      TwMain m(requisicao, instalacao);
      m.WebModuleBeforeDispatch();
      ASSERT_TRUE(m.Conexao.Connected()) << Erros();
      EXPECT_FALSE(m.GaranteColunaSessao("DataFim", "DATE"));
      EXPECT_THAT(db::GaranteIndices(m.Conexao), ElementsAre(HasSubstr(caso.mensagem)));
      db::Query sessao(m.Conexao, "qrySessao");
      sessao.SetSQL("select TabTARVEX.DataFim from TabTARVEX");
      EXPECT_FALSE(m.NaColunaSessao("DataFim", [&] { sessao.Open(); }));
      EXPECT_FALSE(m.Conexao.Ocupada());
      m.WebModuleAfterDispatch();
      EXPECT_NE(m.Response.status, 503);
    }
    servidor.Encerra();
    EXPECT_THAT(Erros(), HasSubstr("Coluna TabTARVEX.DataFim não criada: "));
    EXPECT_THAT(Erros(), HasSubstr(caso.mensagem));
  }
}

// The server's version is read once at the login: one older than SQL Server 2012 lets no one in, with a message that
// names it; a supported one goes on to the user's name and password.
TEST_F(ServidorTdsTest, ALoginRefusesAServerOlderThanSqlServer2012) {
  struct Caso {
    std::string versao;
    bool recusado;
  } casos[] = {{"10.50.6000.34", true}, {"11.0.7001.0", false}, {"16.0.1000.6", false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.versao);
    ServidorTds servidor(std::nullopt, {ServidorTds::Resposta::Texto("ProductVersion", caso.versao)});
    Conecta(servidor);
    std::string pagina;
    {
      const web::Request requisicao =
          InstalacaoTeste::Requisicao("/logausuario", {{"NOME", "ADMIN"}, {"SAZUN", "123456"}});
      TwMain m(requisicao, instalacao);
      m.WebModuleBeforeDispatch();
      ASSERT_TRUE(m.Conexao.Connected()) << Erros();
      m.wMainactLogaUsuarioAction();
      pagina = m.Response.content;
      m.WebModuleAfterDispatch();
    }
    servidor.Encerra();
    int leituras = 0;
    for (const ServidorTds::Pedido& pedido : servidor.pedidos) leituras += pedido.trecho == "ProductVersion";
    EXPECT_EQ(leituras, 1);
    const std::string mensagem = "O servidor de banco de dados é o SQL Server versão " + caso.versao +
                                 "; o TARVEX requer o SQL Server 2012 (versão 11) ou mais recente.";
    if (caso.recusado) {
      EXPECT_THAT(pagina, HasSubstr(mensagem));
      EXPECT_THAT(Erros(), HasSubstr(mensagem));
    } else {
      EXPECT_THAT(pagina, Not(HasSubstr("requer o SQL Server")));
    }
  }
}

}  // namespace
