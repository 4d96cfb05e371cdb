// Texts within their columns: a post past a form's limits is refused with the column's size and writes nothing, and
// a text as long as its column is stored whatever its bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pages/Fragmentos.h"
#include "platform/DateTime.h"
#include "platform/Rede.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace tarvex {
namespace {

using Campos = test::InstalacaoTeste::Campos;

// `n` characters of two bytes each.
std::string Cedilhas(std::size_t n) {
  // Each "ç" is two bytes in UTF-8, so Cedilhas(41) is 41 characters but 82 bytes. The refusal
  // message below reports the character count, and a post of exactly the column's size in cedillas
  // must still be stored. Both checks therefore only pass if limits are counted in characters
  // rather than bytes.
  std::string texto;
  for (std::size_t i = 0; i < n; ++i) texto += "ç";
  return texto;
}

// Works on its own copy and returns it, so the shared kRecado and similar lists stay untouched.
// Only a pair whose name matches `campo` exactly, case included, gets the new value. A name absent
// from the list adds nothing, which is why each case below spells its field as its list does (e.g.
// "Produto", "email").
Campos Com(Campos campos, const std::string& campo, const std::string& valor) {
  for (auto& [nome, atual] : campos)
    if (nome == campo) atual = valor;
  return campos;
}

// Each test starts from the demo data and a logged-in ADMIN session; the fixture base supplies
// `inst`, `Entra` and `Pagina`.
class TextosColunasTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    // The demo data goes in before the login, so the session row is created in the database the
    // posts write to.
    test::ExecutaSql(inst.Banco(), test::DadosDemo());
    admin = Entra("ADMIN", "123456");
  }
  // Every row but the session's, which each request changes.
  std::string Conteudo() const {
    // Dumps the whole database, so a stray write to any table shows up as a difference. The three
    // session columns are left out; otherwise the "writes nothing" comparison would differ after
    // every request.
    return test::ConteudoBanco(inst.Banco(), {"TabTARVEX.Historico", "TabTARVEX.Fim", "TabTARVEX.DataFim"});
  }
  // Session token that `Pagina` sends with each post.
  std::string admin;
};

// Each base list is a complete, valid post on its own, so a refusal can only come from the one
// field a case lengthens.
const Campos kRecado = {{"ORIGEM", "NOVO"}, {"DESTINO", "1"},     {"NOME", "Ana"},
                        {"EMPRESA", ""},    {"TELEFONE", ""},     {"RECADO", "Ligar amanhã"}};
const Campos kConfirmacao = {{"ORIGEM", "CONCLUIRVENDA"}, {"CADASTROCLIENTE", "CONFIRMARCADASTRO"},
                             {"CONTROLECLIENTE", "13"},   {"ENDERECO", "Rua das Figueiras"},
                             {"ENDNUMERO", "1550"},       {"ENDCOMPLEMENTO", ""},
                             {"BAIRRO", "Jardim"},        {"CIDADE", "Santo André"},
                             {"CEP", "09080-300"},        {"TELEFONE", "(11) 4427-3030"},
                             {"email", "secretaria@pequenoprincipe.com.br"}};
const Campos kVendedor = {{"ACAO", "INCLUIR"}, {"NOME", "Rita"}, {"COMISSAO", "5"}};
const Campos kFornecedor = {{"ACAO", "GRAVAR"}, {"EMPRESA", "Distribuidora Sul"}, {"CONTATO", "Paulo"},
                            {"ENDERECO", "Rua A"}, {"BAIRRO", "Centro"}, {"CIDADE", "Santos"},
                            {"Estado", "SP"},     {"CEP", "11010-000"},  {"TELEFONE", "1332220000"},
                            {"email", ""},        {"CGC", ""},           {"INSC", ""},
                            {"OBS", ""}};
