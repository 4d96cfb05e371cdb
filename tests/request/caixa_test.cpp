// Cash control: the amount due of an instalment, entries posted, altered and deleted with the boxes' balances,
// the recomputed balances, the listing and the right that gates the pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/TwMain.h"
#include "support/Instalacao.h"
#include "support/Modulo.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// --- The amount due ------------------------------------------------------------------------------------------

// 2024-03-01 is a Friday, so 2024-03-02 a Saturday and 2024-03-03 a Sunday.
struct CasoValor {
  // Label that SCOPED_TRACE prints, so a failing assertion names its case.
  const char* nome;
  // Spliced by Valoriza right after "values(1," and followed by ",0" for TotalPago, so it must
  // hold six SQL literals in this order, with the dates quoted.
  const char* colunas;  // Valor, Vencimento, Juros, CobRegMulta, Taxa, Divida
  // An ISO date that Valoriza parses with Date::FromIso and dereferences, so it must parse.
  const char* dataRef;
  // Passed as they are to ValorAtualizado as its two waiver flags: semJuros drops the interest,
  // and semTaxa takes the fee off, as the "fee waived" case shows (100 - 2.5 = 97.5).
  bool semJuros, semTaxa;
  // Compared with ToDecimalText of both the return and the stored Divida, so it is written without
  // trailing zeros: "103.3", not "103.3000".
  const char* esperado;  // the amount due, 4 decimals
};

// Drives the module's ValorAtualizado directly on one TABCR1 row whose Controle is always 1. Each
// test gets a fresh ModuloTeste because gtest builds the fixture anew for every test.
class ValorAtualizadoTest : public ::testing::Test {
 protected:
  // Values instalment 1 (with two partial payments when asked) on `dataRef`, storing through qryTmp3.
  Currency Valoriza(const CasoValor& caso, bool gravar = true) {
    // With colunas "100,'2024-03-01',0.33,0,0,100" this runs
    // values(1,100,'2024-03-01',0.33,0,0,100,0). Every call inserts Controle 1 again, so a loop
    // must empty TABCR1 between calls.
    Executa(std::string("insert into TABCR1(Controle,Valor,Vencimento,Juros,CobRegMulta,Taxa,Divida,TotalPago) "
                        "values(1,") +
            caso.colunas + ",0)");
    // ValorAtualizado reads the instalment from the open qryTmp, so the row must be opened here
    // after the insert.
    m->qryTmp.SetSQL("select * from tabcr1 where controle=1");
    m->qryTmp.Open();
    // When gravar is false, the update query is nullptr; WithoutAnUpdateQueryNothingIsStored
    // relies on that to show nothing is written.
    return m->ValorAtualizado(m->qryTmp, m->qryTmp2, gravar ? &m->qryTmp3 : nullptr, *Date::FromIso(caso.dataRef),
                              caso.semJuros, caso.semTaxa);
  }
  // The module holds the database's write lock, so the fixture works through its connection.
  void Executa(const std::string& sql) {
    // Each helper builds its own short-lived query on the module's connection, leaving qryTmp and
    // its siblings to Valoriza.
    db::Query q(m->Conexao, "qryTeste");
    q.SetSQL(sql);
    q.ExecSQL();
  }
  // Reads one column of row 1 as text. Decimals read this way use a comma ("0,33"), while
  // Currency's ToDecimalText gives "103.3".
  std::string Coluna(const std::string& coluna) {
    db::Query q(m->Conexao, "qryTeste");
    q.SetSQL("select " + coluna + " from TABCR1 where Controle=1");
    q.Open();
    return q.Fields(0).AsString();
  }
  // Read as Currency so it can be compared through ToDecimalText, in the same form as
  // ValorAtualizado's return.
  Currency Divida() {
    db::Query q(m->Conexao, "qryTeste");
    q.SetSQL("select Divida from TABCR1 where Controle=1");
    q.Open();
    return q.Fields(0).AsCurrency();
  }
  test::ModuloTeste m;
};

