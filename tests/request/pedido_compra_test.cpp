// Purchase orders: the supplier's status, building an order line by line, closing it, and the printed and
// e-mailed order (through an SMTP server on 127.0.0.1 that keeps what it receives).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/DateTime.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/Processo.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

const std::string kSemAcesso(pages::kSemAcesso);

constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnPedCompras) values"
    "(1,'ADMIN','123456',3,1),(2,'SEMDIR','ssssss',3,0);";

// Alfa has contact, fax and e-mail; Beta has no e-mail; Gama has two open orders (40 is the latest) and a
// closed one.
constexpr const char* kFornecedores =
    "insert into TABFOR(Controle,Codigo,Empresa,Contato,Telefone,Fax,Email) values"
    "(1,'000001','Alfa <Ferragens>','Sérgio Matos','1132271100','1132271101','vendas@alfa.com.br'),"
    "(2,'000002','Beta Tintas','','1932314455','',''),"
    "(3,'000003','Gama Hidráulica','Lúcia','1132094545','','gama@example.com');"
    "insert into TABCPR1(Controle,Data,LkFornec,Total,Obs,Enviado) values"
    "(40,'2024-03-10',3,0,'',NULL),(30,'2024-03-01',3,0,'',NULL),(50,'2024-03-20',3,0,'','2024-03-21');";

// The screw has stock; the nut has none; the washer is inactive.
constexpr const char* kProdutos =
    "insert into TABEST1(Controle,Codigo,Produto,Fabricante,Quantidade,PrecoCusto,Inativo) values"
    "(10,'7891','Parafuso sextavado','Ciser',100,1.25,0),"
    "(11,'7892','Porca sextavada','',0,0.4,0),"
    "(12,'7893','Parafuso de arruela','',5,2,1);";

// Builds the hidden input exactly as the pages write it, with uppercase HIDDEN and name before
// value, so a field and its value match as one substring; a page that changed the case or the
// attribute order would fail every check that uses it.
std::string Oculto(const std::string& nome, const std::string& valor) {
  return "<input type=\"HIDDEN\" name=\"" + nome + "\" value=\"" + valor + "\">";
}

// Each test gets its own installation, seeded in SetUp and logged in as ADMIN, whose token the
// request helpers post by default.
class PedidoCompraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Users, suppliers, orders and products go in as one script before the login, because Entra
    // can only find ADMIN once TABUSER holds it.
    test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kFornecedores + kProdutos);
    admin = inst.Entra("ADMIN", "123456");
    // A session token is 30 characters. The ASSERT stops the test here when the login fails, so
    // later checks never run with an empty VALIDADOR.
    ASSERT_EQ(admin.size(), 30u);
  }

  web::Response Resposta(const std::string& caminho, InstalacaoTeste::Campos campos,
                         const std::string& agente = {}, const std::string& token = {}) {
    // VALIDADOR goes first among the posted fields and carries the ADMIN token unless another
    // token is passed, which is how the refusal test posts as SEMDIR.
    campos.insert(campos.begin(), {"VALIDADOR", token.empty() ? admin : token});
    web::Request request = InstalacaoTeste::Requisicao(caminho, campos);
    // The user agent is replaced only when one is given; otherwise the request keeps whatever
    // Requisicao set.
    if (!agente.empty()) request.userAgent = agente;
    return inst.Executa(request);
  }
  std::string Pagina(InstalacaoTeste::Campos campos) { return Resposta("/PedidoCompra", std::move(campos)).content; }

  // Stores a line of the order (or of a new order for the supplier when `pedido` is "0").
  std::string Grava(const std::string& pedido, const std::string& produto, const std::string& quantidade,
                    const std::string& valor, const std::string& fornecedor = "1") {
    // Posts the same fields as the page's save form. CONTROLEPEDIDO "0" together with a supplier
    // is the only way these tests create an order.
    return Pagina({{"CONTROLEPEDIDO", pedido}, {"FORNECEDOR", fornecedor}, {"GRAVAR", "TRUE"},
                   {"ControleProduto", produto}, {"Quantidade", quantidade}, {"Valor", valor}});
  }

  // The value comes back as text, so numbers compare as the database renders them, such as
  // "5.8333" or "4".
  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  std::string Total(const std::string& pedido) { return Valor("select Total from TABCPR1 where Controle=" + pedido); }
  // Counts the lines (TABCPR2 rows) that belong to one order.
  std::string Itens(const std::string& pedido) {
    return Valor("select count(*) from TABCPR2 where LkPedido=" + pedido);
  }

  InstalacaoTeste inst;
  std::string admin;
};

