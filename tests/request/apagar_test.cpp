// The generic record pages: the deletion of "/ApagarRegistro" with its guards, cascades, rights and log, and
// the flag update of "/GravarCampo".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pages/Criptografa.h"
#include "platform/LogFile.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// Held as a std::string so it can fill the std::string `esperado` of the GravarCampo cases as well
// as feed Contem.
const std::string kSemAcesso(pages::kSemAcesso);
// Text of a successful deletion; tests check its presence, and after refusals its absence.
constexpr const char* kApagado = "<B>O registro foi apagado.</FONT></P>";

// ADMIN (level 3), GERENTE (level 2) and BALCAO (level 1) hold every right; SEMDIR (level 2) holds none.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnFornec,MnContrCx,MnContasp,MnFunc,MnCliente) values"
    "(1,'ADMIN','123456',3,1,1,1,1,1),(2,'GERENTE','gggggg',2,1,1,1,1,1),(3,'BALCAO','bbbbbb',1,1,1,1,1,1),"
    "(4,'SEMDIR','ssssss',2,0,0,0,0,0);";

// The customer card of this installation shows the credit-sale block.
const std::string kIniBloqueioVendaCR = InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nBloqCliVendaCR=1\r\n";

// Customer 2 has a slip registered after 1 January 2016, customer 3 one registered on that day, customer 4
// owes an instalment due a month ago; supplier 2 has an open payable. Fixed expense 7 has payables due
// yesterday, today, tomorrow and next month. Discount 8 is open, discount 9 settled.
constexpr const char* kCadastros =
    "insert into TABCLI(Controle,Codigo,Nome) values(1,'000001','Cliente Livre'),(2,'000002','Cliente Boleto'),"
    "(3,'000003','Cliente Antigo'),(4,'000004','Cliente Devedor');"
    "insert into TABCR1(Controle,LkCliente,Valor,CobDataReg) values(50,2,10,'2016-01-02 00:00:00'),"
    "(51,3,10,'2016-01-01');"
    "insert into TABCR1(Controle,LkCliente,Valor,Vencimento) values(52,4,10,date('now','localtime','-1 month'));"
    "insert into TABFOR(Controle,Codigo,Empresa) values(1,'F00001','Fornecedor Livre'),(2,'F00002','Credor');"
    "insert into TABCP1(Controle,LkFornec,Valor,Vencimento) values(20,2,30,date('now','localtime','+5 days'));"
    "insert into TABCP3(Controle,Credor,Valor,Dia) values(7,'Aluguel',1000,10);"
    "insert into TABCP1(Controle,LkCP3,Valor,Vencimento) values"
    "(21,7,1000,date('now','localtime','-1 day')),(22,7,1000,date('now','localtime')),"
    "(23,7,1000,date('now','localtime','+1 day')),(24,7,1000,date('now','localtime','+1 month'));"
    "insert into TABCP1(Controle,Valor,Vencimento) values(25,40,date('now','localtime'));"
    "insert into TABATND1(Controle,Nome) values(5,'Chamado aberto');"
    "insert into TABATND4(Controle,Nome) values(6,'Chamado finalizado');"
    "insert into TABFUN1(Controle,codigo,nome,inativo) values(1,'F1','Funcionária',0);"
    "insert into TABFUN2(Controle,lkfunc,historico,valor) values(8,1,'Vale',50);"
    "insert into TABFUN2(Controle,lkfunc,historico,valor,quitado) values(9,1,'Vale pago',30,date('now','localtime'));"
    "insert into TABCX3(Controle,Descricao,Saldo) values(3,'Caixa 3',100),(4,'Caixa 4',50);"
    "insert into TABCX1(Controle,Valor,LkCaixa,Historico) values(10,10.5,3,'Venda balcão'),(11,-20,4,'Despesa');";