// At 0.33% a day on 100, each late day costs 0.33. Ten days after Friday 2024-03-01 give 103.30.
// Eight days after Saturday 2024-03-02 give 102.64. Seven days after Sunday 2024-03-03 give
// 102.31. A Saturday paid on Tuesday costs only one day (100.33). A Saturday or Sunday paid by
// Monday costs nothing. A 5 fine with no rate gives 105.
TEST_F(ValorAtualizadoTest, InterestCountsLateDaysWithTheWeekendMove) {
  const CasoValor casos[] = {
      {"friday, 10 days late", "100,'2024-03-01',0.33,0,0,100", "2024-03-11", false, false, "103.3"},
      {"saturday, paid tuesday", "100,'2024-03-02',0.33,0,0,100", "2024-03-05", false, false, "100.33"},
      {"saturday, 8 days later", "100,'2024-03-02',0.33,0,0,100", "2024-03-10", false, false, "102.64"},
      {"sunday, paid monday", "100,'2024-03-03',0.33,0,0,100", "2024-03-04", false, false, "100"},
      {"saturday, paid sunday", "100,'2024-03-02',0.33,0,0,100", "2024-03-03", false, false, "100"},
      {"sunday, 7 days later", "100,'2024-03-03',0.33,0,0,100", "2024-03-10", false, false, "102.31"},
      {"not yet due", "100,'2024-03-01',0.33,0,0,100", "2024-03-01", false, false, "100"},
      {"no interest rate", "100,'2024-01-01',0,0,0,100", "2024-03-01", false, false, "100"},
      // 100.01 x 0.125% = 0.1250125 a day, 0.1250 at 4 decimals; 100.385 rounds its half toward zero.
      {"rounding", "100.01,'2024-03-01',0.125,0,0,100", "2024-03-04", false, false, "100.38"},
      {"fine added", "100,'2024-03-01',0,5,0,100", "2024-03-11", false, false, "105"},
      {"interest waived", "100,'2024-03-01',0.33,0,0,100", "2024-03-11", true, false, "100"},
      {"fee waived", "100,'2024-03-01',0,0,2.5,100", "2024-03-01", false, true, "97.5"},
  };
  for (const CasoValor& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Valoriza always inserts Controle 1, so the previous case's row must go first.
    Executa("delete from TABCR1");
    // The return value and the Divida stored through qryTmp3 must agree for every case.
    EXPECT_EQ(Valoriza(caso).ToDecimalText(), caso.esperado);
    EXPECT_EQ(Divida().ToDecimalText(), caso.esperado);
  }
}

TEST_F(ValorAtualizadoTest, PartialPaymentsLowerTheAmountAndAreStored) {
  // Two payments on instalment 1, 30 + 20 = 50. The reference date 2024-02-10 is before the due
  // date, so no interest is added and 100 - 50 = 50 is due.
  Executa("insert into TABCR3(data,lkcr,valor) values('2024-02-01',1,30),('2024-02-02',1,20)");
  // The name and expected text stay empty because the result is checked on this line.
  EXPECT_EQ(Valoriza({"", "100,'2024-03-01',0,0,0,100", "2024-02-10", false, false, ""}).ToDecimalText(), "50");
  EXPECT_EQ(Coluna("Divida"), "50");
  EXPECT_EQ(Coluna("TotalPago"), "50");
}

TEST_F(ValorAtualizadoTest, WaiversAreStoredEvenWhenTheAmountDoesNotChange) {
  // Not late: waiving the interest changes nothing in the amount but is stored.
  EXPECT_EQ(Valoriza({"", "100,'2024-03-10',0.33,0,3,100", "2024-03-01", true, true, ""}).ToDecimalText(), "97");
  // Waiving zeroes the stored rate and sets DispJuros; the fee waiver zeroes Taxa, and the amount
  // is 100 - 3 = 97.
  EXPECT_EQ(Coluna("Juros"), "0");
  EXPECT_EQ(Coluna("DispJuros"), "1");
  EXPECT_EQ(Coluna("Taxa"), "0");
}

TEST_F(ValorAtualizadoTest, WithoutAnUpdateQueryNothingIsStored) {
  // Ten days late, but interest is waived, so 100 is returned; with gravar false, the row keeps
  // its rate 0,33 and DispJuros 0.
  EXPECT_EQ(Valoriza({"", "100,'2024-03-01',0.33,0,0,100", "2024-03-11", true, false, ""}, false).ToDecimalText(), "100");
  EXPECT_EQ(Coluna("Juros"), "0,33");
  EXPECT_EQ(Coluna("DispJuros"), "0");
}

