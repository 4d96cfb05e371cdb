// Card sales and card pages of the built program, each request a process: sales killed (kill -9) at any moment,
// the stand-in card program (tools/pagcartao.py) answering on its own, settled once their attempts are older than
// the longest card wait; and manual cancels, reconciliation and a busy database racing a sale's wait.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/Conexao.h"
#include "platform/LogFile.h"
#include "platform/Rede.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"

using namespace tarvex;
using ::testing::HasSubstr;
using tarvex::test::InstalacaoTeste;

namespace {

using Relogio = std::chrono::steady_clock;

// The two cancel pages, each with the fields that name the payment, its id after them.
struct RotaCancelamento {
  std::string caminho, campos;
};
const RotaCancelamento kRotasCancelamento[] = {{"/CancelaPagCartao", "&ORDERID="},
                                               {"/CancelarPagCart", "&CONFIRMADO=1&LKCAR1="}};
using std::chrono::milliseconds;

constexpr const char* kStandIn = TARVEX_SOURCE_DIR "/tools/pagcartao.py";
constexpr int kVendas = 24;
constexpr auto kTempoDasVendas = std::chrono::seconds(25);

// ADMIN sells; customer 1 buys product 10 by credit card (payment 5, brand VISA).
constexpr const char* kCadastro =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnPv,MnListVend) values(1,'ADMIN','123456',3,1,1,1);"
    "insert into TABVEND(Controle,Nome,Comissao) values(1,'Maria Vendedora',5);"
    "insert into TABCLI(Controle,Codigo,Nome,TagFisica) values(1,'000001','Ana Souza',1);"
    "insert into TABEST1(Controle,Codigo,Produto,Quantidade,PrecoCusto,PrecoVenda) values(10,'7891','Parafuso',1000,4,10);"
    "insert into TABEST7(Controle,Recebimento,Fixo) values(2,'Dinheiro',1),(5,'Cartão de crédito',1);"
    "insert into TABCX2(Controle,Descricao,Operacao) values(1,'Vendas','C');"
    "insert into TABCART(Controle,Cartao,MaxParcSemJuros) values(1,'VISA',0);";

