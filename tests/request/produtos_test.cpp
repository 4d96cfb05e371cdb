// Products: the search and its list, the product card and photo, the notes page, the edit and the new product
// with its proposed code and opening stock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <jpeglib.h>

#include "pages/Validacao.h"
#include "pages/Fragmentos.h"
#include "support/Instalacao.h"
#include "support/TesteComSessao.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace tarvex;
using tarvex::test::Contem;
using tarvex::test::InstalacaoTeste;

namespace {

// Held as a std::string so HasSubstr receives the same type as the other expected texts.
const std::string kSemAcesso(pages::kSemAcesso);

// ADMIN: level 3, every right; SUPER: level 2 without SW_VPC; ESTOQ: level 1 with the stock rights; VENDE: no
// stock right; NOVO: stock control without the right to add products.
constexpr const char* kUsuarios =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnCtrlEst,EstIncProd,SW_VPC,MnFornec) values"
    "(1,'ADMIN','123456',3,1,1,1,1),"
    "(2,'SUPER','super1',2,1,1,0,0),"
    "(3,'ESTOQ','estoq1',1,1,1,1,0),"
    "(4,'VENDE','vende1',3,0,1,1,1),"
    "(5,'NOVO','novo12',3,1,0,1,1);";

// 4 is out of stock, 5 inactive; 3 has a name with markup and no cost.
constexpr const char* kProdutos =
    "insert into TABEST8(Controle,Setor) values(1,'Ferragens'),(2,'Elétrica');"
    "insert into TABFOR(Controle,Codigo,Empresa) values(1,'000001','Forte Ferramentas'),(2,'000002','Lumitec');"
    "insert into TABEST1(Controle,Codigo,CodInterno,Produto,Fabricante,Unidade,LkSetor,LkFornec,Quantidade,"
    "EstMinimo,PrecoCusto,PrecoVenda,PesoBruto,OBS,Inativo) values"
    "(1,'000101','PAR-6','Parafuso sextavado 6 mm','Forte','UN',1,1,100,10,50,75,0.2,'Caixa com 100.\nAço zincado.',0),"
    "(2,'000102','PAR-8','PARAFUSO AUTOATARRAXANTE','Fixa','UN',1,1,40,10,5,12.5,0,'',0),"
    "(3,'000103','LAM-9','Lâmpada <b>LED</b>','Lumitec','UN',2,2,30,5,0,12.5,0,NULL,0),"
    "(4,'PARAFUSO','BUC-6','Bucha 6 mm para parafuso','Fixa','UN',1,NULL,0,10,1,2,0,NULL,0),"
    "(5,'000105','PAR-X','Parafuso fora de linha','Forte','UN',1,1,9,0,1,2,0,NULL,1);";

// A real JPEG of a few pixels, encoded here so the fixture is what the decoder accepts.
std::string JpegPequeno() {
  jpeg_compress_struct info{};
  jpeg_error_mgr erro{};
  // The standard libjpeg error manager exits the process on a fatal error instead of returning, so
  // this helper has no error path of its own.
  info.err = jpeg_std_error(&erro);
  jpeg_create_compress(&info);
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  // libjpeg allocates the output buffer and sets saida and tamanho when compression finishes. The
  // copy therefore has to follow jpeg_finish_compress, and the free has to follow the copy.
  jpeg_mem_dest(&info, &saida, &tamanho);
  info.image_width = 2;
  info.image_height = 2;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  // One row of two RGB pixels at three bytes each. The loop below writes this same row for both
  // scanlines of the 2×2 image.
  unsigned char pixels[6] = {255, 0, 0, 0, 0, 255};
  JSAMPROW linha[1] = {pixels};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, linha, 1);
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<char*>(saida), tamanho);
  jpeg_destroy_compress(&info);
  std::free(saida);
  return bytes;
}

// Writes each byte as two upper-case hex digits for the SQL blob literals X'...'. For example, the
// bytes 0xFF 0x00 become "FF00". Iterating as unsigned char keeps bytes above 0x7F from being
// sign-extended into eight digits, and par has room for the two digits plus the terminator.
std::string Hex(const std::string& bytes) {
  std::string texto;
  char par[3];
  for (unsigned char c : bytes) {
    std::snprintf(par, sizeof par, "%02X", c);
    texto += par;
  }
  return texto;
}

// Reads the file in binary mode so that a written photo can be compared byte for byte with the
// blob stored in the table.
std::string LeArquivo(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << entrada.rdbuf();
  return conteudo.str();
}

