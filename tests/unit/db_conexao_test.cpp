// Connections: engine settings, transactions, concurrent writers, errors and the ODBC path.
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>
#include <thread>

#include "db/Conexao.h"
#include "db/Dialeto.h"
#include "db/Indices.h"
#include "db/Query.h"
#include "db/TextoConexao.h"
#include "support/Paralelo.h"
#include "support/ServidorTds.h"
#include "support/SqliteDb.h"
#include "support/TempDir.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace tarvex::db {
namespace {

using namespace std::chrono_literals;
using test::Exec;
using test::Scalar;
using test::SqliteDb;

constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kFreeTdsDriver = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

// Two connections to one new SQLite file, each with its busy timeout in seconds.
struct DoisEscritores {
  DoisEscritores(int esperaPrimeiro, int esperaSegundo) {
    first.OpenSqlite((dir / "dois.db").string(), esperaPrimeiro);
    second.OpenSqlite((dir / "dois.db").string(), esperaSegundo);
  }
  test::TempDir dir;
  Conexao first, second;
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(Conexao, OpensSqliteInWalModeWithForeignKeysOff) {
  SqliteDb db;
  EXPECT_TRUE(db.conexao.Connected());
  EXPECT_EQ(db.conexao.GetDialect(), Dialect::SQLite);
  EXPECT_EQ(db.Scalar("pragma journal_mode"), "wal");
  EXPECT_EQ(db.Scalar("pragma synchronous"), "2");
  EXPECT_EQ(db.Scalar("pragma foreign_keys"), "0");
  // One thread uses a connection: SQLite takes no mutex on its calls.
  EXPECT_EQ(sqlite_api::sqlite3_db_mutex(
                static_cast<soci::sqlite3_session_backend*>(db.conexao.Session().get_backend())->conn_),
            nullptr);
}

// A commit is kept once it returns, whatever becomes of its process, and a transaction its process did not end leaves
// nothing; the write-ahead log outlives the connections, checkpointed by its size, not by their closing.
TEST(Conexao, ACommitOutlivesItsProcessAndTheLogItsConnection) {
  test::TempDir dir;
  const std::string banco = (dir / "k.db").string();
  {
    Conexao conexao;
    conexao.OpenSqlite(banco);
    Exec(conexao, "create table t (id integer primary key, nome varchar(10))");
  }
  EXPECT_TRUE(std::filesystem::exists(banco + "-wal"));
  for (const bool confirma : {true, false}) {
    test::Filho morto([&] {
      Conexao conexao;
      conexao.OpenSqlite(banco);
      conexao.StartTransaction();
      Exec(conexao, confirma ? "insert into t (nome) values ('mantido')" : "insert into t (nome) values ('perdido')");
      if (confirma) conexao.Commit();
      std::raise(SIGKILL);  // no rollback, no close
      return 0;
    });
    EXPECT_EQ(morto.Espera(), -1);
  }
  {
    Conexao conexao;
    conexao.OpenSqlite(banco);
    EXPECT_EQ(Scalar(conexao, "select group_concat(nome) from t"), "mantido");
  }
  // About 1,500 pages in 30 requests: the log is checkpointed into the database file past its 1,000 pages and then
  // ended, not grown by every request after.
  for (int i = 0; i < 30; ++i) {
    Conexao conexao;
    conexao.OpenSqlite(banco);
    Exec(conexao, "insert into t (nome) values (zeroblob(200000))");
    conexao.Close();
    EXPECT_LE(std::filesystem::exists(banco + "-wal") ? std::filesystem::file_size(banco + "-wal") : 0,
              1000u * (4096 + 24) + 32)
        << i;
  }
  EXPECT_GT(std::filesystem::file_size(banco), 3'000'000u);
}

TEST(Conexao, RollbackUndoesCommitKeepsAndCloseRollsBack) {
  SqliteDb db;
  db.Exec("create table t (id integer primary key, nome varchar(10))");
  Conexao other;
  other.OpenSqlite(db.Path());

  db.conexao.StartTransaction();
  EXPECT_TRUE(db.conexao.InTransaction());
  db.Exec("insert into t (nome) values ('desfeito')");
  db.conexao.Rollback();
  EXPECT_FALSE(db.conexao.InTransaction());
  EXPECT_EQ(db.Scalar("select count(*) from t"), "0");

  db.conexao.StartTransaction();
  db.Exec("insert into t (nome) values ('mantido')");
  EXPECT_EQ(Scalar(other, "select count(*) from t"), "0");
  db.conexao.Commit();
  EXPECT_EQ(Scalar(other, "select group_concat(nome) from t"), "mantido");

  db.conexao.StartTransaction();
  db.Exec("insert into t (nome) values ('aberto')");
  db.conexao.Close();
  EXPECT_FALSE(db.conexao.Connected());
  EXPECT_EQ(Scalar(other, "select group_concat(nome) from t"), "mantido");
  other.StartTransaction();  // the write lock went with the closed connection
  other.Rollback();
}

TEST(Conexao, SecondWriterWaitsOnTheBusyTimeout) {
  DoisEscritores db(5, 5);
  Conexao &first = db.first, &second = db.second;
  Exec(first, "create table t (n integer)");

  first.StartTransaction();
  Exec(first, "insert into t values (1)");
  auto start = std::chrono::steady_clock::now();
  std::jthread releaser([&] {
    std::this_thread::sleep_for(300ms);
    first.Commit();
  });
  second.StartTransaction();
  auto waited = std::chrono::steady_clock::now() - start;
  releaser.join();
  EXPECT_GE(waited, 250ms);
  Exec(second, "insert into t values (2)");
  second.Commit();
  EXPECT_EQ(Scalar(first, "select sum(n) from t"), "3");
}

// SQLite serialises its writers, so two transactions that each take the number after the highest and write it
// take consecutive numbers, the second waiting for the first's commit.
TEST(Conexao, WritersNumberingFromOneTableTakeConsecutiveNumbers) {
  DoisEscritores db(5, 5);
  Conexao &first = db.first, &second = db.second;
  Exec(first, "create table p (controle integer)");
  auto numera = [](Conexao& conexao) {
    Query query(conexao, "qryNumero");
    const std::int64_t numero = UltimoNumero(query, "p", "controle") + 1;
    query.SetSQL("insert into p values (:pNumero)");
    query.Param("pNumero", numero);
    query.ExecSQL();
  };

  first.StartTransaction();
  numera(first);
  std::string erro;
  {
    std::jthread outro([&] {
      try {
        second.StartTransaction();
        numera(second);
        second.Commit();
      } catch (const std::exception& e) {
        erro = e.what();
      }
    });
    std::this_thread::sleep_for(200ms);
    first.Commit();
  }
  EXPECT_EQ(erro, "");
  EXPECT_EQ(Scalar(first, "select group_concat(controle) from (select controle from p order by controle)"), "1,2");
}

TEST(Conexao, WriterGivesUpWhenTheBusyTimeoutRunsOut) {
  DoisEscritores db(5, 1);
  Conexao &first = db.first, &second = db.second;
  first.StartTransaction();
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(ErrorOf([&] { second.StartTransaction(); }).find("database is locked"), std::string::npos);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_FALSE(second.InTransaction());
}

// A statement that cannot have the write lock in time fails as Ocupado, which the connection remembers.
TEST(Conexao, StatementThatCannotHaveTheLockFailsAsOcupado) {
  DoisEscritores db(5, 0);
  Conexao &first = db.first, &second = db.second;
  Exec(first, "create table t (id integer)");
  first.StartTransaction();
  Exec(first, "insert into t values (1)");
  EXPECT_THROW(Exec(second, "insert into t values (2)"), Ocupado);
  EXPECT_TRUE(second.Ocupada());
  first.Rollback();
}

// Stepping out of the transaction and back in waits for the write lock like any writer: another writer that
// took it meanwhile makes the request busy, not a plain error after which it would write without a transaction.
TEST(Conexao, BeginningAgainAfterSteppingOutFailsAsOcupado) {
  DoisEscritores db(0, 0);
  Conexao &first = db.first, &second = db.second;
  Exec(first, "create table t (id integer)");
  first.StartTransaction();
  EXPECT_THROW(first.ForaDaTransacao([&] { second.StartTransaction(); }), Ocupado);
  EXPECT_FALSE(first.InTransaction());
  EXPECT_TRUE(first.Ocupada());
  second.Rollback();
  first.StartTransaction();
  EXPECT_THROW(first.ForaDaTransacao([&] {
    second.StartTransaction();
    throw std::runtime_error("call failed");
  }),
               Ocupado);
  second.Rollback();
}

TEST(Conexao, ConnectionFailuresCarryTheEnginesMessage) {
  Conexao conexao;
  EXPECT_EQ(ErrorOf([&] { conexao.Session(); }), "Conexão não aberta");
  EXPECT_NE(ErrorOf([&] { conexao.OpenSqlite("/nonexistent/folder/x.db"); }).find("unable to open database file"),
            std::string::npos);
  EXPECT_FALSE(conexao.Connected());
  EXPECT_NE(ErrorOf([&] { conexao.OpenOdbc("DRIVER=/nonexistent/libnothing.so;Database=x"); }).find("Can't open lib"),
            std::string::npos);
  EXPECT_FALSE(conexao.Connected());
}

// The guard rolls back what is still open when it goes and ends nothing when nothing is open; across a step out it
// commits the transaction begun again.
TEST(Transacao, EndsOnceAndRollsBackWhatIsLeftOpen) {
  SqliteDb db;
  db.Exec("create table t (nome varchar(10))");
  {
    Transacao transacao(db.conexao);
    transacao.Inicia();
    db.Exec("insert into t values ('desfeito')");
  }
  EXPECT_FALSE(db.conexao.InTransaction());
  {
    Transacao transacao(db.conexao);
    transacao.Inicia();
    db.Exec("insert into t values ('antes')");
    db.conexao.ForaDaTransacao([] {});
    EXPECT_TRUE(transacao.Aberta());
    db.Exec("insert into t values ('depois')");
    transacao.Commit();
    EXPECT_FALSE(transacao.Aberta());
    transacao.Commit();
    transacao.Rollback();
    db.Exec("insert into t values ('sozinho')");  // on its own, kept when the guard goes
  }
  {
    Transacao transacao(db.conexao);
    transacao.Inicia();
    db.Exec("insert into t values ('desfeito')");
    transacao.Rollback();
    EXPECT_FALSE(transacao.Aberta());
  }
  EXPECT_EQ(db.Scalar("select group_concat(nome, ',') from t"), "antes,depois,sozinho");
}

TEST(ConexaoOdbc, RunsTheSameCodeThroughTheSqliteDriver) {
  test::TempDir dir;
  std::string path = (dir / "odbc.db").string();
  Conexao conexao;
  conexao.OpenOdbc(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" + path);
  ASSERT_TRUE(conexao.Connected());
  EXPECT_EQ(conexao.GetDialect(), Dialect::SQLite);
  Exec(conexao, "create table produto (id integer primary key autoincrement, nome varchar(50), qtd integer, "
                "preco numeric(15,4), desconto decimal(15,2), cadastro date)");

  Query insert(conexao, "qryInsert");
  insert.SetSQL("insert into produto (nome, qtd, preco, desconto, cadastro) values (:pNome, :pQtd, :pPreco, :pDesc, :pData)");
  insert.Param("pNome", std::string("Ação"));
  insert.Param("pQtd", std::int64_t{9999999999});
  insert.Param("pPreco", Currency::FromUnits(123456));
  insert.Param("pDesc", Currency::FromUnits(15000));
  insert.Param("pData", Date{2024, 3, 5});
  EXPECT_EQ(insert.ExecInsert(), 1);
  insert.Param("pNome", Null{});
  EXPECT_EQ(insert.ExecInsert(), 2);

  Query read(conexao, "qryRead");
  read.SetSQL("select * from produto where id = :pId");
  read.Param("pId", std::int64_t{1});
  read.Open();
  EXPECT_EQ(read.FieldByName("Nome").AsString(), "Ação");
  EXPECT_EQ(read.FieldByName("qtd").AsInt64(), 9999999999);
  EXPECT_EQ(read.FieldByName("preco").AsCurrency(), Currency::FromUnits(123456));
  EXPECT_EQ(read.FieldByName("desconto").AsCurrency(), Currency::FromUnits(15000));
  EXPECT_EQ(read.FieldByName("cadastro").AsDate(), (Date{2024, 3, 5}));
  read.SetSQL("select id, nome from produto order by id");
  read.OpenForwardOnly();
  EXPECT_EQ(read.FieldByName("Nome").AsString(), "Ação");
  read.Next();
  EXPECT_TRUE(read.FieldByName("Nome").IsNull());
  read.Next();
  EXPECT_TRUE(read.Eof());
  EXPECT_EQ(read.FieldByName("id").AsInt64(), 2);

  // The collation and functions reach the driver's own SQLite connection.
  EXPECT_EQ(Scalar(conexao, "select count(*) from produto where nome like '%acao%'"), "1");
  EXPECT_EQ(Scalar(conexao, "select upper(nome) from produto where id = 1"), "AÇÃO");
  EXPECT_EQ(Scalar(conexao, "select isnull(nome, 'sem nome') from produto where id = 2"), "sem nome");

  conexao.StartTransaction();
  Exec(conexao, "delete from produto");
  conexao.Rollback();
  EXPECT_EQ(Scalar(conexao, "select count(*) from produto"), "2");
  conexao.StartTransaction();
  Query update(conexao, "qryUpdate");
  update.SetSQL("update produto set qtd = qtd - 1");
  update.ExecSQL();
  EXPECT_EQ(update.RowsAffected(), 2);
  conexao.Commit();

  Conexao native;
  native.OpenSqlite(path);
  EXPECT_EQ(Scalar(native, "select qtd from produto where id = 1"), "9999999998");
}

// The options of a TDS pre-login message: token, then offset and length (big-endian) into the data, until 0xFF.
std::map<int, std::string> OpcoesPreLogin(const std::string& corpo) {
  std::map<int, std::string> opcoes;
  for (std::size_t i = 0; i + 5 <= corpo.size() && static_cast<unsigned char>(corpo[i]) != 0xFF; i += 5) {
    auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(corpo[at]) << 8 | static_cast<unsigned char>(corpo[at + 1]); };
    const std::size_t inicio = u16(i + 1), tamanho = u16(i + 3);
    if (inicio + tamanho <= corpo.size()) opcoes[corpo[i]] = corpo.substr(inicio, tamanho);
  }
  return opcoes;
}

TEST(ConexaoOdbc, FreeTdsAsksTheServerForOneActiveResultSet) {
  test::ServidorTds servidor;
  {
    Conexao conexao;
    conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
  }
  servidor.Encerra();
  const std::map<int, std::string> opcoes = OpcoesPreLogin(servidor.preLogin);
  ASSERT_TRUE(opcoes.count(4)) << "no pre-login packet with a MARS option";
  EXPECT_EQ(opcoes.at(4), std::string(1, '\x00'));
}

// A SET made inside a prepared statement (an RPC) ends with it: the lock timeout goes as a plain batch, and what the
// server then reports is checked once.
TEST(ConexaoOdbc, SetsTheLockTimeoutInAPlainBatchAndReadsItBack) {
  struct Caso {
    std::optional<int> relatado;  // @@LOCK_TIMEOUT as the server reports it; none: as set
    std::optional<std::string> aviso;
  } casos[] = {
      {std::nullopt, std::nullopt},
      {-1, "SET LOCK_TIMEOUT 7000 sem efeito: @@LOCK_TIMEOUT é -1"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.relatado ? *caso.relatado : 7000);
    test::ServidorTds servidor(caso.relatado);
    {
      Conexao conexao;
      conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
      EXPECT_EQ(conexao.SetLockTimeout(7), caso.aviso);
    }
    servidor.Encerra();
    std::vector<test::ServidorTds::Pedido> definicoes;
    for (const test::ServidorTds::Pedido& pedido : servidor.pedidos)
      if (pedido.texto.find("LOCK_TIMEOUT 7000") != std::string::npos) definicoes.push_back(pedido);
    ASSERT_EQ(definicoes.size(), 1u);
    EXPECT_EQ(definicoes[0].tipo, test::ServidorTds::kLote);
    EXPECT_EQ(definicoes[0].texto, "SET LOCK_TIMEOUT 7000");
  }
}

// A step the request can do without waits for a lock only briefly on SQL Server, fails as a plain error that leaves
// the connection not busy, and the session's lock timeout is set back by a plain batch even so.
TEST(ConexaoOdbc, AStepThatCanBeSkippedWaitsBrieflyAndLeavesTheConnectionNotBusy) {
  struct Caso {
    int segundos;              // the connection's usual lock wait
    std::string usual, breve;  // as SET LOCK_TIMEOUT writes them
  } casos[] = {{7, "7000", "1000"}, {0, "0", "0"}};  // never longer than the usual wait
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.segundos);
    test::ServidorTds servidor;
    {
      Conexao conexao;
      conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
      ASSERT_EQ(conexao.SetLockTimeout(caso.segundos), std::nullopt);
      Query alteracao(conexao, "qryAltera");
      alteracao.SetSQL("alter table TabTARVEX add DataFim date null");
      std::string falha;
      try {
        conexao.EsperaBreve([&] { alteracao.ExecSQL(); });
      } catch (const Ocupado&) {
        falha = "busy";
      } catch (const std::runtime_error& erro) {
        falha = erro.what();
      }
      EXPECT_NE(falha.find("Lock request time out period exceeded."), std::string::npos) << falha;
      EXPECT_FALSE(conexao.Ocupada());
      EXPECT_THROW(alteracao.ExecSQL(), Ocupado);  // the same failure outside is the busy page's
      EXPECT_TRUE(conexao.Ocupada());
    }
    servidor.Encerra();
    std::vector<std::string> lotes;
    for (const test::ServidorTds::Pedido& pedido : servidor.pedidos)
      lotes.push_back(pedido.tipo == test::ServidorTds::kLote ? pedido.texto : "(prepared)");
    EXPECT_EQ(lotes, (std::vector<std::string>{"SET LOCK_TIMEOUT " + caso.usual, "SELECT @@LOCK_TIMEOUT",
                                               "SET LOCK_TIMEOUT " + caso.breve, "(prepared)",
                                               "SET LOCK_TIMEOUT " + caso.usual, "(prepared)"}));
  }
}