// One run of the built program as CGI, its standard input and output files; killed and waited for when the object
// goes while it still runs.
class ProcessoCgi {
 public:
  ProcessoCgi(const std::vector<std::string>& ambiente, const std::filesystem::path& entrada,
              const std::filesystem::path& saida) {
    std::vector<std::string> textos = ambiente;
    std::vector<char*> envp;
    for (std::string& texto : textos) envp.push_back(texto.data());
    envp.push_back(nullptr);
    std::string programa = TARVEX_BINARY;
    char* argv[] = {programa.data(), nullptr};
    const std::string de = entrada.string(), para = saida.string();
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open(de.c_str(), O_RDONLY), out = open(para.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
  }
  ~ProcessoCgi() { Mata(); }
  ProcessoCgi(const ProcessoCgi&) = delete;
  ProcessoCgi& operator=(const ProcessoCgi&) = delete;

  bool Iniciado() const { return pid_ > 0; }
  void Para() { kill(pid_, SIGSTOP); }
  void Continua() { kill(pid_, SIGCONT); }
  void Mata() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Espera();
  }
  // Waits for its end; its exit status, -1 when it was killed.
  int Espera() {
    if (pid_ <= 0) return -1;
    int estado = 0;
    while (waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }

 private:
  pid_t pid_ = -1;
};

class VendaCartaoInterrompidaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: card payments are refused";
    // The stand-in behind a script that keeps every call's arguments, one call a line, to count the cancels.
    test::WriteFile(programa, "#!/bin/sh\necho \"$*\" >> '" + (inst.Raiz() / "chamadas.txt").string() + "'\nexec " +
                                  kStandIn + " \"$@\"\n");
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    test::ExecutaSql(inst.Banco(), kCadastro);
    token = inst.Entra("ADMIN", "123456");
    ASSERT_EQ(token.size(), 30u);
  }

  std::filesystem::path Retorno() const { return inst.Programa() / "PagCartao" / "Retorno"; }
  long Cancelamentos(const std::string& id) const {
    const auto chamadas = platform::ReadLines(inst.Raiz() / "chamadas.txt");
    return std::count(chamadas.begin(), chamadas.end(), "CANC " + id);
  }
  // Waits (at most 20 s) for the file the card program writes.
  bool Espera(const std::string& arquivo) const {
    for (const auto fim = Relogio::now() + std::chrono::seconds(20); Relogio::now() < fim;) {
      if (std::filesystem::exists(Retorno() / arquivo)) return true;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }
  std::string Pagina(const std::string& saida) const { return test::ReadFile(inst.Raiz() / saida); }
  std::string ProximoId() const {
    return std::to_string(std::stoll(Valor("select coalesce(max(Controle),0) from TABCAR1")) + 1);
  }
  // The attempts began a day ago, long past the longest wait.
  void Envelhece() const { test::ExecutaSql(inst.Banco(), "update TABCAR1 set Data=date('now','localtime','-1 day')"); }
  // A card page, run to its end: the first request past the longest wait asks the cancels reconciliation owes.
  void PaginaDeCartao(int intervaloMs = 50) {
    auto pagina = Inicia("/CVCartao", "VALIDADOR=" + token, "pagina", intervaloMs);
    EXPECT_EQ(pagina->Espera(), 0);
  }
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  // A card page asks the cancel reconciliation owes, the next reads its answer: the attempt's state and whether
  // TABCAR1 has it cancelled.
  std::string CancelamentoConciliado(const std::string& id) {
    PaginaDeCartao();
    EXPECT_TRUE(Espera(id + "-Canc.ret"));
    PaginaDeCartao();
    return Valor("select Estado||'|'||(Cancelado is not null) from TabTARVEXCartao join TABCAR1 on Controle=LkCar1 "
                 "where LkCar1=" + id);
  }

  // The ids of the authorisation answers the card program wrote so far.
  std::set<std::int64_t> Respostas() const {
    std::set<std::int64_t> ids;
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(Retorno(), erro)) {
      const std::string nome = entrada.path().filename().string();
      if (nome.size() > 4 && nome.ends_with(".ret") && nome.find_first_not_of("0123456789") == nome.size() - 4)
        ids.insert(std::stoll(nome.substr(0, nome.size() - 4)));
    }
    return ids;
  }

  // The program as the web server starts it for a POST of `corpo` to `caminho`.
  std::unique_ptr<ProcessoCgi> Inicia(const std::string& caminho, const std::string& corpo, const std::string& saida,
                                      int intervaloMs = 50) {
    const std::filesystem::path entrada = inst.Raiz() / (saida + ".corpo");
    test::WriteFile(entrada, corpo);
    return std::make_unique<ProcessoCgi>(
        std::vector<std::string>{"TARVEX_ROOT=" + inst.Raiz().string(), "PATH=/usr/bin:/bin",
                                 "TARVEX_PAGCARTAO=" + programa.string(), "TARVEX_ESPERA_BLOQUEIO=1",
                                 "TARVEX_PAGCARTAO_INTERVALO=" + std::to_string(intervaloMs),
                                 "GATEWAY_INTERFACE=CGI/1.1", "REQUEST_METHOD=POST", "PATH_INFO=" + caminho,
                                 "SCRIPT_NAME=/cgi-bin/tarvex", "HTTP_HOST=localhost", "REMOTE_ADDR=127.0.0.1",
                                 "CONTENT_TYPE=application/x-www-form-urlencoded",
                                 "CONTENT_LENGTH=" + std::to_string(corpo.size())},
        entrada, inst.Raiz() / saida);
  }

  // A card sale of the cart (filled when empty) for the name printed on the card, as CGI.
  std::unique_ptr<ProcessoCgi> Venda(const std::string& nomeImpresso, int intervaloMs = 50) {
    test::ExecutaSql(inst.Banco(), "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda,Total) "
                                   "select 1,10,2,20,20 where not exists (select 1 from TabTARVEXVenda)");
    return Inicia("/GravarVenda",
                  "VALIDADOR=" + token +
                      "&PAGAMENTO=5&Cartao=1&NumCartao=4111111111111111&Validade=05%2F2040&CodSeg=123&NomeImp=" +
                      nomeImpresso + "&CONTROLECLIENTE=1&VENDEDORVENDA=1&LKCX2=1",
                  "venda", intervaloMs);
  }

  // One card sale, killed as soon as the card program answers (`naResposta`) or after `espera`.
  void VendaMorta(bool naResposta, milliseconds espera) {
    const std::set<std::int64_t> antes = Respostas();
    auto venda = Venda("ANA+SOUZA");
    ASSERT_TRUE(venda->Iniciado());
    const auto limite = Relogio::now() + (naResposta ? milliseconds(3000) : espera);
    while (Relogio::now() < limite && !(naResposta && Respostas().size() > antes.size()))
      std::this_thread::sleep_for(milliseconds(naResposta ? 2 : 10));
    venda->Mata();
  }

  // Waits until the card programs the killed sales started are done: no new answer for a second.
  void EsperaOsProgramas() {
    std::size_t respostas = Respostas().size();
    for (const auto fim = Relogio::now() + std::chrono::seconds(10); Relogio::now() < fim;) {
      std::this_thread::sleep_for(milliseconds(1000));
      if (Respostas().size() == respostas) return;
      respostas = Respostas().size();
    }
  }

  InstalacaoTeste inst;
  std::filesystem::path programa = inst.Raiz() / "pagcartao.sh";
  std::string token;
};

