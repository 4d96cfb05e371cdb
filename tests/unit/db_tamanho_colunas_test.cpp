// Column sizes: which column each marker of an insert or update fills, and the refusal of a text longer than it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "db/Query.h"
#include "db/TamanhoColunas.h"
#include "support/SqliteDb.h"

namespace tarvex::db {
namespace {

std::string Descreve(std::string_view sql) {
  std::string texto;
  for (const ColunaDoMarcador& c : ColunasDosMarcadores(sql))
    texto += (texto.empty() ? "" : " ") + c.marcador + "=" + c.tabela + "." + c.coluna;
  return texto;
}

TEST(ColunasDosMarcadores, NameTheColumnAMarkerFillsWhole) {
  const struct {
    const char* sql;
    const char* colunas;
  } casos[] = {
      {"insert into tabcx1(data,historico,valor) values(:pData,:pHist,:pValor)",
       "pdata=tabcx1.data phist=tabcx1.historico pvalor=tabcx1.valor"},
      // Expressions, literals and nested calls keep their place in the list.
      {"INSERT INTO TabRecad (Nome, OK, Data, Hora) VALUES (:pNome, 'N', coalesce(:pData, 1), :pHora)",
       "pnome=TabRecad.Nome phora=TabRecad.Hora"},
      {"insert into tabcx1(data,numdoc) values(:pData,:pNumDoc)\nselect ControleGerado=SCOPE_IDENTITY()",
       "pdata=tabcx1.data pnumdoc=tabcx1.numdoc"},
      {"INSERT INTO [dbo].[TABCLI] ([Nome]) VALUES (:v0)", "v0=TABCLI.Nome"},
      {"-- gravação\n  update tabcli set nome=:pNome, contato = :pContato where controle=:pCliente",
       "pnome=tabcli.nome pcontato=tabcli.contato"},
      {"update tabcx1 set historico=:pHist, valor=valor+:pValor, obs='a,b', numdoc=:pDoc WHERE controle=:pChave",
       "phist=tabcx1.historico pdoc=tabcx1.numdoc"},
      {"update TabTARVEX set Historico=case when x then :pLinha else Historico end where Validador=:pV", ""},
      {"update tabcr1 set numdoc=:pNumDoc from tabcr1 join tabest3a on 1=1", "pnumdoc=tabcr1.numdoc"},
      {"select nome from tabcli where nome=:pNome", ""},
      {"insert into tabcx1 select * from tabcx2 where historico=:pHist", ""},
      {"delete from tabcli where nome=:pNome", ""},
      {"insert into t(a, b) values(':pNo', :pSim)", "psim=t.b"},
  };
  for (const auto& caso : casos) EXPECT_EQ(Descreve(caso.sql), caso.colunas) << caso.sql;
}

TEST(ConfereTamanhos, RefusesATextLongerThanItsColumnInCharacters) {
  const std::string sql = "update TABCLI set NomeImp=:pNome, Nascimento=:pData, OBS=:pObs where Controle=:pId";
  auto confere = [&](Value nome, Value obs = std::string(9000, 'x')) {
    ConfereTamanhos(sql, {{"pnome", std::move(nome)}, {"pdata", Null{}}, {"pobs", std::move(obs)}, {"pid", 1}});
  };
  std::string cedilhas;
  for (int i = 0; i < 40; ++i) cedilhas += "ç";
  EXPECT_NO_THROW(confere(cedilhas));  // 80 bytes, 40 characters
  EXPECT_NO_THROW(confere(Null{}));
  EXPECT_NO_THROW(confere(std::int64_t{12345}));
  try {
    confere(cedilhas + "a");
    ADD_FAILURE() << "a text of 41 characters was let through";
  } catch (const TextoForaDaColuna& erro) {
    EXPECT_STREQ(erro.what(), "O texto informado para o campo NomeImp tem 41 caracteres, mais que os 40 que o campo aceita.");
  }
  // A table or column of no declared size is not checked.
  EXPECT_NO_THROW(ConfereTamanhos("insert into TabSemTamanho(Nome) values(:p)", {{"p", std::string(500, 'x')}}));
}

// The check stands before every statement: nothing reaches the engine, and the transaction goes on.
TEST(ConfereTamanhos, StandsBeforeTheEngine) {
  test::SqliteDb db;
  db.Exec("create table TABVEND (Controle integer primary key, Nome varchar(45))");
  EXPECT_THROW(InsertRow(db.conexao, "TABVEND", {{"Nome", std::string(46, 'x')}}), TextoForaDaColuna);
  EXPECT_THROW(UpdateRow(db.conexao, "tabvend", {{"controle", std::int64_t{1}}}, {{"nome", std::string(46, 'x')}}),
               TextoForaDaColuna);
  InsertRow(db.conexao, "TABVEND", {{"Nome", std::string(45, 'x')}});
  EXPECT_EQ(db.Scalar("select count(*) || '|' || length(Nome) from TABVEND"), "1|45");
}

// A label given to a marker names the field in place of its column.
TEST(ConfereTamanhos, NamesTheFormsLabelOfTheMarker) {
  try {
    ConfereTamanhos("update tabcp3 set origem=:pOrigem where controle=1", {{"porigem", std::string(41, 'x')}}, {},
                    {{"porigem", "Descrição"}});
    ADD_FAILURE() << "a text of 41 characters was let through";
  } catch (const TextoForaDaColuna& erro) {
    EXPECT_STREQ(erro.what(), "O texto informado para o campo Descrição tem 41 caracteres, mais que os 40 que o campo "
                              "aceita.");
  }
}

// What a column of the catalogue counts and holds: characters of a code page, bytes under a UTF-8 collation, UTF-16
// units in an nvarchar (max_length in bytes, two a unit); text, ntext and max hold any length.
TEST(ColunaDoCatalogo, CountsAsTheColumnsTypeAndCollation) {
  using C = ColunaTexto::Contagem;
  const struct {
    const char* tipo;
    int bytes;
    const char* colacao;
    std::optional<C> contagem;
    int tamanho;
  } casos[] = {
      {"varchar", 60, "Latin1_General_CI_AS", C::Caracteres, 60},
      {"CHAR", 10, "SQL_Latin1_General_CP1_CI_AS", C::Caracteres, 10},
      {"varchar", 40, "Latin1_General_100_CI_AS_SC_utf8", C::Bytes, 40},
      {"nvarchar", 80, "Latin1_General_100_CI_AS_SC_UTF8", C::Utf16, 40},
      {"nchar", 20, "Latin1_General_CI_AS", C::Utf16, 10},
      {"varchar", -1, "Latin1_General_CI_AS", C::Caracteres, 0},
      {"text", 16, "Latin1_General_CI_AS", C::Caracteres, 0},
      {"ntext", 16, "Latin1_General_CI_AS", C::Utf16, 0},
      {"int", 4, "", std::nullopt, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.tipo) + " " + std::to_string(caso.bytes) + " " + caso.colacao);
    const auto coluna = ColunaDoCatalogo("Historico", caso.tipo, caso.bytes, caso.colacao);
    ASSERT_EQ(coluna.has_value(), caso.contagem.has_value());
    if (!coluna) continue;
    EXPECT_EQ(coluna->contagem, *caso.contagem);
    EXPECT_EQ(coluna->tamanho, caso.tamanho);
  }
  const std::string texto = "ação\U0001F600";  // a, ç, ã, o and a character past the 16-bit plane
  EXPECT_EQ((ColunaTexto{"c", C::Caracteres, 10, ""}.Mede(texto)), 5u);
  EXPECT_EQ((ColunaTexto{"c", C::Bytes, 10, ""}.Mede(texto)), 10u);
  EXPECT_EQ((ColunaTexto{"c", C::Utf16, 10, ""}.Mede(texto)), 6u);
}

// The server's refusal of a text too long names the one text the statement writes to a column; of several, none.
TEST(RecusaDoServidor, NamesTheOneTextTheStatementWrites) {
  const std::string sql = "insert into TABCX1 (Historico, NumDoc, Valor) values (:pHist, :pDoc, :pValor)";
  const Parametros umTexto = {{"phist", std::string("Troco de ação")}, {"pdoc", Null{}}, {"pvalor", std::int64_t{5}}};
  EXPECT_STREQ(RecusaDoServidor(sql, umTexto, {}).what(),
               "O texto informado para o campo Historico tem 13 caracteres, mais do que o campo aceita.");
  EXPECT_STREQ(RecusaDoServidor(sql, umTexto, {{"phist", "Histórico"}}).what(),
               "O texto informado para o campo Histórico tem 13 caracteres, mais do que o campo aceita.");
  EXPECT_STREQ(RecusaDoServidor(sql, {{"phist", std::string("Troco")}, {"pdoc", std::string("12")}}, {}).what(),
               "Um texto informado é mais longo do que o seu campo aceita.");
  EXPECT_TRUE(TextoTruncado("22001", 8152));
  EXPECT_TRUE(TextoTruncado("HY000", 2628));
  EXPECT_FALSE(TextoTruncado("42S22", 207));
}

TEST(TamanhosColunas, AreSortedAndFoundWithoutRegardToCase) {
  const auto tamanhos = TamanhosColunas();
  EXPECT_TRUE(std::is_sorted(tamanhos.begin(), tamanhos.end(),
                             [](const TamanhoColuna& a, const TamanhoColuna& b) { return std::string_view(a.chave) <
                                                                                         std::string_view(b.chave); }));
  const TamanhoColuna* coluna = ColunaComTamanho("tabcar1", "NOME");
  ASSERT_NE(coluna, nullptr);
  EXPECT_EQ(coluna->tamanho, 40);
  EXPECT_EQ(ColunaComTamanho("TABCLI", "OBS"), nullptr);  // unbounded text
  EXPECT_EQ(ColunaComTamanho("TABCLI", "Controle"), nullptr);
}

}  // namespace
}  // namespace tarvex::db
