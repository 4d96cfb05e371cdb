// Customers: the search form and its purposes, the customer search, the pick list, the customer card, the
// confirmation with the debtor authorisation and the web-shop access release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "core/TwMain.h"
#include "customers/Pesquisa.h"
#include "db/Conexao.h"
#include "platform/Aleatorio.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using ::testing::IsSupersetOf;

namespace {

// Collects the first capture group of every match, ignoring case. As a set, repeats and order
// vanish, and no match gives an empty set.
std::set<std::string> Captura(const std::string& texto, const std::string& padrao) {
  std::set<std::string> achados;
  const std::regex re(padrao, std::regex::icase);
  for (std::sregex_iterator it(texto.begin(), texto.end(), re), fim; it != fim; ++it) achados.insert((*it)[1]);
  return achados;
}

// The codes of the customers of a pick list.
std::set<std::string> Codigos(const std::string& pagina) { return Captura(pagina, "Selecionar cliente ([^\"]*)\""); }
// The captions of the page's submit buttons.
std::set<std::string> Botoes(const std::string& pagina) {
  // The NAME attribute is optional, so unnamed buttons are captured too.
  return Captura(pagina, "TYPE=\"submit\"(?: NAME=\"[^\"]*\")? VALUE=\"([^\"]*)\"");
}

// Held as std::string so the tests can build messages with + around it.
const std::string kSemAcesso(pages::kSemAcesso);

// ADMIN has every right; VENDE sells only to his own customers (SW_VSCP, salesperson 2); BALCAO sells to
// anyone (salesperson 4); SEMDIR has no right; SUPER, DUPLA, DUPLB and NOLIB are supervisors whose passwords
// authorise debtors or not (DUPLA and DUPLB share theirs).
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnCliente,MnPv,MnOrcamento,MnAtendIniciar,CliAltera,"
    "SW_VSCP,PVLibDev) values"
    "(1,'ADMIN','123456',3,1,1,1,1,1,1,0,1),"
    "(2,'VENDE','vvvvvv',1,2,1,1,1,1,0,1,0),"
    "(3,'BALCAO','bbbbbb',1,4,1,1,1,1,1,0,0),"
    "(4,'SEMDIR','ssssss',1,3,0,0,0,0,0,0,0),"
    "(5,'SUPER','super1',2,1,1,0,0,0,0,0,1),"
    "(6,'DUPLA','dup123',2,1,0,0,0,0,0,0,1),"
    "(7,'DUPLB','DUP123',2,1,0,0,0,0,0,0,1),"
    "(8,'NOLIB','nolib1',2,1,0,0,0,0,0,0,0);";

// 5 and 6 owe an overdue receivable; 5 has its service blocked and a name with markup.
constexpr const char* kClientes =
    "insert into TABVEND(Controle,Nome) values(1,'Maria Vendedora'),(2,'João Vendedor');"
    "insert into TABCLI(Controle,Codigo,Nome,Contato,TagFisica,CGC,Identidade,Insc,Endereco,EndNumero,Bairro,Cidade,"
    "Estado,CEP,Telefone,eMail,LkVendedor,OBS,AtendBloq,BloqVendaCR) values"
    "(1,'000001','Construtora Horizonte Ltda','Eng. Marcos',0,'12.048.573/0001-74',NULL,'114.256.398.110',"
    "'Avenida Paulista','900','Bela Vista','São Paulo','SP','01310-100','(11) 3214-5566','compras@horizonte.com.br',1,"
    "'Cliente antigo.',0,NULL),"
    "(2,'000002','José da Silva','',1,'396.205.817-68','18.765.432-X',NULL,'Rua Loefgren','1033','Vila Clementino',"
    "'São Paulo','SP','04040-030','(11) 5083-7721','jose@example.com',2,'Paga sempre com atraso.',0,NULL),"
    "(3,'000003','Maria José Souza','',1,'284.619.573-00',NULL,NULL,'Rua Coronel Quirino','890','Cambuí','Campinas',"
    "'SP','13025-001','(19) 3251-2020','',NULL,'',0,NULL),"
    "(4,'000004','JOSEFA LIMA','',1,NULL,NULL,NULL,'','','','Santos','SP','','','',2,NULL,0,NULL),"
    "(5,'000005','Roberto <b>Bloqueado</b>','',1,NULL,NULL,NULL,'','','','Santos','SP','','','',2,NULL,1,NULL),"
    "(6,'000006','Devedor Comércio Ltda','Sr. Dívida',0,'23.851.946/0001-67',NULL,NULL,'','','','Osasco','SP','','',"
    "'',2,NULL,0,0);"
    "insert into TABCR1(LkCliente,Vencimento) values(5,date('now','localtime','-30 days')),"
    "(6,date('now','localtime','-30 days'));";

// Uses inst, Entra and Pagina from TesteComSessao; SetUp loads the users and the customers
// together in one script.
class ClientesTest : public tarvex::test::TesteComSessao {
 protected:
  void SetUp() override { test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kClientes); }

  // Reads a column, or any expression over the customer's row, as text; AccessRelease uses it with
  // concatenations.
  std::string Cliente(int controle, const std::string& coluna) {
    return test::ConsultaValor(inst.Banco(),
                               "select " + coluna + " from TABCLI where Controle=" + std::to_string(controle));
  }

};

// --- The search form -------------------------------------------------------------------------------------

