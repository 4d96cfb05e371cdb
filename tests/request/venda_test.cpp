// The sale's cart: starting a sale (contact update, cancel, warnings, salesperson rules), the product page (search,
// add, negative-stock password), the cart page (edits, new total, quote, debtor check), the cart routines' money
// and the fixed payment methods.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/TwMain.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/Javascript.h"
#include "support/Modulo.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// ADMIN: level 3, every right, at most 10% discount. SUPER: level 2, may change prices, authorises debtors, no
// quotes. BALCAO: level 1, salesperson 2, may not change prices. NIVEL1: level 1. DUPLA and DUPLB share a
// password. SEMLIB: level 2 without PVLibDev. SEMDESC: level 3 with no maximum discount.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnPv,MnOrcamento,PVAltPreco,SW_VPC,descMax,PVLibDev) values"
    "(1,'ADMIN','123456',3,1,1,1,1,1,10,1),"
    "(2,'SUPER','super1',2,1,1,0,1,0,10,1),"
    "(3,'BALCAO','balcao',1,2,1,0,0,0,0,0),"
    "(4,'NIVEL1','nivel1',1,0,1,0,1,0,0,0),"
    "(5,'DUPLA','dup123',2,0,0,0,0,0,0,1),"
    "(6,'DUPLB','DUP123',2,0,0,0,0,0,0,1),"
    "(7,'SEMLIB','semlib',2,0,0,0,0,0,0,0),"
    "(8,'SEMDESC','semdes',3,0,1,0,1,0,0,0);";

// 1 is a person without salesperson; 2 a company of the fixed-price type 5 served by salesperson 2; 3 owes an
// overdue receivable.
constexpr const char* kClientes =
    "insert into TABVEND(Controle,Nome) values(1,'Maria Vendedora'),(2,'João Balconista');"
    "insert into TABCLI(Controle,Codigo,Nome,TagFisica,CGC,Endereco,EndNumero,EndComplemento,Bairro,Cidade,CEP,"
    "Telefone,eMail,LkTipo,LkVendedor,OBS) values"
    "(1,'000001','Ana <Clara>',1,'','','10','','Centro','Campinas','13000-000','1932320000','ana@example.com',1,NULL,"
    "'Cliente antiga.'),"
    "(2,'000002','Construtora Alfa',0,'11.222.333/0001-81','Rua A','1','','Vila','Campinas','13000-001','','',5,2,''),"
    "(3,'000003','Devedor da Silva',1,'','','','','','','','','',1,NULL,'');"
    "insert into TABCR1(LkCliente,Valor,Vencimento) values(3,100,date('now','localtime','-30 days'));";

// 11 has one unit in stock; 12's code is a word of other descriptions; 13 is inactive.
constexpr const char* kProdutos =
    "insert into TABEST1(Controle,Codigo,Produto,Fabricante,Quantidade,PrecoCusto,PrecoVenda,Inativo) values"
    "(10,'7891','Parafuso sextavado','Forte',100,5,10,0),"
    "(11,'7892','Porca sextavada','',1,1,2.5,0),"
    "(12,'PARAFUSO','Bucha para parafuso','Fixa',50,0.5,1,0),"
    "(13,'7893','Parafuso fora de linha','Forte',10,1,2,1),"
    "(14,'7894','Kit José Mestre','',5,20,40,0),"
    "(15,'7895','Trena 5 m','Medix',20,3,6,0);"
    "insert into TABEST7(Controle,Recebimento,Fixo) values(1,'Dinheiro',1),(2,'Troca',1),(3,'Cheque',1);";

// Fixture for the sale pages. Each test starts with the seeded users, customers, products and
// payment methods in the installation's database, and holds a session token for ADMIN in `admin`.
class VendaTest : public test::TesteComSessao {
 protected:
  // The three seed scripts are joined and run as one. Entra comes after them because the ADMIN row
  // it logs in with is inserted by kUsuarios.
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kClientes + kProdutos);
    admin = Entra("ADMIN", "123456");
  }

  // Runs raw SQL against the test database, for setting up or resetting rows between cases.
  void Sql(const std::string& sql) { test::ExecutaSql(inst.Banco(), sql); }
  // Returns one query value as text. That is why counts and amounts are compared with strings such
  // as "0" or "28.5".
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // Counts the cart lines of one customer, by default Ana (1). Other customers' lines are never
  // counted, so a test can check that customer 2's cart was left alone.
  std::string Linhas(int cliente = 1) {
    return Valor("select count(*) from TabTARVEXVenda where LkCliente=" + std::to_string(cliente));
  }
  // "quantity/amount/list amount/avpen" of the customer's line of a product.
  std::string Linha(int produto, int cliente = 1) {
    // Yields for example "3.0/28.5/30/0" for three units sold at 28.5 against a list amount of 30.
    // Quantidade prints with a decimal point. Avpen is coalesced so a line without the flag reads
    // as 0. When the customer has no line for the product the result is empty, which several cases
    // expect.
    return Valor("select Quantidade||'/'||TotVenda||'/'||Total||'/'||coalesce(Avpen,0) from TabTARVEXVenda "
                 "where LkCliente=" + std::to_string(cliente) + " and LkEst1=" + std::to_string(produto));
  }
  // Writes the default settings text plus `extra` every time. A second call therefore replaces the
  // sections added by the first instead of adding to them.
  void Ini(const std::string& extra) { inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + extra); }

  // Posts one product to the product page for a customer, Ana by default. Any `extras` are
  // appended after the four base fields, which is how the tests send forged stock, price or
  // password fields alongside a normal add.
  std::string Adiciona(const std::string& token, const std::string& produto, const std::string& quantidade,
                       const std::string& valor, InstalacaoTeste::Campos extras = {}, const std::string& cliente = "1") {
    InstalacaoTeste::Campos campos = {{"CONTROLECLIENTE", cliente}, {"ControleProduto", produto},
                                      {"Quantidade", quantidade}, {"Valor", valor}};
    campos.insert(campos.end(), extras.begin(), extras.end());
    return Pagina("/SelecionarProdutos", token, campos);
  }
  // Posts an edit of one cart line, named by its key in ControleVenda, always for customer 1. A
  // line of another customer can only be reached by naming its key here.
  std::string Edita(const std::string& token, const std::string& linha, const std::string& quantidade,
                    const std::string& valor, InstalacaoTeste::Campos extras = {}) {
    InstalacaoTeste::Campos campos = {{"CONTROLECLIENTE", "1"}, {"ACAO", "GRAVARALTERACOES"}, {"ControleVenda", linha},
                                      {"Quantidade", quantidade}, {"Valor", valor}};
    campos.insert(campos.end(), extras.begin(), extras.end());
    return Pagina("/ProdutosVendidos", token, campos);
  }

  // Token of the ADMIN session opened in SetUp: level 3, salesperson 1, maximum discount 10%.
  std::string admin;
};

// Counts occurrences of `parte` in `texto`. The search resumes one character after each hit, so
// overlapping matches count: "aaa" holds "aa" twice. An empty `parte` matches at every position, 0
// through size.
int Ocorrencias(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (auto pos = texto.find(parte); pos != std::string::npos; pos = texto.find(parte, pos + 1)) ++n;
  return n;
}

// --- The sale's customer -----------------------------------------------------------------------------------

TEST_F(VendaTest, EachActionRefusesACustomerThatIsNoNumberOrNotFound) {
  // Every sale action is tried with an empty key, a non-number, a text carrying SQL and an unknown
  // customer 999. ORIGEM=APAGARVENDA is posted too, so even the cancel path has to refuse before
  // acting.
  for (const char* caminho : {"/IniciarVenda", "/SelecionarProdutos", "/ProdutosVendidos"})
    for (const char* cliente : {"", "abc", "1 or 1=1", "999"}) {
      SCOPED_TRACE(std::string(caminho) + " " + cliente);
      const std::string pagina = Pagina(caminho, admin,
                                        {{"CONTROLECLIENTE", cliente}, {"ControleProduto", "10"}, {"Quantidade", "1"},
                                         {"Valor", "10,00"}, {"ORIGEM", "APAGARVENDA"}});
      // Each of the twelve requests must end on the same refusal message.
      EXPECT_THAT(pagina, HasSubstr("Erro interno, o cliente não foi localizado."));
    }
  // The posted product 10 never reached the cart for any of those requests.
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda"), "0");
}

