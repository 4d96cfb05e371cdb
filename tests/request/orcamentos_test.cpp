// Quotes: the list with its deletion and paging, the editor, the conversions between quote and cart, the printed
// and e-mailed quote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/Instalacao.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN: every quote right, may change quoted prices, 10% maximum discount. VENDE: quotes without deletion, fixed
// prices, no maximum discount. SEMORCA: no quotes at all.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnPv,MnOrcamento,MnOrcaApagar,OrcIncAPV,SW_VPC,descMax,"
    "PVLibDev) values"
    "(1,'ADMIN','123456',3,1,1,1,1,1,1,10,1),"
    "(2,'VENDE','vende1',1,2,1,1,0,0,0,0,0),"
    "(3,'SEMORCA','semorc',2,0,1,0,0,0,0,0,0);";

// 1 a person without salesperson; 2 a company with contact and salesperson 2; 3 owes an overdue receivable.
constexpr const char* kCadastros =
    "insert into TABVEND(Controle,Nome) values(1,'Maria Vendedora'),(2,'João <Balconista>');"
    "insert into TABCLI(Controle,Codigo,Nome,TagFisica,Contato,Endereco,Bairro,Cidade,eMail,LkVendedor) values"
    "(1,'000001','Ana <Clara>',1,'','Rua 1','Centro','Campinas','ana@example.com',NULL),"
    "(2,'000002','Construtora Alfa',0,'Beto','Rua A','Vila','Campinas','',2),"
    "(3,'000003','Devedor da Silva',1,'','','','','',NULL);"
    "insert into TABCR1(LkCliente,Valor,Vencimento) values(3,100,date('now','localtime','-30 days'));"
    "insert into TABEST1(Controle,Codigo,Produto,Fabricante,Unidade,Quantidade,PrecoCusto,PrecoVenda,Inativo) values"
    "(10,'7891','Parafuso sextavado','Forte','UN',100,50,100,0),"
    "(11,'7892','Porca <grande>','','PC',0,1,2.5,0),"
    "(12,'7893','Brinde','','UN',5,0,0,0);";

class OrcamentosTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    Sql(std::string(kUsuarios) + kCadastros);
    admin = Entra("ADMIN", "123456");
  }
  void Sql(const std::string& sql) { test::ExecutaSql(inst.Banco(), sql); }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // A quote of the customer on the date with lines of (product, quantity, total).
  void Orcamento(int numero, int cliente, const std::string& data, std::vector<std::tuple<int, double, double>> linhas,
                 const std::string& nome = "") {
    Sql("insert into TABEST4(Controle,Data,LkCliente,Cliente,LkVendedor,Obs,Total) values(" + std::to_string(numero) +
        ",'" + data + "'," + std::to_string(cliente) + ",'" + nome + "',NULL,'',0)");
    for (const auto& [produto, quantidade, total] : linhas)
      Sql("insert into TABEST5(LkOrcamento,LkProduto,Produto,Quantidade,VlUnit,Total) values(" +
          std::to_string(numero) + "," + std::to_string(produto) + ",'Item'," + std::to_string(quantidade) + "," +
          std::to_string(total / quantidade) + "," + std::to_string(total) + ")");
  }

  std::string admin;
};

// --- List ----------------------------------------------------------------------------------------------------

TEST_F(OrcamentosTest, ListRefusesUsersWithoutTheRight) {
  const std::string pagina = Pagina("/Orcamentos", Entra("SEMORCA", "semorc"));
  EXPECT_THAT(pagina, HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(pagina, Not(HasSubstr("Orçamentos")));
}

TEST_F(OrcamentosTest, DeletionNeedsTheDeletionRight) {
  Orcamento(5, 1, "2026-01-05", {{10, 1, 100}});
  Orcamento(6, 1, "2026-01-06", {{10, 2, 200}});
  inst.Executa("/Orcamentos", {{"VALIDADOR", Entra("VENDE", "vende1")}, {"APAGAR", "5"}});
  EXPECT_EQ(Valor("select count(*) from TABEST4 where Controle=5"), "1");
  const std::string recusa = Pagina("/Orcamentos", Entra("VENDE", "vende1"), {{"APAGAR", "5"}});
  EXPECT_THAT(recusa, HasSubstr("O orçamento 5 NÃO FOI APAGADO."));
  EXPECT_THAT(recusa, Not(HasSubstr("lixo.jpg")));

  const std::string pagina = Pagina("/Orcamentos", admin, {{"APAGAR", "5"}});
  EXPECT_THAT(pagina, HasSubstr("O orçamento 5 foi apagado."));
  EXPECT_THAT(pagina, HasSubstr("Deseja realmente apagar este orçamento ?"));
  EXPECT_EQ(Valor("select count(*) from TABEST4 where Controle=5") + Valor("select count(*) from TABEST5 where LkOrcamento=5"), "00");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Apagou orçamento 5%'"), "1");
  EXPECT_THAT(Pagina("/Orcamentos", admin, {{"APAGAR", "1 or 1=1"}}), HasSubstr("NÃO FOI APAGADO."));
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
}

TEST_F(OrcamentosTest, EmptyListRules) {
  Orcamento(1, 1, "2026-01-01", {});
  EXPECT_THAT(Pagina("/Orcamentos", admin), HasSubstr("Não existem orçamentos gravados."));
  EXPECT_THAT(Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "2"}}),
              HasSubstr("Não existem orçamentos gravados para este cliente."));
  Orcamento(2, 1, "2026-01-02", {{10, 1, 100}});
  const std::string pagina = Pagina("/Orcamentos", admin);
  EXPECT_THAT(pagina, Not(HasSubstr("Não existem orçamentos")));
  EXPECT_THAT(pagina, HasSubstr("Visualizar orçamento 1"));
  EXPECT_THAT(pagina, HasSubstr("R$ 0,00"));
  // only the quote with lines can be converted
  EXPECT_EQ(pagina.find("Converter para venda") , pagina.rfind("Converter para venda"));
  EXPECT_LT(pagina.find("Visualizar orçamento 2"), pagina.find("Visualizar orçamento 1"));  // newest first
}

