// Error reporting: the error files, the page's error text, the friendly rewrites, temporary folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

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

// Fixture that builds one TwMain per Modulo call on a fresh InstalacaoTeste. Replacing wMain
// destroys the previous module, so a reference from an earlier call must not be used after the
// next one.
class GravaErroTest : public ::testing::Test {
 protected:
  // Builds a request for "/CaixaLanc" with the given fields and runs WebModuleBeforeDispatch, so
  // each test starts from a module already prepared as for dispatch.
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

// Each case pairs an engine message with the page text expected for it. The last case shows that
// an unmatched message is shown as it is, but HTML-escaped.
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
    // A fresh module for each case, so one case's page text cannot carry into the next.
    TwMain& m = Modulo({});
    // With LkUsuario set, the rewritten text reaches the page. In the next test it stays unset,
    // and the engine's text is hidden.
    m.LkUsuario = "1";
    // The second argument true asks for page text. WritesTheTextFileAndTheReportAndRollsBack
    // passes false and finds TextoErroPagina empty.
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
  // The hidden text still reaches erros_tarvex.txt, so the server keeps the full message.
  EXPECT_THAT(ReadFile(inst.Programa() / "erros_tarvex.txt"), ::testing::HasSubstr("Login failed for user 'sa'"));
}

TEST_F(GravaErroTest, WritesTheTextFileAndTheReportAndRollsBack) {
  // SAZUN and VALIDADOR must be left out of the report, CodSeg must appear masked as ***, and NOME
  // must appear as it is.
  TwMain& m = Modulo({{"NOME", "José"}, {"SAZUN", "minhasenha"}, {"VALIDADOR", "999888"}, {"CodSeg", "123"}});
  m.AcaoAtual = "Gravando caixa";
  // A write inside the module's open transaction. The final count of Estado rows being 0 shows
  // GravaErro rolled it back.
  m.ConfigBanco->WriteString("Geral", "Estado", "RJ");
  // An open query whose single row (the Estado just written) shows in the report as "Nº de
  // registros: 1" with its SQL.
  m.qryTmp.SetSQL("select * from TABZUNINI");
  m.qryTmp.Open();
  m.GravaErro("falha de teste", false);
  EXPECT_TRUE(m.TextoErroPagina.empty());
  EXPECT_FALSE(m.Conexao.InTransaction());

  std::string texto = ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(texto, HasSubstr(" - Erros no módulo TARVEX"));
  EXPECT_THAT(texto, HasSubstr("Empresa: Loja Teste - Email: loja@example.com"));
  // The message follows the timestamp and " - ", and AcaoAtual comes on the next line.
  EXPECT_THAT(texto, HasSubstr(" - falha de teste\nGravando caixa\n"));

  std::string relatorio = ReadFile(inst.Programa() / "TARVEX.Erros.html");
  EXPECT_THAT(relatorio, HasSubstr("<P><B>Mensagem de erro: falha de teste</B>"));
  EXPECT_THAT(relatorio, HasSubstr("<BR>Ação: Gravando caixa"));
  EXPECT_THAT(relatorio, HasSubstr("<P>qryTmp - Nº de registros: 1 - SQL:<BR>select * from TABZUNINI"));
  EXPECT_THAT(relatorio, HasSubstr("<P>Campos do browser:<BR>NOME=José<BR>CodSeg=***"));
  // A substring check, so the full /CaixaLanc path also matches it.
  EXPECT_THAT(relatorio, HasSubstr("URL: http://localhost/cgi-bin/tarvex/Caixa"));
  EXPECT_THAT(relatorio, Not(HasSubstr("minhasenha")));
  EXPECT_THAT(relatorio, Not(HasSubstr("999888")));
  // Each report entry ends with a horizontal rule, which separates the entries in the file.
  EXPECT_THAT(relatorio, HasSubstr("<P><HR>"));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABZUNINI where Ident='Estado'"), "0");
}

// With only one form field, the "Campos do browser" section is left out altogether.
TEST_F(GravaErroTest, ASingleFieldWritesNoFieldList) {
  TwMain& m = Modulo({{"NOME", "x"}});
  m.GravaErro("falha", false);
  EXPECT_THAT(ReadFile(inst.Programa() / "TARVEX.Erros.html"), Not(HasSubstr("Campos do browser")));
}

// Only the empty folders with a 30-character name or a name starting with BOLETO are removed.
// token2 holds a file, and "outra" has neither name form.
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
  // The count of 2 is token1 and BOLETO123, written to apagadas.txt inside the folder that was
  // cleaned.
  EXPECT_THAT(ReadFile(temp / "apagadas.txt"), HasSubstr(" - Nº de pastas apagadas: 2"));
  // Only token2 counts as a folder that could not be removed. The "\\n" is a literal backslash-n
  // for the browser's alert.
  EXPECT_EQ(m.MensagemAlerta, "Pastas temporárias que não puderam ser apagadas: \\n" + temp.string() + " - 1 pastas.");
  EXPECT_TRUE(m.AcaoAtual.empty());
}