TEST_F(PedidoCompraTest, UserWithoutTheRightIsRefusedAndNothingIsStored) {
  // Both users are level 3, and only MnPedCompras differs between them, so the refusal here comes
  // from the purchase-order right alone.
  const std::string semDireito = inst.Entra("SEMDIR", "ssssss");
  for (const char* caminho : {"/PedidoCompra", "/ImprimirPedidoCompra"}) {
    // The fields are enough both to save a line and to print order 40. The refusal must therefore
    // come before either action runs on both paths.
    const std::string pagina =
        Resposta(caminho,
                 {{"CONTROLEPEDIDO", "0"}, {"FORNECEDOR", "1"}, {"GRAVAR", "TRUE"}, {"ControleProduto", "10"},
                  {"Quantidade", "2"}, {"Valor", "1,00"}, {"PEDIDO", "40"}},
                 {}, semDireito)
            .content;
    EXPECT_THAT(pagina, HasSubstr(kSemAcesso)) << caminho;
  }
  // Three orders are seeded, so "3" means the refused requests created nothing.
  EXPECT_EQ(Valor("select count(*) from TABCPR1"), "3");
}

TEST_F(PedidoCompraTest, FirstPageChoosesTheSupplier) {
  // With no supplier posted, the page offers the choice of one, and every seeded supplier is
  // listed.
  const std::string pagina = Pagina({});
  EXPECT_THAT(pagina, HasSubstr("Incluir pedido de compra"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"FORNECEDOR\""));
  EXPECT_THAT(pagina, HasSubstr("Gama Hidráulica"));
}

TEST_F(PedidoCompraTest, SupplierStatusOffersTheLatestOpenOrder) {
  // Orders 30 and 40 have no Enviado and 50 has one. So two count as open, and 40, the higher of
  // the open ones, is the order the page carries forward.
  const std::string gama = Pagina({{"FORNECEDOR", "3"}});
  EXPECT_THAT(gama, HasSubstr("Pedidos de compra abertos: 2"));
  EXPECT_THAT(gama, HasSubstr(Oculto("CONTROLEPEDIDO", "40")));
  EXPECT_THAT(gama, HasSubstr("Incluir produtos"));
  EXPECT_THAT(gama, HasSubstr("Mostrar pedido"));

  const std::string alfa = Pagina({{"FORNECEDOR", "1"}});
  EXPECT_THAT(alfa, HasSubstr("Sem pedido de compra aberto."));
  // The supplier name is seeded with angle brackets, and the page must show them escaped.
  EXPECT_THAT(alfa, HasSubstr("Alfa &lt;Ferragens&gt;"));
  EXPECT_THAT(alfa, HasSubstr("1132271101"));
  // With no open order the page carries CONTROLEPEDIDO 0, which a later save turns into a new
  // order.
  EXPECT_THAT(alfa, HasSubstr(Oculto("CONTROLEPEDIDO", "0")));
  EXPECT_THAT(alfa, HasSubstr("Iniciar pedido"));
  EXPECT_THAT(alfa, Not(HasSubstr("Mostrar pedido")));
  // This supplier's fax is empty, so the page drops the whole Fax label, not just the number.
  EXPECT_THAT(Pagina({{"FORNECEDOR", "2"}}), Not(HasSubstr("Fax:")));
}

