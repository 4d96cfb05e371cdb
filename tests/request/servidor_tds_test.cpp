// Requests against a stand-in SQL Server (the TDS listener of tests/support) that answers chosen statements with
// chosen rows and errors: what the production server's refusals do to a request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "db/Indices.h"
#include "db/TamanhoColunas.h"
#include "pages/Criptografa.h"
#include "platform/LogFile.h"
#include "platform/Rede.h"
#include "support/Instalacao.h"
#include "support/Processo.h"
#include "support/ServidorTds.h"
#include "support/TempDir.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using test::InstalacaoTeste;
using test::ServidorTds;
using Resposta = ServidorTds::Resposta;
using Campos = InstalacaoTeste::Campos;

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

// The server refuses the history line (error 8152, a varchar(n) history it outgrew), written in the work's own
// transaction: the work is committed all the same, the page shows no error and the refusal goes to the error file.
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
  EXPECT_THAT(passos, ElementsAre("BEGIN", "insert into TabRecad", "update TabTARVEX set Historico", "COMMIT", "ROLLBACK"));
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

// The connection closed on the connection's set-up batches (the lock wait and its reading back) or on the login's
// optional steps (the brief lock wait set for them, the catalogue read): the request answers the lost connection's
// page, never the busy page or the driver's text.
TEST_F(ServidorTdsTest, ADropOnTheSetUpOrTheOptionalStepsIsTheLostConnectionsPage) {
  test::VariavelAmbiente espera("TARVEX_ESPERA_BLOQUEIO", "5");
  for (const char* corte : {"SET LOCK_TIMEOUT 5000", "SELECT @@LOCK_TIMEOUT", "SET LOCK_TIMEOUT 1000", "sys.columns"}) {
    SCOPED_TRACE(corte);
    ServidorTds servidor(std::nullopt, {ServidorTds::Resposta::Corte(corte)});
    Conecta(servidor);
    const web::Request requisicao = InstalacaoTeste::Requisicao("/logausuario");
    TwMain m(requisicao, instalacao);
    m.WebModuleBeforeDispatch();
    try {
      if (!m.FalhaInicializacao) m.GaranteColunaSessao("DataFim", "DATE");  // the login's action runs
    } catch (const std::exception&) {
      // the login's action ends here
    }
    m.WebModuleAfterDispatch();
    EXPECT_EQ(m.Response.status, 503);
    EXPECT_THAT(m.Response.content, HasSubstr("A conexão com o banco de dados foi perdida; tente novamente"));
    EXPECT_THAT(m.Response.content, Not(HasSubstr("Communication link failure")));
  }
}

