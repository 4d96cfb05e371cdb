// Card-payment pages with the stand-in card program (tools/pagcartao.py): cancelling the card payment of an order
// and of no order with each answer of the program, the card transactions of a period, the credit-card orders
// without a card transaction, and the attempts that requests left behind, settled by the pages.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pages/Criptografa.h"
#include "platform/LogFile.h"
#include "sales/PagamentoCartao.h"
#include "support/GravaInstrucoes.h"
#include "support/Instalacao.h"
#include "support/Paralelo.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* kStandIn = TARVEX_SOURCE_DIR "/tools/pagcartao.py";

const std::string kAguardando = "Cancelamento pedido à administradora do cartão, aguardando a resposta.";

// ADMIN is of level 3, GERENTE of level 2, CAIXA of level 1. Order 1234 exists.
constexpr const char* kCadastros =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnListVend) values(1,'ADMIN','123456',3,1),"
    "(2,'GERENTE','gggggg',2,1),(3,'CAIXA','cccccc',1,1),(4,'SEMLISTA','ssssss',3,0);"
    "insert into TABCART(Controle,Cartao) values(1,'VISA');"
    "insert into TABEST3A(Controle,Pedido,LkCliente) values(1234,1234,7);";

// The module of one request as an action holds it: connected, its transaction open.
class Modulo {
 public:
  Modulo() : request_(test::InstalacaoTeste::Requisicao("/")), m_(request_, Instalacao{"/usr/lib/cgi-bin/tarvex"}) {
    m_.WebModuleBeforeDispatch();
  }
  TwMain& operator*() { return m_; }

 private:
  web::Request request_;
  TwMain m_;
};

class PaginasCartaoTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    setenv("TARVEX_PAGCARTAO", kStandIn, 1);
    setenv("TARVEX_PAGCARTAO_INTERVALO", "50", 1);  // 1.4 s for the stand-in to answer
    test::ExecutaSql(inst.Banco(), kCadastros);
    admin = Entra("ADMIN", "123456");
  }
  void TearDown() override {
    unsetenv("TARVEX_PAGCARTAO");
    unsetenv("TARVEX_PAGCARTAO_INTERVALO");
  }

  // A card payment of 150,50 for the printed name, whose keywords choose the stand-in's answers: whether it was
  // approved, and its attempt's id.
  std::pair<bool, std::int64_t> Tentativa(const std::string& titular) {
    Modulo m;
    cartao::PagamentoCartao pagamento(*m);
    pagamento.TemInternet = [] { return true; };
    cartao::PedidoCartao pedido;
    pedido.cartao = {"1", "4111 1111 1111 1111", "05/2030", "987", titular};
    pedido.valor = Currency::FromUnits(1'505'000);
    pedido.lkConta = 1;
    pedido.lkCliente = 7;
    const bool aprovada = pagamento.Autoriza(pedido);
    return {aprovada, pagamento.Id()};
  }
  std::int64_t Autorizada(const std::string& titular) {
    const auto [aprovada, id] = Tentativa(titular);
    EXPECT_TRUE(aprovada) << titular;
    return id;
  }
  // The attempt as a finished sale leaves it: the payment of order 1234, or approved without order and left to a
  // person (its sale's cancel refused).
  void DoPedido(std::int64_t id) {
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set LkEst3a=1234 where Controle=" + std::to_string(id) +
                                       "; update TabTARVEXCartao set Estado='Vinculado' where LkCar1=" + std::to_string(id));
  }
  void SemPedido(std::int64_t id) {
    test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Estado='NaoCancelado' where LkCar1=" + std::to_string(id));
  }
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  std::string Cancelado(std::int64_t id) const {
    return Valor("select coalesce(Cancelado,'') from TABCAR1 where Controle=" + std::to_string(id));
  }

  std::string admin;
};

TEST_F(PaginasCartaoTest, CancelOfAnOrdersPayment) {
  const std::int64_t aceito = Autorizada("Ana CANCLENTO0.2"), recusado = Autorizada("Bia CANCRECUSA"),
                     mudo = Autorizada("Caio CANCSEMRESPOSTA");
  DoPedido(aceito);
  DoPedido(recusado);
  DoPedido(mudo);
  const std::string id = std::to_string(aceito);

  // The confirmation shows the transaction's own order, whatever LKEST3A says.
  const std::string confirma = Pagina("/CancelarPagCart", admin, {{"LKCAR1", id}, {"LKEST3A", "<b>9"}});
  EXPECT_THAT(confirma, HasSubstr("referente ao pedido 1234 ?"));
  EXPECT_THAT(confirma, HasSubstr("<input type=\"HIDDEN\" name=\"CONFIRMADO\" value=\"1\">"));
  EXPECT_EQ(Cancelado(aceito), "");

  struct Caso {
    std::string nome, lkcar1, texto;
  } casos[] = {
      {"no id", "", "Sem parametros."},
      {"not an integer", "1 or 1=1", "Sem parametros."},
      {"unknown", "999", "Este \"OrderID\" não consta no sistema."},
      {"refused", std::to_string(recusado),
       "O pagamento no cartão NÃO FOI CANCELADO: Cancelamento recusado: transação já liquidada"},
      // A cancel asked is awaited, never "not cancelled"; asked once: no second cancel before its answer.
      {"no answer", std::to_string(mudo), "<B>" + kAguardando + "</B>"},
      {"no answer, again", std::to_string(mudo), "<B>" + kAguardando + "</B>"},
      {"accepted after a delay", id, "O pagamento no cartão de crédito referente ao pedido 1234 foi cancelado."},
      {"already cancelled", id, "O pagamento já foi cancelado em "},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_THAT(Pagina("/CancelarPagCart", admin, {{"LKCAR1", caso.lkcar1}, {"CONFIRMADO", "1"}}), HasSubstr(caso.texto));
  }
  EXPECT_THAT(Cancelado(aceito), testing::StartsWith(Valor("select date('now','localtime')")));
  EXPECT_EQ(Cancelado(recusado), "");
  EXPECT_EQ(Cancelado(mudo), "");
  // Sent once: the second click did not call the program again.
  EXPECT_EQ(Valor("select count(*) from TABCAR1 where Cancelado is not null"), "1");
}

// A card program or answer file that is missing is named without the server's folders; the error file keeps them.
TEST_F(PaginasCartaoTest, AMissingCardProgramIsNamedWithoutItsFolder) {
  const std::int64_t id = Autorizada("Ana");
  DoPedido(id);
  const std::string programa = (inst.Raiz() / "tarvex" / "PagCartao.exe").string();
  setenv("TARVEX_PAGCARTAO", programa.c_str(), 1);
  const std::string pagina = Pagina("/CancelarPagCart", admin, {{"LKCAR1", std::to_string(id)}, {"CONFIRMADO", "1"}});
  EXPECT_THAT(pagina, HasSubstr("O pagamento no cartão NÃO FOI CANCELADO: Erro ao executar PagCartao.exe"));
  EXPECT_THAT(pagina, Not(HasSubstr(inst.Raiz().string())));
  EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr("Erro ao executar " + programa));
}

// In vendor mode a level-2 user cancels the card payment of a cancelled order only.
TEST_F(PaginasCartaoTest, VendorModeLevelTwoCancelsOnlyCancelledOrders) {
  std::string ini = test::InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");
  inst.EscreveIniTarvex(ini);
  const std::int64_t id = Autorizada("Ana");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');");
  DoPedido(id);
  const std::string gerente = Entra("GERENTE", "gggggg");
  const test::InstalacaoTeste::Campos cancela = {{"LKCAR1", std::to_string(id)}, {"CONFIRMADO", "1"}};
  EXPECT_THAT(Pagina("/CancelarPagCart", gerente, cancela), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_EQ(Cancelado(id), "");
  test::ExecutaSql(inst.Banco(), "update TABEST3A set Cancelada=1 where Controle=1234");
  EXPECT_THAT(Pagina("/CancelarPagCart", gerente, cancela),
              HasSubstr("O pagamento no cartão de crédito referente ao pedido 1234 foi cancelado."));
}

TEST_F(PaginasCartaoTest, CancelOfAPaymentWithoutOrder) {
  const std::int64_t aceito = Autorizada("Ana"), recusado = Autorizada("Bia CANCRECUSA"), doPedido = Autorizada("Davi"),
                     mudo = Autorizada("Caio CANCSEMRESPOSTA");
  DoPedido(doPedido);
  for (const std::int64_t id : {aceito, recusado, mudo}) SemPedido(id);
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin), HasSubstr("NAME=\"ORDERID\""));
  const std::string naoCancelado = "O pagamento no cartão de crédito NÃO foi cancelado.";
  struct Caso {
    std::string nome, orderId;
    std::vector<std::string> textos;
  } casos[] = {
      {"not an integer", "12a", {"Este \"OrderID\" não consta no sistema."}},
      {"unknown", "999", {"Este \"OrderID\" não consta no sistema."}},
      {"of order 1234", std::to_string(doPedido), {"Este pagamento não pode ser cancelado pois é referente ao pedido 1234"}},
      {"refused", std::to_string(recusado),
       {"O pagamento no cartão NÃO FOI CANCELADO: Cancelamento recusado: transação já liquidada",
        "registre o que encontrou", "Pagamentos no cartão a conferir na administradora"}},
      // A cancel that got no answer may still be accepted: its attempt stays Cancelando until its answer is read.
      {"unanswered", std::to_string(mudo), {"<B>" + kAguardando + "</B>"}},
      {"unanswered, again", std::to_string(mudo), {"<B>" + kAguardando + "</B>"}},
      {"accepted", std::to_string(aceito), {"O pagamento no cartão foi CANCELADO."}},
      {"already cancelled", std::to_string(aceito), {"O pagamento já foi cancelado em "}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina = Pagina("/CancelaPagCartao", admin, {{"ORDERID", caso.orderId}});
    for (const auto& texto : caso.textos) EXPECT_THAT(pagina, HasSubstr(texto));
    if (caso.nome.starts_with("unanswered")) {
      EXPECT_THAT(pagina, Not(HasSubstr(naoCancelado)));
    }
  }
  EXPECT_NE(Cancelado(aceito), "");
  EXPECT_EQ(Cancelado(recusado), "");
  EXPECT_EQ(Cancelado(doPedido), "");
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"),
              HasSubstr("Cancelou pagamento no cartão " + std::to_string(aceito)));

  SemPedido(recusado);  // settled "Não cancelado"
  setenv("TARVEX_PAGCARTAO", "/nao/existe.exe", 1);
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(recusado)}}),
              HasSubstr("Motivo: Erro ao executar existe.exe"));
}

