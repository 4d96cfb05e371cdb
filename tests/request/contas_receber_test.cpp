// Receivables list: the period and document searches, paging, and the alteration with its level rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "db/Query.h"
#include "finance/Financeiro.h"
#include "platform/DateTime.h"
#include "support/Instalacao.h"
#include "support/Modulo.h"
#include "support/Processo.h"

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN level 3 with every right; CAIXA level 1 with the list only; SEMDIR without the list.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContasr,CrQuitar,CrImpBoleto) values"
    "(1,'ADMIN','123456',3,1,1,1),(2,'CAIXA','cccccc',1,1,0,0),(3,'SEMDIR','ssssss',3,0,1,1);"
    "insert into TABCR1(Controle,Devedor,Valor,Divida,TotalPago,Vencimento,Origem,NumDoc,Parcela,Juros,LkBanco,CobDataRem)"
    " values(1,'Maria <A>',100,100,0,date('now','localtime'),'Venda 10','000123','01/01',0,1,null),"
    "(2,'José',50,30,20,date('now','localtime','+1 days'),'Venda 11','A-123','01/01',0,0,null),"
    "(3,'Ana',70,70,0,date('now','localtime','+2 days'),'Venda 12','1234','01/01',0,0,date('now'));"
    "insert into TABCR3(data,lkcr,valor) values(date('now'),2,20);"
    "insert into TABCR2(controle,numdoc,origem,valor,totalpago,vencimento,dataquita) values"
    "(9,'9123','Venda 9',30,30,'2024-01-01','2024-01-03');";

class ContasReceberTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& usuario, InstalacaoTeste::Campos campos) {
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "CAIXA" ? "cccccc" : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/Contasr", campos).content;
  }
  std::string Altera(const std::string& usuario, const std::string& conta, int dias, const std::string& valor = "100",
                     const std::string& origem = "Nova origem") {
    return Pagina(usuario, {{"ACAO", "ALTERARDADOS"}, {"CONTROLECR1", conta}, {"ORIGEM", origem}, {"VALOR", valor},
                            {"VENCIMENTO", Dias(dias)}});
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }

  InstalacaoTeste inst;
};

