// Sales lists: the public order status with its look-up log, the unfinished carts with their deletion, and one
// customer's orders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/LogFile.h"
#include "support/Instalacao.h"
#include "support/Paralelo.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::Not;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN (level 3) and VENDEDOR (level 1) have every right of these pages; SEMDIR has none.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,SW_VVNF,MnListVend) values"
    "(1,'ADMIN','123456',3,1,1),(2,'VENDEDOR','vvvvvv',1,1,1),(3,'SEMDIR','ssssss',3,0,0);";

// Each test starts with the three users of kUsuarios inserted and a session token for ADMIN, and
// the helpers read the database and the look-up log of that installation.
class ListasVendasTest : public test::TesteComSessao {
 protected:
  // The users go in before Entra, because Entra logs in as ADMIN with the password of the row just
  // inserted.
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), kUsuarios);
    admin = Entra("ADMIN", "123456");
  }
  // Returns the single value of a query as text, so results built with group_concat can be
  // compared as plain strings.
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  // The look-up log sits in the program directory. Tests check whether it exists, prefill it and
  // read its lines.
  std::filesystem::path LogSP() const { return inst.Programa() / "TARVEX-LogSP.txt"; }

  // The ADMIN token, posted as VALIDADOR by the pages that need a session.
  std::string admin;
};

// --- Public order status ---------------------------------------------------------------------------------

// Order 10 has carrier and invoice date and two e-mails; order 11 has neither.
constexpr const char* kPedidos =
    "insert into TABTRANS(Controle,Nome) values(1,'Transportes <Rápido>');"
    "insert into TABEST3A(Controle,Data,Hora,DataNota,LkTrans) values(10,'2024-05-02','14:30:00','2024-05-03',1),"
    "(11,'2024-05-04','09:05:00',null,null);"
    "insert into TabEnvioPedidoEmail(LkEst3a,DataHora,email) values(10,'2024-05-02 15:00:00','ana@example.com');";

TEST_F(ListasVendasTest, OrderStatusAnswersWithoutSessionAndLogsEachLookUp) {
  test::ExecutaSql(inst.Banco(), kPedidos);
  // Asking for the page with no Pedido field gives only the form. The check below proves that the
  // form alone writes nothing to the log.
  const std::string form = inst.Executa("/StatusPedido", {}, false).content;
  EXPECT_THAT(form, HasSubstr("<FORM NAME=\"STATUSPEDIDO\" METHOD=\"GET\" ACTION=\"/cgi-bin/tarvex/StatusPedido\">"));
  EXPECT_THAT(form, HasSubstr("Nº do pedido: "));
  EXPECT_FALSE(std::filesystem::exists(LogSP()));

  // contem lists texts the answer must hold and ausente lists texts it must not hold, so each
  // input also checks for leaked markup or detail.
  struct Caso {
    std::string pedido;
    std::vector<std::string> contem, ausente;
  } casos[] = {
      {"10",
       {"Pedido incluído no sistema em 02/05/2024 às 14:30", "<P>Nota fiscal emitida em 03/05/2024.",
        "<P>Empresa responsável pela entrega dos produtos: Transportes &lt;Rápido&gt;."},
       {"Envio por e-mail", "VALIDADOR"}},
      {"11", {"Pedido incluído no sistema em 04/05/2024 às 09:05"}, {"Nota fiscal", "Empresa responsável"}},
      {"99", {"Pedido não localizado.", "Voltar"}, {"incluído"}},
      {"0011", {"Pedido incluído no sistema em 04/05/2024"}, {}},
      // Text that is no order number is neither looked up nor logged.
      {"12a", {"Pedido não localizado."}, {"incluído"}},
      {"12x", {"Pedido não localizado."}, {"incluído"}},
      {"-10", {"Pedido não localizado."}, {"incluído"}},
      {"0", {"Pedido não localizado."}, {"incluído"}},
      {"<x9z>", {"Pedido não localizado.", "Pedido &lt;x9z&gt;"}, {"<x9z>"}},
      {"<b>1\r\n", {"Pedido não localizado.", "Pedido &lt;b&gt;1"}, {"<b>1"}},
      {std::string(1'000'000, '9'), {"Pedido não localizado."}, {"incluído"}},
  };
  // The cases run in order against one log, so the line count after the loop depends on which of
  // them are looked up.
  for (const auto& caso : casos) {
    // Only the first 20 characters go into the trace, so the million-digit case does not flood a
    // failure message.
    SCOPED_TRACE(caso.pedido.substr(0, 20));
    const web::Response r = inst.Executa("/StatusPedido", {{"Pedido", caso.pedido}}, false);
    // Every input, malformed ones included, gets a normal 200 page rather than an error status.
    EXPECT_EQ(r.status, 200);
    for (const auto& texto : caso.contem) EXPECT_THAT(r.content, HasSubstr(texto));
    for (const auto& texto : caso.ausente) EXPECT_THAT(r.content, Not(HasSubstr(texto)));
  }
  // Four cases are looked up: 10, 11, 99 and 0011. The rest are no order number and write nothing.
  // So there are four lines, and the third is 99.
  const std::vector<std::string> linhas = platform::ReadLines(LogSP());
  ASSERT_EQ(linhas.size(), 4u);
  // The dots stand for any character, so this matches a day/month/year date, a time, then the
  // order number and the address. Only the shape is checked, not the current time.
  EXPECT_THAT(linhas[0], testing::MatchesRegex("../../.... ..:..:.. - 10 - 127.0.0.1"));
  EXPECT_THAT(linhas[2], testing::EndsWith(" - 99 - 127.0.0.1"));
  // The fourth line comes from the input 0011 but is logged as 11, so the number is logged as
  // parsed, without its leading zeros.
  EXPECT_THAT(linhas[3], testing::EndsWith(" - 11 - 127.0.0.1"));
}

