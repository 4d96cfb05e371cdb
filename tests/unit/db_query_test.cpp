// Queries: parameter markers and binding, row navigation, typed reads, writes and their counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "db/Dialeto.h"
#include "db/Query.h"
#include "support/ParidadeSql.h"
#include "support/SqliteDb.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace tarvex::db {
namespace {

using test::SqliteDb;

// Each case checks two outputs of ToPositional: the text with every named marker turned into ?,
// and the marker names in order of appearance, lowercased. A repeated name is listed each time it
// appears, so ":x + :X" gives "x" twice.
TEST(ToPositional, RewritesMarkersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* positional;
    std::vector<std::string> names;
  };
  // These cases cover text the rewrite must leave alone. That includes single-quoted text with a
  // doubled quote, double-quoted names, and bracketed names where ]] stays inside the bracket.
  // Line and block comments that span newlines are kept too, as are a colon in a time literal, a
  // :: cast, a colon after a word character and a colon before a digit. An unterminated quote
  // keeps everything after it.
  const Case cases[] = {
      {"select * from t where a = :pA and b=:pB", "select * from t where a = ? and b=?", {"pa", "pb"}},
      {":x + :X + :x_1", "? + ? + ?", {"x", "x", "x_1"}},
      {"'it''s :no' || :yes", "'it''s :no' || ?", {"yes"}},
      {"\"col :no\" = :v and [a:no]]b] = :w", "\"col :no\" = ? and [a:no]]b] = ?", {"v", "w"}},
      {"-- :no\n:yes /* :no\n:no */ :also", "-- :no\n? /* :no\n:no */ ?", {"yes", "also"}},
      {"'10:30' and a::int and b:c and :1", "'10:30' and a::int and b:c and :1", {}},
      {"x = ':open", "x = ':open", {}},
      {"(:a,:b)", "(?,?)", {"a", "b"}},
  };
  for (const Case& c : cases) {
    // The vector starts non-empty, so the check proves ToPositional replaces its contents instead
    // of appending. The cases with no markers must leave it empty.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(ToPositional(c.sql, names), c.positional) << c.sql;
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

// Each test gets a fresh SQLite database from test::SqliteDb. Table t holds three rows whose
// integer primary keys are 1, 2 and 3 in insert order, which later tests rely on ('dois' is id 2).
class QueryTest : public testing::Test {
 protected:
  void SetUp() override {
    // r has one column per declared type. The later tests read these declared types back as the
    // Value alternative of each column.
    db.Exec("create table r (id integer primary key, s varchar(20), i integer, f double, m numeric(15,4), "
            "d date, h time, dt datetime, b integer)");
    db.Exec("create table t (id integer primary key, nome varchar(20))");
    db.Exec("insert into t (nome) values ('um'), ('dois'), ('três')");
  }

  SqliteDb db;
};

// Each value is inserted through a bound parameter and read back two ways. typeof shows the SQLite
// storage class the binding produced, and AsString shows the text form: comma decimals and
// day/month/year dates.
TEST_F(QueryTest, BoundValuesComeBackAsTheyWent) {
  struct Case {
    const char* column;
    Value value;
    const char* storedAs;
    const char* text;
  };
  // Currency::FromUnits counts ten-thousandths, so 123456 units is 12,3456. Currency is stored as
  // a real; booleans are stored as integer 1.
  const Case cases[] = {
      {"s", std::string("Ação"), "text", "Ação"},
      {"i", std::int64_t{9999999999}, "integer", "9999999999"},
      {"f", 12.5, "real", "12,5"},
      {"m", Currency::FromUnits(123456), "real", "12,3456"},
      {"b", true, "integer", "1"},
      {"d", Date{2024, 3, 5}, "text", "05/03/2024"},
      {"h", Time{10, 30, 15}, "text", "10:30:15"},
      {"dt", DateTime{{2024, 3, 5}, {10, 30, 15}}, "text", "05/03/2024 10:30:15"},
      {"s", Null{}, "null", ""},
  };
  for (const Case& c : cases) {
    Query insert(db.conexao, "qryInsert");
    insert.SetSQL(std::string("insert into r (") + c.column + ") values (:pValor)");
    insert.Param("pValor", c.value);
    // ExecInsert returns the new row's key, which the read below binds to find the row again.
    std::int64_t id = insert.ExecInsert();

    Query read(db.conexao, "qryRead");
    read.SetSQL(std::string("select ") + c.column + " as valor, typeof(" + c.column + ") as tipo from r where id = :pId");
    // The name is bound as "PID" while the SQL says :pId: bindings match markers without regard to
    // case.
    read.Param("PID", id);
    read.Open();
    EXPECT_EQ(read.FieldByName("tipo").AsString(), c.storedAs) << c.column;
    EXPECT_EQ(read.FieldByName("valor").AsString(), c.text) << c.column;
  }
}

// Money goes in as its decimal text, converted by the engine: it is a number wherever it stands.
TEST_F(QueryTest, MoneyIsANumberEvenWithoutAColumn) {
  Query query(db.conexao, "qryTeste");
  // Every occurrence of :pValor is its own positional marker, bound to the same value.
  // FromUnits(1000) is 0,1, so it compares equal to the literal 0.1. The sum of three reads back
  // as exactly 3000 units through AsCurrency.
  query.SetSQL("select typeof(:pValor) as tipo, :pValor > 0 as positivo, :pValor = 0.1 as igual, "
               ":pValor + :pValor + :pValor as triplo, :pNegativo < 0 as negativo");
  query.Param("pValor", Currency::FromUnits(1000));
  query.Param("pNegativo", Currency::FromUnits(-1));
  query.Open();
  EXPECT_EQ(query.FieldByName("tipo").AsString(), "real");
  EXPECT_EQ(query.FieldByName("positivo").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("igual").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("triplo").AsCurrency(), Currency::FromUnits(3000));
  EXPECT_EQ(query.FieldByName("negativo").AsInteger(), 1);
}

// A count or a sum has no declared type on SQLite: its values keep the engine's type, so a sum of whole
// numbers stays whole and a text of digits stays text.
TEST_F(QueryTest, ExpressionColumnsKeepTheTypeOfTheirValues) {
  // With these two rows, sum(i) is 2+30=32 and sum(f) is 16+16.5=32.5. min(s) is '000123' because
  // '0' sorts before 'x'. Column d was never set, so max(d) is null.
  db.Exec("insert into r (s, i, f) values ('000123', 2, 16), ('x', 30, 16.5)");
  struct Case {
    const char* expression;
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {"sum(i)", std::int64_t{32}, "32"},
      {"count(*)", std::int64_t{2}, "2"},
      {"sum(f)", 32.5, "32,5"},
      {"sum(f) - 0.5", 32.0, "32"},
      {"min(s)", std::string("000123"), "000123"},
      {"min(s) || ''", std::string("000123"), "000123"},
      {"max(d)", Null{}, ""},
  };
  // Every expression runs once plainly and once under a WHERE with a bound parameter. The two
  // paths must give the same Value alternative.
  for (const char* filtro : {"", " where id > :pId"}) {
    for (const Case& c : cases) {
      Query query(db.conexao, "qryTeste");
      query.SetSQL(std::string("select ") + c.expression + " as valor from r" + filtro);
      if (*filtro) query.Param("pId", std::int64_t{0});
      query.Open();
      // index() compares variant alternatives, so a whole-number sum that came back as a double or
      // as text would fail here even with equal text.
      EXPECT_EQ(query.FieldByName("valor").Raw().index(), c.value.index()) << c.expression << filtro;
      EXPECT_EQ(query.FieldByName("valor").AsString(), c.text) << c.expression << filtro;
    }
  }
}

// Pagina and DiasEntre only build SQL text for a dialect. On SQL Server an empty order still gets
// ORDER BY (SELECT NULL), because OFFSET ... FETCH needs an ORDER BY. A negative first row is
// refused with invalid_argument.
TEST_F(QueryTest, PageAndDayCountHelpersSpeakEachEngine) {
  EXPECT_EQ(Pagina(Dialect::SqlServer, "", 30, 30), " ORDER BY (SELECT NULL) OFFSET 30 ROWS FETCH NEXT 30 ROWS ONLY");
  EXPECT_EQ(Pagina(Dialect::SqlServer, "a desc", 0, 31), " ORDER BY a desc OFFSET 0 ROWS FETCH NEXT 31 ROWS ONLY");
  EXPECT_EQ(DiasEntre(Dialect::SqlServer, "Vencimento", ":pHoje"), "DATEDIFF(day, Vencimento, :pHoje)");
  EXPECT_THROW(Pagina(Dialect::SQLite, "id", -1, 30), std::invalid_argument);

  Query query(db.conexao, "qryTeste");
  // Ordered by id descending the rows are 3, 2, 1. Skipping one and taking one gives 'dois', and
  // RecordCount confirms a single row.
  query.SetSQL("select nome from t" + Pagina(Dialect::SQLite, "id desc", 1, 1));
  query.Open();
  EXPECT_EQ(query.FieldByName("nome").AsString(), "dois");
  EXPECT_EQ(query.RecordCount(), 1);

  // The days run from the first argument to the second. 2024-02-27 to 2024-03-01 is 3 days,
  // counting the leap day. The 23:59 time adds no day, and the reversed pair gives -3.
  query.SetSQL("select " + DiasEntre(Dialect::SQLite, ":pDe", ":pAte") + " as dias");
  for (auto [de, ate, dias] : {std::tuple{Date{2024, 2, 27}, DateTime{{2024, 3, 1}, {23, 59, 0}}, 3},
                               std::tuple{Date{2024, 3, 1}, DateTime{{2024, 2, 27}, {}}, -3}}) {
    // The same Query is reopened without SetSQL. Param on a bound name replaces its value, and
    // Open reruns with the new binding.
    query.Param("pDe", de);
    query.Param("pAte", ate);
    query.Open();
    EXPECT_EQ(query.FieldByName("dias").AsInteger(), dias);
  }
}

// A line appended to a long text: on its own line after a CR, or alone in an empty one; a text longer than the
// column's declared size keeps its last characters. On SQL Server a text column takes neither + nor =, so the column
// is only ever read there as varchar(max).
TEST_F(QueryTest, AppendedLineFollowsTheStoredTextOnALineOfItsOwn) {
  // The null and empty texts must end holding only the new line. The row with text gets a CR and
  // then the line.
  db.Exec("create table h (id integer primary key, historico text)");
  db.Exec("insert into h (id, historico) values (1, null), (2, ''), (3, '09:00 - um')");
  // SQLite does not enforce varchar(25), so the cut comes from the SQL AcrescentaLinha builds for
  // this table. Row 2 becomes 23+13=36 characters and keeps its last 25, dropping "08:00 - um\r".
  // Row 1's 23 characters are kept whole.
  db.Exec("create table curta (id integer primary key, Historico varchar(25))");
  db.Exec("insert into curta (id, Historico) values (1, '08:00 - um'), (2, '08:00 - um\r08:30 - dois')");
  Query update(db.conexao, "qryHistorico");
  for (const char* tabela : {"h", "curta"}) {
    update.SetSQL("update " + std::string(tabela) + " set historico=" +
                  AcrescentaLinha(Dialect::SQLite, tabela, "historico", ":pLinha"));
    update.Param("pLinha", std::string("09:05 - tres"));
    update.ExecSQL();
  }
  EXPECT_EQ(db.Scalar("select group_concat(coalesce(historico, 'null'), '|') from (select historico from h order by id)"),
            "09:05 - tres|09:05 - tres|09:00 - um\r09:05 - tres");
  EXPECT_EQ(db.Scalar("select group_concat(Historico, '|') from (select Historico from curta order by id)"),
            "08:00 - um\r09:05 - tres|08:30 - dois\r09:05 - tres");

  // The SQL Server text is only inspected, never run. Every use of the column name, apart from the
  // one quoted as a string, must sit inside the cast.
  const std::string sqlServer = AcrescentaLinha(Dialect::SqlServer, "TabTARVEX", "Historico", ":pLinha");
  const std::string lida = "cast(Historico as varchar(max))";
  std::size_t usos = 0, comoVarcharMax = 0;
  for (std::size_t p = sqlServer.find("Historico"); p != std::string::npos; p = sqlServer.find("Historico", p + 1)) {
    if (sqlServer[p - 1] == '\'') continue;  // the name given to the catalogue
    ++usos;
    // "cast(" is five characters, so a cast use begins five characters before the name. p >= 5
    // keeps compare from starting before the text, and the bool adds 0 or 1.
    comoVarcharMax += p >= 5 && sqlServer.compare(p - 5, lida.size(), lida) == 0;
  }
  // The text must read the column exactly twice, both times as varchar(max). It must use no ||
  // operator, and it must trim with RIGHT(.
  EXPECT_EQ(usos, 2u) << sqlServer;
  EXPECT_EQ(comoVarcharMax, usos) << sqlServer;
  EXPECT_EQ(sqlServer.find("||"), std::string::npos) << sqlServer;
  EXPECT_NE(sqlServer.find("RIGHT("), std::string::npos) << sqlServer;
}

// A text search matches the typed text as typed, without regard to accents and case; SQL Server gets the same
// bound pattern under the collation, without SQLite's index range.
TEST_F(QueryTest, TextSearchMatchesTypedTextIgnoringAccentsAndCase) {
  db.Exec("create table n (nome varchar(30))");
  // The rows pair each pattern with near misses: accents and case, a literal % or _ beside a digit
  // or letter, brackets with and without, a backslash, and texts ending in 123.
  db.Exec("insert into n values ('José Silva'), ('JOSE'), ('Joséfa'), ('São Paulo'), ('50% off'), ('500 off'), "
          "('a_b'), ('axb'), ('[a] x'), ('a x'), ('c:\\dir'), ('000123'), ('A-123'), ('1234')");
  struct Caso {
    PadraoLike padrao;
    std::set<std::string> nomes;
  } casos[] = {
      {ComecaCom("jose"), {"José Silva", "JOSE", "Joséfa"}},
      {{"JOSÉ", false, false}, {"JOSE"}},
      {Contem("SAO"), {"São Paulo"}},
      {ComecaCom("50%"), {"50% off"}},
      {Contem("_"), {"a_b"}},
      {ComecaCom("[a]"), {"[a] x"}},
      {Contem("\\"), {"c:\\dir"}},
      {TerminaCom("123"), {"000123", "A-123"}},
  };
  test::ColetaSql coleta;
  for (const Caso& caso : casos) {
    Query query(db.conexao, "qryTeste");
    query.SetSQL("select nome from n where");
    // The Query is passed in so LikeSemAcentosIndexado can bind pNome itself. AddSQL then appends
    // its clause without dropping that binding.
    query.AddSQL(LikeSemAcentosIndexado(query, "nome", "pNome", caso.padrao));
    std::set<std::string> nomes;
    for (query.Open(); !query.Eof(); query.Next()) nomes.insert(query.Fields(0).AsString());
    EXPECT_EQ(nomes, caso.nomes) << caso.padrao.texto;
    // The SQL Server form is the same for every case: the searched text lives only in the bound
    // value, under a case- and accent-insensitive collation with a backslash escape.
    EXPECT_EQ(test::FormaSqlServer(query.SQL()),
              "select nome from n where\n(nome LIKE :pNome collate LATIN1_GENERAL_CI_AI ESCAPE '\\')\n");
  }

  Query query(db.conexao, "qryTeste");
  // Selecting :pNome exposes the bound pattern itself. "or 1=1" makes every row of n qualify, so
  // Open has a row to read it from.
  query.SetSQL("select :pNome as padrao from n where");
  query.AddSQL(LikeSemAcentosIndexado(query, "nome", "pNome", Contem("[a]_%\\")) + " or 1=1");
  query.Open();
  EXPECT_EQ(query.FieldByName("padrao").AsString(), "%\\[a]\\_\\%\\\\%");  // what SQL Server matches too
  // A column argument that is not a plain name is refused with invalid_argument before any SQL is
  // built.
  EXPECT_THROW(LikeSemAcentosIndexado(query, "nome) or (1", "pNome", Contem("x")), std::invalid_argument);
}

// The highest number in use is read on SQLite as it stands; on SQL Server under update and range locks.
TEST_F(QueryTest, LastNumberIsTheHighestInUse) {
  db.Exec("create table p (controle integer, numdoc varchar(10), lkbanco integer)");
  Query query(db.conexao, "qryTeste");
  // On an empty table UltimoNumero gives 0, not a null. It opens and closes the query itself,
  // leaving it inactive for reuse.
  EXPECT_EQ(UltimoNumero(query, "p", "controle"), 0);
  db.Exec("insert into p values (7, '000123', 1), (3, '000900', 2)");
  EXPECT_EQ(UltimoNumero(query, "p", "controle"), 7);
  EXPECT_FALSE(query.Active());

  // SelectUltimoNumero only builds the text: the filter, when given, follows the table as a WHERE
  // clause, and the maximum is aliased ultimo.
  query.SetSQL(SelectUltimoNumero(Dialect::SQLite, "p", "numdoc", "lkbanco=:pBanco"));
  query.Param("pBanco", std::int64_t{1});
  query.Open();
  EXPECT_EQ(query.FieldByName("ultimo").AsString(), "000123");
  // On SQL Server the table gets UPDLOCK and HOLDLOCK. Inside a transaction, the rows read for the
  // maximum stay locked until it ends.
  EXPECT_EQ(SelectUltimoNumero(Dialect::SqlServer, "p", "numdoc", "lkbanco=:pBanco"),
            "select max(numdoc) as ultimo from p WITH (UPDLOCK, HOLDLOCK) where lkbanco=:pBanco");
  EXPECT_EQ(SelectUltimoNumero(Dialect::SqlServer, "p", "controle"),
            "select max(controle) as ultimo from p WITH (UPDLOCK, HOLDLOCK)");
  // A table argument that is not a plain name is refused with invalid_argument.
  EXPECT_THROW(SelectUltimoNumero(Dialect::SQLite, "p; drop table p", "controle"), std::invalid_argument);
}

TEST_F(QueryTest, DatesAreStoredAsIsoText) {
  Query insert(db.conexao, "qryInsert");
  insert.SetSQL("insert into r (d, h, dt) values (:d, :h, :dt)");
  insert.Param("d", Date{2024, 3, 5});
  // A name may be given with its leading colon: ":h" binds the marker :h.
  insert.Param(":h", Time{7, 5, 0});
  insert.Param("dt", DateTime{{2024, 12, 31}, {23, 59, 58}});
  insert.ExecSQL();
  // Dates and times are stored as ISO text, year-month-day and hours:minutes:seconds, the forms
  // the readers parse back.
  EXPECT_EQ(db.Scalar("select d || '|' || h || '|' || dt from r"), "2024-03-05|07:05:00|2024-12-31 23:59:58");
}

// The last guard behind the readers: a date no column holds (SQL Server's DATETIME range) is refused with its own
// message before the statement runs; the range's ends are stored.
TEST_F(QueryTest, DatesOutsideWhatAColumnHoldsAreRefusedBeforeTheStatementRuns) {
  Query insert(db.conexao, "qryInsert");
  // True marks a value that must be stored. The range runs from 1753-01-01 to 9999-12-31 23:59:59,
  // and years below 1753, negative or above 9999 must throw out_of_range.
  const std::pair<Value, bool> casos[] = {
      {Date{1753, 1, 1}, true},
      {Date{9999, 12, 31}, true},
      {DateTime{{9999, 12, 31}, {23, 59, 59}}, true},
      {Date{1752, 12, 31}, false},
      {Date{1, 1, 1}, false},
      {Date{10240, 8, 31}, false},
      {Date{-17, 11, 10}, false},
      {DateTime{{1, 1, 1}, {}}, false},
  };
  for (const auto& [valor, guarda] : casos) {
    // SetSQL on every pass drops the previous binding, so each value is bound alone.
    insert.SetSQL("insert into r (dt) values (:pData)");
    insert.Param("pData", valor);
    if (guarda) {
      EXPECT_NO_THROW(insert.ExecSQL());
      continue;
    }
    try {
      insert.ExecSQL();
      // If an out-of-range date gets stored, the failure reports the row id it received.
      ADD_FAILURE() << "stored " << db.Scalar("select max(id) from r");
    } catch (const std::out_of_range& erro) {
      EXPECT_THAT(erro.what(), testing::HasSubstr("fora das datas que o banco de dados guarda (01/01/1753 a 31/12/9999)"));
    }
  }
  // Only the three in-range values reached r, and substr keeps their date part.
  EXPECT_EQ(db.Scalar("select group_concat(substr(dt, 1, 10), ' ') from r"), "1753-01-01 9999-12-31 9999-12-31");
}

// A failing statement's message carries the engine's words, never the values bound to it.
TEST_F(QueryTest, ErrorsDoNotCarryBoundValues) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("insert into tabela_que_nao_existe(senha) values(:pSenha)");
  query.Param("pSenha", std::string("Secreta9"));
  try {
    query.ExecSQL();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& erro) {
    // The message must hold the engine's mention of the missing table and must not hold the bound
    // text.
    EXPECT_EQ(std::string(erro.what()).find("Secreta9"), std::string::npos) << erro.what();
    EXPECT_NE(std::string(erro.what()).find("tabela_que_nao_existe"), std::string::npos) << erro.what();
  }
  query.SetSQL("select * from r where s=:pToken and nao_existe=1");
  // The 30-character token is bound to a statement that fails on an unknown column. The message
  // must not contain even its first 13 digits.
  query.Param("pToken", std::string("123456789012345678901234567890"));
  EXPECT_THROW(query.Open(), std::runtime_error);
  try {
    query.Open();
  } catch (const std::exception& erro) {
    EXPECT_EQ(std::string(erro.what()).find("1234567890123"), std::string::npos) << erro.what();
  }
}

// Binding a name the SQL never uses (pSobra) is not what fails. Open reports the marker left
// without a value, lowercased.
TEST_F(QueryTest, ParameterMissingFromTheQueryIsAnError) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select * from t where id = :pId and nome = :pNome");
  query.Param("pId", std::int64_t{1});
  query.Param("pSobra", std::string("unused"));
  try {
    query.Open();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Parameter 'pnome' not found");
  }
}