TEST_F(PaginasCartaoTest, CancelPagesRefuseLevelOne) {
  const std::int64_t id = Autorizada("Ana");
  SemPedido(id);
  const std::string caixa = Entra("CAIXA", "cccccc");
  EXPECT_THAT(Pagina("/CancelarPagCart", caixa, {{"LKCAR1", std::to_string(id)}, {"CONFIRMADO", "1"}}),
              HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(Pagina("/CancelaPagCartao", caixa, {{"ORDERID", std::to_string(id)}}),
              HasSubstr("Você não pode acessar esta opção do sistema."));
  // The cancel of a payment without order is offered on the sales listing only.
  EXPECT_THAT(Pagina("/CancelaPagCartao", Entra("SEMLISTA", "ssssss"), {{"ORDERID", std::to_string(id)}}),
              HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_EQ(Cancelado(id), "");
  EXPECT_THAT(Pagina("/CancelaPagCartao", Entra("GERENTE", "gggggg"), {{"ORDERID", std::to_string(id)}}),
              HasSubstr("O pagamento no cartão foi CANCELADO."));
}

// Transactions of 2 and 3 May. 503 is an attempt whose request died before an answer came, settled as
// unanswered: it is listed with its outcome, out of the count and the total. 505, without TID, is not listed.
constexpr const char* kTransacoes =
    "insert into TABCAR1(Controle,Data,Hora,Valor,NumCard,TID,Autoriza,Parcelas,LkEst3a,Cancelado) values"
    "(501,'2024-05-02','09:00:00',10.5,'4111111111111111','T501','A1',1,1234,null),"
    "(502,'2024-05-02','15:30:00',20,'5555666677778888','T502','A2',3,null,'2024-05-03 10:11:12'),"
    "(503,'2024-05-02','16:00:00',99,'4111111111111111','','',1,null,null),"
    "(504,'2024-05-03','08:00:00',1.25,'4111111111110004','T504','A4',1,null,null),"
    "(505,'2024-05-02','17:00:00',77,'4111111111111111','','',1,1234,null);"
    "insert into TabTARVEXCartao(LkCar1,Estado,Desfecho) values(503,'SemRetorno','Não houve retorno da admnistradora "
    "do cartão de crédito, verifique no portal da Cielo');";

TEST_F(PaginasCartaoTest, TransactionsOfAPeriod) {
  test::ExecutaSql(inst.Banco(), kTransacoes);
  test::ExecutaSql(inst.Banco(), "delete from TABZUNINI where Secao='PagCartao' and Ident='Empresa';"
                                 "insert into TABZUNINI(Secao,Ident,Valor) values('PagCartao','Empresa','Cielo');");
  // The acquirer's name comes from the settings, on the period's form and on its answer alike.
  EXPECT_THAT(Pagina("/VendasPagCartao", admin, {{"EMPRESA", "Outra"}}), HasSubstr("efetuadas na API Cielo"));
  const std::string dia = Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", "02/05/2024"}, {"DATAFINAL", "02/05/2024"}});
  EXPECT_THAT(dia, HasSubstr("efetuadas na API Cielo"));
  for (const char* texto : {">02/05/2024 15:30<", ">T502<", ">R$ 20,00<", ">03/05/2024 10:11<", ">**** 8888<",
                            ">R$ 99,00<", ">Não houve retorno da admnistradora do cartão de crédito,",
                            "Período: 02/05/2024 a 02/05/2024", "Nº de transações: 2", "Valor total: R$ 30,50"})
    EXPECT_THAT(dia, HasSubstr(texto));
  EXPECT_LT(dia.find("R$ 99,00"), dia.find("T502"));
  EXPECT_LT(dia.find("T502"), dia.find("T501"));
  EXPECT_THAT(dia, Not(HasSubstr("5555666677778888")));
  EXPECT_THAT(dia, Not(HasSubstr("R$ 77,00")));

  const std::string periodo = Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", "01/05/2024"}, {"DATAFINAL", "03/05/2024"}});
  EXPECT_THAT(periodo, HasSubstr("Nº de transações: 3"));
  EXPECT_THAT(periodo, HasSubstr("Valor total: R$ 31,75"));
  const std::string caixa = Pagina("/VendasPagCartao", Entra("CAIXA", "cccccc"),
                                   {{"DATAINICIAL", "02/05/2024"}, {"DATAFINAL", "02/05/2024"}});
  EXPECT_THAT(caixa, Not(HasSubstr("Nº cartão")));
  EXPECT_THAT(caixa, Not(HasSubstr("8888")));
  EXPECT_THAT(Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", "01/01/2020"}, {"DATAFINAL", "02/01/2020"}}),
              HasSubstr("Nº de transações: 0"));
}

TEST_F(PaginasCartaoTest, CreditCardOrdersWithoutTransaction) {
  // Order 40 and 41 were paid by credit card: 41 has a transaction of the desktop product. A transaction of no
  // order (null LkEst3a) must not hide the others.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABEST7(Controle,Recebimento,Fixo) values(2,'Dinheiro',1),(5,'Cartão de crédito',1);"
                   "insert into TABCLI(Controle,Codigo,Nome,LkCartao) values(7,'000007','Eva <E>',1);"
                   "insert into TABVEND(Controle,Nome) values(1,'Maria');"
                   "insert into TABEST3A(Controle,Data,LkCliente,LkVendedor,LkReceb) values"
                   "(40,'2024-05-02',7,1,5),(41,'2024-05-03',7,1,5),(42,'2024-05-03',7,1,2);"
                   "insert into TABCAR2(LkEst3a) values(41);"
                   "insert into TABCAR1(Controle,LkEst3a) values(900,null);");
  const std::string pagina = Pagina("/CVCartao", admin);
  for (const char* texto : {">Eva &lt;E&gt;<", ">000007<", ">VISA<", "Concluir pedido 40",
                            "<input type=\"HIDDEN\" name=\"CONTROLEVENDA\" value=\"40\">"})
    EXPECT_THAT(pagina, HasSubstr(texto));
  EXPECT_THAT(pagina, Not(HasSubstr("value=\"41\"")));
  EXPECT_THAT(pagina, Not(HasSubstr("value=\"42\"")));
  EXPECT_THAT(Pagina("/CVCartao", admin, {{"CONTROLEVENDA", "<40>"}}),
              HasSubstr("Nº do pedido: &lt;40&gt;"));
}

}  // namespace