TEST_F(ClientesTest, SearchFormOffersEachPurposeOnlyWithItsRight) {
  // Each token is taken once and reused for every case of the loop.
  const std::string admin = Entra("ADMIN", "123456"), semDireito = Entra("SEMDIR", "ssssss");
  struct Caso {
    std::string origem, form, acao, titulo;
    bool semDireitoEntra;
  } casos[] = {
      {"INIC_ATND", "INIATEND", "/IniciarAtendimento", "Novo atendimento", false},
      {"PESQ_CLI", "PESQCLI", "/PesquisarCliente", "Pesquisar cliente", false},
      {"VENDA", "VENDA", "/ConfirmaDadosCli", "Lançar pedido de cliente", false},
      {"ORCAMENTO", "VENDA", "/ConfirmaDadosCli", "Novo orçamento", false},
      {"SENHA_CLI", "SENHACLI", "/ConfirmaDadosCli", "Liberar acesso a loja virtual", false},
      {"PESQ_FOR", "PESQFOR", "/PesquisarFornecedor", "Pesquisar fornecedor", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.origem);
    // The exact form tag each purpose must open, with its name, action and client-side check.
    const std::string formulario = "<FORM METHOD=\"POST\" NAME=\"" + caso.form + "\" ACTION=\"/cgi-bin/tarvex" +
                                   caso.acao + "\" onSubmit=\"return validar(this)\">";
    std::string pagina = Pagina("/PedeCodigo", admin, {{"ORIGEM", caso.origem}});
    EXPECT_THAT(pagina, HasSubstr(formulario));
    EXPECT_THAT(pagina, HasSubstr(caso.titulo + "</FONT></B></P>"));
    EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"ORIGEM\" value=\"" + caso.origem + "\">"));
    // Purpose-specific parts: the start-service button, the new-customer form for a sale or a
    // quote, and the column selector only for the customer search.
    EXPECT_EQ(Contem(pagina, "VALUE=\"Iniciar atendimento\""), caso.origem == "INIC_ATND");
    EXPECT_EQ(Contem(pagina, "NAME=\"CADASTRO\" ACTION=\"/cgi-bin/tarvex/IniciaCadastroCliente\""),
              caso.origem == "VENDA" || caso.origem == "ORCAMENTO");
    EXPECT_EQ(Contem(pagina, "<SELECT NAME=\"CAMPO\""), caso.origem == "PESQ_CLI");

    // SEMDIR still opens the supplier search; every other purpose answers with the no-access alert
    // followed by history.back.
    std::string recusa = Pagina("/PedeCodigo", semDireito, {{"ORIGEM", caso.origem}});
    EXPECT_EQ(Contem(recusa, formulario), caso.semDireitoEntra);
    EXPECT_EQ(Contem(recusa, std::string("alert(\"") + kSemAcesso + "\");\r\nhistory.back(-1);"),
              !caso.semDireitoEntra);
  }
  // An unknown purpose is refused, and a request without VALIDADOR fails authentication.
  EXPECT_THAT(Pagina("/PedeCodigo", admin, {{"ORIGEM", "OUTRA"}}), HasSubstr("não recebeu os parâmetros necessários"));
  EXPECT_THAT(inst.Executa("/PedeCodigo", {{"ORIGEM", "PESQ_CLI"}}).content, HasSubstr("Erro de autenticação."));
}

// VENDE has SW_VSCP set: the sale form lacks the name and whole-field inputs, while the quote form
// keeps them.
TEST_F(ClientesTest, SearchFormForASalespersonOfHisOwnCustomersHasNoNameField) {
  const std::string vende = Entra("VENDE", "vvvvvv");
  std::string venda = Pagina("/PedeCodigo", vende, {{"ORIGEM", "VENDA"}});
  EXPECT_THAT(venda, Not(HasSubstr("NAME=\"NOME\"")));
  EXPECT_THAT(venda, Not(HasSubstr("NAME=\"PESQSUB\"")));
  // The page's check names only the fields it has.
  EXPECT_THAT(venda, HasSubstr("if(!form.CNPJ_CPF.value && !form.CODIGOCLIENTE.value)"));
  std::string orcamento = Pagina("/PedeCodigo", vende, {{"ORIGEM", "ORCAMENTO"}});
  EXPECT_THAT(orcamento, HasSubstr("NAME=\"NOME\""));
  EXPECT_THAT(orcamento, HasSubstr("Pesquisar em todo o campo nome"));
}

// --- The search ------------------------------------------------------------------------------------------

TEST_F(ClientesTest, SearchFindsByEachKeyIgnoringAccentsAndCase) {
  const std::string admin = Entra("ADMIN", "123456");
  using Campos = InstalacaoTeste::Campos;
  struct Caso {
    std::string nome;
    Campos campos;
    std::set<std::string> codigos;
  } casos[] = {
      {"name prefix without accent", {{"NOME", "jose"}}, {"000002", "000004"}},
      {"name in capitals with accent", {{"NOME", "JOSÉ DA"}}, {"000002"}},
      {"whole field", {{"NOME", "josé"}, {"PESQSUB", "on"}}, {"000002", "000003", "000004"}},
      {"code, exactly", {{"CODIGOCLIENTE", "000003"}}, {"000003"}},
      {"code is not a prefix", {{"CODIGOCLIENTE", "00000"}}, {}},
      {"CNPJ typed without its mask", {{"CNPJ_CPF", "12048573000174"}}, {"000001"}},
      {"CPF typed without its mask", {{"CNPJ_CPF", "39620581768"}}, {"000002"}},
      {"notes anywhere, accents ignored", {{"CAMPO", "obs"}, {"CAMPO_TXT", "ATRASO"}}, {"000002"}},
      {"column prefix", {{"CAMPO", "cidade"}, {"CAMPO_TXT", "sao"}}, {"000001", "000002"}},
      {"column prefix only", {{"CAMPO", "bairro"}, {"CAMPO_TXT", "clementino"}}, {}},
      {"column anywhere", {{"CAMPO", "bairro"}, {"CAMPO_TXT", "clementino"}, {"PESQSUB", "ON"}}, {"000002"}},
      {"conditions joined", {{"NOME", "jose"}, {"CAMPO", "cidade"}, {"CAMPO_TXT", "santos"}}, {"000004"}},
      {"the key alone counts", {{"CONTROLECLIENTE", "3"}, {"NOME", "jose"}}, {"000003"}},
      {"a key that is no number", {{"CONTROLECLIENTE", "3 or 1=1"}}, {}},
      {"quotes are text", {{"NOME", "' or '1'='1"}}, {}},
  };
  for (const auto& caso : casos) {
    Campos campos = caso.campos;
    campos.emplace_back("MOSTRARCLIENTE", "TODOS");
    EXPECT_EQ(Codigos(Pagina("/PesquisarCliente", admin, campos)), caso.codigos) << caso.nome;
  }
}

