// The sales listing: the right, the card section of the period form, the filters, the optional columns, the
// totals per payment method and the row limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db/Query.h"
#include "support/TesteComSessao.h"
#include "support/TempDir.h"

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN (level 3); CAIXA and VENDE are of level 1, VENDE sells as Maria (2). Salesperson 1 is the web shop's.
// Orders of 2 May: 50 cash 50,00 with 5,00 change given (CAIXA); 51 paid 30,00 by cheque and 20,00 by card;
// 52 of the web shop with an ID, no payment records (card). 53 is not a sale. Order 54 of 3 May has a payment
// record of a method that does not exist. Order 55 has payment records but no items, so it is no sale listed or summed.
constexpr const char* kVendas =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnListVend) values"
    "(1,'ADMIN','123456',3,null,1),(2,'CAIXA','cccccc',1,null,1),(3,'VENDE','vvvvvv',1,2,1),(4,'SEMDIR','ssssss',3,null,0);"
    "insert into TABEST7(Controle,Recebimento) values(2,'Dinheiro'),(3,'Cheque'),(4,'Cartão'),(6,'Boleto');"
    "insert into TABVEND(Controle,Nome) values(1,'Loja Virtual'),(2,'Maria');"
    "insert into TABCLI(Controle,Nome) values(7,'Eva <E>');"
    "insert into TABEST1(Controle,Produto,PesoLiq) values(1,'Parafuso',0.5),(2,'Serviço',null);"
    "insert into TABEST3A(Controle,Data,Hora,Venda,LkCliente,LkVendedor,LkUser,LkReceb,Nota,Serie,ID) values"
    "(50,'2024-05-02','09:00:00',1,7,null,2,2,null,null,null),(51,'2024-05-02','11:00:00',1,7,2,1,3,321,'1',null),"
    "(52,'2024-05-02','15:00:00',1,7,1,1,4,null,null,'X1'),(53,'2024-05-02','16:00:00',0,7,2,1,2,null,null,null),"
    "(54,'2024-05-03','10:00:00',1,7,2,1,2,null,null,null),(55,'2024-05-02','12:00:00',1,7,2,1,2,null,null,null);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda) values"
    "(50,1,2,50),(51,2,1,50),(52,2,1,10),(53,2,1,70),(54,2,1,5);"
    "insert into TABEST3R(LkEst3a,LkEst7,Valor,pgTroco) values(50,2,50,5),(51,3,30,0),(51,4,20,null),(54,99,5,0),"
    "(55,2,100,0),(55,6,7,0);";

class ListagemVendasTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    // The fixture rows go in before any login. The admin token is kept for the tests that read as
    // ADMIN.
    test::ExecutaSql(inst.Banco(), kVendas);
    admin = Entra("ADMIN", "123456");
  }
  // The card program variable is process-wide, so it is cleared here to keep RightAndCardSection
  // from leaking it into later tests.
  void TearDown() override { unsetenv("TARVEX_PAGCARTAO"); }
  std::string Listagem(const std::string& token, const std::string& inicial, const std::string& final_,
                       test::InstalacaoTeste::Campos extras = {}) {
    // The period fields are put first, ahead of any filter fields the caller passes.
    extras.insert(extras.begin(), {{"DATAINICIAL", inicial}, {"DATAFINAL", final_}});
    return Pagina("/ListagemVendas", token, extras);
  }
  // This gives the installation a web shop whose salesperson is 1, the seller of order 52. The
  // VENDASLV filter and the blue rows refer to that salesperson.
  void InstalaLojaVirtual() {
    test::WriteFile(inst.Raiz() / "inetpub" / "wwwroot" / "cgi-bin" / "LojaVirtual.cgi", "");
    test::WriteFile(inst.Raiz() / "lojavirtual" / "lojavirtual.ini", "[Geral]\r\nVendedor=1\r\n");
  }
  // The orders a page lists, by their number.
  static std::vector<std::string> Pedidos(const std::string& pagina) {
    std::vector<std::string> pedidos;
    // Only these six numbers are looked for, and in this order. The result is therefore sorted by
    // number, whatever order the page uses.
    for (const char* pedido : {"50", "51", "52", "53", "54", "56"})
      if (pagina.find("name=\"CONTROLEVENDA\" value=\"" + std::string(pedido) + "\"") != std::string::npos)
        pedidos.push_back(pedido);
    return pedidos;
  }

  std::string admin;
};

