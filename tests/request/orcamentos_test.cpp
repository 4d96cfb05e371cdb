// Quotes: the list with its deletion and paging, the editor, the conversions between quote and cart, the printed
// and e-mailed quote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/Processo.h"
#include "support/TempDir.h"

#include "pages/Criptografa.h"
#include "support/ChavesForjadas.h"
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

// Each test starts with the users of kUsuarios, the customers, salespeople and products of
// kCadastros, and an ADMIN session.
class OrcamentosTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    // The users and records go in before Entra, which logs in with ADMIN's row.
    Sql(std::string(kUsuarios) + kCadastros);
    admin = Entra("ADMIN", "123456");
  }
  void Sql(const std::string& sql) { test::ExecutaSql(inst.Banco(), sql); }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // A quote of the customer on the date with lines of (product, quantity, total).
  void Orcamento(int numero, int cliente, const std::string& data, std::vector<std::tuple<int, double, double>> linhas,
                 const std::string& nome = "") {
    // The header always gets Total 0 and no salesperson, whatever its lines add up to. nome is
    // stored only as the free-text customer name.
    Sql("insert into TABEST4(Controle,Data,LkCliente,Cliente,LkVendedor,Obs,Total) values(" + std::to_string(numero) +
        ",'" + data + "'," + std::to_string(cliente) + ",'" + nome + "',NULL,'',0)");
    // Each line's unit price is total/quantity, for example 180 over 2 is 90, written with
    // to_string's six decimals.
    for (const auto& [produto, quantidade, total] : linhas)
      Sql("insert into TABEST5(LkOrcamento,LkProduto,Produto,Quantidade,VlUnit,Total) values(" +
          std::to_string(numero) + "," + std::to_string(produto) + ",'Item'," + std::to_string(quantidade) + "," +
          std::to_string(total / quantidade) + "," + std::to_string(total) + ")");
  }

  std::string admin;
};

// --- List ----------------------------------------------------------------------------------------------------

TEST_F(OrcamentosTest, ListRefusesUsersWithoutTheRight) {
  // SEMORCA has no MnOrcamento, so the list page is refused outright.
  const std::string pagina = Pagina("/Orcamentos", Entra("SEMORCA", "semorc"));
  EXPECT_THAT(pagina, HasSubstr("Você não pode acessar esta opção do sistema."));
  // The refusal must not show the list heading either.
  EXPECT_THAT(pagina, Not(HasSubstr("Orçamentos")));
}

TEST_F(OrcamentosTest, DeletionNeedsTheDeletionRight) {
  Orcamento(5, 1, "2026-01-05", {{10, 1, 100}});
  Orcamento(6, 1, "2026-01-06", {{10, 2, 200}});
  // VENDE lacks MnOrcaApagar, so a direct post leaves quote 5 in place.
  inst.Executa("/Orcamentos", {{"VALIDADOR", Entra("VENDE", "vende1")}, {"APAGAR", "5"}});
  EXPECT_EQ(Valor("select count(*) from TABEST4 where Controle=5"), "1");
  const std::string recusa = Pagina("/Orcamentos", Entra("VENDE", "vende1"), {{"APAGAR", "5"}});
  EXPECT_THAT(recusa, HasSubstr("O orçamento 5 NÃO FOI APAGADO."));
  // VENDE's refusal page shows no trash icon for deletion.
  EXPECT_THAT(recusa, Not(HasSubstr("lixo.jpg")));

  const std::string pagina = Pagina("/Orcamentos", admin, {{"APAGAR", "5"}});
  EXPECT_THAT(pagina, HasSubstr("O orçamento 5 foi apagado."));
  EXPECT_THAT(pagina, HasSubstr("Deseja realmente apagar este orçamento ?"));
  // Both counts are zero: the header and its lines are removed together.
  EXPECT_EQ(Valor("select count(*) from TABEST4 where Controle=5") + Valor("select count(*) from TABEST5 where LkOrcamento=5"), "00");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Apagou orçamento 5%'"), "1");
  // A key that is no number is refused, and quote 6 survives as the only header.
  EXPECT_THAT(Pagina("/Orcamentos", admin, {{"APAGAR", "1 or 1=1"}}), HasSubstr("NÃO FOI APAGADO."));
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
}

// Deleting through the generic record page with encrypted table and key applies the same right as
// the quote list.
TEST_F(OrcamentosTest, RecordDeletionOfAQuoteFollowsTheSameRule) {
  Orcamento(5, 1, "2026-01-05", {{10, 1, 100}});
  auto apaga = [&](const std::string& token) {
    return Pagina("/ApagarRegistro", token,
                  {{"TABELA", pages::Criptografa("TABEST4", true)}, {"CONTROLE", pages::Criptografa("5", true)}});
  };
  EXPECT_THAT(apaga(Entra("VENDE", "vende1")), HasSubstr("Você não pode acessar esta opção do sistema."));
  // "11" means one header and one line, both still there after VENDE's refusal.
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "11");
  EXPECT_THAT(apaga(admin), HasSubstr("O registro foi apagado."));
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "00");
}