// Order 100 has two items, cash in two boxes, two instalments never sent to the bank and its card, cheque,
// split-receipt and point-of-sale rows. Order 101's instalments: one registered, one never sent without a
// bank, one never sent with a bank. Order 102 has no items. Order 103 holds a service invoice, so no page offers
// its deletion.
constexpr const char* kPedidos =
    "insert into TABEST1(Controle,Produto,Quantidade) values(1,'Parafuso',10),(2,'Porca',5);"
    "insert into TABEST3A(Controle,Pedido,LkCliente) values(100,100,1),(101,101,1),(102,102,1);"
    "insert into TABEST3A(Controle,Pedido,LkCliente,NFe) values(103,103,1,0);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade) values(100,1,3),(100,2,2),(101,1,1);"
    "insert into tabpdvcaixa(lkest3a) values(100);"
    "insert into TABCX1(Controle,Valor,LkCaixa,LkEst3a) values(30,100,3,100),(31,-20,3,100),(32,20,4,100);"
    "insert into TABCR1(Controle,LkEst3a,Valor) values(60,100,50),(61,100,50);"
    "insert into TABCR1(Controle,LkEst3a,Valor,CobDataRem,CobDataReg,LkBanco) values"
    "(62,101,10,'2024-01-02','2024-01-03',1),(63,101,10,NULL,NULL,0),(64,101,10,NULL,NULL,1);"
    "insert into TABCAR1(LkEst3a,Valor) values(100,30);"
    "insert into TABCHQ1(LkEst3a,Valor) values(100,40);"
    "insert into TABEST3R(LkEst3a,Valor) values(100,100);";

// TABELA and CONTROLE reach /ApagarRegistro in this enciphered form, as an Apagar button posts
// them; the tests encipher plain names and keys the same way.
std::string Cifra(const std::string& texto) { return pages::Criptografa(texto, true); }

class ApagarTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture: first the ini with the credit-sale toggle, then users,
  // registers and orders in one SQL script.
  void SetUp() override {
    inst.EscreveIniTarvex(kIniBloqueioVendaCR);
    test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kCadastros + kPedidos);
  }

  std::string Entra(const std::string& nome, const std::string& senha) {
    std::string token = inst.Entra(nome, senha);
    // A failed login shows up here, named after the user, instead of later as a puzzling page; the
    // check does not stop the test.
    EXPECT_EQ(token.size(), 30u) << nome;
    return token;
  }

  std::string Pagina(const std::string& caminho, const std::string& token, InstalacaoTeste::Campos campos) {
    // VALIDADOR goes first and carries the session token.
    campos.insert(campos.begin(), {"VALIDADOR", token});
    // Only the page content is kept; status and headers are dropped.
    return inst.Executa(caminho, campos).content;
  }

  // Deletes the record through the fields an "Apagar" button posts.
  std::string Apaga(const std::string& token, const std::string& tabela, const std::string& chave,
                    InstalacaoTeste::Campos extras = {}) {
    // Both parameters are enciphered and placed before the extras. The extras post what the page
    // would add, which the deletion may ignore.
    extras.insert(extras.begin(), {{"TABELA", Cifra(tabela)}, {"CONTROLE", Cifra(chave)}});
    return Pagina("/ApagarRegistro", token, extras);
  }

  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  bool Existe(const std::string& tabela, const std::string& chave) {
    // An empty query result means no row with that Controle.
    return !Valor("select Controle from " + tabela + " where Controle=" + chave).empty();
  }
  std::string Historico(const std::string& token) {
    // The session row of this token holds the history the tests search.
    return Valor("select Historico from TabTARVEX where Validador='" + token + "'");
  }
  // Every table but the sessions', which each request touches.
  std::string DadosDoNegocio() const {
    std::string dados = test::ConteudoBanco(inst.Banco());
    // Cuts the [TabTARVEX] section from its header up to the next line starting with '['. If it is
    // the last section, fim is npos and erase runs to the end of the dump.
    const std::size_t inicio = dados.find("[TabTARVEX]"), fim = dados.find("\n[", inicio);
    return dados.erase(inicio, fim - inicio);
  }
  std::filesystem::path LogApagados() const { return inst.Raiz() / "quorin" / "Registros apagados no módulo WEB.log"; }
  std::size_t LinhasLog() const { return platform::ReadLines(LogApagados()).size(); }

  InstalacaoTeste inst;
};