// A value bound before AddSQL adds its marker is kept and used. SetSQL then drops every binding,
// so the same :pId has no value and Open throws.
TEST_F(QueryTest, SetSqlClearsParametersAndAddSqlKeepsThem) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select nome from t");
  query.Param("pId", std::int64_t{2});
  query.AddSQL(" where id = :pId");
  query.Open();
  EXPECT_EQ(query.FieldByName("nome").AsString(), "dois");
  query.SetSQL("select nome from t where id = :pId");
  EXPECT_THROW(query.Open(), std::runtime_error);
}

// Lookup ignores case, also for accented letters, so "AÇÃO" finds "Ação". Name() keeps the alias
// as written, and FieldIndex counts from 0.
TEST_F(QueryTest, FieldsAreFoundWithoutRegardToCase) {
  Query query(db.conexao, "qryClientes");
  query.SetSQL("select id as Codigo, nome as NomeCliente, nome as \"Ação\" from t where id = 1");
  query.Open();
  EXPECT_EQ(query.FieldCount(), 3);
  EXPECT_EQ(query.FieldByName("codigo").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("NOMECLIENTE").AsString(), "um");
  EXPECT_EQ(query.FieldByName("nomecliente").Name(), "NomeCliente");
  EXPECT_EQ(query.FieldByName("AÇÃO").Name(), "Ação");
  EXPECT_EQ(query.FieldIndex("nomeCLIENTE"), 1);
  EXPECT_EQ(query.FieldIndex("AÇÃO"), 2);
  EXPECT_TRUE(query.HasField("CODIGO"));
  EXPECT_FALSE(query.HasField("Nada"));
  // The unary + turns each captureless lambda into a function pointer, so both fit in one
  // initializer list. Both lookups must throw the same message, prefixed with the query's name.
  for (auto busca : {+[](Query& q) { q.FieldByName("Nada"); }, +[](Query& q) { q.FieldIndex("Nada"); }}) {
    try {
      busca(query);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "qryClientes: Field 'Nada' not found");
    }
  }
}

