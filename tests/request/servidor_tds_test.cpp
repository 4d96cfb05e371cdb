// Requests against a stand-in SQL Server (the TDS listener of tests/support) that answers chosen statements with
// chosen rows and errors: what the production server's refusals do to a request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/Indices.h"
#include "db/TamanhoColunas.h"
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

// `n` characters of two bytes each in UTF-8.
std::string Cedilhas(std::size_t n) {
  std::string texto;
  for (std::size_t i = 0; i < n; ++i) texto += "ç";
  return texto;
}

// The catalogue's answer: TABCX1.Historico of that type, size in bytes and collation, and the session's history.
ServidorTds::Resposta Catalogo(const std::string& tipo, int bytes, const std::string& colacao,
                               const std::string& tipoHistorico = "varchar", int bytesHistorico = -1) {
  return ServidorTds::Resposta::Tabela(
      "TYPE_NAME(c.system_type_id)", {"Tabela", "Coluna", "Tipo", "Bytes", "Colacao"},
      {{"TABCX1", "Historico", tipo, std::to_string(bytes), colacao},
       {"TabTARVEX", "Historico", tipoHistorico, std::to_string(bytesHistorico), colacao}});
}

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

  // A login that reads the catalogue, then a request of the cash route that inserts `texto` in a cash entry's
  // `coluna`, both answered by `servidor`. The refusal the insert met, if any.
  std::optional<std::string> InsereAposLogin(ServidorTds& servidor, const std::string& texto,
                                             const std::string& coluna = "Historico") {
    Conecta(servidor);
    {
      const web::Request login = InstalacaoTeste::Requisicao("/logausuario");
      TwMain m(login, instalacao);
      m.WebModuleBeforeDispatch();
      EXPECT_TRUE(m.Conexao.Connected()) << Erros();
      m.AtualizaTamanhosColunas();
      m.WebModuleAfterDispatch();
    }
    leiturasNoLogin = LeiturasDoCatalogo(servidor);
    const web::Request requisicao = InstalacaoTeste::Requisicao("/CaixaLanc", {{"VALIDADOR", kToken}});
    TwMain m(requisicao, instalacao);
    m.WebModuleBeforeDispatch();
    m.qryTmp.SetSQL("insert into TABCX1 (" + coluna + ", Valor) values (:pTexto, :pValor)");
    m.qryTmp.Param("pTexto", texto);
    m.qryTmp.Param("pValor", std::int64_t{5});
    try {
      m.qryTmp.ExecSQL();
    } catch (const db::TextoForaDaColuna& recusa) {
      return recusa.what();
    }
    return std::nullopt;
  }
  static int LeiturasDoCatalogo(const ServidorTds& servidor) {
    int leituras = 0;
    for (const ServidorTds::Pedido& pedido : servidor.pedidos) leituras += pedido.trecho == kCatalogo;
    return leituras;
  }
  static int Insercoes(const ServidorTds& servidor) {
    int insercoes = 0;
    for (const ServidorTds::Pedido& pedido : servidor.pedidos) insercoes += pedido.trecho == kInsercao;
    return insercoes;
  }

  static constexpr const char* kCatalogo = "TYPE_NAME(c.system_type_id)";
  static constexpr const char* kInsercao = "insert into TABCX1";
  int leiturasNoLogin = 0;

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

// The shop's own column decides what fits, as its collation counts: a column wider than the schema's takes the longer
// text, a narrower one refuses what passes the schema's, a UTF-8 one counts bytes and an nvarchar characters; a
// column the catalogue did not give has the schema's size (TABCX1.NumDoc 10). The catalogue is read once, at the
// login; the requests after it read the installation's file.
TEST_F(ServidorTdsTest, TextsAreCheckedAgainstTheShopsOwnColumns) {
  constexpr const char* kUtf8 = "Latin1_General_100_CI_AS_SC_UTF8";
  constexpr const char* kLatin1 = "Latin1_General_CI_AS";
  struct Caso {
    std::string tipo;
    int bytes;
    std::string colacao, texto, recusa;  // recusa empty: the insert reaches the server
    std::string coluna = "Historico";
  } casos[] = {
      {"varchar", 60, kLatin1, std::string(50, 'a'), ""},
      {"varchar", 30, kLatin1, std::string(35, 'a'),
       "O texto informado para o campo Historico tem 35 caracteres, mais que os 30 que o campo aceita."},
      {"varchar", 40, kUtf8, Cedilhas(40),
       "O texto informado para o campo Historico tem 40 caracteres, que ocupam 80 bytes, mais que os 40 bytes que o "
       "campo aceita."},
      {"varchar", 80, kUtf8, Cedilhas(40), ""},
      {"nvarchar", 80, kLatin1, Cedilhas(40), ""},
      {"nvarchar", 80, kLatin1, Cedilhas(41),
       "O texto informado para o campo Historico tem 41 caracteres, mais que os 40 que o campo aceita."},
      {"varchar", -1, kLatin1, std::string(5000, 'a'), ""},
      {"varchar", 60, kLatin1, std::string(11, '1'),
       "O texto informado para o campo NumDoc tem 11 caracteres, mais que os 10 que o campo aceita.", "NumDoc"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.tipo + "(" + std::to_string(caso.bytes) + ") " + caso.colacao);
    ServidorTds servidor(std::nullopt, {Catalogo(caso.tipo, caso.bytes, caso.colacao),
                                        ServidorTds::Resposta::Linhas(kInsercao, 1)});
    const std::optional<std::string> recusa = InsereAposLogin(servidor, caso.texto, caso.coluna);
    servidor.Encerra();
    EXPECT_EQ(recusa.value_or(""), caso.recusa);
    EXPECT_EQ(Insercoes(servidor), caso.recusa.empty() ? 1 : 0);
    EXPECT_EQ(leiturasNoLogin, 1);
    EXPECT_EQ(LeiturasDoCatalogo(servidor), 1) << "read again after the login";
  }
}

