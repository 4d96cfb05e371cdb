// Salespeople: the list with totals and its orders, adding with the commission check, and deleting with its
// level check and the clearing of the customers' and orders' links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/Instalacao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN (level 3) may delete, GERENTE (level 2) may not; SEMDIR has no right to the page.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnVendedor) values"
    "(1,'ADMIN','123456',3,1),(2,'GERENTE','gggggg',2,1),(3,'SEMDIR','ssssss',3,0);";

// Maria sold 100 + 50 (one order cancelled, still counted), João 300, Zeca with markup nothing.
constexpr const char* kVendedores =
    "insert into TABVEND(Controle,Nome,Comissao,DataInc) values"
    "(1,'Maria',3,'2024-01-10'),(2,'João',5.5,'2024-02-11'),(3,'Zeca <b>Silva</b>',0,'2024-03-12');"
    "insert into TABEST3A(Controle,LkVendedor,Cancelada) values(1,1,0),(2,1,1),(3,2,0);"
    "insert into TABEST3B(LkEst3a,TotVenda) values(1,60),(1,40),(2,50),(3,300);"
    "insert into TABCLI(Controle,Nome,LkVendedor) values(1,'Cliente da Maria',1),(2,'Cliente do João',2);";

// `quantidade` rows referring to salesperson 3, in customers or orders.
std::string Referencias(const char* tabela, int quantidade) {
  // The recursive count yields one row per value of i, so quantidade 3 inserts three rows, each
  // with LkVendedor 3. The anchor row always exists, so a quantidade below 1 still inserts one
  // row.
  return std::string("with recursive n(i) as (select 1 union all select i+1 from n where i<") +
         std::to_string(quantidade) + ") insert into " + tabela + "(LkVendedor) select 3 from n;";
}

class VendedoresTest : public ::testing::Test {
 protected:
  // Every test starts from the same users and salespeople and an ADMIN session. The ASSERT stops
  // the test at once if the login does not return a 30-character token.
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kVendedores);
    admin = inst.Entra("ADMIN", "123456");
    ASSERT_EQ(admin.size(), 30u);
  }

  // campos is taken by value, so VALIDADOR is put first in a local copy and the caller's list is
  // left unchanged. With no fields, the request asks for the plain list ordered by name.
  std::string Pagina(const std::string& token, InstalacaoTeste::Campos campos = {}) {
    campos.insert(campos.begin(), {"VALIDADOR", token});
    return inst.Executa("/CadastroVendedores", campos).content;
  }

  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }

  // The history row is looked up by session token, so each user's actions are checked apart from
  // the others'.
  std::string Historico(const std::string& token) {
    return Valor("select Historico from TabTARVEX where Validador='" + token + "'");
  }

  // gtest builds a new fixture for each test, so each TEST_F gets its own installation and data.
  InstalacaoTeste inst;
  std::string admin;
};

// SEMDIR has level 3 but MnVendedor 0, so the level alone does not open the page. A request with
// no VALIDADOR fails authentication.
TEST_F(VendedoresTest, PageNeedsTheRight) {
  EXPECT_THAT(Pagina(inst.Entra("SEMDIR", "ssssss")), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(inst.Executa("/CadastroVendedores").content, HasSubstr("Erro de autenticação."));
}

// The default order is by name: João, Maria, Zeca. Maria's total is 60 + 40 + 50 = 150, which
// includes the cancelled order 2.
TEST_F(VendedoresTest, ListShowsTotalsInEitherOrder) {
  const std::string porNome = Pagina(admin);
  const std::string zecaEscapado = "Zeca &lt;b&gt;Silva";
  const auto maria = porNome.find(">Maria<"), joao = porNome.find(">João<"), zeca = porNome.find(zecaEscapado);
  ASSERT_NE(maria, std::string::npos);
  ASSERT_NE(joao, std::string::npos);
  ASSERT_NE(zeca, std::string::npos);
  EXPECT_LT(joao, maria);
  EXPECT_LT(maria, zeca);
  EXPECT_THAT(porNome, HasSubstr("R$ 150,00"));
  // The commission 5.5 is shown with a decimal comma, and the ISO date is shown as day/month/year.
  EXPECT_THAT(porNome, HasSubstr(">5,5<"));
  EXPECT_THAT(porNome, HasSubstr("10/01/2024"));
  // The markup in Zeca's name must come out escaped and never as live tags.
  EXPECT_THAT(porNome, Not(HasSubstr("<b>Silva</b>")));
  // A page ordered by name offers the button that switches the order to total.
  EXPECT_THAT(porNome, HasSubstr("<input type=\"HIDDEN\" name=\"ORDEM\" value=\"total\"><INPUT TYPE=\"submit\" "
                              "VALUE=\"Ordenado por total\" CLASS=btMedio>"));
  EXPECT_THAT(porNome, HasSubstr("<input type=\"HIDDEN\" name=\"PARAMETRO\" value=\"1\"><input type=\"HIDDEN\" "
                              "name=\"CODRELAT\" value=\"101\">"));
  EXPECT_THAT(porNome, HasSubstr("Nº de vendedores cadastrados: 3"));

  // Ordered by total, João (300) comes before Maria (150), and Zeca, with no orders, comes last.
  const std::string porTotal = Pagina(admin, {{"ORDEM", "total"}});
  const auto joaoT = porTotal.find(">João<"), mariaT = porTotal.find(">Maria<"), zecaT = porTotal.find(zecaEscapado);
  EXPECT_LT(joaoT, mariaT);
  EXPECT_LT(mariaT, zecaT);  // without sales, last
  EXPECT_THAT(porTotal, HasSubstr("VALUE=\"Ordenado por nome\""));
  // An ORDEM value that holds SQL text is not run, and all three salespeople are still listed
  // afterwards.
  EXPECT_THAT(Pagina(admin, {{"ORDEM", "nome; drop table tabvend"}}), HasSubstr("Nº de vendedores cadastrados: 3"));

  // With the table empty, the list is replaced by its own message.
  test::ExecutaSql(inst.Banco(), "delete from TABVEND");
  EXPECT_THAT(Pagina(admin), HasSubstr("Não existem vendedores cadastrados."));
}

TEST_F(VendedoresTest, AddingReadsTheCommissionWithADecimalComma) {
  const std::string formulario = Pagina(admin, {{"ACAO", "INCLUIR"}});
  EXPECT_THAT(formulario, HasSubstr("NAME=\"INCVEND\""));
  EXPECT_THAT(formulario, HasSubstr("onSubmit=\"return ValidaNOME(this)\""));
  EXPECT_THAT(formulario, HasSubstr("NAME=\"COMISSAO\" SIZE=\"5\" MAXLENGTH=\"2\""));

  // An empty gravada marks a case that must be rejected. The other two cases show that the comma
  // is read as a decimal point and that a blank commission is stored as 0.
  struct Caso {
    const char *nome, *comissao;
    const char* gravada;  // empty: nothing stored
  } casos[] = {{"Ana", "5,5", "5.5"}, {"Bia", "", "0.0"}, {"Caio", "abc", ""}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.comissao);
    const std::string nome = caso.nome;
    // The name is sent padded with spaces but looked up unpadded, so the stored name must be
    // trimmed.
    const std::string pagina =
        Pagina(admin, {{"ACAO", "INCLUIR"}, {"NOME", "  " + nome + "  "}, {"COMISSAO", caso.comissao}});
    const std::string gravada = Valor("select Comissao from TABVEND where Nome='" + nome + "'");
    EXPECT_EQ(gravada, caso.gravada);
    if (*caso.gravada) {
      EXPECT_THAT(pagina, HasSubstr("alert(\"Vendedor cadastrado com sucesso.\");"));
      EXPECT_THAT(pagina, HasSubstr("Cadastro de vendedores"));
    } else {
      EXPECT_THAT(pagina, HasSubstr("alert(\"O valor da comissão está inválido!\");\r\nhistory.back(-1);"));
    }
  }
}