// --- Deletion --------------------------------------------------------------------------------------------

TEST_F(ApagarTest, DeletesEachTableWithItsHistoryAndLogLine) {
  // Each case deletes a different record with the same session, so histories pile up in one row
  // and are matched by substring.
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string tabela, chave, historico;
    InstalacaoTeste::Campos extras;
  } casos[] = {
      // The history names the code stored, whatever code the page posted.
      {"TABCLI", "1", "Apagou cadastro do cliente 000001 (controle 1)", {{"CODCLI", "999999"}}},
      {"TABCLI", "3", "Apagou cadastro do cliente 000003 (controle 3)", {}},
      {"TABFOR", "1", "Apagou cadastro do fornecedor F00001 (controle 1)", {{"CODFOR", "X"}}},
      {"TABATND1", "5", "Apagou atendimento 5", {}},
      {"TABATND4", "6", "Apagou atendimento 6", {}},
      {"TABCP1", "25", "Apagou registro 25 da tabela TABCP1", {}},
      {"TABFUN2", "8", "Apagou registro 8 da tabela TABFUN2", {}},
  };
  // One log line is expected per deletion, so after case n the log holds n lines.
  std::size_t linhas = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tabela + " " + caso.chave);
    const std::string pagina = Apaga(admin, caso.tabela, caso.chave, caso.extras);
    EXPECT_THAT(pagina, HasSubstr(kApagado));
    EXPECT_THAT(pagina, HasSubstr("Apagar registro"));
    EXPECT_FALSE(Existe(caso.tabela, caso.chave));
    EXPECT_THAT(Historico(admin), HasSubstr(caso.historico));
    const auto log = platform::ReadLines(LogApagados());
    // ASSERT, not EXPECT, because the checks below read log.back().
    ASSERT_EQ(log.size(), ++linhas);
    EXPECT_THAT(log.back(), HasSubstr(" - ADMIN - " + caso.tabela + " - " + caso.chave)) << log.back();
    // The line opens with a date and time laid out as dd/mm/yyyy hh:mm, so positions 2, 5 and 13
    // hold '/', '/' and ':'.
    EXPECT_EQ(log.back().substr(2, 1) + log.back().substr(5, 1) + log.back().substr(13, 1), "//:");
  }
}

TEST_F(ApagarTest, TableNameIsReadInAnyCase) {
  const std::string admin = Entra("ADMIN", "123456");
  // Mixed case such as TabAtnd4 still reaches the TABATND4 rules and deletes row 6.
  EXPECT_THAT(Apaga(admin, "TabAtnd4", "6"), HasSubstr(kApagado));
  EXPECT_FALSE(Existe("TABATND4", "6"));
}

TEST_F(ApagarTest, CashEntryLowersItsStoredBoxByItsStoredAmount) {
  const std::string admin = Entra("ADMIN", "123456");
  // The posted amount and box are not the entry's: the stored ones count.
  const std::string pagina = Apaga(admin, "TABCX1", "10", {{"VALOR", "999,00"}, {"LkCaixa", "4"}});
  EXPECT_THAT(pagina, HasSubstr(kApagado));
  EXPECT_FALSE(Existe("TABCX1", "10"));
  // Box 3 held 100 and the entry 10.50, so 89.5 remains. Box 4 keeps 50 even though LkCaixa=4 and
  // VALOR were posted.
  EXPECT_EQ(std::stod(Valor("select Saldo from TABCX3 where Controle=3")), 89.5);
  EXPECT_EQ(std::stod(Valor("select Saldo from TABCX3 where Controle=4")), 50);
  EXPECT_THAT(Historico(admin), HasSubstr("Apagou lançamento no caixa 3 - Valor: R$ 10,50"));

  // A debit gives its amount back to the box.
  Apaga(admin, "TABCX1", "11");
  // Entry 11 is -20 on box 4: 50 - (-20) = 70.
  EXPECT_EQ(std::stod(Valor("select Saldo from TABCX3 where Controle=4")), 70);
}

