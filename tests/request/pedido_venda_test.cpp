// The sales order: the search form, the order page with its payment sections and buttons, the receipt, and the
// deletion of an order under the rule the page shows "Apagar" by.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "pages/Criptografa.h"
#include "pages/Fragmentos.h"
#include "platform/DateTime.h"
#include "platform/Rede.h"
#include "support/ChavesForjadas.h"
#include "support/Instalacao.h"
#include "support/TempDir.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using tarvex::test::InstalacaoTeste;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// ADMIN: level 3, prints boletos. GERENTE: level 2. BALCAO: level 1.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,CrImpBoleto) values"
    "(1,'ADMIN','123456',3,1),(2,'GERENTE','gggggg',2,0),(3,'BALCAO','bbbbbb',1,0);";

// Order 100: customer 1 with markup in its name, a line of quantity 0, freight, bank collection with two open
// instalments of which one has a bank, notes with markup and empty lines. 101: no customer, two card rows adding
// up to 99,90 on 100,00. 102: one card row with a TID, brand "credicard". 103: nfe 0. 104: nfe 12. 105: a live
// invoice key. 106: its only key cancelled (135). 107: all settled. 108: one instalment "01/01". 109: one "01/02".
constexpr const char* kPedidos =
    "insert into TABEST7(Controle,Recebimento,Fixo) values(2,'Dinheiro',1),(3,'Cartão de crédito',1),"
    "(4,'A prazo',1),(5,'Cobrança Bancária',1),(6,'Cheque',1),(7,'Troca',1),(8,'PIX',1);"
    "insert into TABVEND(Controle,Nome) values(1,'Maria Vendedora');"
    "insert into TABCART(Controle,Cartao) values(1,'Visa'),(2,'credicard');"
    "insert into TABCLI(Controle,Codigo,Nome,TagFisica,CGC,Identidade,Endereco,EndNumero,Bairro,Cidade,Estado,CEP,"
    "Telefone,eMail,Celular) values(1,'000001','Ana <Clara>',1,'123.456.789-09','MG-1','Rua A','10','Centro',"
    "'Campinas','SP','13000-000','1932320000','ana@example.com','19999990000');"
    "insert into TABEST1(Controle,Codigo,Produto,Unidade,PesoLiq) values(1,'P1','Parafuso <M6>','UN',0.5),"
    "(2,'P2','Brinde','UN',0);"
    "insert into TABEST3A(Controle,Pedido,Data,Hora,LkCliente,LkVendedor,LkReceb,ValorFrete,OBS,NFe,Nota) values"
    "(100,100,'2024-03-01','14:35:10',1,1,5,7.5,'Linha <1>' || char(10) || char(10) || char(10) || 'B',NULL,NULL),"
    "(101,101,'2024-03-01',NULL,NULL,NULL,3,NULL,NULL,NULL,NULL),"
    "(102,102,'2024-03-01',NULL,NULL,NULL,3,NULL,NULL,NULL,NULL),"
    "(103,103,'2024-03-01',NULL,NULL,NULL,2,NULL,NULL,0,0),"
    "(104,104,'2024-03-01',NULL,NULL,NULL,2,NULL,NULL,12,0),"
    "(105,105,'2024-03-01',NULL,NULL,NULL,2,NULL,NULL,NULL,NULL),"
    "(106,106,'2024-03-01',NULL,NULL,NULL,2,NULL,NULL,NULL,NULL),"
    "(107,107,'2024-03-01',NULL,NULL,NULL,4,NULL,NULL,NULL,NULL),"
    "(108,108,'2024-03-01',NULL,NULL,NULL,4,NULL,NULL,NULL,NULL),"
    "(109,109,'2024-03-01',NULL,NULL,NULL,4,NULL,NULL,NULL,NULL);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda) values(100,1,2,20),(100,2,0,5),(101,1,10,100),"
    "(102,1,10,100),(103,1,1,10),(104,1,1,10),(105,1,1,10),(106,1,1,10),(107,1,1,10),(108,1,1,10),(109,1,1,10);"
    "insert into TABCR1(Controle,LkEst3a,Parcela,Vencimento,NumDoc,Divida,LkBanco,Taxa) values"
    "(60,100,'01/02','2099-01-10','000120',16.25,1,0),(61,100,'02/02','2000-01-10','',16.25,0,0),"
    "(62,108,'01/01','2099-01-10','108',10,0,0),(63,109,'01/02','2099-01-10','109',5,0,0);"
    "insert into TABCR2(lkest3a,parcela,vencimento,dataquita,numdoc,totalpago) values"
    "(107,'01/02','2024-03-10','2024-03-12','107',5),(107,'02/02','2024-04-10','2024-04-10','',5);"
    "insert into TABCAR1(Controle,Data,Hora,LkEst3a,LkCartao,NumCard,Validade,Autoriza,TID,Valor,Parcelas) values"
    "(1,'2024-03-01','14:00:00',101,1,'4111111111111111','12/2030','A1','T1',50,1),"
    "(2,'2024-03-02','09:15:00',101,1,'4111111111112222','12/2030','A2','T2',49.9,3),"
    "(3,'2024-03-01','14:00:00',102,2,'5555444433331111','01/2031','A3','T3',100,1);"
    "insert into TABNOTAEM(Controle,LkEst3a,nfe_chave) values(1,105,'35240311222333000181550010000001231000001234'),"
    "(2,106,'35240311222333000181550010000001241000001235');"
    "insert into TABNOTACAN(lknotaem,nfestatus) values(2,135);";

