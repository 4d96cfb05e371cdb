// The request's database connection: the embedded engine or ODBC, and its transaction.
#include "db/Conexao.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "db/ColunasOdbc.h"
#include "db/Query.h"
#include "db/SqliteExtensions.h"
#include "platform/Text.h"

namespace tarvex::db {
namespace {

std::string Trim(std::string_view text) { return std::string(platform::Trim(text)); }

// Runs a connection step, reporting a failure with the engine's or driver's own message.
template <typename Step>
auto WithConnectionErrors(Step step) {
  try {
    return step();
  } catch (const soci::soci_error& e) {
    throw std::runtime_error(Trim(e.get_error_message()));
  }
}

sqlite_api::sqlite3* SqliteHandle(soci::session& session) {
  return static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_;
}

// WAL lets readers run beside the one writer; FULL sync writes each commit's log to disk before the commit returns,
// so a request's work is durable when it ends, whatever comes after. Foreign keys stay off. A request reads most
// pages once, so a page cache of 256 KB (64 pages) instead of the default 2 MB spares the fresh memory, and its page
// faults, that filling the larger cache costs a page that scans an index (a sixth to a fifth of its time at scale);
// the b-trees' upper levels stay cached.
void ApplySqlitePragmas(soci::session& session) {
  session << "PRAGMA journal_mode=WAL";
  session << "PRAGMA synchronous=FULL";
  session << "PRAGMA cache_size=-256";
}

// The log stays when the connection closes: no checkpoint and no deletion by the last connection of the database,
// which every request's is, so a commit costs the log's write and one sync; SQLite checkpoints the log by its size
// after the commit that takes it past 1000 pages.
void KeepsWriteAheadLog(sqlite_api::sqlite3* db) {
  if (sqlite_api::sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite_api::sqlite3_errmsg(db));
}

// The next process reads the log as it opens and rebuilds the log's index from it, forgetting what was checkpointed,
// so a log that is never deleted grows without end, each commit past its size checkpointing all of it again. A log
// file past SQLite's size (1000 pages of 4 KiB and their headers) is therefore checkpointed and deleted by the close,
// when it is the last connection, as SQLite does by default.
void EndsALargeLog(sqlite_api::sqlite3* db) {
  constexpr std::uintmax_t kTamanhoDoLog = 1000 * (4096 + 24);
  const char* arquivo = sqlite_api::sqlite3_db_filename(db, "main");
  std::error_code erro;
  if (arquivo == nullptr || *arquivo == '\0') return;
  if (std::filesystem::file_size(std::string(arquivo) + "-wal", erro) > kTamanhoDoLog && !erro)
    sqlite_api::sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

// A request's process has one thread, and each of its connections is used by one thread at a time (tests that run
// requests on threads give each its own): SQLite's connection and statement mutexes, taken on every column read,
// are left out. Set before any connection is opened: SQLite takes its threading mode once, when it starts.
[[maybe_unused]] const int kModoSemMutex = sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD);

// The value of one keyword of an ODBC connection string ("KEY=value;KEY={va;lue}"), or "".
std::string OdbcAttribute(std::string_view connection, std::string_view wanted) {
  std::size_t pos = 0;
  while (pos < connection.size()) {
    std::size_t equals = connection.find('=', pos);
    if (equals == std::string_view::npos) break;
    std::string key = platform::AsciiLower(Trim(connection.substr(pos, equals - pos)));
    std::string value;
    pos = equals + 1;
    if (pos < connection.size() && connection[pos] == '{') {
      std::size_t close = connection.find('}', pos);
      if (close == std::string_view::npos) close = connection.size();
      value = connection.substr(pos + 1, close - pos - 1);
      pos = connection.find(';', close);
    } else {
      std::size_t end = connection.find(';', pos);
      value = Trim(connection.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
      pos = end;
    }
    if (key == platform::LowerCase(wanted)) return value;
    if (pos == std::string_view::npos) break;
    ++pos;
  }
  return {};
}

// Whether the ODBC driver holds the connection lost: FreeTDS reports a connection the server closed first as a
// message of state 01000.
bool Caiu(soci::session& session) {
  SQLUINTEGER morta = SQL_CD_FALSE;
  const SQLHDBC hdbc = static_cast<soci::odbc_session_backend*>(session.get_backend())->hdbc_;
  return SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &morta, 0, nullptr)) && morta == SQL_CD_TRUE;
}

// What an error of an ODBC session means for its transaction.
Fim FimDoErro(soci::session& session, const soci::odbc_soci_error& erro) {
  const Fim fim = FimOdbc(erro.native_error_code(), reinterpret_cast<const char*>(erro.odbc_error_code()));
  return fim == Fim::Nenhum && Caiu(session) ? Fim::Perdida : fim;
}

// Runs `f` when it goes out of scope.
template <typename F>
struct AoSair {
  F f;
  ~AoSair() { f(); }
};

}  // namespace

Fim FimOdbc(long nativeError, std::string_view sqlState) {
  if (nativeError == 1222) return Fim::Espera;
  if (nativeError == 1205) return Fim::Impasse;
  if (sqlState.substr(0, 2) == "08") return Fim::Perdida;
  return Fim::Nenhum;
}