TEST_F(ApagarTest, FixedExpenseTakesOnlyItsPayablesDueAfterToday) {
  const std::string admin = Entra("ADMIN", "123456");
  EXPECT_THAT(Apaga(admin, "TABCP3", "7"), HasSubstr(kApagado));
  EXPECT_FALSE(Existe("TABCP3", "7"));
  // Of payables 21 to 24, due yesterday, today, tomorrow and next month, only 23 and 24 fall after
  // today and go; the history counts those 2.
  EXPECT_EQ(Valor("select group_concat(Controle) from (select Controle from TABCP1 where LkCP3=7 order by 1)"),
            "21,22");
  EXPECT_THAT(Historico(admin), HasSubstr("Apagou despesa fixa 7 - Contas a pagar ligadas a esta despesa fixa apagas: 2"));
}

TEST_F(ApagarTest, CustomerOrSupplierThatOthersDependOnIsKept) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string tabela, chave, mensagem;
  } casos[] = {
      {"TABCLI", "2", "Não é possível apagar o cadastro deste cliente, pois existem boletos registrados."},
      {"TABFOR", "2", "Não é possível apagar o cadastro deste fornecedor, pois existem contas a pagar para ele."},
  };
  // Customer 2's slip blocks the deletion, while customer 3's, registered a day earlier, does not:
  // the first test deletes customer 3. Supplier 2 has payable 20.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tabela);
    const std::string pagina = Apaga(admin, caso.tabela, caso.chave);
    EXPECT_THAT(pagina, HasSubstr("<FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"RED\">" + caso.mensagem));
    EXPECT_THAT(pagina, HasSubstr("javascript:history.back(-1)"));
    EXPECT_TRUE(Existe(caso.tabela, caso.chave));
  }
  // Refused deletions write no log line.
  EXPECT_EQ(LinhasLog(), 0u);
}

TEST_F(ApagarTest, OrderGivesBackEverythingTheSaleRecorded) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Apaga(admin, "TABEST3A", "100");
  EXPECT_THAT(pagina, HasSubstr(kApagado));
  // No CANCELARPAGCART is posted, so the page says nothing about the card payment.
  EXPECT_THAT(pagina, Not(HasSubstr("cartão")));
  EXPECT_FALSE(Existe("TABEST3A", "100"));
  // Order 100's items go back to stock: 10 + 3 = 13 and 5 + 2 = 7, read back as `13.0` and `7.0`.
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=1"), "13.0");
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=2"), "7.0");
  for (const char* tabela : {"TABEST3B", "tabpdvcaixa", "TABCX1", "TABCR1", "TABCAR1", "TABCHQ1", "TABEST3R"})
    EXPECT_EQ(Valor(std::string("select count(*) from ") + tabela + " where LkEst3a=100"), "0") << tabela;
  // Each box loses its own part of the sale: box 3 held 80 of it, box 4 held 20.
  EXPECT_EQ(std::stod(Valor("select Saldo from TABCX3 where Controle=3")), 20);
  EXPECT_EQ(std::stod(Valor("select Saldo from TABCX3 where Controle=4")), 30);
  EXPECT_THAT(Historico(admin), HasSubstr("Apagou venda - Pedido 100"));
  EXPECT_EQ(LinhasLog(), 1u);
}

TEST_F(ApagarTest, OrderWithAnInstalmentAtTheBankMarksThemForWriteOff) {
  const std::string admin = Entra("ADMIN", "123456");
  EXPECT_THAT(Apaga(admin, "TABEST3A", "101"), HasSubstr(kApagado));
  // Instalment 62 (registered, bank 1) and instalment 64 (never sent, bank 1) get CobBaixar 1. Row
  // 63 has no bank. Either it is gone, or its null concatenation is skipped by group_concat;
  // either way it is absent from the list.
  EXPECT_EQ(Valor("select group_concat(Controle || ':' || CobBaixar) from (select * from TABCR1 where LkEst3a=101 "
                  "order by Controle)"),
            "62:1,64:1");
}