// The codes of the products listed ("Ver todos os dados do produto <code>").
std::set<std::string> Codigos(const std::string& pagina) {
  // A set drops repeated links and sorts the codes, so the tests compare which products are
  // listed, not their order. Order is checked separately with find().
  std::set<std::string> codigos;
  // The capture runs from after the link text up to the next double quote, which is where the code
  // ends in the link's attribute.
  const std::regex re("Ver todos os dados do produto ([^\"]*)\"");
  for (std::sregex_iterator it(pagina.begin(), pagina.end(), re), fim; it != fim; ++it) codigos.insert((*it)[1]);
  return codigos;
}

class ProdutosTest : public tarvex::test::TesteComSessao {
 protected:
  // Users go in before products, so every test starts from the same five users and five products.
  // Tests that need more rows add them themselves.
  void SetUp() override { test::ExecutaSql(inst.Banco(), std::string(kUsuarios) + kProdutos); }

  std::string Valor(const std::string& sql) { return test::ConsultaValor(inst.Banco(), sql); }
  // coluna is pasted into the SQL as it stands, so callers can pass an expression joined with ||
  // and read several columns as one "a|b|c" value.
  std::string Produto(int controle, const std::string& coluna) {
    return Valor("select " + coluna + " from TABEST1 where Controle=" + std::to_string(controle));
  }
  // The folder, under the installation root, where the card writes product photos. The page links
  // to it as /imagens/temp/.
  std::filesystem::path PastaFotos() const { return inst.Raiz() / "inetpub" / "wwwroot" / "imagens" / "temp"; }

};

// --- Rights ------------------------------------------------------------------------------------------------

TEST_F(ProdutosTest, EachActionRefusesUsersWithoutItsRightOrLevel) {
  // VENDE lacks MnCtrlEst, NOVO lacks EstIncProd, and ESTOQ is level 1. Each session is opened
  // once and reused across the cases.
  const std::string vende = Entra("VENDE", "vende1"), novo = Entra("NOVO", "novo12"), estoq = Entra("ESTOQ", "estoq1");
  struct Caso {
    std::string token, caminho;
  } casos[] = {
      {vende, "/PesquisarProduto"},
      {vende, "/AlteraDadosProd"},
      {vende, "/IncluirProduto"},
      {novo, "/IncluirProduto"},
      {estoq, "/AlteraDadosProd"},  // the card offers the edit to supervisors only
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    // Every case posts a complete save of product 1, so only the missing right or level can
    // explain the refusal.
    const std::string pagina = Pagina(caso.caminho, caso.token,
                                      {{"ACAO", "GRAVAR"}, {"CONTROLE", "1"}, {"Codigo", "X1"}, {"Produto", "Novo"},
                                       {"PRECOVENDA_ANTERIOR", "75"}});
    EXPECT_THAT(pagina, HasSubstr(kSemAcesso));
  }
  // Product 1's code and the row count are unchanged, so none of the refused posts wrote anything.
  EXPECT_EQ(Produto(1, "Codigo"), "000101");
  EXPECT_EQ(Valor("select count(*) from TABEST1"), "5");
  // An empty token and one that matches no session both fail authentication instead of showing the
  // no-access text.
  for (const char* token : {"", "123"})  // no session
    EXPECT_THAT(Pagina("/PesquisarProduto", token), HasSubstr("Erro de autenticação")) << token;
}

// --- Search ------------------------------------------------------------------------------------------------

TEST_F(ProdutosTest, SearchFormWhenNothingIsPosted) {
  const std::string pagina = Pagina("/PesquisarProduto", Entra("ADMIN", "123456"));
  EXPECT_THAT(pagina, HasSubstr("Pesquisar produto"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"PESQPRODUTO\""));
  EXPECT_THAT(pagina, HasSubstr("Descrição ou código do produto:"));
  // One search-column option for each column the search accepts in CAMPO.
  for (const char* opcao : {"\"obs\"", "\"CodInterno\"", "\"fabricante\"", "\"PrecoVenda\""})
    EXPECT_THAT(pagina, HasSubstr(opcao)) << opcao;
  EXPECT_THAT(pagina, HasSubstr("NAME=\"btpesq\" VALUE=\"Pesquisar\""));
  EXPECT_THAT(pagina, HasSubstr("EstadoPesquisa();"));
}