// --- Starting a sale ---------------------------------------------------------------------------------------

TEST_F(VendaTest, StartPageOffersTheSalespersonAndEveryPaymentButExchange) {
  // Ana has no salesperson of her own (LkVendedor is NULL), and ADMIN's LkVend is 1, the option
  // shown as selected.
  const std::string ana = Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}, {"ORIGEM", "VENDA"}});
  EXPECT_THAT(ana, HasSubstr("Lançar pedido de cliente"));
  // The angle brackets of Ana's seeded name must come back as HTML entities.
  EXPECT_THAT(ana, HasSubstr("Cliente: Ana &lt;Clara&gt; - Código: 000001"));
  EXPECT_THAT(ana, HasSubstr("NAME=\"VENDEDORVENDA\""));
  EXPECT_THAT(ana, HasSubstr("<OPTION SELECTED VALUE=\"1\">Maria Vendedora"));
  EXPECT_THAT(ana, HasSubstr("NAME=\"PAGAMENTO\""));
  // Cheque and Troca are both fixed methods in TABEST7, yet only Cheque may be offered on the
  // start page.
  EXPECT_THAT(ana, HasSubstr(">Cheque<"));
  EXPECT_THAT(ana, Not(HasSubstr(">Troca<")));
  EXPECT_THAT(ana, HasSubstr("VALUE=\"Selecionar produtos\""));
  EXPECT_THAT(ana, Not(HasSubstr("não finalizada")));

  // Alfa is served by salesperson 2, so the salesperson comes out as plain text with a hidden
  // field rather than a choice.
  const std::string alfa = Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "2"}});
  EXPECT_THAT(alfa, HasSubstr("João Balconista<input type=\"HIDDEN\" name=\"VENDEDORVENDA\" value=\"2\">"));
}

TEST_F(VendaTest, StartPageWarnsOfTodaysOrdersAndOffersThePendingCart) {
  // Ana's pending cart has 2×10 plus 1×6, which is 26. Order 41 is dated today and order 42
  // yesterday, so only 41 should trigger the warning.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,2,20,20),(1,15,1,6,6);"
      "insert into TABEST3A(Controle,Data,LkCliente) values(41,date('now','localtime'),1),"
      "(42,date('now','localtime','-1 day'),1);");
  std::string pagina = Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("ATENÇÃO! Já foi efetuada uma venda para este cliente hoje. Nº do pedido: 41"));
  EXPECT_THAT(pagina, HasSubstr("Existe uma venda efetuada para este cliente não finalizada."));
  // A pending cart offers finishing, converting and deleting it. Its last line, product 15, is
  // reported as the last product sold, next to the 26,00 total.
  for (const char* form : {"NAME=\"FINALIZARVENDA\"", "NAME=\"CONVERTERVENDA\"", "NAME=\"APAGARVENDA\"",
                           "return PassaValores(this)", "Último produto vendido: Trena 5 m", "Valor total: R$ 26,00"})
    EXPECT_THAT(pagina, HasSubstr(form));
  EXPECT_THAT(pagina, Not(HasSubstr("<BR>Nº de itens")));  // the start page names the customer above, not in the cart

  // A second order today, 43, switches to the plural warning with a count of 2 and no order
  // number.
  Sql("insert into TABEST3A(Controle,Data,LkCliente) values(43,date('now','localtime'),1);");
  pagina = Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("ATENÇÃO! Já foram efetuadas 2 vendas para este cliente hoje."));
}

TEST_F(VendaTest, CancellingDeletesTheLinesAndTheHeaderOnce) {
  // Ana has one line and a header row in TabTARVEXVenda2. Alfa has one line, which a cancel for
  // Ana must not touch.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,2,20,20),(2,10,1,10,10);"
      "insert into TabTARVEXVenda2(LkCliente,Data) values(1,date('now'));");
  const InstalacaoTeste::Campos apagar = {{"CONTROLECLIENTE", "1"}, {"ORIGEM", "APAGARVENDA"}};
  // The first cancel finds rows to delete and reports no error.
  EXPECT_THAT(Pagina("/IniciarVenda", admin, apagar), Not(HasSubstr("A venda não foi apagada")));
  EXPECT_EQ(Linhas(1), "0");
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda2"), "0");
  EXPECT_EQ(Linhas(2), "1");
  // The second cancel has nothing left to delete. It alerts the error but still renders the start
  // page.
  const std::string segunda = Pagina("/IniciarVenda", admin, apagar);
  EXPECT_THAT(segunda, HasSubstr("alert(\"ERRO! A venda não foi apagada.\");"));
  EXPECT_THAT(segunda, HasSubstr("Lançar pedido de cliente"));
}

TEST_F(VendaTest, ConfirmedContactDataAreStoredWithANoteOfWhatTheyReplaced) {
  // Joins the contact fields with '|'. Ana's empty address therefore shows up as a leading '|' in
  // the expected strings.
  const std::string dados = "select Endereco||'|'||EndNumero||'|'||Bairro||'|'||CEP||'|'||eMail||'|'||CGC||'|'||OBS "
                            "from TABCLI where Controle=";
  // Posts Ana's stored values unchanged. CGC is not among them, so a tax number is only sent when
  // a case names it.
  const InstalacaoTeste::Campos iguais = {
      {"CADASTROCLIENTE", "CONFIRMARCADASTRO"}, {"ENDERECO", ""}, {"ENDNUMERO", "10"}, {"ENDCOMPLEMENTO", ""},
      {"BAIRRO", "Centro"}, {"CIDADE", "Campinas"}, {"CEP", "13000-000"}, {"TELEFONE", "1932320000"},
      {"email", "ana@example.com"}};
  // Each case gives the fields it changes, the stored row it expects afterwards, and a text the
  // page must show. A bad e-mail or CPF must leave the whole row untouched, even the address
  // posted in the same request.
  struct Caso {
    std::string nome;
    InstalacaoTeste::Campos mudancas;
    std::string cliente, esperado, pagina;
  } casos[] = {
      {"nothing changed", {}, "1", "|10|Centro|13000-000|ana@example.com||Cliente antiga.", "Lançar pedido"},
      {"an empty field filled, no note", {{"ENDERECO", "Rua Nova"}}, "1",
       "Rua Nova|10|Centro|13000-000|ana@example.com||Cliente antiga.", "Lançar pedido"},
      {"a CEP that cannot be formatted keeps the stored one", {{"CEP", "123"}}, "1",
       "|10|Centro|13000-000|ana@example.com||Cliente antiga.", "Lançar pedido"},
      {"a CEP of digits is formatted", {{"CEP", "13100000"}}, "1",
       "|10|Centro|13100-000|ana@example.com||Cliente antiga.\r\n\r\n{HOJE} - ADMIN\r\n"
       "Alteração de dados para venda. Dados anteriores:\r\nCEP: 13000-000",
       "Lançar pedido"},
      {"a changed field and a tax number", {{"BAIRRO", "Vila <Nova>"}, {"CGC", "52998224725"}}, "1",
       "|10|Vila <Nova>|13000-000|ana@example.com|529.982.247-25|Cliente antiga.\r\n\r\n{HOJE} - ADMIN\r\n"
       "Alteração de dados para venda. Dados anteriores:\r\nBairro: Centro\r\nIncluído o CPF.",
       "Lançar pedido"},
      {"a bad e-mail writes nothing", {{"ENDERECO", "Rua Nova"}, {"email", "ana@"}}, "1",
       "|10|Centro|13000-000|ana@example.com||Cliente antiga.", "O endereço de e-mail ana@ não é válido."},
      {"a bad CPF writes nothing", {{"ENDERECO", "Rua Nova"}, {"CGC", "123.456.789-00"}}, "1",
       "|10|Centro|13000-000|ana@example.com||Cliente antiga.", "O CPF 123.456.789-00 é inválido."},
  };
  // Today's date in dd/mm/yyyy, the form the expected note header takes in place of {HOJE}.
  const std::string hoje = Valor("select strftime('%d/%m/%Y','now','localtime')");
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Restores Ana's row before each case, since every case edits the same customer.
    Sql("update TABCLI set Endereco='',Bairro='Centro',CEP='13000-000',CGC='',OBS='Cliente antiga.' where Controle=1");
    InstalacaoTeste::Campos campos = iguais;
    campos.push_back({"CONTROLECLIENTE", caso.cliente});
    // Overwrites the posted values named by the case. Names that are not yet posted are left for
    // the next loop.
    for (const auto& [nome, valor] : caso.mudancas)
      for (auto& campo : campos)
        if (campo.first == nome) campo.second = valor;
    // CGC is missing from `iguais`, so it is appended instead of replaced.
    for (const auto& [nome, valor] : caso.mudancas)
      if (nome == "CGC") campos.push_back({nome, valor});
    EXPECT_THAT(Pagina("/IniciarVenda", admin, campos), HasSubstr(caso.pagina));
    std::string esperado = caso.esperado;
    // "{HOJE}" is six characters long, hence the 6 in the replace call.
    if (auto pos = esperado.find("{HOJE}"); pos != std::string::npos) esperado.replace(pos, 6, hoje);
    // For the CEP case the row must read "13100-000", and its note must list the replaced "CEP:
    // 13000-000" under a header with today's date and ADMIN.
    EXPECT_EQ(Valor(dados + caso.cliente), esperado);
  }
  // Only the requests that changed something left a history line.
  EXPECT_EQ(Ocorrencias(Valor("select Historico from TabTARVEX"), "Alterou dados do cliente 000001"), 3);
}