TEST_F(ClientesTest, SearchWithoutCriterionOrWithAColumnTheFormDoesNotOfferIsRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  // PESQSUB alone is no criterion. A column the form does not offer, such as senha, gets the
  // missing-parameters message and no listing.
  EXPECT_THAT(Pagina("/PesquisarCliente", admin, {{"PESQSUB", "ON"}}), HasSubstr("Não existem dados para pesquisa."));
  std::string coluna = Pagina("/PesquisarCliente", admin, {{"CAMPO", "senha"}, {"CAMPO_TXT", "1"}});
  EXPECT_THAT(coluna, HasSubstr("não recebeu os parâmetros necessários"));
  EXPECT_THAT(coluna, Not(HasSubstr("Listagem de clientes")));
}

TEST_F(ClientesTest, SearchAnswersByTheNumberOfMatches) {
  const std::string admin = Entra("ADMIN", "123456");
  std::string nenhum = Pagina("/PesquisarCliente", admin, {{"NOME", "zzz"}});
  EXPECT_THAT(nenhum, HasSubstr("Cliente não encontrado."));
  // No match leaves only the two buttons for going back.
  EXPECT_EQ(Botoes(nenhum), (std::set<std::string>{"Voltar", "Menu principal"}));

  std::string um = Pagina("/PesquisarCliente", admin, {{"CODIGOCLIENTE", "000002"}});
  EXPECT_THAT(um, HasSubstr("Listagem de clientes"));
  EXPECT_THAT(um, HasSubstr("<B>José da Silva</B>"));
  // A single match shows the card without the next-customer form.
  EXPECT_THAT(um, Not(HasSubstr("CLI_PROX")));
  EXPECT_THAT(um, HasSubstr("VALUE=\"Nova pesquisa\""));

  // "jose" matches José da Silva and JOSEFA LIMA, in name order (capitals first).
  std::string primeiro = Pagina("/PesquisarCliente", admin, {{"NOME", "jose"}});
  EXPECT_THAT(primeiro, HasSubstr("<B>JOSEFA LIMA</B>"));
  EXPECT_THAT(primeiro, HasSubstr("Nº de clientes encontrados: 2"));
  EXPECT_THAT(primeiro, HasSubstr("VALUE=\"&lt;  Anterior\" CLASS=btPadrao accessKey=\"1\" disabled=true>"));
  EXPECT_THAT(primeiro, HasSubstr("name=\"MOSTRARCLIENTE\" value=\"2\"><INPUT TYPE=\"submit\" VALUE=\"Próximo  &gt;\" "
                     "CLASS=btPadrao accessKey=\"2\">"));
  // The name is repeated as a hidden field, so the next card reruns the same search.
  EXPECT_THAT(primeiro, HasSubstr("<input type=\"HIDDEN\" name=\"NOME\" value=\"jose\">"));

  std::string ultimo = Pagina("/PesquisarCliente", admin, {{"NOME", "jose"}, {"MOSTRARCLIENTE", "2"}});
  EXPECT_THAT(ultimo, HasSubstr("<B>José da Silva</B>"));
  EXPECT_THAT(ultimo, HasSubstr("name=\"MOSTRARCLIENTE\" value=\"4\"><INPUT TYPE=\"submit\" VALUE=\"&lt;  Anterior\" "
                     "CLASS=btPadrao accessKey=\"1\">"));
  EXPECT_THAT(ultimo, HasSubstr("VALUE=\"Próximo  &gt;\" CLASS=btPadrao accessKey=\"2\" disabled=true>"));

  // Asked by key, the card offers a new search as "Pesquisar cliente"; from another page ("DADOS"), "Voltar".
  EXPECT_THAT(Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "2"}}), HasSubstr("VALUE=\"Pesquisar cliente\""));
  std::string dados = Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "2"}, {"ACAO", "DADOS"}});
  EXPECT_THAT(dados, Not(HasSubstr("NOVAPESQ")));
  EXPECT_THAT(dados, HasSubstr("NAME=\"VOLTAR\""));
}

