// The throttle of every password check (the login, the authorisations, the password change): the failures of a
// user name and of a client address over the last hour, kept in the program's table TabTARVEXSenha, which the access
// log lists. After a few failures the name or the address is locked for a while that doubles with each further one.
#include <algorithm>

#include "core/Tentativas.h"
#include "core/TwMain.h"
#include "db/Dialeto.h"
#include "pages/Rotinas.h"
#include "platform/Text.h"

namespace tarvex {
namespace {

constexpr std::string_view kTabela = "TabTARVEXSenha";
// Nome is the name typed at the login, or the session's user for the other checks, in upper case without accents;
// Recusas counts the attempts the lock that followed this failure refused unchecked. No row is ever deleted, so the key needs no
// AUTOINCREMENT (nor its bookkeeping row) on SQLite.
const std::vector<std::pair<std::string, std::string>> kCriaTabela = {
    {"create table if not exists TabTARVEXSenha (Controle INTEGER PRIMARY KEY, Momento DATETIME, "
     "Verificacao VARCHAR(20), Nome VARCHAR(40), IP VARCHAR(45), LkUser INTEGER, Recusas INTEGER)",
     "create table TabTARVEXSenha (Controle INT IDENTITY(1,1) NOT NULL PRIMARY KEY, Momento DATETIME NULL, "
     "Verificacao VARCHAR(20) NULL, Nome VARCHAR(40) NULL, IP VARCHAR(45) NULL, LkUser INT NULL, Recusas INT NULL)"},
    {"create index if not exists IX_TabTARVEXSenha_Nome on TabTARVEXSenha (Nome, Momento)",
     "create index IX_TabTARVEXSenha_Nome on TabTARVEXSenha (Nome, Momento)"},
    {"create index if not exists IX_TabTARVEXSenha_IP on TabTARVEXSenha (IP, Momento)",
     "create index IX_TabTARVEXSenha_IP on TabTARVEXSenha (IP, Momento)"},
};
constexpr std::size_t kTamanhoNome = 40, kTamanhoIP = 45;

constexpr long long kJanelaSegundos = 3600;  // failures older than this are not counted
constexpr long long kBloqueioInicialSegundos = 60, kBloqueioMaximoSegundos = 1800;

// A key the failures are counted by: its column, its value and how many failures it is allowed before a lock (an
// address is shared by a shop's computers behind one router, so it is allowed more than a name).
struct Chave {
  std::string_view coluna;
  std::string valor;
  long long livres;
};

// The failures of a key in the window: how many, the newest one's row and moment.
struct Falhas {
  long long quantas = 0;
  std::int64_t ultima = 0;
  DateTime momento;
};

Falhas LeFalhas(db::Conexao& conexao, const Chave& chave, const DateTime& desde) {
  db::Query q(conexao, "qryTentativas");
  q.SetSQL("select count(*) as quantas, max(Controle) as ultima, max(Momento) as momento from TabTARVEXSenha where " +
           std::string(chave.coluna) + "=:pValor and Momento>=:pDesde");
  q.Param("pValor", chave.valor);
  q.Param("pDesde", desde);
  q.Open();
  Falhas falhas{q.FieldByName("quantas").AsInt64(), 0, {}};
  if (falhas.quantas == 0) return falhas;
  falhas.ultima = q.FieldByName("ultima").AsInt64();
  falhas.momento = q.FieldByName("momento").AsDateTime();
  return falhas;
}

// The end of the lock the failures put on their key, if it is still to come: from the newest failure (a moment
// ahead of the clock counts as now), a minute for the first failure past the allowed ones, doubling with each
// further one up to half an hour.
std::optional<DateTime> FimBloqueio(const Falhas& falhas, long long livres, const DateTime& agora) {
  if (falhas.quantas < livres) return std::nullopt;
  const long long dobras = std::min<long long>(falhas.quantas - livres, 10);
  const long long espera = std::min(kBloqueioInicialSegundos << dobras, kBloqueioMaximoSegundos);
  const DateTime fim = std::min(falhas.momento, agora).AddSeconds(espera);
  if (fim <= agora) return std::nullopt;
  return fim;
}

// A name as the user table's comparison may find it: the login compares in upper case, and SQL Server's collation
// may ignore accents too, so "ÁDMIN" is counted with "admin".
std::string NomeDaChave(const std::string& nome) { return platform::UpperCase(platform::WithoutAccents(nome)); }

}  // namespace

TwMain::Senha TwMain::ConfereSenha(std::string_view verificacao, const std::string& nome,
                                   const std::function<bool()>& confere) {
  try {
    db::GaranteTabela(Conexao, kTabela, "Controle", kCriaTabela);
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    // Without its table the check goes on unthrottled, as the error file says, rather than locking everyone out.
    GravaErroTexto("Tabela TabTARVEXSenha não criada: " + std::string(erro.what()) +
                   " - as senhas são conferidas sem limite de tentativas.");
    return confere() ? Senha::Aceita : Senha::Recusada;
  }
  const DateTime agora = Relogio();
  const Chave chaves[] = {
      {"Nome", std::string(platform::Utf8Left(NomeDaChave(nome), kTamanhoNome)), 5},
      {"IP", std::string(platform::Utf8Left(IPCliente, kTamanhoIP)), 20},
  };
  for (const Chave& chave : chaves) {
    const Falhas falhas = LeFalhas(Conexao, chave, agora.AddSeconds(-kJanelaSegundos));
    if (const std::optional<DateTime> fim = FimBloqueio(falhas, chave.livres, agora)) {
      // The refusal is counted on the failure that set the lock, not written once more.
      db::Query recusa(Conexao, "qryTentativas");
      recusa.SetSQL("update TabTARVEXSenha set Recusas=coalesce(Recusas,0)+1 where Controle=:pControle");
      recusa.Param("pControle", falhas.ultima);
      recusa.ExecSQL();
      TextoBloqueio = "Muitas tentativas com senha incorreta deste usuário ou deste computador. Tente novamente "
                      "depois das " + fim->time.ToIso() + (fim->date == agora.date ? "" : " de " + fim->date.ToBrazilian()) +
                      ".";
      return Senha::Bloqueada;
    }
  }
  if (confere()) return Senha::Aceita;
  db::Query falha(Conexao, "qryTentativas");
  falha.SetSQL("insert into TabTARVEXSenha(Momento,Verificacao,Nome,IP,LkUser,Recusas) "
               "values(:pMomento,:pVerificacao,:pNome,:pIP,:pLkUser,0)");
  falha.Param("pMomento", agora);
  falha.Param("pVerificacao", std::string(verificacao));
  falha.Param("pNome", chaves[0].valor);
  falha.Param("pIP", chaves[1].valor);
  falha.Param("pLkUser", LkUsuario.empty() ? db::Value(db::Null{}) : db::Value(pages::LeInteiro(LkUsuario)));
  falha.ExecSQL();
  return Senha::Recusada;
}

std::string TwMain::RecusaDeSenha(Senha resultado, std::string_view recusa) const {
  return resultado == Senha::Bloqueada ? TextoBloqueio : std::string(recusa);
}

}  // namespace tarvex