// Product 4 has code 'PARAFUSO' and zero stock, and product 5 is inactive, so 5 never appears.
TEST_F(ProdutosTest, SearchListsTheActiveProductsThatMatch) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string nome;
    InstalacaoTeste::Campos campos;
    std::set<std::string> codigos;
  } casos[] = {
      {"name prefix in any case or exact code", {{"Produto", "PARAFUSO"}}, {"000101", "000102", "PARAFUSO"}},
      {"name prefix in lower case", {{"Produto", "parafuso"}}, {"000101", "000102"}},
      {"accents and case folded", {{"Produto", "LAMPADA"}}, {"000103"}},
      {"one match by code", {{"Produto", "000102"}}, {"000102"}},
      {"anywhere in the name", {{"Produto", "parafuso"}, {"PESQSUB", "ON"}}, {"000101", "000102", "PARAFUSO"}},
      {"anywhere finds inner words", {{"Produto", "sextavado"}, {"PESQSUB", "on"}}, {"000101"}},
      {"only in stock", {{"Produto", "parafuso"}, {"PESQSUB", "ON"}, {"SOMENTE_ESTOQUE", "ON"}}, {"000101", "000102"}},
      {"name or manufacturer",
       {{"Produto", "bucha"}, {"CAMPO", "fabricante"}, {"CAMPO_TXT", "lumi"}},
       {"000103", "PARAFUSO"}},
      {"name or manufacturer, in stock",
       {{"Produto", "bucha"}, {"CAMPO", "fabricante"}, {"CAMPO_TXT", "lumi"}, {"SOMENTE_ESTOQUE", "ON"}},
       {"000103"}},
      {"in-store code", {{"CAMPO", "CodInterno"}, {"CAMPO_TXT", "par-"}}, {"000101", "000102"}},
      {"notes anywhere", {{"CAMPO", "obs"}, {"CAMPO_TXT", "zincado"}}, {"000101"}},
      {"exact sale price", {{"CAMPO", "PrecoVenda"}, {"CAMPO_TXT", "12,50"}}, {"000102", "000103"}},
      {"none", {{"Produto", "martelo"}}, {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina = Pagina("/PesquisarProduto", admin, caso.campos);
    EXPECT_THAT(pagina, HasSubstr("Listagem de produtos encontrados"));
    EXPECT_EQ(Codigos(pagina), caso.codigos);
    // The empty-result message must appear exactly when no code is listed.
    EXPECT_EQ(Contem(pagina, "Não foram encontrados registros."), caso.codigos.empty());
  }
}

TEST_F(ProdutosTest, ListShowsOutOfStockInRedAndEscapesNames) {
  // "a" anywhere in the name matches products 1 to 4, so one page shows the escaped name, the red
  // row of zero stock and the formatted numbers.
  const std::string pagina = Pagina("/PesquisarProduto", Entra("ADMIN", "123456"),
                                    {{"Produto", "a"}, {"PESQSUB", "ON"}});
  EXPECT_THAT(pagina, HasSubstr("Lâmpada &lt;b&gt;LED&lt;/b&gt;"));
  EXPECT_THAT(pagina, Not(HasSubstr("<b>LED</b>")));
  EXPECT_THAT(pagina, HasSubstr("COLOR=\"RED\">Bucha 6 mm para parafuso"));
  // 12.5 is shown with a currency sign and two decimals after a comma, and the stock of 100 is
  // shown as 100,00.
  EXPECT_THAT(pagina, HasSubstr("R$ 12,50"));
  EXPECT_THAT(pagina, HasSubstr("100,00"));
}

TEST_F(ProdutosTest, ListShowsThirtyProductsToAPageInNameOrder) {
  const std::string admin = Entra("ADMIN", "123456");
  // Inserts 62 rows, T001 to T062, named "Tinta 062" down to "Tinta 001". Name order therefore
  // reverses code order: page 1 holds Tinta 001–030 (T062–T033), page 2 holds Tinta 031–060
  // (T032–T003), and page 3 holds only T002 and T001.
  test::ExecutaSql(inst.Banco(), "with recursive n(i) as (select 1 union all select i+1 from n where i<62) "
                                 "insert into TABEST1(Codigo,Produto,Quantidade) "
                                 "select printf('T%03d',i),printf('Tinta %03d',63-i),1 from n;");
  struct Caso {
    std::string pagina;
    std::size_t linhas;
    std::string primeiro, ultimo;  // codes: Tinta 001 is T062
  } casos[] = {{"", 30, "T062", "T033"}, {"2", 30, "T032", "T003"}, {"3", 2, "T002", "T001"}, {"4", 0, "", ""}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.pagina);
    const std::string pagina =
        Pagina("/PesquisarProduto", admin, {{"Produto", "tinta"}, {"PAGINA", caso.pagina}, {"NAOPAGINAR", "ON"}});
    EXPECT_EQ(Codigos(pagina).size(), caso.linhas);
    // The selector always offers the three pages that 62 rows at 30 per page need, never a fourth,
    // and it marks 3 as SELECTED only on page 3.
    EXPECT_THAT(pagina, HasSubstr("<OPTION VALUE=\"3\" " + std::string(caso.pagina == "3" ? "SELECTED" : "") + ">3</option>"));
    EXPECT_THAT(pagina, Not(HasSubstr("VALUE=\"4\"")));
    // The hidden field carries the search term, so a page change repeats the same search.
    EXPECT_THAT(pagina, HasSubstr("<input type=\"HIDDEN\" name=\"Produto\" value=\"tinta\">"));
    // With no rows there is no first or last code whose position could be compared.
    if (caso.linhas == 0) continue;
    // The first expected code appears earlier in the page than the last one, which shows the name
    // order within the page.
    EXPECT_LT(pagina.find("produto " + caso.primeiro + "\""), pagina.find("produto " + caso.ultimo + "\""));
  }
  // A page posted for a longer search shows the first page of a short one, with no selector.
  const std::string curta = Pagina("/PesquisarProduto", admin, {{"Produto", "PARAFUSO"}, {"PAGINA", "2"}});
  // Three matches fit on one page, so the posted page 2 falls back to the first page, and no
  // GOPAGE selector is written.
  EXPECT_EQ(Codigos(curta), (std::set<std::string>{"000101", "000102", "PARAFUSO"}));
  EXPECT_THAT(curta, Not(HasSubstr("GOPAGE")));
}

