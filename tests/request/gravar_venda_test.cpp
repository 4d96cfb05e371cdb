// The payment page and the recording of a sale: the page's steps, checks and inputs per payment, the order with
// its lines, stock and payment records, the refusals that write nothing, the receivables' document numbers and
// the static PIX code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include <sqlite3.h>
#include <unistd.h>

#include "db/Conexao.h"
#include "platform/LogFile.h"
#include "platform/Rede.h"
#include "sales/GravacaoVenda.h"
#include "sales/Venda.h"
#include "support/Instalacao.h"
#include "support/Javascript.h"
#include "support/Paralelo.h"
#include "support/Processo.h"
#include "support/TempDir.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// ADMIN: level 3, at most 10% discount, sells over the credit limit. SEMLIB: level 2, neither.
// Customer 1 has an e-mail and no credit limit; 2 a limit of 50,00 of which a cheque of 30,00 is used.
// Product 10 sells at 10,00 (cost 4), 11 has one unit, 12 has a 31-character name.
constexpr const char* kCadastro =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,LkVend,MnPv,descMax,PVLibDev) values"
    "(1,'ADMIN','123456',3,1,1,10,1),(2,'SEMLIB','semlib',2,0,1,0,0);"
    "insert into TABVEND(Controle,Nome,Comissao) values(1,'Maria Vendedora',5);"
    "insert into TABCLI(Controle,Codigo,Nome,TagFisica,eMail,LimiteCred) values"
    "(1,'000001','Ana <Clara> Souza',1,'ana@example.com',0),(2,'000002','Bruno Lima',1,'',50);"
    "insert into TABCHQ1(LkCliente,Valor) values(2,30);"
    "insert into TABEST1(Controle,Codigo,Produto,Fabricante,Quantidade,PrecoCusto,PrecoVenda) values"
    "(10,'7891','Parafuso sextavado','Forte',100,4,10),(11,'7892','Porca',1,1,1,2.5),"
    "(12,'7893','Abracadeira de nylon preta 300mm',NULL,50,1,3);"
    "insert into TABEST7(Controle,Recebimento,Fixo) values(1,'Cheque',1),(2,'Dinheiro',1),(3,'A prazo',1),"
    "(4,'Cobrança Bancária',1),(5,'Cartão de crédito',1),(6,'Cartão de débito',1),(7,'Troca',1),(8,'PIX',1);"
    "insert into TABCX2(Controle,Descricao,Operacao) values(1,'Vendas','C');"
    "insert into TABCX3(Controle,Descricao,Saldo,Inativo) values(1,'Loja',100,0);"
    "insert into TABBANCO(Controle,Banco,Inicial,Taxa,Inativo) values(1,'Banco Um','000123',2.5,0);";

// The shop's e-mail settings, the server at `porta` of 127.0.0.1.
void ConfiguraEmail(const std::filesystem::path& banco, const std::string& porta) {
  // The Email rows are deleted first, so a second call replaces the port instead of adding a
  // second PortaSMTP row; one test does exactly that, first pointing at port 1, where nothing
  // listens, and then at the running server. The login and password match the ones ServidorSmtp
  // starts its server with. The port is pasted into the SQL text as given, so callers pass plain
  // digits.
  test::ExecutaSql(banco,
                   "delete from TABZUNINI where Secao='Email';"
                   "insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
                   "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
                   "('Email','LoginServer','conta@example.com'),('Email','PortaSMTP','" +
                       porta + "'),('Email','RequerSSL','0')");
}
// SetUp loads kCadastro and logs in ADMIN, keeping the session token in `admin`. Finaliza and
// Grava post with that token. Tests that change a user's row, or need another user, call Entra
// again and overwrite `admin`, so later posts go through a session opened after the change.
class GravarVendaTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    // The catalogue has to come before the login: the users ADMIN and SEMLIB are rows of this same
    // script.
    test::ExecutaSql(inst.Banco(), kCadastro);
    // The token every helper posts unless a test passes another.
    admin = Entra("ADMIN", "123456");
  }
  // Runs SQL on the installation's database directly, outside any request.
  void Sql(const std::string& sql) { test::ExecutaSql(inst.Banco(), sql); }
  // Runs a query and returns its result as text; the tests compare these texts with expected
  // strings.
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // A cart line of `quantidade` units at `unitario` each; the list amount at the product's price.
  void Carrinho(int produto, double quantidade, double unitario, int cliente = 1) {
    // TotVenda is what the customer pays, quantity times `unitario`. Total is the list amount, the
    // product's price rounded to cents times the quantity. For example, Carrinho(10, 2, 12) stores
    // 24 against a list of 20, which the recorded line shows as an increase of 4. If the product
    // row does not exist, the select returns no row and nothing is inserted.
    Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda,Total) select " + std::to_string(cliente) +
        "," + std::to_string(produto) + "," + std::to_string(quantidade) + "," +
        std::to_string(quantidade * unitario) + ",round(PrecoVenda,2)*" + std::to_string(quantidade) +
        " from TABEST1 where Controle=" + std::to_string(produto));
  }
  // The customer field is put first. Since the first of two posted values is the one read,
  // Finaliza always sells to customer 1. The credit-limit test posts to the page directly to use
  // customer 2.
  std::string Finaliza(InstalacaoTeste::Campos campos, const std::string& token = {}) {
    campos.insert(campos.begin(), {"CONTROLECLIENTE", "1"});
    // An empty token means the ADMIN session; passing another token checks the page as a different
    // user.
    return Pagina("/FinalizarVenda", token.empty() ? admin : token, campos);
  }
  // The defaults are appended, so a field the test posts wins over them.
  // Grava({{"VENDEDORVENDA","99"}}) records salesperson 99, not 1. `cliente` picks whose cart is
  // recorded.
  std::string Grava(InstalacaoTeste::Campos campos, const std::string& cliente = "1") {
    // The defaults come last: a field posted twice reads as its first.
    campos.insert(campos.end(), {{"CONTROLECLIENTE", cliente}, {"VENDEDORVENDA", "1"}, {"LKCX2", "1"}});
    // The result is the page's HTML; callers look for the success text or a refusal in it.
    return Pagina("/GravarVenda", admin, campos);
  }
  // An "A prazo" payment of detailed instalments of these values, due 30 days apart from today.
  static InstalacaoTeste::Campos Parcelas(const std::vector<std::string>& valores, const char* pagamento = "3") {
    // PAGAMENTO defaults to "3", the "A prazo" row of TABEST7. Passing "4" gives bank collection
    // with the same detailed fields.
    InstalacaoTeste::Campos campos = {{"PAGAMENTO", pagamento},
                                      {"NUMPARCELAS", std::to_string(valores.size())},
                                      {"DIASPARCELAS", "30"}};
    // One date and one value per instalment, numbered from 1 as the page names them.
    for (std::size_t i = 0; i < valores.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      // Instalment i falls 30*(i+1) days from today. Two values give dates 30 and 60 days away,
      // all in the future, so the check against dates before today never fires.
      campos.push_back({"PARCELA" + n, Date::Today().AddDays(30 * static_cast<int>(i + 1)).ToBrazilian()});
      campos.push_back({"VALPARCELA" + n, valores[i]});
    }
    // NUMPARCELAS equals the number of values, so a mismatch in count cannot be the reason for a
    // refusal.
    return campos;
  }
  // Every table the recording writes, in one text, to see that a refusal changed nothing.
  std::string Estado() {
    // A refusal is proven to have written nothing when this text is the same before and after. It
    // joins with '/' the counts of orders, order lines, receivables, cheques and box entries, then
    // every product's stock, every box balance, the cart's row count and one bank's next slip
    // number.
    return Valor("select (select count(*) from TABEST3A)||'/'||(select count(*) from TABEST3B)||'/'||"
                 "(select count(*) from TABCR1)||'/'||(select count(*) from TABCHQ1)||'/'||(select count(*) from TABCX1)"
                 "||'/'||(select group_concat(Quantidade) from TABEST1)||'/'||"
                 "(select group_concat(Saldo) from TABCX3)||'/'||"
                 "(select count(*) from TabTARVEXVenda)||'/'||(select Inicial from TABBANCO)");
  }
  // Session token of the user the helpers post as.
  std::string admin;
};

// A local SMTP server the shop's e-mail settings point at; each message it receives is a folder.
class ServidorSmtp {
 public:
  // The mail folder `caixa_` is declared before `processo_`, so it exists when its path is passed
  // on the command line. It is also destroyed after the process object.
  explicit ServidorSmtp(const std::filesystem::path& banco)
      : processo_({test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py", caixa_.Path().string(),
                   "--usuario", "conta@example.com", "--senha", "s3nha"}) {
    // The line the server writes first is passed as the SMTP port of the shop's settings, so the
    // shop sends to this server.
    ConfiguraEmail(banco, processo_.LeLinha(15));
  }
  // One entry per message the server stored.
  std::vector<std::filesystem::path> Mensagens() const {
    std::vector<std::filesystem::path> mensagens;
    for (const auto& entrada : std::filesystem::directory_iterator(caixa_.Path())) mensagens.push_back(entrada.path());
    // Sorted, so repeated calls list the folders in the same order.
    std::sort(mensagens.begin(), mensagens.end());
    return mensagens;
  }

 private:
  // Temporary folder the server writes each received message into.
  test::TempDir caixa_;
  // The server process itself, started in the constructor's initializer list.
  test::Processo processo_;
};

// --- The payment page ---------------------------------------------------------------------------------------

TEST_F(GravarVendaTest, FirstStepAsksSalespersonAndPaymentAndShowsTheCart) {
  // One cart line of two units at the list price, so no discount check applies.
  Carrinho(10, 2, 10);
  const std::string pagina = Finaliza({});
  EXPECT_THAT(pagina, HasSubstr("Finalizando a venda"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"VENDEDORVENDA\""));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"PAGAMENTO\""));
  // The Troca method (row 7) is never offered.
  EXPECT_THAT(pagina, Not(HasSubstr(">Troca<")));
  EXPECT_THAT(pagina, HasSubstr("Nº de itens vendidos: 1"));
  // Opening the page adds to the user's activity history.
  EXPECT_THAT(Valor("select Historico from TabTARVEX"), HasSubstr(" - Finalizando venda"));
}

// For each method the page must contain some inputs and scripts and lack others. Amounts in the
// page's scripts are the cart's 20,00.
TEST_F(GravarVendaTest, SecondStepWritesTheInputsOfEachPayment) {
  Carrinho(10, 2, 10);
  struct Caso {
    const char* pagamento;
    std::vector<std::string> tem, naoTem;
  };
  // For bank collection, bank 1's fee of 2,50 is shown on one slip: 20,00 plus 2,50 gives the
  // total with fees of 22,50. PIX outside vendor mode asks for a box like cash and writes no PIX
  // code. Method 6 first asks for the kind of sale and shows no payment form.
  const Caso casos[] = {
      {"2",
       {"NAME=\"LKCX3\"", "Lançamento no controle de caixa", "return Validar(this)",
        "FocarPrimeiro(){var f=document.forms[0]"},
       {"NAME=\"NUMPARCELAS\""}},
      {"1", {"NAME=\"NUMCHEQUES\"", "criarCheques(1);", "return ValidaPag(this,20.00)"}, {"LKCX3"}},
      {"3",
       {"NAME=\"NUMPARCELAS\"", "NAME=\"DIASPARCELAS\"", "VALUE=\"Parafuso sextavado\"", "NAME=\"PPAVISTA\"",
        "criar(this.form.NUMPARCELAS.value,20.00)", "Conta para lançamento no caixa:"},
       {"NAME=\"LKBANCO\"", "LKCX3", "Tarifa bancária"}},
      {"4",
       {"NAME=\"NUMPARCELAS\"", "Tarifa bancária por boleto:", "<SPAN ID=\"TARIFA\">R$ 2,50</SPAN>",
        "Valor total com as tarifas:", "<SPAN ID=\"TOTALTARIFAS\">R$ 22,50</SPAN>"},
       {"LKCX3"}},
      {"5", {"NAME=\"NumCartao\"", "NAME=\"CodSeg\"", "NAME=\"NomeImp\""}, {"LKCX3"}},
      {"8", {"NAME=\"LKCX3\""}, {"textopix"}},
      {"6", {"Selecione o tipo de venda:", "name=\"LKRECEB\" value=\"6\"", "A prazo (lançamento no contas a receber)"},
       {"GVENDA"}},
  };
  // SCOPED_TRACE tags each failure with the method it came from.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pagamento);
    const std::string pagina = Finaliza({{"PAGAMENTO", c.pagamento}, {"VENDEDORVENDA", "1"}});
    for (const auto& t : c.tem) EXPECT_THAT(pagina, HasSubstr(t));
    for (const auto& t : c.naoTem) EXPECT_THAT(pagina, Not(HasSubstr(t)));
    // No method's page may fail inside the program.
    EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro")));
  }
  // With the only bank charging nothing, the fee rows disappear altogether.
  Sql("update TABBANCO set Taxa=0");  // no bank charges a fee: nothing to show
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "4"}}), Not(HasSubstr("Tarifa bancária")));
}