// A column the database lacks costs its own change only: the error goes to the error file and the rest is stored.
TEST_F(VendaTest, AContactColumnThatFailsIsReportedAndTheOthersAreStored) {
  // Dropping EndComplemento makes the update of that one column fail while the other columns still
  // exist.
  test::ApagaColuna(inst.Banco(), "TABCLI", "EndComplemento");
  const std::string pagina = Pagina("/IniciarVenda", admin,
                                    {{"CONTROLECLIENTE", "1"}, {"CADASTROCLIENTE", "CONFIRMARCADASTRO"},
                                     {"ENDERECO", "Rua Nova"}, {"ENDNUMERO", "10"}, {"ENDCOMPLEMENTO", "fundos"},
                                     {"BAIRRO", "Centro"}, {"CIDADE", "Campinas"}, {"CEP", "13000-000"},
                                     {"TELEFONE", "1932320000"}, {"email", "ana@example.com"}});
  EXPECT_THAT(pagina, HasSubstr("Lançar pedido de cliente"));
  EXPECT_THAT(pagina, Not(HasSubstr(pages::kErroExecucao)));
  EXPECT_EQ(Valor("select Endereco from TABCLI where Controle=1"), "Rua Nova");
  // The error file sits under the program directory. It must name the routine and the action in
  // which the failure happened.
  std::ifstream arquivo(inst.Programa() / "erros_tarvex.txt");
  std::stringstream erros;
  erros << arquivo.rdbuf();
  EXPECT_THAT(erros.str(), HasSubstr("ERRO na rotina VerificaAlteracao: "));
  EXPECT_THAT(erros.str(), HasSubstr(" (actIniciarVendaAction)"));
}

TEST_F(VendaTest, AStoredTaxNumberIsNotReplacedFromTheConfirmation) {
  // Alfa already holds a CNPJ. The confirmation posts a different, well-formed one, which must not
  // overwrite it.
  Pagina("/IniciarVenda", admin,
         {{"CONTROLECLIENTE", "2"}, {"CADASTROCLIENTE", "CONFIRMARCADASTRO"}, {"ENDERECO", "Rua A"}, {"ENDNUMERO", "1"},
          {"BAIRRO", "Vila"}, {"CIDADE", "Campinas"}, {"CEP", "13000-001"}, {"CGC", "33.000.167/0001-01"}});
  EXPECT_EQ(Valor("select CGC from TABCLI where Controle=2"), "11.222.333/0001-81");
}

TEST_F(VendaTest, ConfirmedDataLeadToTheCartPage) {
  // ORIGEM=CONCLUIRVENDA should lead to a form that posts to the cart page.
  const std::string pagina = Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}, {"ORIGEM", "CONCLUIRVENDA"}});
  EXPECT_THAT(pagina, HasSubstr("Os dados do cliente foram confirmados."));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"MOSTRARPEDIDO\" ACTION=\"/cgi-bin/tarvex/ProdutosVendidos\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Concluir venda\""));
}

TEST_F(VendaTest, SalespeopleKeepToTheirOwnCustomersWhenTheSettingsSaySo) {
  // Alfa's line gives a cancel something to delete, so a refused cancel can be seen in the line
  // count.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(2,10,1,10,10);");
  Ini("[Geral]\r\nBloqueiaVendedor=1\r\n");
  const std::string balcao = Entra("BALCAO", "balcao");
  // Under BloqueiaVendedor, ADMIN (salesperson 1) is kept from Alfa (salesperson 2). The cancel is
  // refused and Alfa's line stays.
  EXPECT_THAT(Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "2"}, {"ORIGEM", "APAGARVENDA"}}),
              HasSubstr("Este cliente é atendido por outro vendedor."));
  EXPECT_EQ(Linhas(2), "1");
  // BALCAO is salesperson 2, the one serving Alfa. ADMIN may still sell to Ana, who has no
  // salesperson.
  EXPECT_THAT(Pagina("/IniciarVenda", balcao, {{"CONTROLECLIENTE", "2"}}), HasSubstr("Lançar pedido de cliente"));
  EXPECT_THAT(Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}}), HasSubstr("Lançar pedido de cliente"));
}

// The customer key is a posted field: every step of a sale refuses a user without a sales right and a customer
// the salesperson rules keep from the user, so no line is added, changed or turned into a quote and no sale is
// recorded.
TEST_F(VendaTest, EveryStepOfASaleKeepsTheRightsAndTheSalespersonRules) {
  Sql("insert into TabTARVEXVenda(Controle,LkCliente,LkEst1,Quantidade,Total,TotVenda) values(50,2,10,1,10,10),"
      "(51,1,10,1,10,10);"
      "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnPv,SW_VSCP) values(9,'PROPRIO','propri',1,2,1,1),"
      "(10,'SEMVENDA','semven',3,0,0,0);");
  Ini("[Geral]\r\nBloqueiaVendedor=1\r\n");
  const std::string proprio = Entra("PROPRIO", "propri");
  struct Caso {
    std::string token, cliente, linha, recusa;
  } casos[] = {
      {admin, "2", "50", "Este cliente é atendido por outro vendedor."},
      {proprio, "1", "51", "Você não está autorizado a vender para este cliente."},
      {Entra("SEMVENDA", "semven"), "1", "51", std::string(pages::kSemAcesso)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.recusa);
    // The fields carry what every step would need to act: a product to add, an edit of the line,
    // and a payment method. Only a refusal can keep each step from changing something.
    const InstalacaoTeste::Campos campos = {{"CONTROLECLIENTE", c.cliente}, {"ControleProduto", "15"},
                                            {"Quantidade", "2"}, {"Valor", "6,00"}, {"ACAO", "GRAVARALTERACOES"},
                                            {"ControleVenda", c.linha}, {"PAGAMENTO", "1"}};
    for (const char* caminho : {"/IniciarVenda", "/SelecionarProdutos", "/ProdutosVendidos", "/FinalizarVenda",
                                "/GravarVenda", "/VendaOrcamento"}) {
      SCOPED_TRACE(caminho);
      EXPECT_THAT(Pagina(caminho, c.token, campos), HasSubstr(c.recusa));
    }
    // After all six paths each customer still has exactly the one seeded line, with its quantity
    // and amounts intact.
    EXPECT_EQ(Linhas(std::stoi(c.cliente)), "1");
    EXPECT_EQ(Linha(10, std::stoi(c.cliente)), "1.0/10/10/0");
  }
  // No sale header was written by /FinalizarVenda or /GravarVenda for any refused user.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
}