TEST_F(ProdutosTest, SearchRefusesAPriceThatIsNoNumberAndAnUnknownColumn) {
  const std::string admin = Entra("ADMIN", "123456");
  // "doze" is not a number for the price column, and "Produto" is not among the CAMPO columns the
  // search accepts. Both get the conversion alert instead of a list.
  for (const auto& [campo, texto] : {std::pair{"PrecoVenda", "doze"}, std::pair{"Produto", "x"}}) {
    SCOPED_TRACE(campo);
    const std::string pagina = Pagina("/PesquisarProduto", admin, {{"CAMPO", campo}, {"CAMPO_TXT", texto}});
    EXPECT_THAT(pagina, HasSubstr("alert(\"Ocorreu um erro na conversão do valor informado.\");\r\nhistory.back(-1);"));
    EXPECT_THAT(pagina, Not(HasSubstr("Listagem de produtos")));
  }
}

// --- Card --------------------------------------------------------------------------------------------------

TEST_F(ProdutosTest, CardShowsCostAndMarginOnlyToSupervisorsWhoMaySeeCosts) {
  struct Caso {
    std::string nome, senha;
    bool custo, alterar;
  } casos[] = {{"ADMIN", "123456", true, true}, {"SUPER", "super1", false, true}, {"ESTOQ", "estoq1", false, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pagina = Pagina("/PesquisarProduto", Entra(caso.nome, caso.senha), {{"CONTROLE", "1"}});
    EXPECT_THAT(pagina, HasSubstr("Cadastro do produto"));
    EXPECT_THAT(pagina, HasSubstr("Parafuso sextavado 6 mm"));
    EXPECT_THAT(pagina, HasSubstr("Ferragens"));
    EXPECT_THAT(pagina, HasSubstr("R$ 75,00"));
    EXPECT_EQ(Contem(pagina, "Preço de custo:"), caso.custo);
    EXPECT_EQ(Contem(pagina, "R$ 50,00"), caso.custo);
    // The margin on the card is (75 − 50) / 50 = 50,00 %.
    EXPECT_EQ(Contem(pagina, "50,00 %"), caso.custo);
    EXPECT_EQ(Contem(pagina, "VALUE=\"Alterar dados\""), caso.alterar);
  }
}

TEST_F(ProdutosTest, CardDetails) {
  const std::string admin = Entra("ADMIN", "123456");
  const std::string card = Pagina("/PesquisarProduto", admin, {{"CONTROLE", "1"}});
  // The card carries the price it showed to the edit form. The edit compares it with the posted
  // price to keep a price changed in the meantime.
  EXPECT_THAT(card, HasSubstr("name=\"PRECOVENDA_ANTERIOR\" value=\"75\""));
  EXPECT_THAT(card, HasSubstr("name=\"CODRELAT\" value=\"100\""));
  // ADMIN has MnFornec, so the supplier is a button that submits. SUPER, without it, sees the name
  // as plain text.
  EXPECT_THAT(card, HasSubstr("VALUE=\"Forte Ferramentas\" CLASS=\"submitLinkLinha\""));  // MnFornec: a link button
  // The line break in OBS becomes <BR>.
  EXPECT_THAT(card, HasSubstr("Caixa com 100.<BR>"));
  EXPECT_THAT(card, HasSubstr("Peso bruto:"));
  EXPECT_THAT(card, HasSubstr("VALUE=\"Voltar\""));

  const std::string semCusto = Pagina("/PesquisarProduto", admin, {{"CONTROLE", "3"}, {"ORIGEM", "ALTEROU"}});
  // Product 3 has no cost, and its margin shows as 0,00 % instead of a division by zero.
  EXPECT_THAT(semCusto, HasSubstr("0,00 %"));
  EXPECT_THAT(semCusto, HasSubstr("Lâmpada &lt;b&gt;LED&lt;/b&gt;"));
  // PesoBruto 0 hides the gross-weight line.
  EXPECT_THAT(semCusto, Not(HasSubstr("Peso bruto:")));
  EXPECT_THAT(semCusto, Not(HasSubstr("VALUE=\"Voltar\"")));  // back from an edit

  const std::string semFornecedor = Pagina("/PesquisarProduto", Entra("SUPER", "super1"), {{"CONTROLE", "1"}});
  EXPECT_THAT(semFornecedor, HasSubstr("Forte Ferramentas"));
  EXPECT_THAT(semFornecedor, Not(HasSubstr("submitLinkLinha\"")));
}

// --- Photo -------------------------------------------------------------------------------------------------

TEST_F(ProdutosTest, PhotoIsWrittenWithItsOwnTypesExtension) {
  // A JPEG cut to 20 bytes, a few bytes starting with "BM", and below, 16 bytes built with an
  // explicit length because they contain zero bytes, which would end a plain C string.
  const std::string jpeg = JpegPequeno(), truncado = jpeg.substr(0, 20), bitmap = "BM\x01\x02 not a picture";
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // Photos are stored as blobs through hex literals. Product 4 gets none.
  test::ExecutaSql(inst.Banco(), "update TABEST1 set Foto=X'" + Hex(jpeg) + "' where Controle=1;"
                                 "update TABEST1 set Foto=X'" + Hex(truncado) + "' where Controle=2;"
                                 "update TABEST1 set Foto=X'" + Hex(bitmap) + "' where Controle=3;"
                                 "update TABEST1 set Foto=X'" + Hex(png) + "' where Controle=5;");
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    int controle;
    std::string arquivo, bytes;
  } casos[] = {{1, "tabest1-1.jpg", jpeg},
               {2, "tabest1-2.bmp", truncado},
               {3, "tabest1-3.bmp", bitmap},
               {5, "tabest1-5.png", png}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.arquivo);
    const std::string pagina = Pagina("/PesquisarProduto", admin, {{"CONTROLE", std::to_string(caso.controle)}});
    EXPECT_THAT(pagina, HasSubstr("Foto:"));
    EXPECT_THAT(pagina, HasSubstr("<IMG SRC=\"/imagens/temp/" + caso.arquivo + "\" title=\"Foto do produto\">"));
    // Whatever the extension, the file holds exactly the stored bytes.
    EXPECT_EQ(LeArquivo(PastaFotos() / caso.arquivo), caso.bytes);
  }
  // Product 3 is written only under .bmp, with no .jpg copy.
  EXPECT_FALSE(std::filesystem::exists(PastaFotos() / "tabest1-3.jpg"));
  // A product with no photo has no photo line on its card.
  EXPECT_THAT(Pagina("/PesquisarProduto", admin, {{"CONTROLE", "4"}}), Not(HasSubstr("Foto:")));
}