// The captions of the buttons from the "Imprimir" button on, in page order.
std::string Botoes(const std::string& pagina) {
  // Listing starts at the first COMPROVANTE field, so buttons written earlier in the page are not
  // counted. A page without that field, such as an error page, returns "(none)" and fails any
  // expected list.
  const std::size_t inicio = pagina.find("NAME=\"COMPROVANTE\"");
  if (inicio == std::string::npos) return "(none)";
  // The match is case-insensitive and captures the value of a tag in which type="submit" comes
  // before value. A button written with value first would not be listed.
  static const std::regex botao(R"~(type="submit"[^>]*value="([^"]*)")~", std::regex::icase);
  std::string lista;
  // The captions are joined with "|", giving strings such as "Imprimir|Voltar|Menu principal".
  for (std::sregex_iterator i(pagina.begin() + static_cast<long>(inicio), pagina.end(), botao), fim; i != fim; ++i)
    lista += (lista.empty() ? "" : "|") + (*i)[1].str();
  return lista;
}

// The installation, Entra and Pagina come from TesteComSessao; this fixture only adds the seed
// data and the order request.
class PedidoVendaTest : public test::TesteComSessao {
 protected:
  // Users and all the sales-order data are seeded as one script before each test.
  void SetUp() override { test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kPedidos); }
  std::string Pedido(const std::string& token, const std::string& numero, InstalacaoTeste::Campos extras = {}) {
    // CONTROLEVENDA goes first, followed by any extra fields such as ORIGEM, ACAO or the values
    // being saved.
    extras.insert(extras.begin(), {"CONTROLEVENDA", numero});
    return Pagina("/MostraSaidaEstoque", token, extras);
  }
};

TEST_F(PedidoVendaTest, SearchFormPostsTheNumberToTheOrderPage) {
  // ORIGEM PESQUISA asks for the search form instead of an order.
  const std::string pagina = Pagina("/MostraSaidaEstoque", Entra("ADMIN", "123456"), {{"ORIGEM", "PESQUISA"}});
  EXPECT_THAT(pagina, HasSubstr("Pesquisar venda"));
  EXPECT_THAT(pagina, HasSubstr("onSubmit=\"return ValidaCONTROLEVENDA(this);\""));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"CONTROLEVENDA\" SIZE=10 MAXLENGTH=10"));
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"Consultar\""));
}

// These are an empty number, non-digits, text shaped like SQL and a number with no record. Each
// must be refused before the page logs a "Detalhou" entry.
TEST_F(PedidoVendaTest, NumberThatIsMissingOrWrongIsRefused) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string numero, mensagem;
  } casos[] = {
      {"", "ERRO, o sistema não recebeu os parâmetros necessários"},
      {"12a", "Nº do pedido inválido!"},
      {"1 or 1=1", "Nº do pedido inválido!"},
      {"999", "Registro não localizado no banco de dados."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.numero);
    const std::string pagina = Pedido(admin, caso.numero);
    EXPECT_THAT(pagina, HasSubstr(caso.mensagem));
    EXPECT_THAT(pagina, Not(HasSubstr("Detalhou")));
  }
  // The history count confirms that none of the refused requests was logged as viewing an order.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX where Historico like '%Detalhou%'"), "0");
}

TEST_F(PedidoVendaTest, OrderPageShowsCustomerItemsTotalsAndNotesEscaped) {
  const std::string admin = Entra("ADMIN", "123456");
  // Line totals 20 and 5 plus freight 7,50 make 32,50. The unit value is 20 / 2 = 10,00, and the
  // net weight is 2 × 0,5 + 0 × 0 = 1,00.
  const std::string pagina = Pedido(admin, "100");
  for (const char* trecho : {
           "Pedido 100", "Data/Hora:", "01/03/2024 - 14:35", "Ana &lt;Clara&gt; - Código: 000001",
           "Rua A, 10 - Centro - Campinas/SP - CEP 13000-000", "CPF:", "Identidade: MG-1",
           // telephone and e-mail share a row; the cellular opens its own
           "Telefones:</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">1932320000</FONT></TD><TD><FONT "
           "FACE=\"VERDANA\" SIZE=\"2\">E-mail: <A HREF=\"mailto:ana@example.com\">ana@example.com</A>",
           "<TR><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">Celular:</FONT></TD>",
           "Parafuso &lt;M6&gt;", "R$ 10,00", "R$ 20,00",
           // the line of quantity 0 has a unit value of 0 and still counts
           "R$ 0,00</FONT></TD><TD><FONT FACE=\"VERDANA\" SIZE=\"2\">R$ 5,00",
           "<TD COLSPAN=4><FONT FACE=\"VERDANA\" SIZE=\"2\">Frete", "R$ 7,50", "<B>R$ 32,50</B>",
           "Forma de pagamento: Cobrança Bancária", "Vendedor: Maria Vendedora",
           "Peso líquido total dos produtos: 1,00",
           // notes: A, two empty lines, B shows A, one empty line, B
           "Linha &lt;1&gt;<BR>\r\n\r\n<BR>\r\nB<BR>"}) {
    EXPECT_THAT(pagina, HasSubstr(trecho));
  }
  // A single view logs exactly one "Detalhou pedido 100" entry.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX where Historico like '%Detalhou pedido 100%'"),
            "1");
}

TEST_F(PedidoVendaTest, LabelsSpanTheColumnsTheSettingsShow) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string unidade, codigo;
    int colunas;
  } casos[] = {{"0", "0", 3}, {"0", "1", 4}, {"1", "1", 5}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.colunas);
    // The Comprovante section is deleted before each case, so the settings of the previous case do
    // not stay in effect.
    test::ExecutaSql(inst.Banco(), "delete from TABZUNINI where Secao='Comprovante';"
                                   "insert into TABZUNINI(Secao,Ident,Valor) values('Comprovante','ImpUnidade','" +
                                       caso.unidade + "'),('Comprovante','chkImpCod','" + caso.codigo + "')");
    const std::string pagina = Pedido(admin, "100");
    EXPECT_THAT(pagina, HasSubstr("<TD COLSPAN=" + std::to_string(caso.colunas) + "><FONT FACE=\"VERDANA\" SIZE=\"2\">Frete"));
    EXPECT_THAT(pagina, HasSubstr("<TD COLSPAN=" + std::to_string(caso.colunas) +
                                  "><FONT FACE=\"VERDANA\" SIZE=\"2\"><B>Total</B>"));
    // The unit column shows the product's unit ("UN") only when ImpUnidade is 1, and the code
    // header appears only when chkImpCod is 1.
    EXPECT_EQ(pagina.find(">UN<") != std::string::npos, caso.unidade == "1");
    EXPECT_EQ(pagina.find(">Código<") != std::string::npos, caso.codigo == "1");
  }
}

