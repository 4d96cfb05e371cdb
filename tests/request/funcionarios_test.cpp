// Employees and salary discounts: the lists with their birthday marks and salary total, the card, the open
// discounts, settling and recording a discount, the right and levels that gate them, and escaping.
#include <gtest/gtest.h>

#include <string>

#include "pages/Criptografa.h"
#include "platform/DateTime.h"
#include "support/Instalacao.h"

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

class FuncionariosTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& usuario, InstalacaoTeste::Campos campos = {}) {
    const char* senha = usuario == "ADMIN"     ? "123456"
                        : usuario == "GERENTE" ? "gggggg"
                        : usuario == "BALCAO"  ? "bbbbbb"
                                               : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/Funcionarios", campos).content;
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // A date as the discount form's digits, ddmmyyyy.
  static std::string Digitos(int dias) {
    const Date d = Date::Today().AddDays(dias);
    std::string texto = d.ToBrazilian();
    return texto.substr(0, 2) + texto.substr(3, 2) + texto.substr(6, 4);
  }
  std::string Inclui(const std::string& usuario, const std::string& funcionario, const std::string& valor,
                     const std::string& descontar, const std::string& historico = "Vale") {
    return Pagina(usuario, {{"INCDESC", funcionario}, {"NOME", "Nome postado"}, {"VALOR", valor},
                            {"HISTORICO", historico}, {"DESCONTAR", descontar}});
  }

  InstalacaoTeste inst;
};

TEST_F(FuncionariosTest, ActiveListCountsNullAsActiveMarksBirthdaysAndSumsOccupationSalaries) {
  const std::string pagina = Pagina("ADMIN");
  EXPECT_TRUE(Contem(pagina, "Cadastro de funcionários ativos"));
  EXPECT_TRUE(Contem(pagina, "<B><FONT COLOR=\"GREEN\">Ana &lt;Chefe&gt;</FONT></B>"));  // 7 days ahead
  EXPECT_TRUE(Contem(pagina, ">Bruno<"));                                                // 8 days: no mark
  EXPECT_FALSE(Contem(pagina, "Carla"));
  EXPECT_TRUE(Contem(pagina, "1111 - 9999"));
  EXPECT_TRUE(Contem(pagina, "Gerente &lt;loja&gt;"));
  EXPECT_TRUE(Contem(pagina, "title=\"Ver cadastro do funcionário Ana &lt;Chefe&gt;\""));
  EXPECT_TRUE(Contem(pagina, "Nº de funcionários ativos: 2"));
  EXPECT_TRUE(Contem(pagina, "<B>Total de salários à pagar: R$ 3.000,00</b>"));
  EXPECT_TRUE(Contem(pagina, "name=\"TIPO\" value=\"inativos\""));
  EXPECT_TRUE(Contem(pagina, "VALUE=\"Funcionários inativos\""));
  EXPECT_TRUE(Contem(pagina, "name=\"CODRELAT\" value=\"14\""));
  EXPECT_FALSE(Contem(pagina, "Ana <Chefe>"));
}

TEST_F(FuncionariosTest, InactiveListHasNoSalaryTotal) {
  const std::string pagina = Pagina("ADMIN", {{"TIPO", "inativos"}});
  EXPECT_TRUE(Contem(pagina, "<B><FONT COLOR=\"GREEN\">Carla</FONT></B>"));  // 3 days ago
  EXPECT_FALSE(Contem(pagina, "Bruno"));
  EXPECT_TRUE(Contem(pagina, "Nº de funcionários inativos: 1"));
  EXPECT_FALSE(Contem(pagina, "Total de salários"));
  EXPECT_TRUE(Contem(pagina, "VALUE=\"Funcionários ativos\""));

  // Any other TIPO lists the inactive employees, and is written escaped.
  const std::string hostil = Pagina("ADMIN", {{"TIPO", "<script>x</script>"}});
  EXPECT_TRUE(Contem(hostil, "Nº de funcionários &lt;script&gt;x&lt;/script&gt;: 1"));
  EXPECT_FALSE(Contem(hostil, "<script>x"));

  test::ExecutaSql(inst.Banco(), "delete from TABFUN1 where inativo=1; delete from TABFUN2;");
  const std::string vazia = Pagina("ADMIN", {{"TIPO", "inativos"}});
  EXPECT_TRUE(Contem(vazia, "Não existem funcionários inativos cadastrados."));
  EXPECT_FALSE(Contem(vazia, "CODRELAT"));
}