// The connection closed right after an insert answered, met by the batch that restores the insert's count: the
// commit after it is never sent, so the page is the lost connection's, never "may have been recorded".
TEST_F(ServidorTdsTest, ADropRightAfterAnInsertSendsNoCommit) {
  ServidorTds servidor(std::nullopt, {ServidorTds::Resposta::Tabela("insert into TabRecad", {"", ""}, {{"7", "1"}}),
                                      ServidorTds::Resposta::Corte("SET NOCOUNT OFF")});
  Conecta(servidor);
  const web::Request requisicao = InstalacaoTeste::Requisicao("/GravarRecado", {{"VALIDADOR", kToken}});
  TwMain m(requisicao, instalacao);
  m.WebModuleBeforeDispatch();
  ASSERT_TRUE(m.Conexao.Connected()) << Erros();
  m.qryTmp.SetSQL("insert into TabRecad (Recado) values (:pRecado)");
  m.qryTmp.Param("pRecado", std::string("Ligar."));
  EXPECT_EQ(m.qryTmp.ExecInsert(), 7);
  m.WebModuleAfterDispatch();
  EXPECT_EQ(m.Response.status, 503);
  EXPECT_THAT(m.Response.content, HasSubstr("A conexão com o banco de dados foi perdida; tente novamente"));
  EXPECT_THAT(m.Response.content, Not(HasSubstr("pode ter sido gravado")));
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

// A lock wait that ran out and a deadlock, as SQL Server answers them.
constexpr std::pair<int, const char*> kErrosOcupado[] = {{1222, ServidorTds::kMensagem1222},
                                                         {1205, ServidorTds::kMensagem1205}};
// The statement that stores the amounts due of today after a receivables listing.
constexpr const char* kAtualizaDividas = "UPDATE TABCR1 SET";

// The demo's database served by the stand-in SQL Server: each request reaches it through FreeTDS and its statements
// run on the file, but for the errors chosen at chosen statements. Each request starts from the same database.
class BancoPorTdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), test::DadosDemo());
    // A cart for Ana Paula (2, no debt) and one for José Carlos (4, a debtor).
    test::ExecutaSql(inst.Banco(), "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) select c,"
                                   " Controle, 2, 2*PrecoVenda, 2*PrecoVenda from TABEST1, (select 2 as c union "
                                   "select 4) where Controle=17");
    admin = inst.Entra("ADMIN", "123456");
    test::ExecutaSql(inst.Banco(), "pragma wal_checkpoint(truncate)");
    std::filesystem::copy_file(inst.Banco(), inicial, std::filesystem::copy_options::overwrite_existing);
    conteudoInicial = test::ConteudoBanco(inst.Banco());
  }

  struct Resultado {
    int status;
    std::string pagina;
    bool mudou;  // the database differs from the one the request started from
  };
  // What `pedido` returns, run with the database as the test began, served by a server answering `respostas`.
  template <typename Pedido>
  auto PeloServidor(std::vector<Resposta> respostas, Pedido pedido, bool restaura = true) {
    if (restaura) Restaura();
    ServidorTds servidor(inst.Banco(), std::move(respostas));
    const std::string texto = servidor.TextoConexao();  // Server=host,port;...
    inst.EscreveIniQuorin("[SQL Server]\r\nServidor=" + texto.substr(7, texto.find(';') - 7) +
                          "\r\nBanco=ZUN\r\nLogin=tarvex\r\nPassword=segredo\r\n");
    auto resultado = [&] {
      test::VariavelAmbiente driver("TARVEX_ODBC_DRIVER", ServidorTds::DriverDialetoSqlite(pasta.Path()).string());
      return pedido();
    }();
    servidor.Encerra();
    comandos = servidor.Comandos();
    pedidos = servidor.pedidos;
    inst.EscreveIniQuorin(inst.IniQuorinPadrao());
    return resultado;
  }
  // The page of `caminho` posted with the session and `campos` through a server answering `respostas`.
  Resultado Executa(const std::string& caminho, Campos campos, std::vector<Resposta> respostas = {},
                    bool comSessao = true, bool restaura = true) {
    if (comSessao) campos.insert(campos.begin(), {"VALIDADOR", admin});
    const web::Response resposta =
        PeloServidor(std::move(respostas), [&] { return inst.Executa(caminho, campos); }, restaura);
    return {resposta.status, resposta.content, test::ConteudoBanco(inst.Banco()) != conteudoInicial};
  }
  // The database as it is now is the one each request starts from.
  void GuardaInicial() {
    test::ExecutaSql(inst.Banco(), "pragma wal_checkpoint(truncate)");
    std::filesystem::copy_file(inst.Banco(), inicial, std::filesystem::copy_options::overwrite_existing);
    conteudoInicial = test::ConteudoBanco(inst.Banco());
  }
  // The number of the last statement of the last request before its first commit.
  int UltimoAntesDoCommit() const {
    int ultimo = 0;
    for (const ServidorTds::Pedido& pedido : pedidos) {
      if (pedido.tipo == ServidorTds::kTransacao && pedido.texto == "COMMIT") break;
      ultimo = std::max(ultimo, pedido.ordem);
    }
    return ultimo;
  }
  void Restaura() {
    for (const char* resto : {"-wal", "-shm"}) std::filesystem::remove(inst.Banco().string() + resto);
    std::filesystem::copy_file(inicial, inst.Banco(), std::filesystem::copy_options::overwrite_existing);
  }

  static Campos Venda(std::vector<std::pair<std::string, std::string>> pagamento, const std::string& cliente = "2") {
    pagamento.insert(pagamento.end(), {{"CONTROLECLIENTE", cliente}, {"VENDEDORVENDA", "1"}, {"LKCX2", "1"}});
    return pagamento;
  }
  static Campos Dinheiro(const std::string& cliente = "2") {
    return Venda({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}, cliente);
  }
  static Campos APrazo() { return Venda({{"PAGAMENTO", "6"}, {"NUMPARCELAS", "2"}, {"DIASPARCELAS", "30"}}); }
  static Campos Cartao() {
    return Venda({{"PAGAMENTO", "3"}, {"Cartao", "1"}, {"NumCartao", "4111111111111111"}, {"Validade", "05/2040"},
                  {"CodSeg", "123"}, {"NomeImp", "ANA P OLIVEIRA"}});
  }
  static Campos Atendimento() {
    return {{"INICIO", "08:00"},          {"NOME", "Ana Paula"},        {"TELEFONE", "(11) 5572-1190"}, {"email", ""},
            {"TIPOATENDIMENTO", "2"},      {"ASSUNTO", "Quer orçamento."}, {"CONTROLECLIENTE", "2"}};
  }
  static Campos Recado() { return {{"ORIGEM", "NOVO"}, {"DESTINO", "2"}, {"RECADO", "Retornar a ligação."}}; }
  static Campos NovoCliente() {
    return {{"ORIGEM", ""},          {"PESSOA", "FISICA"},     {"Nome", "Roberto Alves Lima"},
            {"Endereco", "Rua Tutóia"}, {"EndNumero", "77"},      {"Bairro", "Paraíso"},
            {"Cidade", "São Paulo"},    {"Estado", "SP"},         {"CEP", "04007000"},
            {"Telefone", "1138871200"}, {"LKTIPO", "2"},          {"LKCLIM", "2"}};
  }

  InstalacaoTeste inst;
  test::TempDir pasta;
  std::filesystem::path inicial = pasta.Path() / "inicial.db";
  std::string admin, conteudoInicial;
  int comandos = 0;
  std::vector<ServidorTds::Pedido> pedidos;  // what the last request sent
};