TEST_F(PedidoVendaTest, ButtonsFollowLevelInvoiceAndPayment) {
  const std::string admin = Entra("ADMIN", "123456"), gerente = Entra("GERENTE", "gggggg"),
                    balcao = Entra("BALCAO", "bbbbbb");
  struct Caso {
    std::string usuario, pedido, botoes;
  } casos[] = {
      // the boleto e-mail needs a network
      {admin, "100",
       "Imprimir|Voltar|Menu principal|Dados do cliente|Apagar|Incluir nº da nota|Alterar dados" +
           std::string(platform::TemInternet() ? "|Enviar boletos" : "")},
      {balcao, "100", "Imprimir|Voltar|Menu principal|Dados do cliente|Incluir nº da nota|Incluir OBS"},
      // no customer: the first shown button opens the second row
      {gerente, "101", "Imprimir|Voltar|Menu principal|Apagar|Incluir nº da nota|Alterar dados"},
      // one card row with a TID: the card can be cancelled
      {gerente, "102",
       "Imprimir|Voltar|Menu principal|Apagar|Incluir nº da nota|Alterar dados|Cancelar pag. cartão"},
      // a stored nfe 0 hides "Apagar"
      {gerente, "103", "Imprimir|Voltar|Menu principal|Incluir nº da nota|Alterar dados"},
      {balcao, "104", "Imprimir|Voltar|Menu principal|Alterar nº da nota|Incluir OBS"},
      // a live invoice key hides "Apagar"; a cancelled one does not
      {gerente, "105", "Imprimir|Voltar|Menu principal|Incluir nº da nota|Alterar dados"},
      {gerente, "106", "Imprimir|Voltar|Menu principal|Apagar|Incluir nº da nota|Alterar dados"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pedido);
    EXPECT_EQ(Botoes(Pedido(caso.usuario, caso.pedido)), caso.botoes);
  }
  // Order 102's cancel form carries the TABCAR1 Controle (3) in both CANCELARPAGCART and LKCAR1.
  const std::string cartao = Pedido(gerente, "102");
  EXPECT_THAT(cartao, HasSubstr("name=\"CANCELARPAGCART\" value=\"3\""));
  EXPECT_THAT(cartao, HasSubstr("name=\"LKCAR1\" value=\"3\""));
  // Order 101 has two card rows, and no cancel field is offered for it.
  EXPECT_THAT(Pedido(gerente, "101"), Not(HasSubstr("CANCELARPAGCART")));
  // ALTERARDADOS carries TEMBOLETO when the page wrote a boleto form
  EXPECT_THAT(Pedido(admin, "100"), HasSubstr("name=\"ORIGEM\" value=\"ALTERARDADOS\"><input type=\"HIDDEN\" "
                                              "name=\"TEMBOLETO\" value=\"1\">"));
}

TEST_F(PedidoVendaTest, PaymentSections) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string pedido;
    std::vector<std::string> tem, naoTem;
  } casos[] = {
      {"100",
       {"Parcelamento:", ">Parcela<", ">Boleto<", "name=\"CONTROLECR1\" value=\"60\"", "<TD>-</TD>",
        "<FONT COLOR=\"RED\"><B>10/01/2000</B></FONT>", "10/01/2099", "000120"},
       {"Tarifa bancária", "name=\"CONTROLECR1\" value=\"61\""}},
      {"108", {"10/01/2099"}, {"Parcelamento:", ">Parcela<"}},
      {"109", {"Parcelamento:", ">Parcela<"}, {}},
      {"107",
       {"Pagamentos efetuados:", ">Pago em<", "<FONT COLOR=\"RED\"><B>12/03/2024</B></FONT>", ">Parcela<"},
       {">Boleto<", "Parcelamento:"}},
      {"101",
       {"Pagamento aprovado no cartão Visa final 1111 val 12/2030<BR>Código de autorização: A1 - ID: 1",
        "02/03/2024 09:15 - Pagamento aprovado no cartão Visa final 2222", "Nº de parcelas: 3",
        "ATENÇÃO! O TOTAL COBRADO NO CARTÃO DO CLIENTE ESTÁ DIFERENTE DO VALOR TOTAL DESTE PEDIDO!"},
       {"4111111111111111"}},
      {"102", {"Pagamento aprovado no cartão Mastercard final 1111"}, {"ATENÇÃO!"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pedido);
    const std::string pagina = Pedido(admin, caso.pedido);
    for (const auto& t : caso.tem) EXPECT_THAT(pagina, HasSubstr(t));
    for (const auto& t : caso.naoTem) EXPECT_THAT(pagina, Not(HasSubstr(t)));
  }
}

TEST_F(PedidoVendaTest, CancelledCardPaymentIsShownAndNotOfferedAgain) {
  // Once Cancelado is set on the card row, the page reports the cancellation with that date and
  // offers neither the cancel field nor the button.
  test::ExecutaSql(inst.Banco(), "update TABCAR1 set Cancelado='2024-03-05 10:00:00' where Controle=3");
  const std::string pagina = Pedido(Entra("GERENTE", "gggggg"), "102");
  EXPECT_THAT(pagina, HasSubstr("PAGAMENTO CANCELADO NA ADMINISTRADORA DO CARTÃO DE CRÉDITO EM 05/03/2024"));
  EXPECT_THAT(pagina, Not(HasSubstr("CANCELARPAGCART")));
  EXPECT_THAT(Botoes(pagina), Not(HasSubstr("Cancelar pag. cartão")));
}