// Next past the last row sets Eof but keeps that row current: RecNo stays 3 and fields still read
// 'três'. RecNo counts from 1, and First returns to row 1 and clears Eof.
TEST_F(QueryTest, NavigatesRowsAndStaysOnTheLastAtEof) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select nome from t order by id");
  query.Open();
  std::vector<std::string> seen;
  for (; !query.Eof(); query.Next()) seen.push_back(query.FieldByName("nome").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"um", "dois", "três"}));
  EXPECT_EQ(query.RecNo(), 3);
  EXPECT_EQ(query.FieldByName("nome").AsString(), "três");

  query.First();
  EXPECT_FALSE(query.Eof());
  EXPECT_EQ(query.RecNo(), 1);
  EXPECT_EQ(query.FieldByName("nome").AsString(), "um");
  query.Next();
  EXPECT_EQ(query.Fields(0).AsString(), "dois");
}

// A result read as the cursor moves: each row once, fetched when reached (an endless result is read in part), the
// connection kept for it until its end or its close, the row it stays on at the end still read.
TEST_F(QueryTest, ForwardOnlyFetchesEachRowAsTheCursorReachesIt) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select nome from t order by id");
  // A forward-only result keeps no passed rows. So RecordCount and First throw logic_error instead
  // of giving a count or going back.
  query.OpenForwardOnly();
  EXPECT_TRUE(query.Streaming());
  EXPECT_THROW(query.RecordCount(), std::logic_error);
  std::vector<std::string> seen;
  for (; !query.Eof(); query.Next()) seen.push_back(query.FieldByName("nome").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"um", "dois", "três"}));
  EXPECT_EQ(query.RecNo(), 3);
  EXPECT_EQ(query.FieldByName("nome").AsString(), "três");
  EXPECT_THROW(query.First(), std::logic_error);
  Query outra(db.conexao, "qryOutra");
  outra.SetSQL("select count(*) from t");
  outra.Open();  // the result was read to its end: the connection is free
  EXPECT_EQ(outra.Fields(0).AsInteger(), 3);

  // The recursive query never ends, so only rows the cursor reaches are fetched: opening plus two
  // Nexts stops on 3. While it is open the connection is held, so another query's Open and ExecSQL
  // throw logic_error until Close.
  query.SetSQL("with recursive n(i) as (select 1 union all select i + 1 from n) select i from n");
  query.OpenForwardOnly();
  query.Next();
  query.Next();
  EXPECT_EQ(query.Fields(0).AsInteger(), 3);
  EXPECT_THROW(outra.Open(), std::logic_error);
  EXPECT_THROW(outra.ExecSQL(), std::logic_error);
  query.Close();
  outra.Open();

  query.OpenForwardOnly();
  // Starting a transaction does not release the open result. Commit closes it first, leaving the
  // query inactive and the connection free.
  db.conexao.StartTransaction();
  EXPECT_THROW(outra.Open(), std::logic_error);
  db.conexao.Commit();  // closes the result first
  EXPECT_FALSE(query.Active());
  outra.Open();

  query.SetSQL("select nome from t where id < 0");
  // An empty forward-only result is at Eof and IsEmpty as soon as it opens, and holds nothing, so
  // another query runs at once.
  query.OpenForwardOnly();
  EXPECT_TRUE(query.Eof());
  EXPECT_TRUE(query.IsEmpty());
  outra.Open();
}