TEST_F(ContasReceberTest, ListsByPeriodOrDocumentEnding) {
  EXPECT_THAT(Pagina("SEMDIR", {{"NUMDOC", "123"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(Pagina("ADMIN", {}), HasSubstr("Pesquisar nº do documento:"));

  const std::string doc = Pagina("ADMIN", {{"NUMDOC", "123"}});
  EXPECT_THAT(doc, HasSubstr("000123"));
  EXPECT_THAT(doc, HasSubstr("A-123"));
  EXPECT_THAT(doc, Not(HasSubstr(">1234<")));
  EXPECT_THAT(doc, HasSubstr("Maria &lt;A&gt;"));
  EXPECT_THAT(doc, HasSubstr("Contas recebidas com este número de documento:"));
  EXPECT_THAT(doc, HasSubstr("9123"));
  EXPECT_THAT(doc, HasSubstr("Total: R$ 130,00"));  // 100 + (50 - 20)
  EXPECT_THAT(doc, HasSubstr("/QuitarCR"));
  EXPECT_THAT(doc, HasSubstr("IMPBOLETO"));
  EXPECT_THAT(doc, HasSubstr("Alterar dados"));

  const std::string caixa = Pagina("CAIXA", {{"DATAINICIAL", Dias(0)}, {"DATAFINAL", Dias(1)}});
  EXPECT_THAT(caixa, HasSubstr("José"));
  EXPECT_THAT(caixa, Not(HasSubstr("Ana")));
  EXPECT_THAT(caixa, Not(HasSubstr("/QuitarCR")));
  EXPECT_THAT(caixa, Not(HasSubstr("Alterar dados")));

  EXPECT_THAT(Pagina("ADMIN", {{"NUMDOC", "777"}}), HasSubstr("Nº de documento não localizado em contas a receber e contas recebidas."));
  EXPECT_THAT(Pagina("ADMIN", {{"DATAINICIAL", Dias(-30)}, {"DATAFINAL", Dias(-20)}}), HasSubstr("Não existem contas a receber com vencimento neste período."));
}

TEST_F(ContasReceberTest, LongListsArePaged) {
  std::string sql = "insert into TABCR1(Devedor,Valor,Divida,Vencimento,NumDoc) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "('Cliente" + std::to_string(i) + "',10,10,date('now','localtime','-1 days'),'X')";
  test::ExecutaSql(inst.Banco(), sql);
  const InstalacaoTeste::Campos periodo{{"DATAINICIAL", Dias(-1)}, {"DATAFINAL", Dias(-1)}};
  const std::string primeira = Pagina("ADMIN", periodo);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGE\""));
  EXPECT_THAT(primeira, HasSubstr("Total: R$ 350,00"));  // totals cover every page
  auto linhas = [](const std::string& p) {
    int n = 0;
    for (auto pos = p.find(">Cliente"); pos != std::string::npos; pos = p.find(">Cliente", pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(linhas(primeira), 30);
  auto segunda = periodo;
  segunda.push_back({"PAGINA", "2"});
  EXPECT_EQ(linhas(Pagina("ADMIN", segunda)), 5);
  auto todas = periodo;
  todas.push_back({"NAOPAGINAR", "1"});
  EXPECT_EQ(linhas(Pagina("ADMIN", todas)), 35);
}

// Instalments of customers "Cliente<i>" due `dias` days from today, 10 each; the rows of `multas` with a fine of 2.
std::string Parcelas(int primeira, int quantas, int dias, const std::vector<int>& multas = {}) {
  std::string sql = "insert into TABCR1(Devedor,Valor,Divida,Vencimento,NumDoc,CobRegMulta) values";
  for (int i = primeira; i < primeira + quantas; ++i) {
    const bool multa = std::find(multas.begin(), multas.end(), i) != multas.end();
    sql += std::string(i > primeira ? "," : "") + "('Cliente" + std::to_string(i) + "',10,10,date('now','localtime','" +
           std::to_string(dias) + " days'),'X'," + (multa ? "2" : "0") + ")";
  }
  return sql;
}

// An unpaged listing goes out as it is written: its headers and the blocks of its lines leave before the last row is
// read, the same page as one kept whole, with the optional columns a later row fills; what is left is its end.
TEST_F(ContasReceberTest, AnUnpagedListingIsSentAsItIsWritten) {
  test::ExecutaSql(inst.Banco(), Parcelas(0, 3000, -1, {0}));
  test::ExecutaSql(inst.Banco(), "update TABCR1 set Divida=0 where Devedor='Cliente1500'");
  const web::Request pedido = InstalacaoTeste::Requisicao(
      "/Contasr", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"DATAINICIAL", Dias(-1)}, {"DATAFINAL", Dias(-1)},
                   {"NAOPAGINAR", "ON"}});
  const InstalacaoTeste::Enviada enviada = inst.ExecutaEnviando(pedido);
  const std::string inteira = inst.Executa(pedido).content;
  ASSERT_GT(inteira.size(), 4'000'000u);
  EXPECT_THAT(inteira, HasSubstr("<B>Multa</B>"));
  EXPECT_THAT(inteira, HasSubstr("Total com juros: </B>R$ 30.002,00"));
  EXPECT_EQ(Valor("select group_concat(Divida, '|') from TABCR1 where Devedor in ('Cliente0', 'Cliente1500')"),
            "12|10");  // stored after the lines

  EXPECT_TRUE(enviada.aoEscrever);
  EXPECT_LT(enviada.resto, 200'000u);
  EXPECT_THAT(enviada.cabecalhos, HasSubstr("Status: 200 OK"));
  EXPECT_THAT(enviada.cabecalhos, HasSubstr("Cache-Control: private, no-cache"));
  EXPECT_THAT(enviada.cabecalhos, Not(HasSubstr("Content-Length")));
  EXPECT_EQ(test::SemHoras(enviada.texto), test::SemHoras(inteira));
}

// An error met once the listing began to go out ends what was sent with its text, under the status already sent: a
// due date that is no date ("yyyy-mm-da", after yesterday and before the rows of ten days ahead) fails its line.
TEST_F(ContasReceberTest, AnErrorAfterTheListingWentOutEndsItWithTheErrorText) {
  if (!test::DriverOdbcTeste().empty()) GTEST_SKIP() << "the SQLite ODBC driver reads that due date as a date";
  test::ExecutaSql(inst.Banco(), Parcelas(0, 2000, 10));
  test::ExecutaSql(inst.Banco(), Parcelas(2000, 10, -1));
  test::ExecutaSql(inst.Banco(),
                   "update TABCR1 set Vencimento=substr(Vencimento, 1, 9)||'a' where Devedor='Cliente2005'");
  const InstalacaoTeste::Enviada enviada = inst.ExecutaEnviando(
      InstalacaoTeste::Requisicao("/Contasr", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"DATAINICIAL", Dias(-1)},
                                               {"DATAFINAL", Dias(10)}, {"NAOPAGINAR", "ON"}}));
  EXPECT_TRUE(enviada.aoEscrever);
  const std::size_t erro = enviada.texto.find("Mensagem de erro:");
  ASSERT_NE(erro, std::string::npos);
  EXPECT_LT(enviada.texto.find(">Cliente1999<"), erro);
  EXPECT_THAT(enviada.texto, Not(HasSubstr(">Cliente2004<")));
  EXPECT_THAT(enviada.texto, Not(HasSubstr("Total:")));
  EXPECT_THAT(enviada.texto.substr(erro), HasSubstr("</BODY></HTML>"));
}

TEST_F(ContasReceberTest, AlterationKeepsItsLevelRules) {
  // A supervisor changes origin and value; the amount due drops the partial payments.
  EXPECT_THAT(Altera("ADMIN", "2", 3, "80"), HasSubstr("Os dados foram gravados."));
  EXPECT_EQ(Valor("select Origem||'|'||Valor||'|'||Divida from TABCR1 where Controle=2"), "Nova origem|80|60");
  EXPECT_THAT(Valor("select Obs from TABCR1 where Controle=2"), HasSubstr("ADMIN: Alterada a data de vencimento. Vencimento original: " + Dias(1)));
  // Only the origin: no line in the notes.
  Altera("ADMIN", "1", 0, "100", "Outra");
  EXPECT_EQ(Valor("select coalesce(Obs,'')||'|'||Origem from TABCR1 where Controle=1"), "|Outra");

  // A level-1 user moves the due date only, and by 90 days at most.
  EXPECT_THAT(Altera("CAIXA", "1", 90, "5", "Forjada"), HasSubstr("Os dados foram gravados."));
  EXPECT_EQ(Valor("select Origem||'|'||Valor from TABCR1 where Controle=1"), "Outra|100");
  EXPECT_THAT(Altera("CAIXA", "1", 181), HasSubstr("Seu nível de acesso não permite alterar a data de vencimento com uma diferença superior a 90 dias."));
  EXPECT_THAT(Altera("ADMIN", "1", 0, "0"), HasSubstr("Valor inválido!"));
  EXPECT_THAT(Altera("ADMIN", "3", 0), HasSubstr("foi gerado boleto com cobrança registrada."));
  EXPECT_EQ(Valor("select Origem from TABCR1 where Controle=3"), "Venda 12");
  EXPECT_THAT(Pagina("SEMDIR", {{"ACAO", "ALTERARDADOS"}, {"CONTROLECR1", "1"}, {"VENCIMENTO", Dias(0)},
                                       {"VALOR", "1"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
}

TEST_F(ContasReceberTest, PagedTotalsWithInterestAreTheDatabases) {
  // 35 instalments of 10,00 ten days late at 1% a day: 11,00 due each.
  std::string sql = "insert into TABCR1(Devedor,Valor,Divida,TotalPago,Juros,Vencimento,NumDoc) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "('Juros" + std::to_string(i) + "',10,10,0,1,date('now','localtime','-10 days'),'J')";
  test::ExecutaSql(inst.Banco(), sql);
  const InstalacaoTeste::Campos pesquisas[] = {{{"DATAINICIAL", Dias(-10)}, {"DATAFINAL", Dias(-10)}}, {{"NUMDOC", "J"}}};
  for (const auto& pesquisa : pesquisas) {
    for (const char* pagina : {"1", "2"}) {
      auto campos = pesquisa;
      campos.push_back({"PAGINA", pagina});
      const std::string lista = Pagina("ADMIN", campos);
      EXPECT_THAT(lista, HasSubstr("Total com juros: </B>R$ 385,00"));
      EXPECT_THAT(lista, HasSubstr("Total sem juros: R$ 350,00"));
      EXPECT_THAT(lista, HasSubstr("<OPTION VALUE=\"2\""));
    }
  }
  const std::string todas = Pagina("ADMIN", {{"DATAINICIAL", Dias(-10)}, {"DATAFINAL", Dias(-10)}, {"NAOPAGINAR", "1"}});
  EXPECT_THAT(todas, HasSubstr("Total com juros: </B>R$ 385,00"));
  // Only the rows shown were valued and stored.
  EXPECT_EQ(Valor("select count(*) from TABCR1 where NumDoc='J' and Divida=11"), "35");
}

// The "Dívida" column follows the amounts due of today: an instalment whose stored amount is still its value
// until this first valuation shows it, paged or not; one without interest does not.
TEST_F(ContasReceberTest, TheDebtColumnIsDecidedAfterValuing) {
  test::ExecutaSql(inst.Banco(), "insert into TABCR1(Devedor,Valor,Divida,TotalPago,Juros,Vencimento,NumDoc) values"
                                 "('Com juros',10,10,0,1,date('now','localtime','-10 days'),'D'),"
                                 "('Sem juros',10,10,0,0,date('now','localtime','-20 days'),'E')");
  const struct {
    int dias;
    bool todas, divida;
  } casos[] = {{-10, false, true}, {-10, true, true}, {-20, false, false}, {-20, true, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.dias) + (caso.todas ? " unpaged" : " paged"));
    test::ExecutaSql(inst.Banco(), "update TABCR1 set Divida=Valor");
    InstalacaoTeste::Campos campos{{"DATAINICIAL", Dias(caso.dias)}, {"DATAFINAL", Dias(caso.dias)}};
    if (caso.todas) campos.push_back({"NAOPAGINAR", "ON"});
    const std::string lista = Pagina("ADMIN", campos);
    EXPECT_EQ(Contem(lista, "<B>Dívida</B>"), caso.divida);
    EXPECT_EQ(Contem(lista, "<FONT COLOR=\"RED\">R$ 11,00</FONT>"), caso.divida);  // the row's amount due
  }
}

namespace {

// Set while a listing runs: the database a writer tries when the listing's rows have been read, and what it got.
std::string bancoDoEscritor;
int escritaDuranteListagem = -1;

void EscreveQuandoLidas(std::string_view sql, std::size_t) {
  if (escritaDuranteListagem != -1 || sql.find("parte_devido") == std::string_view::npos) return;
  sqlite3* outro = nullptr;
  sqlite3_open(bancoDoEscritor.c_str(), &outro);
  escritaDuranteListagem = sqlite3_exec(outro, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(outro);
}

}  // namespace

// The day's first listing reads and values its rows holding no lock: a writer (a sale being recorded) that comes
// when its rows have been read gets the write lock at once, and the listing then stores its amounts due.
TEST_F(ContasReceberTest, TheFirstListingOfTheDayHoldsNoLockWhileItValues) {
  test::ExecutaSql(inst.Banco(), "update TABCR1 set Juros=1, Vencimento=date('now','localtime','-10 days')");
  const std::string token = inst.Entra("ADMIN", "123456");
  bancoDoEscritor = inst.Banco().string();
  escritaDuranteListagem = -1;
  db::SetResultObserver(&EscreveQuandoLidas);
  const std::string lista = inst.Executa("/Contasr", {{"VALIDADOR", token}, {"DATAINICIAL", Dias(-10)},
                                                      {"DATAFINAL", Dias(-10)}, {"NAOPAGINAR", "ON"}}).content;
  db::SetResultObserver(nullptr);
  EXPECT_EQ(escritaDuranteListagem, SQLITE_OK);
  EXPECT_THAT(lista, HasSubstr("Total com juros: </B>R$ 222,00"));
  EXPECT_EQ(Valor("select group_concat(Divida, ' ') from (select Divida from TABCR1 order by Controle)"), "110 35 77");
}

// The settled instalments of a document search have a page selector of their own; an optional column follows
// every settled row, not only the page's, and each selector keeps the other list's page.
TEST_F(ContasReceberTest, SettledInstalmentsOfADocumentSearchArePaged) {
  std::string sql = "insert into TABCR2(controle,numdoc,origem,valor,totalpago,vencimento,dataquita,parcela) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "(" + std::to_string(100 + i) + ",'R" + std::to_string(100 + i) +
           "55','Quitada" + std::to_string(i) + "',10,10,'2024-02-" + (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
           "','2024-03-01','" + (i == 0 ? "02/03" : "01/01") + "')";
  test::ExecutaSql(inst.Banco(), sql);
  auto linhas = [](const std::string& p) {
    int n = 0;
    for (auto pos = p.find(">Quitada"); pos != std::string::npos; pos = p.find(">Quitada", pos + 1)) ++n;
    return n;
  };
  const std::string primeira = Pagina("ADMIN", {{"NUMDOC", "55"}, {"PAGINA", "1"}});
  EXPECT_EQ(linhas(primeira), 30);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGEREC\""));
  EXPECT_THAT(primeira, HasSubstr("NAME=\"PAGINAREC\" onchange=\"desabilitar(document.GOPAGEREC);"));
  EXPECT_THAT(primeira, HasSubstr("<B>Parcela</B>"));  // the row with 02/03 is on the second page
  EXPECT_THAT(primeira, Not(HasSubstr(">02/03<")));
  const std::string segunda = Pagina("ADMIN", {{"NUMDOC", "55"}, {"PAGINAREC", "2"}});
  EXPECT_EQ(linhas(segunda), 5);
  EXPECT_THAT(segunda, HasSubstr(">02/03<"));
  for (const char* alem : {"99", "2147483648", "4294967295"})  // past the end: the last page
    EXPECT_EQ(linhas(Pagina("ADMIN", {{"NUMDOC", "55"}, {"PAGINAREC", alem}})), 5) << alem;
  EXPECT_EQ(linhas(Pagina("ADMIN", {{"NUMDOC", "55"}, {"PAGINAREC", "-3"}})), 30);
}

TEST_F(ContasReceberTest, SettledPartShowsStatusAfterTheNotFoundText) {
  test::ExecutaSql(inst.Banco(),
                   "insert into TABCR2(controle,numdoc,origem,valor,totalpago,vencimento,dataquita,CobDataRem,CobStatus)"
                   " values(10,'X777','Venda 7',30,30,'2024-01-01','2024-01-02','2023-12-20',48),"
                   "(11,'Y777','Venda 8',30,30,'2024-01-01','2024-01-02',null,null);");
  const std::string pagina = Pagina("ADMIN", {{"NUMDOC", "777"}});
  const auto texto = pagina.find("Nº de documento não localizado em contas a receber</B>");
  const auto tabela = pagina.find("Contas recebidas com este número de documento:");
  ASSERT_NE(texto, std::string::npos) << pagina;
  EXPECT_LT(texto, tabela) << pagina;
  EXPECT_THAT(pagina, HasSubstr("<B>Status</B>"));
  EXPECT_THAT(pagina, HasSubstr("Liquidado (48)"));
  EXPECT_THAT(pagina, Not(HasSubstr("e contas recebidas.")));
}

// The list and the statement mark the same instalments overdue: by the weekday of the due date.
TEST_F(ContasReceberTest, ListAndStatementAgreeOnOverdueRows) {
  std::string sql = "insert into TABCLI(Controle,Codigo,Nome) values(5,'5','Cliente');"
                    "insert into TABCR1(LkCliente,Devedor,Valor,Divida,Vencimento,NumDoc) values";
  for (int dias = 1; dias <= 8; ++dias)
    sql += std::string(dias > 1 ? "," : "") + "(5,'Cliente',10,10,date('now','localtime','-" + std::to_string(dias) +
           " days'),'V" + std::to_string(dias) + "')";
  test::ExecutaSql(inst.Banco(), sql);
  const std::string lista = Pagina("ADMIN", {{"DATAINICIAL", Dias(-8)}, {"DATAFINAL", Dias(-1)}});
  const std::string extrato = [&] {
    return inst.Executa("/ExtratoDetalhadoCRV", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"CONTROLECLIENTE", "5"}})
        .content;
  }();
  for (int dias = 1; dias <= 8; ++dias) {
    const Date vencimento = Date::Today().AddDays(-dias);
    const bool vencida = financeiro::Vencida(vencimento, Date::Today());
    const std::string doc = "V" + std::to_string(dias);
    EXPECT_EQ(lista.find("<FONT COLOR=\"RED\">" + doc + "<") != std::string::npos, vencida) << doc;
    EXPECT_EQ(extrato.find("COLOR=\"RED\">" + doc + "<") != std::string::npos, vencida) << doc;
  }
}

TEST(Vencida, GraceFollowsTheWeekdayOfTheDueDate) {
  struct Caso {
    Date vencimento, hoje;
    bool vencida;
  } casos[] = {
      {{2024, 3, 1}, {2024, 3, 2}, false},  // Friday, a day later
      {{2024, 3, 1}, {2024, 3, 3}, true},
      {{2024, 3, 2}, {2024, 3, 4}, false},  // Saturday, seen on Monday
      {{2024, 3, 2}, {2024, 3, 5}, true},   // and on Tuesday
      {{2024, 3, 3}, {2024, 3, 6}, false},  // Sunday, three days later
      {{2024, 3, 3}, {2024, 3, 7}, true},
  };
  for (const auto& c : casos)
    EXPECT_EQ(financeiro::Vencida(c.vencimento, c.hoje), c.vencida) << c.vencimento.ToIso() << " " << c.hoje.ToIso();
}

// The database's amount due of each row equals the valuation of the row, every day around weekend due dates:
// interest with the weekend move, the daily interest rounded half to even, the cents rounded with an exact half
// toward zero, the fine and the partial payments.
TEST(ValorDevido, DatabaseAmountMatchesTheValuationOfEachRow) {
  test::ModuloTeste m(test::kNavegadorDesktop, {},
                      "insert into TABCR1(Controle,Valor,Juros,Vencimento,CobRegMulta) values"
                      "(1,100,0.33,'2024-03-01',null),(2,100,0.33,'2024-03-02',null),(3,100,0.33,'2024-03-03',0),"
                      "(4,100,0,'2024-02-20',null),(5,33.33,0.15,'2024-03-02',2.5),(6,0.05,0.5,'2024-02-28',null),"
                      "(7,0.03,0.5,'2024-02-28',null),(8,100.005,0.1,'2024-03-04',null),(9,100,1,'2024-03-01',null),"
                      "(10,-10,1,'2024-02-20',null),(11,80,2,'2024-03-09 00:00:00',1.25),(12,50,null,'2024-02-01',null);"
                      "insert into TABCR3(data,lkcr,valor) values('2024-03-01',9,30),('2024-03-02',9,20.004),"
                      "('2024-03-01',11,0.005);");
  db::Query linhas(m->Conexao, "qryLinhas"), aux(m->Conexao, "qryAux");
  for (int dia = 1; dia <= 12; ++dia) {
    const Date ref{2024, 3, dia};
    linhas.SetSQL("select TABCR1.*,");
    linhas.AddSQL(financeiro::SQLValorDevido(linhas, ref) + " as devido from TABCR1 order by Controle");
    for (linhas.Open(); !linhas.Eof(); linhas.Next())
      EXPECT_EQ(m->ValorAtualizado(linhas, aux, nullptr, ref, false, false).Units(),
                linhas.FieldByName("devido").AsInt64())
          << "row " << linhas.FieldByName("Controle").AsString() << " on " << ref.ToIso();
  }
  // The worked examples: due on a Friday, valued 10 days later; due on a Saturday, valued on Tuesday and 8 days later.
  struct Exemplo {
    int conta;
    Date ref;
    std::int64_t devido;
  } exemplos[] = {{1, {2024, 3, 11}, 1033000}, {2, {2024, 3, 5}, 1003300}, {2, {2024, 3, 10}, 1026400}};
  for (const auto& e : exemplos) {
    linhas.SetSQL("select * from TABCR1 where Controle=:pConta");
    linhas.Param("pConta", std::int64_t{e.conta});
    linhas.Open();
    EXPECT_EQ(m->ValorAtualizado(linhas, aux, nullptr, e.ref, false, false).Units(), e.devido) << e.conta;
  }
}

}  // namespace

namespace {

// The stored amounts due and partial payments of TABCR1 into `tabela` (made anew), or back from it.
void GuardaDividas(db::Conexao& conexao, const std::string& tabela) {
  db::Query q(conexao, "qryGuarda");
  for (const std::string& sql : {"drop table if exists " + tabela,
                                "create table " + tabela + "(Controle integer primary key, Divida, TotalPago)",
                                "insert into " + tabela + " select Controle, Divida, TotalPago from TABCR1"}) {
    q.SetSQL(sql);
    q.ExecSQL();
  }
}
void RestauraDividas(db::Conexao& conexao, const std::string& tabela) {
  db::Query q(conexao, "qryRestaura");
  q.SetSQL("update TABCR1 set Divida=(select Divida from " + tabela + " g where g.Controle=TABCR1.Controle), "
           "TotalPago=(select TotalPago from " + tabela + " g where g.Controle=TABCR1.Controle)");
  q.ExecSQL();
}

}  // namespace

// Every open instalment of a generated database (with rates, fines, partial payments and stale stored amounts of
// every kind added), valued day after day for a week: the amount due the database computes and what the one
// statement stores are, to the ten-thousandth, what the row-by-row valuation (ValorAtualizado, the reference)
// shows and stores.
TEST(ValorDevido, OneStatementStoresWhatTheRowByRowValuationStores) {
  test::ModuloTeste m;
  m->TransacaoRequisicao.Commit();  // the generator writes the file meanwhile
  const std::string gerador = std::string(test::kPython) + " '" + std::string(TARVEX_SOURCE_DIR) +
                              "/tools/gerar_escala.py' '" + m.Inst().Banco().string() +
                              "' --clientes 300 --produtos 50 --receber 4000 --recebidas 100 --pedidos 300 "
                              "--orcamentos 10 --atendimentos 10 --cheques 10 --pagar 10 > /dev/null";
  ASSERT_EQ(std::system(gerador.c_str()), 0);
  test::ExecutaSql(m.Inst().Banco(),
                   "update TABCR1 set Juros=(Controle%5)*0.07, CobRegMulta=case when Controle%4=0 then 2.5 end,"
                   " Divida=case Controle%3 when 0 then null when 1 then Valor+0.01 else Divida end;"
                   "insert into TABCR3(data,lkcr,valor) select date('now'),Controle,round(Valor*0.3,3)+0.005"
                   " from TABCR1 where Controle%7=0;"
                   "insert into TABCR3(data,lkcr,valor) select date('now'),Controle,Valor+1 from TABCR1"
                   " where Controle%11=0;");
  ASSERT_GE(std::stoi(test::ConsultaValor(m.Inst().Banco(), "select count(*) from TABCR1")), 4000);
  GuardaDividas(m->Conexao, "Referencia");
  GuardaDividas(m->Conexao, "Nova");
  db::Query linhas(m->Conexao, "qryLinhas"), aux(m->Conexao, "qryAux"), gravar(m->Conexao, "qryGravar");
  for (int dia = 0; dia < 7; ++dia) {
    const Date ref = Date::Today().AddDays(dia);
    SCOPED_TRACE(ref.ToIso());
    RestauraDividas(m->Conexao, "Referencia");
    linhas.SetSQL("select TABCR1.*,");
    linhas.AddSQL(financeiro::SQLValorDevido(linhas, ref) + " as devido from TABCR1 order by Controle");
    int diferentes = 0;
    for (linhas.Open(); !linhas.Eof(); linhas.Next())
      diferentes += m->ValorAtualizado(linhas, aux, &gravar, ref, false, false).Units() !=
                    linhas.FieldByName("devido").AsInt64();
    EXPECT_EQ(diferentes, 0) << "amounts due the database computes otherwise";
    GuardaDividas(m->Conexao, "Referencia");

    RestauraDividas(m->Conexao, "Nova");
    financeiro::AtualizaDividas(gravar, ref, [](db::Query&) { return std::string("1=1"); });
    GuardaDividas(m->Conexao, "Nova");
    EXPECT_EQ(test::ConsultaValor(m.Inst().Banco(),
                                  "select count(*) from Referencia r join Nova n on n.Controle=r.Controle "
                                  "where r.Divida is not n.Divida or r.TotalPago is not n.TotalPago"),
              "0");
  }
}