// The card's number, validity and security code are offered by no browser's memory, and the page empties them
// whenever it is shown again (the way back from a declined card); the other fields stay.
TEST_F(GravarVendaTest, CardFieldsAreNotKeptByTheBrowser) {
  // A regex finds each card input's tag. The test then checks that autocomplete="off" is on every
  // one but the printed name.
  Carrinho(10, 2, 10);
  const std::string pagina = Finaliza({{"PAGAMENTO", "5"}, {"VENDEDORVENDA", "1"}});
  // The loop variable is a std::string, so the concatenation with the regex text builds a string.
  for (const std::string campo : {"NumCartao", "Validade", "CodSeg", "NomeImp"}) {
    std::smatch entrada;
    ASSERT_TRUE(std::regex_search(pagina, entrada, std::regex("<INPUT[^>]*NAME=\"" + campo + "\"[^>]*>"))) << campo;
    // The expected flag is true for the three secret fields and false for NomeImp.
    EXPECT_EQ(entrada.str().find(" autocomplete=\"off\"") != std::string::npos, campo != "NomeImp") << entrada.str();
  }
  // The pageshow handler runs again when the browser goes back to the page. It clears only the
  // number, the validity and the code.
  EXPECT_THAT(pagina, HasSubstr("window.addEventListener(\"pageshow\",function(){var f=document.GVENDA;"
                                "f.NumCartao.value=\"\";f.Validade.value=\"\";f.CodSeg.value=\"\";});"));
}

// The empty-cart refusal comes first, before any cart row exists.
TEST_F(GravarVendaTest, SecondStepRefusesAnEmptyCartAndADiscountOverTheMaximum) {
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "2"}}), HasSubstr("Não existem produtos para esta venda."));
  // 3 units at 8,50 make 25,50 against a list of 30,00. That is 15% off, over ADMIN's maximum of
  // 10%, and the message shows the percentage.
  Carrinho(10, 3, 8.5);  // 15% off the list
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "2"}}),
              HasSubstr("ERRO: O desconto máximo permitido foi ultrapassado (15,00%)."));
  // A user without a maximum is not checked, nor is a product without list price.
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "2"}}, Entra("SEMLIB", "semlib")), HasSubstr("NAME=\"LKCX3\""));
  // The cart row still holds its list amount of 30,00. What lets the sale through is the product's
  // price of zero.
  Sql("update TABEST1 set PrecoVenda=0");
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "2"}}), HasSubstr("NAME=\"LKCX3\""));
}

// Customer 2 has a limit of 50,00. The cheque of 30,00 plus this cart's 30,00 make 60,00, over the
// limit.
TEST_F(GravarVendaTest, CreditLimitStopsCreditSalesOfUsersWithoutTheRight) {
  Carrinho(10, 3, 10, 2);  // 30,00 + 30,00 used > 50,00
  const std::string semlib = Entra("SEMLIB", "semlib");
  // The page is posted directly so that CONTROLECLIENTE is 2; Finaliza would put customer 1 first.
  auto pagina = [&](const char* pagamento, const std::string& token) {
    return Pagina("/FinalizarVenda", token, {{"CONTROLECLIENTE", "2"}, {"PAGAMENTO", pagamento}});
  };
  // SEMLIB has LkVend 0: the cheque sale is refused with the remaining credit and no form.
  const std::string recusa = pagina("1", semlib);
  EXPECT_THAT(recusa, HasSubstr("LIMITE DE CRÉDITO ESGOTADO!"));
  EXPECT_THAT(recusa, HasSubstr("Crédito que o cliente ainda pode usar:"));
  EXPECT_THAT(recusa, Not(HasSubstr("GVENDA")));
  // Cash and card are not credit, so the limit does not stop them.
  for (const char* vista : {"2", "5"}) EXPECT_THAT(pagina(vista, semlib), HasSubstr("GVENDA")) << vista;
  // ADMIN has LkVend 1: the form is shown, with the limit and a warning that it is used up.
  const std::string liberado = pagina("1", admin);
  EXPECT_THAT(liberado, HasSubstr("GVENDA"));
  EXPECT_THAT(liberado, HasSubstr("Limite de crédito deste cliente:"));
  EXPECT_THAT(liberado, HasSubstr("O limite de crédito deste cliente está esgotado!"));
}

// Product 12's name has 31 characters, one more than the history field holds. The field therefore
// keeps its default "Vendas".
TEST_F(GravarVendaTest, HistoryTextIsTheOnlyProductUpToThirtyCharacters) {
  Carrinho(12, 1, 3);
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "3"}}), HasSubstr("NAME=\"ORIGEM\" SIZE=\"30\" MAXLENGTH=\"30\" VALUE=\"Vendas\""));
}

// Methods 1 to 5 must each give a whole page whose focusing script addresses the first form.
TEST_F(GravarVendaTest, PaymentFormOfEveryMethodIsWholeAndFocused) {
  Carrinho(10, 2, 10);
  for (const char* pagamento : {"1", "2", "3", "4", "5"}) {
    const std::string pagina = Finaliza({{"PAGAMENTO", pagamento}});
    EXPECT_THAT(pagina, Not(HasSubstr("Ocorreu um erro na execução do programa."))) << pagamento;
    EXPECT_THAT(pagina, HasSubstr("var f=document.forms[0];")) << pagamento;  // GVENDA, the page's first form
  }
}

// Node is needed to parse the scripts, so the test is skipped without it.
TEST_F(GravarVendaTest, PaymentPageScriptsParse) {
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed";
  Carrinho(10, 2, 10);
  // The scripts of all five pages are gathered and checked in one call.
  std::vector<test::ScriptPagina> scripts;
  for (const char* pagamento : {"1", "2", "3", "4", "5"}) {
    const auto daPagina = test::ScriptsDaPagina(Finaliza({{"PAGAMENTO", pagamento}}));
    scripts.insert(scripts.end(), daPagina.begin(), daPagina.end());
  }
  // No script of any page may have a syntax error.
  EXPECT_THAT(test::ErrosSintaxe(scripts), IsEmpty());
}

// The page's scripts count amounts in whole cents: the instalments it fills add up to the total, its check lets
// through a difference of exactly 0,10 and no more, and the figures it shows are those the sale records: the
// cash value with the freight, each detailed instalment with its share of the freight and the fee of the bank
// chosen (the last one taking the goods' difference), the fee and the total with the fees.
TEST_F(GravarVendaTest, PaymentPageScriptsSplitAndCheckToTheCent) {
  // The scripts run under node against a minimal fake document, so node must be present.
  if (!test::NodeDisponivel()) GTEST_SKIP() << "node is not installed";
  // Bank 2 charges 3,50 and bank 3 nothing. Together with bank 1's 2,50, the bank choice changes
  // the fee shown.
  Sql("insert into TABBANCO(Controle,Banco,Inicial,Taxa,Inativo) values(2,'Banco Dois','',3.5,0),(3,'Sem Tarifa','',0,0)");
  // A single line of 228,30 does not divide evenly into 7 or 3, so the cents of the split and of
  // the sum are tested.
  Carrinho(10, 1, 228.30);
  std::string codigo;
  // Only the scripts holding the scale constant, the sum check or the figures routine are kept.
  for (const auto& script : test::ScriptsDaPagina(Finaliza({{"PAGAMENTO", "4"}})))
    for (const char* funcao : {"var EscalaValor", "function ValidaPag", "function MostraFiguras"})
      if (test::Contem(script.codigo, funcao)) {
        // The break after adding a script stops it being added twice when it holds more than one
        // of the three markers.
        codigo += script.codigo + "\n";
        break;
      }
  // The fakes record alert() messages instead of showing them. Campo builds an input; Saida builds
  // an output element whose closest() returns its row, so hiding a row can be read back as
  // style.display. getElementById looks up `saidas`.
  const std::string navegador =
      "var alertas=[];function alert(m){alertas.push(m);}"
      "function Campo(n,v){return {name:n,value:v,tagName:'INPUT',focus:function(){}};}"
      "function Saida(){var s={innerHTML:'',linha:{style:{}}};s.closest=function(){return s.linha;};return s;}"
      "var saidas={};var document={getElementById:function(id){return saidas[id];}};\n";
  // Figuras(bank, count, freight, instalments typed): what the page shows.
  const std::string teste =
      "Validar=function(){return true;};"
      "function Soma(a,b,total){alertas=[];return ValidaPag({elements:[Campo('VALPARCELA1',a),Campo('VALPARCELA2',b)]},"
      "total)+' '+alertas.join(';');}"
      "function Figuras(banco,n,frete,parcelas){saidas={TARIFA:Saida(),TOTALTARIFAS:Saida(),VALORCAIXA:Saida()};"
      "var f={LKBANCO:{value:banco},NUMPARCELAS:{value:n},elements:{FRETE:Campo('FRETE',frete)}};"
      "parcelas.forEach(function(v,i){f.elements['VALPARCELA'+(i+1)]=Campo('VALPARCELA'+(i+1),v);"
      "saidas['PARCELA'+(i+1)+'TOTAL']=Saida();});"
      "document.GVENDA=f;MostraFiguras();return [saidas.VALORCAIXA.innerHTML,saidas.TARIFA.innerHTML,"
      "saidas.TOTALTARIFAS.innerHTML,saidas.TARIFA.linha.style.display||'shown'].concat("
      "parcelas.map(function(v,i){return saidas['PARCELA'+(i+1)+'TOTAL'].innerHTML;})).join(' ');}"
      "function Reparte(total,n){return ReparteUnidades(Math.round(total*EscalaValor),n)"
      ".map(function(u){return FormataValor(u/EscalaValor);}).join(' ');}"
      "console.log([Reparte(228.30,7),Reparte(100,3),FormataValor(76.1),Soma('10,05','10,05',20),"
      "Soma('10,06','10,05',20),Soma('32,61','195,66',228.30),Figuras('2','7','3,00',[]),Figuras('1','1','',[]),"
      "Figuras('3','2','',[]),Figuras('2','3','10,00',['80,00','80,00','68,30']),"
      "Figuras('1','3','1,00',['76,10','76,10','76,05'])].join('\\n'));";
  // 228,30/7 gives six shares of 32,61 and a last of 32,64. 100/3 gives 33,33, 33,33 and 33,34.
  // 10,05+10,05 is 0,10 over 20,00 and passes, while 20,11 is refused with its alert. For bank 2
  // with 3,00 of freight, the cash value is 231,30 and the total with seven fees of 3,50 is
  // 255,80. With 10,00 of freight over three instalments the shares are 3,33, 3,33 and 3,34, plus
  // the fee of 3,50 each: 80,00 becomes 86,83 and 68,30 becomes 75,14. Bank 3's zero fee hides its
  // row.
  EXPECT_EQ(test::ExecutaNode(navegador + codigo + teste),
            "32,61 32,61 32,61 32,61 32,61 32,61 32,64\n"
            "33,33 33,33 33,34\n"
            "76,10\n"
            "true \n"
            "false A soma das parcelas (20,11) está diferente do valor total (20,00).\n"
            "true \n"
            "R$ 231,30 R$ 3,50 R$ 255,80 shown\n"
            "R$ 228,30 R$ 2,50 R$ 230,80 shown\n"
            "R$ 228,30 R$ 0,00 R$ 228,30 none\n"
            "R$ 238,30 R$ 3,50 R$ 248,80 shown R$ 86,83 R$ 86,83 R$ 75,14\n"
            "R$ 229,30 R$ 2,50 R$ 236,80 shown R$ 78,93 R$ 78,93 R$ 78,94\n");
}

// --- Recording --------------------------------------------------------------------------------------------

// A sale to a debtor is recorded only once a supervisor's password authorised it in this session: the customer
// key of the later pages is a posted field.
TEST_F(GravarVendaTest, DebtorSaleNeedsTheAuthorisationOfTheSession) {
  // The customer owes 100,00 due a month ago, which makes them a debtor.
  Sql("insert into TABCR1(LkCliente,Valor,Vencimento) values(1,100,date('now','localtime','-30 days'));");
  Carrinho(10, 1, 10);
  // The refusal is compared against the state taken after the cart is filled.
  const std::string antes = Estado();
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}),
              HasSubstr("Este cliente possui débitos em aberto: a venda precisa ser autorizada"));
  EXPECT_EQ(Estado(), antes);
  // The supervisor's password here is ADMIN's. The posted customer key is what the authorisation
  // is checked against, per the comment above.
  Pagina("/ProdutosVendidos", admin, {{"CONTROLECLIENTE", "1"}, {"ACAO", "CONFEREDEVEDOR"}, {"SAVCD", "123456"}});
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}), HasSubstr("Venda finalizada"));
}