TEST_F(VendaTest, TheVendorSellsOnlyToItsTwoCustomerTypes) {
  // The shop name in the default settings ("Loja Teste", 10 characters) is replaced. A CNPJ is
  // stored as a setting, and Alfa's customer type is set to 38.
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Sistemas");
  inst.EscreveIniTarvex(ini);
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
      "update TABCLI set LkTipo=38 where Controle=2;");
  const std::string token = Entra("ADMIN", "123456");
  // Ana keeps type 1 and is refused with the customer-type message, while Alfa, now type 38, may
  // be sold to.
  EXPECT_THAT(Pagina("/IniciarVenda", token, {{"CONTROLECLIENTE", "1"}}),
              HasSubstr("Não é possível efetuar vendas para este cliente. Verifique o campo \"Tipo de cliente\"."));
  EXPECT_THAT(Pagina("/IniciarVenda", token, {{"CONTROLECLIENTE", "2"}}), HasSubstr("Lançar pedido de cliente"));
}

// --- Fixed payment methods ---------------------------------------------------------------------------------

TEST_F(VendaTest, FixedPaymentMethodsAreFoundByNameWithoutRegardToAccentsAndCase) {
  // The names carry stray spaces, mixed case and accents. PIX and Troca start out as not fixed,
  // and both "CARTAO" and " cartão de CRÉDITO" could stand for the credit card.
  Sql("delete from TABEST7;"
      "insert into TABEST7(Controle,Recebimento,Fixo) values(1,'pix ',0),(2,'Dinheiro',1),(3,'CARTAO',1),"
      "(4,' cartão de CRÉDITO',1),(5,'Cartao de Debito',1),(6,'COBRANCA BANCARIA',1),(7,'a prazo',1),"
      "(8,'Cheque',1),(9,'Troca',0);");
  // Builds the main object directly on a bare request, so PegaLkReceb can be called without any
  // page.
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain m(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  // Running the lookup twice checks that the second pass finds the same ids as the first.
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    m.PegaLkReceb();
    EXPECT_EQ(m.Venda.RecCartaoCredito, 4);  // the full name wins over "Cartao"
    EXPECT_EQ(m.Venda.RecCartaoDebito, 5);
    EXPECT_EQ(m.Venda.RecCobranca, 6);
    EXPECT_EQ(m.Venda.RecAPrazo, 7);
    EXPECT_EQ(m.Venda.RecCheque, 8);
    // PIX is found by its name despite the trailing space and Fixo=0. Troca is found the same way
    // despite Fixo=0.
    EXPECT_EQ(m.Venda.RecPIX, 1);
    EXPECT_EQ(m.Venda.RecTroca, 9);
  }
  // Afterwards the table still has nine rows and all nine are fixed. Rows 1 and 9 were marked
  // fixed, and no row was added.
  db::Query q(m.Conexao, "q");
  q.SetSQL("select count(*) as n, sum(Fixo) as fixos from TABEST7");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 9);
  EXPECT_EQ(q.FieldByName("fixos").AsInteger(), 9);
}

// A method is cash by its id 2, else the fixed method whose id it is; an id still unset (0) names no method.
TEST(TipoPagamento, ClassifiesByTheFixedIds) {
  // Fixed ids are set by hand. `nenhum` is left default-constructed, so its ids are the unset
  // ones.
  TwMain::ContextoVenda fixos;
  fixos.RecPIX = 1;
  fixos.RecCartaoCredito = 4;
  fixos.RecCartaoDebito = 5;
  fixos.RecCobranca = 6;
  fixos.RecAPrazo = 7;
  fixos.RecCheque = 8;
  fixos.RecTroca = 9;
  const TwMain::ContextoVenda nenhum;
  const struct {
    const TwMain::ContextoVenda& venda;
    std::int64_t pagamento;
    TipoPagamento tipo;
  } casos[] = {
      {fixos, 2, TipoPagamento::Dinheiro},      {fixos, 1, TipoPagamento::Pix},
      {fixos, 4, TipoPagamento::CartaoCredito}, {fixos, 5, TipoPagamento::CartaoDebito},
      {fixos, 6, TipoPagamento::Cobranca},      {fixos, 7, TipoPagamento::APrazo},
      {fixos, 8, TipoPagamento::Cheque},        {fixos, 9, TipoPagamento::Troca},
      {fixos, 3, TipoPagamento::Outro},         {fixos, 0, TipoPagamento::Outro},
      {fixos, -4, TipoPagamento::Outro},        {nenhum, 0, TipoPagamento::Outro},
      {nenhum, 2, TipoPagamento::Dinheiro},     {nenhum, 4, TipoPagamento::Outro},
  };
  // The trailing text tells which context a failing case used, since the numbers alone repeat
  // across both.
  for (const auto& c : casos)
    EXPECT_EQ(c.venda.Classifica(c.pagamento), c.tipo) << c.pagamento << (&c.venda == &nenhum ? " unset" : "");
  using enum TipoPagamento;
  // Of the eight kinds, only Cobranca and APrazo count as paid in instalments.
  for (TipoPagamento tipo : {Dinheiro, Cheque, CartaoCredito, CartaoDebito, Pix, Troca, Outro})
    EXPECT_FALSE(Parcelado(tipo));
  EXPECT_TRUE(Parcelado(Cobranca));
  EXPECT_TRUE(Parcelado(APrazo));
}

TEST_F(VendaTest, MissingFixedMethodsAreAddedOnce) {
  // The table is emptied, then the start page is opened twice. Only Troca and PIX are added, in
  // that order, as fixed, and the second visit adds nothing more.
  Sql("delete from TABEST7;");
  for (int vez = 0; vez < 2; ++vez) Pagina("/IniciarVenda", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_EQ(Valor("select group_concat(Recebimento||':'||Fixo, ',') from TABEST7"), "Troca:1,PIX:1");
}

// --- Product search ----------------------------------------------------------------------------------------

TEST_F(VendaTest, SearchListsTheExactCodeAndThePrefixMatchesByDescription) {
  // "PARAFUSO" is product 12's exact code and the start of product 10's description. Product 13
  // also begins with "Parafuso" but is inactive, so it must not be listed.
  struct Caso {
    std::string nome;
    InstalacaoTeste::Campos campos;
    std::vector<std::string> produtos;
  } casos[] = {
      {"exact code and description prefix", {{"Produto", "PARAFUSO"}}, {"Bucha para parafuso", "Parafuso sextavado"}},
      {"accents and case folded anywhere", {{"Produto", "jose"}, {"PESQSUB", "on"}}, {"Kit José Mestre"}},
      {"only the beginning without PESQSUB", {{"Produto", "jose"}}, {}},
      {"an inactive product is not found by its code", {{"Produto", "7893"}}, {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    InstalacaoTeste::Campos campos = caso.campos;
    campos.push_back({"CONTROLECLIENTE", "1"});
    const std::string pagina = Pagina("/SelecionarProdutos", admin, campos);
    std::vector<std::string> listados;
    // Captures the description carried by each listed product's hidden field, in page order. The
    // exact code match therefore has to come first.
    const std::regex re("name=\"ProdutoVendido\" value=\"([^\"]*)\"");
    for (std::sregex_iterator it(pagina.begin(), pagina.end(), re), fim; it != fim; ++it) listados.push_back((*it)[1]);
    EXPECT_EQ(listados, caso.produtos);
    if (caso.produtos.empty()) {
      // An empty result quotes the searched text back in the not-found message.
      EXPECT_THAT(pagina, HasSubstr("Código ou descrição \"" + caso.campos[0].second + "\" não encontrado."));
    }
  }
}

TEST_F(VendaTest, SearchShowsThirtyProductsAPage) {
  // The recursive CTE inserts 35 products, "Prego 001" to "Prego 035". Zero-padding makes their
  // description order follow the number, so page 1 holds 001 to 030.
  Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<35) "
      "insert into TABEST1(Codigo,Produto,Quantidade,PrecoVenda) select 'P'||i, printf('Prego %03d',i), 5, 1 from n;");
  const std::string primeira = Pagina("/SelecionarProdutos", admin, {{"CONTROLECLIENTE", "1"}, {"Produto", "prego"}});
  // Thirty products on the first page, and a page selector that offers page 2.
  EXPECT_EQ(Ocorrencias(primeira, "NAME=\"SELECIONAPRODUTO\""), 30);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGE\""));
  EXPECT_THAT(primeira, HasSubstr("<OPTION VALUE=\"2\" >2</option>"));
  const std::string segunda =
      Pagina("/SelecionarProdutos", admin, {{"CONTROLECLIENTE", "1"}, {"Produto", "prego"}, {"PAGINA", "2"}});
  // The second page holds the remaining five, starting at "Prego 031".
  EXPECT_EQ(Ocorrencias(segunda, "NAME=\"SELECIONAPRODUTO\""), 5);
  EXPECT_THAT(segunda, HasSubstr("Prego 031"));
  EXPECT_THAT(segunda, Not(HasSubstr("Prego 030")));
  // Page 3 of a search with a single match, Trena, still lists that match.
  const std::string alem =
      Pagina("/SelecionarProdutos", admin, {{"CONTROLECLIENTE", "1"}, {"Produto", "trena"}, {"PAGINA", "3"}});
  EXPECT_THAT(alem, HasSubstr("name=\"ProdutoVendido\" value=\"Trena 5 m\""));
}