TEST_F(OrcamentosTest, EmptyListRules) {
  // A quote with no lines alone gives the empty-list message.
  Orcamento(1, 1, "2026-01-01", {});
  EXPECT_THAT(Pagina("/Orcamentos", admin), HasSubstr("Não existem orçamentos gravados."));
  EXPECT_THAT(Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "2"}}),
              HasSubstr("Não existem orçamentos gravados para este cliente."));
  Orcamento(2, 1, "2026-01-02", {{10, 1, 100}});
  const std::string pagina = Pagina("/Orcamentos", admin);
  EXPECT_THAT(pagina, Not(HasSubstr("Não existem orçamentos")));
  EXPECT_THAT(pagina, HasSubstr("Visualizar orçamento 1"));
  // Quote 1 still has no lines and its header Total is 0, so it lists at R$ 0,00.
  EXPECT_THAT(pagina, HasSubstr("R$ 0,00"));
  // only the quote with lines can be converted
  EXPECT_EQ(pagina.find("Converter para venda") , pagina.rfind("Converter para venda"));
  EXPECT_LT(pagina.find("Visualizar orçamento 2"), pagina.find("Visualizar orçamento 1"));  // newest first
}

TEST_F(OrcamentosTest, PagesOfOneCustomerAndUnregisteredCustomers) {
  // 31 quotes of customer 1, one per day of January. With 30 a page, newest first, the second page
  // holds only quote 1.
  for (int i = 1; i <= 31; ++i) Orcamento(i, 1, "2026-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i), {{10, 1, 100}});
  Orcamento(40, 2, "2026-03-01", {{10, 1, 100}});
  // Customer 99 has no TABCLI record, so the list must use the stored name "Fulano <Antigo>".
  Orcamento(41, 99, "2026-03-02", {{10, 1, 100}}, "Fulano <Antigo>");
  const std::string pagina2 = Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "1"}, {"PAGINA", "2"}});
  EXPECT_THAT(pagina2, HasSubstr("Orçamentos - Cliente 1"));
  EXPECT_THAT(pagina2, HasSubstr("NAME=\"PAGINA\""));
  // The closing quote keeps "orçamento 1" from matching quotes 10 to 19 and 31.
  EXPECT_THAT(pagina2, HasSubstr("Visualizar orçamento 1\""));
  for (const char* outro : {"Visualizar orçamento 2\"", "orçamento 40", "orçamento 41"})
    EXPECT_THAT(pagina2, Not(HasSubstr(outro)));
  // NAOPAGINAR lists every quote of the customer on one page.
  const std::string todas = Pagina("/Orcamentos", admin, {{"CONTROLECLIENTE", "1"}, {"NAOPAGINAR", "ON"}});
  EXPECT_THAT(todas, HasSubstr("Visualizar orçamento 31\""));
  EXPECT_THAT(todas, HasSubstr("Visualizar orçamento 1\""));

  const std::string geral = Pagina("/Orcamentos", admin);
  EXPECT_THAT(geral, HasSubstr("Fulano &lt;Antigo&gt;"));
  EXPECT_THAT(geral, HasSubstr("Construtora Alfa"));
  // Newest first puts quote 41 just before quote 40, so this slice is quote 41's row alone.
  const std::string linha41 = geral.substr(geral.find("Fulano"), geral.find("Visualizar orçamento 40") - geral.find("Fulano"));
  EXPECT_THAT(linha41, Not(HasSubstr("Converter para venda")));
  // A quote of an unregistered customer offers no conversion and shows "-" in its place.
  EXPECT_THAT(linha41, HasSubstr(">-<"));
}

// --- Editor --------------------------------------------------------------------------------------------------

class EditorTest : public OrcamentosTest {
 protected:
  // Posts one line save. orcamento "0" makes the editor create a new header, and cliente defaults
  // to customer 1.
  std::string Grava(const std::string& token, const std::string& orcamento, const std::string& produto,
                    const std::string& quantidade, const std::string& valor, const std::string& cliente = "1") {
    return Pagina("/IncluirOrcamento", token,
                  {{"CONTROLEORCA", orcamento}, {"CONTROLECLIENTE", cliente}, {"GRAVAR", "TRUE"},
                   {"CONTROLEPRODUTO", produto}, {"Quantidade", quantidade}, {"Valor", valor}});
  }
  // All lines in insertion order, as quote:product/quantity/unit price/total, joined by spaces.
  std::string Linhas() {
    return Valor("select group_concat(LkOrcamento||':'||LkProduto||'/'||Quantidade||'/'||VlUnit||'/'||Total, ' ') "
                 "from (select * from TABEST5 order by Controle)");
  }
};

// Product 10 sells at 100 and ADMIN's maximum discount is 10. A price of 90,00 is exactly 10% and
// passes. 89,99 is 10,01% and is refused.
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
    // Each case starts with no quotes, so the counts below are that case's alone.
    Sql("delete from TABEST4; delete from TABEST5;");
    const std::string pagina = Grava(admin, "0", c.produto, "1", c.valor);
    if (*c.mensagem) {
      EXPECT_THAT(pagina, HasSubstr(c.mensagem));
      // A refused line writes nothing, not even the header of the new quote.
      EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "00");
    } else {
      EXPECT_THAT(pagina, HasSubstr("Incluir orçamento"));
      EXPECT_EQ(Valor("select count(*) from TABEST5"), "1");
    }
  }
  // A quantity with trailing text is refused.
  EXPECT_THAT(Grava(admin, "0", "10", "1,5x", "90,00"), HasSubstr("Quantidade inválida"));
  // Without a maximum discount any price passes; without the price right the posted price is not trusted.
  const std::string vende = Entra("VENDE", "vende1");
  Sql("delete from TABEST4; delete from TABEST5;");
  Grava(vende, "0", "10", "2", "1,00");
  // VENDE has no maximum discount and no price right. The posted 1,00 is ignored, and the line
  // keeps product 10's price: 2 × 100 = 200.
  EXPECT_EQ(Linhas(), Valor("select max(Controle) from TABEST4") + ":10/2.0/100/200");
}

