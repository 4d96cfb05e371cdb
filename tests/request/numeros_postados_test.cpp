// Posted numbers and keys outside their fields' bounds, on the demo data: each is refused naming the field, with no
// engine or platform text and nothing written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// The TabTARVEX session columns given to ConteudoBanco for each snapshot that Conteudo takes
// around a refused request.
const std::vector<std::string> kColunasDaSessao = {"TabTARVEX.Historico", "TabTARVEX.Fim", "TabTARVEX.DataFim"};

class NumerosPostadosTest : public test::TesteComSessao {
 protected:
  // Each test starts on the demo data, which holds the users JOAO and ADMIN that the tests log in
  // as.
  void SetUp() override { test::ExecutaSql(inst.Banco(), test::DadosDemo()); }
  std::string Conteudo() const { return test::ConteudoBanco(inst.Banco(), kColunasDaSessao); }

  // caminho is the page, campos are the posted fields without the token, and recusa is a text the
  // refusal must contain.
  struct Caso {
    const char* caminho;
    InstalacaoTeste::Campos campos;
    const char* recusa;  // a text of the refusal
  };

  // Each case refused with its text, no generic failure page or platform text, and nothing written.
  void ConfereRecusas(const std::string& token, const std::vector<Caso>& casos) {
    for (const Caso& caso : casos) {
      // A snapshot taken before each request, so a write made by any one case is caught.
      const std::string antes = Conteudo();
      InstalacaoTeste::Campos campos = caso.campos;
      // The token goes first as VALIDADOR, so a case's fields never need to carry it.
      campos.insert(campos.begin(), {"VALIDADOR", token});
      const web::Response resposta = inst.Executa(caso.caminho, campos);
      std::string contexto = caso.caminho;
      for (const auto& [nome, valor] : caso.campos) contexto += " " + nome + "=" + valor;
      const std::string& pagina = resposta.content;
      const std::size_t corpo = pagina.find("<HR>");
      // The failure context is the page and its fields plus up to 1500 characters from the first
      // "<HR>", or from the start when there is none. That keeps messages short.
      contexto += "\n" + pagina.substr(corpo == std::string::npos ? 0 : corpo, 1500);
      // A refusal must be an ordinary answer, never a 5xx status.
      EXPECT_LT(resposta.status, 500) << contexto;
      EXPECT_NE(pagina.find(caso.recusa), std::string::npos) << "no \"" << caso.recusa << "\" in " << contexto;
      // A refusal must not show the generic failure page or the engine's conversion and overflow
      // texts.
      for (const std::string_view proibido : {pages::kErroExecucao, std::string_view("is not a valid"),
                                              std::string_view("Arithmetic overflow")})
        EXPECT_EQ(pagina.find(proibido), std::string::npos) << proibido << " in " << contexto;
      // Comparing with EXPECT_TRUE prints only the context on failure, not both database
      // snapshots.
      EXPECT_TRUE(Conteudo() == antes) << "the database changed: " << contexto;
    }
  }
};

// A salesperson's quote line of no quantity, a negative one or one whose total money cannot hold.
TEST_F(NumerosPostadosTest, QuoteLineQuantityIsAboveZeroAndWithinMoney) {
  const std::string joao = Entra("JOAO", "111111");
  std::vector<Caso> casos;
  // Zero, a negative, amounts past what the field holds, a fraction too fine to keep, and forms of
  // notation the field does not take are each refused, naming Quantidade.
  for (const char* quantidade : {"-1", "0", "1e15", "0,00001", "9999999999", "1,5e308", "0x10"})
    casos.push_back({"/IncluirOrcamento",
                     {{"CONTROLEORCA", "0"}, {"CONTROLECLIENTE", "2"}, {"GRAVAR", "TRUE"}, {"CONTROLEPRODUTO", "1"},
                      {"Quantidade", quantidade}, {"Valor", "170,00"}},
                     "Quantidade"});
  ConfereRecusas(joao, casos);
  // A price that may be typed, times a quantity, past what money holds.
  ConfereRecusas(Entra("ADMIN", "123456"),
                 {{"/IncluirOrcamento",
                   {{"CONTROLEORCA", "0"}, {"CONTROLECLIENTE", "2"}, {"GRAVAR", "TRUE"}, {"CONTROLEPRODUTO", "1"},
                    {"Quantidade", "999999999"}, {"Valor", "99999999,00"}},
                   "campo Quantidade vezes o valor unitário"}});
  // A fraction of a unit is a quantity.
  Pagina("/IncluirOrcamento", joao,
         {{"CONTROLEORCA", "0"}, {"CONTROLECLIENTE", "2"}, {"GRAVAR", "TRUE"}, {"CONTROLEPRODUTO", "1"}, {"Quantidade", "0,5"},
          {"Valor", "170,00"}});
  // The comma is the decimal separator, so "0,5" is stored as 0.5. The newest TABEST5 row is the
  // line just saved.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select quantidade from tabest5 order by controle desc limit 1"), "0.5");
}

