// Database helper routines on a SQLite database: record codes, counts, SET lists from the request, one
// column, stored texts and city codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/TwMain.h"
#include "db/Query.h"
#include "pages/RotinasBanco.h"
#include "support/Instalacao.h"
#include "support/SqliteDb.h"

using ::testing::HasSubstr;
using ::testing::Not;

using tarvex::test::Contem;
using namespace tarvex;
using tarvex::test::InstalacaoTeste;

namespace {

// Each case fills a fresh table and expects the next code. With codes 000001 to 000005 and 000007,
// the numeric code that sorts highest is 000007, so the answer is 000008 and the gap at 6 stays
// empty. Codes shorter than six digits are padded to six, while "12345678" keeps its eight.
TEST(ProximoCodigo, CountsUpFromTheHighestNumericCode) {
  // The codes stored in the table, then the code ProximoCodigo must return for them.
  struct Caso {
    std::vector<std::string> codigos;
    std::string esperado;
  } casos[] = {
      {{"000001", "000002", "000003", "000004", "000005", "000007"}, "000008"},
      {{"000001", "000002", "ABC"}, "000003"},
      {{"XYZ"}, "000001"},
      {{}, "000001"},
      {{"12345678"}, "12345679"},
      {{"9", "000010", "000012"}, "000011"},  // "9" sorts highest; the numbers after it are taken or free
      {{"000041", "7891234567895", "2000000000015"}, "000042"},       // EAN-13 codes do not fit an int
      {{"000003", "2147483647", "9999999999"}, "2147483648"},          // the highest int counts, a larger number not
      {{"0000000000099"}, "000100"},                                  // a long code of leading zeros counts
      {{"000003", "12A", "9 9", "", "99.5", "9e3", "\u00b2"}, "000004"},  // digits with anything else do not
  };
  // A new database for each case, so codes from one case never count in the next.
  for (const auto& caso : casos) {
    test::SqliteDb banco;
    banco.Exec("create table tabcodigos (Controle integer primary key, Codigo varchar(8))");
    for (const auto& codigo : caso.codigos) banco.Exec("insert into tabcodigos (Codigo) values ('" + codigo + "')");
    db::Query consulta(banco.conexao, "qryTmp");
    EXPECT_EQ(pages::ProximoCodigo(consulta, "tabcodigos"), caso.esperado) << caso.esperado;
    // ProximoCodigo must leave the query closed after it answers.
    EXPECT_FALSE(consulta.Active());
  }
}

// The highest numeric code is one statement, however many codes above it are not numbers.
TEST(ProximoCodigo, OneStatementFindsTheHighestNumericCode) {
  test::SqliteDb banco;
  banco.Exec("create table tabcodigos (Controle integer primary key, Codigo varchar(13))");
  banco.Exec("insert into tabcodigos (Codigo) values ('000005')");
  // This adds 100 codes of 13 characters: '2', then i zero-padded to 11 digits, then '7' (i=1
  // gives 2000000000017). They sort above 000005 but are too large for an int, so the next code is
  // still 000006.
  banco.Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<100) "
             "insert into tabcodigos (Codigo) select '2' || substr('00000000000' || i, -11) || '7' from n");
  // The variable is static so the captureless observer lambda can reach it, and it is reset in
  // case the test runs again.
  static int resultados = 0;
  resultados = 0;
  db::SetResultObserver([](std::string_view, std::size_t) { ++resultados; });
  db::Query consulta(banco.conexao, "qryTmp");
  const std::string codigo = pages::ProximoCodigo(consulta, "tabcodigos");
  // The observer is removed before the checks, so queries run after this test are not counted.
  db::SetResultObserver(nullptr);
  EXPECT_EQ(codigo, "000006");
  EXPECT_EQ(resultados, 2);  // the highest numeric code, then whether the next is taken
}

// This table has no Codigo column, so the next code is the highest Controle plus one, padded to
// six digits: empty gives 000001, and 41 gives 000042.
TEST(ProximoCodigo, WithoutCodesTheHighestKeyPlusOne) {
  test::SqliteDb banco;
  banco.Exec("create table tabsemcodigo (Controle integer primary key, Nome varchar(10))");
  db::Query consulta(banco.conexao, "qryTmp");
  EXPECT_EQ(pages::ProximoCodigo(consulta, "tabsemcodigo"), "000001");
  banco.Exec("insert into tabsemcodigo (Controle, Nome) values (41, 'a')");
  EXPECT_EQ(pages::ProximoCodigo(consulta, "tabsemcodigo"), "000042");
  // A table name holding anything beyond a name is refused with invalid_argument.
  EXPECT_THROW(pages::ProximoCodigo(consulta, "tabcli; drop table tabsemcodigo"), std::invalid_argument);
}