TEST_F(PedidoCompraTest, OrderIsCreatedByItsFirstLineAndFollowsEveryChange) {
  // This is a search with a CONTROLEPEDIDO of 0. The order does not exist yet, so the page offers
  // no way to close it.
  const std::string busca = Pagina({{"CONTROLEPEDIDO", "0"}, {"FORNECEDOR", "1"}, {"Produto", "parafuso"}});
  EXPECT_THAT(busca, HasSubstr("Parafuso sextavado"));
  EXPECT_THAT(busca, Not(HasSubstr("Parafuso de arruela")));  // inactive
  EXPECT_THAT(busca, Not(HasSubstr("Finalizar pedido")));
  EXPECT_EQ(Valor("select count(*) from TABCPR1"), "3");  // a search alone creates nothing

  // 3 × 1,5 = 4,50, which is the total the page reports after this first line.
  const std::string primeira = Grava("0", "10", "3", "1,5");
  // The new order is read as the highest Controle. That makes it the one just created, since the
  // seeded orders stop at 50.
  const std::string pedido = Valor("select max(Controle) from TABCPR1");
  EXPECT_EQ(Valor("select LkFornec from TABCPR1 where Controle=" + pedido), "1");
  EXPECT_EQ(Valor("select Data from TABCPR1 where Controle=" + pedido), Date::Today().ToIso());
  EXPECT_THAT(primeira, HasSubstr(Oculto("CONTROLEPEDIDO", pedido)));
  EXPECT_THAT(primeira, HasSubstr("Valor total: R$ 4,50"));
  EXPECT_THAT(primeira, HasSubstr("Finalizar pedido"));

  // Posting a product the order already has replaces its line instead of adding one: 4 × 1,25 = 5
  // replaces 4,50.
  Grava(pedido, "10", "4", "1,25");  // same product: its line changes
  EXPECT_EQ(Itens(pedido), "1");
  EXPECT_EQ(Valor("select VlUnit || ' ' || Valor from TABCPR2 where LkPedido=" + pedido), "1.25 5");
  Grava(pedido, "11", "2,5", "0,3333");
  EXPECT_EQ(Itens(pedido), "2");
  // 5 + 2,5 × 0,3333 = 5,83325. It is stored with four decimals as 5.8333 and shown as R$ 5,83.
  EXPECT_EQ(Total(pedido), "5.8333");

  const std::string vista = Pagina({{"CONTROLEPEDIDO", pedido}, {"FORNECEDOR", "1"}, {"MOSTRARPEDIDO", "TRUE"}});
  EXPECT_THAT(vista, HasSubstr("Total: R$ 5,83"));
  // The view prefills each line's unit value from the stored line, not from the product's cost
  // price.
  EXPECT_THAT(vista, HasSubstr("VALUE=\"1,25\""));  // unit value from the line
  const std::string item = Valor("select Controle from TABCPR2 where LkProduto=10 and LkPedido=" + pedido);
  // Each line offers its delete through a hidden APAGAR field that holds the line's Controle.
  EXPECT_THAT(vista, HasSubstr(Oculto("APAGAR", item)));

  // Deleting the screw's line recomputes the order total from the remaining line: 0,83325 is
  // stored as 0.8333.
  const std::string apagado =
      Pagina({{"CONTROLEPEDIDO", pedido}, {"FORNECEDOR", "1"}, {"MOSTRARPEDIDO", "TRUE"}, {"APAGAR", item}});
  EXPECT_THAT(apagado, HasSubstr("Total: R$ 0,83"));
  EXPECT_EQ(Total(pedido), "0.8333");
  EXPECT_THAT(Pagina({{"CONTROLEPEDIDO", pedido}, {"FORNECEDOR", "1"}}), HasSubstr("Valor total: R$ 0,83"));
}