// Purchase orders, products, salespeople, an order's invoice number and freight.
TEST_F(NumerosPostadosTest, StockAndOrderNumbersStayWithinTheirBounds) {
  const std::string admin = Entra("ADMIN", "123456");
  std::vector<Caso> casos;
  // Purchase order quantities get the same bounds as quote quantities.
  for (const char* quantidade : {"1e15", "-1", "0", "9999999999"})
    casos.push_back({"/PedidoCompra",
                     {{"FORNECEDOR", "1"}, {"CONTROLEPEDIDO", "0"}, {"GRAVAR", "TRUE"}, {"ControleProduto", "1"},
                      {"Quantidade", quantidade}, {"Valor", "10,00"}},
                     "Quantidade"});
  // A negative cost price is refused by name.
  casos.push_back({"/PedidoCompra",
                   {{"FORNECEDOR", "1"}, {"CONTROLEPEDIDO", "0"}, {"GRAVAR", "TRUE"}, {"ControleProduto", "1"}, {"Quantidade", "2"},
                    {"Valor", "-10,00"}},
                   "Preço de custo"});
  // "inválid" matches both "inválido" and "inválida", whichever word the field's refusal uses.
  for (const char* campo : {"ESTMINIMO", "PESOBRUTO"})
    casos.push_back({"/AlteraDadosProd",
                     {{"CONTROLE", "1"}, {"ACAO", "GRAVAR"}, {"Codigo", "X1"}, {"Produto", "Teste"}, {campo, "1e308"}},
                     "inválid"});
  // A whole number with too many digits for the minimum stock field is refused naming the field.
  casos.push_back({"/AlteraDadosProd",
                   {{"CONTROLE", "1"}, {"ACAO", "GRAVAR"}, {"Codigo", "X1"}, {"Produto", "Teste"},
                    {"ESTMINIMO", "99999999999"}},
                   "Estoque mínimo"});
  // The commission must be between 0 and 100. 101, -1 and 1e308 each fall outside, and "omiss"
  // matches the field name whatever its case.
  for (const char* comissao : {"1e308", "-1", "101"})
    casos.push_back({"/CadastroVendedores", {{"ACAO", "INCLUIR"}, {"NOME", "Novo"}, {"COMISSAO", comissao}}, "omiss"});
  // 2147483648 is one past the largest 32-bit int, -2147483649 is one below the smallest, and -1
  // is negative. All three are refused as invoice numbers.
  for (const char* nota : {"2147483648", "-2147483649", "-1"})
    casos.push_back({"/MostraSaidaEstoque",
                     {{"CONTROLEVENDA", "1"}, {"ORIGEM", "INCNOTA"}, {"ACAO", "GRAVAR"}, {"NOTA", nota}},
                     "Nº da nota"});
  // Hexadecimal, a currency sign and exponent notation are refused with the invalid-number
  // message, not the range one.
  for (const char* nota : {"0x10", "$10", "1e3"})  // decimal digits only
    casos.push_back({"/MostraSaidaEstoque",
                     {{"CONTROLEVENDA", "1"}, {"ORIGEM", "INCNOTA"}, {"ACAO", "GRAVAR"}, {"NOTA", nota}},
                     "Nº de nota inválido!"});
  // A negative freight on the order's data form is refused naming Frete.
  casos.push_back({"/MostraSaidaEstoque",
                   {{"CONTROLEVENDA", "1"}, {"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"VALORFRETE", "-10,00"}},
                   "Frete"});
  ConfereRecusas(admin, casos);
}

// An impossible date is refused in the words of its form, before anything is written.
TEST_F(NumerosPostadosTest, ImpossibleDatesAreRefusedInTheFormsWords) {
  // Today's date fills every date field that is not under test, so each case is refused only for
  // the one field it breaks.
  const std::string hoje = Date::Today().ToBrazilian();
  std::vector<Caso> casos;
  // A February 31st, a day 0, eight digits without slashes, and a month 13.
  for (const char* data : {"31/02/2026", "00/01/2026", "99999999", "01/13/2026"}) {
    casos.push_back({"/Cheques", {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", "4"}, {"LKCX3", "1"}, {"DATADEPOSITO", data}},
                     "A data do depósito é inválida."});
    // DATAINICIAL and DATAFINAL each take the bad date in turn, while the deposit date stays
    // valid.
    for (const char* periodo : {"DATAINICIAL", "DATAFINAL"}) {
      InstalacaoTeste::Campos campos = {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", "4"}, {"LKCX3", "1"},
                                        {"DATADEPOSITO", hoje}, {"DATAINICIAL", hoje}, {"DATAFINAL", hoje}};
      // Only the field named by periodo is replaced. The others keep today's date.
      for (auto& [nome, valor] : campos)
        if (nome == periodo) valor = data;
      casos.push_back({"/Cheques", campos, "Informe uma data válida no formato dd/mm/aaaa."});
    }
    casos.push_back({"/Contasp", {{"QUITAR", "4"}, {"LKCX3", "1"}, {"VALOR", "10,00"}, {"DATAPG", data}},
                     "Data do pagamento inválida."});
    casos.push_back({"/Funcionarios", {{"INCDESC", "1"}, {"NOME", "Maria"}, {"VALOR", "10,00"}, {"HISTORICO", "Vale"},
                                       {"DESCONTAR", data}},
                     "Informe a data em que o valor será descontado."});
    // Every listing of a period refuses a period that is no date as its form would.
    for (const char* listagem : {"/ListagemVendas", "/VendasPagCartao", "/Contasr", "/Contasp", "/Caixa", "/Consulta"})
      casos.push_back({listagem, {{"CODRELAT", "101"}, {"DATAINICIAL", data}, {"DATAFINAL", hoje}},
                       "Informe uma data válida no formato dd/mm/aaaa."});
  }
  // Every case runs under one ADMIN session, each with its own before and after snapshot.
  ConfereRecusas(Entra("ADMIN", "123456"), casos);
}

// Forged keys answer a refusal, never the generic failure page with the platform's text; a deposit or a payment
// without a box is refused.
TEST_F(NumerosPostadosTest, ForgedKeysAndMissingBoxesAreRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  std::vector<Caso> casos;
  // "1,5" is a fraction, 2147483648 is past a 32-bit int, and 999999 has no record. Each forged
  // key must get the page's own refusal.
  for (const char* chave : {"1,5", "2147483648", "999999"}) {
    casos.push_back({"/CaixaAlterarLanc", {{"CONTROLE", chave}}, "Registro não encontrado!"});
    casos.push_back({"/Cheques", {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", chave}, {"LKCX3", "1"},
                                  {"DATADEPOSITO", Date::Today().ToBrazilian()}}, "Nº de registros inseridos: 0"});
    casos.push_back({"/Fixas", {{"ACAO", "GRAVAR"}, {"CONTROLE", chave}, {"DIA", "5"}, {"VALOR", "10,00"}}, "Despesa"});
    casos.push_back({"/Funcionarios", {{"CONTROLEFUN", chave}}, "Registro não localizado no banco de dados."});
    casos.push_back({"/GravarRecado", {{"DESTINO", chave}, {"RECADO", "oi"}}, "Destinatário não encontrado"});
    casos.push_back({"/PedidoCompra", {{"FORNECEDOR", chave}, {"CONTROLEPEDIDO", "0"}, {"GRAVAR", "TRUE"}, {"ControleProduto", "1"},
                                       {"Quantidade", "1"}, {"Valor", "1,00"}}, "Fornecedor"});
    casos.push_back({"/LogDetalhado", {{"MODULO", "1"}, {"NUMLOG", chave}}, "Registro não foi encontrado"});
    // A forged customer key on the cheque list gives an empty list worth R$ 0,00.
    casos.push_back({"/ChequesCliente", {{"TIPO", "1"}, {"CONTROLECLIENTE", chave}}, "Valor total: R$ 0,00"});
  }
  // A listing type that is a fraction, past a 32-bit int or negative is refused naming the field.
  for (const char* tipo : {"1,5", "2147483648", "-1"})
    casos.push_back({"/ListaDeAtendimentos", {{"TIPOLISTAGEM", tipo}}, "Tipo de listagem"});
  // An empty box field and box 0 are both refused as an invalid box, on deposit and on payment
  // alike.
  for (const char* caixa : {"", "0"}) {
    casos.push_back({"/Cheques", {{"ACAO", "DEPOSITAR"}, {"CONTROLECHEQUE", "1"}, {"LKCX3", caixa},
                                  {"DATADEPOSITO", Date::Today().ToBrazilian()}}, "Caixa inválido."});
    casos.push_back({"/Contasp", {{"QUITAR", "4"}, {"LKCX3", caixa}, {"VALOR", "10,00"},
                                  {"DATAPG", Date::Today().ToBrazilian()}}, "Caixa inválido."});
  }
  // A complete person's record, so the two births below are the only fault of each new or changed
  // customer.
  const InstalacaoTeste::Campos pessoa = {
      {"PESSOA", "FISICA"}, {"CGC", "52998224725"}, {"Nome", "Roberto Alves"}, {"Endereco", "Rua Tutóia"},
      {"Bairro", "Paraíso"}, {"Cidade", "sao paulo"}, {"Estado", "sp"}, {"CEP", "04007000"}};
  // An impossible date and a birth in the future are both refused naming the birth date.
  for (const char* nascimento : {"31/02/1990", "01/01/2999"}) {
    InstalacaoTeste::Campos novo = pessoa, alterado = pessoa;
    novo.push_back({"nascimento", nascimento});
    // The changed form targets demo customer 2, with ACAO=GRAVAR, for the same check on an edit.
    alterado.insert(alterado.end(), {{"ACAO", "GRAVAR"}, {"CONTROLECLIENTE", "2"}, {"nascimento", nascimento}});
    casos.push_back({"/GravarCadastroNovoCliente", novo, "Data de nascimento"});
    casos.push_back({"/AlteraDadosCli", alterado, "Data de nascimento"});
  }
  ConfereRecusas(admin, casos);
}

}  // namespace