TEST_F(VendaCartaoInterrompidaTest, EveryApprovedPaymentEndsWithItsOrderOrItsCancel) {
  const auto fim = Relogio::now() + kTempoDasVendas;
  for (int i = 0; i < kVendas && Relogio::now() < fim; ++i) {
    SCOPED_TRACE(i);
    VendaMorta(i % 2 == 0, milliseconds(i * 23 % 200));
  }
  EsperaOsProgramas();
  // The time of the longest card wait passes. Each card page asks a bounded number of cancels and reads the answers
  // that came: pages follow one another until nothing is left to settle.
  Envelhece();
  const std::string pendentes = "select count(*) from TabTARVEXCartao join TABCAR1 on Controle=LkCar1 where "
                                "LkEst3a is null and Estado in ('Autorizando','Aprovado','Cancelando')";
  for (int vez = 0; vez < 12 && Valor(pendentes) != "0"; ++vez) {
    PaginaDeCartao();
    EsperaOsProgramas();
  }
  EXPECT_EQ(Valor(pendentes), "0");
  const std::string ontem = Valor("select strftime('%d/%m/%Y','now','localtime','-1 day')");
  auto pagina = Inicia("/VendasPagCartao", "VALIDADOR=" + token + "&DATAINICIAL=" + ontem + "&DATAFINAL=" + ontem,
                       "pagina");
  EXPECT_EQ(pagina->Espera(), 0);
  const std::string resposta = test::ReadFile(inst.Raiz() / "pagina");
  EXPECT_EQ(resposta.rfind("Status: 200 OK\r\n", 0), 0u) << resposta.substr(0, 500);

  int cancelados = 0;
  for (const std::int64_t id : Respostas()) {
    SCOPED_TRACE(id);
    const std::string ret = platform::ReadLines(Retorno() / (std::to_string(id) + ".ret")).at(0);
    if (ret != "1" && ret != "2") continue;
    const std::string pedido = Valor("select coalesce(LkEst3a,'') from TABCAR1 where Controle=" + std::to_string(id));
    if (!pedido.empty()) {
      EXPECT_EQ(Valor("select count(*) from TABEST3A where Controle=" + pedido), "1");
      continue;
    }
    const auto cancelamento = platform::ReadLines(Retorno() / (std::to_string(id) + "-Canc.ret"));
    ASSERT_GE(cancelamento.size(), 2u);
    EXPECT_EQ(cancelamento[0] + "/" + cancelamento[1], "10/9");
    // A settled attempt keeps its row, cancelled; a sale that cancelled its own payment deleted it.
    EXPECT_EQ(Valor("select count(*) from TABCAR1 where Cancelado is null and Controle=" + std::to_string(id)), "0");
    ++cancelados;
  }
  EXPECT_GT(cancelados, 0) << "no sale was killed between the approval and its order";
  EXPECT_THAT(resposta, HasSubstr("Pagamento aprovado sem pedido. O pagamento no cartão foi CANCELADO."));
  // Nothing is left open, and every order has its payment.
  EXPECT_EQ(Valor("select count(*) from TABCAR1 join TabTARVEXCartao on LkCar1=TABCAR1.Controle "
                  "where LkEst3a is null and Cancelado is null and Estado not in ('Recusado','SemRetorno','AConferir')"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCAR1 where Controle not in (select LkCar1 from TabTARVEXCartao)"), "0");
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), Valor("select count(*) from TABCAR1 where LkEst3a is not null"));
}