TEST_F(ApagarTest, OrderWithoutItemsIsNotDeleted) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Apaga(admin, "TABEST3A", "102");
  // The refusal shows twice, as a script alert and as red text on the page.
  EXPECT_THAT(pagina, HasSubstr("alert(\"Ocorreram os seguintes erros:\\nNenhum produto vendido foi apagado.\");"));
  EXPECT_THAT(pagina, HasSubstr("COLOR=\"RED\"><BR>Nenhum produto vendido foi apagado.</FONT></P>"));
  EXPECT_THAT(pagina, Not(HasSubstr(kApagado)));
  EXPECT_TRUE(Existe("TABEST3A", "102"));
  EXPECT_EQ(LinhasLog(), 0u);
}

// The card program's cancel, with its answers, is tested with the stand-in program beside the card payments.
TEST_F(ApagarTest, CardPaymentStaysWithoutTheCardProgram) {
  // GERENTE, level 2 with every right, asks for the card payment to be cancelled.
  const std::string gerente = Entra("GERENTE", "gggggg");
  // Nothing can cancel the payment: the order goes and the page says the payment stays.
  const std::string pagina = Apaga(gerente, "TABEST3A", "100", {{"CANCELARPAGCART", "1"}});
  EXPECT_THAT(pagina, HasSubstr(kApagado));
  EXPECT_THAT(pagina, HasSubstr("COLOR=\"RED\">O pagamento no cartão de crédito não foi cancelado.</FONT></P>"));
  EXPECT_FALSE(Existe("TABEST3A", "100"));
}

TEST_F(ApagarTest, TamperedOrForeignParametersAreRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  auto altera = [](std::string cifrado) {
    // Flips the last character of a cipher text between '0' and '1', which spoils it without
    // changing its length.
    cifrado.back() = cifrado.back() == '0' ? '1' : '0';
    return cifrado;
  };
  struct Caso {
    std::string nome, tabela, controle;
  } casos[] = {
      {"table tampered", altera(Cifra("TABCLI")), Cifra("1")},
      {"key tampered", Cifra("TABCLI"), altera(Cifra("1"))},
      {"table in the clear", "TABCLI", Cifra("1")},
      {"table outside the set", Cifra("TABUSER"), Cifra("4")},
      {"key not a number", Cifra("TABCLI"), Cifra("1 or 1=1")},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina =
        Pagina("/ApagarRegistro", admin, {{"TABELA", caso.tabela}, {"CONTROLE", caso.controle}});
    EXPECT_THAT(pagina, HasSubstr("(actApagarRegistroAction)"));
    // Every refusal names the action. Only the non-numeric key is refused without the
    // security-error wording, so the two booleans differ in each case.
    EXPECT_NE(caso.nome == "key not a number", Contem(pagina, "Erro de segurança (actApagarRegistroAction)"));
  }
  EXPECT_TRUE(Existe("TABCLI", "1"));
  EXPECT_TRUE(Existe("TABUSER", "4"));
  EXPECT_EQ(LinhasLog(), 0u);
  // The session comes first: without one, nothing is said about the parameters.
  const std::string semSessao =
      inst.Executa("/ApagarRegistro", {{"TABELA", Cifra("TABUSER")}, {"CONTROLE", Cifra("1")}}).content;
  // Executa was called directly, so no VALIDADOR was sent.
  EXPECT_THAT(semSessao, HasSubstr("Erro de autenticação."));
  EXPECT_THAT(semSessao, Not(HasSubstr("Erro de segurança")));
}

// BALCAO at level 1 deletes nothing although it holds every right. SEMDIR at level 2 without
// rights deletes the customer, the service call and the order.
TEST_F(ApagarTest, EachTableNeedsTheRightAndLevelOfThePageOfferingIt) {
  const std::string balcao = Entra("BALCAO", "bbbbbb"), semDireito = Entra("SEMDIR", "ssssss");
  struct Caso {
    std::string tabela, chave;
    bool balcaoApaga, semDireitoApaga;
  } casos[] = {
      {"TABCLI", "1", false, true},    {"TABATND1", "5", false, true}, {"TABEST3A", "100", false, true},
      {"TABFOR", "1", false, false},   {"TABCX1", "10", false, false}, {"TABCP1", "25", false, false},
      {"TABCP3", "7", false, false},   {"TABFUN2", "8", false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tabela);
    // BALCAO is tried before SEMDIR on the same row, so the second attempt still finds the record
    // when the first was refused.
    for (const auto& [token, apaga] : {std::pair{balcao, caso.balcaoApaga}, {semDireito, caso.semDireitoApaga}}) {
      const std::string pagina = Apaga(token, caso.tabela, caso.chave);
      // The no-access page appears exactly when the record stays.
      EXPECT_EQ(Contem(pagina, kSemAcesso), !apaga);
      EXPECT_EQ(Existe(caso.tabela, caso.chave), !apaga);
    }
  }
}

