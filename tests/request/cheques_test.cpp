// Cheque control: the listing by the user's rights, the deposit with its credit entry, the box balance and
// the move to the deposited cheques, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN (level 3) has every cheque right; ESPERA (level 1) sees the waiting cheques only, DEPOSITADOS (level 1)
// the deposited ones only; SEMDIR has neither. Cheque 1 (of a sale with invoice 555 series 1) may be
// deposited from two days ago, cheque 2 (no sale) from today; cheque 9 was deposited yesterday.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnCheques,MnChqDep,ChqDepositar) values"
    "(1,'ADMIN','123456',3,1,1,1),(2,'ESPERA','eeeeee',1,1,0,0),(3,'DEPOSITADOS','dddddd',1,0,1,0),"
    "(4,'SEMDIR','ssssss',3,0,0,1);"
    "insert into TABCX3(Controle,Descricao,Saldo) values(1,'Caixa loja',10),(2,'Banco',0);"
    "insert into TABCLI(Controle,Codigo,Nome) values(1,'000001','Ana <Souza>');"
    "insert into TABEST3A(Controle,Nota,Serie) values(1,555,'1');"
    "insert into TABCHQ1(Controle,Entrada,Emitente,LkCliente,Valor,NCheque,Banco,Agencia,Depositar,LkConta,LkEst3a) "
    "values(1,date('now','localtime','-10 days'),'Ana Souza',1,100,'000123','001','1234',"
    "date('now','localtime','-2 days'),3,1),"
    "(2,date('now','localtime'),'José',0,40,'000777','237','55',date('now','localtime'),3,null);"
    "insert into TABCHQ2(Controle,Entrada,Emitente,Valor,NCheque,Depositar,Deposito) values"
    "(9,date('now','localtime','-9 days'),'Pedro',30,'000999',date('now','localtime','-3 days'),"
    "date('now','localtime','-1 days'));";

class ChequesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    const char* senha = usuario == "ADMIN"         ? "123456"
                        : usuario == "ESPERA"      ? "eeeeee"
                        : usuario == "DEPOSITADOS" ? "dddddd"
                                                   : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/Cheques", campos).content;
  }
  std::string Lista(const std::string& usuario) {
    return Pagina(usuario, {{"DATAINICIAL", Dias(-5)}, {"DATAFINAL", Dias(0)}});
  }
  std::string Deposita(const std::string& usuario, const std::string& cheque, const std::string& data,
                       const std::string& caixa = "2") {
    return Pagina(usuario, {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", cheque}, {"DATADEPOSITO", data},
                            {"LKCX3", caixa}, {"DATAINICIAL", Dias(-5)}, {"DATAFINAL", Dias(0)}});
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }
  static std::string Iso(int dias) { return Date::Today().AddDays(dias).ToIso(); }
  void NadaGravado() {
    EXPECT_EQ(Valor("select count(*) from TABCHQ1"), "2");
    EXPECT_EQ(Valor("select count(*) from TABCHQ2"), "1");
    EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
    EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=2"), "0");
  }

  InstalacaoTeste inst;
};

TEST_F(ChequesTest, RightsGateThePageAndTheDeposit) {
  EXPECT_THAT(Lista("SEMDIR"), HasSubstr("Você não pode acessar esta opção do sistema."));
  // The deposit needs ChqDepositar, which the buttons leading to it require too.
  for (const char* usuario : {"ESPERA", "DEPOSITADOS", "SEMDIR"}) {
    SCOPED_TRACE(usuario);
    EXPECT_THAT(Deposita(usuario, "1", Dias(0)), HasSubstr("Você não pode acessar esta opção do sistema."));
  }
  NadaGravado();
}

TEST_F(ChequesTest, ListingFollowsTheUsersRights) {
  const std::string admin = Lista("ADMIN");
  EXPECT_THAT(admin, HasSubstr("Cheques para depósito"));
  EXPECT_THAT(admin, HasSubstr("Cheques depositados"));
  EXPECT_THAT(admin, HasSubstr("Ana &lt;Souza&gt;"));
  EXPECT_THAT(admin, HasSubstr("Lançar depósito do cheque 000123"));
  EXPECT_THAT(admin, HasSubstr("Nº de cheques para depósito: 2"));
  EXPECT_THAT(admin, HasSubstr("Valor total de cheques para depósito: R$ 140,00"));
  EXPECT_THAT(admin, HasSubstr("Nº de cheques depositados: 1"));
  EXPECT_THAT(admin, HasSubstr("Valor total de cheques depositados: R$ 30,00"));

  const std::string depositados = Lista("DEPOSITADOS");
  EXPECT_THAT(depositados, Not(HasSubstr("Cheques para depósito")));
  EXPECT_THAT(depositados, HasSubstr("Pedro"));
  EXPECT_THAT(depositados, HasSubstr("Nº de cheques depositados: 1"));
  EXPECT_THAT(depositados, Not(HasSubstr("Valor total")));  // totals from level 2

  const std::string espera = Lista("ESPERA");
  EXPECT_THAT(espera, HasSubstr("Cheques para depósito"));
  EXPECT_THAT(espera, Not(HasSubstr("Cheques depositados")));
  EXPECT_THAT(espera, Not(HasSubstr("NAME=\"DEPCHEQUE\"")));

  EXPECT_THAT(Pagina("ADMIN", {{"DATAINICIAL", Dias(-60)}, {"DATAFINAL", Dias(-30)}}), HasSubstr("Não existem cheques para depósito ou depositados neste período."));
  EXPECT_THAT(Pagina("ADMIN"), HasSubstr("NAME=\"ENVIAR\""));  // the period form
}