TEST_F(ListagemVendasTest, RightAndCardSection) {
  // SEMDIR is level 3 but has MnListVend=0, and it is refused all the same.
  EXPECT_THAT(Pagina("/ListagemVendas", Entra("SEMDIR", "ssssss")), HasSubstr("Você não pode acessar esta opção do sistema."));
  const std::string secao = "Vendas usando a API da Cielo";
  EXPECT_THAT(Pagina("/ListagemVendas", admin), Not(HasSubstr(secao)));
  // The card section needs both a configured card company and the TARVEX_PAGCARTAO program. Each
  // half alone leaves it out.
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('PagCartao','Empresa','Cielo');");
  EXPECT_THAT(Pagina("/ListagemVendas", admin), Not(HasSubstr(secao)));  // no card program
  // TARVEX_SOURCE_DIR is a string macro, and the adjacent literals join into one path.
  setenv("TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py", 1);
  const std::string form = Pagina("/ListagemVendas", admin);
  for (const char* texto : {secao.c_str(), "<input type=\"HIDDEN\" name=\"EMPRESA\" value=\"Cielo\">",
                            "VALUE=\"Vendas com cartão\"", "/CancelaPagCartao", "NAME=\"DATAINICIAL\""})
    EXPECT_THAT(form, HasSubstr(texto));
  // Even with both set, the level-1 CAIXA does not get the section.
  EXPECT_THAT(Pagina("/ListagemVendas", Entra("CAIXA", "cccccc")), Not(HasSubstr(secao)));
}