// Two units at 12,00 against a list of 10,00, and one unit of product 11 at 2,00 against its list
// of 2,50.
TEST_F(GravarVendaTest, CashSaleRecordsOrderLinesStockSplitAndCashEntry) {
  Carrinho(10, 2, 12);  // 24,00 over a list of 20,00
  Carrinho(11, 1, 2);
  // The observation has spaces at both ends; the recorded one has none.
  const std::string pagina = Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}, {"OBS", " Entregar cedo "}});
  EXPECT_THAT(pagina, HasSubstr("Venda finalizada"));
  // The customer's name is HTML-escaped on the page.
  EXPECT_THAT(pagina, HasSubstr("Nome do cliente: Ana &lt;Clara&gt; Souza"));
  EXPECT_THAT(pagina, HasSubstr("Nº do pedido: 1"));
  EXPECT_THAT(pagina, HasSubstr("name=\"ORIGEM\" value=\"CVENDA\""));
  // Freight is null when none was posted, shown as "-". The commission of 5 comes from salesperson
  // 1's row. The observation gets a fixed note and the client's IP appended after blank lines.
  EXPECT_EQ(Valor("select Pedido||'/'||Venda||'/'||CGI||'/'||LkTipo||'/'||LkReceb||'/'||LkUser||'/'||LkVendedor||'/'||"
                  "ComissaoVend||'/'||coalesce(ValorFrete,'-')||'/'||OBS from TABEST3A where Controle=1"),
            "1/1/1/2/2/1/1/5.0/-/Entregar cedo\r\n\r\nVenda efetuada pela Internet.\r\nIP 127.0.0.1");
  // Product 10: paid 24 on a list of 20, profit 24 − 2×4 = 16, increase 4. Product 11: paid 2 on a
  // list of 2,50, profit 2 − 1 = 1, increase 0. A discount is not stored as a negative increase.
  EXPECT_EQ(Valor("select group_concat(LkProduto||':'||Quantidade||':'||TotVenda||':'||Total||':'||Lucro||':'||Acrescimo,"
                  " ' ') from (select * from TABEST3B where LkEst3a=1 order by LkProduto)"),
            "10:2.0:24:20:16:4 11:1.0:2:2.5:1:0");
  // Stock drops by what was sold: 100 → 98 and 1 → 0. Product 12, not in the cart, keeps 50.
  EXPECT_EQ(Valor("select group_concat(Quantidade) from (select Quantidade from TABEST1 order by Controle)"),
            "98.0,0.0,50.0");
  // One payment row with the cash method and the whole 26,00 (24 + 2).
  EXPECT_EQ(Valor("select LkEst7||'/'||Valor from TABEST3R where LkEst3a=1"), "2/26");
  EXPECT_EQ(Valor("select Historico||'/'||Valor||'/'||Operacao||'/'||LkConta||'/'||LkCaixa||'/'||LkUser from TABCX1 "
                  "where LkEst3a=1"),
            "Vendas/26/C/1/1/1");
  // Box 1 started at 100, so its balance becomes 100 + 26.
  EXPECT_EQ(Valor("select Saldo from TABCX3"), "126");
  // Recording empties this customer's cart.
  EXPECT_EQ(Valor("select count(*) from TabTARVEXVenda"), "0");
  EXPECT_THAT(Valor("select Historico from TabTARVEX"), HasSubstr(" - Finalizou pedido 1 - Cliente 000001"));

  // The same cart posted again finds nothing to record.
  const std::string estado = Estado();
  // A second post of the same cart finds it empty. It is refused and writes nothing.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}), HasSubstr("Não existem produtos para gravar esta venda."));
  EXPECT_EQ(Estado(), estado);
}

// Neither post sends a usable box: the first has no LKCX3, the second has 0.
TEST_F(GravarVendaTest, CashWithoutBoxAndUnknownSalesperson) {
  Carrinho(10, 1, 10);
  // Salesperson 99 wins over Grava's default of 1 because it is posted first. It names no row.
  Grava({{"PAGAMENTO", "2"}, {"VENDEDORVENDA", "99"}});
  Carrinho(10, 1, 10);
  // "abc" is not a number at all.
  Grava({{"PAGAMENTO", "2"}, {"LKCX3", "0"}, {"VENDEDORVENDA", "abc"}});
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  EXPECT_EQ(Valor("select Saldo from TABCX3"), "100");
  // Both sales are still recorded, with no salesperson.
  EXPECT_EQ(Valor("select count(*) from TABEST3A where LkVendedor is null"), "2");
  std::string erros;
  // The two cases write different messages to the program's error file.
  for (const auto& linha : platform::ReadLines(inst.Programa() / "erros_tarvex.txt")) erros += linha + "\n";
  EXPECT_THAT(erros, HasSubstr("Vendedor 99 não localizado em TabVend.Controle na gravação da venda."));
  EXPECT_THAT(erros, HasSubstr("Vendedor da venda \"abc\" inválido"));
}

// PIX outside vendor mode is money received at once: its entry goes to the chosen box as a cash sale's, while the
// order keeps the PIX method and the output type of the other payments.
TEST_F(GravarVendaTest, PixSaleEntersTheChosenBox) {
  // PIX outside vendor mode, with box 1 chosen.
  Carrinho(10, 2, 10);
  EXPECT_THAT(Grava({{"PAGAMENTO", "8"}, {"LKCX3", "1"}}), HasSubstr("Venda finalizada"));
  // The order's output type is 3, not the cash sale's 2, while its method is PIX (8).
  EXPECT_EQ(Valor("select LkTipo||'/'||LkReceb from TABEST3A"), "3/8");
  EXPECT_EQ(Valor("select LkEst7||'/'||Valor from TABEST3R"), "8/20");
  EXPECT_EQ(Valor("select Historico||'/'||Valor||'/'||Operacao||'/'||LkConta||'/'||LkCaixa||'/'||LkEst3a from TABCX1"),
            "Vendas/20/C/1/1/1");
  // The balance moves like a cash sale: 100 + 20.
  EXPECT_EQ(Valor("select Saldo from TABCX3"), "120");
  // No deposit row outside vendor mode; compare the vendor PIX test, which writes one and no box
  // entry.
  EXPECT_EQ(Valor("select count(*) from tabdepositos"), "0");
}

// Medium 3 is a new row of the media table.
TEST_F(GravarVendaTest, OrderKeepsTheChosenMethodAndTheMediumWhenItsColumnExists) {
  Sql("insert into TABCLIM(Controle,Midia) values(3,'Rádio')");
  Carrinho(10, 1, 10);
  // PAGAMENTO 2 drives the cash flow, while LKRECEB 6 becomes the method kept on the order and on
  // its payment row.
  Grava({{"PAGAMENTO", "2"}, {"LKRECEB", "6"}, {"LKCLIM", "3"}});
  EXPECT_EQ(Valor("select LkTipo||'/'||LkReceb||'/'||LkCliM from TABEST3A"), "2/6/3");
  EXPECT_EQ(Valor("select LkEst7 from TABEST3R"), "6");
  // The column is indexed, and SQLite cannot drop an indexed column, so the index goes first.
  Sql("drop index IX_TABEST3A_LkCliM_Data");
  test::ApagaColuna(inst.Banco(), "TABEST3A", "LkCliM");
  Carrinho(10, 1, 10);
  // With no medium column, a posted medium is ignored and the sale is still recorded.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"LKCLIM", "3"}}), HasSubstr("Venda finalizada"));
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "2");
}

// Box 2 is inactive, account 2 a debit account.
TEST_F(GravarVendaTest, RefusalsWriteNothing) {
  // Box 2 and account 2 exist, so a refusal of them tests their state and not their absence.
  Sql("insert into TABCX3(Controle,Descricao,Saldo,Inativo) values(2,'Fechado',50,1);"
      "insert into TABCX2(Controle,Descricao,Operacao) values(2,'Despesas','D')");
  Carrinho(10, 2, 10);
  // Yesterday, for the due date that must not be in the past.
  const std::string ontem = Date::Today().AddDays(-1).ToBrazilian();
  struct Caso {
    InstalacaoTeste::Campos campos;
    const char* mensagem;
  };
  // The method must be a number that fits and names an offered row: 32768 and 2147483650 overflow,
  // and negatives name none. LKCX3 "1x" is not a whole number, 999 is absent and 2 is inactive,
  // for cash and PIX alike. Instalment counts must be plain decimal from 1 to 99. An instalment or
  // cheque of 0,001 rounds to nothing at two decimals. The "Naõ" spelling and the double space
  // after "cheques" are in the program's messages.
  const Caso casos[] = {
      {{{"PAGAMENTO", ""}}, "Naõ foi informada a forma de pagamento."},
      {{{"PAGAMENTO", "0"}}, "Naõ foi informada a forma de pagamento."},
      // Only a method the payment page offers: a row of TABEST7 other than Troca (7), the order's too.
      {{{"PAGAMENTO", "x"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "99"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "32768"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "-1"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "-2"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "7"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "2147483650"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "2"}, {"LKRECEB", "99"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "2"}, {"LKRECEB", "2147483648"}}, vendas::kMetodoInvalido},
      {{{"PAGAMENTO", "2"}, {"LKCLIM", "99"}}, "A mídia informada é inválida."},
      {{{"PAGAMENTO", "2"}, {"LKCLIM", "-2147483649"}}, "A mídia informada é inválida."},
      {{{"PAGAMENTO", "2"}, {"FRETE", "abc"}}, "O valor do frete está incorreto!"},
      {{{"PAGAMENTO", "2"}, {"FRETE", "-1"}}, "O valor do frete está incorreto!"},
      {{{"PAGAMENTO", "2"}, {"LKCX3", "1x"}}, "O caixa informado é inválido!"},
      {{{"PAGAMENTO", "2"}, {"LKCX3", "999"}}, "O caixa informado é inválido!"},
      {{{"PAGAMENTO", "2"}, {"LKCX3", "2"}}, "O caixa informado é inválido!"},
      {{{"PAGAMENTO", "8"}, {"LKCX3", "2"}}, "O caixa informado é inválido!"},
      {{{"PAGAMENTO", "2"}, {"LKCX3", "1"}, {"LKCX2", "2"}}, "A conta informada é inválida!"},
      {{{"PAGAMENTO", "8"}, {"LKCX3", "1"}, {"LKCX2", "9"}}, "A conta informada é inválida!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "0"}, {"DIASPARCELAS", "30"}}, "Nº de parcelas inválido!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "100"}, {"DIASPARCELAS", "30"}}, "Nº de parcelas inválido!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "0x10"}, {"DIASPARCELAS", "30"}}, "Nº de parcelas inválido!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "$10"}, {"DIASPARCELAS", "30"}}, "Nº de parcelas inválido!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", ""}},
       "O nº de dias entre as parcelas deve ser maior que zero."},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "30"}, {"PARCELA1", ontem}, {"VALPARCELA1", "20"}},
       "A parcela 1 está com o vencimento anterior a data de hoje."},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "30"}, {"PARCELA1", "99/99"}, {"VALPARCELA1", "20"}},
       "A data de vencimento da parcela 1 é inválida."},
      {{{"PAGAMENTO", "1"}, {"NUMCHEQUES", "a"}}, "Nº de cheques inválido!"},
      {{{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "x"}, {"DEPOSITAR1", "01012030"}},
       "O valor do cheque 1 é inválido."},
      // Instalments and cheques: each an amount above zero, together the sale within the page's 0,10.
      {Parcelas({"1,00", "1,00"}), "A soma das parcelas (2,00) está diferente do valor total (20,00)."},
      {Parcelas({"20,11"}), "A soma das parcelas (20,11) está diferente do valor total (20,00)."},
      {Parcelas({"-10,00", "30,00"}), "O valor da parcela 1 é inválido."},
      {Parcelas({"20,00", "0,001"}), "O valor da parcela 2 é inválido."},
      {Parcelas({"20,00", ""}), "O valor da parcela 2 é inválido."},
      {Parcelas({"20,05", "0,05"}), "O valor da parcela 2 é inválido."},  // 0,10 over: the last one left at -0,05
      {{{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "0"}, {"DEPOSITAR1", "01012030"}},
       "O valor do cheque 1 é inválido."},
      {{{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "19,89"}, {"DEPOSITAR1", "01012030"}},
       "A soma dos cheques  (19,89) está diferente do valor total (20,00)."},
      {{{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "20,00"}, {"DEPOSITAR1", "01012030"}, {"FRETE", "5"}},
       "A soma dos cheques  (20,00) está diferente do valor total (25,00)."},
  };
  // Every case must leave this same state.
  const std::string estado = Estado();
  for (const Caso& c : casos) {
    // The trace joins the expected message and the first field's value, since several cases share
    // a message.
    SCOPED_TRACE(c.mensagem + (" " + c.campos.front().second));
    // Each case is recorded against the same cart, which stays because nothing is recorded.
    EXPECT_THAT(Grava(c.campos), HasSubstr(c.mensagem));
    EXPECT_EQ(Estado(), estado);
  }
  // The payment page refuses a method it does not offer too.
  for (const char* forjado : {"99", "-1", "7"})
    EXPECT_THAT(Finaliza({{"PAGAMENTO", forjado}}), HasSubstr(vendas::kMetodoInvalido)) << forjado;
}