// A manual cancel posted while the sale waits for the card program's approval, each request a process of the built
// program: the payment is never cancelled under a recorded order; here the cancel takes the attempt first, so the
// sale records nothing.
TEST_F(VendaCartaoInterrompidaTest, AManualCancelDuringTheSalesWaitNeverCancelsARecordedOrder) {
  struct Caso {
    std::string caminho, campos, cancelado;
  } casos[] = {{"/CancelaPagCartao", "&ORDERID=", "O pagamento no cartão foi CANCELADO."},
               {"/CancelarPagCart", "&CONFIRMADO=1&LKCAR1=", "foi cancelado."}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    const std::string id = std::to_string(std::stoll(Valor("select coalesce(max(Controle),0) from TABCAR1")) + 1);
    auto venda = Venda("CLIENTE+LENTO2", 250);  // approved after 2 s, within the sale's wait of 7 s
    ASSERT_TRUE(venda->Iniciado());
    const auto limite = Relogio::now() + std::chrono::seconds(10);
    while (Relogio::now() < limite && !std::filesystem::exists(Retorno() / (id + ".arg")))
      std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(300));
    auto cancelamento = Inicia(caso.caminho, "VALIDADOR=" + token + caso.campos + id, "cancelamento", 250);
    EXPECT_EQ(cancelamento->Espera(), 0);
    EXPECT_EQ(venda->Espera(), 0);
    const std::string paginaVenda = test::ReadFile(inst.Raiz() / "venda");
    const std::string paginaCancelamento = test::ReadFile(inst.Raiz() / "cancelamento");
    EXPECT_THAT(paginaCancelamento, HasSubstr(caso.cancelado));
    EXPECT_THAT(paginaVenda, HasSubstr("foi CANCELADO por um cancelamento pedido durante a venda"));
    EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||(Cancelado is not null) from TABCAR1 where Controle=" + id),
              "null|1");
    EXPECT_EQ(Valor("select count(*) from TABCAR1 where LkEst3a is not null and Cancelado is not null"), "0");
    EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  }
}

// A cancel accepted while the database's write lock is held elsewhere, so the cancel page cannot record it: the
// attempt stays Cancelando, never given back, and the sale, approved later, reads that answer and records nothing.
TEST_F(VendaCartaoInterrompidaTest, ACancelAcceptedWhileTheDatabaseIsBusyIsNeverGivenBack) {
  for (const auto& caso : kRotasCancelamento) {
    SCOPED_TRACE(caso.caminho);
    const std::string id = ProximoId();
    auto venda = Venda("CLIENTE+LENTO6+CANCLENTO1", 250);  // approved after 6 s, within the sale's wait of 7 s
    ASSERT_TRUE(Espera(id + ".arg"));
    std::this_thread::sleep_for(milliseconds(300));
    auto cancelamento = Inicia(caso.caminho, "VALIDADOR=" + token + caso.campos + id, "cancelamento", 250);
    ASSERT_TRUE(Espera(id + "-Canc.arg"));
    {
      // Another writer holds the write lock from the cancel's question until the cancel page is over.
      db::Conexao outra;
      outra.OpenSqlite(inst.Banco().string());
      outra.StartTransaction();
      cancelamento->Espera();
      outra.Rollback();
    }
    EXPECT_EQ(venda->Espera(), 0);
    EXPECT_THAT(Pagina("venda"), HasSubstr("foi CANCELADO por um cancelamento pedido durante a venda"));
    EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||(Cancelado is not null) from TABCAR1 where Controle=" + id),
              "null|1");
    EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
    EXPECT_EQ(Cancelamentos(id), 1);
  }
}