// A deadlock's victim had its transaction rolled back by the server, even in a step the request could do without: the
// connection stays ended, and neither a later statement nor the commit is sent, so nothing runs outside a transaction.
// A lock wait that ran out there fails that step alone (above).
TEST(ConexaoOdbc, ADeadlockEndsTheTransactionAndNothingIsSentAfterIt) {
  test::ServidorTds servidor(std::nullopt, {test::ServidorTds::Resposta::Erro("alter table", 1205, "deadlocked"),
                                            test::ServidorTds::Resposta::Linhas("insert into", 1)});
  {
    Conexao conexao;
    conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
    conexao.StartTransaction();
    Query alteracao(conexao, "qryAltera"), insercao(conexao, "qryInsere");
    alteracao.SetSQL("alter table TabTARVEX add DataFim date null");
    insercao.SetSQL("insert into TabRecad (Recado) values ('x')");
    EXPECT_THROW(conexao.Dispensavel([&] { alteracao.ExecSQL(); }), Ocupado);
    EXPECT_EQ(conexao.FimTransacao(), Fim::Impasse);
    EXPECT_THROW(insercao.ExecSQL(), Ocupado);
    EXPECT_THROW(conexao.Commit(), Ocupado);
    conexao.Rollback();
  }
  servidor.Encerra();
  std::vector<std::string> pedidos;
  for (const test::ServidorTds::Pedido& pedido : servidor.pedidos)
    pedidos.push_back(pedido.tipo == test::ServidorTds::kTransacao ? pedido.texto : pedido.trecho);
  // The driver turns autocommit back on after the rollback with a rollback of no transaction.
  EXPECT_EQ(pedidos, (std::vector<std::string>{"BEGIN", "alter table", "ROLLBACK", "ROLLBACK"}));
}

