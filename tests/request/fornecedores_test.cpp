// Suppliers: the search with its criteria, the card with browsing, buttons and pick list, registration
// with the CNPJ check, and the edit with its kept and cleared fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "pages/Criptografa.h"
#include "platform/DateTime.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// kSemAcesso is copied into a std::string so it can be handed to HasSubstr like the other expected
// texts.
const std::string kSemAcesso(pages::kSemAcesso);

// ADMIN level 3 and GERENTE level 2 may edit and delete; BALCAO (level 1) only looks; SEMDIR has no right.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnFornec) values"
    "(1,'ADMIN','123456',3,1),(2,'GERENTE','gggggg',2,1),(3,'BALCAO','bbbbbb',1,1),(4,'SEMDIR','ssssss',3,0);";

// Three "Alfa" suppliers (by name: 1, 3, 2); 1 has a full CNPJ and a fax, 2 none; 5 has markup in its name.
constexpr const char* kFornecedores =
    "insert into TABFOR(Controle,Codigo,Data,Empresa,Contato,Endereco,Bairro,Cidade,Estado,CEP,Telefone,Fax,Email,"
    "CGC,Insc,OBS) values"
    "(1,'000001','2024-03-05','Alfa Ferragens Ltda','Sérgio Matos','Rua Florêncio de Abreu','Centro','São Paulo',"
    "'SP','01030-001','1132271100','1132271101','vendas@alfa.com.br','07.182.539/0001-58','110.223','Pedido mínimo.'),"
    "(2,'000002','2024-03-06','Alfa Tintas Ltda','Patrícia Nunes','Rua B','Vila Nova','Campinas','SP','13015-002',"
    "'1932314455','','','','',''),"
    "(3,'000003','2024-03-07','Alfa Hidráulica','Lúcia Campos','Rua C','Cambuci','Santos','SP','','1132094545','',"
    "'','','',''),"
    "(4,'000004','2024-03-08','Beta Elétrica','Wagner Prado','Rua D','Centro','Campinas','SP','','1145829000','',"
    "'','','','Entrega às terças.'),"
    "(5,'000005','2024-03-09','Gama <b>Utilidades</b>','Fábio','','','','','','','','','','','');";

// Collects capture group 1 of every regex match into a set: repeated values collapse and order is
// lost, so callers check membership only.
std::set<std::string> Captura(const std::string& texto, const std::string& padrao) {
  std::set<std::string> achados;
  const std::regex re(padrao);
  for (std::sregex_iterator it(texto.begin(), texto.end(), re), fim; it != fim; ++it) achados.insert((*it)[1]);
  return achados;
}

// The codes of a pick list's suppliers.
std::set<std::string> Codigos(const std::string& pagina) {
  // Reads the text between "Selecionar o fornecedor " and the next quote. The set lets cases
  // compare the matches without caring about order, which other tests check on their own.
  return Captura(pagina, "Selecionar o fornecedor ([^\"]*)\"");
}

// Exact hidden-input markup; tests concatenate two of them to check that fields appear next to
// each other in that order.
std::string Oculto(const std::string& nome, const std::string& valor) {
  return "<input type=\"HIDDEN\" name=\"" + nome + "\" value=\"" + valor + "\">";
}

// Fixture that loads four users and five suppliers, then logs in as ADMIN; other users log in
// inside the tests that need them.
class FornecedoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kFornecedores);
    admin = inst.Entra("ADMIN", "123456");
    // ASSERT stops the test at once if the login did not return a 30-character validator, since
    // every later request would fail for that reason alone.
    ASSERT_EQ(admin.size(), 30u);
  }

  // The token is passed on each call so one fixture can act as different users. The optional
  // referer is set on the Request; the card test uses it to arrive as if coming back from the edit
  // page.
  std::string Pagina(const std::string& caminho, const std::string& token, InstalacaoTeste::Campos campos = {},
                     const std::string& referer = {}) {
    campos.insert(campos.begin(), {"VALIDADOR", token});
    web::Request request = InstalacaoTeste::Requisicao(caminho, campos);
    request.referer = referer;
    return inst.Executa(request).content;
  }

  // Reads one column of one supplier row as text, with both pieces spliced into the SQL.
  std::string Fornecedor(const std::string& controle, const std::string& coluna) {
    return test::ConsultaValor(inst.Banco(), "select " + coluna + " from TABFOR where Controle=" + controle);
  }

  // Reads the activity history stored against a session's validator in TabTARVEX; registration and
  // edit tests look for their entries there.
  std::string Historico(const std::string& token) {
    return test::ConsultaValor(inst.Banco(), "select Historico from TabTARVEX where Validador='" + token + "'");
  }

  InstalacaoTeste inst;
  std::string admin;
};