namespace {

// --- Attempts left behind ----------------------------------------------------------------------------------

// The answer file of `arquivo` once the card program wrote it: a stand-in running late is waited for.
bool EsperaArquivo(const std::filesystem::path& arquivo) {
  for (int i = 0; i < 300 && !std::filesystem::exists(arquivo); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(arquivo);
}

// The stand-in behind a script that keeps every call's arguments, one call a line, to count the cancels.
class ConciliacaoTest : public PaginasCartaoTest {
 protected:
  void SetUp() override {
    PaginasCartaoTest::SetUp();
    const std::filesystem::path script = inst.Raiz() / "pagcartao.sh";
    test::WriteFile(script, "#!/bin/sh\necho \"$*\" >> '" + Chamadas().string() + "'\nexec " + kStandIn + " \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("TARVEX_PAGCARTAO", script.c_str(), 1);
  }
  std::filesystem::path Chamadas() const { return inst.Raiz() / "chamadas.txt"; }
  long Cancelamentos(std::int64_t id) const {
    const auto chamadas = platform::ReadLines(Chamadas());
    return std::count(chamadas.begin(), chamadas.end(), "CANC " + std::to_string(id));
  }
  std::filesystem::path Retorno(const std::string& arquivo) const {
    return inst.Programa() / "PagCartao" / "Retorno" / arquivo;
  }
  // The attempts began a day ago, long past the longest wait.
  void Envelhece(const std::string& ids) {
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set Data=date('now','localtime','-1 day') where Controle in (" + ids + ")");
  }
  std::string Desfecho(std::int64_t id) const {
    return Valor("select coalesce(Desfecho,'null') from TabTARVEXCartao where LkCar1=" + std::to_string(id));
  }
  std::string EstadoDe(std::int64_t id) const {
    return Valor("select coalesce(Estado,'null') from TabTARVEXCartao where LkCar1=" + std::to_string(id));
  }
  // Reconciliation asks its cancels without waiting for them: the card program answers, and the next card page
  // reads the answers.
  void LeRespostas(const std::vector<std::int64_t>& ids) {
    for (const std::int64_t id : ids) EXPECT_TRUE(EsperaArquivo(Retorno(std::to_string(id) + "-Canc.ret"))) << id;
    Pagina("/CVCartao", admin);
  }
  std::string Ontem() const { return Valor("select strftime('%d/%m/%Y','now','localtime','-1 day')"); }
  // The attempts and their states began `dias` days ago (negative: ahead of the clock).
  void Recua(std::int64_t id, int dias) {
    const std::string k = std::to_string(id), d = std::to_string(-dias);
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set Data=date('now','localtime','" + d + " day') where Controle=" +
                                       k + "; update TabTARVEXCartao set Desde=datetime('now','localtime','" + d +
                                       " day') where LkCar1=" + k);
  }
  // `paginas` card pages, each followed by the answers of the cancels of `ids` it left awaited.
  void PaginasAteAssentar(int paginas, const std::vector<std::int64_t>& ids) {
    for (int i = 0; i < paginas; ++i) {
      Pagina("/CVCartao", admin);
      for (const std::int64_t id : ids)
        if (EstadoDe(id) == "Cancelando") EsperaArquivo(Retorno(std::to_string(id) + "-Canc.ret"));
    }
  }
};

const std::string kCancelado = "Pagamento aprovado sem pedido. O pagamento no cartão foi CANCELADO.";

TEST_F(ConciliacaoTest, EachAbandonedAttemptGetsTheOutcomeOfItsAnswer) {
  const std::int64_t aprovado = Autorizada("Ana"), recusaCancelar = Autorizada("Bia CANCRECUSA"),
                     doPedido = Autorizada("Davi"), recente = Autorizada("Eva"), semEstado = Autorizada("Gil");
  // The request of the first died before it stored the answer; the last began before the program's table had its
  // row (none).
  test::ExecutaSql(inst.Banco(), "update TABCAR1 set NSU=null, Autoriza=null, TID=null, PaymentID=null where Controle=" +
                                     std::to_string(aprovado) + ";"
                                     "update TABCAR1 set LkEst3a=1234 where Controle=" + std::to_string(doPedido) + ";"
                                     "delete from TabTARVEXCartao where LkCar1=" + std::to_string(semEstado) + ";"
                                     "insert into TABCAR1(Controle,Data,Hora,Valor,NumCard) values"
                                     "(900,null,'10:00:00',30,'411111******1111'),"
                                     "(901,null,'10:00:00',40,'411111******1111'),"
                                     "(902,null,'10:00:00',50,'411111******1111');"
                                     "insert into TabTARVEXCartao(LkCar1,Estado,Desfecho,Desde) values"
                                     "(900,'Autorizando',null,datetime('now','localtime')),"
                                     "(901,'Autorizando',null,datetime('now','localtime')),"
                                     "(902,'Cancelando','Cancelamento pedido',datetime('now','localtime'));");
  // 900 was declined (the answer in the program's own character set), 901 and 902 never answered; a cancel of 902
  // was asked and its answer is awaited.
  test::WriteFile(Retorno("900.ret"), "5\r\n\r\n\r\n\r\nT900\r\nTransa\xE7\xE3o n\xE3o autorizada\r\n\r\n");
  Envelhece(std::to_string(aprovado) + "," + std::to_string(recusaCancelar) + "," + std::to_string(doPedido) + "," +
            std::to_string(semEstado) + ",900,901,902");

  const std::string pagina = Pagina("/CVCartao", admin);
  EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro")));
  EXPECT_EQ(EstadoDe(aprovado), "Cancelando");
  LeRespostas({aprovado, recusaCancelar, 901});
  LeRespostas({semEstado});  // met by the first page, cancelled by the second

  const auto resposta = platform::ReadLines(Retorno(std::to_string(aprovado) + ".ret"));
  ASSERT_GE(resposta.size(), 7u);
  EXPECT_EQ(Valor("select NSU||'|'||Autoriza||'|'||TID||'|'||PaymentID from TABCAR1 where Controle=" +
                  std::to_string(aprovado)),
            resposta[2] + "|" + resposta[3] + "|" + resposta[4] + "|" + resposta[6]);
  for (const std::int64_t id : {aprovado, semEstado}) {
    EXPECT_EQ(EstadoDe(id) + "|" + Desfecho(id), "Cancelado|" + kCancelado) << id;
    EXPECT_NE(Cancelado(id), "") << id;
    EXPECT_THAT(platform::ReadLines(Retorno(std::to_string(id) + "-Canc.ret")),
                testing::ElementsAre("10", "9", "", "", "", "Cancelamento efetuado"));
  }
  EXPECT_EQ(EstadoDe(recusaCancelar), "AConferir");
  EXPECT_THAT(Desfecho(recusaCancelar), HasSubstr("\"Cancelamento recusado: transação já liquidada\""));
  EXPECT_EQ(Cancelado(recusaCancelar), "");
  EXPECT_EQ(EstadoDe(900) + "|" + Desfecho(900),
            "Recusado|Pagamento no cartão de crédito não foi autorizado (Transação não autorizada)");
  EXPECT_EQ(Valor("select coalesce(TID,'null') from TABCAR1 where Controle=900"), "null");
  // An authorisation never answered is cancelled all the same; the card program's "não encontrada" goes to a person.
  EXPECT_EQ(EstadoDe(901), "AConferir");
  EXPECT_THAT(Desfecho(901), HasSubstr("não encontrada"));
  EXPECT_EQ(EstadoDe(902), "Cancelando");
  for (const std::int64_t intocado : {doPedido, recente}) EXPECT_EQ(Desfecho(intocado), "null") << intocado;
  for (const std::int64_t id : {aprovado, recusaCancelar, semEstado, std::int64_t{901}})
    EXPECT_EQ(Cancelamentos(id), 1) << id;
  EXPECT_EQ(Cancelamentos(doPedido) + Cancelamentos(recente) + Cancelamentos(900) + Cancelamentos(902), 0);

  // Settled once: the next card page asks nothing more, and the period's list shows what happened.
  const std::string lista = Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", Ontem()}, {"DATAFINAL", Ontem()}});
  for (const std::string& texto : std::vector<std::string>{
           ">" + kCancelado + "<", ">Pagamento no cartão de crédito não foi autorizado (Transação não autorizada)<",
           ">R$ 30,00<", ">R$ 40,00<", ">R$ 50,00<", "Cancelamento recusado: transação já liquidada",
           "Nº de transações: 4"})
    EXPECT_THAT(lista, HasSubstr(texto));
  for (const std::int64_t id : {aprovado, recusaCancelar, semEstado}) EXPECT_EQ(Cancelamentos(id), 1) << id;
}

// Two card pages at once, each settling the same abandoned payments, whose cancels are slow: each payment is
// cancelled once.
TEST_F(ConciliacaoTest, TwoPagesAtOnceCancelEachPaymentOnce) {
  std::vector<std::int64_t> ids;
  for (const char* titular : {"Ana CANCLENTO0.3", "Bia CANCLENTO0.3", "Caio CANCLENTO0.3"})
    ids.push_back(Autorizada(titular));
  Envelhece(std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]));
  std::latch largada(2);
  std::vector<std::string> paginas(2);
  {
    std::vector<test::Paralelo> pedidos;
    for (int i = 0; i < 2; ++i)
      pedidos.emplace_back([&, i] {
        largada.arrive_and_wait();
        paginas[i] = Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", Ontem()}, {"DATAFINAL", Ontem()}});
      });
  }
  LeRespostas(ids);
  for (const std::int64_t id : ids) {
    EXPECT_EQ(Cancelamentos(id), 1) << id;
    EXPECT_EQ(Desfecho(id), kCancelado) << id;
    EXPECT_NE(Cancelado(id), "") << id;
  }
  for (const std::string& pagina : paginas) EXPECT_THAT(pagina, HasSubstr("Nº de transações: 3"));
}