// SQLite has one writer: while another connection holds the write lock, a column or an index the request can do
// without is given up after the brief wait, as an error that does not make the request busy, and the connection
// keeps its own busy timeout for what follows. (A login itself writes its session row, so it waits for that lock
// in any case.)
TEST(EsperaBreve, ColumnAndIndexGiveUpSoonOnAHeldWriteLock) {
  DoisEscritores db(30, 5);
  Conexao &first = db.first, &second = db.second;
  Exec(first, "create table TABCLI (Controle integer primary key, Nome varchar(60))");
  second.StartTransaction();
  Exec(second, "insert into TABCLI (Nome) values ('Ana')");

  const auto start = std::chrono::steady_clock::now();
  std::string falha;
  try {
    GaranteColuna(first, "TABCLI", "Apelido", "VARCHAR(30)");
  } catch (const Ocupado&) {
    falha = "busy";
  } catch (const std::runtime_error& erro) {
    falha = erro.what();
  }
  EXPECT_NE(falha.find("database is locked"), std::string::npos) << falha;
  const std::vector<std::string> falhas = GaranteIndices(first);
  EXPECT_NE(std::find_if(falhas.begin(), falhas.end(),
                         [](const std::string& f) {
                           return f.rfind("IX_TABCLI_Nome: ", 0) == 0 && f.find("database is locked") != std::string::npos;
                         }),
            falhas.end()) << ::testing::PrintToString(falhas);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // not the 30 s of the connection's busy timeout
  EXPECT_FALSE(first.Ocupada());
  EXPECT_EQ(Scalar(first, "pragma busy_timeout"), "30000");

  second.Rollback();
  EXPECT_TRUE(GaranteColuna(first, "TABCLI", "Apelido", "VARCHAR(30)"));
}