TEST_F(ProdutosTest, NotesPageShowsNotesAndPhotoOfProductsOnly) {
  test::ExecutaSql(inst.Banco(), "update TABEST1 set Foto=X'" + Hex(JpegPequeno()) + "' where Controle=1;");
  const std::string admin = Entra("ADMIN", "123456");
  const std::string pagina = Pagina("/VerOBS", admin, {{"TABELA", "tabest1"}, {"CONTROLE", "1"}});
  EXPECT_THAT(pagina, HasSubstr("Outros dados do produto"));
  EXPECT_THAT(pagina, HasSubstr("Produto: Parafuso sextavado 6 mm"));
  EXPECT_THAT(pagina, HasSubstr("<B>Observações:</B><BR>"));
  // Each line of OBS ends with <BR> and a CRLF on this page.
  EXPECT_THAT(pagina, HasSubstr("Caixa com 100.<BR>\r\nAço zincado.<BR>"));
  EXPECT_THAT(pagina, HasSubstr("/imagens/temp/tabest1-1.jpg"));
  // Only the product table is accepted in TABELA, in lower or upper case. TABCLI gets the
  // missing-parameters error.
  EXPECT_THAT(Pagina("/VerOBS", admin, {{"TABELA", "TABCLI"}, {"CONTROLE", "1"}}), HasSubstr("não recebeu os parâmetros necessários"));
  // Product 2's OBS is empty, so the notes section is left out.
  EXPECT_THAT(Pagina("/VerOBS", admin, {{"TABELA", "TABEST1"}, {"CONTROLE", "2"}}), Not(HasSubstr("Observações")));
}

// --- Edit --------------------------------------------------------------------------------------------------