// A result read as the cursor moves gives, by column position and straight from the statement, what the whole
// result gives through Field: text, whole numbers, money and dates, nulls, text that is no date or no number, and
// expressions of each type.
TEST_F(QueryTest, ReadsByPositionGiveWhatFieldsGive) {
  // The four rows cover a full row with padded text, a row of empty and non-date text, a row of
  // nulls, and a row of values that do not fit their column: an invalid date, hour 25 and text in
  // the double column.
  db.Exec("insert into r (s, i, f, m, d, h, dt, b) values (' a<b ', 9999999999, 1.25, 7.125, '2024-03-05', "
          "'10:30:00', '2024-03-05 10:30:15', 1)");
  db.Exec("insert into r (s, i, f, m, d, h, dt) values ('', -3, 0.30000000000000004, -1234.5, '', 'not a time', "
          "'2024-03-05')");
  db.Exec("insert into r (s) values (null)");
  db.Exec("insert into r (s, i, f, m, d, dt) values (12, '12', 'x', 2, '2024-02-30', '2024-03-05 25:00')");
  // A window count, arithmetic on id, concatenation and a literal null add expression columns of
  // each storage class. Twelve columns in all, positions 0 to 11.
  const std::string sql = "select s, i, f, m, d, h, dt, b, count(*) over () as n, 1.5 * id as e, 'x' || id as t, "
                          "null as z from r order by id";
  Query todas(db.conexao, "qryTodas");
  todas.SetSQL(sql);
  todas.Open();
  Query cursor(db.conexao, "qryCursor");
  cursor.SetSQL(sql);
  cursor.OpenForwardOnly();
  // A read's value, or "error" when it throws.
  auto leitura = [](const auto& le) {
    try {
      return testing::PrintToString(le());
    } catch (const std::runtime_error&) {
      return std::string("error");
    }
  };
  int linhas = 0;
  // Both queries move together. todas, fully read by Open, is the reference for the
  // statement-backed cursor.
  for (; !cursor.Eof(); cursor.Next(), todas.Next(), ++linhas) {
    for (int i = 0; i < todas.FieldCount(); ++i) {
      SCOPED_TRACE(std::to_string(linhas) + ": " + std::string(todas.Fields(i).Name()));
      EXPECT_EQ(cursor.TextAt(i), todas.Fields(i).AsString());
      EXPECT_EQ(leitura([&] { return cursor.CurrencyAt(i); }), leitura([&] { return todas.Fields(i).AsCurrency(); }));
      EXPECT_EQ(leitura([&] { return cursor.DateAt(i); }), leitura([&] { return todas.Fields(i).AsDate(); }));
      EXPECT_EQ(cursor.Fields(i).Raw().index(), todas.Fields(i).Raw().index());
    }
  }
  EXPECT_EQ(linhas, 4);
  // Position 12 is one past the last column and throws runtime_error rather than reading past the
  // row.
  EXPECT_THROW(cursor.TextAt(12), std::runtime_error);
}