TEST_F(OrcamentosTest, PagesOfOneCustomerAndUnregisteredCustomers) {
  for (int i = 1; i <= 31; ++i) Orcamento(i, 1, "2026-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i), {{10, 1, 100}});
  Orcamento(40, 2, "2026-03-01", {{10, 1, 100}});
  Orcamento(41, 99, "2026-03-02", {{10, 1, 100}}, "Fulano <Antigo>");
  const std::string pagina2 = Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "1"}, {"PAGINA", "2"}});
  EXPECT_THAT(pagina2, HasSubstr("Orçamentos - Cliente 1"));
  EXPECT_THAT(pagina2, HasSubstr("NAME=\"PAGINA\""));
  EXPECT_THAT(pagina2, HasSubstr("Visualizar orçamento 1\""));
  for (const char* outro : {"Visualizar orçamento 2\"", "orçamento 40", "orçamento 41"})
    EXPECT_THAT(pagina2, Not(HasSubstr(outro)));
  const std::string todas = Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "1"}, {"NAOPAGINAR", "ON"}});
  EXPECT_THAT(todas, HasSubstr("Visualizar orçamento 31\""));
  EXPECT_THAT(todas, HasSubstr("Visualizar orçamento 1\""));

  const std::string geral = Pagina("/Orcamentos", admin);
  EXPECT_THAT(geral, HasSubstr("Fulano &lt;Antigo&gt;"));
  EXPECT_THAT(geral, HasSubstr("Construtora Alfa"));
  const std::string linha41 = geral.substr(geral.find("Fulano"), geral.find("Visualizar orçamento 40") - geral.find("Fulano"));
  EXPECT_THAT(linha41, Not(HasSubstr("Converter para venda")));
  EXPECT_THAT(linha41, HasSubstr(">-<"));
}

// --- Editor --------------------------------------------------------------------------------------------------

class EditorTest : public OrcamentosTest {
 protected:
  std::string Grava(const std::string& token, const std::string& orcamento, const std::string& produto,
                    const std::string& quantidade, const std::string& valor, const std::string& cliente = "1") {
    return Pagina("/IncluirOrcamento", token,
                  {{"CONTROLEORCA", orcamento}, {"CONTROLECLIENTE", cliente}, {"GRAVAR", "TRUE"},
                   {"CONTROLEPRODUTO", produto}, {"Quantidade", quantidade}, {"Valor", valor}});
  }
  std::string Linhas() {
    return Valor("select group_concat(LkOrcamento||':'||LkProduto||'/'||Quantidade||'/'||VlUnit||'/'||Total, ' ') "
                 "from (select * from TABEST5 order by Controle)");
  }
};

TEST_F(EditorTest, DiscountIsCheckedOnExactDecimals) {
  struct Caso {
    const char* usuario;
    const char* senha;
    const char* produto;
    const char* valor;
    const char* mensagem;  // empty when the line is saved
  } casos[] = {
      {"ADMIN", "123456", "10", "90,00", ""},
      {"ADMIN", "123456", "10", "89,99", "ERRO: O desconto máximo permitido foi ultrapassado (10,01%)."},
      {"ADMIN", "123456", "12", "5,00", ""},  // a product priced 0 is no division by zero
      {"ADMIN", "123456", "10", "abc", "Valor inválido."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.produto) + " " + c.valor);
    Sql("delete from TABEST4; delete from TABEST5;");
    const std::string pagina = Grava(admin, "0", c.produto, "1", c.valor);
    if (*c.mensagem) {
      EXPECT_THAT(pagina, HasSubstr(c.mensagem));
      EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "00");
    } else {
      EXPECT_THAT(pagina, HasSubstr("Incluir orçamento"));
      EXPECT_EQ(Valor("select count(*) from TABEST5"), "1");
    }
  }
  EXPECT_THAT(Grava(admin, "0", "10", "1,5x", "90,00"), HasSubstr("Quantidade inválida"));
  // Without a maximum discount any price passes; without the price right the posted price is not trusted.
  const std::string vende = Entra("VENDE", "vende1");
  Sql("delete from TABEST4; delete from TABEST5;");
  Grava(vende, "0", "10", "2", "1,00");
  EXPECT_EQ(Linhas(), Valor("select max(Controle) from TABEST4") + ":10/2.0/100/200");
}