// A line's price and amount are kept at the configured decimals (an exact half rounds down), and the quote's total
// is their sum.
TEST_F(EditorTest, LinesAreKeptAtTheConfiguredDecimals) {
  // Product 12 is priced 0, so no discount applies. The price 0,3351 is kept as 0,34 and the
  // amount is 3 × 0,34 = 1,02.
  Grava(admin, "0", "12", "3", "0,3351");
  const std::string numero = Valor("select Controle from TABEST4");
  // 1,5 × 2,99 = 4,485 is an exact half and is kept as 4,48. The header Total is 1,02 + 4,48 =
  // 5,5.
  Grava(admin, numero, "11", "1,5", "2,99");
  EXPECT_EQ(Linhas(), numero + ":12/3.0/0.34/1.02 " + numero + ":11/1.5/2.99/4.48");
  EXPECT_EQ(Valor("select Total from TABEST4"), "5.5");
}

TEST_F(EditorTest, FirstSaveCreatesOneHeaderThatLaterFormsCarry) {
  // Customer 2 is a company whose salesperson is 2. 95,00 is a 5% discount, within ADMIN's 10%.
  const std::string pagina = Grava(admin, "0", "10", "3", "95,00", "2");
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
  const std::string numero = Valor("select Controle from TABEST4");
  // The new header copies the customer's key, type, name, contact and salesperson, and LkUser is
  // ADMIN, 1. The total is 3 × 95 = 285.
  EXPECT_EQ(Valor("select LkCliente||'/'||TagCliente||'/'||Cliente||'/'||Contato||'/'||LkVendedor||'/'||LkUser||'/'||Total "
                  "from TABEST4"),
            "2/2/Construtora Alfa/Beto/2/1/285");
  // The form carries the new number, so the next save adds to this header instead of creating
  // another.
  EXPECT_THAT(pagina, HasSubstr("name=\"CONTROLEORCA\" value=\"" + numero + "\""));
  EXPECT_THAT(pagina, Not(HasSubstr("name=\"CONTROLEORCA\" value=\"0\"")));
  EXPECT_THAT(pagina, HasSubstr("Orçamento nº " + numero + " - Cliente: Construtora Alfa"));
  EXPECT_THAT(pagina, HasSubstr("Mostrar orçamento"));

  const std::string segunda = Grava(admin, numero, "10", "4", "90,00", "2");
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
  // Saving the same product again replaces its line: 4 × 90 = 360, still one line, and the header
  // total follows.
  EXPECT_EQ(Linhas(), numero + ":10/4.0/90/360");
  EXPECT_EQ(Valor("select Total from TABEST4"), "360");
  // An unknown customer, quote or product is refused. The counts below show nothing was added.
  EXPECT_THAT(Grava(admin, "0", "10", "1", "90,00", "77"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Grava(admin, "999", "10", "1", "90,00"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Grava(admin, numero, "999", "1", "90,00"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "11");
}

TEST_F(EditorTest, ProductSearchByNameOrCode) {
  Orcamento(7, 1, "2026-01-07", {{11, 3, 30}});
  // Searches within quote 7 by the Produto text, matching either the description or the code.
  auto pesquisa = [&](const char* texto) {
    return Pagina("/IncluirOrcamento", admin, {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"Produto", texto}});
  };
  const std::string achados = pesquisa("parafuso");
  // "parafuso" finds "Parafuso sextavado", so the search ignores case.
  EXPECT_THAT(achados, HasSubstr("Parafuso sextavado"));
  EXPECT_THAT(achados, HasSubstr("function rowOverEffect"));  // the rows light up under the mouse
  // Product 11 is found even though it is already a line of quote 7. The name is shown escaped.
  EXPECT_THAT(pesquisa("porca"), HasSubstr("Porca &lt;grande&gt;"));  // also a line of the quote
  EXPECT_THAT(pesquisa("7893"), HasSubstr("Brinde"));
  EXPECT_THAT(pesquisa("nada"), HasSubstr("Código ou descrição \"nada\" não encontrado."));
}

TEST_F(EditorTest, QuotedLineShowsItsQuantityAndUnitPrice) {
  Orcamento(7, 1, "2026-01-07", {{11, 3, 30}});
  // Showing quote 7 puts its line in the form: quantity 3 and unit price 30/3 = 10,00.
  const std::string pagina = Pagina("/IncluirOrcamento", admin,
                                    {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"MOSTRARORCAMENTO", "TRUE"}});
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"3\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"10,00\""));
  EXPECT_THAT(pagina, HasSubstr("Porca &lt;grande&gt;"));
  EXPECT_THAT(pagina, HasSubstr("Total: <B>R$ 30,00"));
  // a forged price does not pass for a user who may not change it
  Grava(Entra("VENDE", "vende1"), "7", "11", "3", "0,01");
  // For VENDE, who may not change prices, the forged 0,01 is ignored. The line keeps its quoted
  // 10, not product 11's catalog price of 2,50.
  EXPECT_EQ(Linhas(), "7:11/3.0/10/30");
}