const Campos kProduto = {{"ACAO", "GRAVAR"},     {"CONTROLE", "19"},       {"PRECOVENDA_ANTERIOR", "329"},
                         {"Codigo", "7896567006011"}, {"Produto", "Furadeira de impacto 650 W 220 V"},
                         {"SETOR", "1"},         {"FORNEC", "1"},          {"UNIDADE", "UN"},
                         {"PRECOCUSTO", "189"},  {"PRECOVENDA", "329"},    {"ESTMINIMO", "2"},
                         {"FABRICANTE", "Potenza"}, {"CODINTERNO", "FUR-650"}, {"PESOBRUTO", "2,1"},
                         {"OBS", ""}};

// Each route that writes posted text, with one of its fields posted one character longer than its column.
TEST_F(TextosColunasTest, AnOverLongPostIsRefusedWithTheColumnsSizeAndWritesNothing) {
  // Putting CONTROLE 6 and CODIGO ahead of the insert form's fields turns it into an edit of
  // supplier 6 for /AlteraDadosFor.
  const Campos fornecedorAlterado = [] {
    Campos campos = kFornecedor;
    campos.insert(campos.begin(), {{"CONTROLE", "6"}, {"CODIGO", "000006"}});
    return campos;
  }();
  // Dates and times come from the clock so the posted values are current whenever the test runs.
  const Campos lancamento = {{"GRAVAR", "1"}, {"DATA", Date::Today().ToBrazilian()}, {"HISTORICO", "Troco"},
                             {"NUMDOC", "12"}, {"VALOR", "5"}, {"LKCX2", "1"}, {"LKCX3", "1"}};
  const Campos atendimento = {{"INICIO", Time::Now().ToIso()}, {"NOME", "Marcos Vieira"}, {"TELEFONE", "1132145566"},
                               {"email", ""}, {"TIPOATENDIMENTO", "2"}, {"ASSUNTO", "Orçamento"},
                               {"CONTROLECLIENTE", "1"}};
  const Campos conta = {{"GRAVAR", "1"},   {"LKFOR", "1"},    {"VENCIMENTO", Date::Today().ToBrazilian()},
                        {"ORIGEM", "Aluguel"}, {"VALOR", "50"}, {"NUMDOC", "77"}, {"LOCAL", "Banco"},
                        {"LKCX2", "4"},    {"LKCX3", "1"},    {"OBS", ""}};
  const Campos despesaFixa = {{"NOME", "CPFIXAS"}, {"ACAO", "GRAVAR"}, {"CONTROLE", "1"},
                               {"DIA", "10"},      {"VALOR", "50"},    {"DESCRICAO", "Aluguel"}};
  // rotulo: what the refusal names, the form's label.
  struct Caso {
    std::string caminho;
    Campos campos;
    std::string campo, rotulo;
    // Column size in characters: the first pass posts tamanho + 1 of them, the second exactly
    // tamanho.
    int tamanho;
  } casos[] = {
      {"/GravarRecado", kRecado, "NOME", "Nome", 40},
      {"/GravarRecado", kRecado, "TELEFONE", "Telefone", 20},
      {"/IniciarVenda", kConfirmacao, "ENDERECO", "Endereco", 40},
      {"/IniciarVenda", kConfirmacao, "BAIRRO", "Bairro", 20},
      {"/CadastroVendedores", kVendedor, "NOME", "Nome", 45},
      {"/CadastrarFornec", kFornecedor, "EMPRESA", "Empresa", 50},
      {"/CadastrarFornec", kFornecedor, "CONTATO", "Contato", 40},
      {"/AlteraDadosFor", fornecedorAlterado, "CIDADE", "Cidade", 30},
      {"/AlteraDadosProd", kProduto, "Produto", "Produto", 50},
      {"/AlteraDadosProd", kProduto, "UNIDADE", "Unidade", 20},
      {"/CaixaLanc", lancamento, "HISTORICO", "Historico", 40},
      {"/CaixaLanc", lancamento, "NUMDOC", "NumDoc", 10},
      {"/GravarAtendimento", atendimento, "NOME", "Nome", 50},
      {"/ContaspInc", conta, "ORIGEM", "Origem", 40},
      {"/ContaspInc", conta, "LOCAL", "Local", 20},
      {"/Fixas", despesaFixa, "DESCRICAO", "Descrição", 40},
  };
  // Example: for /GravarRecado NOME (40), the post carries 41 cedillas. The page must name "Nome",
  // say 41 and 40 and "Nada foi gravado.", and the database dump must equal the snapshot taken
  // just before.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho + " " + caso.campo);
    const std::string antes = Conteudo();
    const std::string pagina = Pagina(caso.caminho, admin, Com(caso.campos, caso.campo, Cedilhas(caso.tamanho + 1)));
    EXPECT_THAT(pagina, HasSubstr("O texto informado para o campo " + caso.rotulo + " tem " +
                                  std::to_string(caso.tamanho + 1) + " caracteres, mais que os " +
                                  std::to_string(caso.tamanho) + " que o campo aceita. Nada foi gravado."));
    // The refusal has to be the form's own message, not the generic execution-error page a failed
    // write would give.
    EXPECT_THAT(pagina, Not(HasSubstr(std::string(pages::kErroExecucao))));
    EXPECT_EQ(Conteudo(), antes);
  }
  // The same posts within the columns are stored.
  for (const auto& caso : casos) {
    // The snapshot is taken per case, so a route that appears twice (e.g. /CaixaLanc) still has to
    // change the database on its second post. For an edit route, the cedilla text differs from
    // what is stored, so a successful save always changes the dump.
    SCOPED_TRACE(caso.caminho + " " + caso.campo + " within");
    const std::string antes = Conteudo();
    const std::string pagina = Pagina(caso.caminho, admin, Com(caso.campos, caso.campo, Cedilhas(caso.tamanho)));
    EXPECT_THAT(pagina, Not(HasSubstr("que o campo aceita")));
    EXPECT_THAT(pagina, Not(HasSubstr(std::string(pages::kErroExecucao))));
    EXPECT_NE(Conteudo(), antes);
  }
}