TEST_F(ProdutosTest, EditFormShowsTheStoredValues) {
  const std::string pagina =
      Pagina("/AlteraDadosProd", Entra("ADMIN", "123456"), {{"CONTROLE", "1"}, {"PRECOVENDA_ANTERIOR", "75"}});
  EXPECT_THAT(pagina, HasSubstr("Alterar cadastro do produto"));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Codigo\" SIZE=\"12\" MAXLENGTH=\"20\" VALUE=\"000101\""));
  // Prices are shown as stored (50, not 50,00), and their fields accept only numeric keys.
  EXPECT_THAT(pagina, HasSubstr("NAME=\"PRECOCUSTO\" SIZE=\"10\" MAXLENGTH=\"10\" onKeyPress=\"return "
                             "SomenteNumeros(event,1)\" VALUE=\"50\""));
  EXPECT_THAT(pagina, HasSubstr("NAME=\"PRECOVENDA\" SIZE=\"10\" MAXLENGTH=\"10\" onKeyPress=\"return "
                             "SomenteNumeros(event,1)\" VALUE=\"75\""));
  EXPECT_THAT(pagina, HasSubstr("<OPTION SELECTED VALUE=\"1\">Ferragens"));
  EXPECT_THAT(pagina, HasSubstr("alert(\"Informe a descrição do produto.\")"));
  // In the text area OBS keeps its raw line break instead of <BR>.
  EXPECT_THAT(pagina, HasSubstr("Caixa com 100.\nAço zincado.</TEXTAREA>"));
}

class EdicaoTest : public ProdutosTest {
 protected:
  // The edit of product 1 as posted from its card, with the fields changed by `mudancas`.
  std::string Grava(InstalacaoTeste::Campos mudancas) {
    // A complete, valid save of product 1. PRECOVENDA_ANTERIOR 75 is the price its card showed.
    // Every field differs from the fixture except the code and the prices.
    InstalacaoTeste::Campos campos = {{"ACAO", "GRAVAR"},       {"CONTROLE", "1"},       {"PRECOVENDA_ANTERIOR", "75"},
                                      {"Codigo", "000101"},     {"Produto", "Parafuso"}, {"SETOR", "2"},
                                      {"FORNEC", "2"},          {"UNIDADE", "CX"},       {"PRECOCUSTO", "50"},
                                      {"PRECOVENDA", "75"},     {"ESTMINIMO", "3"},      {"FABRICANTE", "Fixa"},
                                      {"CODINTERNO", "P6"},     {"PESOBRUTO", "0,5"},    {"OBS", " nova obs "}};
    // Only fields already in the list are replaced. A name that is not there is ignored, not
    // added, so a test cannot post an extra field through Grava.
    for (const auto& [nome, valor] : mudancas)
      for (auto& campo : campos)
        if (campo.first == nome) campo.second = valor;
    return Pagina("/AlteraDadosProd", Entra("ADMIN", "123456"), campos);
  }
};

TEST_F(EdicaoTest, SavesThePostedValuesAndKeepsAPriceChangedMeanwhile) {
  // The stored price becomes 80 while the posted form still says 75 before and 75 now.
  test::ExecutaSql(inst.Banco(), "update TABEST1 set PrecoVenda=80 where Controle=1;");  // someone else's change
  const std::string pagina = Grava({});
  EXPECT_THAT(pagina, HasSubstr("<B>Cadastro do produto alterado com sucesso.</B>"));
  EXPECT_THAT(pagina, HasSubstr("name=\"ORIGEM\" value=\"ALTEROU\""));
  // The posted OBS " nova obs " is stored trimmed.
  EXPECT_EQ(Produto(1, "Produto || '|' || LkSetor || '|' || LkFornec || '|' || Unidade || '|' || OBS"),
            "Parafuso|2|2|CX|nova obs");
  // The user did not touch the price (posted equals previous), so the 80 written meanwhile is kept
  // instead of being overwritten with 75.
  EXPECT_EQ(Produto(1, "PrecoVenda"), "80");
  // The decimal comma of "0,5" is read as 0.5.
  EXPECT_EQ(Produto(1, "PesoBruto"), "0.5");
  EXPECT_EQ(Produto(1, "UltReaj"), Valor("select date('now','localtime')"));

  Grava({{"PRECOVENDA", "90"}});
  EXPECT_EQ(Produto(1, "PrecoVenda"), "90");
  // A changed price is saved, and the margin is recomputed as (90 − 50) / 50 × 100 = 80.
  EXPECT_EQ(Produto(1, "Lucro"), "80.0");
}