TEST(GaranteColuna, AddsAMissingColumnOnceOnEitherPath) {
  test::TempDir dir;
  for (const bool odbc : {false, true}) {
    SCOPED_TRACE(odbc ? "ODBC" : "native");
    const std::string path = (dir / (odbc ? "odbc.db" : "nativo.db")).string();
    Conexao conexao;
    if (odbc) conexao.OpenOdbc(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" + path);
    else conexao.OpenSqlite(path);
    Exec(conexao, "create table Sessao (Controle integer primary key, Data date)");
    Exec(conexao, "insert into Sessao (Controle, Data) values (1, '2024-03-05')");
    conexao.StartTransaction();
    EXPECT_TRUE(GaranteColuna(conexao, "Sessao", "DataFim", "DATE"));
    EXPECT_FALSE(GaranteColuna(conexao, "Sessao", "DATAFIM", "DATE"));  // names compare without case
    conexao.Commit();
    EXPECT_FALSE(GaranteColuna(conexao, "Sessao", "Data", "DATE"));
    EXPECT_TRUE(GaranteColuna(conexao, "Sessao", "Nota", "VARCHAR(250)"));
    EXPECT_EQ(Scalar(conexao, "select Data || ':' || coalesce(DataFim, 'null') || ':' || coalesce(Nota, 'null') from Sessao"),
              "2024-03-05:null:null");
    EXPECT_THROW(GaranteColuna(conexao, "Sessao; drop table Sessao", "X", "DATE"), std::invalid_argument);
    for (const char* tipo : {"VARCHAR(", "VARCHAR()", "VARCHAR(1) null", "VARCHAR(1);drop table Sessao", "(10)"})
      EXPECT_THROW(GaranteColuna(conexao, "Sessao", "Y", tipo), std::invalid_argument) << tipo;
  }
}

}  // namespace
}  // namespace tarvex::db