// An approval that came after the sale's wait: the attempt row stays Autorizando, and the first card page past the
// longest wait asks its cancel. A cancel answered after the page is read by the next one, and none is asked again
// while it is awaited.
TEST_F(ConciliacaoTest, ALateApprovalEndsCancelled) {
  struct Caso {
    std::string titular;
    bool cancelamentoAtrasado;
  } casos[] = {{"Ana LENTO2", false}, {"Bia LENTO2 CANCLENTO2", true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.titular);
    Modulo m;
    cartao::PagamentoCartao pagamento(*m);
    pagamento.TemInternet = [] { return true; };
    cartao::PedidoCartao pedido;
    pedido.cartao = {"1", "4111 1111 1111 1111", "05/2030", "987", caso.titular};
    pedido.valor = Currency::FromUnits(1'505'000);
    EXPECT_FALSE(pagamento.Autoriza(pedido));
    EXPECT_THAT(pagamento.Recusa(), testing::StartsWith("Não houve retorno da admnistradora"));
    const std::int64_t id = pagamento.Id();
    EXPECT_EQ(Valor("select coalesce(LkEst3a,'null') from TABCAR1 where Controle=" + std::to_string(id)), "null");
    EXPECT_EQ(EstadoDe(id), "Autorizando");
    ASSERT_TRUE(EsperaArquivo(Retorno(std::to_string(id) + ".ret")));

    // Within the longest wait nothing is settled.
    Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", Ontem()}, {"DATAFINAL", Ontem()}});
    EXPECT_EQ(EstadoDe(id), "Autorizando");
    Envelhece(std::to_string(id));
    Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", Ontem()}, {"DATAFINAL", Ontem()}});
    ASSERT_TRUE(EsperaArquivo(Retorno(std::to_string(id) + "-Canc.arg")));
    EXPECT_EQ(Cancelamentos(id), 1);
    if (caso.cancelamentoAtrasado) {
      Pagina("/CVCartao", admin);
      EXPECT_EQ(EstadoDe(id) + "|" + Desfecho(id), "Cancelando|" + kAguardando);
      EXPECT_EQ(Cancelado(id), "");
      EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(id)}}), HasSubstr(kAguardando));
    }
    LeRespostas({id});
    EXPECT_EQ(Desfecho(id), kCancelado);
    EXPECT_NE(Cancelado(id), "");
    EXPECT_EQ(Cancelamentos(id), 1);  // the late answer was read, not asked for again
  }
}

// A cancel of an order's payment answered after the page's wait is read by the next card page; a second post asks
// nothing while it is awaited.
TEST_F(ConciliacaoTest, ALateAnswerOfAnOrdersCancelIsRead) {
  const std::int64_t id = Autorizada("Ana CANCLENTO2");
  DoPedido(id);
  const test::InstalacaoTeste::Campos campos = {{"LKCAR1", std::to_string(id)}, {"CONFIRMADO", "1"}};
  EXPECT_THAT(Pagina("/CancelarPagCart", admin, campos), HasSubstr(kAguardando));
  EXPECT_THAT(Pagina("/CancelarPagCart", admin, campos), HasSubstr(kAguardando));
  LeRespostas({id});
  EXPECT_EQ(EstadoDe(id), "Cancelado");
  EXPECT_NE(Cancelado(id), "");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// The first card sale after attempts left behind does not wait for their cancels: it asks them and goes on.
TEST_F(ConciliacaoTest, ASaleDoesNotWaitForTheCancelsOfOthers) {
  std::vector<std::int64_t> ids;
  std::string lista;
  for (const char* titular : {"Ana CANCLENTO4", "Bia CANCLENTO4", "Caio CANCLENTO4", "Davi CANCLENTO4"}) {
    ids.push_back(Autorizada(titular));
    lista += (lista.empty() ? "" : ",") + std::to_string(ids.back());
  }
  Envelhece(lista);
  EXPECT_TRUE(Autorizada("Eva"));
  for (const std::int64_t id : ids) {
    EXPECT_TRUE(EsperaArquivo(Retorno(std::to_string(id) + "-Canc.arg"))) << id;
    EXPECT_FALSE(std::filesystem::exists(Retorno(std::to_string(id) + "-Canc.ret"))) << id;
    EXPECT_EQ(EstadoDe(id), "Cancelando") << id;
  }
  LeRespostas(ids);
  for (const std::int64_t id : ids) EXPECT_EQ(EstadoDe(id), "Cancelado") << id;
}

// The desktop product's TABCAR1 is never altered: the program's table is made when missing (a table of an earlier
// version gets the state columns), and with TABCAR1 a view that cannot be altered every card page works and an
// abandoned approved payment is still cancelled.
TEST_F(ConciliacaoTest, TheCardTableStaysAsTheDesktopProductMadeIt) {
  const std::string colunas = Valor("select group_concat(name) from pragma_table_info('TABCAR1')");
  const std::int64_t aprovado = Autorizada("Ana");
  Envelhece(std::to_string(aprovado));
  test::ExecutaSql(inst.Banco(), "drop table TabTARVEXCartao; create table TabTARVEXCartao(LkCar1 integer primary key, "
                                 "Conciliado datetime, Desfecho varchar(500), CancPendente integer);"
                                 "insert into TabTARVEXCartao(LkCar1) values(" + std::to_string(aprovado) + ");"
                                 "alter table TABCAR1 rename to TABCAR1_DADOS;"
                                 "create view TABCAR1 as select * from TABCAR1_DADOS;"
                                 "create trigger TABCAR1_ALTERA instead of update on TABCAR1 begin "
                                 "update TABCAR1_DADOS set NSU=new.NSU, Autoriza=new.Autoriza, TID=new.TID, "
                                 "PaymentID=new.PaymentID, LkEst3a=new.LkEst3a, Cancelado=new.Cancelado "
                                 "where Controle=old.Controle; end;");
  EXPECT_THAT(Pagina("/CVCartao", admin), HasSubstr("Não existem vendas efetuadas por cartão de crédito pendentes."));
  ASSERT_TRUE(EsperaArquivo(Retorno(std::to_string(aprovado) + "-Canc.ret")));
  const std::string ontem = Ontem();
  struct Caso {
    std::string caminho;
    test::InstalacaoTeste::Campos campos;
    std::string texto;
  } casos[] = {
      {"/CancelaPagCartao", {}, "NAME=\"ORDERID\""},
      {"/CancelaPagCartao", {{"ORDERID", std::to_string(aprovado)}}, "O pagamento já foi cancelado em "},
      {"/CancelarPagCart", {{"LKCAR1", std::to_string(aprovado)}}, "O pagamento já foi cancelado em "},
      {"/VendasPagCartao", {{"DATAINICIAL", ontem}, {"DATAFINAL", ontem}}, ">" + kCancelado + "<"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    const std::string pagina = Pagina(caso.caminho, admin, caso.campos);
    EXPECT_THAT(pagina, HasSubstr(caso.texto));
    EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro")));
  }
  EXPECT_EQ(Cancelamentos(aprovado), 1);
  EXPECT_NE(Cancelado(aprovado), "");
  EXPECT_EQ(Valor("select group_concat(name) from pragma_table_info('TABCAR1_DADOS')"), colunas);

  // A database without the program's table gets it from the first card page.
  test::ExecutaSql(inst.Banco(), "drop table TabTARVEXCartao");
  EXPECT_THAT(Pagina("/CVCartao", admin), Not(HasSubstr("Ocorreu um erro")));
  EXPECT_EQ(Valor("select group_concat(name) from pragma_table_info('TabTARVEXCartao')"),
            "LkCar1,Estado,Anterior,Desfecho,Desde,Pedidos,ApagaPedido");
}

// A program's table the login cannot write, or can only add rows to: card payments and card pages work as before,
// without the attempts' state, each request telling the error file once and no page showing the engine's message;
// an approved sale records its order, and a manual cancel waits out the longest wait of an attempt.
TEST_F(ConciliacaoTest, WithoutTheProgramsTableCardPaymentsStillWork) {
  const std::string vista = "create view TabTARVEXCartao as select 0 as LkCar1, null as Estado, null as Anterior, "
                            "null as Desfecho where 0;";
  const std::string tabelas[] = {
      vista,
      "create table TabTARVEXCartao_Linhas(LkCar1 integer, Estado varchar(20)); " + vista +
          "create trigger TabTARVEXCartao_Insere instead of insert on TabTARVEXCartao begin "
          "insert into TabTARVEXCartao_Linhas values(new.LkCar1, new.Estado); end;"};
  const std::filesystem::path erros = inst.Programa() / "erros_tarvex.txt";
  const auto linhas = [&] {
    const std::vector<std::string> texto = platform::ReadLines(erros);
    return std::count_if(texto.begin(), texto.end(), [](const std::string& linha) {
      return linha.find("TabTARVEXCartao não gravada") != std::string::npos;
    });
  };
  test::ExecutaSql(inst.Banco(), "drop table TabTARVEXCartao");
  for (const std::string& tabela : tabelas) {
    SCOPED_TRACE(tabela);
    test::ExecutaSql(inst.Banco(), tabela);
    const auto antes = linhas();
    const std::int64_t id = Autorizada("Ana");
    EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||NumCard from TABCAR1 where Controle=" + std::to_string(id)),
              "null|411111******1111");
    EXPECT_EQ(linhas(), antes + 1);
    std::vector<std::string> paginas = {Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(id)}})};
    EXPECT_THAT(paginas.back(), HasSubstr("Motivo: Este pagamento está em andamento"));
    EXPECT_EQ(Cancelamentos(id), 0);
    Envelhece(std::to_string(id));
    paginas.push_back(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(id)}}));
    EXPECT_THAT(paginas.back(), HasSubstr("O pagamento no cartão foi CANCELADO."));
    paginas.push_back(Pagina("/VendasPagCartao", admin, {{"DATAINICIAL", Ontem()}, {"DATAFINAL", Ontem()}}));
    EXPECT_THAT(paginas.back(), HasSubstr("Nº de transações: 1"));
    for (const std::string& pagina : paginas) {
      EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro")));
      EXPECT_THAT(pagina, Not(HasSubstr("view")));
    }
    EXPECT_EQ(linhas(), antes + 4);

    // The sale records its order with the payment, without cancelling it.
    Modulo m;
    cartao::PagamentoCartao pagamento(*m);
    pagamento.TemInternet = [] { return true; };
    cartao::PedidoCartao pedido;
    pedido.cartao = {"1", "4111 1111 1111 1111", "05/2030", "987", "Bia"};
    pedido.valor = Currency::FromUnits(1'505'000);
    ASSERT_TRUE(pagamento.Autoriza(pedido));
    (*m).Conexao.StartTransaction();
    EXPECT_NO_THROW(pagamento.VinculaPedido(1234));
    (*m).Conexao.Commit();
    EXPECT_EQ(Valor("select LkEst3a||'|'||(Cancelado is null) from TABCAR1 where Controle=" +
                    std::to_string(pagamento.Id())),
              "1234|1");
    EXPECT_EQ(Cancelamentos(pagamento.Id()), 0);
    test::ExecutaSql(inst.Banco(), "drop view TabTARVEXCartao; delete from TABCAR1;");
  }
}