TEST_F(EditorTest, LinesAreDeletedOnlyFromTheCurrentQuote) {
  Orcamento(7, 1, "2026-01-07", {{10, 1, 100}});
  Orcamento(8, 1, "2026-01-08", {{10, 2, 200}});
  const std::string linha8 = Valor("select Controle from TABEST5 where LkOrcamento=8");
  const std::string linha7 = Valor("select Controle from TABEST5 where LkOrcamento=7");
  // A line of quote 8 posted while editing quote 7 deletes nothing, so both lines remain.
  Pagina("/IncluirOrcamento", admin, {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"APAGAR", linha8}});
  EXPECT_EQ(Valor("select count(*) from TABEST5"), "2");
  const std::string pagina = Pagina("/IncluirOrcamento", admin,
                                    {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"APAGAR", linha7},
                                     {"MOSTRARORCAMENTO", "TRUE"}});
  EXPECT_EQ(Valor("select count(*) from TABEST5 where LkOrcamento=7"), "0");
  // After quote 7 loses its only line, its stored total is recomputed to 0.
  EXPECT_EQ(Valor("select Total from TABEST4 where Controle=7"), "0");
  EXPECT_THAT(pagina, HasSubstr("Total: <B>R$ 0,00"));
}

TEST_F(EditorTest, Finishing) {
  Orcamento(7, 1, "2026-01-07", {{10, 1, 100}});
  Sql("insert into tabarquivos(Ident,Texto) values('OrcaMemo','Validade: 10 dias')");
  // The DADOS step shows the finishing form, with the memo text from tabarquivos and the
  // salesperson choices.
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
  // The notes are stored trimmed, along with the chosen salesperson 2.
  EXPECT_EQ(Valor("select Obs||'/'||LkVendedor from TABEST4 where Controle=7"), "Entrega rápida/2");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Finalizou orçamento 7%'"), "1");
  // Finishing an unknown quote is refused.
  EXPECT_THAT(Pagina("/IncluirOrcamento", admin,
                     {{"CONTROLEORCA", "99"}, {"FINALIZARORCAMENTO", "GRAVAR"}, {"OBS", "x"}}),
              HasSubstr("Registro não localizado no banco de dados."));
}

// The quote's salesperson is one of TABVEND; none chosen (0) keeps the stored one.
TEST_F(EditorTest, FinishingRefusesASalespersonOfNoRecord) {
  Orcamento(7, 1, "2026-01-07", {{10, 1, 100}});
  auto finaliza = [&](const std::string& vendedor) {
    return Pagina("/IncluirOrcamento", admin,
                  {{"CONTROLEORCA", "7"}, {"CONTROLECLIENTE", "1"}, {"FINALIZARORCAMENTO", "GRAVAR"},
                   {"VENDEDOR", vendedor}, {"OBS", "Forjado"}});
  };
  // Every forged salesperson key is refused before anything is written. The header keeps empty
  // notes and no salesperson.
  for (const char* forjado : test::kChavesForjadas) EXPECT_THAT(finaliza(forjado), HasSubstr("Vendedor inválido."));
  EXPECT_EQ(Valor("select coalesce(Obs,'')||'/'||coalesce(LkVendedor,'null') from TABEST4 where Controle=7"), "/null");
  // Salesperson 0 means none chosen. The notes are saved and the stored salesperson, null here, is
  // kept.
  EXPECT_THAT(finaliza("0"), HasSubstr("Orçamento finalizado."));
  EXPECT_EQ(Valor("select Obs||'/'||coalesce(LkVendedor,'null') from TABEST4 where Controle=7"), "Forjado/null");
}

// --- Conversions -------------------------------------------------------------------------------------------

class ConversaoTest : public OrcamentosTest {
 protected:
  // Always posts customer 2 alongside the quote key, so a test can show that the quote's own
  // customer wins. extras go after these fields.
  std::string Converte(const std::string& token, const std::string& orcamento, InstalacaoTeste::Campos extras = {}) {
    InstalacaoTeste::Campos campos = {{"CONTROLE", orcamento}, {"CONTROLECLIENTE", "2"}};
    campos.insert(campos.end(), extras.begin(), extras.end());
    return Pagina("/OrcamentoVenda", token, campos);
  }
  // The customer's cart lines in insertion order, as product/quantity/Total/TotVenda.
  std::string Carrinho(int cliente) {
    return Valor("select group_concat(LkEst1||'/'||Quantidade||'/'||Total||'/'||TotVenda, ' ') from (select * from "
                 "TabTARVEXVenda where LkCliente=" + std::to_string(cliente) + " order by Controle)");
  }
};

TEST_F(ConversaoTest, QuoteBecomesTheQuoteCustomersCart) {
  Orcamento(7, 1, "2026-01-07", {{10, 2, 180}, {11, 4, 10}});
  Sql("update TABEST4 set LkVendedor=2, Obs=' Urgente ' where Controle=7;"
      "insert into TabTARVEXVenda2(LkCliente,Data,LkVendedor,Obs) values(1,'2025-01-01',1,'velho')");
  const std::string pagina = Converte(admin, "7");  // the posted customer 2 is not the quote's
  EXPECT_THAT(pagina, HasSubstr("O orçamento foi transformado em venda e apagado."));
  // The quote belongs to customer 1, so its lines land in customer 1's cart. Each line takes the
  // quoted total as both Total and TotVenda.
  EXPECT_EQ(Carrinho(1), "10/2.0/180/180 11/4.0/10/10");
  EXPECT_EQ(Carrinho(2), "");
  // One header remains, carrying the quote's date, salesperson 2 and the trimmed notes.
  EXPECT_EQ(Valor("select count(*)||'/'||max(Data)||'/'||max(LkVendedor)||'/'||max(Obs) from TabTARVEXVenda2"),
            "1/2026-01-07/2/Urgente");
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "00");
}

