// Column sizes: which column each marker of an insert or update fills, and the refusal of a text longer than it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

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