// The number kept in TABCAR1 is truncated on every road; the card program gets it whole.
TEST_F(ConciliacaoTest, TheCardNumberIsKeptTruncated) {
  const std::string numero = "4111111111111111";
  std::vector<std::int64_t> ids;
  for (const char* titular : {"Ana", "Bia RECUSADO", "Caio SEMRESPOSTA"}) {
    const auto [aprovada, id] = Tentativa(titular);
    EXPECT_EQ(aprovada, std::string(titular) == "Ana") << titular;
    EXPECT_THAT(platform::ReadLines(Chamadas()).back(), HasSubstr(" " + numero + " 05/2030 987 ")) << titular;
    ids.push_back(id);
  }
  const std::string guardados = Valor("select group_concat(NumCard,' ') from TABCAR1");
  EXPECT_EQ(guardados, "411111******1111 411111******1111");  // the declined attempt is gone
  EXPECT_FALSE(std::regex_search(guardados, std::regex("[0-9]{7}")));
  for (const auto& [digitado, guardado] : {std::pair{"378282246310005", "378282*****0005"},
                                           {"4111-1111-1111-1111", "411111******1111"},
                                           {"6011 0009 9013 9424 123", "601100*********4123"},
                                           {"79927398713", "*******8713"},
                                           {"123", "***"}})
    EXPECT_EQ(cartao::NumeroTruncado(digitado), guardado) << digitado;
}

}  // namespace

namespace {

// What is asked of the card program is written ahead: while it runs, the attempt and its state are committed.
TEST_F(ConciliacaoTest, TheAuthorisationIsWrittenAheadOfTheCardProgram) {
  const std::string id = Valor("select coalesce(max(Controle),0)+1 from TABCAR1");
  std::string visto;
  {
    test::Paralelo venda([&] { Tentativa("Ana LENTO1"); });
    ASSERT_TRUE(EsperaArquivo(Retorno(id + ".arg")));
    visto = Valor("select Estado from TabTARVEXCartao join TABCAR1 on Controle=LkCar1 where LkCar1=" + id);
  }
  EXPECT_EQ(visto, "Autorizando");
  // What another connection sees at the moment the program is started, which then dies at once.
  cartao::Ganchos().programa = [&](const std::vector<std::string>& argumentos) {
    visto = Valor("select Estado from TabTARVEXCartao join TABCAR1 on Controle=LkCar1 where LkCar1=" +
                  argumentos.back());
    return false;
  };
  Tentativa("Bia");
  cartao::Ganchos() = {};
  EXPECT_EQ(visto, "Autorizando");
}

// An approved payment whose sale is still recording it belongs to that sale: neither cancel page takes it.
TEST_F(ConciliacaoTest, AManualCancelLeavesAYoungApprovalToItsSale) {
  const std::int64_t id = Autorizada("Ana");
  for (const auto& [caminho, campo] : {std::pair{"/CancelaPagCartao", "ORDERID"}, {"/CancelarPagCart", "LKCAR1"}}) {
    SCOPED_TRACE(caminho);
    EXPECT_THAT(Pagina(caminho, admin, {{campo, std::to_string(id)}, {"CONFIRMADO", "1"}}),
                HasSubstr("Este pagamento está em andamento"));
  }
  EXPECT_EQ(EstadoDe(id), "Aprovado");
  EXPECT_EQ(Cancelamentos(id), 0);
}

// An accepted cancel whose record the database refuses is never given back: the attempt stays Cancelando, no second
// cancel is asked, and the next card page records the answer.
TEST_F(ConciliacaoTest, AnAcceptedCancelTheDatabaseRefusesIsNeverGivenBack) {
  const std::int64_t id = Autorizada("Ana");
  SemPedido(id);
  test::ExecutaSql(inst.Banco(), "create trigger sem_cancelado before update on TabTARVEXCartao when "
                                 "new.Estado='Cancelado' begin select raise(abort,'recusado'); end;");
  const std::string pagina = Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(id)}});
  EXPECT_THAT(pagina, HasSubstr("O pagamento no cartão foi CANCELADO."));
  EXPECT_THAT(pagina, Not(HasSubstr("recusado")));
  EXPECT_EQ(EstadoDe(id), "Cancelando");
  test::ExecutaSql(inst.Banco(), "drop trigger sem_cancelado");
  Pagina("/CVCartao", admin);
  EXPECT_EQ(EstadoDe(id), "Cancelado");
  EXPECT_NE(Cancelado(id), "");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// Reconciliation asks the cancel of an authorisation never answered; the acquirer finds nothing ("não encontrada"),
// and the approval comes after: what the program cannot know goes to a person, with the acquirer's words, and no
// second cancel is asked.
TEST_F(ConciliacaoTest, AnApprovalAfterNotFoundGoesToAPerson) {
  const auto [aprovada, id] = Tentativa("Ana LENTO3 CANCANTES");  // a wait of 1.4 s, the approval after 3 s
  EXPECT_FALSE(aprovada);
  Envelhece(std::to_string(id));
  Pagina("/CVCartao", admin);
  const std::string base = std::to_string(id);
  ASSERT_TRUE(EsperaArquivo(Retorno(base + "-Canc.ret")));
  EXPECT_THAT(platform::ReadLines(Retorno(base + "-Canc.ret")).at(5), HasSubstr(" encontrada"));
  ASSERT_TRUE(EsperaArquivo(Retorno(base + ".ret")));
  Pagina("/CVCartao", admin);
  Pagina("/CVCartao", admin);
  EXPECT_EQ(EstadoDe(id), "AConferir");
  EXPECT_THAT(Desfecho(id), HasSubstr(" encontrada"));
  EXPECT_EQ(Cancelado(id), "");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// The previous layout of the program's table (no states; CancPendente=1 while a cancel's answer is awaited): an
// abandoned payment whose cancel the card program accepted and an order's payment whose accepted cancel that build
// did not record are read as cancelled, and nothing is asked again.
TEST_F(ConciliacaoTest, AnUpgradeReadsThePendingCancelsOfThePreviousLayout) {
  const std::int64_t pendente = Autorizada("Ana"), doPedido = Autorizada("Bia");
  DoPedido(doPedido);
  for (const std::int64_t id : {pendente, doPedido})
    ASSERT_EQ(std::system(("cd '" + inst.Programa().string() + "' && " + kStandIn + " CANC " + std::to_string(id))
                              .c_str()),
              0);
  test::ExecutaSql(inst.Banco(), "drop table TabTARVEXCartao; create table TabTARVEXCartao(LkCar1 integer primary key, "
                                 "Conciliado datetime, Desfecho varchar(500), CancPendente integer);"
                                 "insert into TabTARVEXCartao(LkCar1,CancPendente) values(" + std::to_string(pendente) +
                                 ",1);");
  Envelhece(std::to_string(pendente));
  Pagina("/CVCartao", admin);
  Pagina("/CVCartao", admin);
  EXPECT_THAT(Pagina("/CancelarPagCart", admin, {{"LKCAR1", std::to_string(doPedido)}, {"CONFIRMADO", "1"}}),
              HasSubstr("referente ao pedido 1234 foi cancelado."));
  for (const std::int64_t id : {pendente, doPedido}) {
    EXPECT_EQ(EstadoDe(id), "Cancelado") << id;
    EXPECT_NE(Cancelado(id), "") << id;
    EXPECT_EQ(Cancelamentos(id), 0) << id;
  }
}

}  // namespace