// --- The cash pages ------------------------------------------------------------------------------------------

// ADMIN (level 3) and GERENTE (level 2) may alter; CAIXA is level 1; SEMDIR lacks the right.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContrCx) values(1,'ADMIN','123456',3,1),"
    "(2,'GERENTE','gggggg',2,1),(3,'CAIXA','cccccc',1,1),(4,'SEMDIR','ssssss',3,0);"
    "insert into TABCX2(Controle,Descricao,Operacao) values(1,'Vendas','C'),(2,'Despesas','D'),(3,'Ajuste','X');"
    "insert into TABCX3(Controle,Descricao,Saldo,Inativo) values(1,'Caixa loja',100,0),(2,'Banco',0,0),"
    "(3,'Antigo',50,1);"
    "insert into TABCX1(Controle,Data,Historico,Valor,Operacao,LkConta,LkCaixa,LkUser,DataLanc) values"
    "(1,date('now','localtime'),'Venda <balcão>',100,'C',1,1,1,date('now','localtime'));";

// Each test loads kDados into a fresh installation's database and talks to it through the page
// paths.
class CaixaTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  // Logs in with the user's password and puts the returned token first as VALIDADOR. Any name
  // other than the three listed takes SEMDIR's password.
  std::string Pagina(const std::string& caminho, const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "GERENTE" ? "gggggg"
                        : usuario == "CAIXA" ? "cccccc" : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa(caminho, campos).content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // Box balance as text; box 2 (Banco) starts at "0", which makes changes easy to read.
  std::string Saldo(int caixa) { return Valor("select Saldo from TABCX3 where Controle=" + std::to_string(caixa)); }
  // Today shifted by the given number of days, in the Brazilian form the pages' date fields take.
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }
  // Posts a new entry with GRAVAR=1 into box 2 by default. The notes carry surrounding spaces,
  // which are stored trimmed as "nota".
  std::string Lanca(const std::string& usuario, const std::string& data, const std::string& valor,
                    const std::string& conta, const std::string& caixa = "2") {
    return Pagina("/CaixaLanc", usuario,
                  {{"GRAVAR", "1"}, {"DATA", data}, {"HISTORICO", "Teste"}, {"VALOR", valor}, {"LKCX2", conta},
                   {"LKCX3", caixa}, {"OBS", "  nota  "}});
  }

  InstalacaoTeste inst;
};