TEST_F(ListagemVendasTest, Filters) {
  InstalaLojaVirtual();
  // BloqListaVendas1=1 keeps level-1 users to their own sales. CAIXA sees the order it recorded
  // with no salesperson (50), and VENDE sees Maria's (51, 54). Order 53 is not a sale and 55 has
  // no items, so neither appears for anyone. VENDASLV and VENDASPS narrow the list to order 52.
  // Combined with the own-sales rule they leave VENDE nothing, since 52 is not Maria's.
  inst.EscreveIniTarvex(test::InstalacaoTeste::IniTarvexPadrao() + "[Vendas]\r\nBloqListaVendas1=1\r\n");
  const std::string caixa = Entra("CAIXA", "cccccc"), vende = Entra("VENDE", "vvvvvv");
  struct Caso {
    std::string nome, token;
    test::InstalacaoTeste::Campos campos;
    std::vector<std::string> pedidos;
  } casos[] = {
      {"every sale", admin, {}, {"50", "51", "52", "54"}},
      {"web shop", admin, {{"VENDASLV", "ON"}}, {"52"}},
      {"with an ID", admin, {{"VENDASPS", "ON"}}, {"52"}},
      {"own orders without salesperson", caixa, {}, {"50"}},
      {"own salesperson's orders", vende, {}, {"51", "54"}},
      {"with an ID, own orders", vende, {{"VENDASPS", "ON"}}, {}},
      {"web shop, own orders", vende, {{"VENDASLV", "ON"}}, {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Pedidos(Listagem(caso.token, "01/05/2024", "03/05/2024", caso.campos)), caso.pedidos);
  }
  // A restricted listing carries a note and drops the Usuário and Vendedor columns.
  const std::string proprias = Listagem(caixa, "01/05/2024", "03/05/2024");
  EXPECT_THAT(proprias, HasSubstr(" (exibindo somente suas vendas)"));
  for (const char* ausente : {">Usuário<", ">Vendedor<"}) EXPECT_THAT(proprias, Not(HasSubstr(ausente)));
  // The empty message changes wording for a restricted user.
  EXPECT_THAT(Listagem(vende, "01/05/2024", "03/05/2024", {{"VENDASLV", "ON"}}),
              HasSubstr("Não foram efetuadas vendas por você neste período."));
  // The web shop's orders stand out in blue.
  EXPECT_THAT(Listagem(admin, "02/05/2024", "02/05/2024"),
              HasSubstr(R"~(<td><FONT FACE="VERDANA" SIZE="2"><FONT COLOR="BLUE">15:00</FONT></FONT></TD>)~"));
}

// A level-1 user kept to their own sales reads no other sale or payment on any page: VENDE sells as Maria (orders 51,
// 54 and 53, no sale), CAIXA recorded order 50 without a salesperson; 52 is the web shop's, with an ID. Orders 51 and
// 52 have a card transaction each on 2 May; 54 and the web shop's 56 (no items) were paid by credit card without one.
TEST_F(ListagemVendasTest, OwnSalesOnlyOnEveryPageThatShowsASale) {
  // Method 5 is a fixed credit-card method, and order 54 is moved to it. Order 56 is added with no
  // items, under the web shop's salesperson. Card transactions 901 and 902 point at orders 51 and
  // 52, while 903 points at none.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABEST7(Controle,Recebimento,Fixo) values(5,'Cartão de crédito',1);"
                   "insert into TABCART(Controle,Cartao) values(1,'VISA');"
                   "update TABCLI set LkCartao=1 where Controle=7;"
                   "update TABEST3A set LkReceb=5 where Controle=54;"
                   "insert into TABEST3A(Controle,Data,Venda,LkCliente,LkVendedor,LkUser,LkReceb) values"
                   "(56,'2024-05-03',1,7,1,1,5);"
                   "insert into TABCAR1(Controle,Data,Hora,Valor,TID,LkEst3a) values"
                   "(901,'2024-05-02','11:00:00',20,'TID-DE-51',51),(902,'2024-05-02','15:00:00',10,'TID-DE-52',52),"
                   "(903,'2024-05-02','16:00:00',10,'TID-SEM-PEDIDO',null);");
  inst.EscreveIniTarvex(test::InstalacaoTeste::IniTarvexPadrao() + "[Vendas]\r\nBloqListaVendas1=1\r\n");
  const std::string caixa = Entra("CAIXA", "cccccc"), vende = Entra("VENDE", "vvvvvv");
  const test::InstalacaoTeste::Campos periodo = {{"DATAINICIAL", "01/05/2024"}, {"DATAFINAL", "03/05/2024"}};
  auto pedido = [](const char* numero) { return test::InstalacaoTeste::Campos{{"CONTROLEVENDA", numero}}; };
  const std::string recusa = "alert(\"Você não pode acessar esta opção do sistema.\")";
  struct Caso {
    std::string caminho, token;
    test::InstalacaoTeste::Campos campos;
    std::vector<std::string> pedidos;
    // recusado marks a page that must carry the refusal alert. It is false by default, so every
    // other page must not carry it.
    bool recusado = false;
  } casos[] = {
      {"/ListagemVendas", vende, {periodo[0], periodo[1], {"VENDASPS", "ON"}}, {}},
      {"/ListagemVendas", admin, {periodo[0], periodo[1], {"VENDASPS", "ON"}}, {"52"}},
      {"/MostraSaidaEstoque", vende, pedido("51"), {"51"}},
      {"/MostraSaidaEstoque", vende, pedido("52"), {}, true},
      {"/MostraSaidaEstoque", vende, {{"CONTROLEVENDA", "50"}, {"ORIGEM", "CVENDA"}}, {}, true},
      {"/MostraSaidaEstoque", caixa, pedido("50"), {"50"}},
      {"/MostraSaidaEstoque", caixa, pedido("51"), {}, true},
      {"/VendasCliente", vende, {{"CONTROLECLIENTE", "7"}}, {"51", "53", "54"}},
      {"/VendasCliente", caixa, {{"CONTROLECLIENTE", "7"}}, {"50"}},
      {"/VendasCliente", admin, {{"CONTROLECLIENTE", "7"}}, {"50", "51", "52", "53", "54"}},
      {"/CVCartao", vende, {}, {"54"}},
      {"/CVCartao", admin, {}, {"54", "56"}},
  };
  for (const auto& caso : casos) {
    // The trace maps the token back to the user name, so failures name who was logged in.
    SCOPED_TRACE(caso.caminho + " " + (caso.token == admin ? "ADMIN" : caso.token == vende ? "VENDE" : "CAIXA"));
    const std::string pagina = Pagina(caso.caminho, caso.token, caso.campos);
    EXPECT_EQ(Pedidos(pagina), caso.pedidos);
    EXPECT_EQ(pagina.find(recusa) != std::string::npos, caso.recusado);
  }
  // The card transactions: the own orders' alone.
  const test::InstalacaoTeste::Campos dia = {{"DATAINICIAL", "02/05/2024"}, {"DATAFINAL", "02/05/2024"}};
  // VENDE sees only order 51's transaction, so the count is 1. ADMIN sees all three, including
  // 903, which has no order.
  const std::string cartoesVende = Pagina("/VendasPagCartao", vende, dia);
  EXPECT_THAT(cartoesVende, HasSubstr("TID-DE-51"));
  for (const char* alheia : {"TID-DE-52", "TID-SEM-PEDIDO"}) EXPECT_THAT(cartoesVende, Not(HasSubstr(alheia)));
  EXPECT_THAT(cartoesVende, HasSubstr("Nº de transações: 1"));
  EXPECT_THAT(Pagina("/VendasPagCartao", admin, dia), HasSubstr("Nº de transações: 3"));
}