// An error of the engine on a later row comes out of the step that reaches it, with the engine's message.
TEST_F(QueryTest, ForwardOnlyReportsAnErrorOfALaterRow) {
  Query query(db.conexao, "qryTeste");
  // abs of the smallest 64-bit integer overflows in SQLite, but only when id is 2. Row 1 reads,
  // and the step onto row 2 throws with the engine's "integer overflow".
  query.SetSQL("select case when id = 2 then abs(-9223372036854775807 - 1) else id end as n from t order by id");
  query.OpenForwardOnly();
  EXPECT_EQ(query.TextAt(0), "1");
  try {
    query.Next();
    FAIL() << "no error";
  } catch (const std::runtime_error& erro) {
    EXPECT_THAT(erro.what(), testing::HasSubstr("integer overflow"));
  }
}

TEST_F(QueryTest, RecordCountReadsTheRestWithoutMovingTheCursor) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select nome from t order by id");
  query.Open();
  // Open has already read every row, so the count of 3 leaves the cursor on row 1.
  EXPECT_EQ(query.RecordCount(), 3);
  EXPECT_EQ(query.RecNo(), 1);
  EXPECT_EQ(query.FieldByName("nome").AsString(), "um");
  query.Next();
  query.Next();
  EXPECT_EQ(query.FieldByName("nome").AsString(), "três");
}