// SEMDIR is level 3 but has MnFornec 0, so every page answers with the no-access text; a request
// without VALIDADOR gets the authentication error. BALCAO, at level 1, may neither save nor open
// the edit form.
TEST_F(FornecedoresTest, EveryPageNeedsTheRightAndEditingNeedsLevelTwo) {
  const std::string semDireito = inst.Entra("SEMDIR", "ssssss"), balcao = inst.Entra("BALCAO", "bbbbbb");
  struct Caso {
    std::string caminho;
    InstalacaoTeste::Campos campos;
  } casos[] = {
      {"/CadastrarFornec", {{"ACAO", "GRAVAR"}, {"EMPRESA", "Nova"}}},
      {"/PesquisarFornecedor", {{"NOME", "alfa"}}},
      {"/AlteraDadosFor", {{"CONTROLE", "2"}, {"ACAO", "GRAVAR"}, {"EMPRESA", "Trocada"}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    EXPECT_THAT(Pagina(caso.caminho, semDireito, caso.campos), HasSubstr(kSemAcesso));
    EXPECT_THAT(inst.Executa(caso.caminho, caso.campos).content, HasSubstr("Erro de autenticação."));
  }
  EXPECT_THAT(Pagina("/AlteraDadosFor", balcao, casos[2].campos), HasSubstr(kSemAcesso));
  EXPECT_THAT(Pagina("/AlteraDadosFor", balcao, {{"CONTROLE", "2"}}), HasSubstr(kSemAcesso));
  // After all the refused attempts, supplier 2 is unchanged and the table still has its five rows.
  EXPECT_EQ(Fornecedor("2", "Empresa"), "Alfa Tintas Ltda");
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABFOR"), "5");
}

// The cases show that criteria are combined with AND, the name matches by prefix in any case
// unless PESQSUB asks for a substring, and accents are ignored both ways. A typed % or _ matches
// only itself.
TEST_F(FornecedoresTest, SearchJoinsTheGivenCriteria) {
  struct Caso {
    const char* descricao;
    InstalacaoTeste::Campos campos;
    std::set<std::string> codigos;
  } casos[] = {
      {"name prefix, any case", {{"NOME", "alfa"}}, {"000001", "000002", "000003"}},
      {"name inside only with PESQSUB", {{"NOME", "tintas"}}, {}},
      {"name inside", {{"NOME", "tintas"}, {"PESQSUB", "on"}}, {"000002"}},
      {"name and code", {{"NOME", "alfa"}, {"CODIGOCLIENTE", "000002"}}, {"000002"}},
      {"CNPJ typed as digits", {{"CNPJ_CPF", "07182539000158"}}, {"000001"}},
      {"code and column", {{"CODIGOCLIENTE", "000004"}, {"CAMPO", "cidade"}, {"CAMPO_TXT", "camp"}}, {"000004"}},
      {"code and other column", {{"CODIGOCLIENTE", "000002"}, {"CAMPO", "cidade"}, {"CAMPO_TXT", "santos"}}, {}},
      {"notes anywhere", {{"CAMPO", "obs"}, {"CAMPO_TXT", "terças"}}, {"000004"}},
      {"contact prefix", {{"CAMPO", "contato"}, {"CAMPO_TXT", "pat"}}, {"000002"}},
      {"name without accents", {{"NOME", "BETA ELETRICA"}}, {"000004"}},
      {"city without accents", {{"CAMPO", "cidade"}, {"CAMPO_TXT", "sao"}}, {"000001"}},
      {"a typed wildcard matches itself", {{"NOME", "%tintas"}}, {}},
      {"a typed underscore matches itself", {{"NOME", "alfa_"}}, {}},
  };
  for (auto& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    caso.campos.push_back({"MOSTRAR", "TODOS"});
    EXPECT_EQ(Codigos(Pagina("/PesquisarFornecedor", admin, caso.campos)), caso.codigos);
  }
  // A search that finds nothing and a search with no criteria at all produce different messages.
  EXPECT_THAT(Pagina("/PesquisarFornecedor", admin, {{"NOME", "zeta"}}), HasSubstr("Fornecedor não encontrado."));
  EXPECT_THAT(Pagina("/PesquisarFornecedor", admin), HasSubstr("Não existem dados para pesquisa."));
  // A CAMPO outside the searchable columns gives the generic error and no list.
  const std::string coluna = Pagina("/PesquisarFornecedor", admin, {{"CAMPO", "senha"}, {"CAMPO_TXT", "x"}});
  EXPECT_THAT(coluna, HasSubstr("Ocorreu um erro na execução do programa."));
  EXPECT_THAT(coluna, Not(HasSubstr("Listagem de fornecedores")));
}

// Without MOSTRAR the first card is the first match in name order: 1, 3, 2. MOSTRAR appears to
// carry the Controle of the card to show: the first card's Próximo posts 3, and MOSTRAR=2 (the
// last match) disables Próximo.
TEST_F(FornecedoresTest, CardBrowsesTheMatchesByName) {
  auto anterior = [](bool desabilitado) {
    return std::string("VALUE=\"Anterior\" CLASS=btPadrao") + (desabilitado ? " disabled=true>" : ">");
  };
  auto proximo = [](bool desabilitado) {
    return std::string("VALUE=\"Próximo\" CLASS=btPadrao") + (desabilitado ? " disabled=true>" : ">");
  };
  const std::string primeiro = Pagina("/PesquisarFornecedor", admin, {{"NOME", "alfa"}});
  EXPECT_THAT(primeiro, HasSubstr("Alfa Ferragens Ltda"));
  EXPECT_THAT(primeiro, HasSubstr(anterior(true)));
  EXPECT_THAT(primeiro, HasSubstr(Oculto("MOSTRAR", "3") + "<INPUT TYPE=\"submit\" " + proximo(false)));
  EXPECT_THAT(primeiro, HasSubstr("Nº de fornecedores encontrados: 3"));
  // The criteria travel in hidden fields, so browsing keeps the same search.
  EXPECT_THAT(primeiro, HasSubstr(Oculto("NOME", "alfa")));
  EXPECT_THAT(primeiro, HasSubstr("VALUE=\"Nova pesquisa\""));

  const std::string segundo = Pagina("/PesquisarFornecedor", admin, {{"NOME", "alfa"}, {"MOSTRAR", "3"}});
  EXPECT_THAT(segundo, HasSubstr("<B>Alfa Hidráulica</B>"));
  EXPECT_THAT(segundo, HasSubstr(anterior(false)));
  EXPECT_THAT(segundo, HasSubstr(proximo(false)));
  EXPECT_THAT(Pagina("/PesquisarFornecedor", admin, {{"NOME", "alfa"}, {"MOSTRAR", "2"}}), HasSubstr(proximo(true)));

  const std::string todos = Pagina("/PesquisarFornecedor", admin, {{"NOME", "alfa"}, {"MOSTRAR", "TODOS"}});
  EXPECT_THAT(todos, HasSubstr("Selecione o fornecedor"));
  // In the pick list, each supplier's form carries an empty ORIGEM followed by its CONTROLE.
  EXPECT_THAT(todos, HasSubstr(Oculto("ORIGEM", "") + Oculto("CONTROLE", "3")));
  EXPECT_THAT(todos, HasSubstr("Santos/SP"));

  // A card opened by CONTROLE alone offers VOLTAR instead of "Nova pesquisa"; with a referer from
  // AlteraDadosFor it offers "Nova pesquisa" instead.
  const std::string escolhido = Pagina("/PesquisarFornecedor", admin, {{"CONTROLE", "3"}});
  EXPECT_THAT(escolhido, Not(HasSubstr("Nº de fornecedores encontrados")));
  EXPECT_THAT(escolhido, HasSubstr("NAME=\"VOLTAR\""));
  EXPECT_THAT(escolhido, Not(HasSubstr("VALUE=\"Nova pesquisa\"")));
  const std::string aposEdicao = Pagina("/PesquisarFornecedor", admin, {{"CONTROLE", "3"}},
                                        "http://localhost/cgi-bin/tarvex/AlteraDadosFor");
  EXPECT_THAT(aposEdicao, Not(HasSubstr("NAME=\"VOLTAR\"")));
  EXPECT_THAT(aposEdicao, HasSubstr("VALUE=\"Nova pesquisa\""));
}

// The pick list of every match reads 30 suppliers a page, in name order, with the page selector.
TEST_F(FornecedoresTest, PickListOfALongSearchIsPaged) {
  // Builds one insert of 35 suppliers, Z100 to Z134, named "Zeta 100" onward so that name order
  // equals number order.
  std::string sql = "insert into TABFOR(Controle,Codigo,Empresa) values";
  for (int i = 0; i < 35; ++i)
    sql += std::string(i ? "," : "") + "(" + std::to_string(100 + i) + ",'Z" + std::to_string(100 + i) +
           "','Zeta " + std::to_string(100 + i) + "')";
  test::ExecutaSql(inst.Banco(), sql);
  const std::string primeira = Pagina("/PesquisarFornecedor", admin, {{"NOME", "zeta"}, {"MOSTRAR", "TODOS"}});
  // The first page holds 30 of the 35 matches.
  EXPECT_EQ(Codigos(primeira).size(), 30u);
  EXPECT_THAT(primeira, HasSubstr("NAME=\"GOPAGE\""));
  EXPECT_THAT(primeira, HasSubstr(Oculto("MOSTRAR", "TODOS")));
  const std::set<std::string> segunda =
      Codigos(Pagina("/PesquisarFornecedor", admin, {{"NOME", "zeta"}, {"MOSTRAR", "TODOS"}, {"PAGINA", "2"}}));
  // Page 2 holds the remaining five in name order: Z130 to Z134.
  EXPECT_EQ(segunda, (std::set<std::string>{"Z130", "Z131", "Z132", "Z133", "Z134"}));
  // Three matches fit on one page, so there is no page selector.
  EXPECT_THAT(Pagina("/PesquisarFornecedor", admin, {{"NOME", "alfa"}, {"MOSTRAR", "TODOS"}}),
              Not(HasSubstr("NAME=\"GOPAGE\"")));
}

// The card joins address parts with " - " and city with "/", links the e-mail, follows the notes
// with <BR> and has two report forms. The delete form's CONTROLE and TABELA are encoded with
// Criptografa(…, true), and its submit asks for confirmation.
TEST_F(FornecedoresTest, CardShowsTheDataAndOffersEditAndDeleteFromLevelTwo) {
  const std::string card = Pagina("/PesquisarFornecedor", admin, {{"CONTROLE", "1"}});
  for (const std::string& trecho :
       {std::string("Rua Florêncio de Abreu - Centro"), std::string("São Paulo/SP - CEP 01030-001"),
        std::string("mailto:vendas@alfa.com.br"), std::string("1132271101"), std::string("07.182.539/0001-58"),
        std::string("05/03/2024"), std::string("Pedido mínimo.<BR>"),
        Oculto("PARAMETRO", "1") + Oculto("CODRELAT", "5"), Oculto("PARAMETRO", "1") + Oculto("CODRELAT", "1"),
        Oculto("CONTROLE", pages::Criptografa("1", true)) + Oculto("TABELA", pages::Criptografa("TABFOR", true)) +
            Oculto("CODFOR", "000001"),
        std::string("onSubmit=\"return pergunta(this.btapagar);\""), std::string("VALUE=\"Alterar dados\"")}) {
    EXPECT_THAT(card, HasSubstr(trecho)) << trecho;
  }
  // Supplier 2 has an empty fax and e-mail, so neither row is printed.
  const std::string semFax = Pagina("/PesquisarFornecedor", admin, {{"CONTROLE", "2"}});
  EXPECT_THAT(semFax, Not(HasSubstr(">Fax<")));
  EXPECT_THAT(semFax, Not(HasSubstr("mailto:")));

  // Level 2 gets the edit and delete controls and level 1 does not; both get the Extrato button.
  struct Usuario {
    const char *nome, *senha;
    bool edita;
  } usuarios[] = {{"GERENTE", "gggggg", true}, {"BALCAO", "bbbbbb", false}};
  for (const auto& usuario : usuarios) {
    SCOPED_TRACE(usuario.nome);
    const std::string pagina =
        Pagina("/PesquisarFornecedor", inst.Entra(usuario.nome, usuario.senha), {{"CONTROLE", "1"}});
    EXPECT_EQ(Contem(pagina, "VALUE=\"Alterar dados\""), usuario.edita);
    EXPECT_EQ(Contem(pagina, "NAME=\"APAGARFORNEC\""), usuario.edita);
    EXPECT_THAT(pagina, HasSubstr("VALUE=\"Extrato\""));
  }
}

// Supplier 5's name holds markup. The card, the pick list and the edit form must all escape it.
TEST_F(FornecedoresTest, PagesEscapeSupplierData) {
  const std::string card = Pagina("/PesquisarFornecedor", admin, {{"CONTROLE", "5"}});
  const std::string lista = Pagina("/PesquisarFornecedor", admin, {{"NOME", "gama"}, {"MOSTRAR", "TODOS"}});
  const std::string edicao = Pagina("/AlteraDadosFor", admin, {{"CONTROLE", "5"}});
  for (const std::string* pagina : {&card, &lista, &edicao}) {
    EXPECT_THAT(*pagina, Not(HasSubstr("<b>Utilidades</b>")));
    EXPECT_THAT(*pagina, HasSubstr("Gama &lt;b&gt;Utilidades&lt;/b&gt;"));
  }
}

TEST_F(FornecedoresTest, RegistrationStoresTheCNPJOnlyWhenValid) {
  const std::string formulario = Pagina("/CadastrarFornec", admin);
  EXPECT_THAT(formulario, HasSubstr("NAME=\"GRAVARCADDOR\""));
  EXPECT_THAT(formulario, HasSubstr("onSubmit=\"return emailCheck(this)\""));
  // The CGC input accepts only digit keypresses and at most 18 characters, the length of a
  // formatted CNPJ.
  EXPECT_TRUE(
      Contem(formulario, "NAME=\"CGC\" SIZE=\"20\" MAXLENGTH=\"18\" onKeyPress=\"return SomenteNumeros(event);\""));
  EXPECT_THAT(formulario, HasSubstr("NAME=\"OBS\" ROWS=\"6\" COLS=\"80\""));

  const std::string aviso = "ATENÇÃO: O campo CNPJ não foi gravado porque recebeu um valor inválido.";
  // A valid CNPJ typed as digits is stored formatted. A wrong check digit stores an empty CGC with
  // a warning, and an empty one stores empty without a warning; the record is saved in all three
  // cases.
  struct Caso {
    const char* cgc;
    const char* gravado;
    bool avisa;
  } casos[] = {{"28461055000118", "28.461.055/0001-18", false}, {"28461055000119", "", true}, {"", "", false}};
  // The fixture uses ids 1 to 5, so the three saves get 6, 7 and 8. The expected Codigo "00000"+id
  // holds only while the ids stay single-digit.
  int controle = 5;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.cgc);
    const std::string pagina = Pagina("/CadastrarFornec", admin,
                                      {{"ACAO", "GRAVAR"},
                                       {"EMPRESA", "  Delta Parafusos  "},
                                       {"CONTATO", "Rui"},
                                       {"Estado", "MG"},
                                       {"email", "Compras@Delta.com.br"},
                                       {"CGC", caso.cgc},
                                       {"OBS", "  Só à vista.  "}});
    const std::string id = std::to_string(++controle);
    EXPECT_THAT(pagina, HasSubstr("Os dados foram gravados."));
    EXPECT_EQ(Contem(pagina, aviso), caso.avisa);
    EXPECT_THAT(pagina, HasSubstr(Oculto("CONTROLE", id) + "<INPUT TYPE=\"submit\" VALUE=\"Ver cadastro\""));
    EXPECT_EQ(Fornecedor(id, "CGC"), caso.gravado);
    EXPECT_EQ(Fornecedor(id, "Codigo"), "00000" + id);
    // Leading and trailing spaces are trimmed, and on registration the e-mail keeps its case.
    EXPECT_EQ(Fornecedor(id, "Empresa"), "Delta Parafusos");
    EXPECT_EQ(Fornecedor(id, "OBS"), "Só à vista.");
    EXPECT_EQ(Fornecedor(id, "Email"), "Compras@Delta.com.br");
    EXPECT_EQ(Fornecedor(id, "Estado"), "MG");
    EXPECT_EQ(Fornecedor(id, "Data"), Date::Today().ToIso());
  }
  // The first save in the loop got code 000006, and the history records it under ADMIN's
  // validator.
  EXPECT_THAT(Historico(admin), HasSubstr("Cadastrou fornecedor 000006"));
}

