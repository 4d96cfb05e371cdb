// A customer's statement (totals valued today, overdue parts, the buttons to the lists) and cheque lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GravaInstrucoes.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// Customer 1 owes an instalment 10 days late with 1% a day, one due in 5 days and one of a fixed revenue, and
// has cheques to deposit 4 and 5 days past their date, a settled receivable and a deposited cheque. Customer 2
// has only a fixed-revenue instalment; customer 3 nothing.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel) values(1,'CAIXA','cccccc',1);"
    "insert into TABCLI(Controle,Codigo,Nome) values(1,'000001','Ana <Lima>'),(2,'000002','Fixo'),(3,'000003','Nada');"
    "insert into TABCR1(Controle,LkCliente,Valor,Divida,Vencimento,Juros,LkCr4) values"
    "(1,1,100,100,date('now','localtime','-10 days'),1,0),"
    "(2,1,50,50,date('now','localtime','+5 days'),1,null),"
    "(3,1,70,70,date('now','localtime','-20 days'),0,4),"
    "(4,2,30,30,date('now','localtime','-20 days'),0,4);"
    "insert into TABCR4(Controle,LkCliente,Valor) values(4,1,70),(5,2,30),(6,2,30);"
    "insert into TABCHQ1(LkCliente,Valor,NCheque,Banco,Depositar,LkEst3a) values"
    "(1,20,'000101','Itaú',date('now','localtime','-4 days'),7),"
    "(1,15,'000102','Caixa',date('now','localtime','-5 days'),8);"
    "insert into TABCR2(controle,lkcliente,valor) values(9,1,10);"
    "insert into TABCHQ2(Controle,LkCliente,Valor,NCheque,Banco,Depositar,Deposito,LkEst3a) values"
    "(5,1,42.5,'000099','Bradesco','2024-01-10','2024-01-12',3);";

// Fixture shared by the statement and cheque-list tests: each test gets its own InstalacaoTeste,
// loads kDados into its database and logs in as the cashier once.
class ExtratoClienteTest : public ::testing::Test {
 protected:
  // kDados has to run before Entra, because the cashier's TABUSER row only exists once it is
  // inserted; logging in first would find no user.
  void SetUp() override {
    tarvex::test::ExecutaSql(inst.Banco(), kDados);
    token = inst.Entra("CAIXA", "cccccc");
  }
  // The validator goes in at the front of a copy of the fields, so every request is authenticated
  // and the caller's list stays unchanged; only the response body is returned.
  std::string Pagina(const std::string& caminho, InstalacaoTeste::Campos campos) {
    campos.insert(campos.begin(), {"VALIDADOR", token});
    return inst.Executa(caminho, campos).content;
  }
  static std::string Linha(const std::string& rotulo, const std::string& valor) {
    return rotulo + "  &nbsp;&nbsp;  </B></FONT></TD><TD>" + valor;
  }
  // Each test gets a fresh installation, so a test that grows tables or stores revalued debts
  // cannot affect another test.
  InstalacaoTeste inst;
  // Session validator obtained in SetUp and sent by Pagina with every request.
  std::string token;
};