TEST_F(QueryTest, OpenReadsTheWholeResultAndFreesItsStatement) {
  // No statement of the connection is left half read: the next one runs while the cursor is still on row 1.
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select id, nome from t order by id");
  query.Open();
  // The raw sqlite3 handle is taken from the SOCI backend to walk every prepared statement on the
  // connection. None may still be stepping once Open returns.
  sqlite_api::sqlite3* handle =
      static_cast<soci::sqlite3_session_backend*>(db.conexao.Session().get_backend())->conn_;
  for (auto* statement = sqlite_api::sqlite3_next_stmt(handle, nullptr); statement;
       statement = sqlite_api::sqlite3_next_stmt(handle, statement))
    EXPECT_FALSE(sqlite_api::sqlite3_stmt_busy(statement)) << sqlite_api::sqlite3_sql(statement);
  EXPECT_EQ(query.RecordCount(), 3);
  // Deleting every row of t does not change the three rows the query already holds.
  db.Exec("delete from t");
  std::vector<std::string> nomes;
  for (; !query.Eof(); query.Next()) nomes.push_back(query.FieldByName("nome").AsString());
  EXPECT_EQ(nomes, (std::vector<std::string>{"um", "dois", "três"}));

  // A row that fails to evaluate fails the opening, not a later move.
  db.Exec("insert into t (nome) values ('um'), ('dois'), ('três')");
  // Rows 1 and 2 evaluate, and row 3 overflows. Because Open reads every row, the error comes from
  // Open itself, and the query is left inactive.
  query.SetSQL("select case when id < 3 then id else abs(-9223372036854775807 - 1) end as v from t order by id");
  EXPECT_THROW(query.Open(), std::exception);
  EXPECT_FALSE(query.Active());
}

TEST_F(QueryTest, SeveralRowsAreToldAndTheQueryStaysOnItsFirst) {
  struct Caso {
    const char* sql;
    bool varias;
  } casos[] = {
      {"select id from t where id > 99", false},
      {"select id from t where id = 2", false},
      {"select id from t order by id", true},
  };
  for (const Caso& caso : casos) {
    Query query(db.conexao, "qryTeste");
    query.SetSQL(caso.sql);
    query.Open();
    // HasSeveralRows is true only for more than one row: none and one both give false. Afterwards
    // the query sits on row 1, or row 0 when empty.
    EXPECT_EQ(HasSeveralRows(query), caso.varias) << caso.sql;
    EXPECT_EQ(query.RecNo(), query.IsEmpty() ? 0 : 1) << caso.sql;
  }
}

TEST_F(QueryTest, RowLimitReadsThePageOfAnOrderedSelect) {
  struct Caso {
    std::int64_t primeira, linhas;
    std::vector<std::string> nomes;
  } casos[] = {{0, 2, {"um", "dois"}}, {1, 30, {"dois", "três"}}, {2, 1, {"três"}}, {3, 30, {}}, {0, 0, {}}};
  for (const Caso& caso : casos) {
    Query query(db.conexao, "qryTeste");
    query.SetSQL("select nome from t where id > :pMinimo order by id");
    query.Param("pMinimo", std::int64_t{0});
    // LimiteLinhas is appended after the ORDER BY and the bound :pMinimo, which must keep its
    // value. A negative first row throws invalid_argument.
    query.AddSQL(LimiteLinhas(query, caso.primeira, caso.linhas));
    std::vector<std::string> nomes;
    for (query.Open(); !query.Eof(); query.Next()) nomes.push_back(query.Fields(0).AsString());
    EXPECT_EQ(nomes, caso.nomes) << caso.primeira << " " << caso.linhas;
  }
  Query query(db.conexao, "qryTeste");
  EXPECT_THROW(LimiteLinhas(query, -1, 30), std::invalid_argument);
}

TEST_F(QueryTest, EmptyResultReadsAsNulls) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select id, nome from t where id > 99");
  query.Open();
  // An empty result is still active and at Eof with RecNo 0. Its fields exist from the column list
  // and read as null, with AsInteger giving 0.
  EXPECT_TRUE(query.Active());
  EXPECT_TRUE(query.IsEmpty());
  EXPECT_TRUE(query.Eof());
  EXPECT_EQ(query.RecordCount(), 0);
  EXPECT_EQ(query.RecNo(), 0);
  EXPECT_TRUE(query.FieldByName("nome").IsNull());
  EXPECT_EQ(query.FieldByName("id").AsInteger(), 0);
  query.Close();
  EXPECT_FALSE(query.Active());
  // After Close no field can be found, even one the result had.
  EXPECT_THROW(query.FieldByName("id"), std::runtime_error);
}

