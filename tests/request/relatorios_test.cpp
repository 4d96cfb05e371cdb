// The report menu and engine: the menu by rights, each kind of parameter page, rows and totals, paging,
// the per-report right and a hostile choice bound as a value.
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

// ADMIN has every report right; VENDAS has SW_REL only; NADA has none.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,SW_REL,MnTransp) values(1,'ADMIN','123456',3,1,1),"
    "(2,'VENDAS','vvvvvv',1,1,0),(3,'NADA','nnnnnn',1,0,1);"
    "insert into TABFOR(Controle,Empresa) values(1,'Papelaria <Sol>'),(2,'Outra');"
    "insert into TABCLI(Controle,Codigo,Nome,Cidade,Bairro,LkTipo,Telefone) values(1,'000001','Ana','Campinas','Centro',1,'1'),"
    "(2,'000002','Bruno','Campinas','Taquaral',1,'2');"
    "insert into TABCLIT(Controle,Tipo) values(1,'Varejo');"
    "insert into TABEST1(Controle,Codigo,Produto,Quantidade,EstMinimo) values(1,'P1','Cimento',2,5),(2,'P2','Areia',0,0);"
    "insert into TABEST2A(Controle,Data,LkFornec) values(1,date('now','localtime'),1);"
    "insert into TABEST2B(LkEst2a,LkProduto,Quantidade,Total) values(1,1,3,100),(1,1,1.5,12.5);"
    "insert into TABEST3A(Controle,Pedido,Data,Hora,Venda,LkCliente) values"
    "(1,1,date('now','localtime'),'10:15:00',1,1),(2,2,date('now','localtime'),'11:00:00',1,2),"
    "(3,3,date('now','localtime'),'12:00:00',0,2);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda) values(1,1,4,1000),(2,1,1,234.5),(3,2,1,9);";

class RelatoriosTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& caminho, const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "VENDAS" ? "vvvvvv" : "nnnnnn";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa(caminho, campos).content;
  }
  std::string Relatorio(const std::string& codigo, InstalacaoTeste::Campos campos = {},
                        const std::string& usuario = "ADMIN") {
    campos.insert(campos.begin(), {"CODRELAT", codigo});
    return Pagina("/Consulta", usuario, campos);
  }
  static InstalacaoTeste::Campos Hoje() { return {{"DATAINICIAL", Dia()}, {"DATAFINAL", Dia()}}; }
  static std::string Dia() { return Date::Today().ToBrazilian(); }

  InstalacaoTeste inst;
};

TEST_F(RelatoriosTest, MenuNeedsTheReportRight) {
  const std::string menu = Pagina("/MenuRelatorios", "VENDAS");
  for (const char* botao : {"RELAT0", "RELAT3", "RELAT13", "Clientes inativos por vendedor", "Totais por mídia"})
    EXPECT_THAT(menu, HasSubstr(botao)) << botao;
  EXPECT_THAT(menu, Not(HasSubstr("RELAT8")));
  EXPECT_THAT(Pagina("/MenuRelatorios", "NADA"), HasSubstr("Você não pode acessar esta opção do sistema."));
}

TEST_F(RelatoriosTest, EachReportNeedsItsOwnRight) {
  EXPECT_THAT(Relatorio("8", {}, "VENDAS"), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(Relatorio("0", Hoje(), "NADA"), HasSubstr("Você não pode acessar esta opção do sistema."));
  EXPECT_THAT(Relatorio("8", {}, "NADA"), HasSubstr("Cadastro de transportadoras"));
}

TEST_F(RelatoriosTest, EmployeeReportsNeedTheEmployeesRightToo) {
  test::ExecutaSql(inst.Banco(), "update TABUSER set MnFunc=1 where Nome in ('ADMIN','NADA')");
  struct Caso {
    std::string codigo, usuario;
    bool mostra;
  } casos[] = {
      {"14", "ADMIN", true},   {"15", "ADMIN", true},    // both rights
      {"14", "VENDAS", false}, {"15", "VENDAS", false},  // reports without the employees' right
      {"14", "NADA", false},   {"15", "NADA", false},    // the employees' right without the reports'
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.codigo + " " + caso.usuario);
    const std::string pagina = Relatorio(caso.codigo, {}, caso.usuario);
    EXPECT_EQ(Contem(pagina, caso.codigo == "14" ? "Descontos de funcionários" : "Registro de ponto em "), caso.mostra)
        << pagina;
    EXPECT_EQ(Contem(pagina, "Você não pode acessar esta opção do sistema."), !caso.mostra) << pagina;
  }
}