namespace {

// Settled attempts of a month ago (of each final state, a SemRetorno no longer watched for a late approval, and rows
// without a state row) cost the card pages nothing: the same statements with 300 of them as with none, and engine
// steps that differ by a few (an index seek's), not by one a settled attempt.
TEST_F(ConciliacaoTest, CardPagesDoNotPayForAttemptsPastTheBound) {
  const std::string hoje = Valor("select strftime('%d/%m/%Y','now','localtime')");
  const auto mede = [&] {
    std::vector<long> medidas;
    for (const auto& [caminho, campos] : std::vector<std::pair<std::string, test::InstalacaoTeste::Campos>>{
             {"/CVCartao", {}}, {"/VendasPagCartao", {{"DATAINICIAL", hoje}, {"DATAFINAL", hoje}}}}) {
      Pagina(caminho, admin, campos);  // what the first request of the day writes
      test::GravaInstrucoes conta;
      Pagina(caminho, admin, campos);
      medidas.insert(medidas.end(), {conta.executadas, conta.passos});
    }
    return medidas;
  };
  // One attempt of today, and the program's table; the keys before it are left for the attempts of a month ago.
  test::ExecutaSql(inst.Banco(), "insert into TABCAR1(Controle) values(1000); delete from TABCAR1;");
  Autorizada("Ana");
  const std::vector<long> sem = mede();
  const std::string velha = "date('now','localtime','-30 day')";
  int controle = 0;
  for (int i = 0; i < 50; ++i)
    for (const char* estado : {"Cancelado", "Vinculado", "Recusado", "NaoCancelado", "SemRetorno", ""}) {
      const std::string id = std::to_string(++controle);
      test::ExecutaSql(inst.Banco(), "insert into TABCAR1(Controle,Data,Hora,Valor,NumCard) values(" + id + "," +
                                         velha + ",'10:00:00',10,'411111******1111')");
      if (*estado != '\0')
        test::ExecutaSql(inst.Banco(), "insert into TabTARVEXCartao(LkCar1,Estado,Desde) values(" + id + ",'" +
                                           std::string(estado) + "'," + velha + ")");
    }
  const std::vector<long> com = mede();
  ASSERT_EQ(com.size(), sem.size());
  for (std::size_t i = 0; i < com.size(); i += 2) {
    EXPECT_EQ(com[i], sem[i]) << i;
    EXPECT_LT(com[i + 1] - sem[i + 1], 30) << i;
  }
  EXPECT_EQ(Valor("select count(*) from TabTARVEXCartao where Desde>=date('now','localtime','-1 day')"), "1");
  const auto chamadas = platform::ReadLines(Chamadas());
  EXPECT_EQ(std::count_if(chamadas.begin(), chamadas.end(), [](const std::string& c) { return c.starts_with("CANC"); }),
            0);
}

}  // namespace

namespace {

// The first cancel is accepted and its answer lost; the one asked again is refused "já cancelada" in an acquirer's
// words, or in words that do not say why. No words decide: each goes to an administrator, with the acquirer's words,
// never recorded cancelled nor back with its order.
TEST_F(ConciliacaoTest, ARefusalOfACancelAskedAgainGoesToAPersonInAnyWords) {
  struct Caso {
    const char* palavra;
    const char* estado;
    bool doPedido;
  } casos[] = {{"CANCJA1", "AConferir", false}, {"CANCJA2", "AConferir", false}, {"CANCJA3", "AConferir", false},
               {"CANCJA4", "AConferir", false}, {"CANCOUTRA", "AConferir", false}, {"CANCJA2", "AConferir", true},
               {"CANCJA4", "AConferir", true},  {"CANCOUTRA", "AConferir", true}};
  for (const Caso& caso : casos) {
    {
      const bool doPedido = caso.doPedido;
      SCOPED_TRACE(std::string(caso.palavra) + (doPedido ? ", order's payment" : ", no order"));
      const std::int64_t id = Autorizada(std::string("Ana CANCPERDIDA ") + caso.palavra);
      const std::string k = std::to_string(id);
      if (doPedido) DoPedido(id);
      else SemPedido(id);
      const std::string primeira =
          doPedido ? Pagina("/CancelarPagCart", admin, {{"LKCAR1", k}, {"CONFIRMADO", "1"}})
                   : Pagina("/CancelaPagCartao", admin, {{"ORDERID", k}});
      EXPECT_THAT(primeira, HasSubstr(kAguardando));
      Recua(id, 1);
      PaginasAteAssentar(2, {id});
      EXPECT_EQ(EstadoDe(id), caso.estado);
      EXPECT_EQ(Cancelado(id) != "", std::string(caso.estado) == "Cancelado");
      EXPECT_EQ(Cancelamentos(id), 2);
      if (std::string(caso.palavra) == "CANCOUTRA") {
        EXPECT_THAT(Desfecho(id), HasSubstr("Operação não permitida para esta transação"));
      }
    }
  }
}

// A card program that answers "não encontrada" for a payment it approved: its first cancel's answer leaves it to an
// administrator, and nothing more is asked over ten card pages; who sees it on the cancel page with its number, amount, card and
// the acquirer's words and settles it there, with a history line; a second settlement finds nothing to settle.
TEST_F(ConciliacaoTest, NotFoundForAnApprovalGoesToAnAdministratorWhoSettlesIt) {
  const std::int64_t id = Autorizada("Ana CANCNAOENCONTRA");
  const std::string k = std::to_string(id);
  Envelhece(k);
  PaginasAteAssentar(10, {id});
  EXPECT_EQ(EstadoDe(id), "AConferir");
  EXPECT_EQ(Cancelamentos(id), 1);
  EXPECT_THAT(Desfecho(id), HasSubstr("Transação " + k + " não encontrada"));

  const std::string gerente = Entra("GERENTE", "gggggg");
  EXPECT_THAT(Pagina("/CancelaPagCartao", gerente), Not(HasSubstr("a conferir na administradora")));
  const std::string lista = Pagina("/CancelaPagCartao", admin);
  for (const std::string& texto : std::vector<std::string>{">" + k + "<", ">R$ 150,50<", ">411111******1111<",
                                                          "não encontrada", "Cancelado na administradora",
                                                          "Não cancelado"})
    EXPECT_THAT(lista, HasSubstr(texto));
  EXPECT_THAT(Pagina("/CancelaPagCartao", gerente, {{"CONFERIR", k}, {"CANCELADO", "1"}}),
              Not(HasSubstr("foi registrado como")));
  EXPECT_EQ(EstadoDe(id), "AConferir");
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", "1"}}),
              HasSubstr("O pagamento no cartão " + k + " foi registrado como cancelado na administradora."));
  EXPECT_EQ(EstadoDe(id), "Cancelado");
  EXPECT_NE(Cancelado(id), "");
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"),
              HasSubstr("Conferiu pagamento no cartão " + k + ": cancelado na administradora"));
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", "0"}}),
              HasSubstr("Este pagamento não está mais a conferir."));
  EXPECT_EQ(EstadoDe(id), "Cancelado");
  EXPECT_EQ(Cancelamentos(id), 1);
}

// Eight days without a card request: every attempt not settled is found however old, an authorisation left by a
// dead sale and an approval without order get their cancels, a cancel taken and never asked is asked; one the card
// program never answers is asked again once, not again before the longest wait has passed once more; one whose
// answer is there is recorded, never asked again.
TEST_F(ConciliacaoTest, AttemptsAreReconciledHoweverOld) {
  const std::int64_t aprovado = Autorizada("Ana"), autorizando = Autorizada("Bia"), cancelando = Autorizada("Caio"),
                     mudo = Autorizada("Davi CANCSEMRESPOSTA"), respondido = Autorizada("Eva");
  test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Estado='Autorizando' where LkCar1=" +
                                     std::to_string(autorizando) + "; update TabTARVEXCartao set Estado='Cancelando', "
                                     "Pedidos=1 where LkCar1 in (" + std::to_string(cancelando) + "," +
                                     std::to_string(mudo) + "," + std::to_string(respondido) + ")");
  test::WriteFile(Retorno(std::to_string(respondido) + "-Canc.ret"), "10\r\n9\r\n\r\n\r\n\r\nCancelamento efetuado\r\n");
  for (const std::int64_t id : {aprovado, autorizando, cancelando, mudo, respondido}) Recua(id, 8);
  PaginasAteAssentar(2, {aprovado, autorizando, cancelando});
  for (const std::int64_t id : {aprovado, autorizando, cancelando}) {
    EXPECT_EQ(EstadoDe(id), "Cancelado") << id;
    EXPECT_EQ(Cancelamentos(id), 1) << id;
  }
  EXPECT_EQ(EstadoDe(mudo), "Cancelando");
  EXPECT_EQ(Cancelamentos(mudo), 1);
  EXPECT_EQ(EstadoDe(respondido), "Cancelado");
  EXPECT_EQ(Cancelamentos(respondido), 0);
}