TEST_F(PedidoCompraTest, RowsShowCostPriceForNewLinesAndRedForMissingStock) {
  // With PESQSUB on, "sextavad" matches inside the names, so both the screw and the nut come back.
  const std::string pagina = Pagina({{"CONTROLEPEDIDO", "40"}, {"FORNECEDOR", "3"}, {"Produto", "sextavad"},
                                     {"PESQSUB", "ON"}});
  // A new line starts with an empty quantity. Its unit value is prefilled with the product's
  // PrecoCusto, which is 1,25 for the screw.
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Quantidade\" SIZE=\"4\" MAXLENGTH=\"10\" VALUE=\"\""));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"1,25\""));
  // The nut has a Quantidade of 0, so its name is in red; the screw has 100 in stock and is not.
  EXPECT_THAT(pagina, HasSubstr("<FONT COLOR=\"RED\">Porca sextavada</FONT>"));
  EXPECT_THAT(pagina, Not(HasSubstr("<FONT COLOR=\"RED\">Parafuso sextavado")));
  const std::string nada = Pagina({{"CONTROLEPEDIDO", "40"}, {"FORNECEDOR", "3"}, {"Produto", "<xyz>"}});
  // The search term is echoed back in the message with its markup escaped.
  EXPECT_THAT(nada, HasSubstr("Código ou descrição \"&lt;xyz&gt;\" não encontrado."));
}

TEST_F(PedidoCompraTest, ClosingKeepsTheOrderOpenUnlessTicked) {
  // Order 40 needs a line before the closing steps are tried.
  Grava("40", "10", "2", "1,00", "3");
  const std::string formulario = Pagina({{"CONTROLEPEDIDO", "40"}, {"FORNECEDOR", "3"}, {"FINALIZARPEDIDO", "DADOS"}});
  EXPECT_THAT(formulario, HasSubstr("Finalizar pedido de compra"));
  EXPECT_THAT(formulario, HasSubstr("NAME=\"FECHARPEDIDO\""));

  // GRAVAR without FECHARPEDIDO stores the notes but leaves Enviado NULL, which the coalesce shows
  // as "aberto".
  Pagina({{"CONTROLEPEDIDO", "40"}, {"FORNECEDOR", "3"}, {"FINALIZARPEDIDO", "GRAVAR"}, {"OBS", "Entregar cedo."}});
  EXPECT_EQ(Valor("select Obs || '|' || coalesce(Enviado,'aberto') from TABCPR1 where Controle=40"),
            "Entregar cedo.|aberto");

  // With FECHARPEDIDO ticked, the same save stamps Enviado with today and logs the action in the
  // session's history.
  const std::string fechado = Pagina({{"CONTROLEPEDIDO", "40"}, {"FORNECEDOR", "3"}, {"FINALIZARPEDIDO", "GRAVAR"},
                                      {"OBS", "Entregar cedo."}, {"FECHARPEDIDO", "on"}});
  EXPECT_THAT(fechado, HasSubstr("O pedido de compra foi finalizado.<P>Nº do pedido: 40"));
  EXPECT_THAT(fechado, HasSubstr("Enviar por email"));
  EXPECT_EQ(Valor("select Enviado from TABCPR1 where Controle=40"), Date::Today().ToIso());
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"), HasSubstr("Finalizou pedido de compra 40"));
  // Order 40 is closed now, so only 30 counts as open for this supplier.
  EXPECT_THAT(Pagina({{"FORNECEDOR", "3"}}), HasSubstr("Pedidos de compra abertos: 1"));
}