TEST_F(PedidoVendaTest, ReceiptPrintsTheOrderWithoutInvoiceOrButtons) {
  const std::string admin = Entra("ADMIN", "123456");
  // ORIGEM CVENDA turns the order page into the printable receipt.
  const std::string pagina = Pedido(admin, "100", {{"ORIGEM", "CVENDA"}});
  // rfind with position 0 tests only whether the page starts with <HTML>. The first 200 characters
  // are printed when it does not.
  EXPECT_EQ(pagina.rfind("<HTML>", 0), 0u) << pagina.substr(0, 200);
  EXPECT_THAT(pagina, HasSubstr("<TITLE>Comprovante de venda</TITLE>"));
  EXPECT_THAT(pagina, HasSubstr(" - Comprovante de venda</B></FONT><P>"));
  EXPECT_THAT(pagina, HasSubstr("Nº do pedido:</FONT></TD><TD><FONT FACE=\"Arial\" SIZE=\"2\">100"));
  EXPECT_THAT(pagina, HasSubstr("E-mail: ana@example.com"));
  EXPECT_THAT(pagina, HasSubstr("Parcelamento:"));
  // The receipt drops the mail link, the boleto column and controls, every button and the
  // salesperson line.
  for (const char* ausente : {"mailto:", ">Boleto<", "CONTROLECR1", "NAME=\"COMPROVANTE\"", "Apagar", "VERDANA\" SIZE=\"2\">Vendedor"})
    EXPECT_THAT(pagina, Not(HasSubstr(ausente)));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TabTARVEX where Historico like '%Imprimiu pedido 100%'"),
            "1");
  // A CPRVENDA text in tabarquivos becomes the receipt's header. Its CR LF line breaks become <BR>
  // and its markup is escaped.
  test::ExecutaSql(inst.Banco(), "insert into tabarquivos(ident,texto) values('CPRVENDA','Loja <A>' || char(13) || "
                                 "char(10) || 'Rua B' || char(13) || char(10) || 'Fone 1')");
  EXPECT_THAT(Pedido(admin, "100", {{"ORIGEM", "CVENDA"}}),
              HasSubstr("<font face=\"Arial\" size=\"3\"><B>Loja &lt;A&gt;<BR>Rua B<BR>Fone 1</B></FONT><P>"));
}

TEST_F(PedidoVendaTest, ReceiptPrintHandlingFollowsTheBrowser) {
  const std::string admin = Entra("ADMIN", "123456");
  constexpr const char* kImprime = "setTimeout(\"window.print()\",1000)";
  constexpr const char* kAlerta = "Ligue a impressora e selecione o menu Arquivo/Imprimir.";
  struct Caso {
    std::string agente, espera;
  } casos[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0", kImprime},
      {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)", kAlerta},
      {"Mozilla/4.0 (compatible; MSIE 6.0; Win95)", kImprime},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.agente);
    // The request is built directly so that each case can set its own user agent before it runs.
    web::Request r = InstalacaoTeste::Requisicao("/MostraSaidaEstoque", {{"VALIDADOR", admin},
                                                                        {"CONTROLEVENDA", "100"},
                                                                        {"ORIGEM", "CVENDA"}});
    r.userAgent = caso.agente;
    EXPECT_THAT(inst.Executa(r).content, HasSubstr(caso.espera));
  }
}

TEST_F(PedidoVendaTest, DeletionFollowsTheRuleThePageShowsApagarBy) {
  const std::string gerente = Entra("GERENTE", "gggggg"), balcao = Entra("BALCAO", "bbbbbb");
  // The table name and the key are posted encrypted with Criptografa, as the "Apagar" form sends
  // them.
  auto apaga = [&](const std::string& token, const std::string& numero) {
    return Pagina("/ApagarRegistro", token,
                  {{"TABELA", pages::Criptografa("TABEST3A", true)}, {"CONTROLE", pages::Criptografa(numero, true)}});
  };
  struct Caso {
    std::string token, pedido;
    bool apagado;
  } casos[] = {
      {balcao, "101", false}, {gerente, "103", false}, {gerente, "104", false},
      {gerente, "105", false}, {gerente, "106", true},  {gerente, "101", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pedido);
    const std::string pagina = apaga(caso.token, caso.pedido);
    // The page is printed when a count does not match, so the refusal or error text shows in the
    // failure.
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*) from TABEST3A where Controle=" + caso.pedido),
              caso.apagado ? "0" : "1")
        << pagina;
  }
}

// --- Changes ---------------------------------------------------------------------------------------------

TEST_F(PedidoVendaTest, InvoiceNumberRules) {
  const std::string gerente = Entra("GERENTE", "gggggg"), balcao = Entra("BALCAO", "bbbbbb");
  // Level 1 gets the invoice-number form.
  EXPECT_THAT(Pedido(balcao, "100", {{"ORIGEM", "INCNOTA"}}), HasSubstr("NAME=\"NOTA\" SIZE=6 MAXLENGTH=10"));
  struct Caso {
    std::string token, pedido, nota, serie, mensagem, gravado;
  } casos[] = {
      // level 1 fills what is missing, but does not replace it; level 2 does
      {balcao, "100", "55", "1", "Alterações gravadas no pedido 100", "55|1"},
      {balcao, "100", "56", "1", "Seu nível de acesso não permite alterar, somente incluir.", "55|1"},
      {balcao, "100", "55", "2", "Seu nível de acesso não permite alterar, somente incluir.", "55|1"},
      {gerente, "100", "56", "2", "Alterações gravadas no pedido 100", "56|2"},
      {gerente, "101", "56", "2", "Nº de nota já utilizado no pedido 100", "|"},
      {gerente, "101", "12a", "", "Nº de nota inválido!", "|"},
      {gerente, "101", "1 or 1=1", "", "Nº de nota inválido!", "|"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nota + " " + caso.serie);
    const std::string pagina =
        Pedido(caso.token, caso.pedido, {{"ORIGEM", "INCNOTA"}, {"ACAO", "GRAVAR"}, {"NOTA", caso.nota}, {"SERIE", caso.serie}});
    EXPECT_THAT(pagina, HasSubstr(caso.mensagem));
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select coalesce(Nota,'')||'|'||coalesce(Serie,'') from TABEST3A "
                                                "where Controle=" + caso.pedido),
              caso.gravado);
  }
}