// Times written while the clock was a day ahead: an approval without order is cancelled once the longest wait has
// passed since it was met, not a day later; a cancel awaited since "tomorrow" is handed by the clerk's own cancel page
// to an administrator.
TEST_F(ConciliacaoTest, TimesFromTheFutureAreReadAsNow) {
  const std::int64_t aprovado = Autorizada("Ana"), aguardado = Autorizada("Bia CANCSEMRESPOSTA");
  SemPedido(aguardado);
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(aguardado)}}), HasSubstr(kAguardando));
  for (const std::int64_t id : {aprovado, aguardado}) Recua(id, -1);
  Pagina("/CVCartao", admin);
  EXPECT_EQ(EstadoDe(aprovado), "Aprovado");  // met now: its sale may still be at work
  test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Desde=datetime(Desde,'-2 minutes') where LkCar1=" +
                                     std::to_string(aprovado));
  PaginasAteAssentar(2, {aprovado});
  EXPECT_EQ(EstadoDe(aprovado), "Cancelado");

  const std::string pagina = Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(aguardado)}});
  EXPECT_THAT(pagina, HasSubstr(kAguardando));
  EXPECT_THAT(pagina, HasSubstr("Entregar à conferência de um administrador"));
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(aguardado)}, {"ACONFERIR", "1"}}),
              HasSubstr("ficou a conferir por um administrador"));
  EXPECT_EQ(EstadoDe(aguardado), "AConferir");
  EXPECT_EQ(Cancelamentos(aguardado), 1);
}

}  // namespace

namespace {

// --- What decides a cancel's outcome, and who sees what the program cannot know ------------------------------

const std::string kNaoCancelado = "O pagamento no cartão NÃO FOI CANCELADO: ";

// Answers written as a card program writes them, for cancels asked while the hook is set.
class RespostasCartaoTest : public ConciliacaoTest {
 protected:
  void TearDown() override {
    cartao::Ganchos() = {};
    ConciliacaoTest::TearDown();
  }
  // Cancels are answered by `escreve`, given the answer file's path, until the next payment is approved.
  void Responde(std::function<void(const std::filesystem::path&)> escreve) {
    cartao::Ganchos().programa = [this, escreve](const std::vector<std::string>& argumentos) {
      escreve(Retorno(argumentos.at(1) + "-Canc.ret"));
      return true;
    };
  }
  static std::string Resposta(const std::string& codigo1, const std::string& codigo2, const std::string& motivo) {
    return codigo1 + "\r\n" + codigo2 + "\r\n\r\n\r\n\r\n" + motivo + "\r\n";
  }
  // An approved payment without order, as a person left it, or the payment of order `pedido` (with one item).
  std::int64_t Aprovado(std::int64_t pedido = 0) {
    cartao::Ganchos() = {};
    const std::int64_t id = Autorizada("Ana");
    const std::string k = std::to_string(id);
    if (pedido == 0) {
      SemPedido(id);
      return id;
    }
    const std::string p = std::to_string(pedido);
    test::ExecutaSql(inst.Banco(),
                     "insert or ignore into TABEST1(Controle,Produto,Quantidade) values(1,'Parafuso',10);"
                     "insert into TABEST3A(Controle,Pedido,LkCliente) values(" + p + "," + p + ",7);"
                     "insert into TABEST3B(LkEst3a,LkProduto,Quantidade) values(" + p + ",1,3);"
                     "update TABCAR1 set LkEst3a=" + p + " where Controle=" + k +
                     "; update TabTARVEXCartao set Estado='Vinculado' where LkCar1=" + k);
    return id;
  }
  std::string Apaga(const std::string& sessao, std::int64_t pedido, std::int64_t id) {
    return Pagina("/ApagarRegistro", sessao,
                  {{"TABELA", pages::Criptografa("TABEST3A", true)},
                   {"CONTROLE", pages::Criptografa(std::to_string(pedido), true)},
                   {"CANCELARPAGCART", std::to_string(id)}});
  }
  bool PedidoExiste(std::int64_t pedido) const {
    return Valor("select count(*) from TABEST3A where Controle=" + std::to_string(pedido)) == "1";
  }
};

// Only the codes "10"/"11" and "9" cancel; a refusal in any words, whatever it says of the payment, goes to a person
// with the acquirer's words, on the clerk's page (the answer within its wait) and through reconciliation (the answer
// read by a later card page).
TEST_F(RespostasCartaoTest, OnlyTheAcceptedCodesCancelEveryOtherAnswerGoesToAPerson) {
  struct Caso {
    std::string codigo1, codigo2, motivo;
    bool cancela;
  } casos[] = {{"0", "0", "Transaction already cancelled", false},
               {"0", "0", "ALREADY_CANCELED", false},
               {"0", "0", "Transação já estornada", false},
               {"10", "0", "Cancelamento efetuado", false},
               {"0", "0", "Pedido de cancelamento já realizado, aguarde processamento", false},
               {"0", "0", "Transação já cancelada parcialmente", false},
               {"0", "0", "", false},
               {"10", "9", "", true},
               {"11", "9", "Pedido recusado", true}};
  for (const bool pelaPagina : {true, false}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(caso.codigo1 + "/" + caso.codigo2 + " " + caso.motivo + (pelaPagina ? ", page" : ", reconciliation"));
      const std::int64_t id = Aprovado();
      const std::string k = std::to_string(id), resposta = Resposta(caso.codigo1, caso.codigo2, caso.motivo);
      Responde([&](const std::filesystem::path& arquivo) {
        if (pelaPagina) test::WriteFile(arquivo, resposta);
      });
      const std::string pagina = Pagina("/CancelaPagCartao", admin, {{"ORDERID", k}});
      if (!pelaPagina) {
        EXPECT_THAT(pagina, HasSubstr(kAguardando));
        test::WriteFile(Retorno(k + "-Canc.ret"), resposta);
        Pagina("/CVCartao", admin);
      } else if (caso.cancela) {
        EXPECT_THAT(pagina, HasSubstr("O pagamento no cartão foi CANCELADO."));
      } else {
        EXPECT_THAT(pagina, HasSubstr(kNaoCancelado + caso.motivo + "</FONT>"));
        EXPECT_THAT(pagina, HasSubstr("registre o que encontrou na lista"));
      }
      EXPECT_EQ(EstadoDe(id), caso.cancela ? "Cancelado" : "AConferir");
      EXPECT_EQ(Cancelado(id) != "", caso.cancela);
      if (!caso.cancela) {
        EXPECT_THAT(Desfecho(id), HasSubstr("\"" + caso.motivo + "\""));
      }
    }
  }
}

// A cancel's answer is read whole: one written in place, codes first and the reason a moment later, is read with its
// reason; one cut short after its first code is an answer once it stays so for a whole poll, and goes to a person.
TEST_F(RespostasCartaoTest, AnAnswerIsReadOnlyWhole) {
  test::VariavelAmbiente intervalo("TARVEX_PAGCARTAO_INTERVALO", "400");
  std::vector<std::thread> escritores;
  const std::int64_t emPartes = Aprovado();
  Responde([&](const std::filesystem::path& arquivo) {
    test::WriteFile(arquivo, "0\r\n0\r\n");  // there at the page's first look
    escritores.emplace_back([arquivo] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      test::WriteFile(arquivo, Resposta("0", "0", "Transação não encontrada"));
    });
  });
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(emPartes)}}),
              HasSubstr(kNaoCancelado + "Transação não encontrada"));
  for (std::thread& escritor : escritores) escritor.join();
  EXPECT_EQ(EstadoDe(emPartes), "AConferir");
  EXPECT_THAT(Desfecho(emPartes), HasSubstr("Transação não encontrada"));

  const std::int64_t curta = Aprovado();
  Responde([](const std::filesystem::path& arquivo) { test::WriteFile(arquivo, "10"); });
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", std::to_string(curta)}}), HasSubstr(kNaoCancelado));
  EXPECT_EQ(EstadoDe(curta), "AConferir");
  EXPECT_EQ(Cancelado(curta), "");
}