bool VersaoSuportada(std::string_view versao) {
  int principal = 0;
  const auto [fim, erro] = std::from_chars(versao.data(), versao.data() + versao.size(), principal);
  return erro != std::errc() || principal >= kVersaoMinimaSqlServer;
}

Conexao::Conexao() = default;

Conexao::~Conexao() { Close(); }

void Conexao::OpenSqlite(const std::string& path) { OpenSqlite(path, kBusyTimeoutSeconds); }

void Conexao::OpenSqlite(const std::string& path, int busyTimeoutSeconds) {
  Close();
  if (path.find('"') != std::string::npos) throw std::runtime_error("Invalid database file name: " + path);
  std::string parameters = "db=\"" + path + "\" timeout=" + std::to_string(busyTimeoutSeconds);
  session_ = WithConnectionErrors([&] {
    auto session = std::make_unique<soci::session>(soci::sqlite3, parameters);
    ApplySqlitePragmas(*session);
    KeepsWriteAheadLog(SqliteHandle(*session));
    RegisterSqliteExtensions(SqliteHandle(*session));
    return session;
  });
  dialect_ = Dialect::SQLite;
  native_ = true;
  fim_ = Fim::Nenhum;
  esperaMs_ = busyTimeoutSeconds * 1000;
}

void Conexao::OpenOdbc(const std::string& connectionString) {
  Close();
  bool sqlite = platform::LowerCase(OdbcAttribute(connectionString, "driver")).find("sqlite") != std::string::npos;
  // The SQLite ODBC driver opens its database through the same SQLite library as ours.
  if (sqlite) RegisterSqliteExtensionsForNewConnections();
  session_ = WithConnectionErrors([&] {
    auto session = std::make_unique<soci::session>(soci::odbc, connectionString);
    if (sqlite) ApplySqlitePragmas(*session);
    return session;
  });
  dialect_ = sqlite ? Dialect::SQLite : Dialect::SqlServer;
  native_ = false;
  esperaMs_ = -1;
  fim_ = Fim::Nenhum;
}

bool Conexao::Connected() const { return session_ != nullptr; }

void Conexao::FechaLeitura() {
  if (leituraEmCurso_ != nullptr) leituraEmCurso_->Close();
}

void Conexao::Close() {
  FechaLeitura();
  if (!session_) return;
  if (inTransaction_) {
    try {
      Rollback();
    } catch (const std::exception&) {
      // the connection goes anyway, and with it the transaction
    }
  }
  try {
    if (native_) EndsALargeLog(SqliteHandle(*session_));
    session_->close();
  } catch (const std::exception&) {
    // a driver that fails to disconnect leaves nothing for us to undo
  }
  session_.reset();
  inTransaction_ = false;
}

std::optional<std::string> Conexao::SetLockTimeout(int seconds) {
  if (dialect_ != Dialect::SqlServer) return std::nullopt;
  const int pedida = std::max(seconds, 0) * 1000;
  DefineEspera(pedida);
  esperaMs_ = pedida;
  const std::optional<Value> lida = Lote("SELECT @@LOCK_TIMEOUT");
  const std::int64_t* valor = lida ? std::get_if<std::int64_t>(&*lida) : nullptr;
  if (valor && *valor == pedida) return std::nullopt;
  return "SET LOCK_TIMEOUT " + std::to_string(pedida) + " sem efeito: @@LOCK_TIMEOUT é " +
         (valor ? std::to_string(*valor) : std::string("desconhecido"));
}

std::optional<std::string> Conexao::VersaoServidor() {
  if (dialect_ != Dialect::SqlServer) return std::nullopt;
  const std::optional<Value> lida = Lote("SELECT CAST(SERVERPROPERTY('ProductVersion') AS varchar(32))");
  const std::string* versao = lida ? std::get_if<std::string>(&*lida) : nullptr;
  if (!versao) return std::nullopt;
  return Trim(*versao);
}

void Conexao::EsperaBreve(const std::function<void()>& passo) {
  const AoSair restaura{[this] { RestauraEspera(); }};
  // Setting the wait is a statement of the step: a connection lost there ends the request as on any statement.
  Dispensavel([&] {
    Protegido([this] { DefineEspera(esperaMs_ < 0 ? kEsperaBreveMs : std::min(esperaMs_, kEsperaBreveMs)); });
    passo();
  });
}

void Conexao::Dispensavel(const std::function<void()>& passo) {
  const bool terminadaAntes = Ocupada();
  try {
    passo();
  } catch (const Ocupado& erro) {
    // A lock wait that ran out failed its statement alone; a deadlock or a lost connection ended the transaction.
    if (terminadaAntes || erro.Motivo() != Fim::Espera) throw;
    fim_ = Fim::Nenhum;
    motivo_.clear();
    throw std::runtime_error(erro.what());
  }
}

std::optional<Value> Conexao::Lote(const std::string& sql) {
  if (native_) throw std::logic_error("A plain batch needs an ODBC connection");
  return odbc::ExecutaLote(static_cast<soci::odbc_session_backend*>(Session().get_backend())->hdbc_, sql);
}