TEST_F(PedidoVendaTest, ServiceInvoiceFollowsTheSequenceInVendorMode) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  // 10 is the length of the replaced name. The new name, together with the CNPJ setting below,
  // switches the installation to vendor mode.
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");  // with the vendor's registration number: vendor mode
  inst.EscreveIniTarvex(ini);
  // The highest stored NFe becomes 18501 (order 106).
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
                                 "update TABEST3A set NFe=18500 where Controle=105;"
                                 "update TABEST3A set NFe=18501 where Controle=106;"
                                 "update TABEST3A set NFe=18499 where Controle=107;");
  const std::string gerente = Entra("GERENTE", "gggggg");
  struct Caso {
    std::string pedido, nfe, mensagem, gravado;
  } casos[] = {
      {"108", "18502", "Alterações gravadas no pedido 108", "18502"},
      {"109", "18504", "Nº da NFS-e fora da sequencia!", ""},
      {"107", "18499", "Alterações gravadas no pedido 107", "18499"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nfe);
    EXPECT_THAT(Pedido(gerente, caso.pedido, {{"ORIGEM", "INCNOTA"}, {"ACAO", "GRAVAR"}, {"NFE", caso.nfe},
                                              {"DATAEMISSAO", "05/03/2024"}}),
                HasSubstr(caso.mensagem));
    EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select coalesce(NFe,'') from TABEST3A where Controle=" + caso.pedido),
              caso.gravado);
  }
  // The emission date is posted as day/month/year and stored in ISO form.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select DataNota from TABEST3A where Controle=108"), "2024-03-05");
}

TEST_F(PedidoVendaTest, OrderDataChangeKeepsTheFreightAtTheConfiguredDecimals) {
  Pedido(Entra("GERENTE", "gggggg"), "100",
         {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"VALORFRETE", "3,501"}, {"LKVENDEDOR", "1"}});
  // 3,501 is kept at the configured decimals and reads back as 3.5.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select ValorFrete from TABEST3A where Controle=100"), "3.5");
}

// The order's salesperson is one of TABVEND, or none (empty or 0).
TEST_F(PedidoVendaTest, OrderDataChangeRefusesASalespersonOfNoRecord) {
  // Each forged key is posted with a freight of 7. An unchanged freight afterwards shows that the
  // refusal stored none of the other fields either.
  const std::string gerente = Entra("GERENTE", "gggggg");
  auto grava = [&](const std::string& vendedor) {
    return Pedido(gerente, "100", {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"VALORFRETE", "7"},
                                   {"LKVENDEDOR", vendedor}});
  };
  const std::string antes = test::ConsultaValor(inst.Banco(), "select ValorFrete from TABEST3A where Controle=100");
  for (const char* forjado : test::kChavesForjadas)
    EXPECT_THAT(grava(forjado), HasSubstr("alert(\"Vendedor inválido.\");")) << forjado;
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select ValorFrete from TABEST3A where Controle=100"), antes);
  // A real salesperson stores both fields, giving "1/7".
  grava("1");
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkVendedor||'/'||ValorFrete from TABEST3A where Controle=100"),
            "1/7");
  // "0" is accepted as no salesperson and stored as 0.
  grava("0");
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkVendedor from TABEST3A where Controle=100"), "0");
}

TEST_F(PedidoVendaTest, OrderDataChangeMovesReceivablesToTheNewCustomer) {
  test::ExecutaSql(inst.Banco(), "insert into TABCLI(Controle,Codigo,Nome) values(2,'000002','Bruno');"
                                 "insert into TABCR2(lkest3a,lkcliente) values(100,1);");
  const std::string gerente = Entra("GERENTE", "gggggg");
  auto grava = [&](const std::string& codigo) {
    return Pedido(gerente, "100", {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"CODCLI", codigo},
                                   {"VALORFRETE", "3,50"}, {"LKVENDEDOR", "1"}, {"OBS", "Nova <obs>"}});
  };
  auto clientes = [&] {
    return test::ConsultaValor(inst.Banco(), "select (select LkCliente from TABEST3A where Controle=100)||'|'||"
                                             "(select group_concat(distinct LkCliente) from TABCR1 where LkEst3a=100)||'|'||"
                                             "(select group_concat(distinct LkCliente) from TABCR2 where LkEst3a=100)");
  };
  // An unknown customer code still saves freight and notes but keeps the customer, as the next
  // query shows.
  EXPECT_THAT(grava("999999"), HasSubstr("As alterações foram gravadas. O cliente não foi alterado."));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkCliente||'|'||ValorFrete||'|'||OBS from TABEST3A where Controle=100"),
            "1|3.5|Nova <obs>");
  const std::string pagina = grava("000002");
  EXPECT_THAT(pagina, HasSubstr("As alterações foram gravadas."));
  EXPECT_THAT(pagina, HasSubstr("Bruno - Código: 000002"));
  EXPECT_THAT(pagina, HasSubstr("Nova &lt;obs&gt;<BR>"));
  // A known code moves the order, its open receivables (TABCR1) and its settled ones (TABCR2) to
  // customer 2.
  EXPECT_EQ(clientes(), "2|2|2");
  // A code cleared or not posted keeps the order's customer and its receivables' debtor.
  EXPECT_THAT(grava(""), HasSubstr("As alterações foram gravadas. O cliente não foi alterado."));
  EXPECT_EQ(clientes(), "2|2|2");
  EXPECT_THAT(Pedido(gerente, "100", {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"VALORFRETE", "4,00"}}),
              HasSubstr("As alterações foram gravadas. O cliente não foi alterado."));
  EXPECT_EQ(clientes(), "2|2|2");
  // The freight change is stored even though the customer is kept.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select ValorFrete from TABEST3A where Controle=100"), "4");
}