TEST_F(VendedoresTest, DeletingNeedsLevelThreeAndClearsTheLinks) {
  const std::string gerente = inst.Entra("GERENTE", "gggggg");
  // GERENTE has level 2, so deleting is refused. The refusal page has no lixo.jpg, the row stays,
  // and nothing is written to the history.
  const std::string recusa = Pagina(gerente, {{"APAGAR", "1"}});
  EXPECT_THAT(recusa, HasSubstr("alert(\"Seu nível de acesso não permite apagar o cadastro de um vendedor.\");"));
  EXPECT_THAT(recusa, Not(HasSubstr("lixo.jpg")));
  EXPECT_EQ(Valor("select count(*) from TABVEND where Controle=1"), "1");
  EXPECT_THAT(Historico(gerente), Not(HasSubstr("Apagou")));

  // Deleting Maria removes her row and clears the LkVendedor links of her customers and orders.
  // João's links stay as they were.
  const std::string apagado = Pagina(admin, {{"APAGAR", "1"}});
  EXPECT_THAT(apagado, HasSubstr("alert(\"O cadastro do vendedor foi apagado.\");"));
  EXPECT_THAT(apagado, HasSubstr("Nº de vendedores cadastrados: 2"));
  EXPECT_EQ(Valor("select count(*) from TABVEND where Controle=1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCLI where LkVendedor=1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABEST3A where LkVendedor=1"), "0");
  EXPECT_EQ(Valor("select count(*) from TABCLI where LkVendedor=2"), "1");
  EXPECT_THAT(Historico(admin), HasSubstr("Apagou cadastro do vendedor 1"));
}

// The clearing of the order links fails here, so what survives shows what was committed before it.
TEST_F(VendedoresTest, ManyLinksCommitTheDeletionBeforeClearingThem) {
  // The two cases differ by one order: 256 links in all against 255. Only at 256 are the
  // salesperson and the customer links expected to be gone despite the error.
  struct Caso {
    int clientes, pedidos;
    bool apagadoMesmoComErro;
  } casos[] = {{100, 156, true}, {100, 155, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pedidos);
    // A separate installation keeps the extra rows and the trigger out of the fixture's inst. This
    // is also why the request is built here rather than through Pagina.
    InstalacaoTeste local;
    test::ExecutaSql(local.Banco(), std::string(kUsuarios) + kVendedores + Referencias("TABCLI", caso.clientes) +
                                        Referencias("TABEST3A", caso.pedidos) +
                                        "create trigger falha before update on TABEST3A "
                                        "begin select raise(abort, 'falha simulada'); end;");
    const std::string token = local.Entra("ADMIN", "123456");
    const std::string pagina = local.Executa("/CadastroVendedores", {{"VALIDADOR", token}, {"APAGAR", "3"}}).content;
    EXPECT_THAT(pagina, HasSubstr("falha simulada"));
    auto valor = [&](const std::string& sql) { return test::ConsultaValor(local.Banco(), sql); };
    EXPECT_EQ(valor("select count(*) from TABVEND where Controle=3"), caso.apagadoMesmoComErro ? "0" : "1");
    EXPECT_EQ(valor("select count(*) from TABCLI where LkVendedor=3"),
              caso.apagadoMesmoComErro ? "0" : std::to_string(caso.clientes));
    EXPECT_EQ(valor("select count(*) from TABEST3A where LkVendedor=3"), std::to_string(caso.pedidos));
  }
}

}  // namespace