TEST_F(VendaTest, SearchOffersTheCartValueTheFixedPriceOrTheListPrice) {
  // TipoCliDVA=5 with PercDVA=20 gives Alfa (type 5) a fixed price 20% below list: product 10 goes
  // from 10,00 to 8,00.
  Ini("[Vendas]\r\nTipoCliDVA=5\r\nPercDVA=20\r\n");
  // Ana's cart already holds product 10 at 28.5 for 3 units, so the value offered is 9,50 a unit.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,10,3,30,28.5);");
  const std::string super = Entra("SUPER", "super1"), balcao = Entra("BALCAO", "balcao");
  struct Caso {
    std::string nome, token, cliente, valor;
    bool travado;
  } casos[] = {
      {"the cart line's unit value", admin, "1", "9,50", false},
      {"the list price", admin, "3", "10,00", false},
      {"the fixed price, open to an administrator", admin, "2", "8,00", false},
      {"the fixed price, locked below level 3 whatever PVAltPreco says", super, "2", "8,00", true},
      {"locked without PVAltPreco", balcao, "3", "10,00", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina =
        Pagina("/SelecionarProdutos", caso.token, {{"CONTROLECLIENTE", caso.cliente}, {"Produto", "7891"}});
    // A locked price appears as text plus a hidden field and has no editable input. An open price
    // is an input pre-filled with the offered value.
    if (caso.travado) {
      EXPECT_THAT(pagina, HasSubstr("R$ " + caso.valor));
      EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"Valor\" value=\"" + caso.valor + "\">"));
      EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"Valor\" FORM=")));
    } else {
      EXPECT_THAT(pagina, HasSubstr("NAME=\"Valor\" FORM=\"PRODUTO1\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"" + caso.valor));
    }
  }
}

// --- Adding products ---------------------------------------------------------------------------------------

TEST_F(VendaTest, AddingAProductAgainReplacesItsQuantity) {
  // The second add of product 10 replaces the first line instead of summing with it: 3×9,50 = 28.5
  // sold against 3×10 = 30 list.
  Adiciona(admin, "10", "2", "10,00");
  const std::string pagina = Adiciona(admin, "10", "3", "9,50");
  EXPECT_EQ(Linhas(), "1");
  EXPECT_EQ(Linha(10), "3.0/28.5/30/0");
  EXPECT_THAT(pagina, HasSubstr("Nº de itens vendidos: 1"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"MOSTRARPEDIDO\""));
  // A cart with lines does not offer reading a quote (compare the empty cart at the end of the
  // file).
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"LERORCAMENTO\"")));
}

TEST_F(VendaTest, AnAddWithoutAValidQuantityOrProductChangesNothing) {
  // Zero, negative and non-numeric quantities are refused. So is "1.5" written with a dot, while
  // "1,5" is accepted when amounts are rounded.
  for (const char* quantidade : {"0", "-1", "abc", "1.5"}) {
    SCOPED_TRACE(quantidade);
    EXPECT_THAT(Adiciona(admin, "10", quantidade, "10,00"), HasSubstr("alert(\"Informe a quantidade.\");"));
  }
  // Unknown, non-numeric, hexadecimal and "$"-prefixed keys all count as no product. "0xA" and
  // "$A" must not be read as 10.
  for (const char* produto : {"999", "x", "0xA", "$A"}) {  // keys are decimal digits: not product 10
    SCOPED_TRACE(produto);
    EXPECT_THAT(Adiciona(admin, produto, "1", "10,00"), HasSubstr("alert(\"Produto não encontrado.\");"));
  }
  EXPECT_EQ(Linhas(), "0");
}