// 31 customers at 30 a page need two pages; page 2 holds only P00031.
TEST_F(ClientesTest, PickListShowsThirtyCustomersToAPage) {
  const std::string admin = Entra("ADMIN", "123456");
  test::ExecutaSql(
      inst.Banco(),
      "with recursive n(i) as (select 1 union all select i+1 from n where i<31) insert into "
      "TABCLI(Codigo,Nome,TagFisica,Cidade) select printf('P%05d',i),printf('Paginado %02d',i),1,'Rio' from n;");
  const InstalacaoTeste::Campos todos = {{"NOME", "paginado"}, {"MOSTRARCLIENTE", "TODOS"}};
  std::string pagina1 = Pagina("/PesquisarCliente", admin, todos);
  EXPECT_EQ(Codigos(pagina1).size(), 30u);
  EXPECT_THAT(pagina1, HasSubstr("<FORM METHOD=\"POST\" NAME=\"GOPAGE\" ACTION=\"/cgi-bin/tarvex/PesquisarCliente\">"));
  // The selector offers page 2 as an option.
  EXPECT_THAT(pagina1, HasSubstr("<OPTION VALUE=\"2\" >2</option>"));
  // The page selector repeats the search.
  EXPECT_THAT(pagina1, HasSubstr("<input type=\"HIDDEN\" name=\"MOSTRARCLIENTE\" value=\"TODOS\">"));

  InstalacaoTeste::Campos segunda = todos;
  segunda.emplace_back("PAGINA", "2");
  EXPECT_EQ(Codigos(Pagina("/PesquisarCliente", admin, segunda)), (std::set<std::string>{"P00031"}));

  // The list reads only its page's rows, so it is paged even when the whole list is asked for.
  InstalacaoTeste::Campos inteira = todos;
  inteira.emplace_back("NAOPAGINAR", "ON");
  // NAOPAGINAR does not lift the 30-row limit.
  EXPECT_EQ(Codigos(Pagina("/PesquisarCliente", admin, inteira)).size(), 30u);
  InstalacaoTeste::Campos alem = todos;
  alem.emplace_back("PAGINA", "3");
  std::string vazia = Pagina("/PesquisarCliente", admin, alem);
  // Page 3 is past the end: no rows are shown, but the selector stays.
  EXPECT_TRUE(Codigos(vazia).empty());
  EXPECT_THAT(vazia, HasSubstr("<OPTION VALUE=\"2\" >2</option>"));

  // With exactly 30 left, everything fits one page, so no selector is shown. Asking for page 2
  // then still returns the 30 rows.
  test::ExecutaSql(inst.Banco(), "delete from TABCLI where Codigo='P00031'");
  std::string trinta = Pagina("/PesquisarCliente", admin, todos);
  EXPECT_EQ(Codigos(trinta).size(), 30u);
  EXPECT_THAT(trinta, Not(HasSubstr("GOPAGE")));
  EXPECT_EQ(Codigos(Pagina("/PesquisarCliente", admin, segunda)).size(), 30u);  // a page the list no longer has
  // Each row selects its customer on the card, with an empty purpose.
  EXPECT_TRUE(
      Contem(trinta, "<FORM METHOD=\"POST\" NAME=\"SELECIONACLIENTE\" ACTION=\"/cgi-bin/tarvex/PesquisarCliente\""));
  EXPECT_THAT(trinta, HasSubstr("<input type=\"HIDDEN\" name=\"ORIGEM\" value=\"\">"));
}

// --- The card --------------------------------------------------------------------------------------------

TEST_F(ClientesTest, CardButtonsFollowRightsLevelAndTheDebtRule) {
  const std::string admin = Entra("ADMIN", "123456"), balcao = Entra("BALCAO", "bbbbbb"),
                    semDireito = Entra("SEMDIR", "ssssss");
  const std::set<std::string> todos = {"Alterar dados", "Apagar", "Iniciar venda", "Novo orçamento",
                                       "Iniciar atendimento"};
  struct Caso {
    std::string nome, token, cliente;
    std::set<std::string> presentes;
    std::string pendencias;
  } casos[] = {
      {"administrator, customer in order", admin, "2", todos, ""},
      {"level 1 cannot delete",
       balcao,
       "2",
       {"Alterar dados", "Iniciar venda", "Novo orçamento", "Iniciar atendimento"},
       ""},
      {"no rights", semDireito, "2", {}, ""},
      {"debtor", admin, "6", {"Alterar dados", "Novo orçamento"}, "CLIENTE DEVEDOR"},
      {"debtor with service blocked",
       admin,
       "5",
       {"Alterar dados", "Novo orçamento"},
       "CLIENTE DEVEDOR<BR>Atendimento bloqueado"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string pagina = Pagina("/PesquisarCliente", caso.token, {{"CONTROLECLIENTE", caso.cliente}});
    std::set<std::string> botoes = Botoes(pagina);
    for (const std::string& botao : todos) EXPECT_EQ(botoes.count(botao), caso.presentes.count(botao)) << botao;
    // The first row is for everybody.
    EXPECT_THAT(botoes, IsSupersetOf({"Extrato", "Vendas", "Atendimentos", "Orçamentos", "Menu principal"}));
    EXPECT_EQ(Contem(pagina, "PENDÊNCIAS"), !caso.pendencias.empty());
    if (!caso.pendencias.empty()) {
      EXPECT_THAT(pagina, HasSubstr("<B>" + caso.pendencias + "</B>"));
    }
  }

  // A debtor may still be served when the settings allow it; a blocked customer may not.
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Atendimento','AtendBDev','0')");
  EXPECT_TRUE(Botoes(Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "6"}})).count("Iniciar atendimento"));
  EXPECT_FALSE(Botoes(Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "5"}})).count("Iniciar atendimento"));

  // Deleting asks first and posts the table and key scrambled.
  std::string apagar = Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "2"}});
  EXPECT_THAT(apagar, HasSubstr("confirm(\"Deseja realmente apagar? O cadastro deste cliente será DEFINITIVAMENTE APAGADO, "
                     "tem certeza?\")"));
  EXPECT_THAT(apagar, HasSubstr("onSubmit=\"return pergunta(this.btapagar);\""));
  EXPECT_THAT(apagar, Not(HasSubstr("name=\"TABELA\" value=\"TABCLI\"")));
  EXPECT_THAT(apagar, HasSubstr("name=\"CODCLI\" value=\"000002\""));
}

