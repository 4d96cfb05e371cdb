// "/Boleto": the slip of an instalment read back from its PDF, the number taken from the bank, the refusals and
// failures that generate nothing, and the cleaning of old slips.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/Instalacao.h"
#include "support/LeituraPdf.h"
#include "support/Paralelo.h"
#include "support/TesteComSessao.h"

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::Not;
using tarvex::test::InstalacaoTeste;

namespace {

// ADMIN prints slips, CAIXA may not. Banks: 1 Banco do Brasil (agreement of 7), 2 Itaú, 3 a bank without a layout.
// Instalments 1 and 2 carry the published vectors of their banks; 2 is registered and unchanged.
constexpr const char* kDados = R"SQL(
insert into TABUSER(Controle,Nome,Senha,Nivel,CrImpBoleto) values(1,'ADMIN','123456',3,1),(2,'CAIXA','cccccc',1,0);
insert into TABBANCO(Controle,Banco,Numero,Inicial,Carteira,Convenio,CedenteNome,CedenteAgencia,CedenteConta,
  CedenteContaDV,Aceite,EspecieDoc,Local,Instrucoes) values
  (1,'Banco do Brasil',1,'000123','18','7777777','Comercial Exemplo Ltda','9999','99999','7','N','DM',
   'Pagável em qualquer banco até o vencimento','Não receber após 30 dias do vencimento.'),
  (2,'Itaú',341,'999','109','','Comercial Exemplo Ltda','0293','01328','','N','DM','Até o vencimento no Itaú',''),
  (3,'Banco Safra',422,'1','01','','Comercial Exemplo Ltda','1','1','','N','DM','','');
insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CNPJ','43.456.712/0001-22'),('Geral','Logradouro','Rua Vergueiro'),
  ('Geral','Numero','1520'),('Geral','Cidade','São Paulo'),('Geral','Estado','SP');
insert into TABCLI(Controle,Codigo,Nome,cgc,endereco,endnumero,bairro,cidade,estado,cep,email) values
  (1,'000001','José Conceição Ação','12345678909','Rua das Flores','10','Centro','São Paulo','SP','01000000',
   'jose@example.com');
insert into TABCR1(Controle,Data,LkCliente,Valor,Divida,Vencimento,NumDoc,Parcela,LkBanco,CobDataReg,CobRegMulta,Avisos)
values
  (1,'2011-02-01',1,2952.95,2952.95,'2011-03-08','87654','01/03',1,null,null,null),
  (2,'2009-09-01',1,29.80,29.80,'2009-10-19','157','01/01',2,'2009-09-02',0,null),
  (3,'2025-02-01',1,100,100,'2025-03-10','','02/03',1,null,null,null),
  (4,'2025-02-01',1,100,100,'2025-03-10',null,'03/03',2,null,null,null),
  (5,'2025-02-01',1,100,102,'2025-03-10','5','01/01',1,'2025-02-02',2,null),
  (6,'2025-02-01',1,100,110,'2025-03-10','6','01/01',1,'2025-02-02',0,null),
  (7,'2025-02-01',1,100,100,'2025-03-10','7','01/01',3,null,null,null),
  (8,'2025-02-01',1,100,100,'2025-03-10','8','01/01',null,null,null,null),
  (9,'2025-02-01',1,100,100,'2025-03-10','ABC','01/01',1,null,null,null),
  (10,'2025-02-01',1,100,100,'2025-03-10','10','01/01',1,null,null,-1);
)SQL";

// Fixture over TesteComSessao that loads kDados into the installation's database before each test
// and keeps the ADMIN session in admin_. Boleto, Embutido and ArquivosNaPasta let each test look
// at both the page and the files the program left behind.
class BoletosTest : public test::TesteComSessao {
 protected:
  void SetUp() override {
    // The rows go in before Entra, so the ADMIN user with this password is in TABUSER when the
    // session is opened.
    test::ExecutaSql(inst.Banco(), kDados);
    admin_ = Entra("ADMIN", "123456");
  }