TEST_F(ConversaoTest, RefusalsChangeNothing) {
  Orcamento(7, 1, "2026-01-07", {{10, 2, 180}});
  Orcamento(8, 99, "2026-01-08", {{10, 1, 90}});
  // Customer 1 now has a pending cart line, which blocks converting quote 7.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,11,1,2.5,2.5)");
  EXPECT_THAT(Converte(admin, "7"), HasSubstr("existe uma venda não finalizada para este cliente."));
  EXPECT_THAT(Converte(admin, "8"), HasSubstr("o cliente não foi cadastrado."));
  // An empty key gets the same unregistered-customer refusal as quote 8.
  EXPECT_THAT(Converte(admin, ""), HasSubstr("o cliente não foi cadastrado."));
  EXPECT_THAT(Converte(admin, "1 or 1=1"), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Converte(Entra("SEMORCA", "semorc"), "7"), HasSubstr("Você não pode acessar esta opção do sistema."));
  // Both quotes and the one cart line are untouched: "2" headers, then the cart line.
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Carrinho(1), "211/1.0/2.5/2.5");
}

TEST_F(ConversaoTest, DebtorNeedsTheSharedPasswordCheck) {
  // Customer 3 owes a receivable due 30 days ago, so converting asks for the SAVCD password.
  Orcamento(9, 3, "2026-01-09", {{10, 1, 100}});
  Sql("insert into TABUSER(Controle,Nome,Senha,Nivel,PVLibDev) values(4,'OUTRO','libera',2,0),(5,'LIBERA','LIBERA',2,1)");
  EXPECT_THAT(Converte(admin, "9"), HasSubstr("SAVCD"));
  // "errada" matches no user. "libera" matches both OUTRO and LIBERA, which the acceptance below
  // shows after OUTRO is deleted, and a password that fits two users is refused.
  for (const char* senha : {"errada", "libera"}) {  // two users share the second password
    SCOPED_TRACE(senha);
    const auto resposta = inst.Executa("/OrcamentoVenda", {{"VALIDADOR", admin}, {"CONTROLE", "9"}, {"SAVCD", senha}});
    EXPECT_THAT(resposta.content, HasSubstr("A senha informada não permite autorizar vendas para clientes devedores."));
  }
  EXPECT_EQ(Carrinho(3), "");
  Sql("delete from TABUSER where Controle=4");
  // With only LIBERA matching, whose PVLibDev is 1, the debtor's quote converts.
  EXPECT_THAT(Converte(admin, "9", {{"SAVCD", "libera"}}), HasSubstr("transformado em venda"));
  EXPECT_EQ(Carrinho(3), "10/1.0/100/100");
}

