// Settlement of receivables: full and partial payments with their cash entries and balance, the waiver of
// interest and the right that gates the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "support/Instalacao.h"

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN level 3 with every right; CAIXA level 1 settles without waiving interest; SEMDIR lacks CrQuitar.
// Instalment 1: 100.00 due in 5 days; 2: 100.00 ten days late at 1% a day.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,CrQuitar,CrDispJuros) values(1,'ADMIN','123456',3,1,1),"
    "(2,'CAIXA','cccccc',1,1,0),(3,'SEMDIR','ssssss',3,0,1);"
    "insert into TABCX2(Controle,Descricao,Operacao) values(1,'Recebimentos','C'),(2,'Despesas','D');"
    "insert into TABCX3(Controle,Descricao,Saldo,Inativo) values(1,'Caixa loja',100,0),(2,'Antigo',0,1);";
// Instalment 2 is ten days late at 1% a day, so it is worth 100 + 10 = 110,00 on today's form.
// Instalment 1 is not due and stays at 100.
constexpr const char* kContas =
    "insert into TABCR1(Controle,Devedor,LkCliente,Valor,Divida,TotalPago,Vencimento,Origem,NumDoc,Parcela,Juros,Obs)"
    " values(1,'Maria',7,100,100,0,date('now','localtime','+5 days'),'Venda 10','000123','01/01',0,'nota'),"
    "(2,'José',8,100,100,0,date('now','localtime','-10 days'),'Venda 11','000124','01/01',1,null);";

class QuitacaoTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), std::string(kDados) + kContas); }

  // Logs in with the password set for that user in kDados and puts the session token first among
  // the posted fields.
  std::string Quita(const std::string& usuario, InstalacaoTeste::Campos campos) {
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "CAIXA" ? "cccccc" : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/QuitarCR", campos).content;
  }
  std::string Paga(const std::string& conta, const std::string& valor, const std::string& extra = "",
                   const std::string& usuario = "ADMIN") {
    // A payment dated today into box 1, category 1. extra names a check box posted as "on".
    InstalacaoTeste::Campos c{{"CONTROLECR1", conta}, {"VALOR", valor}, {"DATAPG", Date::Today().ToBrazilian()},
                              {"LKCX3", "1"}, {"LKCX2", "1"}};
    if (!extra.empty()) c.push_back({extra, "on"});
    return Quita(usuario, c);
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }

  InstalacaoTeste inst;
};

TEST_F(QuitacaoTest, FullSettlementMovesTheRowAndCreditsTheBox) {
  struct Caso {
    const char* valor;
    const char* pagoNoCaixa;
  } casos[] = {{"100,00", "100"}, {"100,004", "100"}, {"150", "150"}};
  for (const auto& caso : casos) {
    // The tables and box 1's balance are reset before each case, so every case starts from the
    // same 100.
    test::ExecutaSql(inst.Banco(), std::string("delete from TABCR1; delete from TABCR2; delete from TABCX1; "
                                               "update TABCX3 set Saldo=100;") + kContas);
    EXPECT_THAT(Paga("1", caso.valor), HasSubstr("A conta foi quitada.")) << caso.valor;
    EXPECT_EQ(Valor("select count(*) from TABCR1 where Controle=1"), "0");
    // The settled copy in TABCR2 keeps the debtor and document, is dated today and points at the
    // single cash entry.
    EXPECT_EQ(Valor("select totalpago||'|'||devedor||'|'||numdoc||'|'||(dataquita=date('now','localtime'))||'|'||"
                    "(lkcx1=(select Controle from TABCX1)) from TABCR2 where controle=1"),
              std::string(caso.pagoNoCaixa) + "|Maria|000123|1|1");
    EXPECT_EQ(Valor("select Valor||'|'||Operacao||'|'||LkCaixa||'|'||LkConta||'|'||Historico||'|'||NumDoc from TABCX1"),
              std::string(caso.pagoNoCaixa) + "|C|1|1|Venda 10|000123");
    EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"),
              Valor(std::string("select 100+") + caso.pagoNoCaixa));
  }
  // The note of the last case keeps the original "nota", followed by a line naming the user who
  // settled it.
  EXPECT_THAT(Valor("select obs from TABCR2"), HasSubstr("nota\r\r"));
  EXPECT_THAT(Valor("select obs from TABCR2"), HasSubstr(" - Quitado por ADMIN"));
}

TEST_F(QuitacaoTest, PartialPaymentLowersTheAmountDue) {
  EXPECT_THAT(Paga("1", "40"), HasSubstr("O pagamento de R$ 40,00 foi registrado."));
  // 40 of 100 leaves 60 due and records one partial-payment line in TABCR3.
  EXPECT_EQ(Valor("select Divida||'|'||TotalPago from TABCR1 where Controle=1"), "60|40");
  EXPECT_EQ(Valor("select count(*)||'|'||sum(valor) from TABCR3 where lkcr=1"), "1|40");
  EXPECT_EQ(Valor("select Valor from TABCX1"), "40");
  // The box's balance goes from 100 to 140.
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "140");
  // The rest then settles it, with everything paid in the settled copy.
  EXPECT_THAT(Paga("1", "60"), HasSubstr("A conta foi quitada."));
  // The settled copy sums both payments: 40 + 60 = 100.
  EXPECT_EQ(Valor("select totalpago from TABCR2 where controle=1"), "100");
}