TEST_F(BancoPorTdsTest, WritingPagesWorkThroughTheStandInServer) {
  struct Caso {
    std::string caminho;
    Campos campos;
    std::string pagina;
  } casos[] = {{"/GravarVenda", Dinheiro(), "Venda finalizada"},
               {"/GravarVenda", APrazo(), "Venda finalizada"},
               {"/GravarVenda", Cartao(), "Venda finalizada"},
               {"/GravarAtendimento", Atendimento(), "Atendimento"},
               {"/GravarCadastroNovoCliente", NovoCliente(), "O cadastro do cliente foi gravado."}};
  for (const Caso& caso : casos) {
    const Resultado r = Executa(caso.caminho, caso.campos);
    EXPECT_EQ(r.status, 200) << caso.caminho;
    EXPECT_THAT(r.pagina, HasSubstr(caso.pagina)) << caso.caminho << r.pagina;
    EXPECT_TRUE(r.mudou) << caso.caminho;
  }
}

// A lock wait that runs out (1222) or a deadlock (1205) on a read of the debtor check of a sale (cash, instalment,
// card: the receivables, the cheques to deposit, the returned cheques) or of a service call, and on the new
// customer's reads of the next code: the request ends on the busy page with nothing written, whatever the check
// made of the error. A debtor is not sold to either.
TEST_F(BancoPorTdsTest, ABusyOrDeadlockedReadEndsTheRequestWithNothingKept) {
  struct Pedido {
    std::string nome, caminho;
    Campos campos;
    std::vector<std::string> leituras;
  };
  const std::vector<std::string> debito = {"select vencimento from TABCR1", "select depositar from TABCHQ1",
                                           "from TABCHQ2 where"};
  const Pedido pedidos[] = {{"cash sale", "/GravarVenda", Dinheiro(), debito},
                            {"instalment sale", "/GravarVenda", APrazo(), debito},
                            {"card sale", "/GravarVenda", Cartao(), debito},
                            {"debtor's sale", "/GravarVenda", Dinheiro("4"), {debito[0]}},
                            {"service call", "/GravarAtendimento", Atendimento(), debito},
                            {"new customer", "/GravarCadastroNovoCliente", NovoCliente(),
                             {"select max(codigo) from TABCLI", "select count(*) from TABCLI where codigo"}}};
  for (const Pedido& pedido : pedidos) {
    for (const std::string& leitura : pedido.leituras) {
      for (const auto& [erro, mensagem] : kErrosOcupado) {
        SCOPED_TRACE(pedido.nome + ", " + leitura + ", " + std::to_string(erro));
        const Resultado r = Executa(pedido.caminho, pedido.campos, {Resposta::Erro(leitura, erro, mensagem)});
        EXPECT_EQ(r.status, 503);
        EXPECT_THAT(r.pagina, HasSubstr("O sistema está ocupado; tente novamente em alguns instantes."));
        EXPECT_FALSE(r.mudou);
      }
    }
  }
}