TEST_F(EdicaoTest, RefusesNumbersThatDoNotConvertAndACostAboveThePrice) {
  struct Caso {
    InstalacaoTeste::Campos mudancas;
    std::string alerta;
  } casos[] = {
      {{{"PESOBRUTO", "abc"}}, "Peso bruto inválido!"},
      {{{"ESTMINIMO", "x"}}, "Estoque mínimo inválido!"},
      {{{"PRECOCUSTO", "1,2,3"}}, "Preço de custo inválido!"},
      {{{"PRECOVENDA", "dez"}}, "Preço de venda inválido!"},
      {{{"PRECOCUSTO", "80"}, {"PRECOVENDA", "60"}}, "O preço de custo não pode ser superior ao preço de venda!"},
      {{{"CONTROLE", ""}}, "ERRO, o sistema não recebeu os parâmetros necessários"},
      {{{"SETOR", "99"}}, "ERRO, o sistema não recebeu os parâmetros necessários"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.alerta);
    const std::string pagina = Grava(caso.mudancas);
    EXPECT_THAT(pagina, HasSubstr("alert(\"" + caso.alerta));
    EXPECT_THAT(pagina, HasSubstr("history.back(-1);"));
    EXPECT_THAT(pagina, Not(HasSubstr("alterado com sucesso")));
    // After every refusal the product keeps its fixture name, so nothing was written.
    EXPECT_EQ(Produto(1, "Produto"), "Parafuso sextavado 6 mm");
  }
}

TEST_F(EdicaoTest, ACostWithoutPriceIsSavedWithoutProfitAndAnUnknownProductIsReported) {
  // A known margin, to see whether the save touches it.
  test::ExecutaSql(inst.Banco(), "update TABEST1 set Lucro=12 where Controle=1;");
  Grava({{"PRECOCUSTO", "80"}, {"PRECOVENDA", "0"}, {"ESTMINIMO", "-4"}});
  // A price of 0 skips the cost-above-price check and leaves the margin at 12. A minimum stock of
  // −4 is stored as 0.
  EXPECT_EQ(Produto(1, "PrecoCusto || '|' || PrecoVenda || '|' || Lucro || '|' || EstMinimo"), "80|0|12.0|0.0");
  // A CONTROLE with no row is reported instead of saved.
  EXPECT_THAT(Grava({{"CONTROLE", "77"}}), HasSubstr("ERRO: O cadastro do produto não foi localizado."));
}

// --- New product -------------------------------------------------------------------------------------------

class InclusaoTest : public ProdutosTest {
 protected:
  std::string Inclui(const std::string& token, const std::string& codigo, const std::string& nome,
                     const std::string& quantidade, const std::string& cabecalho = {}) {
    // Cost 2,5 and price 4 in sector 1, with an empty supplier.
    InstalacaoTeste::Campos campos = {{"ACAO", "GRAVAR"},        {"Codigo", codigo},    {"Produto", nome},
                                      {"PRECOCUSTO", "2,5"},     {"PRECOVENDA", "4"},   {"QUANTIDADE", quantidade},
                                      {"SETOR", "1"},            {"FORNEC", ""}};
    // The header of the stock entry is posted only when a previous form supplied one.
    if (!cabecalho.empty()) campos.push_back({"CONTROLETABEST2A", cabecalho});
    return Pagina("/IncluirProduto", token, campos);
  }
  // The stock-entry header that the next form carries ("" when none).
  static std::string CabecalhoDoFormulario(const std::string& pagina) {
    std::smatch achado;
    // Only a numeric value is taken, and a form without the hidden field yields "".
    return std::regex_search(pagina, achado, std::regex("name=\"CONTROLETABEST2A\" value=\"(\\d+)\"")) ? achado[1].str()
                                                                                                      : "";
  }
};

TEST_F(InclusaoTest, FormProposesTheNextCodeOrAnInStoreEan13) {
  const std::string admin = Entra("ADMIN", "123456");
  std::string pagina = Pagina("/IncluirProduto", admin);
  EXPECT_THAT(pagina, HasSubstr("Incluir novo item no estoque"));
  // The proposed code is one past 000105. Product 4's code 'PARAFUSO' does not stop the count.
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Codigo\" SIZE=\"12\" MAXLENGTH=\"20\" VALUE=\"000106\""));
  EXPECT_THAT(pagina, HasSubstr("Quantidade atual"));
  EXPECT_THAT(pagina, HasSubstr(" em estoque"));
  EXPECT_THAT(pagina, HasSubstr("document.INCLUIRPROD.Produto.focus();document.INCLUIRPROD.Produto.select();"));

  // DigitoEAN13 appends the check digit to twelve digits. Products 2 and 3 take the first two
  // codes of the series, and the setting in TABZUNINI turns barcodes on.
  const std::string primeiro = pages::DigitoEAN13("200000000000"), segundo = pages::DigitoEAN13("200000000001");
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Barras','ChkHabilita','1');"
                                 "update TABEST1 set Codigo='" + primeiro + "' where Controle=2;"
                                 "update TABEST1 set Codigo='" + segundo + "' where Controle=3;");
  pagina = Pagina("/IncluirProduto", admin);
  // The third code is 200000000002 plus its check digit.
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"2000000000022\"")) << "the third code of the series";
  EXPECT_EQ(pages::DigitoEAN13("200000000002"), "2000000000022");

  // This setting turns off the code proposal, which leaves the field empty and the name unfocused.
  test::ExecutaSql(inst.Banco(), "insert into TABZUNINI(Secao,Ident,Valor) values('Geral','CodPro','0');");
  pagina = Pagina("/IncluirProduto", admin);
  EXPECT_THAT(pagina, HasSubstr("NAME=\"Codigo\" SIZE=\"12\" MAXLENGTH=\"20\" VALUE=\"\""));
  EXPECT_THAT(pagina, Not(HasSubstr("document.INCLUIRPROD.Produto.focus()")));
}