// Every date the sale stores is one a database column holds: the days between instalments are at most a year, and
// a typed due or deposit date outside 01/01/1753..31/12/9999 is refused before anything is written.
TEST_F(GravarVendaTest, DatesOutsideWhatTheDatabaseHoldsWriteNothing) {
  // Two units at 10,00, the total the cheque and instalment values must match.
  Carrinho(10, 2, 10);
  // One cheque of the full 20,00, so only its date can be refused.
  auto cheque = [](const char* data) -> InstalacaoTeste::Campos {
    return {{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "20,00"}, {"DEPOSITAR1", data}};
  };
  // One instalment of the full 20, so only its due date can be refused.
  auto parcela = [](const char* data) -> InstalacaoTeste::Campos {
    return {{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "30"}, {"PARCELA1", data}, {"VALPARCELA1", "20"}};
  };
  // Both plain and bank instalments cap the days between them at 366. The cheque's date is refused
  // below 01/01/1753 and from year 10000 on; a five-digit year is refused for a due date too.
  const std::pair<InstalacaoTeste::Campos, const char*> casos[] = {
      {{{"PAGAMENTO", "4"}, {"NUMPARCELAS", "3"}, {"DIASPARCELAS", "999999"}},
       "O nº de dias entre as parcelas deve ser no máximo 366."},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "99"}, {"DIASPARCELAS", "367"}},
       "O nº de dias entre as parcelas deve ser no máximo 366."},
      {cheque("01/01/0001"), "A data para depósito do cheque 1 é inválida."},
      {cheque("31/12/1752"), "A data para depósito do cheque 1 é inválida."},
      {cheque("01/01/10000"), "A data para depósito do cheque 1 é inválida."},
      {parcela("01/01/10000"), "A data de vencimento da parcela 1 é inválida."},
  };
  // Each case must leave the state as it was.
  const std::string estado = Estado();
  for (const auto& [campos, mensagem] : casos) {
    SCOPED_TRACE(mensagem);
    EXPECT_THAT(Grava(campos), HasSubstr(mensagem));
    EXPECT_EQ(Estado(), estado);
  }
  // The longest the page allows, 99 instalments a year apart, ends within a century.
  EXPECT_THAT(Grava({{"PAGAMENTO", "3"}, {"NUMPARCELAS", "99"}, {"DIASPARCELAS", "366"}}), HasSubstr("Venda finalizada"));
  EXPECT_EQ(Valor("select count(*) from TABCR1"), "99");
  // The ISO dates compare as text, so the latest due date is checked to fall before the first of
  // January 101 years ahead.
  EXPECT_LT(Valor("select max(Vencimento) from TABCR1"), (Date{Date::Today().year + 101, 1, 1}.ToIso()));
}

// A fixed-price customer's price (20% below list) is its own: only a discount below it counts against the
// user's maximum of 10%, on the payment page and at recording.
TEST_F(GravarVendaTest, FixedPriceCustomersDiscountCountsFromTheirPrice) {
  // Customers of type 5 pay 20% below list: the 10,00 product costs them 8,00.
  inst.EscreveIniTarvex(InstalacaoTeste::IniTarvexPadrao() + "[Vendas]\r\nTipoCliDVA=5\r\nPercDVA=20\r\n");
  // VENDE is a level-2 user whose maximum discount is 10%.
  Sql("update TABCLI set LkTipo=5 where Controle=1;"
      "insert into TABUSER(Controle,Nome,Senha,Nivel,MnPv,descMax) values(3,'VENDE','vende1',2,1,10)");
  // The helpers now post as VENDE.
  admin = Entra("VENDE", "vende1");
  struct Caso {
    double unitario;
    const char* recusa;  // none: sold
  };
  // 8,00 is their own price. 7,20 is exactly 10% below it and passes. 7,00 is 1 − 7/8 = 12,50%
  // below it and is refused.
  const Caso casos[] = {
      {8, nullptr}, {7.2, nullptr}, {7, "ERRO: O desconto máximo permitido foi ultrapassado (12,50%)."}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.unitario);
    // Each case starts from an empty cart, whether or not the previous one was sold.
    Sql("delete from TabTARVEXVenda");
    Carrinho(10, 2, c.unitario);
    const std::string estado = Estado();
    // Both are posted in order, the page first and then the recording; each refusal appears on
    // both.
    const std::string pagina = Finaliza({{"PAGAMENTO", "2"}}), gravacao = Grava({{"PAGAMENTO", "2"}});
    if (c.recusa) {
      EXPECT_THAT(pagina, HasSubstr(c.recusa));
      EXPECT_THAT(gravacao, HasSubstr(c.recusa));
      // A refused recording writes nothing.
      EXPECT_EQ(Estado(), estado);
    } else {
      EXPECT_THAT(pagina, HasSubstr("NAME=\"GVENDA\""));
      EXPECT_THAT(gravacao, HasSubstr("Venda finalizada"));
    }
  }
}

// A cart line whose product no longer exists is left out of the sale and goes with the cart; another customer's
// such line stays.
TEST_F(GravarVendaTest, ALineWithoutProductIsLeftOutAndGoesWithTheCart) {
  // Customer 1's valid line.
  Carrinho(10, 2, 10);
  // Product 99 does not exist. The line is given to customer 1, whose cart is recorded, and to
  // customer 2, whose cart is not.
  Sql("insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda,Total) values(1,99,1,5,5),(2,99,1,5,5)");
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}), HasSubstr("Venda finalizada"));
  // Only product 10's line is recorded, for 20.
  EXPECT_EQ(Valor("select group_concat(LkProduto||':'||TotVenda) from TABEST3B"), "10:20");
  // The box takes the valid line's 20 and not the 5 of the orphan line.
  EXPECT_EQ(Valor("select Valor from TABCX1"), "20");
  // Customer 1's orphan line went with the cart; customer 2's remains.
  EXPECT_EQ(Valor("select group_concat(LkCliente) from TabTARVEXVenda"), "2");
}

// Goods of 10,00 against a freight of 10,00.
TEST_F(GravarVendaTest, FreightEqualToTheGoodsIsRefusedOnlyWithTheRight) {
  Carrinho(10, 1, 10);
  const std::string estado = Estado();
  // The login is repeated after each change of the user's row, so the token used is from a session
  // opened after it.
  Sql("update TABUSER set NPFVM=1");
  admin = Entra("ADMIN", "123456");
  // With NPFVM set, freight equal to the goods is refused.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"FRETE", "10,00"}}),
              HasSubstr("O valor do frete não pode ser maior ou igual ao valor total da venda."));
  EXPECT_EQ(Estado(), estado);
  Sql("update TABUSER set NPFVM=0");
  admin = Entra("ADMIN", "123456");
  // Without the right, the same freight is recorded.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"FRETE", "10,00"}, {"LKCX3", "1"}}), HasSubstr("Venda finalizada"));
  // The order keeps the freight of 10.
  EXPECT_EQ(Valor("select ValorFrete from TABEST3A"), "10");
  // The payment row holds the goods' 10.
  EXPECT_EQ(Valor("select Valor from TABEST3R"), "10");
  // The box entry takes goods plus freight, 20.
  EXPECT_EQ(Valor("select Valor from TABCX1"), "20");
}

TEST_F(GravarVendaTest, NegativeStockIsRefusedUnlessAuthorised) {
  // PedAutorizaNeg makes stock going below zero need an authorisation.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Estoque','PedAutorizaNeg','1')");
  // Product 11 has one unit; the cart asks for two.
  Carrinho(11, 2, 2.5);
  const std::string estado = Estado();
  // The page lists the product that would go negative, and nothing is written.
  const std::string pagina = Grava({{"PAGAMENTO", "2"}});
  EXPECT_THAT(pagina, HasSubstr("ATENÇÃO: Os seguintes produtos estão ou ficarão com o estoque negativo:"));
  EXPECT_THAT(pagina, HasSubstr("Porca"));
  EXPECT_EQ(Estado(), estado);
  // Avpen on the cart line is the authorisation this recording honours.
  Sql("update TabTARVEXVenda set Avpen=1");
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}}), HasSubstr("Venda finalizada"));
  // One unit in stock minus two sold leaves −1.
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=11"), "-1.0");
}

TEST_F(GravarVendaTest, APrazoSplitsTheTotalIntoWalletInstalments) {
  // 10 units at 10,00, a total of 100,00, over three plain instalments.
  Carrinho(10, 10, 10);
  // ORIGEM posted empty falls back to "Vendas".
  Grava({{"PAGAMENTO", "3"}, {"NUMPARCELAS", "3"}, {"DIASPARCELAS", "30"}, {"ORIGEM", ""}});
  // The expected due dates come from the same routine the sale uses, because due dates that land
  // on a weekend move.
  const std::vector<Date> datas = vendas::Vencimentos(Date::Today(), 3, 30);
  std::string esperado;
  // 100/3 gives 33,33 twice and 33,34 on the last. Parcela reads as instalment/count. Every wallet
  // receivable has document number 1, the wallet as collection type and the shop's name as place.
  for (int i = 0; i < 3; ++i)
    esperado += (i ? " " : "") + std::string(i < 2 ? "33.33" : "33.34") + ":0" + std::to_string(i + 1) +
                "/03:1:Carteira:Vendas:" + datas[i].ToIso() + ":Loja Teste";
  EXPECT_EQ(Valor("select group_concat(Valor||':'||Parcela||':'||NumDoc||':'||TipoCobra||':'||Origem||':'||Vencimento"
                  "||':'||Local, ' ') from (select * from TABCR1 order by Controle)"),
            esperado);
  // All three rows belong to order 1 and customer 1. Their debt equals their value, and no bank is
  // set.
  EXPECT_EQ(Valor("select count(*) from TABCR1 where LkEst3a=1 and LkCliente=1 and TagCliente=1 and CGI=1 and "
                  "Divida=Valor and LkBanco is null"),
            "3");
  // Output type 3, method A prazo.
  EXPECT_EQ(Valor("select LkTipo||'/'||LkReceb from TABEST3A"), "3/3");
}

TEST_F(GravarVendaTest, DetailedInstalmentsAddTheFreightShare) {
  Carrinho(10, 2, 10);
  // The due dates typed are 10 and 40 days from today.
  const std::string d1 = Date::Today().AddDays(10).ToBrazilian(), d2 = Date::Today().AddDays(40).ToBrazilian();
  // Freight of 3,00 over two instalments is 1,50 each: 12,00 → 13,50 and 8,00 → 9,50.
  Grava({{"PAGAMENTO", "3"}, {"NUMPARCELAS", "2"}, {"DIASPARCELAS", "30"}, {"FRETE", "3,00"}, {"PARCELA1", d1},
         {"VALPARCELA1", "12,00"}, {"PARCELA2", d2}, {"VALPARCELA2", "8,00"}});
  EXPECT_EQ(Valor("select group_concat(Valor||':'||Vencimento, ' ') from (select * from TABCR1 order by Controle)"),
            "13.5:" + Date::Today().AddDays(10).ToIso() + " 9.5:" + Date::Today().AddDays(40).ToIso());
}