// The look-up log is trimmed to its newest lines at the logs' size limit.
TEST_F(ListasVendasTest, OrderStatusLogIsBounded) {
  // This line is 36 bytes long. Whole copies of it fill the log as close to the limit as they fit.
  const std::string linha = "01/01/2024 10:00:00 - 1 - 127.0.0.1\n";
  std::string cheio;
  while (cheio.size() + linha.size() <= platform::AppendOptions::kDefaultMaxBytes) cheio += linha;
  test::WriteFile(LogSP(), cheio);
  // This look-up adds a line to a full log, so the size check below holds only if the log is cut
  // back.
  inst.Executa("/StatusPedido", {{"Pedido", "10"}}, false);
  EXPECT_LE(std::filesystem::file_size(LogSP()), platform::AppendOptions::kDefaultMaxBytes);
  // After the cut, the newest line is still the last one, so trimming drops the oldest lines.
  EXPECT_THAT(platform::ReadLines(LogSP()).back(), testing::EndsWith(" - 10 - 127.0.0.1"));
}

TEST_F(ListasVendasTest, OrderStatusShowsTheEmailsInVendorModeOnly) {
  // The TABZUNINI row is present for both requests below. Only the configuration written between
  // them differs.
  test::ExecutaSql(inst.Banco(), std::string(kPedidos) +
                                     "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');");
  // With this configuration the e-mails sent for order 10 are not shown.
  EXPECT_THAT(inst.Executa("/StatusPedido", {{"Pedido", "10"}}).content, Not(HasSubstr("Envio por e-mail")));
  // Once this configuration file is written, the same request shows the e-mail section.
  inst.EscreveIniTarvex("[Geral]\r\nEmpresa=QUORIN Sistemas\r\n"
                        "[SQL Server]\r\nUsuario=sa\r\nSenha=segredo\r\nDBFileName=c:\\tarvex\\tarvex.db\r\n");
  // The send time is shown to the minute with the suffix "hs", followed by the recipient taken
  // from TabEnvioPedidoEmail.
  EXPECT_THAT(inst.Executa("/StatusPedido", {{"Pedido", "10"}}).content,
              HasSubstr("<P>Envio por e-mail:<BR>02/05/2024 15:00hs - Enviado para: ana@example.com</P>"));
}