// The cart becomes VENDE's quote of customer 1. In each case the cart and its header are gone
// afterwards.
TEST_F(ConversaoTest, CartBecomesAQuote) {
  const std::string vende = Entra("VENDE", "vende1");
  struct Caso {
    const char* nome;
    const char* cabecalho;  // SQL for the cart header, or empty
    const char* linhas;
    // Expected result: the header's salesperson/notes/total, a bar, then the lines as
    // product/quantity/unit price/total.
    const char* esperado;  // vendedor/obs/total and the lines
  } casos[] = {
      {"with header", "insert into TabTARVEXVenda2(LkCliente,LkVendedor,Obs) values(1,1,' Nota ')",
       "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,3,300,200),(1,11,0,0,0)",
       "1/Nota/200|10/3.0/66.6667/200 11/0.0/0/0"},
      {"without header", "",
       "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,1,100,90)",
       "2//90|10/1.0/90/90"},
      {"empty cart", "", "", "2//0|"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Sql(std::string("delete from TABEST4; delete from TABEST5;") + c.cabecalho + ";" + c.linhas);
    // The posted name is stored trimmed but unescaped, with TagCliente 1 for a person.
    const std::string pagina = Pagina("/VendaOrcamento", vende, {{"CONTROLECLIENTE", "1"}, {"NOMECLIENTE", " Ana <Clara> "}});
    EXPECT_THAT(pagina, HasSubstr("A venda não finalizada foi gravada como orçamento e apagada."));
    EXPECT_EQ(Valor("select coalesce(LkVendedor,'')||'/'||Obs||'/'||Total||'|'||coalesce((select group_concat("
                    "LkProduto||'/'||Quantidade||'/'||VlUnit||'/'||Total, ' ') from (select * from TABEST5 order by "
                    "Controle)),'') from TABEST4"),
              c.esperado);
    EXPECT_EQ(Valor("select Cliente||TagCliente from TABEST4"), "Ana <Clara>1");
    // The empty cart string followed by a header count of "0".
    EXPECT_EQ(Carrinho(1) + Valor("select count(*) from TabTARVEXVenda2"), "0");
  }
  // An unknown customer is refused.
  EXPECT_THAT(Pagina("/VendaOrcamento", vende, {{"CONTROLECLIENTE", "77"}}),
              HasSubstr("Registro não localizado no banco de dados."));
}

TEST_F(ConversaoTest, AFailureHalfwayLeavesQuoteAndCartAsTheyWere) {
  Orcamento(7, 1, "2026-01-07", {{10, 2, 180}, {11, 4, 10}});
  // The trigger aborts the insert of the second line, halfway through the conversion.
  Sql("create trigger falha after insert on TabTARVEXVenda when new.LkEst1=11 begin select raise(abort,'falhou'); end");
  Converte(admin, "7");
  // The quote keeps its header and both lines, and the cart has neither a line nor a header. The
  // conversion is all or nothing.
  EXPECT_EQ(Valor("select count(*) from TABEST4") + Valor("select count(*) from TABEST5"), "12");
  EXPECT_EQ(Carrinho(1) + Valor("select count(*) from TabTARVEXVenda2"), "0");
  Sql("drop trigger falha; insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(2,10,1,100,100),"
      "(2,11,1,2.5,2.5);"
      "create trigger falha after insert on TABEST5 when new.LkProduto=11 begin select raise(abort,'falhou'); end");
  // In the other direction, the trigger on TABEST5 fails while customer 2's cart becomes a quote.
  Pagina("/VendaOrcamento", admin, {{"CONTROLECLIENTE", "2"}});
  // Only quote 7 is left, so no partial quote was kept, and customer 2's cart is intact.
  EXPECT_EQ(Valor("select count(*) from TABEST4"), "1");
  EXPECT_EQ(Carrinho(2), "10/1.0/100/100 11/1.0/2.5/2.5");
}

// --- Printed and e-mailed quote ------------------------------------------------------------------------------

class ImpressaoTest : public OrcamentosTest {
 protected:
  void SetUp() override {
    OrcamentosTest::SetUp();
    // Quote 7 of customer 2 with two lines, an empty contact, total 190, two-line notes with
    // markup, and a product name with markup.
    Orcamento(7, 2, "2026-01-07", {{10, 2, 180}, {11, 4, 10}});
    Sql("update TABEST4 set Contato='', Total=190, Obs='Linha 1' || char(10) || '<b>Linha 2</b>' where Controle=7;"
        "update TABEST5 set Produto='Porca <grande>' where LkProduto=11");
  }
  // ACAO "VER" only views the quote. An empty ACAO prints it.
  std::string Imprime(const std::string& acao = "") {
    return Pagina("/ImprimirOrcamentoZUN", admin, {{"CONTROLEORCAMENTO", "7"}, {"ACAO", acao}});
  }
  std::string Historico() {
    // Counts the session's print entries for quote 7.
    return Valor("select count(*) from TabTARVEX where Historico like '%Imprimiu orçamento 7%'");
  }
};

TEST_F(ImpressaoTest, ViewingAndPrinting) {
  const std::string ver = Imprime("VER");
  // Viewing writes no history, offers deletion and does not open the print dialog.
  EXPECT_EQ(Historico(), "0");
  EXPECT_THAT(ver, HasSubstr("Porca &lt;grande&gt;"));
  EXPECT_THAT(ver, HasSubstr("&lt;b&gt;Linha 2&lt;/b&gt;"));
  EXPECT_THAT(ver, HasSubstr("R$ 190,00"));
  EXPECT_THAT(ver, HasSubstr("Deseja realmente apagar este orçamento ?"));
  EXPECT_THAT(ver, Not(HasSubstr("Vendedor: ")));
  EXPECT_THAT(ver, Not(HasSubstr("window.print()")));
  const std::string impressa = Imprime();
  // Printing writes exactly one history entry and calls window.print().
  EXPECT_EQ(Historico(), "1");
  EXPECT_THAT(impressa, HasSubstr("window.print()"));
  EXPECT_THAT(impressa, HasSubstr("Cliente: Construtora Alfa"));
  Sql("update TABEST4 set LkVendedor=2");
  // With a salesperson set, the print names it, escaped.
  EXPECT_THAT(Imprime(), HasSubstr("Vendedor: João &lt;Balconista&gt;"));
  // The same print asked for by the app's user agent does not call window.print().
  auto app = InstalacaoTeste::Requisicao("/ImprimirOrcamentoZUN", {{"VALIDADOR", admin}, {"CONTROLEORCAMENTO", "7"}});
  app.userAgent = "TarvexApp/1.0";
  EXPECT_THAT(inst.Executa(app).content, Not(HasSubstr("window.print()")));
  // An unknown key, a key with SQL text, and an empty key are each refused.
  for (const char* numero : {"99", "7 or 1=1", ""})
    EXPECT_THAT(Pagina("/ImprimirOrcamentoZUN", admin, {{"CONTROLEORCAMENTO", numero}}),
                HasSubstr("Registro não localizado no banco de dados."));
}

// Lines kept at four decimals (1,0053 each) print at the configured decimals, and the total is what they add up to.
TEST_F(ImpressaoTest, PrintedColumnsAddUpToTheirTotal) {
  // Each line is 3 at a total of 1,0053, which prints as 1,01. The printed total is 1,01 + 1,01 =
  // 2,02, not the rounded 2,0106.
  Orcamento(8, 1, "2026-01-08", {{10, 3, 1.0053}, {11, 3, 1.0053}});
  // The cart of customer 1 has TotVenda 1,0053 per line, for the same check on the cart print.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,3,300,1.0053),"
      "(1,11,3,7.5,1.0053)");
  const std::string paginas[] = {
      Pagina("/ImprimirOrcamentoZUN", admin, {{"CONTROLEORCAMENTO", "8"}}),
      Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "1"}, {"VENDEDOR", "1"}}),
  };
  for (const std::string& pagina : paginas) {
    EXPECT_THAT(pagina, HasSubstr("R$ 1,01"));
    EXPECT_THAT(pagina, HasSubstr("<B>R$ 2,02</B>"));
  }
}