TEST_F(QueryTest, ColumnsComeBackWithTheirDeclaredTypes) {
  db.Exec("insert into r (s, i, f, m, d, h, dt) values ('x', 9999999999, 1.25, 7, '2024-03-05', '10:30:00', "
          "'2024-03-05 10:30:15')");
  db.Exec("insert into r (d, h) values ('', 'not a time')");
  Query query(db.conexao, "qryTeste");
  query.SetSQL("select s, i, f, m, d, h, dt, count(*) over () as n from r order by id");
  query.Open();
  // The declared types pick the alternative: varchar gives string, integer gives int64, double
  // gives double, and date, time and datetime are parsed from their ISO text. The numeric column
  // is checked through AsCurrency, and the window count reads as an integer.
  EXPECT_EQ(std::get<std::string>(query.FieldByName("s").Raw()), "x");
  EXPECT_EQ(std::get<std::int64_t>(query.FieldByName("i").Raw()), 9999999999);
  EXPECT_EQ(std::get<double>(query.FieldByName("f").Raw()), 1.25);
  EXPECT_EQ(query.FieldByName("m").AsCurrency(), Currency::FromInteger(7));
  EXPECT_EQ(std::get<Date>(query.FieldByName("d").Raw()), (Date{2024, 3, 5}));
  EXPECT_EQ(std::get<Time>(query.FieldByName("h").Raw()), (Time{10, 30, 0}));
  EXPECT_EQ(std::get<DateTime>(query.FieldByName("dt").Raw()), (DateTime{{2024, 3, 5}, {10, 30, 15}}));
  EXPECT_EQ(query.FieldByName("n").AsInteger(), 2);
  query.Next();
  // Text that is no date stays text instead of failing the whole row.
  EXPECT_EQ(query.FieldByName("d").AsDate(), Date{});
  EXPECT_EQ(query.FieldByName("h").AsString(), "not a time");
  EXPECT_THROW(query.FieldByName("h").AsTime(), std::runtime_error);
}

TEST_F(QueryTest, ADateColumnReadAndBoundAgainKeepsItsOneForm) {
  // Row 1 holds a date with a midnight time, and row 2 holds a plain date.
  db.Exec("insert into r (id, d) values (1, '2027-01-12 00:00:00'), (2, '2027-01-13')");
  Query leitura(db.conexao, "qryLeitura");
  leitura.SetSQL("select id, d from r order by id");
  Query escrita(db.conexao, "qryEscrita");
  escrita.SetSQL("update r set d = :pData where id = :pId");
  // escrita runs while leitura is still on its rows, which works because Open read them all.
  // Binding a read Date back writes the plain form, so both rows end as year-month-day.
  for (leitura.Open(); !leitura.Eof(); leitura.Next()) {
    escrita.Param("pData", leitura.FieldByName("d").Raw());
    escrita.Param("pId", leitura.FieldByName("id").Raw());
    escrita.ExecSQL();
  }
  EXPECT_EQ(db.Scalar("select group_concat(d, ' ') from r"), "2027-01-12 2027-01-13");
}

TEST_F(QueryTest, ExecSqlCountsAffectedRowsAndExecInsertGivesTheKey) {
  Query query(db.conexao, "qryTeste");
  query.SetSQL("update t set nome = upper(nome) where id >= :pDe");
  query.Param("pDe", std::int64_t{2});
  query.ExecSQL();
  // The update touches ids 2 and 3, so RowsAffected is 2.
  EXPECT_EQ(query.RowsAffected(), 2);
  EXPECT_EQ(db.Scalar("select nome from t where id = 3"), "TRÊS");

  query.SetSQL("insert into t (nome) values (:pNome)");
  query.Param("pNome", std::string("quatro"));
  // ExecInsert returns the new key and also sets RowsAffected to 1. Running it again with the same
  // binding inserts another row, key 5.
  EXPECT_EQ(query.ExecInsert(), 4);
  EXPECT_EQ(query.RowsAffected(), 1);
  EXPECT_EQ(query.ExecInsert(), 5);

  query.SetSQL("delete from t where id > 1");
  query.ExecSQL();
  // ids 2 through 5 are deleted: 4 rows.
  EXPECT_EQ(query.RowsAffected(), 4);
}

TEST_F(QueryTest, UpdateOrInsertInsertsThenUpdates) {
  db.Exec("create table saldo (conta integer, mes varchar(7), valor numeric(15,4))");
  auto put = [&](std::int64_t conta, Currency valor) {
    return UpdateOrInsert(db.conexao, "saldo", {{"conta", conta}, {"mes", std::string("2024-03")}},
                          {{"valor", valor}});
  };
  // UpdateOrInsert returns the number of rows updated. 0 means none matched the key columns and a
  // row was inserted.
  EXPECT_EQ(put(1, Currency::FromInteger(10)), 0);
  // 205000 units is 20,5. The one existing row is updated, not duplicated, so count is 1 and the
  // value reads 20.5.
  EXPECT_EQ(put(1, Currency::FromUnits(205000)), 1);
  EXPECT_EQ(db.Scalar("select count(*) || ':' || valor from saldo"), "1:20.5");

  db.Exec("insert into saldo values (2, '2024-03', 1), (2, '2024-03', 2)");
  // Both rows matching the key are updated to 3, so the sum is 6 and the count returned is 2.
  EXPECT_EQ(put(2, Currency::FromInteger(3)), 2);
  EXPECT_EQ(db.Scalar("select sum(valor) from saldo where conta = 2"), "6");

  // Table and column names that are not plain names are refused with invalid_argument.
  EXPECT_THROW(UpdateOrInsert(db.conexao, "saldo; drop table t", {{"conta", std::int64_t{1}}}, {}),
               std::invalid_argument);
  EXPECT_THROW(UpdateOrInsert(db.conexao, "saldo", {{"conta", std::int64_t{1}}}, {{"valor = 0 --", 1.0}}),
               std::invalid_argument);
}