TEST_F(FuncionariosTest, CardShowsOwnSalaryWhenTheOccupationHasNoneAndHidesCPFFromLevelOne) {
  const std::string bruno = Pagina("ADMIN", {{"CONTROLEFUN", "2"}});
  EXPECT_TRUE(Contem(bruno, "Cadastro completo do funcionário"));
  EXPECT_TRUE(Contem(bruno, "R$ 1.800,00"));
  EXPECT_TRUE(Contem(bruno, "200 - Almoxarife"));
  EXPECT_TRUE(Contem(bruno, "555.666.777-88"));
  EXPECT_FALSE(Contem(bruno, "E-mail:"));
  EXPECT_FALSE(Contem(bruno, "Aniversariante da semana"));
  EXPECT_TRUE(Contem(bruno, "VALUE=\"Tornar inativo\""));
  EXPECT_TRUE(Contem(bruno, "name=\"RETORNO\" value=\"Funcionarios\""));

  const std::string ana = Pagina("BALCAO", {{"CONTROLEFUN", "1"}});
  EXPECT_TRUE(Contem(ana, "Ana &lt;Chefe&gt;"));
  EXPECT_TRUE(Contem(ana, "R$ 3.000,00"));
  EXPECT_TRUE(Contem(ana, "<B>(Aniversariante da semana)</B>"));
  EXPECT_TRUE(Contem(ana, "<A HREF=\"mailto:ana@exemplo.com\">ana@exemplo.com</A>"));
  EXPECT_TRUE(Contem(ana, "Chave &lt;loja&gt;<BR>"));
  EXPECT_FALSE(Contem(ana, "CPF:"));
  EXPECT_FALSE(Contem(ana, "Tornar inativo"));
  EXPECT_TRUE(Contem(ana, "name=\"DESCONTOS\" value=\"1\""));

  // A birthday on 29 February is placed on 28 February in other years; the card and the list still show.
  test::ExecutaSql(inst.Banco(), "update TABFUN1 set nascimento='2000-02-29' where Controle=2");
  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"CONTROLEFUN", "2"}}), "29/02/2000"));
  EXPECT_TRUE(Contem(Pagina("ADMIN"), ">Bruno<"));

  EXPECT_FALSE(Contem(Pagina("ADMIN", {{"CONTROLEFUN", "3"}}), "Tornar inativo"));  // already inactive
  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"CONTROLEFUN", "99"}}), "Registro não localizado no banco de dados."));
  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"CONTROLEFUN", "1 or 1=1"}}), "is not a valid integer value"));
}

TEST_F(FuncionariosTest, OpenDiscountsWithTheSupervisorColumns) {
  const std::string pagina = Pagina("GERENTE", {{"DESCONTOS", "1"}});
  EXPECT_TRUE(Contem(pagina, "Descontos do funcionário Ana &lt;Chefe&gt;"));
  EXPECT_TRUE(Contem(pagina, "Vale &lt;b&gt;"));
  EXPECT_TRUE(Contem(pagina, "Compra"));
  EXPECT_FALSE(Contem(pagina, "Antigo"));  // settled
  EXPECT_TRUE(Contem(pagina, "<B>Total: R$ 120,50</b>"));
  EXPECT_TRUE(Contem(pagina, ">Quitar<"));
  EXPECT_TRUE(Contem(pagina, "name=\"QUITARDESCONTO\" value=\"1\""));
  EXPECT_TRUE(Contem(pagina, "name=\"TABELA\" value=\"" + pages::Criptografa("TABFUN2", true) + "\""));
  EXPECT_TRUE(Contem(pagina, "name=\"CONTROLE\" value=\"" + pages::Criptografa("2", true) + "\""));
  EXPECT_TRUE(Contem(pagina, "VALUE=\"Incluir desconto\""));
  EXPECT_TRUE(Contem(pagina, "NAME=\"VOLTAR\""));

  const std::string balcao = Pagina("BALCAO", {{"DESCONTOS", "1"}, {"INCLUIU", "SIM"}});
  EXPECT_TRUE(Contem(balcao, "Vale &lt;b&gt;"));
  EXPECT_FALSE(Contem(balcao, "Quitar"));
  EXPECT_FALSE(Contem(balcao, "Apagar"));
  EXPECT_FALSE(Contem(balcao, "NAME=\"VOLTAR\""));

  const std::string carla = Pagina("ADMIN", {{"DESCONTOS", "3"}});
  EXPECT_TRUE(Contem(carla, "R$ 7,00"));
  EXPECT_FALSE(Contem(carla, "Incluir desconto"));
  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"DESCONTOS", "2"}}), "Não existem descontos para este funcionário."));
}