// SEMDIR is level 3 but lacks MnContrCx, so the right, not the level, is what refuses. The write
// fields are sent too, to show that not even a post gets through.
TEST_F(CaixaTest, EveryPageNeedsTheCashRight) {
  for (const char* caminho : {"/Caixa", "/CaixaLanc", "/CaixaAlterarLanc", "/CaixaSaldo"}) {
    SCOPED_TRACE(caminho);
    EXPECT_THAT(Pagina(caminho, "SEMDIR", {{"GRAVAR", "1"}, {"DATA", Dias(0)}, {"VALOR", "5"}, {"LKCX2", "1"},
                                                  {"LKCX3", "2"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
  }
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "1");
  EXPECT_EQ(Saldo(2), "0");
}

// Account 2 (operation D) stores any typed value as negative and account 1 (C) as positive, while
// account 3 (X) keeps the typed sign. "1.500,00" reads as 1500 with a thousands dot, "12,34" as
// 12.34, and "10,005" is stored as 10 at two decimals.
TEST_F(CaixaTest, NewEntryTakesItsSignFromTheAccountAndMovesTheBalance) {
  struct Caso {
    const char* valor;
    const char* conta;
    const char* gravado;
  } casos[] = {{"50", "2", "-50"}, {"-50", "2", "-50"}, {"-50", "1", "50"}, {"12,34", "1", "12.34"}, {"-7", "3", "-7"},
               {"1.500,00", "1", "1500"}, {"10,005", "1", "10"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.valor) + " conta " + caso.conta);
    // Read before posting, so the balance of box 2 must move by exactly the stored value.
    const std::string antes = Saldo(2);
    EXPECT_THAT(Lanca("ADMIN", Dias(0), caso.valor, caso.conta), HasSubstr("O lançamento foi gravado."));
    EXPECT_EQ(Valor("select Valor from TABCX1 order by Controle desc limit 1"), caso.gravado);
    EXPECT_DOUBLE_EQ(std::stod(Saldo(2)) - std::stod(antes), std::stod(caso.gravado));
  }
  // Controle 2 is the first case's entry: a debit from account 2 by ADMIN (LkUser 1), notes
  // trimmed, and the posting date set to today.
  EXPECT_EQ(Valor("select Operacao||'|'||LkUser||'|'||OBS||'|'||(DataLanc=date('now','localtime')) from TABCX1 "
                  "where Controle=2"),
            "D|1|nota|1");
}

// caixa defaults to "2"; only the box cases override it. The "xx" date with value "0" shows that
// the value is refused before the date is looked at. "1.5" is refused as a value although
// "1.500,00" is accepted.
TEST_F(CaixaTest, NewEntryRefusalsWriteNothing) {
  struct Caso {
    const char* usuario;
    std::string data, valor, conta, mensagem, caixa = "2";
  } casos[] = {
      {"ADMIN", Dias(0), "10", "", "Entre no software ZUN para criar uma conta."},
      {"ADMIN", Dias(0), "10", "99", "Informe a conta"},
      {"ADMIN", Dias(0), "10", "1.5", "Informe a conta"},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", "abc"},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", "1.5"},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", "0"},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", ""},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", "999"},
      {"ADMIN", Dias(0), "10", "1", "Informe o caixa", "3"},  // inactive
      {"ADMIN", "31/02/2024", "10", "1", "Data inválida."},
      {"CAIXA", Dias(-1), "10", "1", "Seu nível de acesso não permite incluir um lançamento com data retroativa."},
      {"ADMIN", "xx", "0", "1", "Valor inválido."},
      {"ADMIN", Dias(0), "abc", "1", "Valor inválido."},
      {"ADMIN", Dias(0), "1.5", "1", "Valor inválido."},
      {"ADMIN", Dias(0), "0,005", "1", "Valor inválido."},  // nothing at the shop's two decimals
      {"GERENTE", Dias(-31), "10", "1",
       "Não é possível efetuar um lançamento no caixa com data anterior a " + Dias(-30)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.mensagem + " " + caso.conta + "/" + caso.caixa);
    const std::string pagina = Lanca(caso.usuario, caso.data, caso.valor, caso.conta, caso.caixa);
    // Refusals come back as a script alert carrying the message.
    EXPECT_THAT(pagina, testing::HasSubstr("alert(\"" + caso.mensagem + "\");"));
    EXPECT_THAT(pagina, testing::Not(testing::HasSubstr("O lançamento foi gravado.")));
  }
  // Box 3 is inactive and keeps its 50; no refusal touched any box or added an entry.
  EXPECT_EQ(Saldo(3), "50");
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "1");
  EXPECT_EQ(Saldo(2), "0");
  // The limit itself and future dates are accepted.
  EXPECT_THAT(Lanca("GERENTE", Dias(-30), "10", "1"), HasSubstr("O lançamento foi gravado."));
  EXPECT_THAT(Lanca("CAIXA", Dias(5), "10", "1"), HasSubstr("O lançamento foi gravado."));
  EXPECT_EQ(Saldo(2), "20");
}

// Without GRAVAR the page only shows its form: the posted box is preselected, the inactive
// "Antigo" is not offered, and "Informe o caixa" appears as the form's own check text.
TEST_F(CaixaTest, NewEntryFormOffersTheActiveBoxesWithThePostedOneSelected) {
  const std::string pagina = Pagina("/CaixaLanc", "ADMIN", {{"LKCX3", "2"}});
  EXPECT_THAT(pagina, HasSubstr("NAME=\"CAIXALANC\""));
  EXPECT_THAT(pagina, HasSubstr("<OPTION SELECTED VALUE=\"2\">Banco</option>"));
  EXPECT_THAT(pagina, Not(HasSubstr("Antigo")));
  EXPECT_THAT(pagina, HasSubstr("Informe o caixa"));
}