TEST(RotinasBanco, CountsOneColumnAndStoredTexts) {
  test::SqliteDb banco;
  banco.Exec("create table tabnomes (Controle integer primary key, Nome varchar(20))");
  banco.Exec("insert into tabnomes (Controle, Nome) values (5, 'Ana'), (6, 'Bia'), (7, NULL)");
  banco.Exec("create table tabarquivos (Controle integer primary key, ident varchar(40), texto text)");
  banco.Exec("insert into tabarquivos (ident, texto) values ('ORCACAB', '  Loja Teste\r\nRua A, 1\r\n  ')");

  db::Query consulta(banco.conexao, "qryTotReg");
  // The count includes the row whose Nome is NULL.
  EXPECT_EQ(pages::ContaRegistros("tabnomes", consulta), 3);
  EXPECT_FALSE(consulta.Active());
  // ContaRegistros leaves the query closed and its SQL cleared.
  EXPECT_EQ(consulta.SQL(), "");

  EXPECT_EQ(pages::PegaCampo(banco.conexao, "6", "tabnomes", "Nome"), "Bia");
  // An empty string comes back for a NULL column, a missing key and a key that is not a bare
  // number alike.
  EXPECT_EQ(pages::PegaCampo(banco.conexao, "7", "tabnomes", "Nome"), "");
  EXPECT_EQ(pages::PegaCampo(banco.conexao, "99", "tabnomes", "Nome"), "");
  EXPECT_EQ(pages::PegaCampo(banco.conexao, "5 or 1=1", "tabnomes", "Nome"), "");
  // The column must be a bare name; extra SQL in it throws.
  EXPECT_THROW(pages::PegaCampo(banco.conexao, "5", "tabnomes", "Nome from tabnomes --"), std::invalid_argument);

  // The ident is matched without regard to case. Leading and trailing spaces and line breaks are
  // trimmed from the stored text, but the inner CRLF is kept.
  EXPECT_EQ(pages::LeTextoArquivo(banco.conexao, "orcacab"), "Loja Teste\r\nRua A, 1");
  EXPECT_EQ(pages::LeTextoArquivo(banco.conexao, "OrcaObs.txt"), "");
}

// A posted key names a row of its table, within what an INT holds; none chosen is empty or 0.
TEST(LeRegistro, AKeyNamesARowOfItsTable) {
  // The last row sits at the largest value an INT holds, so the upper bound is tested against a
  // real row.
  test::SqliteDb banco;
  banco.Exec("create table tabcx2 (Controle integer primary key, Operacao char(1))");
  banco.Exec("insert into tabcx2 (Controle, Operacao) values (1, 'C'), (2, 'D'), (2147483647, 'C')");
  const struct {
    const char* texto;
    const char* condicao;
    const char* esperado;  // the key, "-" absent, "x" malformed
  } casos[] = {
      {"1", "", "1"},          {" 2 ", "", "2"},       {"2147483647", "", "2147483647"},
      {"", "", "-"},           {"0", "", "-"},         {"  ", "", "-"},
      {"3", "", "x"},          {"32768", "", "x"},     {"2147483648", "", "x"},
      {"4294967297", "", "x"}, {"-1", "", "x"},        {"-2147483649", "", "x"},
      {"1x", "", "x"},         {"1 or 1=1", "", "x"},  {"2", "operacao='C'", "x"},
      {"1", "operacao='C'", "1"},
  };
  // Keys that name no row (3, 32768) and a row that fails the condition ("2" with Operacao 'D')
  // are malformed, the same as text that is not a key.
  for (const auto& caso : casos) {
    const web::Lido<std::int64_t> lido = pages::LeRegistro(banco.conexao, caso.texto, "tabcx2", caso.condicao);
    // The three states of Lido are folded into one string: absent, a valid key, or malformed.
    const std::string obtido = lido.Ausente() ? "-" : lido ? std::to_string(*lido) : "x";
    EXPECT_EQ(obtido, caso.esperado) << '"' << caso.texto << "\" " << caso.condicao;
  }
}