TEST_F(ImpressaoTest, LogoOnlyWhenAskedAndAvailable) {
  // No logo is printed until both settings exist and the file is there.
  EXPECT_THAT(Imprime(), Not(HasSubstr("logozun.jpg")));
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Orcamento','chkImpLogo','1'),('Geral','Logotipo','c:\\zun\\logo.jpg')");
  EXPECT_THAT(Imprime(), Not(HasSubstr("logozun.jpg")));  // no file
  std::filesystem::create_directories(inst.Raiz() / "zun");
  // The configured path c:\zun\logo.jpg is found under the installation's root as zun/logo.jpg.
  test::WriteFile(inst.Raiz() / "zun" / "logo.jpg", "jpeg");
  EXPECT_THAT(Imprime(), HasSubstr("<IMG SRC=\"/imagens/temp/logozun.jpg\""));
  // Viewing never shows the logo.
  EXPECT_THAT(Imprime("VER"), Not(HasSubstr("logozun.jpg")));
}

TEST_F(ImpressaoTest, EmailedQuote) {
  // Without a recipient, the page asks for one.
  const std::string pede = Pagina("/EnviarOrcamento", admin, {{"CONTROLEORCAMENTO", "7"}});
  EXPECT_THAT(pede, HasSubstr("NAME=\"DESTINATARIO\""));
  Sql("insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
      "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
      "('Email','LoginServer','conta@example.com'),('Email','RequerSSL','0'),"
      "('Email','PortaSMTP','" + std::to_string(test::PortaLivre()) + "'),"
      "('Orcamento','ImpMemo','1'),('Orcamento','UsaNum','1')");
  // The configured port comes from PortaLivre with no server on it, so sending fails with an error
  // page.
  const std::string falha =
      Pagina("/EnviarOrcamento", admin, {{"CONTROLEORCAMENTO", "7"}, {"DESTINATARIO", "x@example.com"}});
  EXPECT_THAT(falha, HasSubstr("ERRO: O orçamento não foi enviado para o e-mail"));

  test::TempDir caixa;
  // A local SMTP server script writes each message it receives into the temporary directory, and
  // it needs the configured login.
  test::Processo servidor({test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                           caixa.Path().string(), "--usuario", "conta@example.com", "--senha", "s3nha"});
  // The port is the line the server prints, written into the settings before the next send.
  Sql("update TABZUNINI set Valor='" + servidor.LeLinha(15) + "' where Ident='PortaSMTP'");
  // A recipient with a line break and an extra header line is refused, so no message goes out.
  EXPECT_THAT(Pagina("/EnviarOrcamento", admin,
                     {{"CONTROLEORCAMENTO", "7"}, {"DESTINATARIO", "a@example.com\r\nBcc: b@example.com"}}),
              HasSubstr("ERRO: O orçamento não foi enviado"));
  // The address is trimmed and lowercased before it is used and shown.
  const std::string enviado =
      Pagina("/EnviarOrcamento", admin, {{"CONTROLEORCAMENTO", "7"}, {"DESTINATARIO", "  Cliente@Example.COM "}});
  EXPECT_THAT(enviado, HasSubstr("O orçamento foi enviado para o e-mail <A HREF=\"mailto:cliente@example.com\">"));
  std::vector<std::filesystem::path> mensagens;
  for (const auto& entrada : std::filesystem::directory_iterator(caixa.Path())) mensagens.push_back(entrada.path());
  // Exactly one message arrived, the lowercased one. The injected recipient sent nothing.
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_THAT(test::ReadFile(mensagens[0] / "envelope.txt"), HasSubstr("cliente@example.com"));
  EXPECT_THAT(test::ReadFile(mensagens[0] / "cabecalhos.txt"), HasSubstr("Orçamento 7"));
  const std::string corpo = test::ReadFile(mensagens[0] / "html.html");
  // The HTML body holds the numbered quote with its date, the contact line, the escaped product
  // and notes, the totals, and the UTF-8 charset.
  for (const char* parte : {"<B>Orçamento nº 7 - 07/01/2026</B>", "A/C Beto", "Porca &lt;grande&gt;", "R$ 90,00",
                            "Total: <B>R$ 190,00", "&lt;b&gt;Linha 2&lt;/b&gt;<BR>", "charset=UTF-8"})
    EXPECT_THAT(corpo, HasSubstr(parte));
  EXPECT_THAT(corpo, Not(HasSubstr("ISO-8859-1")));
  // Sending a quote writes no history entry.
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%orçamento 7%'"), "0");
}