TEST_F(FuncionariosTest, SettlingNeedsLevelTwoAndHappensOnce) {
  EXPECT_TRUE(Contem(Pagina("BALCAO", {{"QUITARDESCONTO", "1"}}), "Seu nível de acesso não permite quitar descontos."));
  EXPECT_EQ(Valor("select coalesce(quitado,'aberto') from TABFUN2 where Controle=1"), "aberto");

  EXPECT_TRUE(Contem(Pagina("GERENTE", {{"QUITARDESCONTO", "1"}}), "O desconto foi quitado."));
  EXPECT_EQ(Valor("select tagdesc||'|'||(quitado=date('now','localtime')) from TABFUN2 where Controle=1"), "1|1");
  EXPECT_TRUE(Contem(Pagina("GERENTE", {{"QUITARDESCONTO", "1"}}),
                     "ERRO: O desconto não foi quitado. Nº de registros processados: 0"));
  EXPECT_TRUE(Contem(Pagina("GERENTE", {{"QUITARDESCONTO", "3"}}), "Nº de registros processados: 0"));
  EXPECT_EQ(Valor("select quitado from TABFUN2 where Controle=3"), "2024-01-05");
  EXPECT_FALSE(Contem(Pagina("GERENTE", {{"DESCONTOS", "1"}}), "Vale &lt;b&gt;"));
}

TEST_F(FuncionariosTest, NewDiscountFormAndRecording) {
  const std::string form = Pagina("BALCAO", {{"INCDESC", "1"}, {"NOME", "<i>postado</i>"}});
  EXPECT_TRUE(Contem(form, "Funcionário: Ana &lt;Chefe&gt;"));  // the stored name, not the posted one
  EXPECT_FALSE(Contem(form, "postado"));
  EXPECT_TRUE(Contem(form, "return ValidaVALOR(this)&&ValidaHISTORICO(this)&&ValidaDESCONTAR(this)&&desabilitar(this);"));
  EXPECT_TRUE(Contem(form, "O valor deve ser maior que zero."));

  const std::string gravado = Inclui("BALCAO", "1", "12,3456", Digitos(0), "Vale <x>");
  EXPECT_TRUE(Contem(gravado, "O desconto foi incluído no sistema."));
  EXPECT_TRUE(Contem(gravado, "name=\"INCLUIU\" value=\"SIM\""));
  EXPECT_EQ(Valor("select lkfunc||'|'||historico||'|'||valor||'|'||tagdesc||'|'||(quitar=date('now','localtime'))||'|'||"
                  "(data=date('now','localtime'))||'|'||coalesce(quitado,'') from TABFUN2 order by Controle desc limit 1"),
            "1|Vale <x>|12.3456|0|1|1|");
  EXPECT_TRUE(Contem(Inclui("ADMIN", "2", "5", Digitos(30)), "O desconto foi incluído no sistema."));
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "6");
}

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
      {"value not a number", "1", "abc", Digitos(0), "Vale", "O valor digitado 'abc'  é inválido."},
      {"date not a date", "1", "5", "31022024", "Vale", "A data digitada '31/02/2024'  é inválida."},
      {"id not a number", "1; drop table tabfun2", "5", Digitos(0), "Vale", "is not a valid integer value"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_TRUE(Contem(Inclui("ADMIN", caso.funcionario, caso.valor, caso.descontar, caso.historico), caso.esperado));
  }
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "4");
}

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
    EXPECT_TRUE(Contem(pagina, "Você não pode acessar esta opção do sistema."));
    EXPECT_FALSE(Contem(pagina, "Ana"));
  }
  EXPECT_EQ(Valor("select count(*) from TABFUN2"), "4");
  EXPECT_EQ(Valor("select coalesce(quitado,'aberto') from TABFUN2 where Controle=1"), "aberto");
  EXPECT_TRUE(Contem(inst.Executa("/Funcionarios", {{"VALIDADOR", "123"}}).content, "Erro de autenticação"));
}

}  // namespace