TEST_F(RelatoriosTest, ParameterPagesAskForWhatIsMissing) {
  struct Caso {
    std::string codigo;
    InstalacaoTeste::Campos campos;
    const char* espera;
    const char* ausente;
  } casos[] = {
      {"0", {}, "DATAINICIAL", "NAME=\"PARAMETRO\""},
      {"1", {}, "Papelaria &lt;Sol&gt;", "Nº de registros"},
      {"1", {{"PARAMETRO", "1"}}, "value=\"1\"", "Papelaria &lt;Sol&gt;"},  // known supplier carried hidden
      {"5", {}, "Não existem fornecedores cadastrados.", "DATAINICIAL"},      // no open payables: empty list
      {"7", {}, "NAME=\"CIDADE\"", "NAME=\"BAIRRO\""},
      {"7", {{"CIDADE", "Campinas"}}, "Taquaral", "DATAINICIAL"},
      {"13", {}, "name=\"FABRIC\"", "Nº de registros"},
  };
  for (const auto& c : casos) {
    const std::string pagina = Relatorio(c.codigo, c.campos);
    EXPECT_THAT(pagina, HasSubstr(c.espera)) << c.codigo << " " << c.espera;
    EXPECT_THAT(pagina, Not(HasSubstr(c.ausente))) << c.codigo << " " << c.ausente;
  }
}

TEST_F(RelatoriosTest, ReportsShowRowsAndTotals) {
  struct Caso {
    std::string codigo;
    InstalacaoTeste::Campos campos;
    std::vector<const char*> espera;
  } casos[] = {
      {"0", Hoje(), {"10:15", "Ana", "R$ 1.000,00", "R$ 1.234,50", "Nº de registros: 2"}},
      {"1", {{"PARAMETRO", "1"}, {"DATAINICIAL", Dia()}, {"DATAFINAL", Dia()}},
       {"Fornecedor: Papelaria &lt;Sol&gt;", "Cimento", "R$ 112,50", "<B>Totais</B>"}},
      {"7", {{"CIDADE", "Campinas"}, {"BAIRRO", "centro"}}, {"Ana", "Cidade: Campinas - Bairro: centro"}},
      {"13", Hoje(), {"Cimento", "Sugestão de compra", "<TD><FONT FACE=\"VERDANA\" SIZE=\"2\">8</FONT></TD>"}},
  };
  for (const auto& c : casos) {
    const std::string pagina = Relatorio(c.codigo, c.campos);
    for (const char* texto : c.espera) EXPECT_THAT(pagina, HasSubstr(texto)) << c.codigo << " " << texto;
  }
  EXPECT_THAT(Relatorio("7", {{"CIDADE", "Campinas"}, {"BAIRRO", "Centro"}}), Not(HasSubstr("Bruno")));
  // Code 3 counts orders whatever their sale flag: 4 + 1 + 1 units.
  EXPECT_THAT(Relatorio("3", {{"PARAMETRO", "1"}, {"DATAINICIAL", Dia()}, {"DATAFINAL", Dia()}}), HasSubstr("Areia"));
}

TEST_F(RelatoriosTest, EmptyAggregateAndHostileChoice) {
  const std::string ontem = Date::Today().AddDays(-1).ToBrazilian();
  EXPECT_THAT(Relatorio("0", {{"DATAINICIAL", ontem}, {"DATAFINAL", ontem}}), HasSubstr("Não foram encontrados registros."));
  // A choice that is no id fails the report; a city is bound as text and matches nothing.
  EXPECT_THAT(Relatorio("1", {{"PARAMETRO", "1 or 1=1"}, {"DATAINICIAL", Dia()}, {"DATAFINAL", Dia()}}), HasSubstr("(actConsultaAction)"));
  EXPECT_THAT(Relatorio("7", {{"CIDADE", "x' or '1'='1"}, {"TIPO", "1"}}), HasSubstr("Não foram encontrados registros."));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABCLI"), "2");
}

TEST_F(RelatoriosTest, LongResultsArePagedBy30) {
  for (int linhas : {30, 31}) {
    test::ExecutaSql(inst.Banco(), "delete from TABTRANS");
    std::string sql;
    for (int i = 1; i <= linhas; ++i)
      sql += "insert into TABTRANS(Nome) values('T" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "');";
    test::ExecutaSql(inst.Banco(), sql);
    const std::string pagina = Relatorio("8");
    EXPECT_EQ(Contem(pagina, "GOPAGE"), linhas == 31) << linhas;
    EXPECT_EQ(Contem(pagina, ">T31<"), false) << linhas;
    EXPECT_THAT(pagina, HasSubstr("Nº de registros: " + std::to_string(linhas)));
  }
  EXPECT_THAT(Relatorio("8", {{"PAGINA", "2"}}), HasSubstr(">T31<"));
  EXPECT_THAT(Relatorio("8", {{"PAGINA", "2"}}), Not(HasSubstr(">T30<")));
  for (const char* todas : {"NAOPAGINAR", "IMPRIMIR"}) {
    const std::string pagina = Relatorio("8", {{todas, "1"}});
    EXPECT_TRUE(Contem(pagina, ">T01<") && Contem(pagina, ">T31<")) << todas;
    EXPECT_THAT(pagina, Not(HasSubstr("GOPAGE"))) << todas;
  }
}