TEST_F(ImpressaoTest, PendingSalePrintedAsAQuote) {
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(2,10,3,300,270);"
      "insert into TabTARVEXVenda2(LkCliente,LkVendedor,Obs) values(2,0,'Guardada')");
  // the customer's own salesperson is offered as fixed text
  const std::string pede = Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "2"}});
  EXPECT_THAT(pede, HasSubstr("João &lt;Balconista&gt;"));
  EXPECT_THAT(pede, HasSubstr("name=\"VENDEDOR\" value=\"2\""));
  // Without the ImpMemo setting, the form has no notes field.
  EXPECT_THAT(pede, Not(HasSubstr("OBS")));  // notes only with ImpMemo

  const std::string impressa =
      Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "2"}, {"VENDEDOR", "1"}, {"OBS", "Nova"}});
  for (const char* parte : {"Cliente: Construtora Alfa", "R$ 90,00", "R$ 270,00", "Vendedor: Maria Vendedora",
                            "window.print()"})
    EXPECT_THAT(impressa, HasSubstr(parte));
  EXPECT_THAT(impressa, Not(HasSubstr("Guardada")));
  // Printing stores the chosen salesperson 1 in the header but keeps its notes. Without ImpMemo
  // the posted OBS is neither printed nor stored.
  EXPECT_EQ(Valor("select LkVendedor||'/'||Obs from TabTARVEXVenda2 where LkCliente=2"), "1/Guardada");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Imprimiu orçamento%'"), "1");

  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Orcamento','ImpMemo','1')");
  // With ImpMemo, customer 1's notes are trimmed, printed escaped and stored unescaped.
  EXPECT_THAT(Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "1"}, {"VENDEDOR", "2"}, {"OBS", " <Nova> "}}),
              HasSubstr("&lt;Nova&gt;<BR>"));
  // Customer 1 had no cart header, so printing creates one with salesperson 2 and the notes.
  EXPECT_EQ(Valor("select LkVendedor||'/'||Obs from TabTARVEXVenda2 where LkCliente=1"), "2/<Nova>");
  EXPECT_THAT(Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "77"}, {"VENDEDOR", "1"}}),
              HasSubstr("Registro não localizado no banco de dados."));
  // The salesperson printed and kept is one of TABVEND.
  for (const char* forjado : {"0", "32768", "2147483648", "-2147483649"}) {
    SCOPED_TRACE(forjado);
    EXPECT_THAT(Pagina("/ImprimirOrcamento", admin, {{"CONTROLECLIENTE", "1"}, {"VENDEDOR", forjado}}),
                HasSubstr("Vendedor inválido."));
  }
  EXPECT_EQ(Valor("select LkVendedor||'/'||Obs from TabTARVEXVenda2 where LkCliente=1"), "2/<Nova>");
}

// Printing a cart needs a right of the pages that offer it: the cart page's (MnPv, MnOrcamento) or the unfinished
// sales' (SW_VVNF). Without one nothing is written.
TEST_F(ImpressaoTest, PendingSalePrintNeedsARightOfTheCartPages) {
  // NENHUM is level 3 but has none of MnPv, MnOrcamento or SW_VVNF. LISTA has only SW_VVNF.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(2,10,3,300,270);"
      "insert into TABUSER(Controle,Nome,Senha,Nivel,MnPv,MnOrcamento,SW_VVNF) values(4,'NENHUM','nenhum',3,0,0,0),"
      "(5,'LISTA','listaa',1,0,0,1)");
  const std::string nenhum = Entra("NENHUM", "nenhum");
  for (const InstalacaoTeste::Campos& campos : {InstalacaoTeste::Campos{{"CONTROLECLIENTE", "2"}},
                                                InstalacaoTeste::Campos{{"CONTROLECLIENTE", "2"}, {"VENDEDOR", "1"}}})
    EXPECT_THAT(Pagina("/ImprimirOrcamento", nenhum, campos), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda2"), "0");
  EXPECT_EQ(Valor("select count(*) from TabTARVEX where Historico like '%Imprimiu orçamento%'"), "0");
  // SEMORCA has MnPv, VENDE has MnPv and MnOrcamento, and LISTA has SW_VVNF. Each one right is
  // enough to print.
  for (const auto& [nome, senha] : {std::pair{"SEMORCA", "semorc"}, {"VENDE", "vende1"}, {"LISTA", "listaa"}}) {
    SCOPED_TRACE(nome);
    EXPECT_THAT(Pagina("/ImprimirOrcamento", Entra(nome, senha), {{"CONTROLECLIENTE", "2"}, {"VENDEDOR", "1"}}),
                HasSubstr("window.print()"));
  }
}

// Posted notes with bytes that are no UTF-8 and a NUL are stored as valid UTF-8 without the NUL.
TEST_F(ImpressaoTest, PostedNotesAreStoredAsValidUtf8) {
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Orcamento','ImpMemo','1')");
  // A raw form POST is built from CGI variables, so OBS carries bytes the page helpers would not
  // post.
  const std::map<std::string, std::string> cgi = {{"REQUEST_METHOD", "POST"},     {"PATH_INFO", "/ImprimirOrcamento"},
                                                  {"SCRIPT_NAME", "/cgi-bin/tarvex"}, {"HTTP_HOST", "localhost"},
                                                  {"REMOTE_ADDR", "127.0.0.1"},
                                                  {"CONTENT_TYPE", "application/x-www-form-urlencoded"}};
  // ParseRequest reads each CGI variable through the lookup lambda, which gives nullopt for any
  // variable not in the map, and takes the urlencoded body.
  const web::Request request = web::ParseRequest(
      [&](const char* nome) -> std::optional<std::string> {
        const auto valor = cgi.find(nome);
        return valor == cgi.end() ? std::nullopt : std::optional(valor->second);
      },
      "VALIDADOR=" + admin + "&CONTROLECLIENTE=1&VENDEDOR=2&OBS=%FF%FE%C3%28a%00b");
  EXPECT_THAT(inst.Executa(request).content, HasSubstr("window.print()"));
  // Each of the three bad bytes becomes U+FFFD, "(" and the letters stay, and the NUL is dropped.
  EXPECT_EQ(Valor("select Obs from TabTARVEXVenda2 where LkCliente=1"), "\uFFFD\uFFFD\uFFFD(ab");
}

}  // namespace
