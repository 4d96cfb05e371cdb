// Connections: engine settings, transactions, concurrent writers, errors and the ODBC path.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include "support/SqliteDb.h"
#include "support/TempDir.h"

namespace tarvex::db {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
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
  EXPECT_EQ(db.Scalar("pragma synchronous"), "1");
  EXPECT_EQ(db.Scalar("pragma foreign_keys"), "0");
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

// A file descriptor closed when it goes.
struct Descritor {
  int fd = -1;
  ~Descritor() {
    if (fd >= 0) close(fd);
  }
};

void U16(std::string& saida, unsigned valor) {
  saida += static_cast<char>(valor & 0xFF);
  saida += static_cast<char>(valor >> 8 & 0xFF);
}
void U32(std::string& saida, std::uint32_t valor) {
  U16(saida, valor & 0xFFFF);
  U16(saida, valor >> 16);
}
// TDS text: UCS-2, little-endian; the tests' texts are ASCII.
std::string Ucs2(std::string_view texto) {
  std::string saida;
  for (char c : texto) saida += {c, '\0'};
  return saida;
}
std::string Ascii(std::string_view ucs2) {
  std::string saida;
  for (std::size_t i = 0; i + 1 < ucs2.size(); i += 2) saida += ucs2[i + 1] == 0 ? ucs2[i] : '?';
  return saida;
}
std::string BVarchar(std::string_view texto) { return static_cast<char>(texto.size()) + Ucs2(texto); }
// A token with a 16-bit length before its data.
std::string Token(unsigned char tipo, const std::string& dados) {
  std::string saida(1, static_cast<char>(tipo));
  U16(saida, static_cast<unsigned>(dados.size()));
  return saida + dados;
}
std::string Done(unsigned status, std::uint32_t linhas) {
  std::string saida = "\xFD";
  U16(saida, status);
  U16(saida, 0xC1);
  U32(saida, linhas);
  U32(saida, 0);
  return saida;
}

// A TDS server on the loopback for one connection of the FreeTDS driver. It answers the pre-login (no encryption)
// and the login, then records each request's packet type and, for a SQL batch, its text. A batch that reads
// @@LOCK_TIMEOUT gets `lockTimeout`, or without one the value of the last SET LOCK_TIMEOUT batch, as a server
// would; any other batch gets DONE. Every other request fails as a statement whose lock wait ran out (1222).
class ServidorTds {
 public:
  struct Pedido {
    int tipo;
    std::string texto;
  };
  static constexpr int kLote = 0x01, kRpc = 0x03;