TEST_F(ChequesTest, DepositPostsTheCreditAndMovesTheCheque) {
  const std::string form = Pagina("ADMIN", {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", "1"}, {"DATAINICIAL", Dias(-5)}});
  EXPECT_THAT(form, HasSubstr("Data do depósito"));
  EXPECT_THAT(form, HasSubstr("name=\"CONTROLECHEQUE\" value=\"1\""));
  EXPECT_THAT(form, HasSubstr("<OPTION SELECTED VALUE=\"1\">Caixa loja</option>"));
  NadaGravado();

  // On the deposit-from date itself.
  const std::string pagina = Deposita("ADMIN", "1", Dias(-2));
  EXPECT_THAT(pagina, HasSubstr("alert(\"O cheque foi depositado.\");"));
  EXPECT_THAT(pagina, HasSubstr("Nº de cheques depositados: 2"));  // the listing of the period follows
  EXPECT_EQ(Valor("select count(*) from TABCHQ1 where Controle=1"), "0");
  EXPECT_EQ(Valor("select Deposito||'|'||Valor||'|'||NCheque||'|'||LkCx1||'|'||LkEst3a||'|'||LkConta from TABCHQ2 "
                  "where Controle=1"),
            Iso(-2) + "|100|000123|1|1|3");
  EXPECT_EQ(Valor("select Data||'|'||Historico||'|'||NumDoc||'|'||Valor||'|'||Operacao||'|'||LkConta||'|'||LkCaixa||'|'||"
                  "LkUser||'|'||LkEst3a||'|'||(DataLanc=date('now','localtime')) from TABCX1"),
            Iso(-2) + "|Depósito em cheque|555-1|100|C|3|2|1|1|1");
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=2"), "100");

  // Without a sale the document is the cheque's number. Dates the waiting row holds with a time of day are
  // copied as dates.
  test::ExecutaSql(inst.Banco(), "update TABCHQ1 set Entrada=Entrada||' 00:00:00', Depositar=Depositar||' 09:30:00' "
                                 "where Controle=2");
  Deposita("ADMIN", "2", Dias(0), "1");
  EXPECT_EQ(Valor("select NumDoc from TABCX1 where Controle=2"), "000777");
  EXPECT_EQ(Valor("select Saldo from TABCX3 where Controle=1"), "50");
  EXPECT_EQ(Valor("select Entrada||'|'||Depositar||'|'||Deposito from TABCHQ2 where Controle=2"),
            Iso(0) + "|" + Iso(0) + "|" + Iso(0));
}

TEST_F(ChequesTest, DepositRefusalsWriteNothing) {
  EXPECT_THAT(Deposita("ADMIN", "1", Dias(-3)), HasSubstr("alert(\"A data do depósito não pode ser anterior a data para depósito (" + Dias(-2) + ").\");"));
  EXPECT_THAT(Deposita("ADMIN", "1", Dias(1)), HasSubstr("A data do depósito não pode ser superior a data de hoje."));
  EXPECT_THAT(Deposita("ADMIN", "1", Dias(0), "99"), HasSubstr("alert(\"Caixa inválido.\");"));
  // A cheque no longer waiting copies nothing, and nothing of the deposit remains.
  EXPECT_THAT(Deposita("ADMIN", "9", Dias(0)), HasSubstr("Ocorreu um erro na inclusão do cheque na tabela TabChq2. Nº de registros inseridos: 0"));
  NadaGravado();
}

// A cheque another request removed after the copy (the trigger skips the delete, as if it were already gone):
// the copy, the entry and the balance change are rolled back.
TEST_F(ChequesTest, ChequeRemovedMeanwhileLeavesNothing) {
  test::ExecutaSql(inst.Banco(), "create trigger chq1_some before delete on TABCHQ1 begin select raise(ignore); end;");
  EXPECT_THAT(Deposita("ADMIN", "1", Dias(0)), HasSubstr("Ocorreu um erro na inclusão do cheque na tabela TabChq2."));
  NadaGravado();
}

}  // namespace