// ADMIN deletes an order whose card cancel is refused, unanswered or "não encontrada": the order goes, and its payment
// is on the administrator's list with the order's number, never shown as a payment of no order without an outcome.
// Settled "Não cancelado", it is a payment without order still to be cancelled, which the card pages list.
TEST_F(RespostasCartaoTest, AnAdministratorsDeletionLeavesTheChargeWithAPerson) {
  struct Caso {
    std::string nome;
    std::function<void(const std::filesystem::path&)> escreve;
  } casos[] = {
      {"refused", [](const std::filesystem::path& a) { test::WriteFile(a, Resposta("0", "0", "Transação liquidada")); }},
      {"unanswered", [](const std::filesystem::path&) {}},
      {"not found", [](const std::filesystem::path& a) { test::WriteFile(a, Resposta("0", "0", "Não encontrada")); }},
  };
  std::int64_t pedido = 2000;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::int64_t id = Aprovado(++pedido);
    const std::string k = std::to_string(id), p = std::to_string(pedido);
    Responde(caso.escreve);
    EXPECT_THAT(Apaga(admin, pedido, id), HasSubstr("O registro foi apagado."));
    EXPECT_FALSE(PedidoExiste(pedido));
    EXPECT_EQ(EstadoDe(id), "AConferir");
    EXPECT_EQ(Cancelado(id), "");
    EXPECT_THAT(Desfecho(id), HasSubstr("o pedido " + p + " foi apagado por um administrador"));
    EXPECT_THAT(Pagina("/CancelaPagCartao", admin), HasSubstr(">" + p + "<"));
    cartao::Ganchos() = {};
    EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", "0"}}),
                HasSubstr("foi registrado como não cancelado."));
    EXPECT_EQ(EstadoDe(id), "NaoCancelado");
    EXPECT_THAT(Desfecho(id), HasSubstr("Pagamento aprovado sem pedido."));
  }
}

// A deletion waiting for a cancel the acquirer refused, settled by an administrator: "Não cancelado" leaves the order
// and its card payment as they were; "Cancelado na administradora" deletes the order, and the page and the history
// line say so.
TEST_F(RespostasCartaoTest, ASettlementDeletesTheWaitingOrderOnlyWhenCancelled) {
  const std::string gerente = Entra("GERENTE", "gggggg");
  for (const bool cancelado : {false, true}) {
    SCOPED_TRACE(cancelado ? "cancelled" : "not cancelled");
    const std::int64_t pedido = cancelado ? 3002 : 3001;
    const std::int64_t id = Aprovado(pedido);
    const std::string k = std::to_string(id), p = std::to_string(pedido);
    Responde([](const std::filesystem::path& a) { test::WriteFile(a, Resposta("0", "0", "Transação liquidada")); });
    const std::string apaga = Apaga(gerente, pedido, id);
    EXPECT_THAT(apaga, HasSubstr("O pagamento no cartão de crédito não foi cancelado: Transação liquidada")) << apaga.substr(apaga.find("<HR>"));
    EXPECT_TRUE(PedidoExiste(pedido));
    EXPECT_EQ(EstadoDe(id), "AConferir");
    cartao::Ganchos() = {};
    const std::string pagina =
        Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", cancelado ? "1" : "0"}});
    EXPECT_EQ(PedidoExiste(pedido), !cancelado);
    EXPECT_EQ(Valor("select count(*) from TABCAR1 where Controle=" + k), cancelado ? "0" : "1");
    EXPECT_EQ(EstadoDe(id), cancelado ? "Cancelado" : "Vinculado");
    const std::string apagado = "e o pedido " + p + ", cuja exclusão aguardava o cancelamento, foi apagado";
    EXPECT_EQ(pagina.find(apagado) != std::string::npos, cancelado);
    EXPECT_EQ(Valor("select Historico from TabTARVEX where Validador='" + admin + "'").find(apagado) !=
                  std::string::npos,
              cancelado);
    EXPECT_THAT(pagina, HasSubstr("Menu principal"));
  }
}

// Work already done, asked again, says it is done: a deletion repeated after the order went, a cancel of a payment
// already recorded cancelled.
TEST_F(RespostasCartaoTest, ARepeatOfWorkDoneSaysItIsDone) {
  const std::int64_t pedido = 4001, id = Aprovado(pedido);
  Responde([](const std::filesystem::path& a) { test::WriteFile(a, Resposta("10", "9", "Cancelamento efetuado")); });
  EXPECT_THAT(Apaga(admin, pedido, id), HasSubstr("O registro foi apagado."));
  EXPECT_FALSE(PedidoExiste(pedido));
  Pagina("/CVCartao", admin);
  EXPECT_THAT(Apaga(admin, pedido, id), HasSubstr("O pedido 4001 já foi apagado."));

  const std::int64_t semPedido = Aprovado();
  const std::string k = std::to_string(semPedido);
  EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", k}}), HasSubstr("O pagamento no cartão foi CANCELADO."));
  for (const std::string& pagina : {Pagina("/CancelaPagCartao", admin, {{"ORDERID", k}}),
                                    Pagina("/CancelarPagCart", admin, {{"LKCAR1", k}, {"CONFIRMADO", "1"}})}) {
    EXPECT_THAT(pagina, HasSubstr("O pagamento já foi cancelado em "));
    EXPECT_THAT(pagina, Not(HasSubstr("NÃO")));
  }
}

// An accepted answer that comes after a person took the payment (its first answer refused), or after a person settled
// it "Não cancelado": recorded as a cancel and shown on the administrator's list, where only the cancel is registered.
TEST_F(RespostasCartaoTest, AnAcceptedAnswerIsAlwaysNews) {
  for (const bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled not cancelled" : "with a person");
    const std::int64_t id = Aprovado();
    const std::string k = std::to_string(id);
    Responde([](const std::filesystem::path& a) { test::WriteFile(a, Resposta("0", "0", "Tente mais tarde")); });
    EXPECT_THAT(Pagina("/CancelaPagCartao", admin, {{"ORDERID", k}}), HasSubstr(kNaoCancelado + "Tente mais tarde"));
    cartao::Ganchos() = {};
    if (settled) Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", "0"}});
    EXPECT_EQ(EstadoDe(id), settled ? "NaoCancelado" : "AConferir");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::WriteFile(Retorno(k + "-Canc.ret"), Resposta("10", "9", "Cancelamento efetuado"));
    const std::string lista = Pagina("/CancelaPagCartao", admin);
    EXPECT_NE(Cancelado(id), "");
    EXPECT_EQ(EstadoDe(id), "AConferir");
    EXPECT_THAT(Desfecho(id), HasSubstr("chegou depois"));
    EXPECT_THAT(lista, HasSubstr(">" + k + "<"));
    const std::string conferido = Pagina("/CancelaPagCartao", admin, {{"CONFERIR", k}, {"CANCELADO", "0"}});
    EXPECT_THAT(conferido, HasSubstr("foi registrado como cancelado na administradora.")) << conferido.substr(conferido.find("<HR>"));
    EXPECT_EQ(EstadoDe(id), "Cancelado");
  }
}

}  // namespace

namespace {

std::atomic<long> olhadasRetorno{0};

}  // namespace

// Every stat of the test process passes here, so that a test counts the card program's answer files looked at.
extern "C" int stat(const char* __restrict caminho, struct stat* __restrict dados) noexcept {
  if (std::strstr(caminho, "PagCartao/Retorno/") != nullptr) ++olhadasRetorno;
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, caminho, dados, 0));
}

namespace {

// A card page looks at the card program's answer folder once, not at a file per old attempt: with a thousand attempts
// left without state and without answer (half of them this week, half years old) it looks at as many answer files
// as with none, on its first request and on the next.
TEST_F(ConciliacaoTest, ACardPagesFileLookUpsDoNotGrowWithOldAttempts) {
  const auto olhadas = [&] {
    const long antes = olhadasRetorno;
    Pagina("/CVCartao", admin);
    return olhadasRetorno - antes;
  };
  Pagina("/CVCartao", admin);
  const long vazia = olhadas();
  test::ExecutaSql(inst.Banco(),
                   "with recursive n(i) as (select 1 union all select i+1 from n where i<1000) "
                   "insert into TABCAR1(Data,Hora,Valor,NumCard) select date('now','localtime',case when i%2=0 then "
                   "'-2 day' else '-800 day' end),'10:00:00',10,'411111******1111' from n");
  EXPECT_EQ(olhadas(), vazia);
  EXPECT_EQ(olhadas(), vazia);
  EXPECT_EQ(Valor("select count(*) from TabTARVEXCartao where Estado='SemArquivo'"), "500");
}

}  // namespace

namespace {

// Only a user who can settle a payment left to a person is asked to register it; a level-2 clerk is told who does,
// and where, and is shown no settlement.
TEST_F(RespostasCartaoTest, OnlyAnAdministratorIsAskedToRegister) {
  const std::string gerente = Entra("GERENTE", "gggggg");
  const std::int64_t id = Aprovado();
  Responde([](const std::filesystem::path& a) { test::WriteFile(a, Resposta("0", "0", "Transação liquidada")); });
  const std::string pagina = Pagina("/CancelaPagCartao", gerente, {{"ORDERID", std::to_string(id)}});
  EXPECT_THAT(pagina, HasSubstr(kNaoCancelado + "Transação liquidada"));
  EXPECT_THAT(pagina, HasSubstr("Um administrador confere no portal da administradora"));
  EXPECT_THAT(pagina, Not(HasSubstr("registre o que encontrou")));
  EXPECT_THAT(pagina, Not(HasSubstr("Cancelado na administradora")));
}

}  // namespace