TEST_F(ApagarTest, ForgedPostForARecordThePageDoesNotOfferIsRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  // A snapshot of all business tables, which the refused posts must leave unchanged.
  const std::string antes = DadosDoNegocio();
  struct Caso {
    std::string nome, tabela, chave;
  } casos[] = {
      {"debtor customer", "TABCLI", "4"},
      {"sales order with a service invoice", "TABEST3A", "103"},
      {"payable of a fixed expense", "TABCP1", "23"},
      {"settled discount", "TABFUN2", "9"},
  };
  // None of these records is offered by a page. Customer 4 owes an overdue instalment, order 103
  // carries a service invoice, payable 23 belongs to fixed expense 7 and discount 9 is settled.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // RETORNO=Caixa is posted as a listing would post it; the refusal still gives no deletion
    // page.
    const std::string pagina = Apaga(admin, caso.tabela, caso.chave, {{"RETORNO", "Caixa"}});
    EXPECT_THAT(pagina, testing::HasSubstr(kSemAcesso));
    EXPECT_THAT(pagina, testing::Not(testing::HasSubstr("Apagar registro")));
  }
  EXPECT_EQ(DadosDoNegocio(), antes);
  EXPECT_EQ(LinhasLog(), 0u);
  EXPECT_THAT(Historico(admin), testing::Not(testing::HasSubstr("Apagou")));
}

TEST_F(ApagarTest, RecordAlreadyGone) {
  const std::string admin = Entra("ADMIN", "123456");
  // No row has Controle 9999, so the page reports the failure and the log stays empty.
  const std::string pagina = Apaga(admin, "TABFUN2", "9999");
  EXPECT_THAT(pagina, HasSubstr("COLOR=\"RED\">ERRO! O registro não foi apagado.</FONT></P>"));
  EXPECT_EQ(LinhasLog(), 0u);
}

TEST_F(ApagarTest, VoltarReturnsToTheCashListingWithItsFilter) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina =
      Apaga(admin, "TABCX1", "10",
            {{"RETORNO", "Caixa"}, {"DATAINICIAL", "01/05/2024"}, {"DATAFINAL", "31/05/2024"}, {"FILTRO", "D\"x"},
             {"LkCaixa", "3"}, {"CampoOrdem", "Data"}});
  // The VOLTAR form posts back to the Caixa listing named by RETORNO.
  EXPECT_THAT(pagina, HasSubstr("<td><FORM METHOD=\"POST\" NAME=\"VOLTAR\" ACTION=\"/cgi-bin/tarvex/Caixa\">"));
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"DATAINICIAL\" value=\"01/05/2024\">"));
  // The three blanks after DATAFINAL's name are matched exactly as the page writes them.
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"DATAFINAL\"   value=\"31/05/2024\">"));
  // The quote in FILTRO comes back as &quot;, so it cannot close the value attribute.
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"FILTRO\" value=\"D&quot;x\">"));
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"LkCaixa\" value=\"3\">"));
  EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"CampoOrdem\" value=\"Data\">"));
  EXPECT_THAT(pagina, HasSubstr("value=\"Menu principal\""));

  // Without RETORNO there is no way back but the main menu.
  EXPECT_THAT(Apaga(admin, "TABCX1", "11"), Not(HasSubstr("NAME=\"VOLTAR\"")));
}

// --- Flag update -----------------------------------------------------------------------------------------