// Posted values that the pages never send change nothing.
TEST_F(PedidoCompraTest, ForeignOrBadValuesChangeNothing) {
  // One line is stored first. Each case below then has to leave exactly that line and the three
  // seeded orders.
  Grava("40", "10", "2", "1,00", "3");
  const std::string item = Valor("select Controle from TABCPR2 where LkPedido=40");
  struct Caso {
    const char* nome;
    InstalacaoTeste::Campos campos;
  };
  // The cases are a quantity that is not a number, a save on order 50 (already closed), a supplier
  // that does not exist, a delete of order 40's line posted under order 30, and a supplier value
  // carrying SQL text.
  const Caso casos[] = {
      {"quantidade inválida", {{"CONTROLEPEDIDO", "0"}, {"FORNECEDOR", "1"}, {"GRAVAR", "TRUE"},
                               {"ControleProduto", "10"}, {"Quantidade", "dois"}, {"Valor", "1,00"}}},
      {"pedido fechado", {{"CONTROLEPEDIDO", "50"}, {"FORNECEDOR", "3"}, {"GRAVAR", "TRUE"},
                          {"ControleProduto", "10"}, {"Quantidade", "2"}, {"Valor", "1,00"}}},
      {"fornecedor inexistente", {{"CONTROLEPEDIDO", "0"}, {"FORNECEDOR", "99"}, {"GRAVAR", "TRUE"},
                                  {"ControleProduto", "10"}, {"Quantidade", "2"}, {"Valor", "1,00"}}},
      {"item de outro pedido", {{"CONTROLEPEDIDO", "30"}, {"FORNECEDOR", "3"}, {"APAGAR", item}}},
      {"fornecedor como SQL", {{"CONTROLEPEDIDO", "0"}, {"FORNECEDOR", "1);delete from tabcpr1;--"},
                               {"GRAVAR", "TRUE"}, {"ControleProduto", "10"}, {"Quantidade", "2"}, {"Valor", "1"}}},
  };
  for (const Caso& caso : casos) {
    Pagina(caso.campos);
    EXPECT_EQ(Valor("select count(*) from TABCPR1"), "3") << caso.nome;
    EXPECT_EQ(Valor("select count(*) from TABCPR2"), "1") << caso.nome;
  }
  // The first case is posted again only to read the message the page gives for an invalid
  // quantity.
  EXPECT_THAT(Pagina(casos[0].campos),
              HasSubstr("O valor informado para o campo Quantidade não é um número que o campo aceita."));
}

TEST_F(PedidoCompraTest, PrintedOrderListsTheLinesAndPrintsItself) {
  // The lines give 3 × 1,25 = 3,75 and 2 × 0,40 = 0,80, for an order total of 4,55.
  Grava("40", "10", "3", "1,25", "3");
  Grava("40", "11", "2", "0,40", "3");
  // The notes hold a CR LF, and each line of the notes is printed followed by <BR>. The fax is set
  // here so the contact line can show it.
  test::ExecutaSql(inst.Banco(), "update TABCPR1 set Obs='Entregar cedo.\r\nPagamento em 30 dias.' where Controle=40;"
                                 "update TABFOR set Fax='1132094546' where Controle=3;");
  const std::string pagina = Resposta("/ImprimirPedidoCompra", {{"PEDIDO", "40"}}).content;
  EXPECT_THAT(pagina, HasSubstr("<B>Pedido de compra</B>"));
  EXPECT_THAT(pagina, HasSubstr("<FONT FACE=\"Arial\" SIZE=\"2\">"));
  EXPECT_THAT(pagina, HasSubstr("De: Loja Teste<BR>"));
  EXPECT_THAT(pagina, HasSubstr("Para: Gama Hidráulica<BR>"));
  EXPECT_THAT(pagina, HasSubstr("A/C Lúcia - Fax: 1132094546<BR>"));
  EXPECT_THAT(pagina, HasSubstr("Parafuso sextavado"));
  EXPECT_THAT(pagina, HasSubstr("R$ 3,75"));
  EXPECT_THAT(pagina, HasSubstr("<B>R$ 4,55</B>"));
  EXPECT_THAT(pagina, HasSubstr("Nº do pedido: 40"));
  EXPECT_THAT(pagina, HasSubstr("Entregar cedo.<BR>\r\nPagamento em 30 dias.<BR>"));
  EXPECT_THAT(pagina, HasSubstr("window.print()"));
  EXPECT_THAT(Valor("select Historico from TabTARVEX where Validador='" + admin + "'"), HasSubstr("Imprimiu pedido de compra 40"));

  // An agent containing "tarvexapp" gets the same order but no print call.
  const std::string app = Resposta("/ImprimirPedidoCompra", {{"PEDIDO", "40"}}, "Mozilla/5.0 tarvexapp").content;
  EXPECT_THAT(app, HasSubstr("Nº do pedido: 40"));
  EXPECT_THAT(app, Not(HasSubstr("window.print()")));
}