// The receivables add up to goods, freight and the bank's fee of each instalment, to the cent: the instalments at
// two decimals, the split's remainder and the difference the page lets through on the last one.
TEST_F(GravarVendaTest, ReceivablesAddUpToTheSaleToTheCent) {
  // Seven instalments of 32,61 add up to 228,27, 0,03 short of 228,30 and within the 0,10 the page
  // allows.
  const std::vector<std::string> filled(7, "32,61");  // what the page filled: 228,27
  struct Caso {
    const char* nome;
    double mercadorias;
    InstalacaoTeste::Campos campos;
    // Case 2, with 3,00 of freight: shares of 0,43 and a last of 0,42. The last also takes the
    // goods' 0,03: 32,61 + 0,03 + 0,42 = 33,06. Case 5: 103,00/3 plus a fee of 2,50 gives 36,83
    // and 36,84. Case 6: 20,10 typed puts −0,10 on the last, so it becomes 9,95. Case 7: 10,004
    // and 9,996 each round to 10,00, and the fee of 2,50 is added to each.
    const char *valores, *soma;
  } casos[] = {
      {"7 detailed instalments", 228.30, Parcelas(filled), "32.61 32.61 32.61 32.61 32.61 32.61 32.64", "228.30"},
      {"7 detailed instalments and freight", 228.30, Parcelas(filled), "33.04 33.04 33.04 33.04 33.04 33.04 33.06",
       "231.30"},
      {"7 plain instalments with the bank's fee", 228.30,
       {{"PAGAMENTO", "4"}, {"NUMPARCELAS", "7"}, {"DIASPARCELAS", "30"}},
       "35.11 35.11 35.11 35.11 35.11 35.11 35.14", "245.80"},
      {"3 plain instalments", 100, {{"PAGAMENTO", "3"}, {"NUMPARCELAS", "3"}, {"DIASPARCELAS", "30"}},
       "33.33 33.33 33.34", "100.00"},
      {"3 plain instalments with freight and the bank's fee", 100,
       {{"PAGAMENTO", "4"}, {"NUMPARCELAS", "3"}, {"DIASPARCELAS", "30"}, {"FRETE", "3,00"}}, "36.83 36.83 36.84",
       "110.50"},
      {"detailed instalments 0,10 over", 20, Parcelas({"10,05", "10,05"}), "10.05 9.95", "20.00"},
      {"detailed instalments with the bank's fee typed past the cents", 20, Parcelas({"10,004", "9,996"}, "4"),
       "12.5 12.5", "25.00"},
  };
  // Freight is added to the second case here, after the array is built from Parcelas' vectors.
  casos[1].campos.push_back({"FRETE", "3,00"});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The cart is new each time, since the previous case's recording emptied it.
    Carrinho(10, 1, c.mercadorias);
    EXPECT_THAT(Grava(c.campos), HasSubstr("Venda finalizada"));
    // Orders accumulate over the cases, so the highest key is this case's order.
    const std::string pedido = "(select max(Controle) from TABEST3A)";
    EXPECT_EQ(Valor("select group_concat(Valor, ' ') from (select Valor from TABCR1 where LkEst3a=" + pedido +
                    " order by Controle)"),
              c.valores);
    // The sum is printed to four places, so any fraction of a cent left in a stored value would
    // show.
    EXPECT_EQ(Valor("select printf('%.4f', sum(Valor)) from TABCR1 where LkEst3a=" + pedido),
              std::string(c.soma) + "00");
  }
}

TEST_F(GravarVendaTest, BankCollectionTakesTheBankNumbersAndItsFee) {
  // 20,00 over two bank slips.
  Carrinho(10, 2, 10);
  Grava({{"PAGAMENTO", "4"}, {"NUMPARCELAS", "2"}, {"DIASPARCELAS", "30"}});
  // The document numbers come from bank 1's Inicial, 000123 then 000124, keeping its zero-padded
  // width. Each slip is 10,00 plus the bank's fee of 2,50.
  EXPECT_EQ(Valor("select group_concat(NumDoc||':'||Valor||':'||Taxa||':'||LkBanco||':'||Local||':'||TipoCobra, ' ') "
                  "from (select * from TABCR1 order by Controle)"),
            "000123:12.5:2.5:1:Banco Um:Banco 000124:12.5:2.5:1:Banco Um:Banco");
  // Inicial is left at the number after the last one used.
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000125");
}

TEST_F(GravarVendaTest, FirstInstalmentPaidNowGetsAWalletNumber) {
  Carrinho(10, 2, 10);
  // PPAVISTA marks the first instalment as paid now.
  Grava({{"PAGAMENTO", "4"}, {"NUMPARCELAS", "2"}, {"DIASPARCELAS", "30"}, {"PPAVISTA", "1"}});
  // The first instalment gets wallet number 1 and no bank. Only the second takes a bank number.
  EXPECT_EQ(Valor("select group_concat(NumDoc||':'||coalesce(LkBanco,'-'), ' ') from (select * from TABCR1 order by "
                  "Controle)"),
            "1:- 000123:1");
  // One slip used, so Inicial advances by one only.
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000124");
}

TEST_F(GravarVendaTest, ADuplicateBankNumberIsRepairedAndLogged) {
  // 000123 is already taken for bank 1. 000130 is the highest number that bank has used.
  Sql("insert into TABCR1(NumDoc,LkBanco,Valor) values('000123',1,5),('000130',1,5)");
  Carrinho(10, 1, 10);
  Grava({{"PAGAMENTO", "4"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "30"}});
  // The sale skips past the highest existing number: 000130 + 1.
  EXPECT_EQ(Valor("select NumDoc from TABCR1 where LkEst3a=1"), "000131");
  // Inicial is repaired to follow the number used.
  EXPECT_EQ(Valor("select Inicial from TABBANCO"), "000132");
  const auto log = platform::ReadLines(inst.Raiz() / "quorin" / "Erros_NumDOC.log");
  // Five lines, the first one empty, then one line for each step of the repair.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "");
  EXPECT_THAT(log[1], HasSubstr(" - NumDOC 000123 já existe, verificando último..."));
  EXPECT_THAT(log[2], HasSubstr(" - Último NumDOC retornado de TabCr1: 000130"));
  EXPECT_THAT(log[3], HasSubstr(" - NumDOC correto que será utilizado: 000131"));
  EXPECT_THAT(log[4], HasSubstr(" - Atualizando TabBanco.Inicial com 000132"));
}

TEST_F(GravarVendaTest, WalletNumbersFollowTheHighestReceivableWithGeraNumDoc) {
  // GeraNumDoc turns on numbering of wallet receivables. Receivable 40 has no document number.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Contas a Receber','GeraNumDoc','1');"
      "insert into TABCR1(Controle,Valor) values(40,1)");
  Carrinho(10, 2, 10);
  Grava({{"PAGAMENTO", "3"}, {"NUMPARCELAS", "2"}, {"DIASPARCELAS", "30"}});
  // The new wallet numbers continue from receivable key 40.
  EXPECT_EQ(Valor("select group_concat(NumDoc, ' ') from (select NumDoc from TABCR1 where LkEst3a=1 order by Controle)"),
            "41 42");
}

TEST_F(GravarVendaTest, ChequesAreRecordedOneRowEach) {
  Carrinho(10, 2, 10);
  // The deposit date is accepted with or without slashes. The second cheque carries no number,
  // bank or issuer.
  Grava({{"PAGAMENTO", "1"}, {"NUMCHEQUES", "2"}, {"VALORCHEQUE1", "12,00"}, {"DEPOSITAR1", "10/01/2030"},
         {"NCHEQUE1", "555"}, {"BANCO1", "001"}, {"AGENCIA1", "1234"}, {"EMITENTE1", "Ana"}, {"VALORCHEQUE2", "8"},
         {"DEPOSITAR2", "10022030"}});
  // Dates are stored as ISO text; the missing fields are stored empty. Both rows take account 1
  // from Grava's default LKCX2 and order 1.
  EXPECT_EQ(Valor("select group_concat(Valor||':'||Depositar||':'||NCheque||':'||Banco||':'||Emitente||':'||Dias||':'||"
                  "LkConta||':'||LkEst3a, ' ') from (select * from TABCHQ1 where LkEst3a=1 order by Controle)"),
            "12:2030-01-10:555:001:Ana:2:1:1 8:2030-02-10::::2:1:1");
}

// Money typed on the payment page is kept at the configured decimals: a freight of 0,001 is none.
TEST_F(GravarVendaTest, TypedMoneyIsKeptAtTheConfiguredDecimals) {
  Carrinho(10, 1, 9.90);
  // A freight of 0,001 rounds to zero at two decimals.
  Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}, {"FRETE", "0,001"}});
  // No freight is stored, and the box takes only the goods' 9,90.
  EXPECT_EQ(Valor("select coalesce(ValorFrete,'-')||'/'||(select Valor from TABCX1) from TABEST3A"), "-/9.9");
  Carrinho(10, 1, 10);
  // A cheque of 10,004 is kept at 10,00 and still matches the total.
  Grava({{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "10,004"}, {"DEPOSITAR1", "10/01/2030"}});
  // The cheque belongs to the second order, key 2.
  EXPECT_EQ(Valor("select Valor from TABCHQ1 where LkEst3a=2"), "10");
}

TEST_F(GravarVendaTest, ConcurrentCashSalesKeepStockAndBalanceExact) {
  // Eight customers, each with a cart of one unit of product 10.
  constexpr int kVendas = 8;
  for (int c = 0; c < kVendas; ++c) {
    Sql("insert into TABCLI(Controle,Codigo,Nome) values(" + std::to_string(100 + c) + ",'C" + std::to_string(c) +
        "','Cliente')");
    Carrinho(10, 1, 10, 100 + c);
  }
  {
    std::vector<test::Paralelo> vendas;
    for (int c = 0; c < kVendas; ++c)
      vendas.emplace_back([&, c] { Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}, std::to_string(100 + c)); });
  }
  // The checks sit after the block, so they run once every Paralelo object has been destroyed.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), std::to_string(kVendas));
  // No unit is lost or counted twice: 100 − 8 = 92.
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=10"), std::to_string(100 - kVendas) + ".0");
  // Each sale adds exactly 10,00 to the box: 100 + 80 = 180.
  EXPECT_EQ(Valor("select Saldo from TABCX3"), std::to_string(100 + 10 * kVendas));
}

// --- Card payments through the stand-in --------------------------------------------------------------------

class VendaCartaoTest : public GravarVendaTest {
 protected:
  void SetUp() override {
    // Without a network interface card payments are refused, so the suite is skipped.
    if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: card payments are refused";
    // TARVEX_PAGCARTAO names the card program the sale runs.
    setenv("TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py", 1);
    setenv("TARVEX_PAGCARTAO_INTERVALO", "50", 1);  // 1.4 s for the stand-in to answer
    // The base SetUp runs after the environment is set, then the card row and a cart of two units
    // at 10,00 are added.
    GravarVendaTest::SetUp();
    // Card row 1, the one every card post chooses.
    Sql("insert into TABCART(Controle,Cartao,MaxParcSemJuros) values(1,'VISA',0)");
    Carrinho(10, 2, 10);
  }
  void TearDown() override {
    // These variables belong to the process, so unsetting them keeps them out of later tests;
    // TARVEX_ESPERA_BLOQUEIO is set by one test only.
    unsetenv("TARVEX_PAGCARTAO");
    unsetenv("TARVEX_PAGCARTAO_INTERVALO");
    unsetenv("TARVEX_ESPERA_BLOQUEIO");
  }
  std::string Cartao(const std::string& nome) {
    // The printed name differs from test to test, and with it the card program's answer the tests
    // expect. The other card fields are fixed.
    return Grava({{"PAGAMENTO", "5"}, {"Cartao", "1"}, {"NumCartao", "4111111111111111"}, {"Validade", "05/2040"},
                  {"CodSeg", "123"}, {"NomeImp", nome}});
  }
  std::filesystem::path Retorno(const std::string& arquivo) const {
    // The folder where the card program's argument and answer files are kept, named by attempt
    // key.
    return inst.Programa() / "PagCartao" / "Retorno" / arquivo;
  }
};

TEST_F(VendaCartaoTest, ApprovedPaymentIsLinkedToTheOrder) {
  // First attempt, key 1 of TABCAR1.
  const std::string pagina = Cartao("ANA SOUZA");
  EXPECT_THAT(pagina, HasSubstr("Pagamento no cartão de crédito APROVADO!"));
  // Output type 4, method card.
  EXPECT_EQ(Valor("select LkTipo||'/'||LkReceb from TABEST3A"), "4/5");
  EXPECT_EQ(Valor("select LkEst3a from TABCAR1"), "1");
  const std::string id = Valor("select Controle from TABCAR1");
  // The answer file is given the order key once the sale records.
  EXPECT_THAT(test::ReadFile(Retorno(id + ".ret")), HasSubstr("LkEst3a: 1"));
  EXPECT_THAT(test::ReadFile(inst.Raiz() / "quorin" / "PagCartVendas.log"), HasSubstr("| LkEst3a: 1"));
  // The card is kept on the customer with the number masked (first six and last four digits) and
  // the security code empty.
  EXPECT_EQ(Valor("select LkCartao||'/'||NumCartao||'/'||Validade||'/'||CodSeg||'/'||NomeImp from TABCLI where "
                  "Controle=1"),
            "1/411111******1111/05/2040//ANA SOUZA");
  // The approved sale emptied the cart, so a second card post finds nothing to record.
  EXPECT_THAT(Cartao("ANA CONFIRMAR"), HasSubstr("Não existem produtos para gravar esta venda."));
}