TEST_F(QuitacaoTest, InterestWaiverNeedsItsRight) {
  const std::string form = Quita("ADMIN", {{"CONTROLECR1", "2"}});
  EXPECT_THAT(form, HasSubstr("Não cobrar juros"));
  EXPECT_THAT(form, HasSubstr("VALUE=\"110,00\""));
  // CAIXA lacks CrDispJuros, so its form has no waiver box.
  EXPECT_THAT(Quita("CAIXA", {{"CONTROLECR1", "2"}}), Not(HasSubstr("Não cobrar juros")));

  // Without the right the waiver is not applied: 100 against 110 due is a partial payment.
  EXPECT_THAT(Paga("2", "100", "DISPJUR", "CAIXA"), HasSubstr("O pagamento de R$ 100,00 foi registrado."));
  // The posted DISPJUR is ignored: 110 − 100 leaves 10 due, and the interest rate and waiver flag
  // are unchanged.
  EXPECT_EQ(Valor("select cast(Juros as integer)||'|'||DispJuros||'|'||Divida from TABCR1 where Controle=2"), "1|0|10");
  // Puts instalment 2 back to 100 due with nothing paid.
  test::ExecutaSql(inst.Banco(), "delete from TABCR3; update TABCR1 set TotalPago=0, Divida=100 where Controle=2");
  // With it, a partial payment stores the waiver.
  EXPECT_THAT(Paga("2", "40", "DISPJUR"), HasSubstr("O pagamento de R$ 40,00 foi registrado."));
  // With the waiver only the 100 counts: 100 − 40 = 60. The rate is cleared and DispJuros is set.
  EXPECT_EQ(Valor("select cast(Juros as integer)||'|'||DispJuros||'|'||Divida from TABCR1 where Controle=2"), "0|1|60");
}

TEST_F(QuitacaoTest, RefusalsWriteNothing) {
  const std::string amanha = Date::Today().AddDays(1).ToBrazilian();
  struct Caso {
    std::string usuario, valor, data, caixa, esperado;
  } casos[] = {
      {"SEMDIR", "100", Date::Today().ToBrazilian(), "1", "Você não pode acessar esta opção do sistema."},
      {"ADMIN", "100", amanha, "1", "A data do pagamento não pode ser maior que a data de hoje."},
      {"ADMIN", "abc", amanha, "1", "O valor para pagamento informado (abc) é inválido."},
      {"ADMIN", "0", Date::Today().ToBrazilian(), "1", "O valor para pagamento deve ser maior que zero."},
      {"ADMIN", "100", Date::Today().ToBrazilian(), "2", "Caixa inválido."},
  };
  for (const auto& c : casos)
    EXPECT_THAT(Quita(c.usuario, {{"CONTROLECR1", "1"}, {"VALOR", c.valor}, {"DATAPG", c.data},
                                         {"LKCX3", c.caixa}}), HasSubstr(c.esperado))
        << c.esperado;
  // An instalment that does not exist is refused.
  EXPECT_THAT(Paga("99", "10"), HasSubstr("Não existem registros para quitar."));
  // No refusal created a cash entry, moved a row or deleted one.
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCR2"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCR1"), "2");
}

// The settle step values the instalment on the payment date posted: a form for another day stores nothing
// that the settlement of today would take for today's amount.
TEST_F(QuitacaoTest, SettlementValuesOnThePaymentDate) {
  // Dated five days ago, instalment 2 is five days late: 100 + 5 = 105,00.
  const std::string form = Quita("ADMIN", {{"CONTROLECR1", "2"}, {"DATAPG", Date::Today().AddDays(-5).ToBrazilian()}});
  EXPECT_THAT(form, HasSubstr("VALUE=\"105,00\""));
  // Showing the form stores nothing in the row.
  EXPECT_EQ(Valor("select Divida from TABCR1 where Controle=2"), "100");
  // 105,00 against 110,00 due today is a partial payment.
  EXPECT_THAT(Paga("2", "105"), HasSubstr("O pagamento de R$ 105,00 foi registrado."));
  // Settled today it is worth 110, so paying 105 leaves 5.
  EXPECT_EQ(Valor("select Divida from TABCR1 where Controle=2"), "5");
}