// A sale stopped past the longest wait: reconciliation takes its approved attempt and asks the cancel, whose answer
// comes late. The sale, resumed, never records an order on that payment: it waits for the answer and says so.
TEST_F(VendaCartaoInterrompidaTest, AStoppedSaleNeverRecordsAPaymentWhoseCancelIsAwaited) {
  const std::string id = ProximoId();
  auto venda = Venda("CLIENTE+CANCLENTO3", 500);
  ASSERT_TRUE(Espera(id + ".ret"));
  venda->Para();
  Envelhece();
  PaginaDeCartao(100);  // a cancel wait of 2.6 s, the answer comes after 3 s
  ASSERT_TRUE(Espera(id + "-Canc.arg"));
  venda->Continua();
  EXPECT_EQ(venda->Espera(), 0);
  EXPECT_THAT(Pagina("venda"), HasSubstr("CANCELADO"));
  EXPECT_THAT(Pagina("venda"), Not(HasSubstr("Venda finalizada")));
  EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||(Cancelado is not null) from TABCAR1 where Controle=" + id),
            "null|1");
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// A manual cancel refused while the sale waits: the sale, which waited for that answer, records nothing and says the
// payment is with an administrator, where the attempt goes.
TEST_F(VendaCartaoInterrompidaTest, ARefusedManualCancelDuringTheSaleGoesToAPerson) {
  const std::string id = ProximoId();
  auto venda = Venda("CLIENTE+LENTO1+CANCRECUSA+CANCLENTO2", 250);
  ASSERT_TRUE(Espera(id + ".arg"));
  std::this_thread::sleep_for(milliseconds(300));
  auto cancelamento = Inicia("/CancelaPagCartao", "VALIDADOR=" + token + "&ORDERID=" + id, "cancelamento", 250);
  EXPECT_EQ(cancelamento->Espera(), 0);
  EXPECT_EQ(venda->Espera(), 0);
  EXPECT_THAT(Pagina("cancelamento"),
              HasSubstr("O pagamento no cartão NÃO FOI CANCELADO: Cancelamento recusado: transação já liquidada"));
  EXPECT_THAT(Pagina("venda"), HasSubstr("ficou a conferir por um administrador"));
  EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||(Cancelado is null) from TABCAR1 where Controle=" + id),
            "null|1");
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  EXPECT_EQ(Valor("select Estado from TabTARVEXCartao where LkCar1=" + id), "AConferir");
}