TEST_F(ClientesTest, CardBreaksItsButtonRowAfterMoreThanFourCountedButtons) {
  const std::string admin = Entra("ADMIN", "123456"), balcao = Entra("BALCAO", "bbbbbb");
  // True when a row break comes right before the main-menu form.
  auto quebra = [&](const std::string& token, InstalacaoTeste::Campos campos) {
    std::string pagina = Pagina("/PesquisarCliente", token, campos);
    return Contem(pagina, "</TR><TR>\r\n<td>\r\n<FORM METHOD=\"POST\" NAME=\"MENUPRINCIPAL\"");
  };
  // ADMIN's five buttons exceed four, and BALCAO's four do not. Voltar (under ACAO DADOS) counts
  // as a fifth.
  EXPECT_TRUE(quebra(admin, {{"CONTROLECLIENTE", "2"}}));                      // five buttons
  EXPECT_FALSE(quebra(balcao, {{"CONTROLECLIENTE", "2"}}));                    // four
  EXPECT_TRUE(quebra(balcao, {{"CONTROLECLIENTE", "2"}, {"ACAO", "DADOS"}}));  // four and "Voltar"
}

// Customer 2 has a NULL BloqVendaCR, so it takes the settings' default (blocked) and is offered
// "Desbloquear" with an empty hidden value. Customer 6 has its own 0, so it gets "Bloquear" with
// value ON. Without the ini setting, no toggle is shown.
TEST_F(ClientesTest, CreditSaleToggleFollowsTheCustomerOrTheSettingsDefault) {
  const std::string admin = Entra("ADMIN", "123456");
  EXPECT_THAT(Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "6"}}), Not(HasSubstr("NAME=\"BVCR\"")));
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nBloqCliVendaCR=1\r\n");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('PDV','BloqVendaCR','1')");
  std::string padrao = Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "2"}});  // null: the default
  EXPECT_THAT(padrao, HasSubstr("name=\"BloqVendaCR\" value=\"\">"));
  EXPECT_THAT(padrao, HasSubstr("VALUE=\"Desbloquear\""));
  std::string proprio = Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "6"}});  // false, its own
  EXPECT_THAT(proprio, HasSubstr("name=\"BloqVendaCR\" value=\"ON\">"));
  EXPECT_THAT(proprio, HasSubstr("VALUE=\"Bloquear\""));
  EXPECT_THAT(proprio, HasSubstr("name=\"RETORNO\" value=\"PesquisarCliente\""));
}

// Customer 5's markup must be escaped on the card, in the list and on the confirmation page. The
// search fields echoed back must not carry raw markup either.
TEST_F(ClientesTest, PagesEscapeCustomerData) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string escapado = "Roberto &lt;b&gt;Bloqueado&lt;/b&gt;";
  std::string ficha = Pagina("/PesquisarCliente", admin, {{"CONTROLECLIENTE", "5"}});
  std::string lista =
      Pagina("/PesquisarCliente", admin, {{"CAMPO", "cidade"}, {"CAMPO_TXT", "santos"}, {"MOSTRARCLIENTE", "TODOS"}});
  std::string confirmacao = Pagina("/ConfirmaDadosCli", admin, {{"CONTROLECLIENTE", "5"}});
  for (const std::string* pagina : {&ficha, &lista, &confirmacao}) {
    EXPECT_THAT(*pagina, Not(HasSubstr("<b>Bloqueado")));
    EXPECT_THAT(*pagina, HasSubstr(escapado));
  }
  std::string busca = Pagina("/PesquisarCliente", admin, {{"NOME", "\"><script>"}, {"CODIGOCLIENTE", "000002"}});
  EXPECT_THAT(busca, Not(HasSubstr("\"><script>")));
}

// --- The confirmation ------------------------------------------------------------------------------------

TEST_F(ClientesTest, ConfirmationRefusesInItsOrder) {
  const std::string admin = Entra("ADMIN", "123456"), vende = Entra("VENDE", "vvvvvv"),
                    balcao = Entra("BALCAO", "bbbbbb");
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nBloqueiaVendedor=1\r\n");
  struct Caso {
    std::string nome, token, origem, cliente, resposta;
  } casos[] = {
      {"blocked service, before the debt", admin, "VENDA", "5", "Cliente com atendimento bloqueado."},
      {"blocked service, any purpose", admin, "SENHA_CLI", "5", "Cliente com atendimento bloqueado."},
      {"debtor in a sale", admin, "VENDA", "6", "Este cliente está devedor."},
      {"debtor finishing a sale", admin, "CONCLUIRVENDA", "6", "Este cliente está devedor."},
      {"debtor in a quote", admin, "ORCAMENTO", "6", "NAME=\"ORCAMENTO\" ACTION=\"/cgi-bin/tarvex/IncluirOrcamento\""},
      {"another salesperson's customer", balcao, "VENDA", "1", "Este cliente é atendido por outro vendedor."},
      {"a customer without salesperson, for BloqueiaVendedor", balcao, "VENDA", "3", "NAME=\"VENDA\""},
      {"own customers only, none here", vende, "VENDA", "3", "Você não está autorizado a vender para este cliente."},
      {"own customers only, another's", vende, "VENDA", "1", "Este cliente é atendido por outro vendedor."},
      {"own customer", vende, "VENDA", "2", "NAME=\"VENDA\" ACTION=\"/cgi-bin/tarvex/IniciarVenda\""},
      {"salesperson rules only for a sale", vende, "ORCAMENTO", "3", "NAME=\"ORCAMENTO\""},
  };
  for (const auto& caso : casos) {
    std::string pagina =
        Pagina("/ConfirmaDadosCli", caso.token, {{"ORIGEM", caso.origem}, {"CONTROLECLIENTE", caso.cliente}});
    EXPECT_THAT(pagina, HasSubstr(caso.resposta)) << caso.nome << "\n" << pagina.substr(pagina.find("<HR>"), 1500);
  }

  // The debtor form re-posts the request for the password to come back with.
  std::string devedor = Pagina("/ConfirmaDadosCli", admin, {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "6"}});
  EXPECT_THAT(devedor, HasSubstr("<FORM METHOD=\"POST\" NAME=\"AUTVENDA\" ACTION=\"/cgi-bin/tarvex/ConfirmaDadosCli\" "
                     "onSubmit=\"return ValidaSAVCD(this);\">\r\n<input type=\"HIDDEN\" name=\"CONTROLECLIENTE\" "
                     "value=\"6\">\r\n<input type=\"HIDDEN\" name=\"VALIDADOR\""));
  EXPECT_THAT(devedor, HasSubstr("<input type=\"HIDDEN\" name=\"ORIGEM\" value=\"VENDA\">"));
  EXPECT_THAT(devedor, HasSubstr("<INPUT TYPE=\"PASSWORD\" NAME=\"SAVCD\" SIZE=\"6\" MAXLENGTH=\"6\">"));
  EXPECT_THAT(devedor, HasSubstr("NAME=\"EXTRATO\" ACTION=\"/cgi-bin/tarvex/ExtratoCliente\""));
}

