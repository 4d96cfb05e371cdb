// Employees and salary discounts: the lists with their birthday marks and salary total, the card, the open
// discounts, settling and recording a discount, the right and levels that gate them, and escaping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pages/Criptografa.h"
#include "platform/DateTime.h"
#include "support/Instalacao.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN level 3, GERENTE level 2, BALCAO level 1, all with MnFunc; SEMDIR level 3 without it.
// Ana's birthday is 7 days ahead, Bruno's 8 days ahead, Carla's (inactive) 3 days ago. Bruno's occupation
// pays 0, so his own salary shows on his card. Discount 3 is settled.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnFunc) values(1,'ADMIN','123456',3,1),"
    "(2,'GERENTE','gggggg',2,1),(3,'BALCAO','bbbbbb',1,1),(4,'SEMDIR','ssssss',3,0);"
    "insert into TABFUNCBO(cbo,ocupacao,salario) values('100','Gerente <loja>',3000),('200','Almoxarife',0);"
    "insert into TABFUN1(Controle,codigo,nome,endereco,bairro,cidade,estado,telefone,celular,email,nascimento,"
    "admissao,lkfuncbo,salario,cpf,obs,inativo) values"
    "(1,'000001','Ana <Chefe>','Rua A','Centro','Santos','SP','1111','9999','ana@exemplo.com',"
    "date('now','localtime','+7 days','-30 years'),'2020-01-02','100',2500,'111.222.333-44','Chave <loja>',0),"
    "(2,'000002','Bruno','Rua B','Vila','Santos','SP','','8888','',"
    "date('now','localtime','+8 days','-40 years'),'2021-03-04','200',1800,'555.666.777-88','',NULL),"
    "(3,'000003','Carla','Rua C','Praia','Santos','SP','2222','','',"
    "date('now','localtime','-3 days','-25 years'),'2019-05-06','100',2000,'',NULL,1);"
    "insert into TABFUN2(Controle,lkfunc,data,historico,valor,tagdesc,quitar,quitado) values"
    "(1,1,'2024-01-10','Vale <b>',100.5,0,'2024-02-05',NULL),"
    "(2,1,'2024-01-11','Compra',20,0,'2024-02-05',NULL),"
    "(3,1,'2024-01-01','Antigo',999,1,'2024-01-05','2024-01-05'),"
    "(4,3,'2024-01-12','Carla',7,0,'2024-02-05',NULL);";

// Fixture with data only; there is no login in SetUp, since each call to Pagina logs in again as
// the user it names.
class FuncionariosTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    // The password is picked by user name; any name other than the first three gets SEMDIR's.
    const char* senha = usuario == "ADMIN"     ? "123456"
                        : usuario == "GERENTE" ? "gggggg"
                        : usuario == "BALCAO"  ? "bbbbbb"
                                               : "ssssss";
    // A fresh validator goes first in the fields on every call, then the request goes to
    // /Funcionarios.
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/Funcionarios", campos).content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // A date as the discount form's digits, ddmmyyyy.
  static std::string Digitos(int dias) {
    // ToBrazilian gives dd/mm/yyyy; taking offsets 0–1, 3–4 and 6–9 drops the slashes to give
    // ddmmyyyy.
    const Date d = Date::Today().AddDays(dias);
    std::string texto = d.ToBrazilian();
    return texto.substr(0, 2) + texto.substr(3, 2) + texto.substr(6, 4);
  }
  // NOME is posted too, so the form test can show that the stored name is used instead of it.
  std::string Inclui(const std::string& usuario, const std::string& funcionario, const std::string& valor,
                     const std::string& descontar, const std::string& historico = "Vale") {
    return Pagina(usuario, {{"INCDESC", funcionario}, {"NOME", "Nome postado"}, {"VALOR", valor},
                            {"HISTORICO", historico}, {"DESCONTAR", descontar}});
  }

  InstalacaoTeste inst;
};