TEST_F(PedidoCompraTest, OrderIsEMailedToTheSupplier) {
  Grava("40", "10", "3", "1,25", "3");
  // The comma operator runs Grava first, creating an order for the supplier that has no e-mail.
  // The Valor call then reads that order's number.
  const std::string semEmail =
      (Grava("0", "10", "1", "1,00", "2"), Valor("select max(Controle) from TABCPR1 where LkFornec=2"));
  EXPECT_THAT(Resposta("/ImprimirPedidoCompra", {{"PEDIDO", semEmail}, {"ENVIAREMAIL", "TRUE"}}).content, HasSubstr("Este fornecedor não tem e-mail cadastrado."));

  // No server answers on a free port: the send fails and says so.
  test::ExecutaSql(inst.Banco(),
                   "insert into TABZUNINI (Secao, Ident, Valor) values ('Email','SMTPServer','127.0.0.1'),"
                   "('Email','HomeAddr','loja@example.com'),('Email','Password','s3nha'),"
                   "('Email','LoginServer','conta@example.com'),('Email','RequerSSL','0'),"
                   "('Email','PortaSMTP','" + std::to_string(test::PortaLivre()) + "')");
  const std::string falha = Resposta("/ImprimirPedidoCompra", {{"PEDIDO", "40"}, {"ENVIAREMAIL", "TRUE"}}).content;
  EXPECT_THAT(falha, HasSubstr("ERRO - O pedido de compra não foi enviado para o email gama@example.com"));

  test::TempDir caixa;
  // The helper server stores each message it receives in its own directory under the temporary
  // one. It only accepts the login and password written into the settings above.
  test::Processo servidor({test::kPython, std::string(TARVEX_SOURCE_DIR) + "/tools/servidor_smtp.py",
                           caixa.Path().string(), "--usuario", "conta@example.com", "--senha", "s3nha"});
  // The server prints the port it listens on as its first line, and that port replaces the free
  // one in the settings.
  const std::string porta = servidor.LeLinha(15);
  test::ExecutaSql(inst.Banco(), "update TABZUNINI set Valor='" + porta + "' where Ident='PortaSMTP'");
  const std::string enviado = Resposta("/ImprimirPedidoCompra", {{"PEDIDO", "40"}, {"ENVIAREMAIL", "TRUE"}}).content;
  EXPECT_THAT(enviado, HasSubstr("O pedido de compra foi enviado para o email <B>gama@example.com</b>"));

  std::vector<std::filesystem::path> mensagens;
  // Exactly one entry means the failed attempt stored nothing and the second send delivered a
  // single message.
  for (const auto& entrada : std::filesystem::directory_iterator(caixa.Path())) mensagens.push_back(entrada.path());
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_THAT(test::ReadFile(mensagens[0] / "cabecalhos.txt"), HasSubstr("Subject: Loja Teste - Pedido de compra 40"));
  EXPECT_THAT(test::ReadFile(mensagens[0] / "envelope.txt"), HasSubstr("gama@example.com"));
  const std::string corpo = test::ReadFile(mensagens[0] / "html.html");
  EXPECT_THAT(corpo, HasSubstr("Para: Gama Hidráulica<BR>"));
  // In this test the supplier's fax is empty, so the contact line ends without it.
  EXPECT_THAT(corpo, HasSubstr("A/C Lúcia<BR>"));
  EXPECT_THAT(corpo, HasSubstr("R$ 3,75"));
  EXPECT_THAT(corpo, Not(HasSubstr("window.print()")));
}

}  // namespace