// SUPER's password authorises in either case, and ADMIN's does too since PVLibDev is 1. "dup123"
// matches both DUPLA and DUPLB when case is ignored, so it names no single user. NOLIB lacks
// PVLibDev. The password must never be echoed in the page.
TEST_F(ClientesTest, SupervisorPasswordAuthorisesADebtorOnlyWhenItNamesOneUserWithTheRight) {
  const std::string balcao = Entra("BALCAO", "bbbbbb");
  struct Caso {
    std::string senha;
    bool autoriza;
  } casos[] = {{"SUPER1", true},  {"super1", true},  {"123456", true},      {"dup123", false},
               {"nolib1", false}, {"errada", false}, {"' or '1'='1", false}};
  for (const auto& caso : casos) {
    std::string pagina =
        Pagina("/ConfirmaDadosCli", balcao, {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "6"}, {"SAVCD", caso.senha}});
    EXPECT_EQ(Contem(pagina, "NAME=\"VENDA\" ACTION=\"/cgi-bin/tarvex/IniciarVenda\""), caso.autoriza) << caso.senha;
    EXPECT_EQ(Contem(pagina, "A senha informada não permite autorizar vendas para clientes devedores."), !caso.autoriza)
        << caso.senha;
    EXPECT_THAT(pagina, Not(HasSubstr(caso.senha))) << caso.senha;
  }
}

// The first request runs normally. After PVLibDev is renamed, the same request fails its statement
// and writes erros_tarvex.txt. Every file under the root, except those whose names begin with
// tarvex.db, must then lack the password in typed and upper case.
TEST_F(ClientesTest, SupervisorPasswordNeverReachesAFile) {
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Geral]\r\nGerarLOG=1\r\n");
  const std::string balcao = Entra("BALCAO", "bbbbbb");
  Pagina("/ConfirmaDadosCli", balcao, {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "6"}, {"SAVCD", "Qz7Wk9"}});
  // A failing statement reports the query and the request fields.
  test::ExecutaSql(inst.Banco(), "alter table TABUSER rename column PVLibDev to PVLibDevAntigo");
  Pagina("/ConfirmaDadosCli", balcao, {{"ORIGEM", "VENDA"}, {"CONTROLECLIENTE", "6"}, {"SAVCD", "Qz7Wk9"}});
  ASSERT_TRUE(std::filesystem::exists(inst.Programa() / "erros_tarvex.txt"));
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(inst.Raiz())) {
    // rfind(..., 0) == 0 is a starts-with test, so the database file and any file whose name
    // extends it are skipped.
    if (!entrada.is_regular_file() || entrada.path().filename().string().rfind("tarvex.db", 0) == 0) continue;
    std::ifstream arquivo(entrada.path(), std::ios::binary);
    std::string conteudo((std::istreambuf_iterator<char>(arquivo)), {});
    EXPECT_FALSE(Contem(conteudo, "Qz7Wk9") || Contem(conteudo, "QZ7WK9")) << entrada.path();
  }
}