TEST_F(PedidoVendaTest, OrderDataChangeNeedsLevelTwo) {
  const std::string balcao = Entra("BALCAO", "bbbbbb");
  const std::string antes = test::ConsultaValor(inst.Banco(), "select LkCliente||OBS from TABEST3A where Controle=100");
  // Level 1 is refused whether it asks for the form or posts GRAVAR, and it never gets the
  // customer-code field.
  for (const std::string acao : {"", "GRAVAR"}) {
    SCOPED_TRACE(acao);
    const std::string pagina = Pedido(balcao, "100", {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", acao}, {"CODCLI", ""}});
    EXPECT_THAT(pagina, HasSubstr("Você não pode acessar esta opção do sistema."));
    EXPECT_THAT(pagina, Not(HasSubstr("NAME=\"CODCLI\"")));
  }
  // The customer and notes are compared as one concatenated value, so any change to either shows
  // up.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkCliente||OBS from TABEST3A where Controle=100"), antes);
}

TEST_F(PedidoVendaTest, NotesAreAppended) {
  test::ExecutaSql(inst.Banco(), "update TABEST3A set OBS='A' where Controle=101");
  const std::string balcao = Entra("BALCAO", "bbbbbb");
  const std::string form = Pedido(balcao, "101", {{"ORIGEM", "INCLUIROBS"}});
  EXPECT_THAT(form, HasSubstr("<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80></TEXTAREA>"));
  // The posted text is trimmed and appended after a blank line: 'A' then CR LF CR LF then 'B'.
  EXPECT_THAT(Pedido(balcao, "101", {{"ORIGEM", "INCLUIROBS"}, {"ACAO", "GRAVAR"}, {"OBS", " B "}}),
              HasSubstr("As observações foram gravadas."));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select replace(replace(OBS,char(13),'\\r'),char(10),'\\n') from TABEST3A "
                                              "where Controle=101"),
            "A\\r\\n\\r\\nB");
  // the edit form keeps the stored notes escaped
  EXPECT_THAT(Pedido(Entra("GERENTE", "gggggg"), "100", {{"ORIGEM", "ALTERARDADOS"}}),
              HasSubstr("<TEXTAREA NAME=\"OBS\" ROWS=6 COLS=80>Linha &lt;1&gt;"));
}

// Order 110 pays by bank collection: 70 and 71 are on bank 2, 71 due in 3 days; 72 has no bank; 73 was sent to
// the bank. Order 111 pays the same way with one instalment without a bank.
constexpr const char* kCobranca =
    "insert into TABBANCO(Controle,Banco,Inicial,Inativo) values(2,'Banco Dois','000050',0),"
    "(3,'Banco Três','000120',0),(4,'Banco Velho','000900',1);"
    "insert into TABEST3A(Controle,Pedido,Data,LkReceb) values(110,110,'2024-03-01',5),(111,111,'2024-03-01',5);"
    "insert into TABCR1(Controle,LkEst3a,Parcela,Vencimento,NumDoc,Local,LkBanco,CobDataRem,OBS) values"
    "(70,110,'01/04',date('now','localtime','+30 days'),'000050','Banco Dois',2,NULL,NULL),"
    "(71,110,'02/04',date('now','localtime','+3 days'),'000051','Banco Dois',2,NULL,'Antiga'),"
    "(72,110,'03/04',date('now','localtime','+40 days'),'110','Loja',0,NULL,NULL),"
    "(73,110,'04/04',date('now','localtime','+50 days'),'000052','Banco Dois',2,'2024-03-02',NULL),"
    "(74,111,'01/01',date('now','localtime','+30 days'),'111','Loja',0,NULL,NULL);";

TEST_F(PedidoVendaTest, CollectionChangeGivesTheBanksNextNumbers) {
  // The order to move is 110. In TABBANCO, bank 3 hands out numbers from 000120 and bank 4 is
  // inactive.
  test::ExecutaSql(inst.Banco(), kCobranca);
  const std::string gerente = Entra("GERENTE", "gggggg");
  // Below level 2, outside the vendor's team, the change is refused whatever is posted.
  const std::string antes = test::ConsultaValor(inst.Banco(), "select group_concat(NumDoc||LkBanco) from TABCR1");
  EXPECT_THAT(Pedido(Entra("BALCAO", "bbbbbb"), "110", {{"ORIGEM", "ALTCOB"}, {"LKBANCO", "3"}}),
              HasSubstr(std::string(pages::kSemAcesso)));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select group_concat(NumDoc||LkBanco) from TABCR1"), antes);
  const std::string pagina =
      Pedido(gerente, "110", {{"ORIGEM", "ALTCOB"}, {"LKBANCO", "3"}});
  EXPECT_THAT(pagina, HasSubstr("Alterar forma de cobrança do pedido 110 para boleto"));
  // Instalments 70, 71 and 72 are changed. 73 already has a remittance date (CobDataRem), so it
  // keeps its number and bank, and the page says so.
  EXPECT_THAT(pagina, HasSubstr("Total de registros alterados: 3"));
  EXPECT_THAT(pagina, HasSubstr("Um ou mais boletos não puderam ser alterados pois estão com cobrança registrada."));
  // New numbers go out in Controle order from bank 3's Inicial: 000120, 000121 and 000122.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select group_concat(Controle||':'||NumDoc||':'||LkBanco||':'||Local) from "
                                              "(select * from TABCR1 where LkEst3a=110 order by Controle)"),
            "70:000120:3:Banco Três,71:000121:3:Banco Três,72:000122:3:Banco Três,73:000052:2:Banco Dois");
  // Inicial advances past the last number used to 000123, so the next move starts there.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Inicial from TABBANCO where Controle=3"), "000123");
  // the one due in 3 days moves to today + 10 and keeps its old date in the note; the others keep theirs, stored
  // as dates, as every writer stores them
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Vencimento=date('now','localtime','+10 days') from TABCR1 "
                                              "where Controle=71"),
            "1");
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select replace(OBS,char(13),'|') from TABCR1 where Controle=71"),
            "Antiga|Alterada a forma de cobrança para boleto, dados anteriores:|Nº do documento: 000051|"
            "Local de pagto: Banco Dois|Vencimento: " +
                test::ConsultaValor(inst.Banco(), "select strftime('%d/%m/%Y',date('now','localtime','+3 days'))"));
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select group_concat(Controle||':'||Vencimento) from "
                                              "(select * from TABCR1 where Controle in (70,72) order by Controle)"),
            "70:" + Date::Today().AddDays(30).ToIso() + ",72:" + Date::Today().AddDays(40).ToIso());
}

