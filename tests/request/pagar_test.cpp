// Payables and fixed expenses and revenues: listing, payment with its cash entry and balance, new payables,
// the alteration of a fixed expense reaching its future payables, the recreation of fixed revenues and the
// rights that gate the pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "support/ChavesForjadas.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN is level 3, CAIXA level 1, both with the payables right; SEMDIR is level 3 without it.
// Payables: 1 of a supplier due today, 2 of the fixed expense due today, 3 of it due in 40 days, 4 with a
// long creditor due tomorrow.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContasp) values(1,'ADMIN','123456',3,1),"
    "(2,'CAIXA','cccccc',1,1),(3,'SEMDIR','ssssss',3,0);"
    "insert into TABFOR(Controle,Empresa) values(1,'Papelaria <Sol>');"
    "insert into TABCX2(Controle,Descricao,Operacao) values(2,'Despesas','D');"
    "insert into TABCX3(Controle,Descricao,Saldo,Inativo) values(1,'Caixa loja',100,0),(2,'Antigo',0,1);"
    "insert into TABCP3(Controle,Credor,Valor,Dia,Origem,LkConta,LkCaixa) values(1,'Companhia de luz',80,10,'Luz',2,1);"
    "insert into TABCP1(Controle,Entrada,Vencimento,Credor,Origem,Valor,NumDoc,LkFornec,TagFor,LkConta,LkCaixa,LkCP3)"
    " values(1,date('now','localtime','-5 days'),date('now','localtime'),null,'Papel',50,'NF10',1,1,2,1,0),"
    "(2,date('now','localtime'),date('now','localtime'),'Companhia de luz','Luz',80,null,0,0,2,1,1),"
    "(3,date('now','localtime'),date('now','localtime','+40 days'),'Companhia de luz','Luz',80,null,0,0,2,1,1),"
    "(4,date('now','localtime'),date('now','localtime','+1 days'),"
    "'Distribuidora de Materiais de Construção Ltda','Cimento',20,null,0,0,2,1,0);";

// gtest builds a new PagarTest for each test, so each test gets its own inst, and SetUp fills its
// database with kDados before the body runs.
class PagarTest : public ::testing::Test {
 protected:
  // Rows that a test adds itself are inserted after this runs, so their keys are chosen to avoid
  // the payables 1 to 4 and the other keys loaded here.
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  // Logs usuario in and puts the returned VALIDADOR token first among the fields; campos is taken
  // by value, so the caller's list is left untouched.
  std::string Pagina(const std::string& caminho, const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    // Only ADMIN and CAIXA are matched; any other name gets SEMDIR's password.
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "CAIXA" ? "cccccc" : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    // Only the response body is kept, so tests match text in the HTML.
    return inst.Executa(caminho, campos).content;
  }
  // Returns SQLite's text rendering of a single value, which is why amounts compare as "45.5" or
  // "54.5" and not in the page's "45,50" form.
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // Form fields take the day/month/year form used by the refused "31/02/2024" case, while Iso
  // gives the form stored in the tables, so Dias feeds requests and Iso feeds database checks.
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }
  static std::string Iso(int dias) { return Date::Today().AddDays(dias).ToIso(); }
  // Pays as ADMIN, dated today, from box 1 ('Caixa loja', balance 100) by default, with a listing
  // period from yesterday to tomorrow.
  std::string Paga(const std::string& conta, const std::string& valor, const std::string& caixa = "1",
                   const std::string& obs = "") {
    return Pagina("/Contasp", "ADMIN",
                  {{"QUITAR", conta}, {"DATAPG", Dias(0)}, {"VALOR", valor}, {"LKCX3", caixa}, {"OBS", obs},
                   {"DATAINICIAL", Dias(-1)}, {"DATAFINAL", Dias(1)}});
  }

  InstalacaoTeste inst;
};