TEST_F(ListagemVendasTest, ColumnsAndTotalsPerPaymentMethod) {
  // On the single day 2 May, three sales are counted: 50, 51 and 52. The weight is 2 × 0,5 = 1,00,
  // since Serviço has no weight. The total is 50 + 50 + 10 = 110. Dinheiro shows 50 less the 5 of
  // change, 45. Cartão shows 20 from order 51 plus the 10 of order 52, which has no payment
  // records and falls under its LkReceb method 4, giving 30. Boleto stays out because only order
  // 55 used it.
  const std::string dia = Listagem(admin, "02/05/2024", "02/05/2024");
  for (const char* texto : {">Hora<", ">09:00<", ">Nota<", ">SE<", ">321<", ">Eva &lt;E&gt;<", ">Tipo de saída<",
                            "<B>ADMIN</B>", "Data: 02/05/2024", "Nº de vendas efetuadas: 3",
                            "Peso líquido total dos produtos: 1,00", "Valor total: R$ 110,00",
                            ">Dinheiro</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 45,00<",
                            ">Cheque</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 30,00<",
                            ">Cartão</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 30,00<"})
    EXPECT_THAT(dia, HasSubstr(texto));
  for (const char* ausente : {"Data/Hora", ">CF<", "Boleto", "value=\"53\""}) EXPECT_THAT(dia, Not(HasSubstr(ausente)));
  // The later order 52 (15:00) comes above order 50 (09:00).
  EXPECT_LT(dia.find("value=\"52\""), dia.find("value=\"50\""));

  const std::string periodo = Listagem(admin, "01/05/2024", "03/05/2024");
  // Over several days the time column becomes Data/Hora. Order 54 adds its 5 to give 115, yet
  // Dinheiro stays at 45, since 54's only payment record names method 99.
  for (const char* texto : {">Data/Hora<", ">03/05 10:00<", "Período: 01/05/2024 a 03/05/2024", "Valor total: R$ 115,00",
                            ">Dinheiro</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 45,00<"})
    EXPECT_THAT(periodo, HasSubstr(texto));
  EXPECT_THAT(Listagem(admin, "01/01/2020", "01/01/2020"), HasSubstr("Não foram efetuadas vendas neste período."));
}