// ADMIN may go down to 10,00×0.9 = 9,00, so 8,99 is refused. Any price above list is accepted. An
// empty or malformed value is read as 0,00 and refused.
TEST_F(VendaTest, UnitValuesBelowTheMaximumDiscountAreRefused) {
  Ini("[Vendas]\r\nTipoCliDVA=5\r\nPercDVA=20\r\n");
  const std::string semdesc = Entra("SEMDESC", "semdes"), super = Entra("SUPER", "super1");
  struct Caso {
    std::string nome, token, cliente, valor, linha, aviso;
  } casos[] = {
      {"exactly the maximum discount", admin, "1", "9,00", "1.0/9/10/0", ""},
      {"above the list price", admin, "1", "11,00", "1.0/11/10/0", ""},
      {"past the maximum discount", admin, "1", "8,99", "",
       "O produto \"Parafuso sextavado\" não pode ser vendido por R$ 8,99 (o desconto máximo permitido foi ultrapassado)."},
      {"zero", admin, "1", "0,00", "", "alert(\"O produto não pode ser vendido por R$ 0,00\");"},
      {"empty", admin, "1", "", "", "alert(\"O produto não pode ser vendido por R$ 0,00\");"},
      {"not an amount", admin, "1", "1,0x", "", "alert(\"O produto não pode ser vendido por R$ 0,00\");"},
      {"no maximum discount", semdesc, "1", "1,00", "1.0/1/10/0", ""},
      {"the fixed price past the maximum discount", super, "2", "1,00", "1.0/8/10/0", ""},
      {"an administrator's discount counts from the fixed price", admin, "2", "7,20", "1.0/7.2/10/0", ""},
      {"an administrator past the maximum below the fixed price", admin, "2", "7,19", "",
       "não pode ser vendido por R$ 7,19 (o desconto máximo permitido foi ultrapassado)."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The cart is emptied before each case, so an empty Linha result means the add was refused.
    Sql("delete from TabTARVEXVenda;");
    const std::string pagina = Adiciona(caso.token, "10", "1", caso.valor, {}, caso.cliente);
    EXPECT_EQ(Linha(10, std::stoi(caso.cliente)), caso.linha);
    if (!caso.aviso.empty()) {
      EXPECT_THAT(pagina, HasSubstr(caso.aviso));
    }
  }
}

TEST_F(VendaTest, APostedValueIsIgnoredWhenThePriceIsLocked) {
  // BALCAO lacks PVAltPreco. Its posted value is ignored, and so are the forged stock, price and
  // description fields: the line is 2×10 at list price.
  const std::string balcao = Entra("BALCAO", "balcao");
  Adiciona(balcao, "10", "2", "1,00", {{"QuantAtual", "999"}, {"PrecoVenda", "1,00"}, {"ProdutoVendido", "<b>x</b>"}});
  EXPECT_EQ(Linha(10), "2.0/20/20/0");
}

TEST_F(VendaTest, NegativeStockNeedsASupervisorsPassword) {
  // PedAutorizaNeg=1 is set in the database settings. It makes a sale that drives stock below zero
  // ask for a password.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Estoque','PedAutorizaNeg','1');");
  struct Caso {
    std::string nome;
    InstalacaoTeste::Campos extras;
    std::string quantidade, pagina, linha;
  } casos[] = {
      {"asks for the password", {}, "2", "O produto selecionado \"Porca sextavada\" está ou ficará com o estoque negativo.", ""},
      {"a forged stock still asks", {{"QuantAtual", "100"}}, "2", "Quantidade em estoque: 1", ""},
      // One refusal, whoever has the password.
      {"a level-1 password", {{"AVPEN", "nivel1"}}, "2", "A senha informada não autoriza vender produtos com estoque negativo.", ""},
      {"an unknown password", {{"AVPEN", "zzzzzz"}}, "2", "A senha informada não autoriza vender produtos com estoque negativo.", ""},
      {"a level-2 password in any case", {{"AVPEN", "SUPER1"}}, "2", "Selecione os produtos", "2.0/5/5/1"},
      {"a password where the stock suffices authorises nothing", {{"AVPEN", "super1"}}, "1", "Selecione os produtos",
       "1.0/2.5/2.5/0"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Sql("delete from TabTARVEXVenda;");
    EXPECT_THAT(Adiciona(admin, "11", caso.quantidade, "2,50", caso.extras), HasSubstr(caso.pagina));
    EXPECT_EQ(Linha(11), caso.linha);
  }
  // Without a password the page asks for a six-character AVPEN field.
  EXPECT_THAT(Adiciona(admin, "11", "2", "2,50"), HasSubstr("NAME=\"AVPEN\" SIZE=\"6\" MAXLENGTH=\"6\""));

  Sql("delete from TabTARVEXVenda;");
  // CENSFV=1 lets the two units in without a password, and without an Avpen mark. PedAutorizaNeg
  // is still set.
  Ini("[Vendas]\r\nCENSFV=1\r\n");
  EXPECT_THAT(Adiciona(admin, "11", "2", "2,50"), HasSubstr("Selecione os produtos"));
  EXPECT_EQ(Linha(11), "2.0/5/5/0");
}

// --- The cart page -----------------------------------------------------------------------------------------

class CarrinhoTest : public VendaTest {
 protected:
  void SetUp() override {
    VendaTest::SetUp();
    Sql("insert into TabTARVEXVenda(Controle,LkCliente,LkEst1,Quantidade,Total,TotVenda,Avpen) values"
        "(21,1,10,2,20,20,0),(22,1,11,1,2.5,2.5,1),(23,2,10,5,50,50,0);"
        "insert into TabTARVEXVenda2(LkCliente,Data) values(1,date('now'));");
  }
};

TEST_F(CarrinhoTest, EditsChangeOnlyTheCustomersOwnLine) {
  struct Caso {
    std::string nome, linha, quantidade, valor;
    InstalacaoTeste::Campos extras;
    std::string aviso, linha21, linha22, linha23;
  } casos[] = {
      {"new quantity and value", "21", "4", "9,50", {}, "As alterações foram gravadas.", "4.0/38/40/0", "1.0/2.5/2.5/1", "5.0/50/50/0"},
      {"the product and price come from the stored line", "21", "1", "10,00",
       {{"ControleProduto", "14"}, {"PrecoVenda", "1,00"}, {"QuantAtual", "999"}}, "As alterações foram gravadas.",
       "1.0/10/10/0", "1.0/2.5/2.5/1", "5.0/50/50/0"},
      {"negative stock refused even on an authorised line", "22", "2", "2,50", {},
       "Os dados não foram atualizados, o estoque deste item está ou ficará negativo.", "2.0/20/20/0", "1.0/2.5/2.5/1",
       "5.0/50/50/0"},
      {"another customer's line", "23", "1", "1,00", {}, "", "2.0/20/20/0", "1.0/2.5/2.5/1", "5.0/50/50/0"},
      {"a key in hexadecimal is no line", "0x15", "4", "9,50", {}, "", "2.0/20/20/0", "1.0/2.5/2.5/1", "5.0/50/50/0"},
      {"past the maximum discount", "21", "1", "5,00", {}, "(o desconto máximo permitido foi ultrapassado)",
       "2.0/20/20/0", "1.0/2.5/2.5/1", "5.0/50/50/0"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Sql("update TabTARVEXVenda set Quantidade=2,Total=20,TotVenda=20 where Controle=21;");
    const std::string pagina = Edita(admin, caso.linha, caso.quantidade, caso.valor, caso.extras);
    if (!caso.aviso.empty()) {
      EXPECT_THAT(pagina, HasSubstr(caso.aviso));
    }
    // Whatever the outcome, the reply is the cart page.
    EXPECT_THAT(pagina, HasSubstr("Produtos vendidos"));
    EXPECT_EQ(Linha(10), caso.linha21);
    EXPECT_EQ(Linha(11), caso.linha22);
    EXPECT_EQ(Linha(10, 2), caso.linha23);
  }
}

// A line's amount, added or edited, is kept at the configured decimals (an exact half rounds down).
TEST_F(CarrinhoTest, LineAmountsAreKeptAtTheConfiguredDecimals) {
  // 1,5×6,99 = 10,485 is kept as 10.48, against a list amount of 1,5×6 = 9.
  Adiciona(admin, "15", "1,5", "6,99");
  EXPECT_EQ(Linha(15), "1.5/10.48/9/0");
  // 1,5×9,99 = 14,985 is kept as 14.98, against 1,5×10 = 15.
  Edita(admin, "21", "1,5", "9,99");
  EXPECT_EQ(Linha(10), "1.5/14.98/15/0");
}

TEST_F(CarrinhoTest, ALockedEditKeepsTheLinesUnitValue) {
  Sql("update TabTARVEXVenda set TotVenda=19 where Controle=21;");
  Edita(Entra("BALCAO", "balcao"), "21", "3", "1,00");
  EXPECT_EQ(Linha(10), "3.0/28.5/30/0");
}

// The unfinished-sales page reads every customer's cart at once.
TEST_F(CarrinhoTest, TheCartOfEveryCustomerAtOnce) {
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain m(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  db::Query todos(m.Conexao, "todos"), um(m.Conexao, "um");
  // With no customer given, the query counts the three lines of both customers. For Alfa alone it
  // counts one.
  EXPECT_EQ(m.ConsultaPedidoCliente(todos, std::nullopt), 3);
  EXPECT_EQ(m.ConsultaPedidoCliente(um, 2), 1);
}

TEST_F(CarrinhoTest, QuantityZeroDeletesAndTheLastLineTakesTheHeader) {
  EXPECT_THAT(Edita(admin, "21", "0", "10,00"), HasSubstr("alert(\"O item foi apagado da venda.\");"));
  EXPECT_EQ(Linhas(), "1");
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda2"), "1");
  const std::string pagina = Edita(admin, "22", "1", "");
  EXPECT_THAT(pagina, HasSubstr("Pedido sem produtos."));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"FINALIZARVENDA\"")));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"SELPROD\""));
  EXPECT_EQ(Linhas(), "0");
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda2"), "0");
  EXPECT_EQ(Linhas(2), "1");
}