// The connection closed by the server: before the commit, the page says so and nothing is kept; right after the
// commit was sent (the server committed, its answer lost), the page says the work may have been recorded and where to
// look before repeating it, and the error file keeps the driver's message.
TEST_F(BancoPorTdsTest, ALostConnectionSaysWhatMayHaveBeenRecorded) {
  struct Caso {
    std::string corte, pagina;
    bool gravada;
  } casos[] = {{"insert into tabest3b", "A conexão com o banco de dados foi perdida; tente novamente", false},
               {"COMMIT", "o que foi pedido pode ter sido gravado. Antes de repetir, confira se está lá (a lista de "
                          "pedidos, a pesquisa de clientes, o caixa).", true}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.corte);
    std::filesystem::remove(inst.Programa() / "erros_tarvex.txt");
    const Resultado r = Executa("/GravarVenda", Dinheiro(), {Resposta::Corte(caso.corte)});
    EXPECT_EQ(r.status, 503);
    EXPECT_THAT(r.pagina, HasSubstr(caso.pagina));
    EXPECT_EQ(r.mudou, caso.gravada);
    if (caso.gravada) {
      EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr("committing"));
    }
  }
}

// Each statement of each writing page's request answered in turn with a lock wait that ran out (1222) and with a
// deadlock (1205): every page but the one of the work done leaves the database as the request found it.
TEST_F(BancoPorTdsTest, NoPageKeepsWorkBehindABusyOrErrorPage) {
  struct Pagina {
    std::string caminho;
    Campos campos;
    std::string feito;  // what the page of the work done says
    bool comSessao = true;
  } paginas[] = {
      {"/GravarVenda", Dinheiro(), "Venda finalizada"},
      {"/GravarVenda", APrazo(), "Venda finalizada"},
      {"/GravarVenda", Cartao(), "Venda finalizada"},
      {"/GravarAtendimento", Atendimento(), "Atendimento"},
      {"/GravarCadastroNovoCliente", NovoCliente(), "O cadastro do cliente foi gravado."},
      {"/GravarRecado", Recado(), "Recado gravado com sucesso."},
      {"/CaixaLanc",
       {{"GRAVAR", "1"}, {"DATA", Date::Today().ToBrazilian()}, {"HISTORICO", "Troco"}, {"VALOR", "10,00"},
        {"LKCX2", "1"}, {"LKCX3", "1"}},
       "O lançamento foi gravado."},
      {"/ContaspInc",
       {{"GRAVAR", "1"}, {"LKFOR", "1"}, {"VENCIMENTO", Date::Today().AddDays(10).ToBrazilian()}, {"ORIGEM", "Aluguel"},
        {"VALOR", "150,00"}, {"NUMDOC", "77"}, {"LOCAL", "Banco"}, {"LKCX2", "5"}, {"LKCX3", "1"}},
       "O lançamento foi gravado."},
      {"/QuitarCR",
       {{"CONTROLECR1", "5"}, {"VALOR", "374,50"}, {"DATAPG", Date::Today().ToBrazilian()}, {"LKCX3", "1"},
        {"LKCX2", "2"}},
       "A conta foi quitada."},
      {"/logausuario", {{"NOME", "ADMIN"}, {"SAZUN", "123456"}}, "Menu principal", false},
  };
  int execucoes = 0, comandosPaginas = 0;
  std::string porPagina;
  for (const Pagina& pagina : paginas) {
    const Resultado limpo = Executa(pagina.caminho, pagina.campos, {}, pagina.comSessao);
    ASSERT_THAT(limpo.pagina, HasSubstr(pagina.feito)) << pagina.caminho;
    const int total = comandos;
    comandosPaginas += total;
    porPagina += (porPagina.empty() ? "" : ", ") + pagina.caminho.substr(1) + " " + std::to_string(total);
    for (int ordem = 1; ordem <= total; ++ordem) {
      for (const auto& [erro, mensagem] : kErrosOcupado) {
        const Resultado r =
            Executa(pagina.caminho, pagina.campos, {Resposta::ErroNaOrdem(ordem, erro, mensagem)}, pagina.comSessao);
        ++execucoes;
        const bool feito = r.status == 200 && r.pagina.find(pagina.feito) != std::string::npos;
        EXPECT_TRUE(feito || !r.mudou) << pagina.caminho << ", statement " << ordem << ", error " << erro << ": "
                                       << r.status << " " << r.pagina.substr(0, 300);
      }
    }
  }
  std::cout << "Covered " << comandosPaginas << " statements of " << std::size(paginas) << " writing pages, "
            << execucoes << " requests with an error injected:\n  " << porPagina << "\n";
}