// Processes that look up at the same time lose no line of the log.
TEST_F(ListasVendasTest, OrderStatusLogKeepsTheLinesOfConcurrentProcesses) {
  test::ExecutaSql(inst.Banco(), kPedidos);
  // Four children of five look-ups each must leave exactly 20 lines.
  constexpr int kProcessos = 4, kConsultas = 5;
  // Each test::Filho runs its lambda as a separate worker. Espera gives back what the lambda
  // returned, which is 0 here.
  std::vector<test::Filho> filhos;
  for (int i = 0; i < kProcessos; ++i)
    filhos.emplace_back([&] {
      // These requests carry no false flag and no VALIDADOR, as in the vendor-mode test.
      for (int j = 0; j < kConsultas; ++j) inst.Executa("/StatusPedido", {{"Pedido", "10"}});
      return 0;
    });
  for (test::Filho& filho : filhos) EXPECT_EQ(filho.Espera(), 0);
  // The log does not exist before this test, so all 20 lines come from the concurrent look-ups,
  // with none overwritten.
  EXPECT_EQ(platform::ReadLines(LogSP()).size(), std::size_t{kProcessos * kConsultas});
}

// --- Unfinished sales ------------------------------------------------------------------------------------

// Customers 1 and 2 have carts; customer 9 no longer exists (two lines) and neither does customer 8 (one line).
constexpr const char* kCarrinhos =
    "insert into TABCLI(Controle,Codigo,Nome) values(1,'000001','Ana <Souza>'),(2,'000002','Bruno');"
    "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda) values"
    "(1,1,1,10),(1,2,2,15.5),(2,1,1,100),(9,1,1,7),(9,2,1,3),(8,1,1,1);"
    "insert into TabTARVEXVenda2(LkCliente,Data) values(1,'2024-05-01'),(2,'2024-05-01'),(9,'2024-05-01');";

// There is one row per cart. Customer 1 totals 10+15,5 = 25,50 and customer 2 totals 100,00.
// Customers 8 and 9 have no TABCLI record and are grouped into one row of 7+3+1 = 11,00. The grand
// total is 136,50.
TEST_F(ListasVendasTest, UnfinishedSalesListOneRowPerCart) {
  test::ExecutaSql(inst.Banco(), kCarrinhos);
  // APAGAR value 0 is the delete key of the grouped row for missing customers, and value 1 is
  // customer 1's cart.
  const std::string pagina = Pagina("/VendasNaoFinalizadas", admin);
  for (const char* texto :
       {">Ana &lt;Souza&gt;<", ">000001<", "R$ 25,50", "R$ 100,00", "R$ 11,00", "Total: R$ 136,50",
        "<input type=\"HIDDEN\" name=\"APAGAR\" value=\"0\">", "<input type=\"HIDDEN\" name=\"APAGAR\" value=\"1\">",
        "<input type=\"HIDDEN\" name=\"ACAO\" value=\"CONFEREDEVEDOR\">", "Deseja realmente apagar esta venda"})
    EXPECT_THAT(pagina, HasSubstr(texto));
  // SEMDIR has level 3 but SW_VVNF 0, so the refusal comes from the page's right and not from the
  // level.
  EXPECT_THAT(Pagina("/VendasNaoFinalizadas", Entra("SEMDIR", "ssssss")),
              HasSubstr("Você não pode acessar esta opção do sistema."));
  // Only the lines are removed and the TabTARVEXVenda2 headers stay, yet the page reports no
  // carts. The list is driven by the lines.
  test::ExecutaSql(inst.Banco(), "delete from TabTARVEXVenda;");
  EXPECT_THAT(Pagina("/VendasNaoFinalizadas", admin),
              HasSubstr("Não existem vendas que foram iniciadas e não foram finalizadas."));
}