TEST_F(CarrinhoTest, TheGridShowsSaleUnitsDiscountsAndTotals) {
  // Product 15 has 2 units at 10.25 against 12 list. The line for product 10 has quantity 0 and
  // TotVenda 5.
  Sql("delete from TabTARVEXVenda;"
      "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(1,15,2,12,10.25),(1,10,0,0,5);");
  const std::string grade = Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}});
  // 10.25/2 = 5,125 is shown as 5,12. A line with no quantity shows a unit value of 0,00.
  EXPECT_THAT(grade, HasSubstr("FORM=\"LINHA1\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"5,12\""));  // 5,125: half goes down
  EXPECT_THAT(grade, HasSubstr("FORM=\"LINHA2\" SIZE=\"8\" MAXLENGTH=\"12\" VALUE=\"0,00\""));
  EXPECT_EQ(Ocorrencias(grade, "/imagens/desconto.gif"), 1);
  // Only the first line is discounted. Its unit discount is 6 − 5,12 = 0,88, and 0,88/6 = 14,67%.
  EXPECT_THAT(grade, HasSubstr("title=\"Desconto de R$ 0,88 (14,67%)\""));
  // The total adds both sale amounts, 10,25 + 5 = 15,25. The cart discount is 2×0,88 = 1,76, which
  // is 14,67% of the 12 list total.
  EXPECT_THAT(grade, HasSubstr("Cliente: Ana &lt;Clara&gt;<BR>Nº de itens vendidos: 2<BR>Valor total: R$ 15,25"));
  EXPECT_THAT(grade, HasSubstr("Desconto: R$ 1,76 (14,67%)"));
  EXPECT_THAT(grade, HasSubstr("<B><FONT COLOR=\"RED\">0,00 %</FONT></B>"));  // no sale unit, no margin
  const std::string resumo = Pagina("/SelecionarProdutos", admin, {{"CONTROLECLIENTE", "1"}});
  // The product page's summary repeats the cart discount. It names product 10, the last line
  // inserted.
  EXPECT_THAT(resumo, HasSubstr("Desconto: R$ 1,76 (14,67%)"));
  EXPECT_THAT(resumo, HasSubstr("Último produto vendido: Parafuso sextavado"));
}

TEST_F(CarrinhoTest, ANewTotalSpreadsOverTheLinesWithinTheMaximumDiscount) {
  // PodeDescontoValor=1 enables the new total, and the three lines add up to 100.
  Ini("[Vendas]\r\nPodeDescontoValor=1\r\n");
  const std::string semdesc = Entra("SEMDESC", "semdes");
  const std::string original = "33.33,33.33,33.34";
  struct Caso {
    std::string nome, token, total, alerta, totais;
  } casos[] = {
      {"a discount of exactly the maximum", admin, "90,00", "O valor total foi atualizado (desconto de 10,00 %).",
       "30,30,30"},
      {"lines at two decimals adding up to the total", admin, "99,99",
       "O valor total foi atualizado (desconto de 0,01 %).", "33.33,33.33,33.33"},
      {"past the maximum", admin, "89,99", "O desconto máximo permitido foi ultrapassado.", original},
      {"a raise, the remainder on the last line", admin, "110,00", "O valor total foi atualizado (acrescimo de 10,00 %).",
       "36.66,36.66,36.68"},
      {"no maximum refuses any discount", semdesc, "99,99", "O desconto máximo permitido foi ultrapassado.", original},
      {"zero", admin, "0,00", "Informe um valor válido para atualização do total da venda", original},
      {"not a number", admin, "dez", "Informe um valor válido para atualização do total da venda", original},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Sql("delete from TabTARVEXVenda;"
        "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values"
        "(1,10,1,33.33,33.33),(1,14,1,33.33,33.33),(1,15,1,33.34,33.34);");
    const std::string pagina = Pagina("/ProdutosVendidos", caso.token,
                                      {{"CONTROLECLIENTE", "1"}, {"ACAO", "ATUALIZARTOTAL"}, {"VALORTOTAL", "100,00"},
                                       {"TOTALATUALIZADO", caso.total}});
    EXPECT_THAT(pagina, HasSubstr("alert(\"" + caso.alerta + "\");"));
    // Sale amounts in key order, so the line that takes the remainder is always last.
    EXPECT_EQ(Valor("select group_concat(TotVenda, ',') from (select TotVenda from TabTARVEXVenda order by Controle)"),
              caso.totais);
  }
}

// Customer 2 is of the fixed-price type: its cart at the fixed price (20% below list) takes a further 10%.
TEST_F(CarrinhoTest, AFixedPriceCustomersNewTotalCountsFromTheirPrice) {
  Ini("[Vendas]\r\nPodeDescontoValor=1\r\nTipoCliDVA=5\r\nPercDVA=20\r\n");
  // Alfa's line is set to the fixed price, 5×8 = 40 against 50 list.
  Sql("update TabTARVEXVenda set TotVenda=40 where Controle=23");
  // The 10% limit counts from 40, so 36,00 is the floor. The alert reports 28% because it measures
  // from list: (50 − 36)/50.
  for (const auto& [total, alerta] : {std::pair{"35,99", "O desconto máximo permitido foi ultrapassado."},
                                      std::pair{"36,00", "O valor total foi atualizado (desconto de 28,00 %)."}}) {
    SCOPED_TRACE(total);
    const std::string pagina = Pagina("/ProdutosVendidos", admin,
                                      {{"CONTROLECLIENTE", "2"}, {"ACAO", "ATUALIZARTOTAL"}, {"VALORTOTAL", "40,00"},
                                       {"TOTALATUALIZADO", total}});
    EXPECT_THAT(pagina, HasSubstr("alert(\"" + std::string(alerta) + "\");"));
  }
  // The accepted total leaves Alfa's line at 36 against a list amount of 50.
  EXPECT_EQ(Linha(10, 2), "5.0/36/50/0");
}

// A line whose product no longer exists is left out of the sale: shown as unavailable, with its delete button.
TEST_F(CarrinhoTest, ALineWithoutProductIsShownUnavailableWithItsDeleteButton) {
  Sql("insert into TabTARVEXVenda(Controle,LkCliente,LkEst1,Quantidade,Total,TotVenda) values(24,1,99,3,30,30)");
  const std::string pagina = Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Produto 99 indisponível: não existe mais no cadastro de produtos."));
  // The unavailable line's delete button posts quantity 0 for key 24.
  EXPECT_THAT(pagina, HasSubstr("name=\"ControleVenda\" value=\"24\"><input type=\"HIDDEN\" name=\"Quantidade\" "
                                "value=\"0\">"));
  EXPECT_THAT(pagina, HasSubstr("Nº de itens vendidos: 2<BR>Valor total: R$ 22,50"));
  EXPECT_THAT(Edita(admin, "24", "0", ""), HasSubstr("alert(\"O item foi apagado da venda.\");"));
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda where Controle=24"), "0");
}

TEST_F(CarrinhoTest, TheNewTotalNeedsItsSettingAndAListTotal) {
  const InstalacaoTeste::Campos campos = {{"CONTROLECLIENTE", "1"}, {"ACAO", "ATUALIZARTOTAL"}, {"VALORTOTAL", "22,50"},
                                          {"TOTALATUALIZADO", "30,00"}};
  std::string pagina = Pagina("/ProdutosVendidos", admin, campos);
  EXPECT_THAT(pagina, Not(HasSubstr("O valor total foi atualizado")));
  EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"TOTALATUALIZADO\"")));
  EXPECT_EQ(Linha(10), "2.0/20/20/0");

  Ini("[Vendas]\r\nPodeDescontoValor=1\r\n");
  pagina = Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("NAME=\"DESCONTOVALOR\""));
  // With the setting on, the field is pre-filled with the current 22,50 and the button starts
  // disabled.
  EXPECT_THAT(pagina, HasSubstr("NAME=\"TOTALATUALIZADO\" SIZE=\"12\" MAXLENGTH=\"20\" VALUE=\"22,50\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Atualizar total\" CLASS=btPadrao disabled"));
  // With every list amount at 0 there is no base to spread a new total over, and the request is
  // refused.
  Sql("update TabTARVEXVenda set Total=0;");
  pagina = Pagina("/ProdutosVendidos", admin, campos);
  EXPECT_THAT(pagina, HasSubstr("alert(\"Informe um valor válido para atualização do total da venda\");"));
  EXPECT_EQ(Linha(10), "2.0/20/0/0");
}