// Employee 1 (inativo 0) and employee 2 (inativo NULL) are both listed as active; employee 3
// (inativo 1) is not. A birthday 7 days ahead is marked green, but one 8 days ahead is not.
TEST_F(FuncionariosTest, ActiveListCountsNullAsActiveMarksBirthdaysAndSumsOccupationSalaries) {
  const std::string pagina = Pagina("ADMIN");
  EXPECT_THAT(pagina, HasSubstr("Cadastro de funcionários ativos"));
  EXPECT_THAT(pagina, HasSubstr("<B><FONT COLOR=\"GREEN\">Ana &lt;Chefe&gt;</FONT></B>"));  // 7 days ahead
  EXPECT_THAT(pagina, HasSubstr(">Bruno<"));                                                // 8 days: no mark
  EXPECT_THAT(pagina, Not(HasSubstr("Carla")));
  EXPECT_THAT(pagina, HasSubstr("1111 - 9999"));
  EXPECT_THAT(pagina, HasSubstr("Gerente &lt;loja&gt;"));
  EXPECT_THAT(pagina, HasSubstr("title=\"Ver cadastro do funcionário Ana &lt;Chefe&gt;\""));
  EXPECT_THAT(pagina, HasSubstr("Nº de funcionários ativos: 2"));
  // The total uses occupation salaries: 3000 for occupation 100 plus 0 for occupation 200 = 3000,
  // not the employees' own 2500 + 1800.
  EXPECT_THAT(pagina, HasSubstr("<B>Total de salários à pagar: R$ 3.000,00</b>"));
  EXPECT_THAT(pagina, HasSubstr("name=\"TIPO\" value=\"inativos\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Funcionários inativos\""));
  EXPECT_THAT(pagina, HasSubstr("name=\"CODRELAT\" value=\"14\""));
  EXPECT_THAT(pagina, Not(HasSubstr("Ana <Chefe>")));
}

TEST_F(FuncionariosTest, InactiveListHasNoSalaryTotal) {
  const std::string pagina = Pagina("ADMIN", {{"TIPO", "inativos"}});
  // A birthday 3 days past is still marked, so the mark also covers recent days.
  EXPECT_THAT(pagina, HasSubstr("<B><FONT COLOR=\"GREEN\">Carla</FONT></B>"));  // 3 days ago
  EXPECT_THAT(pagina, Not(HasSubstr("Bruno")));
  EXPECT_THAT(pagina, HasSubstr("Nº de funcionários inativos: 1"));
  EXPECT_THAT(pagina, Not(HasSubstr("Total de salários")));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Funcionários ativos\""));

  // Any other TIPO lists the inactive employees, and is written escaped.
  const std::string hostil = Pagina("ADMIN", {{"TIPO", "<script>x</script>"}});
  EXPECT_THAT(hostil, HasSubstr("Nº de funcionários &lt;script&gt;x&lt;/script&gt;: 1"));
  EXPECT_THAT(hostil, Not(HasSubstr("<script>x")));

  // With no inactive employees, the empty message replaces the list and no report form is offered.
  test::ExecutaSql(inst.Banco(), "delete from TABFUN1 where inativo=1; delete from TABFUN2;");
  const std::string vazia = Pagina("ADMIN", {{"TIPO", "inativos"}});
  EXPECT_THAT(vazia, HasSubstr("Não existem funcionários inativos cadastrados."));
  EXPECT_THAT(vazia, Not(HasSubstr("CODRELAT")));
}