// The cases share one database and run in order, so each expects the state the case before it
// left.
TEST_F(ListasVendasTest, UnfinishedSaleDeletion) {
  test::ExecutaSql(inst.Banco(), kCarrinhos);
  // VENDEDOR has the page's right but is level 1, which the first case shows is not enough to
  // delete.
  const std::string vendedor = Entra("VENDEDOR", "vvvvvv");
  const std::string apagou = "A venda não finalizada foi apagada.", naoApagou = "ERRO! A venda não foi apagada.";
  // linhas and cabecalhos are the expected sorted LkCliente lists of TabTARVEXVenda and
  // TabTARVEXVenda2 after each post.
  struct Caso {
    std::string nome, token, apagar, alerta, linhas, cabecalhos;
  } casos[] = {
      {"level 1", vendedor, "1", "Seu nível de acesso não permite apagar uma venda não finalizada.", "1,1,2,8,9,9", "1,2,9"},
      {"not a number", admin, "1 or 1=1", naoApagou, "1,1,2,8,9,9", "1,2,9"},
      {"a customer's cart", admin, "1", apagou, "2,8,9,9", "2,9"},
      {"clicked again", admin, "1", naoApagou, "2,8,9,9", "2,9"},
      {"lost customers", admin, "0", apagou, "2", "2,9"},
      {"lost customers again", admin, "0", naoApagou, "2", "2,9"},
  };
  // Trace of the cases. Level 1 is refused. "1 or 1=1" is no number and is refused. APAGAR 1
  // removes customer 1's lines and header. Clicking it again finds nothing. APAGAR 0 removes the
  // lines of the missing customers 8 and 9 but leaves header 9. Repeating it finds nothing.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const web::Response r = inst.Executa("/VendasNaoFinalizadas", {{"VALIDADOR", caso.token}, {"APAGAR", caso.apagar}});
    EXPECT_THAT(r.content, HasSubstr(caso.alerta));
    // The sorted subquery makes group_concat yield a stable list, such as "1,1,2,8,9,9" before any
    // deletion.
    EXPECT_EQ(Valor("select group_concat(LkCliente) from (select LkCliente from TabTARVEXVenda order by 1)"), caso.linhas);
    EXPECT_EQ(Valor("select group_concat(LkCliente) from (select LkCliente from TabTARVEXVenda2 order by 1)"),
              caso.cabecalhos);
  }
}

// --- A customer's orders ---------------------------------------------------------------------------------

// Customer 5: order 20 (a sale, items 90 and freight 10), order 21 (not a sale, blue), order 22 without items.
constexpr const char* kVendasCliente =
    "insert into TABCLI(Controle,Codigo,Nome) values(5,'000005','Carla'),(6,'000006','Davi');"
    "insert into TABVEND(Controle,Nome) values(1,'Maria');"
    "insert into TABEST7(Controle,Recebimento) values(2,'Dinheiro');"
    "insert into TABEST3A(Controle,Pedido,Data,Hora,Venda,LkCliente,LkVendedor,LkReceb,ValorFrete,Nota,Serie) values"
    "(20,20,'2024-05-02','14:30:00',1,5,1,2,10,123,'1'),(21,21,'2024-05-03',null,0,5,null,2,0,null,null),"
    "(22,22,'2024-05-04','10:00:00',1,5,1,2,0,null,null);"
    "insert into TABEST3B(LkEst3a,TotVenda) values(20,60),(20,30),(21,15);";