// Each statement after the e-mail of the pages that send one (the order's slips, a quote, a purchase order, the new
// service call's message to its contact) answered in turn with a lock wait that ran out (1222), a deadlock (1205)
// and a closed connection: the message went out once, the page is the page of the work done or says the message was
// sent, and the mark of the sending (the order's note, the call's NAEE) is kept unless the connection dropped.
TEST_F(BancoPorTdsTest, APageSaysWhatWasMailedWhateverTheDatabaseDoesAfterIt) {
  if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: a service call sends no e-mail";
  test::TempDir caixa;
  test::Processo smtp({test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                       caixa.Path().string(), "--usuario", "conta@example.com", "--senha", "s3nha"});
  const std::string porta = smtp.LeLinha(15);
  Restaura();
  test::ExecutaSql(inst.Banco(),
                   "delete from TABZUNINI where Secao='Email';"
                   "insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
                   "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
                   "('Email','LoginServer','conta@example.com'),('Email','PortaSMTP','" + porta + "'),"
                   "('Email','RequerSSL','0')");
  GuardaInicial();
  Campos atendimento = Atendimento();
  for (auto& [nome, valor] : atendimento)
    if (nome == "email") valor = "ana@example.com";
  struct Pagina {
    std::string caminho;
    Campos campos;
    std::string feito;  // what the page of the work done says
    std::string marca;  // the count of sendings marked, 1 once marked
  } paginas[] = {
      {"/EnviarBoletos", {{"LKEST3A", "1"}}, "Foi enviado um e-mail para",
       "select count(*) from TABEST3A where Controle=1 and OBS like '%Enviado e-mail para%'"},
      {"/EnviarOrcamento", {{"CONTROLEORCAMENTO", "1"}, {"DESTINATARIO", "compras@example.com"}},
       "O orçamento foi enviado para o e-mail", ""},
      {"/ImprimirPedidoCompra", {{"PEDIDO", "1"}, {"ENVIAREMAIL", "TRUE"}}, "O pedido de compra foi enviado", ""},
      {"/GravarAtendimento", atendimento, "Atendimento realizado com sucesso.",
       "select count(*) from TABATND1 where NAEE=1 and Email='ana@example.com'"},
  };
  const auto mensagens = [&] {
    int n = 0;
    for (const auto& entrada : std::filesystem::directory_iterator(caixa.Path())) {
      std::filesystem::remove_all(entrada.path());
      ++n;
    }
    return n;
  };
  int execucoes = 0, cobertos = 0;
  std::string porPagina;
  for (const Pagina& pagina : paginas) {
    const Resultado limpo = Executa(pagina.caminho, pagina.campos);
    ASSERT_THAT(limpo.pagina, HasSubstr(pagina.feito)) << pagina.caminho;
    ASSERT_EQ(mensagens(), 1) << pagina.caminho;
    // Each statement after the e-mail gets each error and a drop; each transaction request after it, a drop.
    std::vector<Resposta> respostas;
    for (int ordem = UltimoAntesDoCommit() + 1; ordem <= comandos; ++ordem) {
      for (const auto& [erro, mensagem] : kErrosOcupado) respostas.push_back(Resposta::ErroNaOrdem(ordem, erro, mensagem));
      respostas.push_back(Resposta::Corte(""));
      respostas.back().ordem = ordem;
    }
    int passos = comandos - UltimoAntesDoCommit();
    std::map<std::string, int> vezes;
    bool depois = false;
    for (const ServidorTds::Pedido& pedido : pedidos) {
      if (pedido.tipo != ServidorTds::kTransacao || (pedido.texto != "BEGIN" && pedido.texto != "COMMIT")) continue;
      const int vez = ++vezes[pedido.texto];
      if (depois) {
        respostas.push_back(Resposta::Corte(pedido.texto, vez));
        ++passos;
      }
      depois = depois || pedido.texto == "COMMIT";
    }
    cobertos += passos;
    porPagina += (porPagina.empty() ? "" : ", ") + pagina.caminho.substr(1) + " " + std::to_string(passos);
    for (const Resposta& resposta : respostas) {
      SCOPED_TRACE(pagina.caminho + ", " +
                   (resposta.ordem ? "statement " + std::to_string(resposta.ordem)
                                   : resposta.trecho + " " + std::to_string(resposta.vez)) +
                   (resposta.corta ? ", dropped" : ", error " + std::to_string(resposta.erro)));
      const Resultado r = Executa(pagina.caminho, pagina.campos, {resposta});
      ++execucoes;
      EXPECT_EQ(mensagens(), 1);
      const bool feito = r.status == 200 && r.pagina.find(pagina.feito) != std::string::npos;
      EXPECT_TRUE(feito || r.pagina.find("O e-mail foi enviado para") != std::string::npos)
          << r.status << " " << r.pagina.substr(0, 600);
      if (!pagina.marca.empty() && !resposta.corta) {
        EXPECT_EQ(test::ConsultaValor(inst.Banco(), pagina.marca), "1");
      }
    }
  }
  std::cout << "Covered " << cobertos << " statements and transaction requests after the e-mail of "
            << std::size(paginas) << " pages, " << execucoes << " requests with an error injected:\n  " << porPagina << "\n";
}