// SEMDIR has level 3 but MnContasp 0, so every refusal here comes from the payables right and not
// from the level.
TEST_F(PagarTest, PagesNeedThePayablesRight) {
  // The first set only lists; the second also tries to pay payable 1.
  const InstalacaoTeste::Campos campos[] = {
      {{"DATAINICIAL", Dias(-1)}, {"DATAFINAL", Dias(1)}},
      {{"QUITAR", "1"}, {"DATAPG", Dias(0)}, {"VALOR", "50"}, {"LKCX3", "1"}},
  };
  for (const auto& c : campos)
    EXPECT_THAT(Pagina("/Contasp", "SEMDIR", c), HasSubstr("Você não pode acessar esta opção do sistema."));
  // GRAVAR asks the inclusion page to save a payable, and SEMDIR is refused before anything is
  // written.
  EXPECT_THAT(Pagina("/ContaspInc", "SEMDIR", {{"GRAVAR", "1"}, {"VENCIMENTO", Dias(0)}, {"VALOR", "5"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
  // The fixed-expense page needs the right whatever NOME says.
  for (const char* nome : {"CPFIXAS", "OUTRO"})
    EXPECT_THAT(Pagina("/Fixas", "SEMDIR", {{"NOME", nome}, {"ACAO", "GRAVAR"}, {"CONTROLE", "1"},
                                                   {"VALOR", "1"}, {"DIA", "5"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
  // Nothing was written by any refused request: still four payables, no cash entry, and the fixed
  // expense still at 80.
  EXPECT_EQ(Valor("select count(*) from TABCP1"), "4");
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select Valor from TABCP3"), "80");
}

// The period from today to tomorrow takes payables 1 and 2 (today) and 4 (tomorrow) but not 3 (+40
// days), so 3 entries totalling 50 + 80 + 20 = 150.
TEST_F(PagarTest, ListingShowsThePeriodWithItsActions) {
  const std::string pagina = Pagina("/Contasp", "ADMIN", {{"DATAINICIAL", Dias(0)}, {"DATAFINAL", Dias(1)}});
  // The name comes from TABFOR through LkFornec because payable 1's Credor is null, and its angle
  // brackets are escaped.
  EXPECT_THAT(pagina, HasSubstr("Papelaria &lt;Sol&gt;"));  // the supplier's name stands for the creditor
  EXPECT_THAT(pagina, HasSubstr("Distribuidora de Materiais"));
  EXPECT_THAT(pagina, HasSubstr("Nº de lançamentos: 3"));
  EXPECT_THAT(pagina, HasSubstr("Valor total: R$ 150,00"));
  // Payable 2 has LkCP3 = 1, so it is shown as "Fixa" in place of a delete button.
  EXPECT_THAT(pagina, HasSubstr(">Fixa</FONT>"));  // a fixed expense's payable is not deleted from here
  EXPECT_THAT(pagina, HasSubstr("NAME=\"APAGAR\""));
  EXPECT_THAT(pagina, HasSubstr("Deseja realmente apagar esta conta a pagar ?"));

  // CAIXA, at level 1, gets the pay button but not the delete button that ADMIN gets.
  const std::string caixa = Pagina("/Contasp", "CAIXA", {{"DATAINICIAL", Dias(0)}, {"DATAFINAL", Dias(1)}});
  EXPECT_THAT(caixa, HasSubstr("NAME=\"QUITARCP\""));
  EXPECT_THAT(caixa, Not(HasSubstr("NAME=\"APAGAR\"")));

  // No payable falls due between 20 and 10 days ago, so the message repeats both dates.
  EXPECT_THAT(Pagina("/Contasp", "ADMIN", {{"DATAINICIAL", Dias(-20)}, {"DATAFINAL", Dias(-10)}}), HasSubstr("Não existem contas a pagar com vencimento entre " + Dias(-20) + " e " + Dias(-10) + "."));
  // Without a period, the page still offers the new-payable button and the fixed-expense list.
  const std::string periodo = Pagina("/Contasp", "ADMIN");
  EXPECT_THAT(periodo, HasSubstr("NAME=\"INCCP\""));
  EXPECT_THAT(periodo, HasSubstr("name=\"NOME\" value=\"CPFIXAS\""));
}

TEST_F(PagarTest, PaymentPostsTheDebitAndMovesThePayableToThePaidOnes) {
  // QUITAR alone, without DATAPG or VALOR, shows the payment form, filled with the payable's value
  // and its box.
  const std::string form = Pagina("/Contasp", "ADMIN", {{"QUITAR", "1"}});
  EXPECT_THAT(form, HasSubstr("Forneça os dados para quitar a conta:"));
  EXPECT_THAT(form, HasSubstr("VALUE=\"50,00\""));
  EXPECT_THAT(form, HasSubstr("<OPTION SELECTED VALUE=\"1\">Caixa loja</option>"));
  // Box 2 is inactive (Inativo = 1) and is not offered.
  EXPECT_THAT(form, Not(HasSubstr("Antigo")));

  // The amount paid may differ from the amount owed, and the notes are sent padded with spaces.
  EXPECT_THAT(Paga("1", "45,50", "1", "  pago no balcão  "), HasSubstr("A conta foi quitada."));
  // The entry's history joins Origem and the supplier's name, the value is negative with operation
  // D, the account and box come from the payable, LkUser is ADMIN's key 1, and the notes are
  // trimmed.
  EXPECT_EQ(Valor("select Historico||'|'||Valor||'|'||Operacao||'|'||LkConta||'|'||LkCaixa||'|'||LkUser||'|'||"
                  "LkTabFor||'|'||OBS||'|'||(DataLanc=date('now','localtime')) from TABCX1"),
            "Papel - Papelaria <Sol>|-45.5|D|2|1|1|1|pago no balcão|1");
  // 100 - 45.5 = 54.5.
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "54.5");
  // The paid row keeps key 1, the value owed (50) apart from the value paid (45.5), links the cash
  // entry through lkcx1 = 1, and shows "-" for a payable whose creditor was null.
  EXPECT_EQ(Valor("select controle||'|'||valor||'|'||valorpago||'|'||numdoc||'|'||credor||'|'||lkcx1||'|'||obs||'|'||"
                  "(datapg=date('now','localtime')) from TABCP2"),
            "1|50|45.5|NF10|-|1|pago no balcão|1");
  // The copied dates are dates, without a time part.
  EXPECT_EQ(Valor("select length(entrada)||'|'||length(vencimento) from TABCP2"), "10|10");
  // The payable leaves TABCP1, so paying it again is refused and no second cash entry is written.
  EXPECT_EQ(Valor("select count(*) from TABCP1 where Controle=1"), "0");
  EXPECT_THAT(Paga("1", "45,50"), HasSubstr("Esta conta não pode ser quitada"));
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "1");
}

// A payable another request removed between the reading and the removal (the trigger skips the delete, as if
// it were already gone) is refused with nothing written.
TEST_F(PagarTest, PayableRemovedMeanwhileIsRefusedWithNothingWritten) {
  // raise(ignore) makes the delete affect no row, so the payment has to notice that nothing was
  // removed before it writes the entry or the balance.
  test::ExecutaSql(inst.Banco(), "create trigger cp1_some before delete on TABCP1 begin select raise(ignore); end;");
  EXPECT_THAT(Paga("1", "50"), HasSubstr("Esta conta não pode ser quitada, outro usuário pode ter apagado"));
  // No paid row, no cash entry, and an unchanged balance.
  EXPECT_EQ(Valor("select count(*) from TABCP2"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "100");
}

// Keys 1 and 7 are already taken, and the paid row gets 8, one past the highest key, and not the
// gap at 2.
TEST_F(PagarTest, PaidRowTakesTheNextFreeKeyWhenItsOwnIsUsed) {
  test::ExecutaSql(inst.Banco(), "insert into TABCP2(controle,valor) values(1,1),(7,1)");
  Paga("1", "50");
  EXPECT_EQ(Valor("select valorpago from TABCP2 where controle=8"), "50");
}

// Payable 4 has a long creditor, so the history holds only its origin, and the creditor heads the
// notes, with a blank line before the notes given.
TEST_F(PagarTest, LongCreditorMovesIntoTheEntrysNotes) {
  Paga("4", "20", "1", "obs");
  EXPECT_EQ(Valor("select Historico from TABCX1"), "Cimento");
  EXPECT_EQ(Valor("select OBS from TABCX1"), "Credor: Distribuidora de Materiais de Construção Ltda\r\n\r\nobs");
}

// Every refusal leaves the tables and the balance as they were.
TEST_F(PagarTest, PaymentWithoutBoxOrWithBadValuesWritesNothing) {
  // Box 2 exists but is inactive.
  EXPECT_THAT(Paga("4", "20", "2"), HasSubstr("alert(\"Caixa inválido.\");"));   // an inactive box
  EXPECT_THAT(Paga("4", "0", "1"), HasSubstr("alert(\"Valor inválido.\");"));
  // A value that is not a number gets a page message rather than the alert that zero gets.
  EXPECT_THAT(Paga("4", "abc", "1"), HasSubstr("Valor inválido. Nada foi gravado."));
  // A payment's cash entry names a box.
  for (const char* caixa : {"", "0"}) EXPECT_THAT(Paga("4", "20", caixa), HasSubstr("alert(\"Caixa inválido.\");"));
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCP2"), "0");
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "100");
}

// Payable 5 also belongs to fixed expense 1 and is due today, like payable 2.
TEST_F(PagarTest, PayingAFixedExpenseUpdatesItsLaterPayablesAndTheExpense) {
  test::ExecutaSql(inst.Banco(), "insert into TABCP1(Controle,Vencimento,Origem,Valor,LkCP3) "
                                 "values(5,date('now','localtime'),'Luz',80,1)");
  // Paying the fixed expense's payable with a new amount (95 instead of 80) updates the expense
  // and its later payables.
  EXPECT_THAT(Paga("2", "95"), HasSubstr("A conta foi quitada e o valor da despesa fixa foi atualizado."));
  // Payable 3, due in 40 days, takes the new value.
  EXPECT_EQ(Valor("select Valor from TABCP1 where Controle=3"), "95");
  EXPECT_EQ(Valor("select Valor from TABCP1 where Controle=5"), "80");  // due today: unchanged
  EXPECT_EQ(Valor("select Valor||'|'||(Atualizado=date('now','localtime')) from TABCP3"), "95|1");
  // For this payment the paid row's value owed is also 95, not the 80 it had.
  EXPECT_EQ(Valor("select valor||'|'||valorpago from TABCP2 where controle=2"), "95|95");
  // 100 - 95 = 5.
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "5");
}

// Each refusal is checked on its own, and the count afterwards shows that none of them saved a
// payable.
TEST_F(PagarTest, NewPayableChecksAndRecordsIt) {
  struct Caso {
    std::string vencimento, valor, mensagem;
  } recusas[] = {
      {"31/02/2024", "10", "Data de vencimento inválida."},
      {"xx", "abc", "Valor inválido."},
      {Dias(0), "0", "Valor inválido."},
      {Dias(0), "-3", "Valor inválido."},
      {Dias(-31), "10", "Não é possível incluir contas a pagar com vencimento anterior a " + Dias(-30)},
  };
  // Saves as CAIXA with supplier 1, account 2 and box 1, varying only the due date, the value and
  // the supplier.
  auto inclui = [&](const std::string& vencimento, const std::string& valor, const std::string& fornecedor) {
    return Pagina("/ContaspInc", "CAIXA",
                  {{"GRAVAR", "1"}, {"LKFOR", fornecedor}, {"VENCIMENTO", vencimento}, {"ORIGEM", "Aluguel"},
                   {"VALOR", valor}, {"NUMDOC", "77"}, {"LOCAL", "Banco"}, {"LKCX2", "2"}, {"LKCX3", "1"},
                   {"OBS", " nota "}});
  };
  for (const Caso& caso : recusas) {
    SCOPED_TRACE(caso.mensagem);
    EXPECT_THAT(inclui(caso.vencimento, caso.valor, "1"), HasSubstr(caso.mensagem));
  }
  EXPECT_EQ(Valor("select count(*) from TABCP1"), "4");
  // 12,5 is stored as 12.5, the notes are trimmed, Entrada is today, Credor stays null, and TagFor
  // is 1 because a supplier was given.
  EXPECT_THAT(inclui(Dias(-30), "12,5", "1"), HasSubstr("O lançamento foi gravado."));
  EXPECT_EQ(Valor("select Origem||'|'||Valor||'|'||LkFornec||'|'||TagFor||'|'||LkConta||'|'||LkCaixa||'|'||OBS||'|'||"
                  "(Entrada=date('now','localtime'))||'|'||coalesce(Credor,'nulo') from TABCP1 where Controle=5"),
            "Aluguel|12.5|1|1|2|1|nota|1|nulo");
  // Without a supplier, both LkFornec and TagFor are stored as 0 (payable 6).
  inclui(Dias(3), "1", "");
  EXPECT_EQ(Valor("select LkFornec||'|'||TagFor from TABCP1 where Controle=6"), "0|0");
  // Without GRAVAR, the page shows the form with the supplier list escaped.
  const std::string form = Pagina("/ContaspInc", "ADMIN");
  EXPECT_THAT(form, HasSubstr("NAME=\"CPINC\""));
  EXPECT_THAT(form, HasSubstr("Papelaria &lt;Sol&gt;"));
  EXPECT_THAT(form, HasSubstr("Informe a data do vencimento"));
}

// The supplier, the debit account and the box name rows of their tables, or none (empty or 0).
TEST_F(PagarTest, NewPayableRefusesKeysOfNoRecord) {
  // Starts from valid keys and replaces only the field under test, so each refusal comes from that
  // field alone.
  auto inclui = [&](const std::string& campo, const std::string& valor) {
    InstalacaoTeste::Campos campos = {{"GRAVAR", "1"}, {"VENCIMENTO", Dias(0)}, {"ORIGEM", "Aluguel"}, {"VALOR", "5"}};
    const std::pair<std::string, std::string> validos[] = {{"LKFOR", "1"}, {"LKCX2", "2"}, {"LKCX3", "1"}};
    for (const auto& [nome, padrao] : validos) campos.push_back({nome, nome == campo ? valor : padrao});
    return Pagina("/ContaspInc", "ADMIN", campos);
  };
  const struct {
    const char* campo;
    const char* mensagem;
  } campos[] = {{"LKFOR", "Fornecedor inválido."}, {"LKCX2", "Conta inválida."}, {"LKCX3", "Caixa inválido."}};
  // Account 1 has operation C (credit), so LKCX2 = 1 must be refused as not being a debit account.
  test::ExecutaSql(inst.Banco(), "insert into TABCX2(Controle,Descricao,Operacao) values(1,'Vendas','C')");
  for (const auto& campo : campos) {
    // The shared forged keys, plus a non-numeric one, are tried in each field.
    std::vector<std::string> forjadas(std::begin(test::kChavesForjadas), std::end(test::kChavesForjadas));
    forjadas.push_back("x");
    if (std::string(campo.campo) == "LKCX2") forjadas.push_back("1");  // a credit account
    for (const std::string& forjada : forjadas) {
      SCOPED_TRACE(std::string(campo.campo) + "=" + forjada);
      EXPECT_THAT(inclui(campo.campo, forjada), HasSubstr(campo.mensagem));
    }
    // After each field's forged keys, still no payable has been added.
    EXPECT_EQ(Valor("select count(*) from TABCP1"), "4");
  }
  // 0 or empty means "none" and is saved; the three saves become payables 5, 6 and 7.
  EXPECT_THAT(inclui("LKFOR", "0"), HasSubstr("O lançamento foi gravado."));
  EXPECT_THAT(inclui("LKCX2", ""), HasSubstr("O lançamento foi gravado."));
  EXPECT_THAT(inclui("LKCX3", "0"), HasSubstr("O lançamento foi gravado."));
  // Each row has a 0 only in the field given as none: supplier (with TagFor), account, then box.
  EXPECT_EQ(Valor("select group_concat(LkFornec||'/'||TagFor||'/'||LkConta||'/'||LkCaixa, ' ') from TABCP1 "
                  "where Controle>4"),
            "0/0/2/1 1/1/0/1 1/1/2/0");
}

// --- Fixed expenses ------------------------------------------------------------------------------------------

TEST_F(PagarTest, FixedExpenseAlterationRefusals) {
  // Day and value are checked separately: a day outside 1 to 30 has its own message, a non-numeric
  // day gets the value message, and a zero value is refused apart from a non-numeric one.
  struct Caso {
    const char *dia, *valor, *mensagem;
  } casos[] = {
      {"31", "10", "O dia deve estar entre 1 e 30."}, {"0", "10", "O dia deve estar entre 1 e 30."},
      {"x", "10", "Valor inválido!"},                  {"5", "0", "O valor deve ser maior que zero."},
      {"5", "abc", "Valor inválido!"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    EXPECT_THAT(Pagina("/Fixas", "CAIXA", {{"NOME", "CPFIXAS"}, {"ACAO", "GRAVAR"}, {"CONTROLE", "1"},
                                                   {"DESCRICAO", "Energia"}, {"VALOR", caso.valor}, {"DIA", caso.dia}}), HasSubstr(caso.mensagem));
  }
  // No refused save changed the fixed expense.
  EXPECT_EQ(Valor("select Valor||'|'||Dia||'|'||Origem from TABCP3"), "80|10|Luz");
}

TEST_F(PagarTest, FixedExpenseAlterationReachesItsFuturePayables) {
  // Payables of expense 1 in February 2099, February 2028 (a leap year) and April 2099, all on the
  // 10th.
  test::ExecutaSql(inst.Banco(), "insert into TABCP1(Controle,Vencimento,Origem,Valor,LkCP3) "
                                 "values(10,'2099-02-10','Luz',80,1),(11,'2028-02-10','Luz',80,1),"
                                 "(12,'2099-04-10','Luz',80,1)");
  // Moves the day from 10 to 30, the value to 99,90 and the description to Energia.
  const std::string pagina = Pagina("/Fixas", "CAIXA", {{"NOME", "CPFIXAS"}, {"ACAO", "GRAVAR"}, {"CONTROLE", "1"},
                                                        {"DESCRICAO", "Energia"}, {"VALOR", "99,90"}, {"DIA", "30"}});
  EXPECT_THAT(pagina, HasSubstr("Gravação dos dados efetuada com sucesso."));
  // The description is stored as Origem, 99,90 as 99.9, and Atualizado is today.
  EXPECT_EQ(Valor("select Valor||'|'||Dia||'|'||Origem||'|'||(Atualizado=date('now','localtime')) from TABCP3"),
            "99.9|30|Energia|1");
  // Day 30 does not exist in February, so the due date falls on the 28th; the value and origin
  // follow too.
  EXPECT_EQ(Valor("select Vencimento||'|'||Valor||'|'||Origem from TABCP1 where Controle=10"), "2099-02-28|99.9|Energia");
  EXPECT_EQ(Valor("select Vencimento from TABCP1 where Controle=11"), "2028-02-28");  // leap year too
  // April has 30 days, so the 30th is kept.
  EXPECT_EQ(Valor("select Vencimento from TABCP1 where Controle=12"), "2099-04-30");
  // Due today: kept as it was.
  EXPECT_EQ(Valor("select Vencimento||'|'||Valor||'|'||Origem from TABCP1 where Controle=2"), Iso(0) + "|80|Luz");
  EXPECT_THAT(pagina, HasSubstr("Energia"));  // the list follows
}

TEST_F(PagarTest, FixedExpenseListAndForm) {
  // The list shows the creditor, the description of account 2 (LkConta), the count and the total
  // of the single expense.
  const std::string lista = Pagina("/Fixas", "ADMIN", {{"NOME", "CPFIXAS"}});
  EXPECT_THAT(lista, HasSubstr("Companhia de luz"));
  EXPECT_THAT(lista, HasSubstr("Despesas"));  // the account's description
  EXPECT_THAT(lista, HasSubstr("Nº de registros: 1"));
  EXPECT_THAT(lista, HasSubstr("Valor total: R$ 80,00"));
  EXPECT_THAT(lista, HasSubstr("NAME=\"APAGARDF\""));
  // Only ADMIN gets the delete button, not CAIXA.
  EXPECT_THAT(Pagina("/Fixas", "CAIXA", {{"NOME", "CPFIXAS"}}), Not(HasSubstr("NAME=\"APAGARDF\"")));
  // ALTERAR opens the form filled with the current value, and it posts back with ACAO = GRAVAR.
  const std::string form = Pagina("/Fixas", "CAIXA", {{"NOME", "CPFIXAS"}, {"ACAO", "ALTERAR"}, {"CONTROLE", "1"}});
  EXPECT_THAT(form, HasSubstr("Despesas fixas - Alteração de dados"));
  EXPECT_THAT(form, HasSubstr("VALUE=\"80,00\""));
  EXPECT_THAT(form, HasSubstr("name=\"ACAO\" value=\"GRAVAR\""));
  // Once the table is empty, the list gives the no-records message.
  test::ExecutaSql(inst.Banco(), "delete from TABCP3");
  EXPECT_THAT(Pagina("/Fixas", "ADMIN", {{"NOME", "CPFIXAS"}}), HasSubstr("Não existem despesas fixas cadastradas."));
}

// --- Fixed revenues ------------------------------------------------------------------------------------------

TEST_F(PagarTest, FixedRevenuesRecreateOnlyGeneratedInstalments) {
  // Client 7 has a fixed revenue of 150 on day 5; instalments 1 and 2 have a null LkEst3a, while 3
  // points to 44.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABCR4(Controle,LkCliente,Devedor,Origem,Valor,Dia,TipoCobra,Local) "
                   "values(1,7,'Maria & Filhos','Mensalidade',150,5,'Boleto','Banco');"
                   "insert into TABCR1(Controle,LkCliente,LkCr4,LkEst3a,Valor) values(1,7,1,null,150),(2,7,1,null,150),"
                   "(3,7,1,44,150);");
  const std::string pagina = Pagina("/Fixas", "CAIXA", {{"CONTROLECLIENTE", "7"}});
  EXPECT_THAT(pagina, HasSubstr("Receita fixa do cliente"));
  EXPECT_THAT(pagina, HasSubstr("Maria &amp; Filhos"));
  EXPECT_THAT(pagina, HasSubstr("Todo dia 5"));
  EXPECT_THAT(pagina, HasSubstr("Boleto - Banco"));
  // CAIXA is level 1, so it gets no button, and a direct RECRIAR is refused without removing any
  // instalment.
  EXPECT_THAT(pagina, Not(HasSubstr("Recriar registros")));  // level 1
  // The button is offered from level 2, and the step refuses below it.
  EXPECT_THAT(Pagina("/Fixas", "CAIXA", {{"CONTROLECLIENTE", "7"}, {"ACAO", "RECRIAR"}}), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_EQ(Valor("select count(*) from TABCR1"), "3");
  // SEMDIR, at level 3 without the payables right, still gets the button, so it depends on the
  // level alone.
  EXPECT_THAT(Pagina("/Fixas", "SEMDIR", {{"CONTROLECLIENTE", "7"}}), HasSubstr("Recriar registros"));

  // Only the two instalments with a null LkEst3a are removed; instalment 3 stays, and the button
  // is no longer offered.
  const std::string recriado = Pagina("/Fixas", "ADMIN", {{"CONTROLECLIENTE", "7"}, {"ACAO", "RECRIAR"}});
  EXPECT_THAT(recriado, HasSubstr("Registros processados: 2. Entre no software ZUN"));
  EXPECT_THAT(recriado, Not(HasSubstr("Recriar registros")));
  EXPECT_EQ(Valor("select group_concat(Controle) from TABCR1"), "3");
  // Once nothing is left to recreate, a second RECRIAR finds no records.
  EXPECT_THAT(Pagina("/Fixas", "ADMIN", {{"CONTROLECLIENTE", "7"}, {"ACAO", "RECRIAR"}}), HasSubstr("Não foram encontrados registros referentes a receita fixa deste cliente."));
  // Client 8 has no TABCR4 row, so it gets the no-fixed-revenue message.
  EXPECT_THAT(Pagina("/Fixas", "ADMIN", {{"CONTROLECLIENTE", "8"}}), HasSubstr("Não existem receitas fixas para este cliente."));
}

}  // namespace