// The listed value of order 20 is its items, 60+30 = 90, without the freight of 10. The grand
// total is 90 + 15 = 105, from orders 20 and 21. Order 22 has no items, so it is neither listed
// nor counted.
TEST_F(ListasVendasTest, CustomerOrders) {
  test::ExecutaSql(inst.Banco(), kVendasCliente);
  // The posted customer name is shown escaped, so markup in it is not rendered.
  const std::string pagina =
      Pagina("/VendasCliente", admin, {{"CONTROLECLIENTE", "5"}, {"CODIGOCLIENTE", "000005"}, {"NOMECLIENTE", "<i>Carla"}});
  for (const char* texto :
       {"Cliente: 000005 - &lt;i&gt;Carla", ">02/05/2024 14:30<", ">R$ 90,00<", ">Maria<",
        R"~(<TD><font face="VERDANA" size="2" color="BLUE">03/05/2024</FONT></TD>)~",
        "<input type=\"HIDDEN\" name=\"CONTROLEVENDA\" value=\"20\"><input type=\"HIDDEN\" name=\"ORIGEM\" "
        "value=\"VENDACLI\">",
        "Total de registros encontrados: 2", "Valor total: R$ 105,00", "history.back(-1)\">Voltar</BUTTON>"})
    EXPECT_THAT(pagina, HasSubstr(texto));
  // The order without items does not appear at all.
  EXPECT_THAT(pagina, Not(HasSubstr("value=\"22\"")));
  // Order 21 is dated after order 20, so it comes first: newest first.
  EXPECT_LT(pagina.find("value=\"21\""), pagina.find("value=\"20\""));

  // Customer 6 has no orders, and the key "x" is no number. Both get the same empty message rather
  // than an error.
  for (const std::string cliente : {"6", "x"}) {
    EXPECT_THAT(Pagina("/VendasCliente", admin, {{"CONTROLECLIENTE", cliente}, {"CODIGOCLIENTE", "000006"}}),
                HasSubstr("Não foram efetuadas vendas para este cliente."));
  }
  // The session's Historico records the page's customer code. The last request posted 000006.
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"),
              HasSubstr("Vendas do cliente 000006"));
}

// A customer with many orders gets them 30 a page, newest first; the count and the value cover every order.
TEST_F(ListasVendasTest, CustomerOrdersArePaged) {
  // 35 orders are numbered 100 to 134. Each gets one item of 10,01, so the full value is 35 ×
  // 10,01 = 350,35.
  std::string sql = "insert into TABCLI(Controle,Codigo,Nome) values(7,'000007','Elisa');"
                    "insert into TABEST3A(Controle,Pedido,Data,Venda,LkCliente) values";
  std::string itens = "insert into TABEST3B(LkEst3a,TotVenda) values";
  for (int i = 0; i < 35; ++i) {
    const std::string pedido = std::to_string(100 + i);
    // The day is i%28+1, zero-padded below 10, so dates repeat after the 28th order and the paging
    // cannot rely on unique dates.
    sql += std::string(i ? "," : "") + "(" + pedido + "," + pedido + ",'2024-01-" + (i % 28 < 9 ? "0" : "") +
           std::to_string(i % 28 + 1) + "',1,7)";
    itens += std::string(i ? "," : "") + "(" + pedido + ",10.01)";
  }
  test::ExecutaSql(inst.Banco(), sql + ";" + itens + ";");
  // Counts the CONTROLEVENDA fields, which is one per listed order.
  auto pedidos = [](const std::string& pagina) {
    int n = 0;
    for (auto pos = pagina.find("name=\"CONTROLEVENDA\""); pos != std::string::npos;
         pos = pagina.find("name=\"CONTROLEVENDA\"", pos + 1))
      ++n;
    return n;
  };
  const InstalacaoTeste::Campos cliente{{"CONTROLECLIENTE", "7"}, {"CODIGOCLIENTE", "000007"}};
  const std::string primeira = Pagina("/VendasCliente", admin, cliente);
  // The first page holds 30 orders and the second the remaining 5. Both pages show the count and
  // value of all 35.
  EXPECT_EQ(pedidos(primeira), 30);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGE\""));
  EXPECT_THAT(primeira, HasSubstr("Total de registros encontrados: 35"));
  EXPECT_THAT(primeira, HasSubstr("Valor total: R$ 350,35"));
  // A copy of the customer fields with PAGINA=2 added asks for the second page.
  auto segunda = cliente;
  segunda.push_back({"PAGINA", "2"});
  const std::string pagina2 = Pagina("/VendasCliente", admin, segunda);
  EXPECT_EQ(pedidos(pagina2), 5);
  EXPECT_THAT(pagina2, HasSubstr("Valor total: R$ 350,35"));
}

}  // namespace