TEST_F(GravaErroTest, AnEscapingExceptionAnswers500AndRollsBack) {
  TwMain& m = Modulo({});
  m.LkUsuario = "1";
  m.ConfigBanco->WriteString("Geral", "Estado", "SP");
  // Stands for an exception escaping a handler: the answer is status 500 with the error page, and
  // the SP write is rolled back, leaving TABZUNINI with no rows.
  m.WebModuleException("explodiu");
  EXPECT_EQ(m.Response.status, 500);
  EXPECT_THAT(m.Response.content, HasSubstr("Mensagem de erro: explodiu"));
  EXPECT_FALSE(m.Conexao.InTransaction());
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABZUNINI"), "0");
}

TEST_F(GravaErroTest, TraceLogOnlyWhenSwitchedOn) {
  // Adds GerarLOG=1 under [Geral]. The log is written to Raiz()/quorin, not to Programa().
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nGerarLOG=1\r\n");
  inst.Executa("/");
  // Two runs, so the log holds two request entries to be separated.
  inst.Executa("/");
  std::string log = ReadFile(inst.Raiz() / "quorin" / "tarvex.log");
  EXPECT_THAT(log, HasSubstr(" - INICIANDO EXECUÇÃO - Versão "));
  EXPECT_THAT(log, HasSubstr(" - Lendo arquivo tarvex.ini\n"));
  EXPECT_THAT(log, HasSubstr("\n\n"));  // the second request is separated by an empty line
}

// The maker's installation dumps every request and answer into the trace log: no session token is kept there, not
// the new one the login page hands over, not the one a page posts or carries in its forms, not the earlier session's
// that a login ends.
TEST(LogExecucao, KeepsNoSessionToken) {
  InstalacaoTeste inst;
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // Swaps the company name in the default ini (10 characters replaced), so the installation counts
  // as the maker's one described above.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");
  inst.EscreveIniTarvex(ini + "[Geral]\r\nGerarLOG=1\r\n");
  // A CNPJ setting and a level-3 ADMIN user, so Entra can log in.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
                   "insert into TABUSER(Controle,Nome,Senha,Nivel,MnCliente) values(1,'ADMIN','123456',3,1)");
  const std::string primeiro = inst.Entra("ADMIN", "123456");
  // Tokens are 30 characters. Without a valid token the checks below would prove nothing, hence
  // ASSERT.
  ASSERT_EQ(primeiro.size(), 30u);
  // The answer itself still carries the token, so the masking happens only in the log.
  EXPECT_THAT(inst.Executa("/MenuPrincipal", {{"VALIDADOR", primeiro}}).content, HasSubstr(primeiro));
  // SESSAOANTERIOR hands the first session's token to the second login, covering a login that ends
  // an earlier session.
  const std::string segundo = inst.Entra("ADMIN", "123456", {{"SESSAOANTERIOR", primeiro}});
  ASSERT_EQ(segundo.size(), 30u);
  inst.Executa("/PesquisarCliente", {{"VALIDADOR", segundo}, {"NOME", "A"}});
  const std::string log = ReadFile(inst.Raiz() / "quorin" / "tarvex.log");
  EXPECT_THAT(log, HasSubstr("Resposta:"));
  // Form values appear in the log masked as VALUE="***".
  EXPECT_THAT(log, HasSubstr("VALUE=\"***\""));
  for (const std::string& token : {primeiro, segundo}) EXPECT_THAT(log, Not(HasSubstr(token)));
}