TEST_F(InclusaoTest, ProductsOfASeriesShareOneOpeningStockEntry) {
  const std::string admin = Entra("ADMIN", "123456");
  std::string pagina = Inclui(admin, "A1", "Arruela lisa", "5");
  EXPECT_THAT(pagina, HasSubstr("alert(\"Produto inserido com sucesso.\");"));
  // A stock quantity opens a stock-entry header, and the next form carries its number so the
  // following product can join it.
  const std::string cabecalho = CabecalhoDoFormulario(pagina);
  ASSERT_FALSE(cabecalho.empty());
  // After a save, the form proposes the next code again.
  EXPECT_THAT(pagina, HasSubstr("VALUE=\"000106\"")) << "a new code follows";

  pagina = Inclui(admin, "A2", "Arruela de pressão", "3", cabecalho);
  // A product posted with that header joins it, so the series still has a single TABEST2A row:
  // type S, user 1, today.
  EXPECT_EQ(CabecalhoDoFormulario(pagina), cabecalho);
  EXPECT_EQ(Valor("select count(*) from TABEST2A"), "1");
  EXPECT_EQ(Valor("select Tipo || '|' || LkUser || '|' || (Data=date('now','localtime')) from TABEST2A"), "S|1|1");
  EXPECT_EQ(Valor("select group_concat(b.Quantidade || '*' || b.Total, ' ') from TABEST2B b join TABEST1 p "
                  "on p.Controle=b.LkProduto where b.LkEst2a=" + cabecalho + " and p.Codigo like 'A%'"),
            "5.0*12.5 3.0*7.5");
  EXPECT_EQ(Valor("select Quantidade || '|' || PrecoCusto || '|' || PrecoVenda || '|' || Lucro || '|' || LkSetor || "
                  "'|' || ifnull(LkFornec,'-') || '|' || Inativo || '|' || LkUserInc from TABEST1 where Codigo='A1'"),
            "5.0|2.5|4|60.0|1|-|0|1");

  // No stock: no line, and the next form starts a new series.
  pagina = Inclui(admin, "A3", "Arruela sem estoque", "-2", cabecalho);
  // A quantity of −2 is stored as 0 and writes no line. The form then carries no header, so the
  // next product opens a new series.
  EXPECT_EQ(CabecalhoDoFormulario(pagina), "");
  EXPECT_EQ(Valor("select Quantidade from TABEST1 where Codigo='A3'"), "0.0");
  EXPECT_EQ(Valor("select count(*) from TABEST2B"), "2");

  // Another user's header is not joined.
  Inclui(Entra("SUPER", "super1"), "A4", "Arruela alheia", "1", cabecalho);
  // SUPER posted ADMIN's header and got a header of its own instead.
  EXPECT_EQ(Valor("select count(*) from TABEST2A"), "2");
}

TEST_F(InclusaoTest, RefusesARepeatedNameOrCodeAndBadNumbers) {
  const std::string admin = Entra("ADMIN", "123456");
  struct Caso {
    std::string codigo, nome, quantidade, alerta;
  } casos[] = {
      {"000101", "Outro nome", "1", "Produto ou código já cadastrado!"},
      {"Z9", "PARAFUSO AUTOATARRAXANTE", "1", "Produto ou código já cadastrado!"},
      {"Z9", "parafuso autoatarraxante", "1", "Produto ou código já cadastrado!"},  // without regard to case
      {"Z9", "lampada <B>led</B>", "1", "Produto ou código já cadastrado!"},        // nor to accents
      {"Z9", "Outro nome", "muitos", "Quantidade inválida!"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.alerta);
    const std::string pagina = Inclui(admin, caso.codigo, caso.nome, caso.quantidade);
    EXPECT_THAT(pagina, HasSubstr("alert(\"" + caso.alerta + "\");\r\nhistory.back(-1);"));
  }
  // No refused post added a product or opened a stock-entry header.
  EXPECT_EQ(Valor("select count(*) from TABEST1"), "5");
  EXPECT_EQ(Valor("select count(*) from TABEST2A"), "0");
}

}  // namespace