// The stored CPF of customer 3 is shown as text with no CGC input, while customer 4, with none
// stored, gets an empty input. The quote form carries CONTROLEORCA 0 and the customer key.
TEST_F(ClientesTest, ConfirmationPageByPurpose) {
  const std::string admin = Entra("ADMIN", "123456");
  std::string orcamento = Pagina("/ConfirmaDadosCli", admin, {{"ORIGEM", "ORCAMENTO"}, {"CODIGOCLIENTE", "000003"}});
  // The page producer's template around the header and the body.
  EXPECT_EQ(orcamento.rfind("<HTML>\r\n<HTML translate=\"no\">", 0), 0u);
  EXPECT_THAT(orcamento, HasSubstr("Confirmar dados do cliente 000003</FONT></B></P>"));
  EXPECT_THAT(orcamento, HasSubstr("</BODY>\r\n</HTML>\r\n"));
  EXPECT_THAT(orcamento, HasSubstr("onSubmit=\"return emailCheck(this)\"><input type=\"HIDDEN\" name=\"CONTROLEORCA\" "
                     "value=\"0\"><input type=\"HIDDEN\" name=\"CONTROLECLIENTE\" value=\"3\">"));
  EXPECT_THAT(orcamento, HasSubstr("NAME=\"ENDERECO\" SIZE=\"60\" MAXLENGTH=\"40\" VALUE=\"Rua Coronel Quirino\">"));
  // A stored document cannot be changed here; a missing one can be typed.
  EXPECT_THAT(orcamento, HasSubstr("284.619.573-00"));
  EXPECT_THAT(orcamento, Not(HasSubstr("NAME=\"CGC\"")));
  EXPECT_THAT(Pagina("/ConfirmaDadosCli", admin, {{"CONTROLECLIENTE", "4"}}), HasSubstr("NAME=\"CGC\" SIZE=\"18\" MAXLENGTH=\"14\" VALUE=\"\">"));

  // The release form asks for the receiver's full name through a prompt, into the hidden NOMERS
  // field.
  std::string senha = Pagina("/ConfirmaDadosCli", admin, {{"ORIGEM", "SENHA_CLI"}, {"CONTROLECLIENTE", "2"}});
  EXPECT_THAT(senha, HasSubstr("prompt(\"Nome COMPLETO da pessoa que está recebendo a senha:\""));
  EXPECT_THAT(senha, HasSubstr("NAME=\"LIBACLI\" ACTION=\"/cgi-bin/tarvex/LiberarAcessoCli\" onSubmit=\"return pedetxt(this)\">"
                     "<input type=\"HIDDEN\" name=\"NOMERS\" value=\"\">"));
  EXPECT_THAT(senha, HasSubstr("<input type=\"HIDDEN\" name=\"CODIGOCLIENTE\" value=\"000002\">"));

  // Two matches give a pick list that posts back here and keeps the purpose.
  std::string varios = Pagina("/ConfirmaDadosCli", admin, {{"ORIGEM", "VENDA"}, {"NOME", "jose"}});
  EXPECT_EQ(Codigos(varios), (std::set<std::string>{"000002", "000004"}));
  EXPECT_THAT(varios, HasSubstr("NAME=\"SELECIONACLIENTE\" ACTION=\"/cgi-bin/tarvex/ConfirmaDadosCli\""));
  EXPECT_THAT(varios, HasSubstr("<input type=\"HIDDEN\" name=\"ORIGEM\" value=\"VENDA\">"));

  EXPECT_THAT(Pagina("/ConfirmaDadosCli", admin, {{"ORIGEM", "VENDA"}}), HasSubstr("Não foram informados dados para pesquisar o cliente."));
  EXPECT_THAT(Pagina("/ConfirmaDadosCli", admin, {{"NOME", "zzz"}}), HasSubstr("Cliente não encontrado."));
}

// --- The web-shop access ---------------------------------------------------------------------------------

TEST_F(ClientesTest, AccessReleaseStoresTheContactDataAndANewPassword) {
  const std::string admin = Entra("ADMIN", "123456");
  const InstalacaoTeste::Campos confirmados = {{"CODIGOCLIENTE", "000003"},    {"NOMERS", "Maria José Souza"},
                                               {"ENDERECO", "Rua Nova"},       {"BAIRRO", "Cambuí"},
                                               {"CIDADE", "Campinas"},         {"CEP", ""},
                                               {"TELEFONE", "(19) 3251-2020"}, {"email", "maria@example.com"}};
  std::string pagina = Pagina("/LiberarAcessoCli", admin, confirmados);
  const std::string senha = Cliente(3, "Senha");
  ASSERT_EQ(senha.size(), 8u);
  EXPECT_EQ(senha.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_THAT(pagina, HasSubstr("Liberação de acesso a loja vitual</FONT></B></P>"));
  EXPECT_TRUE(
      Contem(pagina, "<P><B>Usuário: </font><font face=\"Verdana\" size=\"4\" color=\"Red\">maria@example.com</b>"));
  EXPECT_THAT(pagina, HasSubstr("<P><B>Senha: </font><font face=\"Verdana\" size=\"4\" color=\"Red\">" + senha + "</b>"));

  // Changed fields are stored; only those that held a value are listed; a cleared one is emptied.
  EXPECT_EQ(Cliente(3, "Endereco || '|' || CEP || '|' || eMail"), "Rua Nova||maria@example.com");
  // Today in the same day/month/year form the notes use, taken from SQLite's local time.
  const std::string hoje = test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y','now','localtime')");
  EXPECT_EQ(Cliente(3, "OBS"), hoje +
                                   " - ADMIN\rLiberado acesso para loja virtual. \rAlteração de dados para liberação "
                                   "de senha. Dados anteriores:\r\nENDERECO: Rua Coronel Quirino\r\nCEP: 13025-001\r\n"
                                   "A senha foi informada para: Maria José Souza");
  EXPECT_TRUE(
      Contem(test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX where Validador='" + admin + "'"),
             "Liberou acesso para o cliente 000003"));

  // Nothing changed: the date line and whom the password was given to, after the old notes.
  Pagina("/LiberarAcessoCli", admin, confirmados);
  // A second release draws a new password and appends a note with no change list.
  EXPECT_NE(Cliente(3, "Senha"), senha);
  std::string notas = Cliente(3, "OBS");
  // rfind finds the last date line, which is the one just appended.
  EXPECT_EQ(notas.substr(notas.rfind("\r" + hoje)),
            "\r" + hoje + " - ADMIN\rLiberado acesso para loja virtual. A senha foi informada para: Maria José Souza");
}

TEST_F(ClientesTest, AccessReleasePasswordStaysOutOfTheVendorTrace) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // 10 is the length of the replaced text; the new name, together with the registration number
  // stored next, turns on vendor mode and its trace file.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");  // with the vendor's registration number: vendor mode
  inst.EscreveIniTarvex(ini);
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181')");
  std::string pagina =
      Pagina("/LiberarAcessoCli", Entra("ADMIN", "123456"), {{"CODIGOCLIENTE", "000002"}, {"NOMERS", "José"}});
  const std::string senha = Cliente(2, "Senha");
  EXPECT_THAT(pagina, HasSubstr(senha));
  // The trace holds the response dump, as its page title shows, but not the password that page
  // displayed.
  const std::string trace = test::ReadFile(inst.Raiz() / "quorin" / "tarvex.log");
  EXPECT_THAT(trace, HasSubstr("Liberação de acesso a loja vitual"));  // the response dump of vendor mode
  EXPECT_THAT(trace, Not(HasSubstr(senha)));
}