// An error of a request with a large field adds a bounded entry to the error report.
TEST_F(GravaErroTest, ALargeFieldAddsABoundedEntry) {
  // Three errors, each with a 1 MiB field. Keeping the whole report under 20,000 bytes means each
  // entry keeps only a short prefix of the field.
  for (int i = 0; i < 3; ++i)
    Modulo({{"ACAO", "GRAVAR"}, {"TEXTO", std::string(1 << 20, 'x')}}).GravaErro("falhou", false);
  const auto relatorio = inst.Programa() / "TARVEX.Erros.html";
  ASSERT_TRUE(std::filesystem::exists(relatorio));
  EXPECT_LT(std::filesystem::file_size(relatorio), 20'000u);
  // The field is cut to its first 300 characters followed by "...".
  EXPECT_THAT(ReadFile(relatorio), ::testing::HasSubstr("TEXTO=" + std::string(300, 'x') + "..."));
}

// Refused session tokens are counted per address and day: the error text file gets one short line at an address's
// first refusal and at every tenfold count, the report none, and past the addresses counted one by one the rest are
// counted together. A flood leaves the shop's earlier errors where they were.
TEST(ErrosLimites, RefusedTokensAreCountedNotWrittenOneByOne) {
  InstalacaoTeste inst;
  const auto texto = inst.Programa() / "erros_tarvex.txt", relatorio = inst.Programa() / "TARVEX.Erros.html";
  const std::string anteriorTexto = "01/03/2026 10:00:00 - Erro real da loja\n";
  const std::string anteriorRelatorio = "<P>Erro real da loja<P><HR>\n";
  // Earlier content is planted in both files, so the test can check that the flood keeps it and
  // adds nothing to the report.
  platform::ReplaceFile(texto, anteriorTexto);
  platform::ReplaceFile(relatorio, anteriorRelatorio);
  auto recusa = [&](const std::string& endereco, int vezes) {
    for (int i = 0; i < vezes; ++i) {
      // Nine digits (100000000+i) plus 21 ones make a distinct 30-character token on each call.
      const std::string token = std::to_string(100000000 + i) + std::string(21, '1');
      web::Request request = InstalacaoTeste::Requisicao("/MenuPrincipal", {{"VALIDADOR", token}});
      // Refusals are counted per remoteAddr.
      request.remoteAddr = endereco;
      ASSERT_THAT(inst.Executa(request).content, HasSubstr("Erro de autenticação!"));
    }
  };
  // Checks that the planted line is still first, then returns the later lines with their timestamp
  // prefix, up to the first " - ", removed.
  auto novas = [&] {
    std::vector<std::string> linhas = platform::ReadLines(texto);
    EXPECT_EQ(linhas.front(), "01/03/2026 10:00:00 - Erro real da loja");
    std::vector<std::string> depois;
    for (std::size_t i = 1; i < linhas.size(); ++i) depois.push_back(linhas[i].substr(linhas[i].find(" - ") + 3));
    return depois;
  };
  // 1000 refusals from one address give lines only at counts 1, 10, 100 and 1000.
  recusa("200.1.1.1", 1000);
  EXPECT_EQ(novas(), (std::vector<std::string>{"Erro de autenticação: token recusado do IP 200.1.1.1",
                                               "Erro de autenticação: 10 tokens recusados hoje do IP 200.1.1.1",
                                               "Erro de autenticação: 100 tokens recusados hoje do IP 200.1.1.1",
                                               "Erro de autenticação: 1000 tokens recusados hoje do IP 200.1.1.1"}));
  EXPECT_EQ(ReadFile(relatorio), anteriorRelatorio);

  // Many addresses: one line each up to the addresses counted one by one, then the others together.
  for (int n = 0; n < 120; ++n) recusa("10.0.0." + std::to_string(n), 1);
  const std::vector<std::string> linhas = novas();
  // Fewer than 110 new lines, with the first address's four included, so not all 120 addresses get
  // a line of their own. The rest share the "outros endereços" count, with one line at its first
  // refusal and one at 10.
  EXPECT_LT(linhas.size(), 110u);
  EXPECT_EQ(std::ranges::count(linhas, "Erro de autenticação: token recusado de outros endereços"), 1);
  EXPECT_EQ(std::ranges::count(linhas, "Erro de autenticação: 10 tokens recusados hoje de outros endereços"), 1);
  // rfind with position 0 checks that the file still begins with the planted text.
  EXPECT_EQ(ReadFile(texto).rfind(anteriorTexto, 0), 0u);
  EXPECT_EQ(ReadFile(relatorio), anteriorRelatorio);

  // A new day counts anew.
  const auto contagem = inst.Programa() / "tokens_recusados.dat";
  // The count file starts with a day line. Backdating just that line makes the next refusal start
  // a new count, so a single refusal writes the first-refusal line again.
  std::string dia = ReadFile(contagem);
  platform::ReplaceFile(contagem, "01/01/2000" + dia.substr(dia.find('\n')));
  recusa("200.1.1.1", 1);
  EXPECT_EQ(novas().back(), "Erro de autenticação: token recusado do IP 200.1.1.1");
}

// The error text file keeps its newest lines: one at its limit drops the oldest half before the next error.
TEST(ErrosLimites, TheErrorTextFileKeepsItsNewestLines) {
  InstalacaoTeste inst;
  const auto arquivo = inst.Programa() / "erros_tarvex.txt";
  std::string antigas;
  // 100,000 lines, past the file's limit.
  for (int i = 0; i < 100'000; ++i) antigas += "antiga " + std::to_string(i) + "\n";
  platform::ReplaceFile(arquivo, antigas);
  // A refused token is the error that triggers the write. The file is trimmed before the new line
  // goes in.
  inst.Executa("/MenuPrincipal", {{"VALIDADOR", std::string(30, '1')}});
  const std::vector<std::string> linhas = platform::ReadLines(arquivo);
  ASSERT_LT(linhas.size(), 51'000u);
  EXPECT_EQ(linhas.front(), "antiga 50000");
  EXPECT_THAT(linhas.back(), ::testing::Not(::testing::StartsWith("antiga")));
}

}  // namespace