// Employee 2's occupation pays 0, so his own 1800 is shown. Employee 1's card shows her
// occupation's 3000 instead of her own 2500.
TEST_F(FuncionariosTest, CardShowsOwnSalaryWhenTheOccupationHasNoneAndHidesCPFFromLevelOne) {
  const std::string bruno = Pagina("ADMIN", {{"CONTROLEFUN", "2"}});
  EXPECT_THAT(bruno, HasSubstr("Cadastro completo do funcionário"));
  EXPECT_THAT(bruno, HasSubstr("R$ 1.800,00"));
  EXPECT_THAT(bruno, HasSubstr("200 - Almoxarife"));
  EXPECT_THAT(bruno, HasSubstr("555.666.777-88"));
  EXPECT_THAT(bruno, Not(HasSubstr("E-mail:")));
  EXPECT_THAT(bruno, Not(HasSubstr("Aniversariante da semana")));
  EXPECT_THAT(bruno, HasSubstr("VALUE=\"Tornar inativo\""));
  EXPECT_THAT(bruno, HasSubstr("name=\"RETORNO\" value=\"Funcionarios\""));

  // At level 1 the card hides the CPF and the deactivate button but still offers the discounts.
  const std::string ana = Pagina("BALCAO", {{"CONTROLEFUN", "1"}});
  EXPECT_THAT(ana, HasSubstr("Ana &lt;Chefe&gt;"));
  EXPECT_THAT(ana, HasSubstr("R$ 3.000,00"));
  EXPECT_THAT(ana, HasSubstr("<B>(Aniversariante da semana)</B>"));
  EXPECT_THAT(ana, HasSubstr("<A HREF=\"mailto:ana@exemplo.com\">ana@exemplo.com</A>"));
  EXPECT_THAT(ana, HasSubstr("Chave &lt;loja&gt;<BR>"));
  EXPECT_THAT(ana, Not(HasSubstr("CPF:")));
  EXPECT_THAT(ana, Not(HasSubstr("Tornar inativo")));
  EXPECT_THAT(ana, HasSubstr("name=\"DESCONTOS\" value=\"1\""));

  // A birthday on 29 February is placed on 28 February in other years; the card and the list still show.
  test::ExecutaSql(inst.Banco(), "update TABFUN1 set nascimento='2000-02-29' where Controle=2");
  EXPECT_THAT(Pagina("ADMIN", {{"CONTROLEFUN", "2"}}), HasSubstr("29/02/2000"));
  EXPECT_THAT(Pagina("ADMIN"), HasSubstr(">Bruno<"));

  // An inactive employee's card has no deactivate button; an unknown id and a non-numeric one both
  // get the not-found message.
  EXPECT_THAT(Pagina("ADMIN", {{"CONTROLEFUN", "3"}}), Not(HasSubstr("Tornar inativo")));  // already inactive
  EXPECT_THAT(Pagina("ADMIN", {{"CONTROLEFUN", "99"}}), HasSubstr("Registro não localizado no banco de dados."));
  EXPECT_THAT(Pagina("ADMIN", {{"CONTROLEFUN", "1 or 1=1"}}), HasSubstr("Registro não localizado no banco de dados."));
}