// An authorisation whose answer came after the sale's wait, and even after the longest wait: its cancel is asked
// all the same, so the approval, whenever it comes, is reversed.
TEST_F(VendaCartaoInterrompidaTest, AnApprovalAfterTheLongestWaitIsReversed) {
  const std::string id = ProximoId();
  auto venda = Venda("CLIENTE+LENTO3");  // a wait of 1.4 s
  EXPECT_EQ(venda->Espera(), 0);
  EXPECT_THAT(Pagina("venda"), HasSubstr("Não houve retorno da admnistradora"));
  Envelhece();
  PaginaDeCartao();
  ASSERT_TRUE(Espera(id + "-Canc.ret"));
  ASSERT_TRUE(Espera(id + ".ret"));
  PaginaDeCartao();
  EXPECT_EQ(platform::ReadLines(Retorno() / (id + ".ret")).at(0), "1");
  EXPECT_EQ(platform::ReadLines(Retorno() / (id + "-Canc.ret")).at(0), "10");
  EXPECT_EQ(Valor("select (Cancelado is not null)||'|'||Estado from TABCAR1 join TabTARVEXCartao on LkCar1=Controle "
                  "where Controle=" + id),
            "1|Cancelado");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// Two cancels of one order's payment posted at once: the card program is asked once.
TEST_F(VendaCartaoInterrompidaTest, TwoCancelsOfAnOrdersPaymentAskOnce) {
  const std::string id = ProximoId();
  auto venda = Venda("CLIENTE+CANCLENTO1");
  EXPECT_EQ(venda->Espera(), 0);
  ASSERT_THAT(Pagina("venda"), HasSubstr("APROVADO"));
  std::vector<std::unique_ptr<ProcessoCgi>> cancelamentos;
  for (const char* saida : {"primeiro", "segundo"})
    cancelamentos.push_back(Inicia("/CancelarPagCart", "VALIDADOR=" + token + "&CONFIRMADO=1&LKCAR1=" + id, saida));
  for (auto& cancelamento : cancelamentos) EXPECT_EQ(cancelamento->Espera(), 0);
  EXPECT_EQ(Cancelamentos(id), 1);
  const std::string paginas = Pagina("primeiro") + Pagina("segundo");
  EXPECT_THAT(paginas, HasSubstr("foi cancelado."));
  EXPECT_THAT(paginas, testing::AnyOf(HasSubstr("Cancelamento pedido à administradora do cartão, aguardando"),
                                      HasSubstr("Pagamento já cancelado em ")));
  EXPECT_EQ(Valor("select (Cancelado is not null) from TABCAR1 where Controle=" + id), "1");
}

}  // namespace

// A cancel page decides on what its take finds, not on what it read: a sale that records its order between the
// page's read (no order) and its take keeps its payment. The sale's record is played, at the page's first write after
// its read, by a trigger on the program's table: the state row the page gives an attempt that had none.
TEST_F(VendaCartaoInterrompidaTest, ACancelNeverTakesAPaymentWhoseOrderWasRecordedAfterItsRead) {
  for (const auto& caso : kRotasCancelamento) {
    SCOPED_TRACE(caso.caminho);
    const std::string id = ProximoId();
    auto venda = Venda("CLIENTE");
    EXPECT_EQ(venda->Espera(), 0);
    const std::string pedido = Valor("select coalesce(LkEst3a,'') from TABCAR1 where Controle=" + id);
    ASSERT_NE(pedido, "");
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set LkEst3a=null where Controle=" + id +
                                       "; delete from TabTARVEXCartao where LkCar1=" + id +
                                       "; create trigger venda_na_janela after insert on TabTARVEXCartao when "
                                       "new.LkCar1=" + id + " begin update TABCAR1 set LkEst3a=" + pedido +
                                       " where Controle=new.LkCar1; update TabTARVEXCartao set Estado='Vinculado' "
                                       "where LkCar1=new.LkCar1; end;");
    auto pagina = Inicia(caso.caminho, "VALIDADOR=" + token + caso.campos + id, "cancelamento");
    EXPECT_EQ(pagina->Espera(), 0);
    test::ExecutaSql(inst.Banco(), "drop trigger venda_na_janela");
    EXPECT_THAT(Pagina("cancelamento"), HasSubstr("não pode ser cancelado pois é referente ao pedido " + pedido));
    EXPECT_EQ(Cancelamentos(id), 0);
    EXPECT_EQ(Valor("select Estado||'|'||(Cancelado is null)||'|'||LkEst3a from TabTARVEXCartao join TABCAR1 on "
                    "Controle=LkCar1 where LkCar1=" + id),
              "Vinculado|1|" + pedido);
  }
}