// A stored CNPJ is shown as text plus a hidden CNPJ field. Supplier 2 has no CNPJ and gets an
// input instead; an unknown Controle gets the not-found message.
TEST_F(FornecedoresTest, EditFormLocksAStoredCNPJ) {
  const std::string travado = Pagina("/AlteraDadosFor", admin, {{"CONTROLE", "1"}});
  EXPECT_THAT(travado, HasSubstr("NAME=\"GRAVARALTERARDADOS\""));
  EXPECT_THAT(travado, HasSubstr(Oculto("CONTROLE", "1") + Oculto("CODIGO", "000001") + Oculto("ACAO", "GRAVAR")));
  EXPECT_THAT(travado, HasSubstr("07.182.539/0001-58" + Oculto("CNPJ", "07.182.539/0001-58")));
  EXPECT_THAT(travado, HasSubstr("NAME=\"CONTATO\" SIZE=\"40\" MAXLENGTH=\"40\" VALUE=\"Sérgio Matos\""));
  EXPECT_THAT(travado, HasSubstr("<OPTION VALUE=\"SP\" SELECTED>"));
  EXPECT_THAT(travado, HasSubstr(">Pedido mínimo.</TEXTAREA>"));
  EXPECT_THAT(Pagina("/AlteraDadosFor", admin, {{"CONTROLE", "2"}}), HasSubstr("NAME=\"CNPJ\" SIZE=\"20\""));
  EXPECT_THAT(Pagina("/AlteraDadosFor", admin, {{"CONTROLE", "99"}}), HasSubstr("O cadastro deste fornecedor não foi localizado no banco de dados"));
}