// The SQL function morre(), on every connection the process opens, ends the process at once, as a kill does.
int RegistraMorte(sqlite3* banco, const char**, const void*) {
  // A function with zero arguments that calls _exit(9), ending the process with no cleanup. The
  // exit code can therefore only come from a call to morre(). The registration's result becomes
  // the extension's result.
  return sqlite3_create_function(
      banco, "morre", 0, SQLITE_UTF8, nullptr, [](sqlite3_context*, int, sqlite3_value**) { _exit(9); }, nullptr,
      nullptr);
}

// A card sale killed while it records its lines, after its payment was linked to the order and before the commit,
// leaves no order number in the card program's answer file: that number is the next sale's, another customer's.
TEST_F(VendaCartaoTest, ASaleKilledBeforeItsCommitLeavesNoOrderInTheAnswerFile) {
  // morre() is an SQLite function, so the test is skipped when it runs through an ODBC driver.
  if (!test::DriverOdbcTeste().empty()) GTEST_SKIP() << "the kill is a function of the embedded engine";
  // The first order line the sale inserts calls morre(), after the payment was linked and before
  // the commit.
  Sql("create trigger morre before insert on TABEST3B begin select morre(); end");
  test::Filho venda([&] {
    // The extension is registered only inside the child, so only the child's connections have
    // morre().
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&RegistraMorte));
    Cartao("ANA SOUZA");
    return 0;
  });
  // Exit code 9 proves the child died in morre() and did not return normally.
  ASSERT_EQ(venda.Espera(), 9);
  // Nothing was committed, so no order exists.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  // The attempt row was committed before the program ran, so it survives.
  const std::string id = Valor("select max(Controle) from TABCAR1");
  ASSERT_NE(id, "");
  EXPECT_THAT(test::ReadFile(Retorno(id + ".ret")), HasSubstr("autorizada"));
  // The card program's answer file was not given the uncommitted order key.
  EXPECT_THAT(test::ReadFile(Retorno(id + ".ret")), Not(HasSubstr("LkEst3a")));
}

TEST_F(VendaCartaoTest, ToConfirmAndDeclinedPayments) {
  // This sale is recorded and empties the cart, so a new cart is added for the next one.
  EXPECT_THAT(Cartao("ANA CONFIRMAR"), HasSubstr(" (necessário confirmar a operação)."));
  Carrinho(10, 2, 10);
  // The state is taken after the new cart, so the declined attempt is compared against it.
  const std::string estado = Estado();
  EXPECT_THAT(Cartao("ANA RECUSADO"),
              HasSubstr("Pagamento no cartão de crédito não foi autorizado (Transação não autorizada)."));
  // A declined payment writes nothing.
  EXPECT_EQ(Estado(), estado);
  // The declined attempt leaves no row; only the first attempt's remains.
  EXPECT_EQ(Valor("select count(*) from TABCAR1"), "1");
}

TEST_F(VendaCartaoTest, AFailureAfterApprovalCancelsThePayment) {
  // Raising inside the trigger fails the order line's insert after approval.
  Sql("create trigger falha before insert on TABEST3B begin select raise(fail, 'falha de teste'); end");
  const std::string estado = Estado();
  const std::string pagina = Cartao("ANA SOUZA");
  EXPECT_THAT(pagina, HasSubstr("O pagamento no cartão foi CANCELADO."));
  // The answer of attempt 1 never got an order key.
  EXPECT_THAT(test::ReadFile(Retorno("1.ret")), Not(HasSubstr("LkEst3a")));
  EXPECT_EQ(Estado(), estado);
  // The attempt row is removed along with the order.
  EXPECT_EQ(Valor("select count(*) from TABCAR1"), "0");
  // A cancel was asked of the card program: its argument file is not empty.
  EXPECT_FALSE(platform::ReadLines(Retorno("1-Canc.arg")).empty());
  const std::string erros = test::ReadFile(inst.Programa() / "erros_tarvex.txt");
  EXPECT_THAT(erros, HasSubstr("falha de teste"));
  // The error file names the failure and the attempt's key and NSU.
  EXPECT_THAT(erros, HasSubstr(" - LkCar1: 1 - NSU: "));

  // The same failure, but this time the card program refuses the cancel.
  const std::string recusado = Cartao("ANA CANCRECUSA");
  EXPECT_THAT(recusado, HasSubstr("ATENÇÃO: O pagamento foi autorizado na administradora de cartão de crédito!"));
  EXPECT_THAT(recusado, HasSubstr("Esta autorização deve ser CANCELADA!"));
  // The attempt row whose cancel was refused remains.
  EXPECT_EQ(Valor("select count(*) from TABCAR1"), "1");
}