// Entry 1 was a 100 credit in box 1. Moved to box 2 as 80, it leaves box 1 at 100 - 100 = 0 and
// box 2 at 0 + 80 = 80. Box 3 keeps its 50 although LKCX3ANT names it.
TEST_F(CaixaTest, AlterationMovesTheStoredValueBetweenBoxes) {
  // The hidden old value and box are not trusted: the balances follow the stored entry.
  const std::string pagina =
      Pagina("/CaixaAlterarLanc", "GERENTE",
             {{"ACAO", "GRAVAR"}, {"CONTROLE", "1"}, {"DATA", Dias(0)}, {"HIST", "Mudou"}, {"NUMDOC", "9"},
              {"VALOR", "80"}, {"NEWLKCONTA", "1"}, {"NEWLKCAIXA", "2"}, {"VALORANT", "5"}, {"LKCX3ANT", "3"}});
  EXPECT_THAT(pagina, HasSubstr("O lançamento foi alterado."));
  EXPECT_EQ(Saldo(1), "0");
  EXPECT_EQ(Saldo(2), "80");
  EXPECT_EQ(Saldo(3), "50");
  EXPECT_EQ(Valor("select Valor||'|'||LkCaixa||'|'||Historico from TABCX1 where Controle=1"), "80|2|Mudou");

  // Same box, debit account: the difference goes in.
  Pagina("/CaixaAlterarLanc", "ADMIN",
         {{"ACAO", "GRAVAR"}, {"CONTROLE", "1"}, {"DATA", Dias(0)}, {"VALOR", "30"}, {"NEWLKCONTA", "2"},
          {"NEWLKCAIXA", "2"}});
  // Account 2 is a debit, so the 30 is stored as -30; box 2 loses its 80 and takes -30, going from
  // 80 to -30.
  EXPECT_EQ(Saldo(2), "-30");
  // An unknown key writes nothing and reports the failure.
  EXPECT_THAT(Pagina("/CaixaAlterarLanc", "ADMIN",
                            {{"ACAO", "GRAVAR"}, {"CONTROLE", "99"}, {"DATA", Dias(0)}, {"VALOR", "30"},
                             {"NEWLKCONTA", "2"}, {"NEWLKCAIXA", "2"}}), HasSubstr("ERRO - O lançamento não foi alterado."));
}

TEST_F(CaixaTest, AlterationRefusals) {
  // CAIXA is level 1 and may not alter; a value of 0 is refused with its own alert.
  EXPECT_THAT(Pagina("/CaixaAlterarLanc", "CAIXA", {{"CONTROLE", "1"}}), HasSubstr("Seu nível de acesso não permite alterar lançamentos."));
  EXPECT_THAT(Pagina("/CaixaAlterarLanc", "ADMIN", {{"ACAO", "GRAVAR"}, {"CONTROLE", "1"}, {"VALOR", "0"}}), HasSubstr("alert(\"Valor inválido!\");"));
  // The account and the box are rows of their tables.
  const std::pair<std::string, std::string> chaves[] = {{"NEWLKCONTA", "Informe a conta"},
                                                         {"NEWLKCAIXA", "Informe o caixa"}};
  // A non-number, zero, empty, 32768 (one past the 16-bit range), 2147483648 and -2147483649 (one
  // past each end of the 32-bit range). Each must get its field's alert for both the account and
  // the box.
  for (const std::string forjada : {"x", "0", "", "32768", "2147483648", "-2147483649"}) {
    for (const auto& [campo, mensagem] : chaves) {
      SCOPED_TRACE(campo + "=" + forjada);
      InstalacaoTeste::Campos campos = {{"ACAO", "GRAVAR"}, {"CONTROLE", "1"}, {"DATA", Dias(0)}, {"VALOR", "30"},
                                        {"NEWLKCONTA", "2"}, {"NEWLKCAIXA", "2"}};
      // Only the field under test is replaced; the rest of the set stays valid, so the refusal is
      // due to that field alone.
      for (auto& [nome, valor] : campos)
        if (nome == campo) valor = forjada;
      EXPECT_THAT(Pagina("/CaixaAlterarLanc", "ADMIN", campos), HasSubstr("alert(\"" + mensagem + "\");"));
    }
  }
  // After every refusal the entry and box 1 are as kDados left them.
  EXPECT_EQ(Valor("select Valor||'|'||LkConta||'|'||LkCaixa from TABCX1 where Controle=1"), "100|1|1");
  EXPECT_EQ(Saldo(1), "100");
  EXPECT_THAT(Pagina("/CaixaAlterarLanc", "ADMIN", {{"CONTROLE", "99"}}), HasSubstr("Registro não encontrado!"));
  // The edit form shows the history with its markup escaped and carries LkCaixa back as a hidden
  // field.
  const std::string form = Pagina("/CaixaAlterarLanc", "ADMIN", {{"CONTROLE", "1"}, {"LkCaixa", "1"}});
  EXPECT_THAT(form, HasSubstr("NAME=\"ALTLCCAIXA\""));
  EXPECT_THAT(form, HasSubstr("VALUE=\"Venda &lt;balcão&gt;\""));
  EXPECT_THAT(form, HasSubstr("name=\"LkCaixa\" value=\"1\""));
}