TEST_F(FornecedoresTest, EditKeepsEmptiedAddressFieldsAndClearsTheOthers) {
  // Posts the same edit to any supplier, with only Controle, Codigo and CNPJ varying.
  auto grava = [&](const std::string& controle, const std::string& cnpj) {
    return Pagina("/AlteraDadosFor", admin,
                  {{"ACAO", "GRAVAR"},
                   {"CONTROLE", controle},
                   {"CODIGO", "00000" + controle},
                   {"EMPRESA", "Nome Novo"},
                   {"CONTATO", ""},
                   {"CIDADE", "Jundiaí"},
                   {"ESTADO", "RJ"},
                   {"TELEFONE", ""},
                   {"EMAIL", "Vendas@Novo.com.br"},
                   {"CNPJ", cnpj},
                   {"OBS", " nova nota "}});
  };
  const std::string aviso = "ATENÇÃO: O campo CNPJ não foi gravado porque recebeu um valor inválido.";
  const std::string pagina = grava("1", "28461055000118");
  EXPECT_THAT(pagina, HasSubstr("Os dados foram gravados."));
  EXPECT_THAT(pagina, Not(HasSubstr(aviso)));
  EXPECT_EQ(Fornecedor("1", "Empresa"), "Nome Novo");
  // The emptied CONTATO keeps the stored contact, while the emptied TELEFONE is stored empty.
  EXPECT_EQ(Fornecedor("1", "Contato"), "Sérgio Matos");
  EXPECT_EQ(Fornecedor("1", "Cidade"), "Jundiaí");
  EXPECT_EQ(Fornecedor("1", "Estado"), "RJ");
  EXPECT_EQ(Fornecedor("1", "Telefone"), "");
  // On edit the e-mail is lowercased and the notes trimmed.
  EXPECT_EQ(Fornecedor("1", "Email"), "vendas@novo.com.br");
  EXPECT_EQ(Fornecedor("1", "OBS"), "nova nota");
  EXPECT_EQ(Fornecedor("1", "CGC"), "07.182.539/0001-58");  // a stored CNPJ stays
  EXPECT_THAT(Historico(admin), HasSubstr("Alterou dados do fornecedor 000001"));

  // Supplier 2 has no CNPJ: an invalid one is refused with the warning and leaves CGC empty; a
  // valid one is then stored formatted.
  EXPECT_THAT(grava("2", "28461055000119"), HasSubstr(aviso));
  EXPECT_EQ(Fornecedor("2", "CGC"), "");
  EXPECT_THAT(grava("2", "28461055000118"), Not(HasSubstr(aviso)));
  EXPECT_EQ(Fornecedor("2", "CGC"), "28.461.055/0001-18");

  // Editing a Controle with no row reports that nothing was saved.
  EXPECT_THAT(grava("99", ""), HasSubstr("Os dados não foram gravados, o cadastro deste fornecedor pode ter sido apagado."));
}

}  // namespace