TEST_F(ClientesTest, AccessReleaseRefusals) {
  const std::string semDireito = Entra("SEMDIR", "ssssss");
  // Both the release itself and its confirmation page, with or without a purpose, refuse SEMDIR.
  EXPECT_THAT(Pagina("/LiberarAcessoCli", semDireito, {{"CODIGOCLIENTE", "000003"}}), HasSubstr(kSemAcesso));
  // Every page of the release road asks for the customer right.
  for (const std::string origem : {"SENHA_CLI", ""}) {
    const std::string confirmacao =
        Pagina("/ConfirmaDadosCli", semDireito, {{"ORIGEM", origem}, {"CONTROLECLIENTE", "3"}});
    EXPECT_THAT(confirmacao, testing::HasSubstr(kSemAcesso));
    EXPECT_THAT(confirmacao, testing::Not(testing::HasSubstr("LIBACLI")));
  }
  const std::string admin = Entra("ADMIN", "123456");
  // Customer 4 now has an empty code, so an empty code field must not pick it. Neither an unknown
  // nor an empty code may give any customer a password.
  test::ExecutaSql(inst.Banco(), "update TABCLI set Codigo='' where Controle=4");
  for (const char* codigo : {"999999", ""})
    EXPECT_EQ(Pagina("/LiberarAcessoCli", admin, {{"CODIGOCLIENTE", codigo}})
                  .rfind("Erro interno, o cliente não foi localizado.", 0),
              0u)
        << codigo;
  EXPECT_EQ(Cliente(4, "Senha"), "");
  EXPECT_EQ(Cliente(3, "Senha"), "");
}

// In 2000 draws, the chance that a given digit never appears is 0.9^2000, so a missing digit means
// a skewed draw.
TEST(SenhaLojaVirtual, DrawsEveryDecimalDigit) {
  std::string digitos = platform::DigitosAleatorios(2000, 10);
  ASSERT_EQ(digitos.size(), 2000u);
  EXPECT_EQ(std::set<char>(digitos.begin(), digitos.end()).size(), 10u);
  EXPECT_EQ(digitos.find_first_not_of("0123456789"), std::string::npos);
}

// --- The customer-name index ----------------------------------------------------------------------------

TEST(IndiceNomeCliente, NameSearchSeeksTheIndexAndScriptsSortAsTheProgram) {
  test::TempDir dir;
  const std::filesystem::path banco = dir / "t.db";
  // Sorting the paths keeps the schema scripts in name order, whatever order the directory lists
  // them in.
  std::vector<std::filesystem::path> arquivos;  // in name order, as the schema is applied
  for (const auto& entrada :
       std::filesystem::directory_iterator(std::filesystem::path(TARVEX_SOURCE_DIR) / "schema" / "sqlite"))
    if (entrada.path().extension() == ".sql") arquivos.push_back(entrada.path());
  std::sort(arquivos.begin(), arquivos.end());
  std::string sql;
  for (const auto& arquivo : arquivos) sql += test::ReadFile(arquivo) + "\n";
  sql +=
      "insert into TABCLI(Nome) values ('José'),('JOSE'),('jose '),('Josefa'),('Ângela'),('ANGELA'),('angela'),"
      "('Çedilha'),('ss'),('ß'),('Zé'),('zeca'),('Æsir'),('Œuvre');";
  std::ofstream(dir / "t.sql") << sql;
  const std::string comando = "python3 '" + std::string(TARVEX_SOURCE_DIR) + "/tools/sqlite_tarvex.py' '" +
                              banco.string() + "' < '" + (dir / "t.sql").string() + "'";
  // The helper script, run by python3, builds the database from the schema and the inserts;
  // std::system returns 0 when the command succeeds.
  ASSERT_EQ(std::system(comando.c_str()), 0);

  db::Conexao conexao;
  conexao.OpenSqlite(banco.string());
  db::Query consulta(conexao, "q");
  // The program's own connection checks the index the script filled against the table.
  consulta.SetSQL("pragma integrity_check");
  consulta.Open();
  EXPECT_EQ(consulta.Fields(0).AsString(), "ok");

  web::FieldList campos;
  campos.Add("NOME", "josé");
  // PesquisaCliente writes the search SQL and its parameters into consulta and reports that it
  // searched by fields.
  ASSERT_EQ(clientes::PesquisaCliente(campos, consulta, false), clientes::Criterio::Campos);
  consulta.Open();
  // The accents and case of "josé" are ignored and the trailing space of "jose " still matches as
  // a prefix, while Zé and zeca do not.
  EXPECT_EQ(consulta.RecordCount(), 4);  // José, JOSE, jose and Josefa

  // The plan does not depend on the values bound.
  db::Query plano(conexao, "plano");
  plano.SetSQL("explain query plan " + consulta.SQL());
  // Every :p… parameter in the search SQL gets "x", so the plan shown holds for any bound value.
  for (const std::string& parametro : Captura(consulta.SQL(), ":(p\\w+)")) plano.Param(parametro, std::string("x"));
  std::string detalhes;
  for (plano.Open(); !plano.Eof(); plano.Next()) detalhes += plano.FieldByName("detail").AsString() + "\n";
  // The name prefix must turn into a range seek on IX_TABCLI_Nome rather than a full scan.
  EXPECT_THAT(detalhes, HasSubstr("SEARCH tabcli USING INDEX IX_TABCLI_Nome (Nome>? AND Nome<?)")) << detalhes;
}

}  // namespace