// A cancel taken and never answered is asked again past the longest wait, and "já cancelada" then counts as
// accepted: the card program accepted the cancel of an order's payment and died before answering (CANCPERDIDA), or
// the request that took the cancel was killed before it started the card program. Until then the pages say the
// cancel is awaited, never that the payment was not cancelled.
TEST_F(VendaCartaoInterrompidaTest, ACancelNeverAnsweredIsAskedAgainPastTheLongestWait) {
  struct Caso {
    std::string nome;
    bool morto;
    long cancelamentos;
    std::string fim;  // a refusal of the cancel asked again ("já cancelada") goes to a person
  } casos[] = {{"CLIENTE+CANCPERDIDA", false, 2, "AConferir|0"}, {"CLIENTE", true, 1, "Cancelado|1"}};
  const std::string ontem = "datetime('now','localtime','-1 day')";
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string id = ProximoId();
    auto venda = Venda(caso.nome);
    EXPECT_EQ(venda->Espera(), 0);
    ASSERT_NE(Valor("select coalesce(LkEst3a,'') from TABCAR1 where Controle=" + id), "");
    const std::string cancela = "VALIDADOR=" + token + "&CONFIRMADO=1&LKCAR1=" + id;
    if (caso.morto) {
      test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Estado='Cancelando', Anterior='Vinculado' where "
                                     "LkCar1=" + id);
    } else {
      EXPECT_EQ(Inicia("/CancelarPagCart", cancela, "cancelamento")->Espera(), 0);
      EXPECT_THAT(Pagina("cancelamento"), HasSubstr("aguardando a resposta"));
      EXPECT_THAT(Pagina("cancelamento"), Not(HasSubstr("NÃO FOI CANCELADO")));
    }
    EXPECT_EQ(Inicia("/CancelarPagCart", cancela, "cancelamento")->Espera(), 0);
    EXPECT_THAT(Pagina("cancelamento"), HasSubstr("aguardando a resposta"));
    EXPECT_EQ(Valor("select Estado from TabTARVEXCartao where LkCar1=" + id), "Cancelando");

    test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Desde=" + ontem + " where LkCar1=" + id);
    EXPECT_EQ(CancelamentoConciliado(id), caso.fim);
    EXPECT_EQ(Cancelamentos(id), caso.cancelamentos);
  }
}

// A database that refuses each move of the state row after the card program approved: the sale takes its failure
// road (the payment must be cancelled, no engine text), the cancel pages ask nothing and show no engine text, and the
// cancel is asked once the database takes it.
TEST_F(VendaCartaoInterrompidaTest, ADatabaseErrorAfterTheApprovalTakesTheSalesFailureRoad) {
  const std::string engine = "UPDATE permission was denied on the object TabTARVEXCartao";
  PaginaDeCartao();  // the program's table made
  test::ExecutaSql(inst.Banco(), "create trigger sem_direito before update on TabTARVEXCartao begin select "
                                 "raise(abort,'" + engine + "'); end;");
  const std::string id = ProximoId();
  auto venda = Venda("CLIENTE");
  EXPECT_EQ(venda->Espera(), 0);
  EXPECT_THAT(Pagina("venda"), HasSubstr("Esta autorização deve ser CANCELADA!"));
  EXPECT_THAT(Pagina("venda"), Not(HasSubstr(engine)));
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  for (const auto& rota : kRotasCancelamento) {
    auto pagina = Inicia(rota.caminho, "VALIDADOR=" + token + rota.campos + id, "cancelamento");
    EXPECT_EQ(pagina->Espera(), 0);
    EXPECT_THAT(Pagina("cancelamento"), HasSubstr("não pôde ser gravado no banco de dados"));
    EXPECT_THAT(Pagina("cancelamento"), Not(HasSubstr(engine)));
  }
  EXPECT_EQ(Cancelamentos(id), 0);

  test::ExecutaSql(inst.Banco(), "drop trigger sem_direito");
  Envelhece();
  EXPECT_EQ(CancelamentoConciliado(id), "Cancelado|1");
  EXPECT_EQ(Cancelamentos(id), 1);
}