// The rows of every result the program reads while it lives.
class ContaLinhas {
 public:
  // The constructor resets the shared count, then installs a process-wide observer that adds each
  // result's row count.
  ContaLinhas() {
    total_ = 0;
    db::SetResultObserver([](std::string_view, std::size_t linhas) { total_ += linhas; });
  }
  // The destructor detaches the observer. Copying is deleted because a copy's destructor would
  // detach it too.
  ~ContaLinhas() { db::SetResultObserver(nullptr); }
  ContaLinhas(const ContaLinhas&) = delete;
  ContaLinhas& operator=(const ContaLinhas&) = delete;
  std::size_t Total() const { return total_; }

 private:
  // The count is static so the captureless lambda can reach it. For that reason only one live
  // instance gives a meaningful total.
  static inline std::size_t total_ = 0;
};

// Up to 4,999 orders are listed; from 5,000 only the totals are, and a refused period reads no more rows than the
// limit and one.
TEST_F(ListagemVendasTest, RowLimit) {
  // Each call first removes the orders generated before. It then creates orders 1000 through 999 +
  // quantidade, all on 1 June, each with one item worth 1 and method 2. For 4999 that is
  // 1000..5998, hence the check for 5998.
  auto pedidos = [&](int quantidade) {
    test::ExecutaSql(inst.Banco(),
                     "delete from TABEST3B where LkEst3a>=1000; delete from TABEST3A where Controle>=1000;"
                     "with recursive n(i) as (select 1000 union all select i+1 from n where i<" +
                         std::to_string(999 + quantidade) +
                         ") insert into TABEST3A(Controle,Data,Hora,Venda,LkReceb,LkUser) "
                         "select i,'2024-06-01','08:00:00',1,2,1 from n;"
                         "insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda) select Controle,2,1,1 "
                         "from TABEST3A where Controle>=1000;");
    return Listagem(admin, "01/06/2024", "01/06/2024");
  };
  const std::string muitos = "A listagem não pode ser exibida, pois existem muitos lançamentos neste período.";
  const std::string listados = pedidos(4999);
  EXPECT_THAT(listados, Not(HasSubstr(muitos)));
  EXPECT_THAT(listados, HasSubstr("name=\"CONTROLEVENDA\" value=\"5998\""));
  EXPECT_THAT(listados, HasSubstr("Nº de vendas efetuadas: 4999"));
  // At 5000 orders the rows are refused, while the count and the R$ 5.000,00 total still show.
  const std::string limite = pedidos(5000);
  EXPECT_THAT(limite, HasSubstr(muitos));
  EXPECT_THAT(limite, Not(HasSubstr("CONTROLEVENDA")));
  EXPECT_THAT(limite, HasSubstr("Nº de vendas efetuadas: 5000"));
  EXPECT_THAT(limite, HasSubstr("R$ 5.000,00"));

  std::size_t linhas = 0;
  // The lambda scopes ContaLinhas, so only this request's reads are counted and the observer is
  // gone before the checks.
  const std::string recusada = [&] {
    ContaLinhas conta;
    const std::string pagina = pedidos(6000);
    linhas = conta.Total();
    return pagina;
  }();
  EXPECT_THAT(recusada, HasSubstr(muitos));
  EXPECT_THAT(recusada, HasSubstr("Nº de vendas efetuadas: 6000"));
  // These orders have no payment records, so all 6000 fall under their LkReceb method, Dinheiro.
  EXPECT_THAT(recusada, HasSubstr(">Dinheiro</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 6.000,00<"));
  // The refused period must read at most the limit plus one row (5001), not all 6000 orders.
  EXPECT_LE(linhas, 5001u);
}

}  // namespace