// Only open discounts are listed: 100.5 + 20 = 120.50, while settled discount 3 is left out. Level
// 2 gets the settle and delete columns, with TABELA and CONTROLE encoded by Criptografa.
TEST_F(FuncionariosTest, OpenDiscountsWithTheSupervisorColumns) {
  const std::string pagina = Pagina("GERENTE", {{"DESCONTOS", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Descontos do funcionário Ana &lt;Chefe&gt;"));
  EXPECT_THAT(pagina, HasSubstr("Vale &lt;b&gt;"));
  EXPECT_THAT(pagina, HasSubstr("Compra"));
  EXPECT_THAT(pagina, Not(HasSubstr("Antigo")));  // settled
  EXPECT_THAT(pagina, HasSubstr("<B>Total: R$ 120,50</b>"));
  EXPECT_THAT(pagina, HasSubstr(">Quitar<"));
  EXPECT_THAT(pagina, HasSubstr("name=\"QUITARDESCONTO\" value=\"1\""));
  EXPECT_THAT(pagina, HasSubstr("name=\"TABELA\" value=\"" + pages::Criptografa("TABFUN2", true) + "\""));
  EXPECT_THAT(pagina, HasSubstr("name=\"CONTROLE\" value=\"" + pages::Criptografa("2", true) + "\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Incluir desconto\""));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"VOLTAR\""));

  // Level 1 gets no settle or delete columns, and INCLUIU=SIM removes the VOLTAR button.
  const std::string balcao = Pagina("BALCAO", {{"DESCONTOS", "1"}, {"INCLUIU", "SIM"}});
  EXPECT_THAT(balcao, HasSubstr("Vale &lt;b&gt;"));
  EXPECT_THAT(balcao, Not(HasSubstr("Quitar")));
  EXPECT_THAT(balcao, Not(HasSubstr("Apagar")));
  EXPECT_THAT(balcao, Not(HasSubstr("NAME=\"VOLTAR\"")));

  // An inactive employee's open discounts are shown, but no new one can be added; an employee with
  // none gets the empty message.
  const std::string carla = Pagina("ADMIN", {{"DESCONTOS", "3"}});
  EXPECT_THAT(carla, HasSubstr("R$ 7,00"));
  EXPECT_THAT(carla, Not(HasSubstr("Incluir desconto")));
  EXPECT_THAT(Pagina("ADMIN", {{"DESCONTOS", "2"}}), HasSubstr("Não existem descontos para este funcionário."));
}

// Level 1 is refused and the row stays open. Level 2 sets tagdesc to 1 and quitado to today.
TEST_F(FuncionariosTest, SettlingNeedsLevelTwoAndHappensOnce) {
  EXPECT_THAT(Pagina("BALCAO", {{"QUITARDESCONTO", "1"}}), HasSubstr("Seu nível de acesso não permite quitar descontos."));
  EXPECT_EQ(Valor("select coalesce(quitado,'aberto') from TABFUN2 where Controle=1"), "aberto");

  EXPECT_THAT(Pagina("GERENTE", {{"QUITARDESCONTO", "1"}}), HasSubstr("O desconto foi quitado."));
  EXPECT_EQ(Valor("select tagdesc||'|'||(quitado=date('now','localtime')) from TABFUN2 where Controle=1"), "1|1");
  // A second try processes 0 rows. The already-settled discount 3 also processes 0 and keeps its
  // old quitado.
  EXPECT_THAT(Pagina("GERENTE", {{"QUITARDESCONTO", "1"}}), HasSubstr("ERRO: O desconto não foi quitado. Nº de registros processados: 0"));
  EXPECT_THAT(Pagina("GERENTE", {{"QUITARDESCONTO", "3"}}), HasSubstr("Nº de registros processados: 0"));
  EXPECT_EQ(Valor("select quitado from TABFUN2 where Controle=3"), "2024-01-05");
  EXPECT_THAT(Pagina("GERENTE", {{"DESCONTOS", "1"}}), Not(HasSubstr("Vale &lt;b&gt;")));
}

TEST_F(FuncionariosTest, NewDiscountFormAndRecording) {
  const std::string form = Pagina("BALCAO", {{"INCDESC", "1"}, {"NOME", "<i>postado</i>"}});
  EXPECT_THAT(form, HasSubstr("Funcionário: Ana &lt;Chefe&gt;"));  // the stored name, not the posted one
  EXPECT_THAT(form, Not(HasSubstr("postado")));
  EXPECT_THAT(form, HasSubstr("return ValidaVALOR(this)&&ValidaHISTORICO(this)&&ValidaDESCONTAR(this)&&desabilitar(this);"));
  EXPECT_THAT(form, HasSubstr("O valor deve ser maior que zero."));

  // The value uses a decimal comma and four places; it is stored rounded to 12.35.
  const std::string gravado = Inclui("BALCAO", "1", "12,3456", Digitos(0), "Vale <x>");
  EXPECT_THAT(gravado, HasSubstr("O desconto foi incluído no sistema."));
  EXPECT_THAT(gravado, HasSubstr("name=\"INCLUIU\" value=\"SIM\""));
  // Besides the rounding, the row stores tagdesc 0, today as both quitar (from Digitos(0)) and
  // data, and no quitado.
  EXPECT_EQ(Valor("select lkfunc||'|'||historico||'|'||valor||'|'||tagdesc||'|'||(quitar=date('now','localtime'))||'|'||"
                  "(data=date('now','localtime'))||'|'||coalesce(quitado,'') from TABFUN2 order by Controle desc limit 1"),
            "1|Vale <x>|12.35|0|1|1|");  // in the shop's two decimals
  EXPECT_THAT(Inclui("ADMIN", "2", "5", Digitos(30)), HasSubstr("O desconto foi incluído no sistema."));
  // 4 fixture discounts plus the 2 recorded here.
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "6");
}