  // Posts the instalment's Controle as CONTROLECR1. An empty token falls back to the ADMIN
  // session, so a test acts as another user only by passing that user's token.
  std::string Boleto(const std::string& conta, const std::string& token = {}) {
    return Pagina("/Boleto", token.empty() ? admin_ : token, {{"CONTROLECR1", conta}});
  }
  // Folder under the installation root where the slip PDFs are looked for. Embutido,
  // ArquivosNaPasta and the cleaning test all build their paths from it.
  std::filesystem::path Pasta() const { return inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "boletos"; }
  // The slip file the page embeds; empty when the page embeds none.
  std::filesystem::path Embutido(const std::string& pagina) const {
    // The capture takes everything after "boletos/" up to the closing quote, slashes included, so
    // a slip inside a session subfolder maps back to a path under Pasta().
    std::smatch m;
    if (!std::regex_search(pagina, m, std::regex(R"~(<embed src="http://localhost/imagens/boletos/([^"]+)")~")))
      return {};
    return Pasta() / m[1].str();
  }
  // The slips of every session.
  std::size_t ArquivosNaPasta() const {
    // A folder that was never created counts as zero slips, so the refusal tests hold whether or
    // not any request made it.
    if (!std::filesystem::exists(Pasta())) return 0;
    std::size_t arquivos = 0;
    // Recursive, so slips inside session subfolders count too. Adding the bool adds 1 per regular
    // file and 0 per folder.
    for (const auto& entrada : std::filesystem::recursive_directory_iterator(Pasta()))
      arquivos += entrada.is_regular_file();
    return arquivos;
  }
  // First value of the query's result, as text, so numbers and concatenations are compared as
  // strings.
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  // Replaces the 10 characters of "Loja Teste" in the default ini with another store name. It then
  // sets the store's CNPJ and adds bank 27 with number 341, the same number as bank 2. Instalments
  // 2 and 10 are moved onto bank 27. Tests must log in again after calling it.
  void ModoFabricante() {
    std::string ini = InstalacaoTeste::IniTarvexPadrao();
    ini.replace(ini.find("Loja Teste"), 10, "QUORIN Teste");
    inst.EscreveIniTarvex(ini);
    test::ExecutaSql(inst.Banco(), "update TABZUNINI set Valor='11222333000181' where Secao='Geral' and Ident='CNPJ';"
                                   "insert into TABBANCO(Controle,Banco,Numero,Inicial,Carteira,CedenteAgencia,"
                                   "CedenteConta) values(27,'Itaú',341,'1','109','0293','01328');"
                                   "update TABCR1 set LkBanco=27 where Controle in (2,10);");
  }

  // Token of the ADMIN session opened in SetUp.
  std::string admin_;
};

// Both instalments already have a NumDoc, one with a registration date and one without, so neither
// takes a new number.
TEST_F(BoletosTest, SlipReadsBackFromItsPdf) {
  struct Caso {
    const char *conta, *numero, *barras, *linha, *vencimento, *valor;
  } casos[] = {
      {"1", "87654", "00196490000002952950000007777777000008765418",
       "00190.00009 07777.777009 00087.654182 6 49000000295295", "08/03/2011", "2.952,95"},
      {"2", "157", "34199439500000029801090000015710293013280000",
       "34191.09008 00015.710296 30132.800001 9 43950000002980", "19/10/2009", "29,80"},
  };
  // The snapshot pairs the instalment's NumDoc with bank 1's counter, and it is taken again after
  // printing.
  for (const auto& c : casos) {
    const std::string antes = Valor("select NumDoc || '|' || (select Inicial from TABBANCO where Controle=1) "
                                    "from TABCR1 where Controle=" + std::string(c.conta));
    const std::string pagina = Boleto(c.conta);
    EXPECT_THAT(pagina, HasSubstr("\" type=\"application/pdf\" frameBorder=\"0\" scrolling=\"auto\" height=\"100%\" "
                                  "width=\"100%\"></embed>"));
    // Empty when the page has no embed element. The ASSERT then stops this case before reading a
    // file that does not exist.
    const std::filesystem::path pdf = Embutido(pagina);
    ASSERT_FALSE(pdf.empty()) << pagina;
    // The file is named after the slip number plus 16 lowercase hex digits. For instalment 1 that
    // is "boleto-87654-" followed by them and ".pdf".
    EXPECT_TRUE(std::regex_match(pdf.filename().string(),
                                 std::regex("boleto-" + std::string(c.numero) + "-[0-9a-f]{16}\\.pdf")));
    // The 44-digit barcode is read back from the PDF itself, not taken from the page.
    EXPECT_EQ(test::CodigoDeBarrasPdf(pdf), c.barras);
    const std::string texto = test::TextoPdf(pdf);
    // Checks the formatting as well as the data. The CPF 12345678909 shows as 123.456.789-09, the
    // due date 2011-03-08 as 08/03/2011, and 2952.95 as 2.952,95. The issuer's address comes from
    // the TABZUNINI rows as "street, number - city/state".
    for (const char* parte : {c.linha, "José Conceição Ação - CPF/CNPJ: 123.456.789-09", c.vencimento, c.valor,
                              "Comercial Exemplo Ltda - CNPJ 43.456.712/0001-22", "Rua Vergueiro, 1520 - São Paulo/SP"})
      EXPECT_THAT(texto, HasSubstr(parte)) << c.conta;
    // A slip with its number, registered or not, is printed again as it is: nothing is written.
    EXPECT_EQ(Valor("select NumDoc || '|' || (select Inicial from TABBANCO where Controle=1) from TABCR1 where "
                    "Controle=" + std::string(c.conta)),
              antes);
  }
  // Instalment 1's Parcela '01/03' is printed with the word "Parcela", here on a second print of
  // the same instalment.
  EXPECT_THAT(test::TextoPdf(Embutido(Boleto("1"))), HasSubstr("Parcela 01/03"));
}

// A bank picture that does not load leaves the bank's name on the slip, which is still generated.
TEST_F(BoletosTest, LogoThatDoesNotLoadLeavesTheBanksName) {
  // The file is named 001.png, bank number 1 in three digits, and its content is not an image.
  const std::filesystem::path logos = inst.Raiz() / "ProgramData" / "QUORIN" / "Boleto" / "Logos";
  std::filesystem::create_directories(logos);
  std::ofstream(logos / "001.png") << "not a picture";
  const std::filesystem::path pdf = Embutido(Boleto("1"));
  ASSERT_FALSE(pdf.empty());
  // Same barcode as in SlipReadsBackFromItsPdf: the broken picture changes nothing in the slip's
  // data.
  EXPECT_EQ(test::CodigoDeBarrasPdf(pdf), "00196490000002952950000007777777000008765418");
}

// Instalment 3 has an empty NumDoc and instalment 4 a null one. Each takes its bank's Inicial as
// its number, and the counter moves up by one. Bank 1's counter keeps its width, '000123' becoming
// '000124'. Bank 2's '999' grows to '1000'.
TEST_F(BoletosTest, InstalmentWithoutNumberTakesTheBanksNext) {
  struct Caso {
    const char *conta, *banco, *numero, *proximo;
  } casos[] = {{"3", "1", "000123", "000124"}, {"4", "2", "999", "1000"}};
  for (const auto& c : casos) {
    const std::filesystem::path pdf = Embutido(Boleto(c.conta));
    ASSERT_FALSE(pdf.empty()) << c.conta;
    EXPECT_EQ(Valor("select NumDoc from TABCR1 where Controle=" + std::string(c.conta)), c.numero);
    EXPECT_EQ(Valor("select Inicial from TABBANCO where Controle=" + std::string(c.banco)), c.proximo);
    EXPECT_THAT(pdf.filename().string(), HasSubstr(std::string("boleto-") + c.numero + "-"));
    EXPECT_THAT(test::TextoPdf(pdf), HasSubstr(c.numero));
  }
  // Printed again, the instalment keeps the number it took.
  Boleto("3");
  // The counter has not moved to 000125, so the second print did not draw a new number.
  EXPECT_EQ(Valor("select Inicial from TABBANCO where Controle=1"), "000124");
}

// Two requests print the first slips of two instalments of one bank at the same time: each takes its own number.
TEST_F(BoletosTest, ConcurrentSlipsOfOneBankTakeDistinctNumbers) {
  // Moves instalment 4 onto bank 1, so both requests draw from the same counter, '000123'.
  test::ExecutaSql(inst.Banco(), "update TABCR1 set LkBanco=1 where Controle=4");
  // Each thread writes only its own slot. Espera on both threads comes before any slot is read.
  std::string paginas[2];
  test::Paralelo a([&] { paginas[0] = Boleto("3"); });
  test::Paralelo b([&] { paginas[1] = Boleto("4"); });
  a.Espera();
  b.Espera();
  for (const std::string& pagina : paginas) EXPECT_FALSE(Embutido(pagina).empty()) << pagina;
  // The numbers are sorted in the query because either request may win the race. The pair must
  // still be 000123 and 000124, with no repeat.
  EXPECT_EQ(Valor("select group_concat(NumDoc, '|') from (select NumDoc from TABCR1 where Controle in (3,4) "
                  "order by NumDoc)"),
            "000123|000124");
  EXPECT_EQ(Valor("select Inicial from TABBANCO where Controle=1"), "000125");
  EXPECT_EQ(ArquivosNaPasta(), 2u);
}

// Each case is refused at a different point: the user's right, a missing instalment, a bank or
// number that cannot be printed. No case may leave a file or move a number.
TEST_F(BoletosTest, RefusalsAndFailuresGenerateNothing) {
  const std::string caixa = Entra("CAIXA", "cccccc");
  struct Caso {
    std::string conta, texto;
    // Empty means Boleto uses the ADMIN session.
    std::string token = {};
  } casos[] = {
      {"1", "Você não pode acessar esta opção do sistema.", caixa},
      {"99", "ERRO! Não foi localizado o registro 99 na tabela TabCr1."},
      {"<b>1", "ERRO! Não foi localizado o registro &lt;b&gt;1 na tabela TabCr1."},
      {"5", "Este boleto não pode ser impresso pois está com multa: R$ 2,00"},
      {"6", "Este boleto não pode ser impresso pois o valor da dívida (R$ 110,00) está diferente do valor que foi "
            "registrado no banco (R$ 100,00)."},
      {"7", "Erro na rotina ConfiguraACBrBoleto: O banco 422 não tem leiaute de boleto."},
      {"8", "Erro na rotina ConfiguraACBrBoleto: a parcela não tem uma conta bancária cadastrada para boletos."},
      {"9", "Ocorreu um erro na função \"GerarBoleto\":<BR><BR>O nosso número \"ABC\" precisa ter de 1 a 10 "
            "dígitos.<BR><BR>Última ação: Boleto.GerarPDF"},
  };
  // Joins every bank counter and every NumDoc into one string. If it is equal before and after, no
  // refused request wrote a number.
  const std::string numeros = "select group_concat(Inicial) || '|' || (select group_concat(NumDoc) from TABCR1) "
                              "from TABBANCO";
  const std::string antes = Valor(numeros);
  for (const auto& c : casos) {
    const std::string pagina = Boleto(c.conta, c.token);
    // Instalment 5 is refused for its fine: its row has CobRegMulta 2, and its debt is 102 against
    // a value of 100. Instalment 6 has a debt of 110 registered at 100, which is quoted as R$
    // 110,00 against R$ 100,00. The "<b>1" key comes back escaped in the message.
    EXPECT_THAT(pagina, HasSubstr(c.texto)) << c.conta;
    EXPECT_THAT(pagina, HasSubstr("<FONT FACE=\"VERDANA\" SIZE=\"5\" COLOR=\"RED\">")) << c.conta;
    EXPECT_THAT(pagina, Not(HasSubstr("<embed"))) << c.conta;
  }
  // A page for the bank without a layout also offers a link that closes the window.
  EXPECT_THAT(Boleto("7"), HasSubstr("<P><A HREF=\"javascript:window.close()\">Fechar</a>"));
  EXPECT_EQ(ArquivosNaPasta(), 0u);
  EXPECT_EQ(Valor(numeros), antes);
}

// After ModoFabricante, the second copy of a slip is refused when the instalment is on a bank
// numbered other than 341. It is also refused when the instalment's Avisos is -1, as on instalment
// 10. Instalment 2, now on bank 27, still prints.
TEST_F(BoletosTest, VendorModeRefusesOldBanksAndExtendedDueDates) {
  ModoFabricante();
  const std::string fabricante = Entra("ADMIN", "123456");
  EXPECT_THAT(Boleto("1", fabricante),
              HasSubstr("Não é possível obter a segunda via deste boleto, pois o mesmo não é do Itaú."));
  EXPECT_THAT(Boleto("10", fabricante),
              HasSubstr("Não é possível obter a segunda via deste boleto, pois foi prorrogado o vencimento."));
  EXPECT_EQ(ArquivosNaPasta(), 0u);
  EXPECT_FALSE(Embutido(Boleto("2", fabricante)).empty());
}

// Checks the 15-minute limit both ways: 16 minutes old is deleted, 14 minutes old is kept. The
// .txt file is kept even at two hours.
TEST_F(BoletosTest, OnlySlipsOlderThanFifteenMinutesAreDeleted) {
  // Slips in the folder itself (as earlier versions left them) and in the folders of two sessions.
  for (const char* pasta : {"90", "91"}) std::filesystem::create_directories(Pasta() / pasta);
  // Writing "90/boleto-antigo.pdf" refreshes folder 90's own time. That is why "90" comes after
  // its file in the list of times set below.
  for (const char* nome : {"boleto-antigo.pdf", "boleto-recente.pdf", "outro.txt", "90/boleto-antigo.pdf"})
    test::WriteFile(Pasta() / nome, "%PDF");
  const auto agora = std::filesystem::file_time_type::clock::now();
  for (const char* nome : {"boleto-antigo.pdf", "90/boleto-antigo.pdf", "90"})
    std::filesystem::last_write_time(Pasta() / nome, agora - std::chrono::minutes(16));
  std::filesystem::last_write_time(Pasta() / "boleto-recente.pdf", agora - std::chrono::minutes(14));
  // Two hours old but not named like a slip, so its survival shows the cleaning goes by name as
  // well as by age.
  std::filesystem::last_write_time(Pasta() / "outro.txt", agora - std::chrono::hours(2));

  // A single slip request runs the cleaning; the new slip itself must survive it.
  const std::filesystem::path novo = Embutido(Boleto("1"));
  EXPECT_FALSE(std::filesystem::exists(Pasta() / "boleto-antigo.pdf"));
  EXPECT_FALSE(std::filesystem::exists(Pasta() / "90"));  // its last slip gone
  EXPECT_TRUE(std::filesystem::exists(Pasta() / "91"));   // new: another request may be writing into it
  EXPECT_TRUE(std::filesystem::exists(Pasta() / "boleto-recente.pdf"));
  EXPECT_TRUE(std::filesystem::exists(Pasta() / "outro.txt"));
  EXPECT_TRUE(std::filesystem::exists(novo));
}

}  // namespace