TEST_F(EditorTest, FirstSaveCreatesOneHeaderThatLaterFormsCarry) {
  const std::string pagina = Grava(admin, "0", "10", "3", "95,00", "2");
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
  const std::string numero = Valor("select Controle from TABEST4");
  EXPECT_EQ(Valor("select LkCliente||'/'||TagCliente||'/'||Cliente||'/'||Contato||'/'||LkVendedor||'/'||LkUser||'/'||Total "
                  "from TABEST4"),
            "2/2/Construtora Alfa/Beto/2/1/285");
  EXPECT_THAT(pagina, HasSubstr("name=\"CONTROLEORCA\" value=\"" + numero + "\""));
  EXPECT_THAT(pagina, Not(HasSubstr("name=\"CONTROLEORCA\" value=\"0\"")));
  EXPECT_THAT(pagina, HasSubstr("Orçamento nº " + numero + " - Cliente: Construtora Alfa"));
  EXPECT_THAT(pagina, HasSubstr("Mostrar orçamento"));

  const std::string segunda = Grava(admin, numero, "10", "4", "90,00", "2");
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
  EXPECT_EQ(Linhas(), numero + ":10/4.0/90/360");
  EXPECT_EQ(Valor("select Total from TABEST4"), "360");
  EXPECT_THAT(Grava(admin, "0", "10", "1", "90,00", "77"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Grava(admin, "999", "10", "1", "90,00"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Grava(admin, numero, "999", "1", "90,00"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "11");
}

TEST_F(EditorTest, QuotedLineShowsItsQuantityAndUnitPrice) {
  Orcamento(7, 1, "2026-01-07", {{11, 3, 30}});
  const std::string pagina = Pagina("/IncluirOrcamento", admin,
                                    {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"MOSTRARORCAMENTO", "TRUE"}});
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"3\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"10,00\""));
  EXPECT_THAT(pagina, HasSubstr("Porca &lt;grande&gt;"));
  EXPECT_THAT(pagina, HasSubstr("Total: <B>R$ 30,00"));
  // a forged price does not pass for a user who may not change it
  Grava(Entra("VENDE", "vende1"), "7", "11", "3", "0,01");
  EXPECT_EQ(Linhas(), "7:11/3.0/10/30");
}

TEST_F(EditorTest, LinesAreDeletedOnlyFromTheCurrentQuote) {
  Orcamento(7, 1, "2026-01-07", {{10, 1, 100}});
  Orcamento(8, 1, "2026-01-08", {{10, 2, 200}});
  const std::string linha8 = Valor("select Controle from TABEST5 where LkOrcamento=8");
  const std::string linha7 = Valor("select Controle from TABEST5 where LkOrcamento=7");
  Pagina("/IncluirOrcamento", admin, {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"APAGAR", linha8}});
  EXPECT_EQ(Valor("select count(*) from TABEST5"), "2");
  const std::string pagina = Pagina("/IncluirOrcamento", admin,
                                    {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"APAGAR", linha7},
                                     {"MOSTRARORCAMENTO", "TRUE"}});
  EXPECT_EQ(Valor("select count(*) from TABEST5 where LkOrcamento=7"), "0");
  EXPECT_EQ(Valor("select Total from TABEST4 where Controle=7"), "0");
  EXPECT_THAT(pagina, HasSubstr("Total: <B>R$ 0,00"));
}

TEST_F(EditorTest, Finishing) {
  Orcamento(7, 1, "2026-01-07", {{10, 1, 100}});
  Sql("insert into tabarquivos(Ident,Texto) values('OrcaMemo','Validade: 10 dias')");
  const std::string dados = Pagina("/IncluirOrcamento", admin,
                                   {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"FINALIZARORCAMENTO", "DADOS"}});
  EXPECT_THAT(dados, HasSubstr("Finalizar orçamento"));
  EXPECT_THAT(dados, HasSubstr("Validade: 10 dias"));
  EXPECT_THAT(dados, HasSubstr("Maria Vendedora"));
  const std::string fim = Pagina("/IncluirOrcamento", admin,
                                 {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"FINALIZARORCAMENTO", "GRAVAR"},
                                  {"VENDEDOR", "2"}, {"OBS", "  Entrega rápida  "}});
  EXPECT_THAT(fim, HasSubstr("Orçamento finalizado."));
  EXPECT_THAT(fim, HasSubstr("Nº do orçamento: 7"));
  EXPECT_EQ(Valor("select Obs||'/'||LkVendedor from TABEST4 where Controle=7"), "Entrega rápida/2");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Finalizou orçamento 7%'"), "1");
  EXPECT_THAT(Pagina("/IncluirOrcamento", admin,
                     {{"CONTROLEORCA", "99"}, {"FINALIZARORCAMENTO", "GRAVAR"}, {"OBS", "x"}}),
              HasSubstr("Registro não localizado no banco de dados."));
}

}  // namespace
