// Receivables: the statement of open instalments of a customer and of a sale (amounts due, optional columns,
// overdue totals, row buttons by right), its printed and e-mailed forms, and the settled receivables of a period.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "support/Instalacao.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN (level 3) has every receivables right; VENDA (level 1) none. Customer 1 owes sale 10 in three
// instalments, the first 30 days late with 1% a day; customer 2 owes only a fixed revenue's instalment.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,CrQuitar,CrImpBoleto,MnRecebidas) values"
    "(1,'ADMIN','123456',3,1,1,1),(2,'VENDA','vvvvvv',1,0,0,0);"
    "insert into TABCLI(Controle,Codigo,Nome,Email) values(1,'000123','Ana <Souza>','ana@example.com'),"
    "(2,'000124','Bruno','');"
    "insert into TABCR1(Controle,LkCliente,LkEst3a,NumDoc,Parcela,Origem,Valor,Divida,TotalPago,Vencimento,Juros,"
    "Local,LkBanco,LkCr4) values"
    "(1,1,10,'D1','01/03','Venda 10',100,100,0,date('now','localtime','-30 days'),1,'Loja',30,0),"
    "(2,1,10,'D2','02/03','Venda 10',100,100,0,date('now','localtime','+30 days'),1,'Loja',30,0),"
    "(3,1,10,'D3','03/03','Venda 10',100,100,0,date('now','localtime','+60 days'),1,'Loja',30,0),"
    "(4,2,null,'F1','01/01','Aluguel',80,80,0,date('now','localtime'),0,'Loja',30,5),"
    "(5,1,11,'E1','01/01','Venda 11',40,40,0,date('now','localtime','+5 days'),0,'Loja',30,0);"
    "insert into TABCR2(controle,lkcliente,lkest3a,numdoc,parcela,origem,valor,totalpago,vencimento,dataquita,obs)"
    " values(7,1,9,'P7','01/02','Venda 9',50,50,date('now','localtime','-20 days'),"
    "date('now','localtime','-15 days'),'em dia'),"
    "(8,1,9,'P8','02/02','Venda 9',50,60,date('now','localtime','-20 days'),date('now','localtime','-14 days'),"
    "'<atraso>'),"
    "(9,1,8,'P9','01/01','Venda 8',70,70,date('now','localtime','-90 days'),date('now','localtime','-60 days'),'');";

// Each test gets its own InstalacaoTeste, which SetUp fills from kDados before the test body runs.
class ReceberTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  // The fields are taken by value so the VALIDADOR of a fresh login can be put at their front. The
  // password is chosen by the user's name, so only ADMIN and VENDA can log in through this helper.
  std::string Pagina(const std::string& caminho, InstalacaoTeste::Campos campos, const std::string& usuario = "ADMIN") {
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, usuario == "ADMIN" ? "123456" : "vvvvvv")});
    return inst.Executa(caminho, campos).content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // Gives today moved by the given number of days, in the Brazilian date form the period fields
  // expect. For example, Dias(-30) is thirty days ago.
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }

  InstalacaoTeste inst;
};