// Another request holds the write lock from before the approval until the sale is over: the sale can neither record
// itself nor write that it asks a cancel, so it asks none; the attempt stays Autorizando with its approval, and the
// first card page past the longest wait cancels it.
TEST_F(VendaCartaoTest, AWriteLockHeldAcrossTheWaitCancelsThePayment) {
  // A longer interval gives the test time to take the lock during the wait. TARVEX_ESPERA_BLOQUEIO
  // shortens the sale's wait for the lock.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "100", 1);
  setenv("TARVEX_ESPERA_BLOQUEIO", "1", 1);
  const std::string estado = Estado();
  std::string pagina;
  {
    // The sale runs on another thread while this thread holds the database.
    test::Paralelo venda([&] { pagina = Cartao("ANA LENTO1"); });
    // committed before the program starts
    for (int i = 0; i < 1500 && Valor("select count(*) from TABCAR1") != "1"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A separate connection whose transaction stays open until the sale returns, and is then
    // rolled back.
    db::Conexao outra;
    outra.OpenSqlite(inst.Banco().string());
    outra.StartTransaction();
    venda.Espera();
    outra.Rollback();
  }
  // The sale is told the system is busy and says the payment must be cancelled.
  EXPECT_THAT(pagina, HasSubstr("O sistema está ocupado; tente novamente em alguns instantes."));
  EXPECT_THAT(pagina, HasSubstr("Esta autorização deve ser CANCELADA!"));
  EXPECT_EQ(Estado(), estado);
  // No cancel argument file was written.
  EXPECT_FALSE(std::filesystem::exists(Retorno("1-Canc.arg")));
  // The attempt keeps its state Autorizando.
  EXPECT_EQ(Valor("select Estado from TabTARVEXCartao where LkCar1=1"), "Autorizando");

  // Dating the attempt a day back puts it past the longest wait.
  Sql("update TABCAR1 set Data=date('now','localtime','-1 day')");
  // MnListVend gives ADMIN the card-list page.
  Sql("update TABUSER set MnListVend=1");
  // The first visit asks the cancel. The loop waits up to 300 × 50 ms for its answer file.
  Pagina("/CVCartao", admin);
  for (int i = 0; i < 300 && !std::filesystem::exists(Retorno("1-Canc.ret")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Pagina("/CVCartao", admin);  // reads the answer of the cancel the first one asked
  EXPECT_EQ(Valor("select Estado||'|'||(Cancelado is not null)||'|'||TID from TabTARVEXCartao join TABCAR1 on "
                  "Controle=LkCar1"),
            "Cancelado|1|" + platform::ReadLines(Retorno("1.ret")).at(4));
}

// The cart is shared: another user changes it while the sale waits for the card program. The sale records
// nothing, cancels the payment and leaves the changed cart as it is.
TEST_F(VendaCartaoTest, ACartChangedDuringTheWaitCancelsThePayment) {
  // The card program's slower answer leaves time to change the cart.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "100", 1);
  struct Caso {
    std::string nome, mudanca, carrinho;
  } casos[] = {
      {"a line swapped for another, same count",
       "delete from TabTARVEXVenda where LkEst1=12;"
       "insert into TabTARVEXVenda(LkCliente,LkEst1,Quantidade,TotVenda,Total) values(1,11,1,2.5,2.5)",
       "10:2.0:20 11:1.0:2.5"},
      {"a quantity changed", "update TabTARVEXVenda set Quantidade=3, TotVenda=30, Total=30 where LkEst1=10",
       "10:3.0:30 12:1.0:3"},
      {"a unit value changed", "update TabTARVEXVenda set TotVenda=2 where LkEst1=12", "10:2.0:20 12:1.0:2"},
  };
  // In the first case the line count stays 2, so only the lines' contents differ. In the third
  // only one unit value moves, 3 → 2.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case starts from the same two lines, totalling 23,00.
    Sql("delete from TabTARVEXVenda");
    Carrinho(10, 2, 10);
    Carrinho(12, 1, 3);
    const std::string estado = Estado();
    std::string pagina;
    // The sale reads the cart before the program starts.
    test::Paralelo venda([&] { pagina = Cartao("ANA LENTO1"); });
    // The attempt row is committed after the cart was read, just before the program starts.
    std::string id;
    // Once the attempt row shows, the cart has been read. Changing it now falls inside the wait.
    for (int i = 0; i < 1500 && (id = Valor("select Controle from TABCAR1")).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Sql(caso.mudanca);
    venda.Espera();
    EXPECT_THAT(pagina, HasSubstr("Os produtos desta venda foram alterados enquanto o pagamento no cartão era "
                                  "autorizado."));
    EXPECT_THAT(pagina, HasSubstr("O pagamento no cartão foi CANCELADO."));
    // A cancel was asked for this attempt.
    EXPECT_FALSE(platform::ReadLines(Retorno(id + "-Canc.arg")).empty());
    EXPECT_EQ(Valor("select count(*) from TABCAR1"), "0");
    EXPECT_EQ(Estado(), estado);  // no order, stock as it was
    // The changed cart is left exactly as the change made it.
    EXPECT_EQ(Valor("select group_concat(LkEst1||':'||Quantidade||':'||TotVenda, ' ') from "
                    "(select * from TabTARVEXVenda order by LkEst1)"),
              caso.carrinho);
  }
}

// The e-mail of an approved card sale carries the receipt, declared in the card program's character set, whose
// copy goes after the send.
TEST_F(VendaCartaoTest, TheReceiptOfAnApprovedPaymentIsAttached) {
  // The server must be running before the sale, so the e-mail is sent to it.
  ServidorSmtp servidor(inst.Banco());
  EXPECT_THAT(Cartao("ANA SOUZA"), HasSubstr("Foi enviado um e-mail para <B>ana@example.com</B>"));
  const std::vector<std::filesystem::path> mensagens = servidor.Mensagens();
  // One message only.
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_THAT(test::ReadFile(mensagens[0] / "estrutura.txt"),
              HasSubstr("text/plain attachment Comprovante de pagamento.txt charset=windows-1252\n"));
  const std::string comprovante = test::ReadFile(mensagens[0] / "anexos" / "Comprovante de pagamento.txt");
  EXPECT_THAT(comprovante, HasSubstr("COMPROVANTE DE PAGAMENTO"));
  // The receipt's bytes are checked in that charset, not UTF-8.
  EXPECT_THAT(comprovante, HasSubstr("Cart\xE3o VISA"));
  // The copy kept under the session's temp folder is gone after the send.
  EXPECT_FALSE(std::filesystem::exists(inst.Programa() / "temp" / admin / "Comprovante de pagamento.txt"));
}

// The sale's wait for the card program holds no lock: another user's main menu is served meanwhile.
TEST_F(VendaCartaoTest, AnotherUsersMenuIsServedWhileASaleWaitsForTheCard) {
  // A slow answer, so the menu request falls inside the wait.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "200", 1);  // a wait of up to 5.6 s
  const std::string outro = Entra("SEMLIB", "semlib");
  // Atomic because the sale's thread writes it while this thread reads it.
  std::atomic<bool> vendaTerminada = false;
  std::string venda;
  test::Paralelo lenta([&] {
    venda = Cartao("ANA LENTO3");
    vendaTerminada = true;
  });
  // 500 ms puts the request well inside the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the card program is under way
  const web::Response menu = inst.Executa("/MenuPrincipal", {{"VALIDADOR", outro}});
  // Read right after the menu returns: true means the sale had not finished yet.
  const bool menuAntes = !vendaTerminada;
  // Waits for the sale before its page is checked.
  lenta.Espera();
  EXPECT_TRUE(menuAntes) << "the main menu waited for the sale";
  EXPECT_EQ(menu.status, 200);
  EXPECT_THAT(menu.content, HasSubstr("Menu principal</FONT></B></P>"));
  EXPECT_THAT(venda, HasSubstr("Pagamento no cartão de crédito APROVADO!"));
  // The slow sale still records its order.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "1");
}

// A card sale keeps only an existing credit account, refused before the card program is asked.
TEST_F(VendaCartaoTest, AnAccountThatIsNoCreditAccountIsRefused) {
  // Account 2 is a debit account.
  Sql("insert into TABCX2(Controle,Descricao,Operacao) values(2,'Despesas','D')");
  const std::string estado = Estado();
  // An absent account, a debit account and a malformed key.
  for (const char* conta : {"999", "2", "1x"}) {
    SCOPED_TRACE(conta);
    EXPECT_THAT(Grava({{"PAGAMENTO", "5"}, {"Cartao", "1"}, {"NumCartao", "4111111111111111"}, {"Validade", "05/2040"},
                       {"CodSeg", "123"}, {"NomeImp", "ANA SOUZA"}, {"LKCX2", conta}}),
                HasSubstr("A conta informada é inválida!"));
    EXPECT_EQ(Estado(), estado);
    // Each refusal comes before any attempt row is written.
    EXPECT_EQ(Valor("select count(*) from TABCAR1"), "0");
  }
  // The card program was never started: it got no argument file.
  EXPECT_FALSE(std::filesystem::exists(Retorno("1.arg")));
  EXPECT_THAT(Cartao("ANA SOUZA"), HasSubstr("Pagamento no cartão de crédito APROVADO!"));
  // A valid post keeps account 1 on the attempt.
  EXPECT_EQ(Valor("select LkConta from TABCAR1"), "1");
}

// A manual cancel posted while the sale waits for the card program takes the attempt first: the sale then records
// nothing and says so, and no order is left with a cancelled payment.
TEST_F(VendaCartaoTest, AManualCancelDuringTheWaitLeavesNoOrder) {
  // The wait leaves time to post a cancel before the approval comes.
  setenv("TARVEX_PAGCARTAO_INTERVALO", "250", 1);  // a wait of up to 7 s; the approval comes after 4 s
  // MnListVend gives ADMIN the cancel pages.
  Sql("update TABUSER set MnListVend=1");
  struct Caso {
    std::string caminho, campo;
    InstalacaoTeste::Campos extras;
    std::string cancelado;
  } casos[] = {{"/CancelaPagCartao", "ORDERID", {}, "O pagamento no cartão foi CANCELADO."},
               {"/CancelarPagCart", "LKCAR1", {{"CONFIRMADO", "1"}}, "referente ao pedido 0 foi cancelado."}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    // A fresh cart for each route.
    Sql("delete from TabTARVEXVenda");
    Carrinho(10, 2, 10);
    const std::string pedidos = Valor("select count(*) from TABEST3A");
    // The next attempt key is predicted as the highest plus one, or 1 when there are none.
    const std::string id = std::to_string(std::stoll(Valor("select coalesce(max(Controle),0) from TABCAR1")) + 1);
    std::string venda;
    {
      test::Paralelo lenta([&] { venda = Cartao("ANA LENTO4"); });
      // The argument file shows the program started; the loop waits up to 200 × 25 ms for it.
      for (int i = 0; i < 200 && !std::filesystem::exists(Retorno(id + ".arg")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      InstalacaoTeste::Campos campos = caso.extras;
      campos.push_back({caso.campo, id});
      EXPECT_THAT(Pagina(caso.caminho, admin, campos), HasSubstr(caso.cancelado));
    }
    // The sale sees the cancel and records nothing.
    EXPECT_THAT(venda, HasSubstr(" foi CANCELADO por um cancelamento pedido durante a venda: a venda não foi gravada."));
    EXPECT_THAT(venda, Not(HasSubstr("Venda finalizada")));
    EXPECT_EQ(Valor("select count(*) from TABEST3A"), pedidos);
    // The attempt remains with no order and a cancel date.
    EXPECT_EQ(Valor("select coalesce(LkEst3a,'null')||'|'||(Cancelado is not null) from TABCAR1 where Controle=" + id),
              "null|1");
  }
}

// --- The order e-mail ---------------------------------------------------------------------------------------

TEST_F(GravarVendaTest, OrderEMailGoesAfterTheCommitAndOnlyWhenSent) {
  // Without a network interface no e-mail is sent, so the test is skipped.
  if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: no e-mail is sent";
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // 9 is the length of "[Geral]\r\n". The domain line is added under that heading.
  ini.replace(ini.find("[Geral]\r\n"), 9, "[Geral]\r\nDominio=https://loja.example.com\r\n");
  inst.EscreveIniTarvex(ini);
  // Port 1, where no server listens.
  ConfiguraEmail(inst.Banco(), "1");
  Carrinho(10, 2, 10);
  // No server listens: the order stays and nothing says it was sent.
  const std::string semServidor = Grava({{"PAGAMENTO", "2"}, {"FRETE", "5,00"}});
  EXPECT_THAT(semServidor, HasSubstr("Venda finalizada"));
  EXPECT_THAT(semServidor, Not(HasSubstr("Foi enviado")));
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "1");

  // From here on, mail goes to a running server.
  ServidorSmtp servidor(inst.Banco());
  Carrinho(10, 2, 10);
  // Second order, with 5,00 of freight.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}, {"FRETE", "5,00"}}),
              HasSubstr("Foi enviado um e-mail para <B>ana@example.com</B> informando que este pedido foi processado."));
  // Customer 2 has no e-mail address.
  Carrinho(10, 1, 10, 2);  // no address: no attempt
  // No attempt for customer 2, so the server keeps a single message.
  EXPECT_THAT(Grava({{"PAGAMENTO", "2"}}, "2"), Not(HasSubstr("Foi enviado")));
  const std::vector<std::filesystem::path> mensagens = servidor.Mensagens();
  ASSERT_EQ(mensagens.size(), 1u);
  const std::string corpo = test::ReadFile(mensagens[0] / "html.html");
  const std::string cabecalhos = test::ReadFile(mensagens[0] / "cabecalhos.txt");
  // The subject names the shop and order 2.
  EXPECT_THAT(cabecalhos, HasSubstr("Subject: Loja Teste - Pedido 2"));
  EXPECT_THAT(cabecalhos, HasSubstr("<ana@example.com>"));
  EXPECT_THAT(test::ReadFile(mensagens[0] / "envelope.txt"), HasSubstr("\nana@example.com"));
  // The customer is greeted by first name only.
  EXPECT_THAT(corpo, HasSubstr("Prezado(a) Ana,"));
  EXPECT_THAT(corpo, HasSubstr("Nº do pedido: <B>2</B>"));
  EXPECT_THAT(corpo, HasSubstr("Forma de pagamento: Dinheiro"));
  EXPECT_THAT(corpo, HasSubstr("<TD>2,00</TD><TD>Parafuso sextavado</TD><TD>R$ 20,00</TD><TD>7891</TD><TD>Forte</TD>"));
  EXPECT_THAT(corpo, HasSubstr("Frete: R$ 5,00"));
  // 20,00 of goods plus 5,00 of freight.
  EXPECT_THAT(corpo, HasSubstr("Valor total: R$ 25,00"));
  // The link is built on the configured domain.
  EXPECT_THAT(corpo, HasSubstr("Para obter informações sobre a entrega deste pedido, <A "
                               "HREF=\"https://loja.example.com/StatusPedido?Pedido=2\">clique aqui</A>"));
  // Signed by the user and then the shop.
  EXPECT_THAT(corpo, HasSubstr("Atenciosamente,<BR>\r\nADMIN.<BR>\r\nLoja Teste.<BR>"));
  // The order e-mail has no attachment.
  EXPECT_THAT(test::ReadFile(mensagens[0] / "estrutura.txt"), Not(HasSubstr("attachment")));
}

// --- Vendor mode --------------------------------------------------------------------------------------------

TEST_F(GravarVendaTest, VendorModeChecksFreightDaysAndReseller) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // 10 is the length of "Loja Teste". The new shop name and the registration number set up vendor
  // mode for these tests.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Sistemas");
  inst.EscreveIniTarvex(ini);
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
      "insert into TABCLI(Controle,Codigo,Nome,LkTipo) values(5,'025001','Revenda Um',23),(6,'025002','Outro',1)");
  // A new session, opened after the shop settings changed.
  admin = Entra("ADMIN", "123456");
  Carrinho(10, 2, 10);
  // A due date 14 days away.
  const std::string perto = Date::Today().AddDays(14).ToBrazilian();
  struct Caso {
    InstalacaoTeste::Campos campos;
    const char* mensagem;
  };
  // 14,89 of freight is refused and 14,90 passes. 14 days between instalments is refused and 15
  // passes. A sale through a reseller is refused when paid by cheque, and a code of a customer who
  // is not a reseller is refused.
  const Caso casos[] = {
      {{{"PAGAMENTO", "2"}, {"FRETE", "14,89"}}, "O valor do frete está incorreto!"},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "14"}},
       "O nº de dias entre as parcelas deve ser maior que 15."},
      {{{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "15"}, {"PARCELA1", perto}, {"VALPARCELA1", "20"}},
       "A parcela 1 está com o vencimento muito próximo a data de hoje."},
      {{{"PAGAMENTO", "1"}, {"CODREVENDA", "025001"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "20"},
        {"DEPOSITAR1", "01012040"}},
       "Vendas intermediadas por autônomo ou revenda somente podem ser pagas"},
      {{{"PAGAMENTO", "2"}, {"CODREVENDA", "025002"}}, "O código do vendedor autônomo \"025002\" é inválido!"},
  };
  const std::string estado = Estado();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    EXPECT_THAT(Grava(c.campos), HasSubstr(c.mensagem));
    EXPECT_EQ(Estado(), estado);
  }
  // The lowest freight and day count that pass, through reseller 025001.
  EXPECT_THAT(Grava({{"PAGAMENTO", "3"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "15"}, {"FRETE", "14,90"},
                     {"CODREVENDA", "025001"}}),
              HasSubstr("Venda finalizada"));
  // The order keeps the reseller's key and the freight.
  EXPECT_EQ(Valor("select Revenda||'/'||ValorFrete from TABEST3A"), "5/14.9");
  // Selling through the reseller changes its customer type from 23 to 47.
  EXPECT_EQ(Valor("select LkTipo from TABCLI where Controle=5"), "47");
}

TEST_F(GravarVendaTest, VendorPixSaleRecordsTheDepositAndShowsTheCode) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Sistemas");
  // The PIX key, the receiver's name and city are in the ini.
  inst.EscreveIniTarvex(ini + "[PIX]\r\nChave=11222333000181\r\nNomeRecebedor=Quorin\r\nCidadeRecebedor=Campinas\r\n");
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181')");
  admin = Entra("ADMIN", "123456");
  Carrinho(10, 2, 10);
  // In vendor mode the PIX page asks for the deposit.
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "8"}}), HasSubstr("NAME=\"DataDeposito\""));
  // "3" is no date.
  EXPECT_THAT(Grava({{"PAGAMENTO", "8"}, {"DataDeposito", "3"}, {"ValorDeposito", "20"}}),
              HasSubstr("A data do depósito é inválida."));
  // The deposit is money above zero, as any amount posted.
  for (const char* valor : {"-5,00", "0", "", "0x10", "1e3"})
    EXPECT_THAT(Grava({{"PAGAMENTO", "8"}, {"DataDeposito", "05/01/2026"}, {"ValorDeposito", valor}}),
                HasSubstr("O valor do depósito é inválido.")) << valor;
  // None of the refused posts recorded.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "0");
  const std::string pagina = Grava({{"PAGAMENTO", "8"}, {"DataDeposito", "05/01/2026"}, {"ValorDeposito", "20,00"}});
  EXPECT_THAT(pagina, HasSubstr("textopix"));
  // The deposit row keeps the date as ISO, a fixed bank, the amount, the order and the user.
  EXPECT_EQ(Valor("select data||'/'||banco||'/'||valor||'/'||lkest3a||'/'||lkuser from tabdepositos"),
            "2026-01-05/14/20/1/1");
  // A vendor-mode PIX sale makes no box entry.
  EXPECT_EQ(Valor("select count(*) from TABCX1"), "0");
  // The QR image is named after the order key.
  const std::filesystem::path imagem = inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "pix" / "1.bmp";
  ASSERT_TRUE(std::filesystem::exists(imagem));
  // Reading the image needs zbarimg, so the rest is skipped without it.
  if (!std::filesystem::exists("/usr/bin/zbarimg")) GTEST_SKIP() << "zbarimg is not installed";
  // The expected code: amount 20, the order text and the order key as reference.
  const std::string codigo = vendas::CodigoPIX({"11222333000181", "Quorin", "Campinas", ""},
                                               Currency::FromInteger(20), "Pedido 1", "1");
  EXPECT_THAT(pagina, HasSubstr(codigo));
  test::Processo zbar({"/usr/bin/zbarimg", "--nodbus", "--raw", "-q", imagem.string()});
  // The code read back from the image contains the same text.
  EXPECT_THAT(zbar.LeAteOFim(15), HasSubstr(codigo));
}