TEST_F(PedidoVendaTest, CollectionChangeRefusals) {
  // Every refusal here and the bank choice form must leave the business tables exactly as they
  // were.
  test::ExecutaSql(inst.Banco(), kCobranca);
  const std::string gerente = Entra("GERENTE", "gggggg");
  const std::string antes = test::ConteudoBanco(inst.Banco());
  // boletos already issued: one falls due too soon
  EXPECT_THAT(Pedido(gerente, "110", {{"ORIGEM", "ALTCOB"}, {"TEMBOLETO", "1"}}),
              HasSubstr("Não é possível fazer a alteração do banco pois um ou mais boletos estão com a data de "
                        "vencimento muito próxima."));
  EXPECT_THAT(Pedido(gerente, "110", {{"ORIGEM", "ALTCOB"}, {"LKBANCO", "4"}}), HasSubstr("Banco inexistente ou inativo."));
  // Order 101 is paid by card, not by bank collection, so the change is not offered for it.
  EXPECT_THAT(Pedido(gerente, "101", {{"ORIGEM", "ALTCOB"}, {"LKBANCO", "3"}}),
              HasSubstr("Você não pode acessar esta opção do sistema."));
  // the choice of a bank lists only the active ones, the setting's bank first chosen
  const std::string escolha = Pedido(gerente, "111", {{"ORIGEM", "ALTCOB"}});
  EXPECT_THAT(escolha, HasSubstr("Selecione o banco:"));
  EXPECT_THAT(escolha, HasSubstr("Banco Três"));
  EXPECT_THAT(escolha, Not(HasSubstr("Banco Velho")));
  // The dump section from "[TabTARVEX]" up to the next line that opens with "[" is cut out. The
  // rest of the dump must match.
  auto negocio = [](std::string dados) {  // every table but the sessions', which each request touches
    const std::size_t inicio = dados.find("[TabTARVEX]");
    return dados.erase(inicio, dados.find("\n[", inicio) - inicio);
  };
  EXPECT_EQ(negocio(test::ConteudoBanco(inst.Banco())), negocio(antes));
}

// Two CGI processes move two orders to one bank at the same time: no number is handed out twice.
TEST_F(PedidoVendaTest, ConcurrentCollectionChangesTakeDistinctNumbers) {
  // Both requests go to bank 3, whose numbers start at 000120.
  test::ExecutaSql(inst.Banco(), kCobranca);
  const std::string gerente = Entra("GERENTE", "gggggg");
  std::vector<FILE*> processos;
  for (const char* pedido : {"110", "111"}) {
    // Each process reads its own form body from a file on standard input, and CONTENT_LENGTH is
    // that body's size.
    const std::string corpo = "VALIDADOR=" + gerente + "&CONTROLEVENDA=" + pedido + "&ORIGEM=ALTCOB&LKBANCO=3";
    const auto arquivo = inst.Raiz() / (std::string("corpo") + pedido + ".txt");
    test::WriteFile(arquivo, corpo);
    // env -i starts the CGI binary with only the listed variables and the installation's own
    // environment.
    const std::string comando =
        "env -i " + inst.AmbienteCgi() + " GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=POST "
        "PATH_INFO=/MostraSaidaEstoque SCRIPT_NAME=/cgi-bin/tarvex HTTP_HOST=localhost REMOTE_ADDR=127.0.0.1 "
        "HTTP_USER_AGENT='Mozilla/5.0 (X11; Linux x86_64)' CONTENT_TYPE=application/x-www-form-urlencoded "
        "CONTENT_LENGTH=" + std::to_string(corpo.size()) + " " + TARVEX_BINARY + " < '" + arquivo.string() + "'";
    processos.push_back(popen(comando.c_str(), "r"));
  }
  // Both processes are started before either output is read, so they run at the same time. Each
  // output is read to the end before pclose.
  for (FILE* processo : processos) {
    std::string saida;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, processo)) > 0;) saida.append(buffer, n);
    pclose(processo);
    EXPECT_THAT(saida, HasSubstr("Total de registros alterados:"));
  }
  // Order 110 moves three instalments (73 is already sent to the bank) and order 111 moves one.
  // That makes four rows on bank 3 with four distinct numbers.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select count(*)||'|'||count(distinct NumDoc) from TABCR1 where LkBanco=3"),
            "4|4");
  // 000120 advanced by the four numbers handed out is 000124.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select Inicial from TABBANCO where Controle=3"), "000124");
}

TEST_F(PedidoVendaTest, EditPageOffersTheCollectionChange) {
  test::ExecutaSql(inst.Banco(), kCobranca);
  const std::string gerente = Entra("GERENTE", "gggggg");
  struct Caso {
    std::string pedido, temBoleto, botao;
  } casos[] = {{"110", "", "VALUE=\"Alterar cobrança\""}, {"110", "1", "VALUE=\"Alterar boletos\""}, {"103", "", ""}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pedido + caso.temBoleto);
    const std::string pagina = Pedido(gerente, caso.pedido, {{"ORIGEM", "ALTERARDADOS"}, {"TEMBOLETO", caso.temBoleto}});
    EXPECT_EQ(pagina.find("name=\"ORIGEM\" value=\"ALTCOB\"") != std::string::npos, !caso.botao.empty());
    EXPECT_THAT(pagina, HasSubstr(caso.botao));
  }
  // with one active bank the form carries it and asks first
  test::ExecutaSql(inst.Banco(), "update TABBANCO set Inativo=1 where Controle=2");
  const std::string pagina = Pedido(gerente, "110", {{"ORIGEM", "INCLUIROBS"}});
  EXPECT_THAT(pagina, HasSubstr("Deseja alterar a forma de pagamento deste pedido para BOLETO?"));
  EXPECT_THAT(pagina, HasSubstr("name=\"LKBANCO\" value=\"3\""));
}