// Boxes 1 and 3 get a wrong 999, and a -40 entry is added straight to box 2 without touching its
// balance. The page sums the entries of each active box: box 1 gets 100 and box 2 gets -40, for a
// total of 100 - 40 = 60.
TEST_F(CaixaTest, BalancePageRecomputesTheActiveBoxes) {
  test::ExecutaSql(inst.Banco(), "update TABCX3 set Saldo=999 where Controle in (1,3);"
                                 "insert into TABCX1(Data,Valor,LkCaixa) values(date('now'),-40,2);");
  const std::string pagina = Pagina("/CaixaSaldo", "ADMIN");
  EXPECT_EQ(Saldo(1), "100");
  EXPECT_EQ(Saldo(2), "-40");
  EXPECT_EQ(Saldo(3), "999");  // inactive boxes are left alone
  EXPECT_THAT(pagina, HasSubstr("R$ 100,00"));
  EXPECT_THAT(pagina, HasSubstr("<B>R$ -40,00</B>"));
  EXPECT_THAT(pagina, HasSubstr("<B>TOTAL</B>"));
  EXPECT_THAT(pagina, HasSubstr("<B>R$ 60,00</B>"));
}

// With no fields the listing shows box 1 only, leaves out the box 2 entry and the 40-day-old one,
// and reports box 1's balance of 100.
TEST_F(CaixaTest, ListingOfOneBoxAndOfAllBoxes) {
  test::ExecutaSql(inst.Banco(), "insert into TABCX1(Data,Historico,Valor,LkConta,LkCaixa) values"
                                 "(date('now','localtime'),'Conta de luz',-30,2,2),"
                                 "(date('now','localtime','-40 days'),'Velho',5,1,1);");
  const std::string um = Pagina("/Caixa", "ADMIN");
  EXPECT_THAT(um, HasSubstr("Venda &lt;balcão&gt;"));
  EXPECT_THAT(um, Not(HasSubstr("Conta de luz")));
  EXPECT_THAT(um, Not(HasSubstr("Velho")));
  EXPECT_THAT(um, HasSubstr("Total de lançamentos: 1"));
  EXPECT_THAT(um, HasSubstr("Saldo total: R$ 100,00"));
  EXPECT_THAT(um, HasSubstr("NAME=\"APAGAR\""));

  // "T" lists every box. The total, 150 = 100 + 0 + 50, comes from the stored balances, so the raw
  // inserts above do not change it.
  const std::string todos = Pagina("/Caixa", "CAIXA", {{"LkCaixa", "T"}});
  EXPECT_THAT(todos, HasSubstr("<B>Caixa</B>"));
  EXPECT_THAT(todos, HasSubstr("Conta de luz"));
  EXPECT_THAT(todos, HasSubstr("Saldo total: R$ 150,00"));  // inactive boxes included
  EXPECT_THAT(todos, Not(HasSubstr("NAME=\"APAGAR\"")));         // level 1: no row actions

  // FILTRO "DV" lists the debits only: the 30 light bill appears and the credit sale does not.
  const std::string debitos = Pagina("/Caixa", "ADMIN", {{"LkCaixa", "T"}, {"FILTRO", "DV"}});
  EXPECT_THAT(debitos, HasSubstr("Controle de caixa - Visto dos débitos"));
  EXPECT_THAT(debitos, HasSubstr("R$ 30,00"));
  EXPECT_THAT(debitos, Not(HasSubstr("Venda &lt;balc")));
  // An order that is not one of the form's options falls back to the date.
  EXPECT_THAT(Pagina("/Caixa", "ADMIN", {{"CampoOrdem", "1;drop table tabcx1"}}), HasSubstr("Total de lançamentos: 1"));
}

