// Receivables list: the period and document searches, paging, and the alteration with its level rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "support/Instalacao.h"

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN level 3 with every right; CAIXA level 1 with the list only; SEMDIR without the list.
constexpr const char* kDados =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnContasr,CrQuitar,CrImpBoleto) values"
    "(1,'ADMIN','123456',3,1,1,1),(2,'CAIXA','cccccc',1,1,0,0),(3,'SEMDIR','ssssss',3,0,1,1);"
    "insert into TABCR1(Controle,Devedor,Valor,Divida,TotalPago,Vencimento,Origem,NumDoc,Parcela,Juros,LkBanco,CobDataRem)"
    " values(1,'Maria <A>',100,100,0,date('now','localtime'),'Venda 10','000123','01/01',0,1,null),"
    "(2,'José',50,30,20,date('now','localtime','+1 days'),'Venda 11','A-123','01/01',0,0,null),"
    "(3,'Ana',70,70,0,date('now','localtime','+2 days'),'Venda 12','1234','01/01',0,0,date('now'));"
    "insert into TABCR3(data,lkcr,valor) values(date('now'),2,20);"
    "insert into TABCR2(controle,numdoc,origem,valor,totalpago,vencimento,dataquita) values"
    "(9,'9123','Venda 9',30,30,'2024-01-01','2024-01-03');";

class ContasReceberTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), kDados); }

  std::string Pagina(const std::string& usuario, InstalacaoTeste::Campos campos) {
    const char* senha = usuario == "ADMIN" ? "123456" : usuario == "CAIXA" ? "cccccc" : "ssssss";
    campos.insert(campos.begin(), {"VALIDADOR", inst.Entra(usuario, senha)});
    return inst.Executa("/Contasr", campos).content;
  }
  std::string Altera(const std::string& usuario, const std::string& conta, int dias, const std::string& valor = "100",
                     const std::string& origem = "Nova origem") {
    return Pagina(usuario, {{"ACAO", "ALTERARDADOS"}, {"CONTROLECR1", conta}, {"ORIGEM", origem}, {"VALOR", valor},
                            {"VENCIMENTO", Dias(dias)}});
  }
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  static std::string Dias(int dias) { return Date::Today().AddDays(dias).ToBrazilian(); }

  InstalacaoTeste inst;
};

TEST_F(ContasReceberTest, ListsByPeriodOrDocumentEnding) {
  EXPECT_TRUE(Contem(Pagina("SEMDIR", {{"NUMDOC", "123"}}), "Você não pode acessar esta opção do sistema."));
  EXPECT_TRUE(Contem(Pagina("ADMIN", {}), "Pesquisar nº do documento:"));

  const std::string doc = Pagina("ADMIN", {{"NUMDOC", "123"}});
  EXPECT_TRUE(Contem(doc, "000123"));
  EXPECT_TRUE(Contem(doc, "A-123"));
  EXPECT_FALSE(Contem(doc, ">1234<"));
  EXPECT_TRUE(Contem(doc, "Maria &lt;A&gt;"));
  EXPECT_TRUE(Contem(doc, "Contas recebidas com este número de documento:"));
  EXPECT_TRUE(Contem(doc, "9123"));
  EXPECT_TRUE(Contem(doc, "Total: R$ 130,00"));  // 100 + (50 - 20)
  EXPECT_TRUE(Contem(doc, "/QuitarCR"));
  EXPECT_TRUE(Contem(doc, "IMPBOLETO"));
  EXPECT_TRUE(Contem(doc, "Alterar dados"));

  const std::string caixa = Pagina("CAIXA", {{"DATAINICIAL", Dias(0)}, {"DATAFINAL", Dias(1)}});
  EXPECT_TRUE(Contem(caixa, "José"));
  EXPECT_FALSE(Contem(caixa, "Ana"));
  EXPECT_FALSE(Contem(caixa, "/QuitarCR"));
  EXPECT_FALSE(Contem(caixa, "Alterar dados"));

  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"NUMDOC", "777"}}),
                     "Nº de documento não localizado em contas a receber e contas recebidas."));
  EXPECT_TRUE(Contem(Pagina("ADMIN", {{"DATAINICIAL", Dias(-30)}, {"DATAFINAL", Dias(-20)}}),
                     "Não existem contas a receber com vencimento neste período."));
}