TEST_F(CarrinhoTest, AQuoteIsReadIntoTheCartAsOftenAsAsked) {
  // Quote 7 belongs to Alfa but is read into Ana's emptied cart. It has two lines, priced at list.
  Sql("delete from TabTARVEXVenda where LkCliente=1;"
      "insert into TABEST4(Controle,LkCliente) values(7,2);"
      "insert into TABEST5(LkOrcamento,LkProduto,Quantidade,VlUnit,Total) values(7,10,2,10,20),(7,14,1,40,40);");
  const InstalacaoTeste::Campos ler = {{"CONTROLECLIENTE", "1"}, {"ACAO", "LERORCAMENTO"}, {"LKORCAMENTO", "7"}};
  // Each read adds the quote's two lines again, so two reads leave four lines.
  for (int vez = 1; vez <= 2; ++vez) {
    const std::string pagina = Pagina("/ProdutosVendidos", admin, ler);
    EXPECT_THAT(pagina, HasSubstr("alert(\"O orçamento 7 foi lido com sucesso. Nº de itens adicionados: 2\");"));
    EXPECT_EQ(Linhas(), std::to_string(2 * vez));
  }
  // Every added line sells at its list amount, so the cart shows no discount icon.
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda where LkCliente=1 and Total=TotVenda"), "4");
  EXPECT_THAT(Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}}), Not(HasSubstr("desconto.gif")));

  // A missing or non-numeric quote number gives a bare script that alerts and goes back, with no
  // page.
  for (const char* numero : {"99", "abc"}) {
    SCOPED_TRACE(numero);
    const std::string resposta = Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}, {"ACAO", "LERORCAMENTO"},
                                                                     {"LKORCAMENTO", numero}});
    EXPECT_THAT(resposta, HasSubstr("alert(\"Orçamento número " + std::string(numero) + " não foi encontrado.\");"));
    EXPECT_THAT(resposta, HasSubstr("history.back(-1);"));
    EXPECT_THAT(resposta, Not(HasSubstr("<HTML")));
  }
  EXPECT_THAT(Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}, {"ACAO", "LERORCAMENTO"}}),
              HasSubstr("Não foi informado o número do orçamento."));
  // SUPER has MnOrcamento=0 and is refused. The cart stays at four lines.
  EXPECT_THAT(Pagina("/ProdutosVendidos", Entra("SUPER", "super1"), ler), HasSubstr(pages::kSemAcesso));
  EXPECT_EQ(Linhas(), "4");
}

TEST_F(CarrinhoTest, ADebtorGoesOnOnlyWithASupervisorsPassword) {
  // Devedor da Silva owes 100 that fell due thirty days ago.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,Total,TotVenda) values(3,10,1,10,10);");
  // Without a password the check shows the authorisation form instead of the button that goes on
  // with the sale.
  const std::string pedido = Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "3"}, {"ACAO", "CONFEREDEVEDOR"}});
  EXPECT_THAT(pedido, HasSubstr("Este cliente está devedor."));
  EXPECT_THAT(pedido, HasSubstr("NAME=\"AUTVENDA\" ACTION=\"/cgi-bin/tarvex/ProdutosVendidos\""));
  EXPECT_THAT(pedido, Not(HasSubstr("NAME=\"GRAVAALT\"")));
  struct Caso {
    std::string senha;
    bool autoriza;
  } casos[] = {{"errada", false}, {"dup123", false}, {"semlib", false}, {"SUPER1", true}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.senha);
    const std::string pagina = Pagina("/ProdutosVendidos", admin,
                                      {{"CONTROLECLIENTE", "3"}, {"ACAO", "CONFEREDEVEDOR"}, {"SAVCD", caso.senha}});
    // Each case must show either the refusal or the button to go on, never both.
    EXPECT_EQ(pagina.find("A senha informada não permite autorizar venda para clientes devedores.") == std::string::npos,
              caso.autoriza);
    EXPECT_EQ(pagina.find("NAME=\"GRAVAALT\"") != std::string::npos, caso.autoriza);
  }
  // Ana owes nothing and gets the button to go on at once.
  EXPECT_THAT(Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}, {"ACAO", "CONFEREDEVEDOR"}}),
              HasSubstr("NAME=\"GRAVAALT\""));
}

// Supervisors' passwords reach neither the trace log nor the error files.
TEST_F(CarrinhoTest, PasswordsAreKeptOutOfTheLogs) {
  // GerarLOG=1 turns on the trace log, and the login comes after that setting is written.
  Ini("[Geral]\r\nGerarLOG=1\r\n");
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Estoque','PedAutorizaNeg','1');");
  const std::string token = Entra("ADMIN", "123456");
  // The passwords are posted through an add with negative stock, a debtor check, and a failing
  // edit that carries both fields.
  Adiciona(token, "11", "5", "2,50", {{"AVPEN", "super1"}});
  Pagina("/ProdutosVendidos", token, {{"CONTROLECLIENTE", "3"}, {"ACAO", "CONFEREDEVEDOR"}, {"SAVCD", "dup123"}});
  Pagina("/ProdutosVendidos", token, {{"CONTROLECLIENTE", "1"}, {"ACAO", "GRAVARALTERACOES"}, {"ControleVenda", "21"},
                                      {"Quantidade", "x"}, {"AVPEN", "super1"}, {"SAVCD", "dup123"}});
  int arquivos = 0;
  // Every file under the installation root is read. The database is skipped because it stores the
  // users' passwords.
  for (const auto& item : std::filesystem::recursive_directory_iterator(inst.Raiz())) {
    if (!item.is_regular_file() || item.path().string().find("tarvex.db") != std::string::npos) continue;
    std::ifstream arquivo(item.path(), std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    ++arquivos;
    // Both spellings of each password are searched, since the passwords match regardless of case.
    for (const char* segredo : {"super1", "SUPER1", "dup123", "DUP123"})
      EXPECT_THAT(conteudo.str(), Not(HasSubstr(segredo))) << item.path();
  }
  EXPECT_GT(arquivos, 2);  // the trace log and the error files were written
}

// --- Page scripts ------------------------------------------------------------------------------------------

TEST_F(CarrinhoTest, EveryScriptOfTheSalePagesParses) {
  // The script checks need node. Without it the test is skipped rather than failed.
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed";
  Ini("[Vendas]\r\nPodeDescontoValor=1\r\n");
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Estoque','PedAutorizaNeg','1');");
  const std::string token = Entra("ADMIN", "123456");
  // The six pages cover the start page, both searches, an add with negative stock, the cart, and
  // the debtor check.
  const std::string paginas[] = {
      Pagina("/IniciarVenda", token, {{"CONTROLECLIENTE", "1"}}),
      Pagina("/SelecionarProdutos", token, {{"CONTROLECLIENTE", "1"}, {"Produto", "a"}, {"PESQSUB", "on"}}),
      Pagina("/SelecionarProdutos", token, {{"CONTROLECLIENTE", "3"}, {"Produto", "x"}}),
      Adiciona(token, "11", "5", "2,50"),
      Pagina("/ProdutosVendidos", token, {{"CONTROLECLIENTE", "1"}}),
      Pagina("/ProdutosVendidos", token, {{"CONTROLECLIENTE", "3"}, {"ACAO", "CONFEREDEVEDOR"}}),
  };
  std::vector<test::ScriptPagina> scripts;
  for (const std::string& pagina : paginas) {
    const auto daPagina = test::ScriptsDaPagina(pagina);
    // Every one of these pages must carry at least one script.
    EXPECT_FALSE(daPagina.empty());
    scripts.insert(scripts.end(), daPagina.begin(), daPagina.end());
  }
  EXPECT_THAT(test::ErrosSintaxe(scripts), IsEmpty());
  // Customer 3 has no cart, so the page offers reading a quote.
  EXPECT_THAT(paginas[2], HasSubstr("NAME=\"LERORCAMENTO\""));  // an empty cart offers reading a quote

  // The module page defines FormataValor. Run under node, it must give two decimals after a comma:
  // 12.5 → 12,50, 3 → 3,00, 2.344 → 2,34.
  test::ModuloTeste m;
  m->JSFormataValor();
  std::string codigo;
  for (const auto& script : test::ScriptsDaPagina(m->TextoPagina())) codigo += script.codigo;
  EXPECT_EQ(test::ExecutaNode(codigo + "console.log([FormataValor(12.5),FormataValor(3),FormataValor(2.344)].join('|'));"),
            "12,50|3,00|2,34\n");
}

}  // namespace