// The page values customer 1's open instalments at today's date and also writes that value back
// into Divida, which the database reads below confirm.
TEST_F(ExtratoClienteTest, TotalsValueOpenInstalmentsTodayAndStoreThem) {
  const std::string pagina = Pagina("/ExtratoCliente", {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Extrato do cliente 000001"));
  EXPECT_THAT(pagina, HasSubstr("Nome do cliente: Ana &lt;Lima&gt;"));
  // 100 + 10 days of 1.00, plus 50 not yet due; the fixed revenue's instalment is left out.
  EXPECT_THAT(pagina, HasSubstr("Total de contas a receber  &nbsp;&nbsp; "));
  EXPECT_THAT(pagina, HasSubstr("R$ 160,00"));
  // Both cheques still to deposit count here: 20 + 15 = 35.
  EXPECT_THAT(pagina, HasSubstr("R$ 35,00"));   // cheques
  // Receivables plus cheques: 160 + 35 = 195.
  EXPECT_THAT(pagina, HasSubstr("R$ 195,00"));  // total to receive
  // Only instalment 1 counts as overdue, at its revalued 110. Instalment 3 is 20 days late but
  // belongs to the fixed revenue, so it is left out here as well.
  EXPECT_THAT(pagina, HasSubstr("Contas a receber vencidas  &nbsp;&nbsp; </B></FONT></TD><TD>" +
                                 std::string("<FONT FACE=\"VERDANA\" SIZE=\"3\" COLOR=\"RED\"><B>R$ 110,00")));
  // Only the cheque 5 days past its date is overdue.
  EXPECT_THAT(pagina, HasSubstr("Cheques para depósito vencidos  &nbsp;&nbsp; </B></FONT></TD><TD>" +
                                 std::string("<FONT FACE=\"VERDANA\" SIZE=\"3\" COLOR=\"RED\"><B>R$ 15,00")));
  // Instalment 1 was stored as 100 and now reads 110, so the request persisted the value it
  // computed.
  EXPECT_EQ(tarvex::test::ConsultaValor(inst.Banco(), "select Divida from TABCR1 where Controle=1"), "110");
  // Instalment 3 has zero interest and belongs to the fixed revenue; it keeps its stored 70.
  EXPECT_EQ(tarvex::test::ConsultaValor(inst.Banco(), "select Divida from TABCR1 where Controle=3"), "70");
  // The closing quote after the singular "Receita fixa" keeps it from matching the plural label
  // that customer 2 gets.
  for (const char* botao : {"Extrato detalhado", "Cheques p/depósito", "Contas recebidas", "Cheques depositados",
                            "Receita fixa\"", "Voltar"})
    EXPECT_THAT(pagina, HasSubstr("VALUE=\"" + std::string(botao))) << botao;
  // The customer's name is also carried in a form field, escaped the same way as the visible text.
  EXPECT_THAT(pagina, HasSubstr("name=\"NOMECLIENTE\" value=\"Ana &lt;Lima&gt;\""));
}

// Customer 2 has only a fixed-revenue instalment, so the label is the plural one and no detailed
// statement is offered. "vencid" matches both "vencidas" and "vencidos", so neither overdue row
// appears, even though that instalment is 20 days late.
TEST_F(ExtratoClienteTest, ButtonsFollowWhatTheCustomerHas) {
  const std::string fixo = Pagina("/ExtratoCliente", {{"CONTROLECLIENTE", "2"}});
  EXPECT_THAT(fixo, HasSubstr("VALUE=\"Receitas fixas\""));
  EXPECT_THAT(fixo, Not(HasSubstr("Extrato detalhado")));
  EXPECT_THAT(fixo, Not(HasSubstr("vencid")));
  const std::string nada = Pagina("/ExtratoCliente", {{"CONTROLECLIENTE", "3"}});
  // The prefixes "Cheques p/" and "Receita" cover the singular and plural labels alike, so
  // customer 3, who has nothing, gets no list buttons at all.
  for (const char* botao : {"Extrato detalhado", "Cheques p/", "Contas recebidas", "Cheques depositados", "Receita"})
    EXPECT_THAT(nada, Not(HasSubstr(botao))) << botao;
  // With nothing owed, the totals are still printed, formatted as zero.
  EXPECT_THAT(nada, HasSubstr("R$ 0,00"));
  // An unknown id, an empty one and one that carries SQL text all give the not-found message
  // instead of some customer's statement.
  for (const char* chave : {"99", "", "1 or 1=1"})
    EXPECT_THAT(Pagina("/ExtratoCliente", {{"CONTROLECLIENTE", chave}}), HasSubstr("Cliente não localizado no banco de dados."))
        << chave;
}

// TIPO 1 lists the cheques still to deposit (TABCHQ1) and TIPO 2 the deposited ones (TABCHQ2);
// only the second list has a deposit-date column.
TEST_F(ExtratoClienteTest, ChequeListsByType) {
  const std::string depositar =
      Pagina("/ChequesCliente", {{"TIPO", "1"}, {"CONTROLECLIENTE", "1"}, {"NOMECLIENTE", "Ana <Lima>"}});
  EXPECT_THAT(depositar, HasSubstr("Cheques para depósito"));
  EXPECT_THAT(depositar, HasSubstr("Cliente: Ana &lt;Lima&gt;"));
  EXPECT_THAT(depositar, Not(HasSubstr("Data do depósito")));
  // Cheque 000102 is due 5 days ago and 000101 4 days ago, so ascending order by Depositar puts
  // 000102 first.
  EXPECT_LT(depositar.find("000102"), depositar.find("000101"));  // ordered by the deposit date
  EXPECT_THAT(depositar, HasSubstr("<B>Valor total: R$ 35,00"));

  // NOMECLIENTE is left out here, and the list still renders.
  const std::string depositados = Pagina("/ChequesCliente", {{"TIPO", "2"}, {"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(depositados, HasSubstr("Cheques depositados"));
  EXPECT_THAT(depositados, HasSubstr("Data do depósito"));
  EXPECT_THAT(depositados, HasSubstr("12/01/2024"));
  // The single deposited cheque of 42.5 is printed with a comma as the decimal separator.
  EXPECT_THAT(depositados, HasSubstr("<B>Valor total: R$ 42,50"));

  // A customer with no deposited cheques gets no header row, yet the total line is still written,
  // at zero.
  const std::string nenhum = Pagina("/ChequesCliente", {{"TIPO", "2"}, {"CONTROLECLIENTE", "3"}});
  EXPECT_THAT(nenhum, Not(HasSubstr("Nº do cheque")));
  EXPECT_THAT(nenhum, HasSubstr("<B>Valor total: R$ 0,00"));

  // An unknown TIPO gives a page that names the action and has no list total.
  const std::string invalido = Pagina("/ChequesCliente", {{"TIPO", "3"}, {"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(invalido, HasSubstr("actChequesClienteAction"));
  EXPECT_THAT(invalido, Not(HasSubstr("Valor total")));
}

// The statement pages run the same statements however many open instalments they value, and a customer's years of
// settled instalments and deposited cheques cost the statement a probe each, not a step per row.
TEST_F(ExtratoClienteTest, StatementsCostWhatTheyShowNotTheCustomersHistory) {
  // For each page, the first request stores the day's revalued debts; GravaInstrucoes is created
  // only after it, so only the second request is measured. The result is laid out as [statements,
  // steps] for the statement page, then the same for the detailed statement: four values.
  const auto mede = [&] {
    std::vector<long> medidas;
    for (const char* caminho : {"/ExtratoCliente", "/ExtratoDetalhadoCRV"}) {
      Pagina(caminho, {{"CONTROLECLIENTE", "1"}});  // what the first request of the day stores
      tarvex::test::GravaInstrucoes gravadas;
      Pagina(caminho, {{"CONTROLECLIENTE", "1"}});
      medidas.insert(medidas.end(), {gravadas.executadas, gravadas.passos});
    }
    return medidas;
  };
  const std::vector<long> antes = mede();
  // Adds 2000 settled receivables and 2000 deposited cheques for customer 1, ids 101 to 2100,
  // generated by a recursive CTE.
  tarvex::test::ExecutaSql(
      inst.Banco(),
      "insert into TABCR2(controle,lkcliente,valor) with recursive n(i) as (select 1 union all select i+1 from n "
      "where i<2000) select 100+i,1,10 from n;"
      "insert into TABCHQ2(Controle,LkCliente,Valor,NCheque,Depositar,Deposito) with recursive n(i) as (select 1 "
      "union all select i+1 from n where i<2000) select 100+i,1,10,'1','2024-01-10','2024-01-12' from n;");
  const std::vector<long> comHistorico = mede();
  // Adds 30 open instalments of 10, 3 days late with zero interest, and a payment of 2 recorded
  // today against each of them.
  tarvex::test::ExecutaSql(
      inst.Banco(),
      "insert into TABCR1(Controle,LkCliente,Valor,Divida,Vencimento,Juros,LkCr4) with recursive n(i) as (select 1 "
      "union all select i+1 from n where i<30) select 100+i,1,10,10,date('now','localtime','-3 days'),0,0 from n;"
      "insert into TABCR3(data,lkcr,valor) select date('now','localtime'),Controle,2 from TABCR1 where Controle>100;");
  const std::vector<long> comParcelas = mede();
  ASSERT_EQ(antes.size(), 4u);
  // Even indexes hold statement counts and must match exactly after each growth. Odd indexes hold
  // steps, which may grow by under 100 for 4000 history rows, far less than one per row. The steps
  // after adding instalments are not checked.
  for (std::size_t i = 0; i < antes.size(); i += 2) {
    EXPECT_EQ(comHistorico[i], antes[i]) << i;
    EXPECT_LT(comHistorico[i + 1] - antes[i + 1], 100) << i;
    EXPECT_EQ(comParcelas[i], antes[i]) << i;
  }
  // 160 as before, and 30 instalments of 10 less 2 paid, stored.
  EXPECT_THAT(Pagina("/ExtratoCliente", {{"CONTROLECLIENTE", "1"}}), HasSubstr("R$ 400,00"));
  // The revaluation stores the paid amount alongside the remaining debt on every one of the 30 new
  // rows.
  EXPECT_EQ(tarvex::test::ConsultaValor(inst.Banco(), "select count(*) from TABCR1 where Divida=8 and TotalPago=2"),
            "30");
}

// Every cheque of the customer goes out as it is written, the same page as one kept whole.
TEST_F(ExtratoClienteTest, ChequeListsAreSentAsTheyAreWritten) {
  // 5000 deposited cheques, numbered 000001 to 005000, with deposit dates rising by one day each,
  // so number order equals date order.
  tarvex::test::ExecutaSql(
      inst.Banco(),
      "insert into TABCHQ2(Controle,LkCliente,Valor,NCheque,Banco,Depositar,Deposito,LkEst3a) with recursive n(i) as "
      "(select 1 union all select i+1 from n where i<5000) select 100+i,1,10,printf('%06d',i),'Bradesco',"
      "date('2020-01-01','+'||i||' days'),date('2020-01-03','+'||i||' days'),i from n;");
  // One request is built and run twice: once through ExecutaEnviando and once whole, so the two
  // outputs can be compared.
  const tarvex::web::Request pedido = InstalacaoTeste::Requisicao(
      "/ChequesCliente", {{"VALIDADOR", token}, {"TIPO", "2"}, {"CONTROLECLIENTE", "1"}, {"NOMECLIENTE", "Ana"}});
  const InstalacaoTeste::Enviada enviada = inst.ExecutaEnviando(pedido);
  const std::string inteira = inst.Executa(pedido).content;
  // 5000 rows make a page over 1.5 MB, large enough that the streamed run's resto limit of 200,000
  // bytes is a small part of the page.
  ASSERT_GT(inteira.size(), 1'500'000u);
  // 42.50 from the fixture cheque plus 5000 × 10 = 50,042.50, printed with a dot for thousands and
  // a comma for decimals.
  EXPECT_THAT(inteira, HasSubstr("<B>Valor total: R$ 50.042,50"));
  EXPECT_LT(inteira.find(">000001<"), inteira.find(">005000<"));  // by the date to deposit
  EXPECT_TRUE(enviada.aoEscrever);
  EXPECT_LT(enviada.resto, 200'000u);
  // SemHoras is applied to both texts before they are compared; the streamed text must otherwise
  // equal the whole page.
  EXPECT_EQ(tarvex::test::SemHoras(enviada.texto), tarvex::test::SemHoras(inteira));
}

}  // namespace