  explicit ServidorTds(std::optional<int> lockTimeout = std::nullopt) : lockTimeout_(lockTimeout) {
    escuta_.fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (escuta_.fd < 0 || bind(escuta_.fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(escuta_.fd, 1) != 0 || getsockname(escuta_.fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
      throw std::runtime_error("no listening socket");
    porta_ = ntohs(endereco.sin_port);
    thread_ = std::jthread([this] { Atende(); });
  }
  ~ServidorTds() { Encerra(); }

  // The program's connection text for this server.
  std::string TextoConexao() const {
    return "Server=127.0.0.1," + std::to_string(porta_) + ";Database=ZUN;User_Name=tarvex;Password=segredo";
  }
  // Stops listening and waits for the connection to end; the records are complete after it.
  void Encerra() {
    if (!thread_.joinable()) return;
    shutdown(escuta_.fd, SHUT_RDWR);
    thread_.join();
  }

  std::string preLogin;  // the pre-login message's data
  std::vector<Pedido> pedidos;

 private:
  // One message: its packets' data up to the one that ends it. False when the connection ended.
  static bool Le(int cliente, int& tipo, std::string& dados) {
    dados.clear();
    for (bool fim = false; !fim;) {
      unsigned char cabecalho[8];
      if (!LeTudo(cliente, cabecalho, sizeof cabecalho)) return false;
      const std::size_t tamanho = static_cast<std::size_t>(cabecalho[2] << 8 | cabecalho[3]);
      if (tamanho < sizeof cabecalho) return false;
      std::string pacote(tamanho - sizeof cabecalho, '\0');
      if (!LeTudo(cliente, pacote.data(), pacote.size())) return false;
      tipo = cabecalho[0];
      fim = cabecalho[1] & 0x01;
      dados += pacote;
    }
    return true;
  }
  static bool LeTudo(int cliente, void* destino, std::size_t tamanho) {
    auto* bytes = static_cast<char*>(destino);
    while (tamanho > 0) {
      const ssize_t lidos = recv(cliente, bytes, tamanho, 0);
      if (lidos <= 0) return false;
      bytes += lidos;
      tamanho -= static_cast<std::size_t>(lidos);
    }
    return true;
  }
  static void Envia(int cliente, int tipo, const std::string& dados) {
    std::string pacote{static_cast<char>(tipo), '\x01'};
    pacote += static_cast<char>((dados.size() + 8) >> 8);
    pacote += static_cast<char>((dados.size() + 8) & 0xFF);
    pacote += std::string("\0\0\x01\0", 4) + dados;
    send(cliente, pacote.data(), pacote.size(), MSG_NOSIGNAL);
  }

  // Version, no encryption, one active result set.
  static std::string RespostaPreLogin() {
    return std::string("\x00\x00\x10\x00\x06\x01\x00\x16\x00\x01\x04\x00\x17\x00\x01\xFF", 16) +
           std::string("\x0B\x00\x0C\x38\x00\x00\x02\x00", 8);
  }
  static std::string RespostaLogin() {
    std::string ack = "\x01\x74\x00\x00\x04"s + BVarchar("Microsoft SQL Server") + "\x0B\x00\x0C\x38"s;
    return Token(0xE3, "\x01"s + BVarchar("ZUN") + BVarchar("master")) +
           Token(0xE3, "\x07\x05\x09\x04\xD0\x00\x34\x00"s) + Token(0xE3, "\x04"s + BVarchar("4096") + BVarchar("4096")) +
           Token(0xAD, ack) + Done(0, 0);
  }
  static std::string RespostaInteiro(int valor) {
    std::string colunas = "\x81\x01\x00"s;
    U32(colunas, 0);
    colunas += "\x01\x00\x38"s + BVarchar("");
    std::string linha = "\xD1";
    U32(linha, static_cast<std::uint32_t>(valor));
    return colunas + linha + Done(0x10, 1);
  }
  static std::string Recusa(std::string_view mensagem) {
    std::string erro;
    U32(erro, 1222);
    erro += "\x01\x10"s;
    U16(erro, static_cast<unsigned>(mensagem.size()));
    erro += Ucs2(mensagem) + BVarchar("teste") + BVarchar("");
    U32(erro, 1);
    return Token(0xAA, erro) + Done(0x02, 0);
  }

  std::string Responde(const Pedido& pedido) {
    if (pedido.tipo == 0x06) return Done(0x20, 0);  // attention
    if (pedido.tipo != kLote) return Recusa("Lock request time out period exceeded.");
    const std::size_t definicao = pedido.texto.find("SET LOCK_TIMEOUT ");
    if (definicao != std::string::npos) ultimoLockTimeout_ = std::stoi(pedido.texto.substr(definicao + 17));
    if (pedido.texto.find("@@LOCK_TIMEOUT") != std::string::npos && pedido.texto.find("SELECT") != std::string::npos)
      return RespostaInteiro(lockTimeout_.value_or(ultimoLockTimeout_));
    return Done(0, 0);
  }

  void Atende() {
    Descritor cliente{accept(escuta_.fd, nullptr, nullptr)};
    if (cliente.fd < 0) return;
    timeval espera{30, 0};  // a driver left waiting gives up rather than the test hanging
    setsockopt(cliente.fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    int tipo = 0;
    std::string dados;
    while (Le(cliente.fd, tipo, dados)) {
      if (tipo == 0x12) {
        preLogin = dados;
        Envia(cliente.fd, 0x04, RespostaPreLogin());
      } else if (tipo == 0x10) {
        Envia(cliente.fd, 0x04, RespostaLogin());
      } else {
        // A batch's text follows its headers, whose total length comes first.
        std::string texto;
        if (tipo == kLote && dados.size() >= 4) {
          const std::size_t cabecalhos = static_cast<unsigned char>(dados[0]) | static_cast<unsigned char>(dados[1]) << 8;
          texto = Ascii(std::string_view(dados).substr(std::min(cabecalhos, dados.size())));
        } else {
          texto = Ascii(dados);
        }
        pedidos.push_back({tipo, texto});
        Envia(cliente.fd, 0x04, Responde(pedidos.back()));
      }
    }
  }

  Descritor escuta_;
  int porta_ = 0;
  std::optional<int> lockTimeout_;
  int ultimoLockTimeout_ = -1;
  std::jthread thread_;
};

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
  ServidorTds servidor;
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
    ServidorTds servidor(caso.relatado);
    {
      Conexao conexao;
      conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
      EXPECT_EQ(conexao.SetLockTimeout(7), caso.aviso);
    }
    servidor.Encerra();
    std::vector<ServidorTds::Pedido> definicoes;
    for (const ServidorTds::Pedido& pedido : servidor.pedidos)
      if (pedido.texto.find("LOCK_TIMEOUT 7000") != std::string::npos) definicoes.push_back(pedido);
    ASSERT_EQ(definicoes.size(), 1u);
    EXPECT_EQ(definicoes[0].tipo, ServidorTds::kLote);
    EXPECT_EQ(definicoes[0].texto, "SET LOCK_TIMEOUT 7000");
  }
}

// A step the request can do without waits for a lock only briefly on SQL Server, fails as a plain error that leaves
// the connection not busy, and the session's lock timeout is set back by a plain batch even so.
TEST(ConexaoOdbc, AStepThatCanBeSkippedWaitsBrieflyAndLeavesTheConnectionNotBusy) {
  ServidorTds servidor;
  {
    Conexao conexao;
    conexao.OpenOdbc(OdbcConnectionString(servidor.TextoConexao(), kFreeTdsDriver));
    ASSERT_EQ(conexao.SetLockTimeout(7), std::nullopt);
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
  for (const ServidorTds::Pedido& pedido : servidor.pedidos)
    lotes.push_back(pedido.tipo == ServidorTds::kLote ? pedido.texto : "(prepared)");
  EXPECT_EQ(lotes, (std::vector<std::string>{"SET LOCK_TIMEOUT 7000", "SELECT @@LOCK_TIMEOUT", "SET LOCK_TIMEOUT 1000",
                                             "(prepared)", "SET LOCK_TIMEOUT 7000", "(prepared)"}));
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