TEST(FieldReads, ConvertToText) {
  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {Null{}, ""},
      {std::string(" as is "), " as is "},
      {std::int64_t{-42}, "-42"},
      {12.5, "12,5"},
      {3.0, "3"},
      {0.1 + 0.2, "0,3"},
      {-2.25, "-2,25"},
      {1e20, "1E20"},
      {1.5e-7, "1,5E-7"},
      {Currency::FromUnits(125000), "12,5"},
      {Date{2024, 3, 5}, "05/03/2024"},
      {Date{1, 1, 1}, "01/01/0001"},
      {Date{10000, 12, 31}, "31/12/10000"},
      {Time{9, 5, 3}, "09:05:03"},
      {DateTime{{2024, 3, 5}, {}}, "05/03/2024"},
      {DateTime{{2024, 3, 5}, {0, 0, 1}}, "05/03/2024 00:00:01"},
      {true, "True"},
      {false, "False"},
  };
  // Field reads the Value through the pointer it is given, so the value must outlive the Field.
  for (const Case& c : cases) EXPECT_EQ(Field("Campo", &c.value).AsString(), c.text) << c.text;
}

TEST(FieldReads, ConvertToNumbers) {
  struct Case {
    Value value;
    std::int64_t integer;
    double floating;
    std::int64_t currencyUnits;
  };
  const Case cases[] = {
      {Null{}, 0, 0, 0},
      {std::string("42"), 42, 42, 420000},
      {std::string("-7"), -7, -7, -70000},
      {std::string("5.0"), 5, 5, 50000},
      {std::string("5,00"), 5, 5, 50000},
      {std::int64_t{9999999999}, 9999999999, 9999999999.0, 99999999990000},
      {3.0, 3, 3, 30000},
      {Currency::FromInteger(12), 12, 12, 120000},
  };
  // Text parses with either '.' or ',' as decimal separator. Currency units are value times 10000,
  // so 42 is 420000.
  for (const Case& c : cases) {
    Field field("Campo", &c.value);
    EXPECT_EQ(field.AsInt64(), c.integer) << field.AsString();
    EXPECT_EQ(field.AsFloat(), c.floating) << field.AsString();
    EXPECT_EQ(field.AsCurrency().Units(), c.currencyUnits) << field.AsString();
  }
  const Value decimal = std::string("12,3456"), real = 0.1 + 0.2, flag = true;
  EXPECT_EQ(Field("Campo", &flag).AsInteger(), 1);
  EXPECT_EQ(Field("Campo", &decimal).AsCurrency().Units(), 123456);
  EXPECT_EQ(Field("Campo", &decimal).AsFloat(), 12.3456);
  // The double 0.1 + 0.2 becomes exactly 3000 units, 0,3.
  EXPECT_EQ(Field("Campo", &real).AsCurrency().Units(), 3000);
}

TEST(FieldReads, ConvertToDatesAndBooleans) {
  const Value null, isoDate = std::string("2024-03-05"), isoDateTime = std::string("2024-03-05 10:30:15"),
                    isoTime = std::string("10:30"), dateTime = DateTime{{2024, 3, 5}, {10, 30, 15}};
  // A null read as a date gives 1899-12-30 rather than an error.
  EXPECT_EQ(Field("d", &null).AsDate(), (Date{1899, 12, 30}));
  EXPECT_EQ(Field("d", &isoDate).AsDate(), (Date{2024, 3, 5}));
  EXPECT_EQ(Field("d", &isoDateTime).AsDateTime(), std::get<DateTime>(dateTime));
  // Text "10:30" without seconds reads as 10:30:00. A DateTime splits into its date and its time.
  EXPECT_EQ(Field("d", &isoTime).AsTime(), (Time{10, 30, 0}));
  EXPECT_EQ(Field("d", &dateTime).AsDate(), (Date{2024, 3, 5}));
  EXPECT_EQ(Field("d", &dateTime).AsTime(), (Time{10, 30, 15}));

  struct Case {
    Value value;
    bool expected;
  };
  const Case cases[] = {
      {Null{}, false},        {std::string("1"), true},   {std::string("-1"), true},
      {std::string("True"), true}, {std::string("false"), false}, {std::string("0"), false},
      {std::int64_t{2}, true}, {std::int64_t{0}, false},  {true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Field("b", &c.value).AsBoolean(), c.expected) << Field("b", &c.value).AsString();
}

TEST(FieldReads, ValuesThatDoNotConvertAreErrors) {
  struct Case {
    Value value;
    std::function<void(const Field&)> read;
    const char* message;
  };
  // Each message names the field and shows the value in its AsString form, so 3.5 appears as '3,5'
  // and a Date as '05/03/2024'. AsInteger refuses 3000000000, which AsInt64 accepts. Day-first
  // text and a bare integer are not accepted as dates.
  const Case cases[] = {
      {std::string("12abc"), [](const Field& f) { f.AsInteger(); }, "Field 'Valor': '12abc' is not a valid integer"},
      {std::string(""), [](const Field& f) { f.AsInt64(); }, "Field 'Valor': '' is not a valid integer"},
      {3.5, [](const Field& f) { f.AsInt64(); }, "Field 'Valor': '3,5' is not a valid integer"},
      {std::int64_t{3000000000}, [](const Field& f) { f.AsInteger(); },
       "Field 'Valor': '3000000000' is not a valid integer"},
      {std::string("R$ 5"), [](const Field& f) { f.AsCurrency(); },
       "Field 'Valor': 'R$ 5' is not a valid currency value"},
      {std::string("x"), [](const Field& f) { f.AsFloat(); }, "Field 'Valor': 'x' is not a valid floating point value"},
      {std::string("05/03/2024"), [](const Field& f) { f.AsDate(); },
       "Field 'Valor': '05/03/2024' is not a valid date and time"},
      {std::int64_t{45000}, [](const Field& f) { f.AsDateTime(); },
       "Field 'Valor': '45000' is not a valid date and time"},
      {std::string("talvez"), [](const Field& f) { f.AsBoolean(); }, "Field 'Valor': 'talvez' is not a valid boolean"},
      {Date{2024, 3, 5}, [](const Field& f) { f.AsFloat(); },
       "Field 'Valor': '05/03/2024' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    try {
      c.read(Field("Valor", &c.value));
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::runtime_error& e) {
      // The whole message is compared, so its wording must stay exactly as listed.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tarvex::db
