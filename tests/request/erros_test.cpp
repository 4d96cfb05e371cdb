// Error reporting: the error files, the page's error text, the friendly rewrites, temporary folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/TwMain.h"
#include "platform/LogFile.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using tarvex::test::ReadFile;

namespace {

class GravaErroTest : public ::testing::Test {
 protected:
  TwMain& Modulo(const InstalacaoTeste::Campos& campos) {
    request = InstalacaoTeste::Requisicao("/CaixaLanc", campos);
    wMain = std::make_unique<TwMain>(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain->WebModuleBeforeDispatch();
    return *wMain;
  }
  InstalacaoTeste inst;
  web::Request request;
  std::unique_ptr<TwMain> wMain;
};

TEST_F(GravaErroTest, RewritesTheMessagesUsersMeetMost) {
  struct Caso {
    std::string mensagem, pagina;
  } casos[] = {
      {"'1.5' is not a valid floating point value",
       "O valor digitado '1.5'  é inválido.<BR>Este sistema não aceita pontos em valores, use somente uma vírgula nos decimais."},
      {"'32/01/2026' is not a valid date",
       "A data digitada '32/01/2026'  é inválida.<BR>A data deve ser digitada no formato DD/MM/AAAA"},
      {"qryTmp: Field 'Xyz' not found",
       "A estrutura atual do banco de dados não contém um campo solicitado pelo sistema (qryTmp: Field 'Xyz' not found)."},
      {"outra <falha>", "Mensagem de erro: outra &lt;falha&gt;"},
  };
  for (const auto& caso : casos) {
    TwMain& m = Modulo({});
    m.LkUsuario = "1";
    m.GravaErro(caso.mensagem, true);
    EXPECT_THAT(m.TextoErroPagina, HasSubstr(caso.pagina)) << m.TextoErroPagina;
    EXPECT_THAT(m.TextoErroPagina, HasSubstr("Ocorreu um erro na execução do programa."));
    EXPECT_THAT(m.TextoErroPagina, HasSubstr("javascript:history.back(-1)"));
  }
}

// A visitor without a session reads that the error was recorded; its text goes to the files only.
TEST_F(GravaErroTest, AVisitorWithoutSessionNeverReadsTheEnginesText) {
  TwMain& m = Modulo({});
  m.GravaErro("[unixODBC] Login failed for user 'sa' - Server=db1", true);
  EXPECT_THAT(m.TextoErroPagina, ::testing::HasSubstr("O erro foi registrado no servidor."));
  EXPECT_THAT(m.TextoErroPagina, ::testing::Not(::testing::HasSubstr("Login failed")));
  EXPECT_THAT(ReadFile(inst.Programa() / "erros_tarvex.txt"), ::testing::HasSubstr("Login failed for user 'sa'"));
}

TEST_F(GravaErroTest, WritesTheTextFileAndTheReportAndRollsBack) {
  TwMain& m = Modulo({{"NOME", "José"}, {"SAZUN", "minhasenha"}, {"VALIDADOR", "999888"}, {"CodSeg", "123"}});
  m.AcaoAtual = "Gravando caixa";
  m.ConfigBanco->WriteString("Geral", "Estado", "RJ");
  m.qryTmp.SetSQL("select * from TABZUNINI");
  m.qryTmp.Open();
  m.GravaErro("falha de teste", false);
  EXPECT_TRUE(m.TextoErroPagina.empty());
  EXPECT_FALSE(m.Conexao.InTransaction());

  std::string texto = ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(texto, HasSubstr(" - Erros no módulo TARVEX"));
  EXPECT_THAT(texto, HasSubstr("Empresa: Loja Teste - Email: loja@example.com"));
  EXPECT_THAT(texto, HasSubstr(" - falha de teste\nGravando caixa\n"));

  std::string relatorio = ReadFile(inst.Programa() / "TARVEX.Erros.html");
  EXPECT_THAT(relatorio, HasSubstr("<P><B>Mensagem de erro: falha de teste</B>"));
  EXPECT_THAT(relatorio, HasSubstr("<BR>Ação: Gravando caixa"));
  EXPECT_THAT(relatorio, HasSubstr("<P>qryTmp - Nº de registros: 1 - SQL:<BR>select * from TABZUNINI"));
  EXPECT_THAT(relatorio, HasSubstr("<P>Campos do browser:<BR>NOME=José<BR>CodSeg=***"));
  EXPECT_THAT(relatorio, HasSubstr("URL: http://localhost/cgi-bin/tarvex/Caixa"));
  EXPECT_THAT(relatorio, Not(HasSubstr("minhasenha")));
  EXPECT_THAT(relatorio, Not(HasSubstr("999888")));
  EXPECT_THAT(relatorio, HasSubstr("<P><HR>"));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABZUNINI where Ident='Estado'"), "0");
}

TEST_F(GravaErroTest, ASingleFieldWritesNoFieldList) {
  TwMain& m = Modulo({{"NOME", "x"}});
  m.GravaErro("falha", false);
  EXPECT_THAT(ReadFile(inst.Programa() / "TARVEX.Erros.html"), Not(HasSubstr("Campos do browser")));
}

TEST_F(GravaErroTest, RemovesEmptyTemporaryFoldersOnly) {
  auto temp = inst.Programa() / "temp";
  std::string token1(30, '1'), token2(30, '2');
  std::filesystem::create_directories(temp / token1);
  std::filesystem::create_directories(temp / token2);
  test::WriteFile(temp / token2 / "anexo.pdf", "x");
  std::filesystem::create_directories(temp / "BOLETO123");
  std::filesystem::create_directories(temp / "outra");
  TwMain& m = Modulo({});
  m.ApagaPastas(temp, true);
  EXPECT_FALSE(std::filesystem::exists(temp / token1));
  EXPECT_TRUE(std::filesystem::exists(temp / token2));
  EXPECT_FALSE(std::filesystem::exists(temp / "BOLETO123"));
  EXPECT_TRUE(std::filesystem::exists(temp / "outra"));
  EXPECT_THAT(ReadFile(temp / "apagadas.txt"), HasSubstr(" - Nº de pastas apagadas: 2"));
  EXPECT_EQ(m.MensagemAlerta, "Pastas temporárias que não puderam ser apagadas: \\n" + temp.string() + " - 1 pastas.");
  EXPECT_TRUE(m.AcaoAtual.empty());
}

TEST_F(GravaErroTest, AnEscapingExceptionAnswers500AndRollsBack) {
  TwMain& m = Modulo({});
  m.LkUsuario = "1";
  m.ConfigBanco->WriteString("Geral", "Estado", "SP");
  m.WebModuleException("explodiu");
  EXPECT_EQ(m.Response.status, 500);
  EXPECT_THAT(m.Response.content, HasSubstr("Mensagem de erro: explodiu"));
  EXPECT_FALSE(m.Conexao.InTransaction());
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABZUNINI"), "0");
}

TEST_F(GravaErroTest, TraceLogOnlyWhenSwitchedOn) {
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nGerarLOG=1\r\n");
  inst.Executa("/");
  inst.Executa("/");
  std::string log = ReadFile(inst.Raiz() / "quorin" / "tarvex.log");
  EXPECT_THAT(log, HasSubstr(" - INICIANDO EXECUÇÃO - Versão "));
  EXPECT_THAT(log, HasSubstr(" - Lendo arquivo tarvex.ini\n"));
  EXPECT_THAT(log, HasSubstr("\n\n"));  // the second request is separated by an empty line
}

// A forged token with a large field adds a bounded entry to the error report.
TEST(ErrosLimites, AForgedTokenWithALargeFieldAddsABoundedEntry) {
  InstalacaoTeste inst;
  for (int i = 0; i < 3; ++i)
    inst.Executa("/MenuPrincipal", {{"VALIDADOR", std::string(30, '1')}, {"TEXTO", std::string(1 << 20, 'x')}});
  const auto relatorio = inst.Programa() / "TARVEX.Erros.html";
  ASSERT_TRUE(std::filesystem::exists(relatorio));
  EXPECT_LT(std::filesystem::file_size(relatorio), 20'000u);
  EXPECT_THAT(ReadFile(relatorio), ::testing::HasSubstr("TEXTO=" + std::string(300, 'x') + "..."));
}

// The error text file keeps its newest lines: one at its limit drops the oldest half before the next error.
TEST(ErrosLimites, TheErrorTextFileKeepsItsNewestLines) {
  InstalacaoTeste inst;
  const auto arquivo = inst.Programa() / "erros_tarvex.txt";
  std::string antigas;
  for (int i = 0; i < 100'000; ++i) antigas += "antiga " + std::to_string(i) + "\n";
  platform::ReplaceFile(arquivo, antigas);
  inst.Executa("/MenuPrincipal", {{"VALIDADOR", std::string(30, '1')}});
  const std::vector<std::string> linhas = platform::ReadLines(arquivo);
  ASSERT_LT(linhas.size(), 51'000u);
  EXPECT_EQ(linhas.front(), "antiga 50000");
  EXPECT_THAT(linhas.back(), ::testing::Not(::testing::StartsWith("antiga")));
}

}  // namespace