TEST_F(PedidoVendaTest, WebShopCardIsMaskedOnPageAndReceipt) {
  // The shop's CGI file and its settings, which name salesperson 1, are created for this test.
  test::WriteFile(inst.Raiz() / "inetpub" / "wwwroot" / "cgi-bin" / "LojaVirtual.cgi", "");
  test::WriteFile(inst.Raiz() / "lojavirtual" / "lojavirtual.ini", "[Geral]\r\nVendedor=1\r\n");
  // Order 102 now belongs to salesperson 1 and customer 1, whose record holds a card number,
  // validity, security code and printed name.
  test::ExecutaSql(inst.Banco(), "update TABEST3A set LkVendedor=1, LkCliente=1 where Controle=102;"
                                 "update TABCLI set LkCartao=1, NumCartao='4111111111119876', Validade='10/2029', "
                                 "CodSeg='987', NomeImp='ANA <C>' where Controle=1;");
  const std::string admin = Entra("ADMIN", "123456");
  // The order page and the receipt must both show only the last four digits and the escaped
  // printed name, and neither shows the security code.
  for (const std::string origem : {"", "CVENDA"}) {
    SCOPED_TRACE(origem);
    const std::string pagina = Pedido(admin, "102", {{"ORIGEM", origem}});
    EXPECT_THAT(pagina, HasSubstr("Cartão de crédito:"));
    EXPECT_THAT(pagina, HasSubstr("**** 9876"));
    EXPECT_THAT(pagina, HasSubstr("ANA &lt;C&gt;"));
    EXPECT_THAT(pagina, Not(HasSubstr("4111111111119876")));
    EXPECT_THAT(pagina, Not(HasSubstr("Código de segurança")));
  }
  // another salesperson's order shows no stored card
  test::ExecutaSql(inst.Banco(), "update TABEST3A set LkVendedor=NULL where Controle=102");
  // With no salesperson on the order, the stored card block disappears.
  EXPECT_THAT(Pedido(admin, "102"), Not(HasSubstr("Cartão de crédito:")));
}

TEST_F(PedidoVendaTest, InvoiceBlockOnThePageOnly) {
  // Order 105 gets a note, series, date, service NFe, coupon number and user. Order 104 keeps nfe
  // 12 with no note and a coupon number that is not a number.
  test::ExecutaSql(inst.Banco(), "update TABEST3A set Nota=1501, Serie='1', DataNota='2024-03-02', NFe=18500, "
                                 "NumCF='004512', LkUser=2 where Controle=105;"
                                 "update TABEST3A set NFe=12, Nota=NULL, NumCF='x' where Controle=104;");
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Pedido(admin, "105");
  for (const char* trecho :
       {"Nota fiscal: 1501-1 emitida em 02/03/2024 - NFe serviço: 18500 emitida em 02/03/2024", "Cupom fiscal nº 4512",
        "<A HREF=\"https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx?tipoConsulta=completa&amp;"
        "tipoConteudo=XbSeqxE8pl8=&amp;nfe=35240311222333000181550010000001231000001234\" target=\"new\" rel=\"noopener\">",
        "<BR>Usuário: GERENTE"})
    EXPECT_THAT(pagina, HasSubstr(trecho));
  const std::string outra = Pedido(admin, "104");
  // With no note, nfe 12 is labelled as a service invoice. The non-numeric coupon number shows no
  // coupon line.
  EXPECT_THAT(outra, HasSubstr("Nota fiscal: 12 (nfe serviço)"));
  EXPECT_THAT(outra, Not(HasSubstr("Cupom fiscal")));
  // The line naming the user who entered the invoice appears for ADMIN but not for GERENTE.
  EXPECT_THAT(Pedido(Entra("GERENTE", "gggggg"), "105"), Not(HasSubstr("<BR>Usuário: GERENTE")));
  const std::string recibo = Pedido(admin, "105", {{"ORIGEM", "CVENDA"}});
  // The receipt leaves out the whole invoice block.
  for (const char* ausente : {"Nota fiscal:", "Cupom fiscal", "Chave de acesso", "<BR>Usuário: GERENTE"})
    EXPECT_THAT(recibo, Not(HasSubstr(ausente)));
}

TEST_F(PedidoVendaTest, VendorModeButtonsAndReseller) {
  std::string ini = InstalacaoTeste::IniTarvexPadrao();
  ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");  // with the vendor's registration number: vendor mode
  inst.EscreveIniTarvex(ini);
  // Revenda=1 links order 102 to customer 1 as its representative, shown with code and escaped
  // name.
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','11222333000181');"
                                 "update TABEST3A set Revenda=1 where Controle=102;");
  const std::string gerente = Entra("GERENTE", "gggggg");
  const std::string pagina = Pedido(gerente, "102");
  EXPECT_THAT(pagina, HasSubstr("Representante: 000001 - Ana &lt;Clara&gt;"));
  // level 2 cancels a card payment only on a cancelled order, and gets "Incluir OBS" in second place
  EXPECT_EQ(Botoes(pagina), "Imprimir|Voltar|Menu principal|Apagar|Incluir nº da nota|Alterar dados|Incluir OBS");
  // Marking the order as cancelled adds the card-cancel button ahead of "Incluir OBS".
  test::ExecutaSql(inst.Banco(), "update TABEST3A set Cancelada=1 where Controle=102");
  EXPECT_EQ(Botoes(Pedido(gerente, "102")),
            "Imprimir|Voltar|Menu principal|Apagar|Incluir nº da nota|Alterar dados|Cancelar pag. cartão|Incluir OBS");
}

TEST_F(PedidoVendaTest, OrderWithoutSalespersonKeepsNoneWhenSaved) {
  const std::string gerente = Entra("GERENTE", "gggggg");
  // An order with no salesperson opens the edit form with the empty option selected.
  EXPECT_THAT(Pedido(gerente, "101", {{"ORIGEM", "ALTERARDADOS"}}), HasSubstr("<OPTION SELECTED VALUE=\"\"></option>"));
  // Saving that empty choice stores 0, not NULL.
  Pedido(gerente, "101", {{"ORIGEM", "ALTERARDADOS"}, {"ACAO", "GRAVAR"}, {"LKVENDEDOR", ""}});
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select LkVendedor from TABEST3A where Controle=101"), "0");
}

}  // namespace