void Conexao::RestauraEspera() noexcept {
  try {
    if (!Ocupada()) DefineEspera(esperaMs_);
  } catch (const std::exception&) {
    // the connection is failing; its next statement reports it
  }
}

// Nothing on SQLite through ODBC, whose driver keeps its own busy wait. -1 waits without end.
void Conexao::DefineEspera(int milissegundos) {
  if (native_)
    sqlite_api::sqlite3_busy_timeout(SqliteHandle(Session()),
                                     milissegundos < 0 ? std::numeric_limits<int>::max() : milissegundos);
  else if (dialect_ == Dialect::SqlServer)
    Lote("SET LOCK_TIMEOUT " + std::to_string(milissegundos));
}

void Conexao::Protegido(const std::function<void()>& passo) {
  if (Ocupada()) throw Ocupado(motivo_, fim_);
  try {
    passo();
  } catch (const Ocupado& erro) {
    Termina(erro.what(), erro.Motivo());
  } catch (const soci::sqlite3_soci_error& erro) {
    if (erro.result() != SQLITE_BUSY && erro.result() != SQLITE_LOCKED) throw std::runtime_error(erro.get_error_message());
    Termina(erro.get_error_message(), Fim::Espera);
  } catch (const soci::odbc_soci_error& erro) {
    const Fim fim = FimDoErro(Session(), erro);
    if (fim == Fim::Nenhum) throw std::runtime_error(erro.get_error_message());
    Termina(erro.get_error_message(), fim);
  } catch (const soci::soci_error& erro) {
    throw std::runtime_error(erro.get_error_message());
  } catch (const std::runtime_error& erro) {
    if (!native_ && session_ && Caiu(*session_)) Termina(erro.what(), Fim::Perdida);
    throw;
  }
}

void Conexao::Termina(const std::string& mensagem, Fim fim) {
  fim_ = fim;
  motivo_ = mensagem;
  throw Ocupado(mensagem, fim);
}

void Conexao::StartTransaction() {
  soci::session& session = Session();
  if (native_)
    session << "BEGIN IMMEDIATE";
  else
    session.begin();
  inTransaction_ = true;
}

void Conexao::Commit() {
  if (Ocupada()) throw Ocupado(motivo_, fim_);
  FechaLeitura();
  soci::session& session = Session();
  // A connection the driver already holds lost sends no commit: nothing was recorded.
  if (Caida()) Termina("Communication link failure", Fim::Perdida);
  try {
    if (native_)
      session << "COMMIT";
    else
      session.commit();
  } catch (const soci::odbc_soci_error& erro) {
    // The commit was sent: a connection lost now leaves its outcome unknown.
    const Fim fim = FimDoErro(session, erro);
    if (fim != Fim::Nenhum) Termina(erro.get_error_message(), fim == Fim::Perdida ? Fim::Incerta : fim);
    throw std::runtime_error(erro.get_error_message());
  }
  inTransaction_ = false;
}

void Conexao::Rollback() {
  FechaLeitura();
  soci::session& session = Session();
  inTransaction_ = false;
  if (!native_)
    session.rollback();
  else if (!sqlite_api::sqlite3_get_autocommit(SqliteHandle(session)))  // SQLite may have ended it already
    session << "ROLLBACK";
}

void Conexao::ForaDaTransacao(const std::function<void()>& chamada) {
  if (!inTransaction_) return chamada();
  Commit();
  // Beginning again waits for the write lock as any writer does; not had in time, the request is busy.
  const auto recomeca = [this] { Protegido([this] { StartTransaction(); }); };
  try {
    chamada();
  } catch (...) {
    recomeca();
    throw;
  }
  recomeca();
}

void Conexao::Insiste(const std::function<void()>& passo) {
  if (Ocupada()) throw Ocupado(motivo_, fim_);
  const AoSair restaura{[this] { RestauraEspera(); }};
  for (int tentativa = 1;; ++tentativa) {
    try {
      Protegido([this] {
        DefineEspera(-1);
        StartTransaction();
      });
      passo();
      Commit();
      return;
    } catch (const Ocupado& erro) {
      if (erro.Motivo() == Fim::Perdida || erro.Motivo() == Fim::Incerta || tentativa == kTentativasInsiste) throw;
      fim_ = Fim::Nenhum;
      motivo_.clear();
      if (inTransaction_) Rollback();
    } catch (...) {
      if (inTransaction_ && !Ocupada()) Rollback();
      throw;
    }
  }
}

bool Conexao::Caida() { return !native_ && session_ && Caiu(*session_); }

Transacao::~Transacao() {
  try {
    Rollback();
  } catch (const std::exception&) {
    // the connection is failing; closing it ends the transaction
  }
}

void Transacao::Commit() {
  if (conexao_.InTransaction()) conexao_.Commit();
}

void Transacao::Rollback() {
  if (conexao_.InTransaction()) conexao_.Rollback();
}

soci::session& Conexao::Session() {
  if (!session_) throw std::runtime_error("Conexão não aberta");
  return *session_;
}

}  // namespace tarvex::db