// Without the receiver's settings no code is offered, on the payment page nor after the sale: the page names what
// is missing. The key is the maker's registration number unless set.
TEST_F(GravarVendaTest, VendorPixWithoutItsSettingsSaysWhichIsMissing) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Sistemas");
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181')");
  Carrinho(10, 2, 10);
  const std::string aviso = "O QRCode do PIX não foi gerado: falta";
  // The city is missing.
  inst.EscreveIniTarvex(ini + "[PIX]\r\nNomeRecebedor=Quorin\r\n");
  admin = Entra("ADMIN", "123456");
  // Only the missing setting is named, in the singular form of the message.
  EXPECT_THAT(Finaliza({{"PAGAMENTO", "8"}}),
              HasSubstr(aviso + " no arquivo tarvex.ini, seção [PIX], a configuração CidadeRecebedor."));
  inst.EscreveIniTarvex(ini + "[PIX]\r\nNomeRecebedor=Quorin\r\nCidadeRecebedor=Campinas\r\n");
  // With the name and city set, the key falls back to the registration number.
  std::string pagina = Finaliza({{"PAGAMENTO", "8"}});
  // On the payment page the reference is the customer's code, since no order exists yet.
  EXPECT_THAT(pagina, HasSubstr(vendas::CodigoPIX({"11222333000181", "Quorin", "Campinas", ""},
                                                  Currency::FromInteger(20), "Cliente 000001", "000001")));
  EXPECT_THAT(pagina, Not(HasSubstr(aviso)));

  // Without a [PIX] section both settings are missing, named in the plural form.
  inst.EscreveIniTarvex(ini);
  for (const std::string& pagina :
       {Finaliza({{"PAGAMENTO", "8"}}),
        Grava({{"PAGAMENTO", "8"}, {"DataDeposito", "05/01/2026"}, {"ValorDeposito", "20,00"}})}) {
    EXPECT_THAT(pagina, HasSubstr(aviso + "m no arquivo tarvex.ini, seção [PIX], as configurações NomeRecebedor, "
                                          "CidadeRecebedor."));
    EXPECT_THAT(pagina, Not(HasSubstr("textopix")));
  }
  // Only the recording in the loop writes, so there is one deposit row.
  EXPECT_EQ(Valor("select count(*) from tabdepositos"), "1");
}

// The vendor's support hours get the support-service e-mail instead of the order's; the user's name only
// below level 3, the hours only above 1, the payment page only for bank collection.
TEST_F(GravarVendaTest, VendorSupportHoursGetTheSupportServiceEMail) {
  // Without a network interface no e-mail is sent, so the test is skipped.
  if (!platform::TemInternet()) GTEST_SKIP() << "no network interface: no e-mail is sent";
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // The name holds markup characters, and the signature shows them escaped.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN <Sistemas>");
  inst.EscreveIniTarvex(ini);
  setenv("TARVEX_URL_FABRICANTE", "https://fabricante.example.com", 1);
  // Its destructor unsets the URL even when an ASSERT ends the test early.
  struct Restaura {
    ~Restaura() { unsetenv("TARVEX_URL_FABRICANTE"); }
  } restaura;
  // Product 266 is the hourly support service.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
      "insert into TABEST1(Controle,Codigo,Produto,Quantidade,PrecoCusto,PrecoVenda) values"
      "(266,'SUP','Suporte técnico avulso',0,0,120)");
  ServidorSmtp servidor(inst.Banco());
  struct Caso {
    const char *usuario, *senha;
    double horas;
    InstalacaoTeste::Campos pagamento;
    bool nome, horasLinha, cobranca;
    const char* total;
  };
  // ADMIN, level 3, one hour paid in cash: no name and no hours line. SEMLIB, level 2, three hours
  // by bank collection: name, hours and a payment link.
  const Caso casos[] = {
      {"ADMIN", "123456", 1, {{"PAGAMENTO", "2"}}, false, false, false, "R$ 120,00"},
      {"SEMLIB", "semlib", 3, {{"PAGAMENTO", "4"}, {"NUMPARCELAS", "1"}, {"DIASPARCELAS", "30"}}, true, true, true,
       "R$ 360,00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.usuario);
    // Each case posts as its own user.
    admin = Entra(c.usuario, c.senha);
    // The cart is one or three hours at 120,00, so the total is 120,00 or 360,00.
    Carrinho(266, c.horas, 120);
    ASSERT_THAT(Grava(c.pagamento), HasSubstr("Foi enviado um e-mail para <B>ana@example.com</B>"));
    // The latest message in the sorted list is this case's.
    const std::string corpo = test::ReadFile(servidor.Mensagens().back() / "html.html");
    EXPECT_THAT(corpo, HasSubstr("Olá, tudo bem?"));
    EXPECT_THAT(corpo, HasSubstr("Obrigado por contratar o suporte técnico da QUORIN. Você escolheu o atendimento "
                                 "avulso, que é cobrado por hora."));
    EXPECT_THAT(corpo, Not(HasSubstr("Seu pedido de compra foi processado.")));
    // The hours line appears only when the hours exceed one.
    EXPECT_EQ(test::Contem(corpo, "Quantidade de horas: 3<BR>"), c.horasLinha);
    EXPECT_THAT(corpo, HasSubstr(std::string("Valor total do serviço: ") + c.total));
    EXPECT_THAT(corpo, HasSubstr(c.cobranca ? "Forma de pagamento: Cobrança Bancária" : "Forma de pagamento: Dinheiro"));
    // The payment link appears only for bank collection.
    EXPECT_EQ(test::Contem(corpo, "Para efetuar o pagamento, acesse <A "
                                  "HREF=\"https://fabricante.example.com/pagamento\">"),
              c.cobranca);
    EXPECT_THAT(corpo, HasSubstr("contrate novamente o suporte técnico em <A "
                                 "HREF=\"https://fabricante.example.com/suporte\">"));
    EXPECT_THAT(corpo, HasSubstr("avalie o serviço em <A HREF=\"https://fabricante.example.com/avaliacao\">"));
    // The user's name appears only for SEMLIB's case.
    EXPECT_THAT(corpo, HasSubstr("Atenciosamente,<BR>\r\n" + std::string(c.nome ? "SEMLIB.<BR>\r\n" : "") +
                                 "QUORIN &lt;Sistemas&gt;.<BR>\r\nhttps://fabricante.example.com/suporte"));
  }
}

// --- Concurrency --------------------------------------------------------------------------------------------

TEST_F(GravarVendaTest, ConcurrentRecordingsOfOneCartOrTheLastUnit) {
  // One unit of product 10 in customer 1's cart.
  Carrinho(10, 1, 10);
  std::string paginas[2];
  // Each call runs two recordings at once. Both Paralelo objects are destroyed when the lambda
  // returns.
  auto simultaneas = [&](const std::string& cliente1, const std::string& cliente2) {
    test::Paralelo a([&] { paginas[0] = Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}, cliente1); });
    test::Paralelo b([&] { paginas[1] = Grava({{"PAGAMENTO", "2"}, {"LKCX3", "1"}}, cliente2); });
  };
  // The same cart posted twice at once.
  simultaneas("1", "1");
  // Only one of the two records, and the other finds an empty cart.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "1");
  // The box takes the sale once: 100 + 10.
  EXPECT_EQ(Valor("select Saldo from TABCX3"), "110");

  // Stock going below zero now needs an authorisation.
  Sql("insert into TABZUNINI(Secao,Ident,Valor) values('Estoque','PedAutorizaNeg','1')");
  // The last unit of product 11 in two customers' carts.
  Carrinho(11, 1, 2.5, 1);
  Carrinho(11, 1, 2.5, 2);
  simultaneas("1", "2");
  // One new order, two in all.
  EXPECT_EQ(Valor("select count(*) from TABEST3A"), "2");
  // Only the order that recorded took the unit.
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Controle=11"), "0.0");
  // The other recording is refused for negative stock; which one loses is not fixed.
  EXPECT_THAT(paginas[0] + paginas[1], HasSubstr("estão ou ficarão com o estoque negativo"));
}

// --- Units --------------------------------------------------------------------------------------------------

TEST(VencimentosTest, WeekendDueDatesMoveToMonday) {
  // The start date is a Friday.
  const Date sexta{2026, 1, 2};  // a Friday
  // With one-day gaps, the first due date falls on Saturday and moves to Monday. The next two land
  // on Tuesday and Wednesday.
  EXPECT_EQ(vendas::Vencimentos(sexta, 3, 1), (std::vector<Date>{{2026, 1, 5}, {2026, 1, 6}, {2026, 1, 7}}));
  // A two-day gap lands on Sunday and moves to Monday.
  EXPECT_EQ(vendas::Vencimentos(sexta, 1, 2), (std::vector<Date>{{2026, 1, 5}}));
}

TEST(PIXTest, CrcAndTheCentralBanksExample) {
  // The checksum of the usual nine-digit check string.
  EXPECT_EQ(vendas::CRC16PIX("123456789"), "29B1");
  const vendas::RecebedorPIX recebedor{"123e4567-e12b-12d1-a456-426655440000", "Fulano de Tal", "BRASILIA", ""};
  // With no amount and empty texts, the code matches the published example as a whole.
  EXPECT_EQ(vendas::CodigoPIX(recebedor, Currency(), "", ""),
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
            "Tal6008BRASILIA62070503***63041D3D");
  // With an amount, a text and a reference, the substrings below check that each was written into
  // the code.
  const std::string comValor = vendas::CodigoPIX(recebedor, Currency::FromUnits(1'505'000), "Cliente 7", "000007");
  EXPECT_THAT(comValor, HasSubstr("0209Cliente 7"));
  EXPECT_THAT(comValor, HasSubstr("5406150.50"));
  EXPECT_THAT(comValor, HasSubstr("62100506000007"));
}

// A forged account of an instalment or cheque sale, or a forged bank of a bank-slip sale, names no row: the sale is
// refused and nothing is written.
TEST_F(GravarVendaTest, ForgedAccountOrBankIsRefused) {
  // The page offers the active banks only: an inactive one is refused, and its slip numbers do not move.
  Sql("insert into TABBANCO(Controle,Banco,Inicial,Taxa,Inativo) values(3,'Banco Antigo','000050',2.9,1)");
  // 20,00 of goods, matched by each instalment or cheque posted below.
  Carrinho(10, 2, 10);
  const std::string antes = Estado();
  const InstalacaoTeste::Campos cheque = {{"PAGAMENTO", "1"}, {"NUMCHEQUES", "1"}, {"VALORCHEQUE1", "20,00"},
                                          {"DEPOSITAR1", Date::Today().ToBrazilian()}};
  // Too large, too small, negative, decimal and exponent account keys.
  for (const char* conta : {"32768", "2147483648", "-2147483649", "-1", "1,5", "1e3"}) {
    InstalacaoTeste::Campos parcelas = Parcelas({"20,00"});
    // The forged account is put first, so it wins over Grava's default.
    parcelas.insert(parcelas.begin(), {"LKCX2", conta});
    EXPECT_THAT(Grava(parcelas), HasSubstr("A conta informada é inválida!")) << conta;
    InstalacaoTeste::Campos cheques = cheque;
    cheques.insert(cheques.begin(), {"LKCX2", conta});
    // The cheque sale refuses the same accounts.
    EXPECT_THAT(Grava(cheques), HasSubstr("A conta informada é inválida!")) << conta;
  }
  // Bank 2 does not exist here, bank 3 is inactive, and the rest are not plain whole numbers that
  // fit.
  for (const char* banco : {"2", "3", "32768", "2147483648", "-1", "1,5", "0x1", "$1"}) {
    InstalacaoTeste::Campos cobranca = Parcelas({"20,00"}, "4");
    // The forged bank is put first, so it is the one read.
    cobranca.insert(cobranca.begin(), {"LKBANCO", banco});
    EXPECT_THAT(Grava(cobranca), HasSubstr("O banco informado é inválido!")) << banco;
  }
  // No refusal changed anything.
  EXPECT_EQ(Estado(), antes);
  // Estado reads only one bank's Inicial, so the inactive bank's number is checked on its own.
  EXPECT_EQ(Valor("select Inicial from TABBANCO where Controle=3"), "000050");
}

}  // namespace