// Each case breaks exactly one rule; 31022024 is not a real day, and the id with SQL text is not a
// number.
TEST_F(FuncionariosTest, NewDiscountRefusalsWriteNothing) {
  struct Caso {
    const char* nome;
    std::string funcionario, valor, descontar, historico, esperado;
  } casos[] = {
      {"yesterday", "1", "10", Digitos(-1), "Vale",
       "alert(\"A data em que o valor será descontado não pode ser anterior a data de hoje.\");"},
      {"zero", "1", "0", Digitos(0), "Vale", "alert(\"O valor deve ser maior que zero.\");"},
      {"negative", "1", "-5", Digitos(0), "Vale", "alert(\"O valor deve ser maior que zero.\");"},
      {"no text", "1", "5", Digitos(0), "", "alert(\"Informe o histórico.\");"},
      {"inactive", "3", "5", Digitos(0), "Vale", "para um funcionário inativo."},
      {"unknown", "99", "5", Digitos(0), "Vale", "Registro não localizado no banco de dados."},
      {"value not a number", "1", "abc", Digitos(0), "Vale",
       "O valor informado para o campo Valor não é um número que o campo aceita. Nada foi gravado."},
      {"date not a date", "1", "5", "31022024", "Vale", "alert(\"Informe a data em que o valor será descontado.\");"},
      {"id not a number", "1; drop table tabfun2", "5", Digitos(0), "Vale", "Registro não localizado no banco de dados."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_THAT(Inclui("ADMIN", caso.funcionario, caso.valor, caso.descontar, caso.historico), HasSubstr(caso.esperado));
  }
  // After all nine refusals, TABFUN2 still holds only its 4 fixture rows.
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "4");
}

// Every step, from the list to recording a discount, must refuse SEMDIR (level 3 without MnFunc)
// without showing any employee data.
TEST_F(FuncionariosTest, EveryStepNeedsTheRight) {
  const InstalacaoTeste::Campos passos[] = {
      {},
      {{"CONTROLEFUN", "1"}},
      {{"DESCONTOS", "1"}},
      {{"QUITARDESCONTO", "1"}},
      {{"INCDESC", "1"}, {"VALOR", "5"}, {"HISTORICO", "Vale"}, {"DESCONTAR", Digitos(0)}},
  };
  for (const auto& campos : passos) {
    const std::string pagina = Pagina("SEMDIR", campos);
    EXPECT_THAT(pagina, HasSubstr("Você não pode acessar esta opção do sistema."));
    EXPECT_THAT(pagina, Not(HasSubstr("Ana")));
  }
  // Nothing was written: no discount was added and discount 1 is still open; a bad validator gets
  // the authentication error.
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "4");
  EXPECT_EQ(Valor("select coalesce(quitado,'aberto') from TABFUN2 where Controle=1"), "aberto");
  EXPECT_THAT(inst.Executa("/Funcionarios", {{"VALIDADOR", "123"}}).content, HasSubstr("Erro de autenticação"));
}

}  // namespace