TEST_F(ApagarTest, GravarCampoSwitchesEachFlagThePagesOffer) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string tabela, coluna, chave, retorno;
  } casos[] = {
      {"TABCLI", "BloqVendaCR", "1", "PesquisarCliente"},
      {"TABCX1", "VISTO", "10", "Caixa"},
      {"TABFUN1", "INATIVO", "1", "Funcionarios"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.tabela);
    // The flag is read back through the same query after each of the two posts.
    const std::string consulta = "select " + caso.coluna + " from " + caso.tabela + " where Controle=" + caso.chave;
    InstalacaoTeste::Campos campos = {
        {"TABELA", caso.tabela}, {"CAMPO1", caso.coluna}, {"CONTROLE", caso.chave}, {"RETORNO", caso.retorno}};
    // A ticked checkbox posts its column name with `on`. Removing it below posts the form as an
    // unticked box would.
    campos.push_back({caso.coluna, "on"});
    const std::string pagina = Pagina("/GravarCampo", admin, campos);
    EXPECT_THAT(pagina, HasSubstr("Gravação efetuada com sucesso."));
    EXPECT_THAT(pagina, HasSubstr("ACTION=\"/cgi-bin/tarvex/" + caso.retorno + "\">"));
    EXPECT_EQ(Valor(consulta), "1");
    EXPECT_THAT(Historico(admin), HasSubstr("Gravou reg " + caso.chave + " tabela " + caso.tabela));
    // An unticked box sends nothing and clears the flag.
    campos.pop_back();
    Pagina("/GravarCampo", admin, campos);
    EXPECT_EQ(Valor(consulta), "0");
  }
}

TEST_F(ApagarTest, GravarCampoReturnsToTheCustomerCard) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Pagina("/GravarCampo", admin,
                                    {{"TABELA", "TABCLI"}, {"CAMPO1", "BloqVendaCR"}, {"BloqVendaCR", "ON"},
                                     {"CONTROLE", "2"}, {"RETORNO", "PesquisarCliente"}});
  // Uppercase `ON` is accepted as well, and the way back carries the customer's key as
  // CONTROLECLIENTE.
  EXPECT_THAT(pagina, HasSubstr("<INPUT TYPE=\"HIDDEN\" NAME=\"CONTROLECLIENTE\" VALUE=\"2\">"));
}