// Instalment 1 is 30 days late at 1% a day, so 100 plus 30 × 1 gives 130. The totals with interest
// are 130 + 100 + 100 + 40 = 370, and without interest 100 × 3 + 40 = 340. Only the 130 is
// overdue.
TEST_F(ReceberTest, CustomerStatementShowsAmountsDueAndStoresThem) {
  const std::string pagina = Pagina("/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}});
  for (const char* texto : {"Detalhamento da dívida", "Cliente: Ana &lt;Souza&gt;", "Código do cliente: 000123",
                            "<B>Parcela</B>", "<B>Dívida</B>", "<B>Local de pagamento</B>", "R$ 130,00",
                            "Total com juros: R$ 370,00", "Total sem juros: R$ 340,00",
                            "<B>Total vencido com juros: R$ 130,00</B>", "/QuitarCR", "/Boleto", "/Contasr",
                            "Enviar por e-mail", "ana@example.com", "Imprimir"})
    EXPECT_THAT(pagina, HasSubstr(texto)) << texto;
  // The rent instalment belongs to customer 2, so it does not show in customer 1's statement.
  EXPECT_THAT(pagina, Not(HasSubstr("Aluguel")));
  // Building the statement also writes the computed amount back into Divida.
  EXPECT_EQ(Valor("select Divida from TABCR1 where Controle=1"), "130");
}

// Each case names a sale, an ACAO value, and texts the page must and must not contain.
TEST_F(ReceberTest, SaleStatementAndItsVariants) {
  struct Caso {
    std::string venda, acao;
    std::vector<std::string> tem, naoTem;
  };
  const Caso casos[] = {
      {"10", "", {"Parcelamento da venda", "<B>Parcela</B>", "/QuitarCR"}, {"Enviar por e-mail", "Cliente:"}},
      {"10", "IMPBOLETO", {"Imprimir boletos - Pedido 10", "/Boleto"}, {"/QuitarCR"}},
      // One instalment "01/01" without interest: no "Parcela" nor "Dívida" column, "Total: " only.
      {"11", "", {"Total: R$ 40,00"}, {"<B>Parcela</B>", "<B>Dívida</B>", "Total com juros"}},
  };
  for (const auto& c : casos) {
    const std::string pagina = Pagina("/ExtratoDetalhadoCRV", {{"LKEST3A", c.venda}, {"ACAO", c.acao}});
    for (const auto& t : c.tem) EXPECT_THAT(pagina, HasSubstr(t)) << c.venda << c.acao << ": " << t;
    for (const auto& t : c.naoTem) EXPECT_THAT(pagina, Not(HasSubstr(t))) << c.venda << c.acao << ": " << t;
  }
}

// Customer 2 has only the fixed-revenue row (LkCr4 5), and sale 99 does not exist. The non-numeric
// key gets the same error instead of reaching other rows.
TEST_F(ReceberTest, NoOpenInstalmentsIsReported) {
  for (const auto& campos : std::vector<InstalacaoTeste::Campos>{
           {{"CONTROLECLIENTE", "2"}}, {{"LKEST3A", "99"}}, {{"CONTROLECLIENTE", "1 or 1=1"}}})
    EXPECT_THAT(Pagina("/ExtratoDetalhadoCRV", campos), HasSubstr("Ocorreu um erro na consulta da dívida do cliente, tente novamente."));
}

// VENDA is level 1 with CrQuitar, CrImpBoleto and MnRecebidas all 0. The statement still opens,
// but without the row buttons.
TEST_F(ReceberTest, RowButtonsFollowRightsAndLevel) {
  const std::string pagina = Pagina("/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}}, "VENDA");
  EXPECT_THAT(pagina, HasSubstr("Detalhamento da dívida"));
  for (const char* acao : {"/QuitarCR", "/Boleto", "/Contasr"}) EXPECT_THAT(pagina, Not(HasSubstr(acao))) << acao;
}

TEST_F(ReceberTest, PrintedStatementIsBareAndPrintsItself) {
  // The printed form includes the contents of this file from the program folder.
  test::WriteFile(inst.Programa() / "ExtratoDetalhadoCRImpresso.htm", "<I>Pague no PIX da loja</I>");
  const std::string pagina = Pagina("/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}, {"ACAO", "IMPRIMIR"}});
  for (const char* texto : {"Loja Teste", "Constam em nosso sistema os seguintes pagamentos pendentes:", "Nº doc",
                            "<I>Pague no PIX da loja</I>", "window.print()", "Código do cliente: 000123"})
    EXPECT_THAT(pagina, HasSubstr(texto)) << texto;
  for (const char* texto : {"Local de pagamento", "/QuitarCR", "Enviar por e-mail", "Detalhamento da dívida"})
    EXPECT_THAT(pagina, Not(HasSubstr(texto))) << texto;
  // The customer's heading closes the printed page.
  EXPECT_GT(pagina.find("Código do cliente"), pagina.find("Pague no PIX"));
}

// Without an EMAIL field the statement is not sent, and the page asks for the address.
TEST_F(ReceberTest, StatementIsEMailedToTheCustomer) {
  EXPECT_THAT(Pagina("/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}, {"ACAO", "ENVIAREMAIL"}}), HasSubstr("Não foi informado o e-mail para envio."));

  // Without an SMTP account the window says so, on the page and in an alert, and stays open.
  const std::string semConta = Pagina(
      "/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}, {"ACAO", "ENVIAREMAIL"}, {"EMAIL", "ana@example.com"}});
  // TABZUNINI has no Email settings yet, so sending fails before any connection is made.
  const std::string naoConfigurado = "o sistema não está configurado corretamente";
  EXPECT_THAT(semConta, HasSubstr("<B>Não foi possível enviar o e-mail porque " + naoConfigurado));
  EXPECT_THAT(semConta, HasSubstr("alert(\"Não foi possível enviar o e-mail porque " + naoConfigurado));
  EXPECT_THAT(semConta, Not(HasSubstr("window.close()")));

  test::TempDir caixa;
  // Starts a local SMTP server script that requires a login and stores each message it receives
  // under the mailbox folder.
  test::Processo servidor({test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                           caixa.Path().string(), "--usuario", "conta@example.com", "--senha", "s3nha"});
  // The server's first output line gives the port it listens on, and that port goes into the
  // settings below.
  const std::string porta = servidor.LeLinha(15);
  // These settings point the mail at the local server with the login it requires, and turn SSL
  // off.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
                   "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
                   "('Email','LoginServer','conta@example.com'),('Email','RequerSSL','0'),"
                   "('Email','PortaSMTP','" + porta + "')");
  // Spaces around the address do not stop the e-mail from being sent.
  const std::string resposta = Pagina(
      "/ExtratoDetalhadoCRV", {{"CONTROLECLIENTE", "1"}, {"ACAO", "ENVIAREMAIL"}, {"EMAIL", " ana@example.com "}});
  EXPECT_THAT(resposta, HasSubstr("O e-mail foi enviado com sucesso."));
  EXPECT_THAT(resposta, HasSubstr("window.close()"));

  // Each message received becomes one entry in the mailbox folder, so exactly one entry proves a
  // single send.
  std::vector<std::filesystem::path> mensagens;
  for (const auto& entrada : std::filesystem::directory_iterator(caixa.Path())) mensagens.push_back(entrada.path());
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_THAT(test::ReadFile(mensagens[0] / "cabecalhos.txt"), HasSubstr("Subject: Loja Teste - Extrato do cliente 000123"));
  EXPECT_THAT(test::ReadFile(mensagens[0] / "envelope.txt"), HasSubstr("ana@example.com"));
  // The e-mailed body keeps the statement and the sender's name but has none of the buttons or
  // window scripts.
  const std::string corpo = test::ReadFile(mensagens[0] / "html.html");
  for (const char* texto : {"<meta charset=\"UTF-8\">", "Estamos enviando as informações solicitadas.", "Local de pagamento",
                            "Cliente: Ana &lt;Souza&gt;", "Enviado por: ADMIN", "Total com juros: R$ 370,00"})
    EXPECT_THAT(corpo, HasSubstr(texto)) << texto;
  for (const char* texto : {"/QuitarCR", "Remessa", "Enviar por e-mail", "window.close()"})
    EXPECT_THAT(corpo, Not(HasSubstr(texto))) << texto;
}

// The period runs from 30 to 14 days ago. P7 was paid 15 days ago and P8 14 days ago, so the last
// day counts. P9, paid 60 days ago, is left out. The total is their TotalPago, 50 + 60 = 110.
TEST_F(ReceberTest, PaidReceivablesOfAPeriod) {
  const std::string pagina = Pagina("/ContasRecebidas",
                                    {{"CONTROLECLIENTE", "1"}, {"DATAINICIAL", Dias(-30)}, {"DATAFINAL", Dias(-14)}});
  for (const char* texto : {"Cliente: Ana &lt;Souza&gt;", "P7", "P8", "&lt;atraso&gt;",
                            "Total recebido no período: R$ 110,00"})
    EXPECT_THAT(pagina, HasSubstr(texto)) << texto;
  EXPECT_THAT(pagina, Not(HasSubstr("P9")));
  // No row here has CobRegMulta set, so the fine column is not shown.
  EXPECT_THAT(pagina, Not(HasSubstr("<B>Multa</B>")));
  // Paid on the fifth day after the due date stays normal, on the sixth it is red.
  EXPECT_THAT(pagina, Not(HasSubstr("<FONT COLOR=\"RED\"><B>P7")));
  // P7 was due 20 days ago and paid 15 days ago, 5 days late. P8 was paid 14 days ago, 6 days
  // late, and is the one drawn in red.
  EXPECT_THAT(pagina, HasSubstr("<FONT COLOR=\"RED\"><B>P8"));

  EXPECT_THAT(Pagina("/ContasRecebidas",
                            {{"CONTROLECLIENTE", "1"}, {"DATAINICIAL", Dias(-5)}, {"DATAFINAL", Dias(0)}}), HasSubstr("Este cliente não tem contas recebidas neste período."));
  // Without a period the page shows the date form. The check accepts the attribute name in either
  // case.
  const std::string formulario = Pagina("/ContasRecebidas", {{"CONTROLECLIENTE", "1"}});
  EXPECT_TRUE(Contem(formulario, "NAME=\"DATAINICIAL\"") || Contem(formulario, "name=\"DATAINICIAL\""));
  // VENDA has MnRecebidas 0, so the page is refused even with a full period.
  EXPECT_THAT(Pagina("/ContasRecebidas", {{"CONTROLECLIENTE", "1"}, {"DATAINICIAL", Dias(-30)},
                                                 {"DATAFINAL", Dias(0)}}, "VENDA"), HasSubstr("Você não pode acessar esta opção do sistema."));
}

// A long list of settled receivables is read a page at a time; the total covers every page.
TEST_F(ReceberTest, PaidReceivablesArePagedWithTheTotalOfAll) {
  // Rows Q100 to Q134 belong to customer 2 and were paid 0, 1 or 2 days ago by i % 3, each with
  // TotalPago 10.01. All of them fall in the period from two days ago to today.
  std::string sql = "insert into TABCR2(controle,lkcliente,numdoc,valor,totalpago,vencimento,dataquita) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "(" + std::to_string(100 + i) + ",2,'Q" + std::to_string(100 + i) +
           "',10,10.01,date('now','localtime','-3 days'),date('now','localtime','-" + std::to_string(i % 3) + " days'))";
  test::ExecutaSql(inst.Banco(), sql);
  auto pagina = [&](const char* numero) {
    return Pagina("/ContasRecebidas", {{"CONTROLECLIENTE", "2"}, {"DATAINICIAL", Dias(-2)}, {"DATAFINAL", Dias(0)},
                                      {"PAGINA", numero}});
  };
  // Counts the rows by their document number, since every one here begins with "Q1".
  auto linhas = [](const std::string& p) {
    int n = 0;
    for (auto pos = p.find(">Q1"); pos != std::string::npos; pos = p.find(">Q1", pos + 1)) ++n;
    return n;
  };
  const std::string primeira = pagina("1"), segunda = pagina("2");
  // The 35 rows split into 30 on the first page and 5 on the second.
  EXPECT_EQ(linhas(primeira), 30);
  EXPECT_EQ(linhas(segunda), 5);
  for (const std::string& p : {primeira, segunda}) {
    // The total is 35 × 10.01 = 350.35 on both pages, so it is computed over every row and not
    // just the page shown.
    EXPECT_THAT(p, HasSubstr("Total recebido no período: R$ 350,35"));
    EXPECT_THAT(p, HasSubstr("NAME=\"GOPAGE\""));
  }
  // Newest payment first.
  EXPECT_LT(primeira.find(">Q100<"), primeira.find(">Q101<"));
}

}  // namespace

namespace {

// Every settlement of the period unpaged goes out as it is written, newest first, the same page as one kept whole:
// "Multa" for the one fine of the oldest row, which is read last, and the total of every row.
TEST_F(ReceberTest, PaidReceivablesUnpagedAreSentAsTheyAreWritten) {
  // Rows Q1001 to Q4000 were paid i / 10 days ago, from today back to 300 days ago. Only the last,
  // oldest row has CobRegMulta 2. With all 3000 rows in the period, the total is 3000 × 10.01 =
  // 30,030.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABCR2(controle,lkcliente,numdoc,valor,totalpago,CobRegMulta,vencimento,dataquita,obs) "
                   "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
                   "select 1000+i,2,'Q'||(1000+i),10,10.01,case when i=3000 then 2 else 0 end,"
                   "date('now','localtime','-400 days'),date('now','localtime','-'||(i/10)||' days'),"
                   "'Pago no caixa da loja, conferido pelo gerente' from n");
  // The same request runs twice: once recording what was sent while the page was written, and once
  // keeping the whole page.
  const web::Request pedido = InstalacaoTeste::Requisicao(
      "/ContasRecebidas", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"CONTROLECLIENTE", "2"},
                           {"DATAINICIAL", Dias(-300)}, {"DATAFINAL", Dias(0)}, {"NAOPAGINAR", "ON"}});
  const InstalacaoTeste::Enviada enviada = inst.ExecutaEnviando(pedido);
  const std::string inteira = inst.Executa(pedido).content;
  ASSERT_GT(inteira.size(), 2'000'000u);
  // The fine column appears even though its only value is on the last row read, so the column is
  // decided after all rows are seen.
  EXPECT_THAT(inteira, HasSubstr("<B>Multa</B>"));
  EXPECT_THAT(inteira, HasSubstr("Total recebido no período: R$ 30.030,00"));
  EXPECT_LT(inteira.find(">Q1001<"), inteira.find(">Q4000<"));
  EXPECT_THAT(inteira, Not(HasSubstr("GOPAGE")));

  // The page must go out while it is being written. What is left at the end stays under 200,000
  // bytes, a tenth of the page, and no Content-Length header is sent.
  EXPECT_TRUE(enviada.aoEscrever);
  EXPECT_LT(enviada.resto, 200'000u);
  EXPECT_THAT(enviada.cabecalhos, Not(HasSubstr("Content-Length")));
  // Both texts pass through test::SemHoras before they are compared, so the streamed output must
  // equal the whole page up to what that helper removes.
  EXPECT_EQ(test::SemHoras(enviada.texto), test::SemHoras(inteira));
}

}  // namespace