// Items 1 to 64 plus the 100 sale make 65 entries and 64 × 65 / 2 + 100 = 2180. Ordered by
// history, "Item 01" to "Item 64" sort before "Venda", so page 1 holds items 1–30, page 2 holds
// 31–60, and page 3 holds 61–64 and the sale. The 65 entries need ceil(65 / 30) = 3 pages.
TEST_F(CaixaTest, ListingShowsThirtyEntriesToAPageWithTotalsOfThePeriod) {
  test::ExecutaSql(inst.Banco(), "with recursive n(i) as (select 1 union all select i+1 from n where i<64) "
                                 "insert into TABCX1(Data,Historico,Valor,LkConta,LkCaixa) "
                                 "select date('now','localtime'),printf('Item %02d',i),i,1,1 from n;");
  struct Caso {
    std::string pagina;
    std::vector<std::string> mostrados, ausentes;
  } casos[] = {
      {"", {"Item 01", "Item 30"}, {"Item 31", "Venda &lt;"}},
      {"2", {"Item 31", "Item 60"}, {"Item 30", "Item 61"}},
      {"3", {"Item 61", "Item 64", "Venda &lt;"}, {"Item 60"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pagina);
    // The whole period is never listed at once, not even when asked for.
    const std::string pagina = Pagina("/Caixa", "ADMIN", {{"CampoOrdem", "tabcx1.historico"},
                                                          {"PAGINA", caso.pagina}, {"NAOPAGINAR", "ON"}});
    for (const std::string& h : caso.mostrados) EXPECT_THAT(pagina, HasSubstr(h)) << h;
    for (const std::string& h : caso.ausentes) EXPECT_THAT(pagina, Not(HasSubstr(h))) << h;
    EXPECT_THAT(pagina, HasSubstr("Total de lançamentos: 65"));
    EXPECT_THAT(pagina, HasSubstr("Saldo no período: R$ 2.180,00"));
    // The page selector posts back to the listing and repeats the chosen order as a hidden field,
    // so every page keeps it.
    EXPECT_THAT(pagina, HasSubstr("<FORM METHOD=\"POST\" NAME=\"GOPAGE\" ACTION=\"/cgi-bin/tarvex/Caixa\">"));
    EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"CampoOrdem\" value=\"tabcx1.historico\">"));
    EXPECT_THAT(pagina, HasSubstr(">3</option>"));
  }
  // The order of posting pages by key; the debits' view counts and pages only the unchecked debits.
  EXPECT_THAT(Pagina("/Caixa", "ADMIN", {{"CampoOrdem", "inc"}}), HasSubstr("Venda &lt;balcão&gt;"));
  // Box 1 has no debits, so the debits' view counts 0 and offers no page selector.
  const std::string debitos = Pagina("/Caixa", "ADMIN", {{"FILTRO", "DV"}});
  EXPECT_THAT(debitos, HasSubstr("Total de lançamentos: 0"));
  EXPECT_THAT(debitos, Not(HasSubstr("GOPAGE")));
}

TEST_F(CaixaTest, DeletingFromTheListingTakesTheValueOutOfItsBox) {
  const std::string listagem = Pagina("/Caixa", "ADMIN");
  std::smatch form;
  // Non-greedy, so it stops at the first </FORM> after the delete form opens.
  ASSERT_TRUE(std::regex_search(listagem, form, std::regex("NAME=\"APAGAR\"[\\s\\S]*?</FORM>")));
  InstalacaoTeste::Campos campos;
  const std::string texto = form.str();
  const std::regex oculto("name=\"([^\"]+)\" value=\"([^\"]*)\"");
  for (std::sregex_iterator it(texto.begin(), texto.end(), oculto), fim; it != fim; ++it)
    if ((*it)[1] != "VALIDADOR") campos.emplace_back((*it)[1], (*it)[2]);
  // Posting the listing's own hidden fields deletes the entry; box 1 goes from 100 to 100 - 100 =
  // 0.
  EXPECT_THAT(Pagina("/ApagarRegistro", "ADMIN", campos), HasSubstr("O registro foi apagado."));
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Saldo(1), "0");
}

}  // namespace