// The amounts the waiver boxes put into VALOR are the valuation of the settle step, fine included, so paying
// one of them settles in full; a waived fee is gone for good, also after a partial payment.
TEST_F(QuitacaoTest, WaiverAmountsAndAWaivedFee) {
  // Instalment 3 is ten days late with a fee of 2,5, interest and a fine. Instalment 4 is not due
  // yet and only its fee applies.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABCR1(Controle,Devedor,Valor,Divida,TotalPago,Vencimento,Origem,NumDoc,Juros,Taxa,"
                   "CobRegMulta) values(3,'Ana',102.5,100,0,date('now','localtime','-10 days'),'Venda 12','3',1,2.5,1),"
                   "(4,'Rui',102.5,102.5,0,date('now','localtime','+5 days'),'Venda 13','4',0,2.5,null);");
  const std::string form = Quita("ADMIN", {{"CONTROLECR1", "3"}});
  // The fee accounts for 2,50 between the amounts (113,75 − 111,25 and 103,50 − 101,00), and the
  // interest accounts for 10,25 (113,75 − 103,50).
  for (const char* valor : {"valorComTaxaComJuros=\"113,75\"", "valorSemTaxaComJuros=\"111,25\"",
                            "valorSemJurosComTaxa=\"103,50\"", "valorSemTaxaSemJuros=\"101,00\""})
    EXPECT_THAT(form, HasSubstr(valor));
  // Paying the no-fee amount with DESCTX settles in full.
  EXPECT_THAT(Paga("3", "111,25", "DESCTX"), HasSubstr("A conta foi quitada."));

  EXPECT_THAT(Paga("4", "40", "DESCTX"), HasSubstr("O pagamento de R$ 40,00 foi registrado."));
  // DESCTX drops the fee: Valor goes from 102,5 to 100, Taxa to 0, and 102,5 − 2,5 − 40 leaves 60
  // due.
  EXPECT_EQ(Valor("select Valor||'|'||Taxa||'|'||Divida from TABCR1 where Controle=4"), "100|0|60");
  // The next form asks for 60,00, because the fee does not come back.
  EXPECT_THAT(Quita("ADMIN", {{"CONTROLECR1", "4"}}), HasSubstr("VALUE=\"60,00\""));
}

TEST_F(QuitacaoTest, ReceiptWithoutACashBoxWritesNothing) {
  // An empty box and box 0 both mean that no box was chosen.
  for (const char* caixa : {"", "0"}) {
    const std::string pagina = Quita("ADMIN", {{"CONTROLECR1", "1"}, {"VALOR", "100"},
                                               {"DATAPG", Date::Today().ToBrazilian()}, {"LKCX3", caixa}, {"LKCX2", "1"}});
    EXPECT_THAT(pagina, HasSubstr("alert(\"Informe o caixa em que o recebimento será lançado.\")"));
    EXPECT_THAT(pagina, Not(HasSubstr("A conta foi quitada.")));
  }
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCR1"), "2");
}

// The settled copy keeps the fine paid and the dates without a time part; the box's balance is rounded to the
// ten-thousandth by the statement that adds to it (0,1 + 0,2 is not 0,30000000000000004).
TEST_F(QuitacaoTest, SettledCopyKeepsFineAndDatesAndTheBalanceStaysExact) {
  // The 0,05 instalment carries a fine of 0,15 and is not due yet, so 0,20 settles it. Box 1
  // starts at 0,1.
  test::ExecutaSql(inst.Banco(),
                   "update TABCX3 set Saldo=0.1 where Controle=1;"
                   "insert into TABCR1(Controle,Devedor,LkCliente,Valor,Divida,TotalPago,Data,Vencimento,Origem,NumDoc,"
                   "Juros,CobRegMulta) values(5,'Eva',9,0.05,0.05,0,date('now','localtime','-40 days'),"
                   "date('now','localtime','+1 days'),'Venda 14','5',0,0.15);"
                   "insert into TABUSER(Controle,Nome,Senha,Nivel,MnRecebidas) values(4,'REC','rrrrrr',1,1);");
  EXPECT_THAT(Paga("5", "0,20"), HasSubstr("A conta foi quitada."));
  // A length of 10 means YYYY-MM-DD with no time part.
  EXPECT_EQ(Valor("select CobRegMulta||'|'||length(data)||'|'||length(vencimento) from TABCR2 where controle=5"),
            "0.15|10|10");
  // 0,1 + 0,2 compares equal to 0,3 in the database.
  EXPECT_EQ(Valor("select Saldo=0.3 from TABCX3 where Controle=1"), "1");
  // REC has MnRecebidas and lists client 9's receipts for today, which shows the fine of the
  // settled instalment.
  const std::string recebidas = inst.Executa("/ContasRecebidas", {{"VALIDADOR", inst.Entra("REC", "rrrrrr")},
                                                                  {"CONTROLECLIENTE", "9"},
                                                                  {"DATAINICIAL", Date::Today().ToBrazilian()},
                                                                  {"DATAFINAL", Date::Today().ToBrazilian()}})
                                    .content;
  EXPECT_THAT(recebidas, HasSubstr("<B>Multa</B>"));
  EXPECT_THAT(recebidas, HasSubstr("R$ 0,15"));
}

}  // namespace