// An unpaged report is sent as it is written: the same page as one kept whole, its lines gone before its end.
TEST_F(RelatoriosTest, AnUnpagedReportIsSentAsItIsWritten) {
  std::string sql = "insert into TABTRANS(Nome) values";
  for (int i = 0; i < 3000; ++i) sql += std::string(i ? "," : "") + "('T" + std::to_string(i) + "')";
  test::ExecutaSql(inst.Banco(), sql);
  const web::Request pedido = InstalacaoTeste::Requisicao(
      "/Consulta", {{"VALIDADOR", inst.Entra("ADMIN", "123456")}, {"CODRELAT", "8"}, {"NAOPAGINAR", "1"}});
  const InstalacaoTeste::Enviada enviada = inst.ExecutaEnviando(pedido);
  const std::string inteira = inst.Executa(pedido).content;
  EXPECT_THAT(inteira, HasSubstr("Nº de registros: 3000"));
  EXPECT_TRUE(enviada.aoEscrever);
  EXPECT_LT(enviada.resto, 100'000u);
  EXPECT_EQ(test::SemHoras(enviada.texto), test::SemHoras(inteira));
}

// A count or a sum is typed by its values: a sum of whole quantities shows "5", a count is a whole number,
// and each gets its totals row. Code 10 reads its sales per medium (every order, sale or not) in the same
// statement.
TEST_F(RelatoriosTest, CountsAndSumsAreNumbersWithTotals) {
  test::ExecutaSql(inst.Banco(), "insert into TABCLIM(Controle,Midia) values(1,'Jornal'),(2,'Rádio');"
                                 "update TABCLI set LkCliM=1, Data=date('now','localtime');"
                                 "update TABEST3A set LkCliM=1, LkReceb=1;");
  const std::string celula = "<TD><FONT FACE=\"VERDANA\" SIZE=\"2\">";
  const std::string total = "<B><FONT FACE=\"VERDANA\" SIZE=\"2\">";
  auto comData = [](InstalacaoTeste::Campos c) {
    c.push_back({"DATAINICIAL", Dia()});
    c.push_back({"DATAFINAL", Dia()});
    return c;
  };
  struct Caso {
    std::string codigo;
    InstalacaoTeste::Campos campos;
    std::vector<std::string> espera;
  } casos[] = {
      {"1", comData({{"PARAMETRO", "1"}}), {celula + "4,5</FONT>", total + "4,50", total + "R$ 112,50"}},
      {"3", comData({{"PARAMETRO", "1"}}), {celula + "5</FONT>", celula + "1</FONT>", total + "6,00"}},
      {"4", comData({{"PARAMETRO", "1"}}), {celula + "5</FONT>", total + "5,00", total + "R$ 1.234,50"}},
      {"10", comData({}), {celula + "Jornal", celula + "2</FONT>", celula + "3</FONT>", celula + "R$ 1.243,50", celula + "Rádio",
                           celula + "R$ 0,00", total + "2</FONT>"}},
      {"11", comData({}), {celula + "5</FONT>", total + "5,00"}},
      {"13", comData({}), {celula + "5</FONT>", total + "5,00", total + "2</FONT>"}},
  };
  for (const auto& c : casos) {
    const std::string pagina = Relatorio(c.codigo, c.campos);
    EXPECT_THAT(pagina, HasSubstr("<B>Totais</B>")) << c.codigo;
    for (const auto& texto : c.espera) EXPECT_THAT(pagina, HasSubstr(texto)) << c.codigo;
    EXPECT_THAT(pagina, Not(HasSubstr(".0</FONT>"))) << c.codigo;
  }
  // The sales of a medium are not totalled (they are not columns of the medium's count).
  EXPECT_THAT(Relatorio("10", comData({})), Not(HasSubstr(total + "R$")));
}

// A paged result reads its page in SQL; the record count and the totals still cover every row.
TEST_F(RelatoriosTest, PagedResultsAreCountedAndTotalledByTheDatabase) {
  std::string sql;
  for (int i = 10; i < 45; ++i)
    sql += "insert into TABEST1(Controle,Codigo,Produto) values(" + std::to_string(i) + ",'C" + std::to_string(i) +
           "','Produto " + std::to_string(i) + "');insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda) values(1," +
           std::to_string(i) + ",1,1);";
  test::ExecutaSql(inst.Banco(), sql);
  auto contaLinhas = [](const std::string& p) {
    int n = 0;
    for (auto pos = p.find(">Produto "); pos != std::string::npos; pos = p.find(">Produto ", pos + 1)) ++n;
    return n;
  };
  const std::string primeira = Relatorio("11", Hoje());
  auto segunda = Hoje();
  segunda.push_back({"PAGINA", "2"});
  const std::string ultima = Relatorio("11", segunda);
  EXPECT_EQ(contaLinhas(primeira), 29);  // Cimento sold most, then 29 of the 35 others
  EXPECT_EQ(contaLinhas(ultima), 6);
  for (const std::string& pagina : {primeira, ultima}) {
    EXPECT_THAT(pagina, HasSubstr("Nº de registros: 36"));
    EXPECT_THAT(pagina, HasSubstr("SIZE=\"2\">40,00"));  // 5 of Cimento and 35 of one each
    EXPECT_THAT(pagina, HasSubstr("NAME=\"GOPAGE\""));
    EXPECT_THAT(pagina, Not(HasSubstr("registros_")));
  }
  // A page past the last one still counts and totals every row.
  auto alem = Hoje();
  alem.push_back({"PAGINA", "5"});
  EXPECT_THAT(Relatorio("11", alem), HasSubstr("Nº de registros: 36"));
  EXPECT_THAT(Relatorio("11", alem), HasSubstr("SIZE=\"2\">40,00"));
}

// Debtors and sales of a period are counted, totalled and paged over their keys; the customers are read for the
// rows shown. A debt of a customer that no longer exists is left out; a sale keeps its row without a customer.
TEST_F(RelatoriosTest, KeysFirstReportsCountAndPageTheKeysThenShowTheCustomers) {
  std::string sql = "insert into TABCR1(LkCliente,Vencimento,Valor,Divida) values(999,date('now','localtime'),1000,1000),"
                    "(null,date('now','localtime'),500,500),(2,date('now','localtime','-1 day'),7,7);";
  for (int i = 10; i < 45; ++i) {
    const std::string n = std::to_string(i);
    sql += "insert into TABCLI(Controle,Codigo,Nome,Telefone) values(" + n + ",'C" + n + "','Devedor " + n + "','F" + n +
           "');insert into TABCR1(LkCliente,Vencimento,Valor,Divida) values(" + n + ",date('now','localtime'),1," + n +
           ".01),(" + n + ",date('now','localtime'),1,0.1);";
  }
  test::ExecutaSql(inst.Banco(), sql + "delete from TABCLI where Controle=1;");
  auto pagina2 = Hoje();
  pagina2.push_back({"PAGINA", "2"});
  const std::string primeira = Relatorio("9", Hoje()), segunda = Relatorio("9", pagina2);
  for (const std::string& p : {primeira, segunda}) {
    EXPECT_THAT(p, HasSubstr("Nº de registros: 35"));
    EXPECT_THAT(p, HasSubstr("R$ 948,85"));  // 10.11 + ... + 44.11
  }
  EXPECT_THAT(primeira, HasSubstr(">Devedor 44<"));
  EXPECT_THAT(primeira, HasSubstr(">F44<"));
  EXPECT_THAT(primeira, HasSubstr("R$ 44,11"));
  EXPECT_THAT(primeira, Not(HasSubstr(">Devedor 14<")));
  EXPECT_THAT(segunda, HasSubstr(">Devedor 14<"));
  EXPECT_THAT(segunda, HasSubstr(">Devedor 10<"));
  EXPECT_THAT(segunda, Not(HasSubstr(">Devedor 15<")));
  auto todas = Hoje();
  todas.push_back({"NAOPAGINAR", "1"});
  const std::string inteira = Relatorio("9", todas);
  EXPECT_TRUE(Contem(inteira, ">Devedor 44<") && Contem(inteira, ">Devedor 10<"));
  EXPECT_LT(inteira.find(">Devedor 44<"), inteira.find(">Devedor 10<"));
  EXPECT_THAT(primeira + segunda, Not(HasSubstr("1.000,00")));
  EXPECT_THAT(primeira + segunda, Not(HasSubstr("500,00")));
  // Sales: the order of the deleted customer keeps its row, with no name.
  const std::string vendas = Relatorio("0", Hoje());
  EXPECT_THAT(vendas, HasSubstr("Nº de registros: 2"));
  EXPECT_THAT(vendas, HasSubstr("Bruno"));
  EXPECT_THAT(vendas, HasSubstr("R$ 1.234,50"));
  EXPECT_THAT(vendas, Not(HasSubstr("Ana")));
}

}  // namespace