// A deadlock or a dropped connection on the amounts-due update that follows an unpaged listing sent as it is
// written: the lines read are sent, then a line saying the list is incomplete and why, in the one page begun. A
// lock wait that runs out there only leaves the update to a later listing.
TEST_F(BancoPorTdsTest, AStreamedListingCutShortSaysItIsIncomplete) {
  const web::Request pedido = InstalacaoTeste::Requisicao(
      "/Contasr", {{"VALIDADOR", admin}, {"DATAINICIAL", Date::Today().AddDays(-400).ToBrazilian()},
                   {"DATAFINAL", Date::Today().AddDays(400).ToBrazilian()}, {"NAOPAGINAR", "ON"}});
  const auto envia = [&] { return inst.ExecutaEnviando(pedido); };
  const std::string inteira = test::SemHoras(PeloServidor({}, envia).texto);
  const std::string linhas = inteira.substr(0, inteira.find("Total com juros"));
  ASSERT_LT(linhas.size(), inteira.size());
  struct Caso {
    Resposta resposta;
    std::string motivo;  // empty: the listing is whole
  } casos[] = {{Resposta::Erro(kAtualizaDividas, 1205, ServidorTds::kMensagem1205), "O sistema está ocupado"},
               {Resposta::Corte(kAtualizaDividas), "A conexão com o banco de dados foi perdida"},
               {Resposta::Erro(kAtualizaDividas, 1222, ServidorTds::kMensagem1222), ""}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.motivo);
    const InstalacaoTeste::Enviada enviada = PeloServidor({caso.resposta}, envia);
    const std::string texto = test::SemHoras(enviada.texto);
    EXPECT_TRUE(enviada.aoEscrever);
    EXPECT_TRUE(texto.starts_with(linhas));
    EXPECT_THAT(texto, ::testing::EndsWith("</BODY></HTML>"));
    EXPECT_EQ(texto.find("<HTML", 1), std::string::npos);
    const std::size_t aviso = texto.find("Listagem incompleta");
    if (caso.motivo.empty()) {
      EXPECT_EQ(aviso, std::string::npos);
      EXPECT_EQ(texto, inteira);
    } else {
      ASSERT_NE(aviso, std::string::npos);
      EXPECT_THAT(texto.substr(aviso), HasSubstr(caso.motivo));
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

namespace {

// The demo's card payment (transaction 1 of order 6) as the stand-in card program knows it: approved, and its
// cancels accepted.
class CartaoPorTdsTest : public BancoPorTdsTest {
 protected:
  std::filesystem::path PagCartao() const { return inst.Programa() / "PagCartao"; }
  void NovoCartao() {
    std::filesystem::remove_all(PagCartao());
    std::filesystem::create_directories(PagCartao() / "Retorno");
    test::WriteFile(PagCartao() / "Retorno" / "1.arg",
                    "VISA\n************1111\n08/2029\n***\nRONALDO S MOREIRA\n248.50\n2\n1\n");
    test::WriteFile(PagCartao() / "Retorno" / "1.ret",
                    "1\r\n\r\n004417\r\n123456\r\n10069930690009F2A94A\r\nTransação autorizada\r\n\r\n");
  }
  bool CanceladoNaAdministradora() const { return std::filesystem::exists(PagCartao() / "Retorno" / "1.cancelada"); }
  // The statement of the take written ahead of the card program's cancel: the program answers after it.
  int OrdemDaTomada() const {
    for (const ServidorTds::Pedido& pedido : pedidos)
      if (pedido.ordem > 0 && pedido.texto.find("Pedidos=coalesce(Pedidos,0)+1") != std::string::npos)
        return pedido.ordem;
    return 0;
  }
};

TEST_F(CartaoPorTdsTest, ACardCancelIsNamedAndFinishedWhateverTheDatabaseDoesAfterIt) {
  test::VariavelAmbiente programa("TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py");
  test::VariavelAmbiente intervalo("TARVEX_PAGCARTAO_INTERVALO", "20");
  struct Pagina {
    std::string caminho;
    Campos campos;
    std::string feito;
    bool apagaPedido;
  } paginas[] = {
      {"/ApagarRegistro",
       {{"TABELA", pages::Criptografa("TABEST3A", true)}, {"CONTROLE", pages::Criptografa("6", true)},
        {"CANCELARPAGCART", "1"}},
       "O registro foi apagado.",
       true},
      {"/CancelarPagCart", {{"LKCAR1", "1"}, {"CONFIRMADO", "1"}}, "referente ao pedido 6 foi cancelado.", false},
  };
  const auto pedidoDe = [&] {
    return test::ConsultaValor(inst.Banco(), "select count(*) from TABEST3A where Controle=6");
  };
  const auto canceladoGravado = [&] {
    return test::ConsultaValor(inst.Banco(), "select count(*) from TABCAR1 where Controle=1 and Cancelado is not null");
  };
  int execucoes = 0, canceladas = 0;
  std::string porPagina;
  for (const Pagina& pagina : paginas) {
    NovoCartao();
    const Resultado limpo = Executa(pagina.caminho, pagina.campos);
    ASSERT_THAT(limpo.pagina, HasSubstr(pagina.feito)) << pagina.caminho;
    ASSERT_TRUE(CanceladoNaAdministradora());
    const int total = comandos, tomada = OrdemDaTomada();
    ASSERT_GT(tomada, 0) << pagina.caminho;
    porPagina += (porPagina.empty() ? "" : ", ") + pagina.caminho.substr(1) + " " + std::to_string(total - tomada);
    for (int ordem = tomada + 1; ordem <= total; ++ordem) {
      std::vector<Resposta> falhas;
      for (const auto& [erro, mensagem] : kErrosOcupado) falhas.push_back(Resposta::ErroNaOrdem(ordem, erro, mensagem));
      falhas.push_back(Resposta::Corte(""));
      for (std::size_t f = 0; f < falhas.size(); ++f) {
        SCOPED_TRACE(pagina.caminho + ", statement " + std::to_string(ordem) + ", failure " + std::to_string(f));
        Resposta falha = falhas[f];
        if (falha.corta) falha.ordem = ordem;
        Restaura();
        NovoCartao();
        const Resultado r = Executa(pagina.caminho, pagina.campos, {falha}, true, false);
        ++execucoes;
        if (!CanceladoNaAdministradora()) continue;
        ++canceladas;
        EXPECT_THAT(r.pagina, testing::AnyOf(HasSubstr("CANCELADO na administradora"), HasSubstr(pagina.feito)))
            << r.status << " " << r.pagina.substr(0, 400);
        // One more ordinary card page: the payment is recorded cancelled, and the order whose deletion waited for it
        // is gone.
        Executa("/CVCartao", {}, {}, true, false);
        EXPECT_EQ(canceladoGravado(), pagina.apagaPedido && pedidoDe() == "0" ? "0" : "1");
        if (pagina.apagaPedido) {
          EXPECT_EQ(pedidoDe(), "0");
        }
      }
    }
  }
  std::cout << "Covered the statements from the take written ahead of the card cancel on: " << porPagina << "; "
            << execucoes << " requests with 1222, 1205 or a drop injected, " << canceladas
            << " of them after the acquirer cancelled\n";
}

}  // namespace

namespace {

// The connection lost inside the sale's transaction after the card program approved the payment, or that transaction
// refused with a busy database or a deadlock: the page names the approval and what becomes of it, and no cancel is
// asked that could not be written first.
TEST_F(CartaoPorTdsTest, EveryFailureAfterTheApprovalNamesIt) {
  test::VariavelAmbiente programa("TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py");
  test::VariavelAmbiente intervalo("TARVEX_PAGCARTAO_INTERVALO", "20");
  std::vector<Resposta> falhas = {Resposta::Corte("insert into tabest3b")};
  for (const auto& [erro, mensagem] : kErrosOcupado) falhas.push_back(Resposta::Erro("insert into tabest3b", erro, mensagem));
  for (std::size_t f = 0; f < falhas.size(); ++f) {
    SCOPED_TRACE("failure " + std::to_string(f));
    Restaura();
    NovoCartao();
    const Resultado r = Executa("/GravarVenda", Cartao(), {falhas[f]}, true, false);
    EXPECT_EQ(r.status, 503);
    EXPECT_THAT(r.pagina, HasSubstr("O pagamento foi autorizado na administradora de cartão de crédito!"));
    EXPECT_THAT(r.pagina, HasSubstr("o pagamento será cancelado pela conciliação dos pagamentos no cartão."));
    // The sale repeated at once asks no second charge while the first stands.
    const Resultado repetida = Executa("/GravarVenda", Cartao(), {}, true, false);
    EXPECT_THAT(repetida.pagina, HasSubstr("de uma venda que não foi gravada, ainda não foi cancelado."));
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select group_concat(Controle) from TABCAR1 where LkEst3a is null"),
              "2");
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Estado from TabTARVEXCartao where LkCar1=2"), "Aprovado");
    EXPECT_FALSE(std::filesystem::exists(PagCartao() / "Retorno" / "3.arg"));
  }
}

}  // namespace

namespace {

// The order's deletion failed by the first statement after the acquirer's accepted answer is read (a busy database,
// a deadlock, a lost connection): the page names the cancel and the deletion left to the next request, which
// finishes it to the very state an unfailed deletion leaves.
TEST_F(CartaoPorTdsTest, ADeletionFailedAfterTheAcceptedCancelIsFinishedByTheNextRequest) {
  test::VariavelAmbiente programa("TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py");
  test::VariavelAmbiente intervalo("TARVEX_PAGCARTAO_INTERVALO", "20");
  const Campos apaga = {{"TABELA", pages::Criptografa("TABEST3A", true)},
                        {"CONTROLE", pages::Criptografa("6", true)},
                        {"CANCELARPAGCART", "1"}};
  // The whole database but the times the requests wrote and the session's history (the request that finishes the
  // deletion is not the one that asked for it).
  const auto estadoFinal = [&] {
    return test::ConteudoBanco(inst.Banco(), {"TabTARVEX.Fim", "TabTARVEX.Historico", "TabTARVEXCartao.Desde"});
  };
  NovoCartao();
  ASSERT_THAT(Executa("/ApagarRegistro", apaga).pagina, HasSubstr("O registro foi apagado."));
  // The first statement after the take's commit: the card program has answered, and its answer is read.
  const int tomada = OrdemDaTomada();
  ASSERT_GT(tomada, 0);
  int aposResposta = 0;
  bool tomou = false, comitou = false;
  for (const ServidorTds::Pedido& pedido : pedidos) {
    if (comitou && pedido.ordem > 0) {
      aposResposta = pedido.ordem;
      break;
    }
    tomou = tomou || pedido.ordem == tomada;
    comitou = comitou || (tomou && pedido.tipo == ServidorTds::kTransacao && pedido.texto == "COMMIT");
  }
  Executa("/CVCartao", {}, {}, true, false);
  const std::string esperado = estadoFinal();
  ASSERT_GT(aposResposta, tomada);
  std::vector<Resposta> falhas = {Resposta::Corte("")};
  falhas.front().ordem = aposResposta;
  for (const auto& [erro, mensagem] : kErrosOcupado)
    falhas.push_back(Resposta::ErroNaOrdem(aposResposta, erro, mensagem));
  for (std::size_t f = 0; f < falhas.size(); ++f) {
    SCOPED_TRACE("failure " + std::to_string(f));
    Restaura();
    NovoCartao();
    const Resultado r = Executa("/ApagarRegistro", apaga, {falhas[f]}, true, false);
    ASSERT_TRUE(CanceladoNaAdministradora());
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABEST3A where Controle=6"), "1");
    EXPECT_THAT(r.pagina, HasSubstr("O pagamento no cartão de crédito do pedido 6 foi CANCELADO na administradora"));
    EXPECT_THAT(r.pagina, HasSubstr("O pedido será apagado pela próxima requisição."));
    Executa("/CVCartao", {}, {}, true, false);
    EXPECT_EQ(estadoFinal(), esperado);
  }
}

}  // namespace