// The card holder's name goes to the attempt row ahead of the card program (TABCAR1.Nome) and, without the program,
// to the customer's record (TABCLI.NomeImp): an over-long one is refused before either, the program never run.
TEST_F(TextosColunasTest, AnOverLongCardHolderNameIsRefusedBeforeTheCardProgram) {
  // Card payments are refused without a network interface, so the card path cannot be reached.
  if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: card payments are refused";
  // This directory existing after the request is taken as the sign that the card program ran.
  const std::filesystem::path retornos = inst.Programa() / "PagCartao";
  struct Caso {
    const char* programa;
    std::string coluna;
  } casos[] = {{TARVEX_SOURCE_DIR "/tools/pagcartao.py", "Nome"}, {"/nenhum/programa", "NomeImp"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.coluna);
    // Declared inside the loop, so each case sets its own program path before the sale is posted.
    test::VariavelAmbiente programa("TARVEX_PAGCARTAO", caso.programa);
    // Clears the cart and leaves one line for customer 1: product 19, quantity 1, total 329. The
    // delete runs first so the second case does not inherit the first case's row.
    test::ExecutaSql(inst.Banco(), "delete from TabTARVEXVenda; insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,"
                                   "TotVenda,Total) values(1,19,1,329,329)");
    const std::string antes = Conteudo();
    // PAGAMENTO 3 with the card fields filled in; only NomeImp, 41 characters against a
    // 40-character column, is out of range.
    const std::string pagina =
        Pagina("/GravarVenda", admin,
               {{"CONTROLECLIENTE", "1"}, {"VENDEDORVENDA", "1"}, {"LKCX2", "1"}, {"PAGAMENTO", "3"}, {"Cartao", "1"},
                {"NumCartao", "4111111111111111"}, {"Validade", "05/2040"}, {"CodSeg", "123"},
                {"NomeImp", Cedilhas(41)}});
    EXPECT_THAT(pagina, HasSubstr("O texto informado para o campo " + caso.coluna +
                                  " tem 41 caracteres, mais que os 40 que o campo aceita. Nada foi gravado."));
    EXPECT_EQ(Conteudo(), antes);
    EXPECT_FALSE(std::filesystem::exists(retornos)) << "the card program ran";
  }
}

}  // namespace
}  // namespace tarvex