// A catalogue the login may not read leaves the schema's sizes (TABCX1.Historico 40) and a line in the error file.
TEST_F(ServidorTdsTest, TheSchemasSizesStandWhereTheCatalogueCannotBeRead) {
  ServidorTds servidor(std::nullopt, {ServidorTds::Resposta::Erro(kCatalogo, 229, "The SELECT permission was denied."),
                                      ServidorTds::Resposta::Linhas(kInsercao, 1)});
  EXPECT_EQ(InsereAposLogin(servidor, std::string(41, 'a')).value_or(""),
            "O texto informado para o campo Historico tem 41 caracteres, mais que os 40 que o campo aceita.");
  servidor.Encerra();
  EXPECT_EQ(Insercoes(servidor), 0);
  EXPECT_THAT(Erros(), testing::ContainsRegex("Tamanhos das colunas não lidos do catálogo do banco de dados: .*The "
                                              "SELECT permission was denied"));
}

// A text the server finds too long (its column narrowed since the login) is refused as the program's own check
// refuses one, without the driver's text.
TEST_F(ServidorTdsTest, TheServersTruncationErrorBecomesTheRefusal) {
  for (const int erro : {8152, 2628}) {
    SCOPED_TRACE(erro);
    ServidorTds servidor(std::nullopt, {Catalogo("varchar", 60, "Latin1_General_CI_AS"),
                                        ServidorTds::Resposta::Erro(kInsercao, erro,
                                                                    "String or binary data would be truncated.")});
    EXPECT_EQ(InsereAposLogin(servidor, std::string(50, 'a')).value_or(""),
              "O texto informado para o campo Historico tem 50 caracteres, mais do que o campo aceita.");
  }
}

// The session's history keeps its column's type and fits what the column holds under its collation: a UTF-8 varchar
// is measured in its own bytes, an nvarchar never passes through varchar.
TEST_F(ServidorTdsTest, TheHistoryAppendKeepsTheColumnsTypeAndFitsItsBytes) {
  struct Caso {
    std::string tipo, colacao;
    std::vector<std::string> tem, naoTem;
  } casos[] = {
      {"varchar", "Latin1_General_100_CI_AS_SC_UTF8",
       {"collate Latin1_General_100_CI_AS_SC_UTF8 as varchar(max))", "datalength(", ") > 60 then substring("},
       {"RIGHT("}},
      {"nvarchar", "Latin1_General_CI_AS",
       {"cast(Historico as nvarchar(max))", ") > 120 then substring(", "- 120) / 2 + 1"},
       {" as varchar(max)", "RIGHT("}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.tipo);
    const int bytesHistorico = caso.tipo == "varchar" ? 60 : 120;  // 60 characters of an nvarchar
    ServidorTds servidor(std::nullopt, {Catalogo("varchar", 60, caso.colacao, caso.tipo, bytesHistorico),
                                        ServidorTds::Resposta::Linhas("update TabTARVEX set Historico", 1)});
    Conecta(servidor);
    for (const char* rota : {"/logausuario", "/GravarRecado"}) {
      const web::Request requisicao = InstalacaoTeste::Requisicao(rota, {{"VALIDADOR", kToken}});
      TwMain m(requisicao, instalacao);
      m.WebModuleBeforeDispatch();
      if (std::string(rota) == "/logausuario") m.AtualizaTamanhosColunas();
      else m.GravaLog(kToken, "Incluiu recado de São José");
      m.WebModuleAfterDispatch();
    }
    servidor.Encerra();
    std::string historico;
    for (const ServidorTds::Pedido& pedido : servidor.pedidos)
      if (pedido.trecho == "update TabTARVEX set Historico") historico = pedido.texto;
    ASSERT_FALSE(historico.empty());
    for (const std::string& trecho : caso.tem) EXPECT_THAT(historico, HasSubstr(trecho));
    for (const std::string& trecho : caso.naoTem) EXPECT_THAT(historico, Not(HasSubstr(trecho)));
  }
}

}  // namespace