TEST(AdicionaCampoSQL, BindsFilledFieldsAndSkipsEmptyOnes) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(),
                   "create table tabalvo (Controle integer primary key, nome varchar(40), contato varchar(40), "
                   "bloq integer, lktipo integer, limite numeric);"
                   "insert into tabalvo values (1, 'antigo', 'mantido', 0, 3, 10);");
  auto request = InstalacaoTeste::Requisicao(
      "/", {{"NOME", "  D'Ávila & Filhos; drop table tabalvo --  "}, {"CONTATO", ""}, {"ATENDBLOQ", "on"},
            {"LKTIPO", "7"}, {"LIMITE", "12.5"}});
  {
    TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    // The connection opens here, before qryTmp is used.
    wMain.WebModuleBeforeDispatch();
    db::Query& q = wMain.qryTmp;
    q.SetSQL("update tabalvo set\n");
    // The posted name is bound as a parameter, so its text never appears in the SQL.
    wMain.AdicionaCampoSQL("NOME", "nome", "S", q);
    wMain.AdicionaCampoSQL("CONTATO", "contato", "S", q);
    // Both the empty CONTATO and the absent AUSENTE are skipped, so contato keeps 'mantido'.
    wMain.AdicionaCampoSQL("AUSENTE", "contato", "S", q);
    wMain.AdicionaCampoSQL("ATENDBLOQ", "bloq", "B", q);
    wMain.AdicionaCampoSQL("LKTIPO", "lktipo", "N", q);
    wMain.AdicionaCampoSQL("LIMITE", "limite", "N", q);
    EXPECT_THAT(q.SQL(), Not(HasSubstr("Ávila")));
    EXPECT_THAT(q.SQL(), Not(HasSubstr("contato")));
    // This no-op assignment closes the list that the added fields leave open and gives the update
    // its where clause.
    q.AddSQL("Controle=Controle where Controle=1");
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    // The work is committed so that the check through inst.Banco() sees it.
    wMain.Conexao.Commit();
    // A column spec that is more than a bare name is refused.
    EXPECT_THROW(wMain.AdicionaCampoSQL("NOME", "nome=1, senha", "S", q), std::invalid_argument);
  }
  // A value that is not a number where a number is expected is refused, never written into the SQL.
  for (const char* tipo : {"N", "B"}) {
    auto hostil = InstalacaoTeste::Requisicao("/", {{"LKTIPO", "1; delete from tabalvo"}});
    TwMain wMain(hostil, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    wMain.WebModuleBeforeDispatch();
    wMain.qryTmp.SetSQL("update tabalvo set\n");
    EXPECT_THROW(wMain.AdicionaCampoSQL("LKTIPO", "lktipo", tipo, wMain.qryTmp), web::ValorRecusado) << tipo;
    // A refused value leaves the SQL exactly as it was before the call.
    EXPECT_EQ(wMain.qryTmp.SQL(), "update tabalvo set\n");
  }
  // The name is stored trimmed but otherwise literal, the checkbox "on" becomes 1, and the numbers
  // are stored as posted.
  EXPECT_EQ(test::ConsultaValor(inst.Banco(), "select nome || '|' || contato || '|' || bloq || '|' || lktipo || '|' || "
                                              "limite from tabalvo"),
            "D'Ávila & Filhos; drop table tabalvo --|mantido|1|7|12.5");
}

TEST(PesquisaCidadeIBGE, FindsTheCityRegardlessOfAccentsAndCase) {
  InstalacaoTeste inst;
  test::ExecutaSql(inst.Banco(),
                   "insert into TabIBGE (CODIGO, MUNICIPIO, UNIDADE_FE) values "
                   "('3550308', 'São Paulo', 'São Paulo'), ('3304557', 'Rio de Janeiro', 'Rio de Janeiro'), "
                   "('2201903', 'Bom Jesus', 'Piauí'), ('2201904', 'BOM JESUS', 'Piauí');");
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  struct Caso {
    std::string cidade, uf, codigo;
  } casos[] = {
      {"sao paulo", "sp", "3550308"},
      {" SÃO PAULO ", " Sp ", "3550308"},
      {"Rio de Janeiro", "RJ", "3304557"},
      {"São Paulo", "RJ", ""},
      {"Rio de Janeiro", "XX", ""},
      {"Bom Jesus", "PI", ""},
  };
  for (const auto& caso : casos) {
    // The message is cleared before each case, so the final check sees only what the last case
    // left.
    wMain.ErroInicializacao.clear();
    // City matching ignores accents, case and surrounding spaces. The UF abbreviation is matched
    // against the state names (sp matches São Paulo). A wrong or unknown state gives an empty
    // answer, and so does a name that matches twice, which also sets the message.
    EXPECT_EQ(wMain.PesquisaCidadeIBGE(caso.cidade, caso.uf), caso.codigo) << caso.cidade << "/" << caso.uf;
  }
  EXPECT_EQ(wMain.ErroInicializacao, "Foram encontradas 2 cidades com o nome \"Bom Jesus\".");
}

TEST(PesquisaCidadeIBGE, FailureAnswersErroAndIsWrittenToTheErrorFile) {
  InstalacaoTeste inst;
  // Without TabIBGE the lookup query fails.
  test::ExecutaSql(inst.Banco(), "drop table TabIBGE;");
  auto request = InstalacaoTeste::Requisicao("/");
  TwMain wMain(request, Instalacao{"/usr/lib/cgi-bin/tarvex"});
  EXPECT_EQ(wMain.PesquisaCidadeIBGE("Campinas", "SP"), "ERRO");
  // The failure is appended to the program's error file with the function's name.
  EXPECT_THAT(test::ReadFile(inst.Programa() / "erros_tarvex.txt"), HasSubstr(" - ERRO na função PesquisaCidadeIBGE: "));
}

}  // namespace