TEST_F(ApagarTest, GravarCampoReadsTheColumnListUpToItsFirstGap) {
  const std::string admin = Entra("ADMIN", "123456");
  // CAMPO3 would be refused, but the list ends at the missing CAMPO2.
  const std::string pagina = Pagina("/GravarCampo", admin,
                                    {{"TABELA", "TABCLI"}, {"CAMPO1", "BloqVendaCR"}, {"BloqVendaCR", "ON"},
                                     {"CAMPO3", "Nome"}, {"Nome", "Outro"}, {"CONTROLE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Gravação efetuada com sucesso."));
  // The flag became 1 and Nome kept 'Cliente Livre', so CAMPO3 and its Nome value were never read.
  EXPECT_EQ(Valor("select BloqVendaCR || Nome from TABCLI where Controle=1"), "1Cliente Livre");
}

// Two cases, `another column` and `a flag of another table`, ask for columns the pages never
// toggle there. `employee below level 3` shows that TABFUN1 needs level 3, which GERENTE lacks.
TEST_F(ApagarTest, GravarCampoRefusesWhatThePagesDoNotSend) {
  const std::string admin = Entra("ADMIN", "123456"), gerente = Entra("GERENTE", "gggggg"),
                    semDireito = Entra("SEMDIR", "ssssss");
  struct Caso {
    std::string nome, token;
    InstalacaoTeste::Campos campos;
    std::string esperado;
  } casos[] = {
      {"another column", admin, {{"TABELA", "TABCLI"}, {"CAMPO1", "LimiteCred"}, {"LimiteCred", "9999"}, {"CONTROLE", "1"}},
       "Erro de segurança (actGravarCampoAction)"},
      {"another table", admin, {{"TABELA", "TABUSER"}, {"CAMPO1", "Nivel"}, {"Nivel", "3"}, {"CONTROLE", "4"}},
       "Erro de segurança (actGravarCampoAction)"},
      {"a flag of another table", admin,
       {{"TABELA", "TABCLI"}, {"CAMPO1", "INATIVO"}, {"INATIVO", "ON"}, {"CONTROLE", "1"}},
       "Erro de segurança (actGravarCampoAction)"},
      {"employee below level 3", gerente,
       {{"TABELA", "TABFUN1"}, {"CAMPO1", "INATIVO"}, {"INATIVO", "ON"}, {"CONTROLE", "1"}}, kSemAcesso},
      {"cash entry without the right", semDireito,
       {{"TABELA", "TABCX1"}, {"CAMPO1", "VISTO"}, {"VISTO", "ON"}, {"CONTROLE", "10"}}, kSemAcesso},
      {"key not a number", admin,
       {{"TABELA", "TABCX1"}, {"CAMPO1", "VISTO"}, {"VISTO", "ON"}, {"CONTROLE", "10 or 1=1"}},
       "ERRO: Os dados não foram gravados."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina = Pagina("/GravarCampo", caso.token, caso.campos);
    EXPECT_THAT(pagina, HasSubstr(caso.esperado));
    EXPECT_THAT(pagina, Not(HasSubstr("Gravação efetuada com sucesso.")));
  }
  // After all six refusals, customer 1 still has null LimiteCred and BloqVendaCR and SEMDIR keeps
  // level 2. Employee 1's flag and cash entry 10's Visto stay at 0.
  EXPECT_EQ(Valor("select count(*) from TABCLI where Controle=1 and LimiteCred is null and BloqVendaCR is null"), "1");
  EXPECT_EQ(Valor("select Nivel from TABUSER where Controle=4"), "2");
  EXPECT_EQ(Valor("select inativo || ':' || (select Visto from TABCX1 where Controle=10) from TABFUN1"), "0:0");
}

TEST_F(ApagarTest, GravarCampoCreditBlockOnlyWhereTheCardOffersIt) {
  const std::string balcao = Entra("BALCAO", "bbbbbb"), semDireito = Entra("SEMDIR", "ssssss");
  const InstalacaoTeste::Campos bloqueio = {
      {"TABELA", "TABCLI"}, {"CAMPO1", "BloqVendaCR"}, {"BloqVendaCR", "ON"}, {"CONTROLE", "1"}};
  struct Caso {
    std::string nome, token;
    bool comAjuste, grava;
  } casos[] = {
      {"customer right at level 1", balcao, true, true},
      {"without the customer right", semDireito, true, false},
      {"card without the toggle", balcao, false, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case starts from a null flag and rewrites the ini, so one case's post or setting cannot
    // carry into the next.
    test::ExecutaSql(inst.Banco(), "update TABCLI set BloqVendaCR=null where Controle=1");
    // Without BloqCliVendaCR=1 the card has no toggle, and even BALCAO, holding the customer
    // right, is refused.
    inst.EscreveIniTarvex(caso.comAjuste ? kIniBloqueioVendaCR : InstalacaoTeste::IniTarvexPadrao());
    const std::string pagina = Pagina("/GravarCampo", caso.token, bloqueio);
    EXPECT_THAT(pagina, caso.grava ? testing::HasSubstr("Gravação efetuada com sucesso.") : testing::HasSubstr(kSemAcesso));
    // A null flag reads back as the empty string.
    EXPECT_EQ(Valor("select BloqVendaCR from TABCLI where Controle=1"), caso.grava ? "1" : "");
  }
}

TEST_F(ApagarTest, GravarCampoOnAMissingRecord) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Pagina("/GravarCampo", admin,
                                    {{"TABELA", "TABCX1"}, {"CAMPO1", "VISTO"}, {"VISTO", "ON"}, {"CONTROLE", "999"}});
  // Controle 999 does not exist in TABCX1. The page reports the failure and the history records no
  // write.
  EXPECT_THAT(pagina, HasSubstr("<FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"RED\">ERRO: Os dados não foram gravados. "
                             "Clique em VOLTAR para tentar novamente."));
  EXPECT_THAT(Historico(admin), Not(HasSubstr("Gravou reg")));
}

}  // namespace