TEST_F(ContasReceberTest, LongListsArePaged) {
  std::string sql = "insert into TABCR1(Devedor,Valor,Divida,Vencimento,NumDoc) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "('Cliente" + std::to_string(i) + "',10,10,date('now','localtime','-1 days'),'X')";
  test::ExecutaSql(inst.Banco(), sql);
  const InstalacaoTeste::Campos periodo{{"DATAINICIAL", Dias(-1)}, {"DATAFINAL", Dias(-1)}};
  const std::string primeira = Pagina("ADMIN", periodo);
  EXPECT_TRUE(Contem(primeira, "NAME=\"GOPAGE\""));
  EXPECT_TRUE(Contem(primeira, "Total: R$ 350,00"));  // totals cover every page
  auto linhas = [](const std::string& p) {
    int n = 0;
    for (auto pos = p.find(">Cliente"); pos != std::string::npos; pos = p.find(">Cliente", pos + 1)) ++n;
    return n;
  };
  EXPECT_EQ(linhas(primeira), 30);
  auto segunda = periodo;
  segunda.push_back({"PAGINA", "2"});
  EXPECT_EQ(linhas(Pagina("ADMIN", segunda)), 5);
  auto todas = periodo;
  todas.push_back({"NAOPAGINAR", "1"});
  EXPECT_EQ(linhas(Pagina("ADMIN", todas)), 35);
}

TEST_F(ContasReceberTest, AlterationKeepsItsLevelRules) {
  // A supervisor changes origin and value; the amount due drops the partial payments.
  EXPECT_TRUE(Contem(Altera("ADMIN", "2", 3, "80"), "Os dados foram gravados."));
  EXPECT_EQ(Valor("select Origem||'|'||Valor||'|'||Divida from TABCR1 where Controle=2"), "Nova origem|80|60");
  EXPECT_TRUE(Contem(Valor("select Obs from TABCR1 where Controle=2"),
                     "ADMIN: Alterada a data de vencimento. Vencimento original: " + Dias(1)));
  // Only the origin: no line in the notes.
  Altera("ADMIN", "1", 0, "100", "Outra");
  EXPECT_EQ(Valor("select coalesce(Obs,'')||'|'||Origem from TABCR1 where Controle=1"), "|Outra");

  // A level-1 user moves the due date only, and by 90 days at most.
  EXPECT_TRUE(Contem(Altera("CAIXA", "1", 90, "5", "Forjada"), "Os dados foram gravados."));
  EXPECT_EQ(Valor("select Origem||'|'||Valor from TABCR1 where Controle=1"), "Outra|100");
  EXPECT_TRUE(Contem(Altera("CAIXA", "1", 181),
                     "Seu nível de acesso não permite alterar a data de vencimento com uma diferença superior a 90 dias."));
  EXPECT_TRUE(Contem(Altera("ADMIN", "1", 0, "0"), "Valor inválido!"));
  EXPECT_TRUE(Contem(Altera("ADMIN", "3", 0), "foi gerado boleto com cobrança registrada."));
  EXPECT_EQ(Valor("select Origem from TABCR1 where Controle=3"), "Venda 12");
  EXPECT_TRUE(Contem(Pagina("SEMDIR", {{"ACAO", "ALTERARDADOS"}, {"CONTROLECR1", "1"}, {"VENCIMENTO", Dias(0)},
                                       {"VALOR", "1"}}),
                     "Você não pode acessar esta opção do sistema."));
}

}  // namespace
