// The attempt's moves in the program's table and in TABCAR1: takes, recorded answers, the cancel asked and waited
// for, and the settlements a person makes.
#include "sales/PagamentoCartao.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include "core/ApagarRegistro.h"
#include "core/Caminhos.h"
#include "db/Dialeto.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "platform/Processo.h"
#include "platform/Text.h"
#include "stock/Produtos.h"
#include "web/Campos.h"

#include "sales/cartao/Interno.h"

namespace tarvex::cartao {
namespace interno {

// Keeps a state row beside each card payment row in tabcar1 and changes it only through Muda, a
// guarded update that applies only while the row is still in an allowed state, so a zero-row
// result means another request moved it first. A cancel first gives the attempt a state and
// records any waiting answer. TomaParaCancelar then claims it into Cancelando, CancelaTomada asks
// and waits, and RegistraResposta records the answer. Answers nobody can settle land in AConferir,
// which ConfereTentativa resolves later. GravaPorSi writes go through the connection's
// ForaDaTransacao.
std::int64_t CobrancaSemPedido(db::Conexao& conexao, std::int64_t cliente) {
  db::Query q(conexao, "qryCobrancaSemPedido");
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado in ('Autorizando','Aprovado','Cancelando') and tabcar1.lkcliente=:pCliente and "
           "tabcar1.lkest3a is null and tabcar1.cancelado is null order by estado.LkCar1");
  q.Param("pCliente", cliente);
  q.Open();
  return q.IsEmpty() ? 0 : q.Fields(0).AsInt64();
}

// Outcome text for an approved payment with no order; when the card was not cancelled, the
// acquirer's reason follows "Motivo:".
std::string DesfechoAprovado(const Cancelamento& cancelamento) {
  return "Pagamento aprovado sem pedido. " +
         (cancelamento.cancelado ? std::string("O pagamento no cartão foi CANCELADO.")
                                 : "O pagamento no cartão de crédito NÃO foi cancelado. Motivo: " + cancelamento.motivo);
}

// Calls the optional step hook only while the connection has no open transaction; with no hook set
// it does nothing.
void Passo(TwMain& m, std::string_view passo) {
  if (const auto& gancho = Ganchos().passo; gancho && !m.Conexao.InTransaction()) gancho(passo);
}

// Hands the write to the connection's ForaDaTransacao; callers carry results such as Muda's bool
// out through captured locals.
void GravaPorSi(TwMain& m, const std::function<void()>& gravacao) { m.Conexao.ForaDaTransacao(gravacao); }

// Stamps cancelado only while it is still null, so repeating the call keeps the first cancel time.
void MarcaCancelado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryCancelado");
  q.SetSQL("update tabcar1 set cancelado=:pAgora where controle=:pId and cancelado is null");
  q.Param("pAgora", DateTime::Now());
  q.Param("pId", id);
  q.ExecSQL();
}

// Copies an approved authorization's reply lines into tabcar1: LinhaDe numbers 3, 4, 5 and 7
// become NSU, Autoriza, TID and PaymentID; number 6 is not stored.
void GravaLinhasAprovadas(db::Conexao& conexao, std::int64_t id, const std::vector<std::string>& linhas) {
  db::Query grava(conexao, "qryTabCar1");
  grava.SetSQL(
      "update tabcar1 set NSU=:pNSU, Autoriza=:pAutoriza, TID=:pTID, PaymentID=:pPaymentID where controle=:pId");
  grava.Param("pNSU", LinhaDe(linhas, 3));
  grava.Param("pAutoriza", LinhaDe(linhas, 4));
  grava.Param("pTID", LinhaDe(linhas, 5));
  grava.Param("pPaymentID", LinhaDe(linhas, 7));
  grava.Param("pId", id);
  grava.ExecSQL();
}

// Turns any failure of a state-table step into a logged error and false, so card payments go on
// without attempt states. db::Ocupado is rethrown instead, so a busy database reaches the caller
// rather than switching the state table off.
bool NoEstado(TwMain& m, const std::string& oque, const std::function<void()>& passo) {
  try {
    passo();
    return true;
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    m.GravaErroTexto("TabTARVEXCartao " + oque + ": " + erro.what() +
                     " - os pagamentos no cartão seguem sem o estado das tentativas.");
    return false;
  }
}

void Executa(db::Conexao& conexao, const std::string& sql) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL(sql);
  q.ExecSQL();
}

// Gives every open tabcar1 row (no order, not cancelled) that has no state row one: Aprovado when
// tid is non-empty, otherwise Autorizando, with Desde now and zero requests. The not-exists guard
// makes a second run add nothing.
void AssentaSobras(db::Conexao& conexao) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("insert into TabTARVEXCartao(LkCar1,Estado,Desde,Pedidos) select tabcar1.controle, case when "
           "coalesce(tabcar1.tid,'')<>'' then 'Aprovado' else 'Autorizando' end, :pAgora, 0 from tabcar1 where "
           "tabcar1.lkest3a is null and tabcar1.cancelado is null and not exists (select 1 from TabTARVEXCartao "
           "estado where estado.LkCar1=tabcar1.controle)");
  q.Param("pAgora", DateTime::Now());
  q.ExecSQL();
}

// Makes sure the state table and each column in kColunasAcrescentadas exist, each created in its
// own transaction, then probes write access. Returns false, with the error logged by NoEstado,
// when any part fails.
bool GaranteTabelaEstado(TwMain& m) {
  db::Conexao& conexao = m.Conexao;
  return NoEstado(m, "não gravada", [&] {
    if (!db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) {
      try {
        conexao.ForaDaTransacao([&] {
          conexao.EsperaBreve([&] {
            db::Transacao transacao(conexao);
            transacao.Inicia();
            Executa(conexao, db::PorDialeto(conexao.GetDialect(), std::string(kCriaTabelaEstadoSqlite),
                                            std::string(kCriaTabelaEstadoSqlServer)));
            AssentaSobras(conexao);
            transacao.Commit();
          });
        });
      } catch (const std::exception&) {
        // Another connection may have made it in the meantime.
        if (!db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) throw;
      }
    }
    // Each missing extra column is added in its own transaction; adding Pedidos also gives a state
    // row to every open tabcar1 row still lacking one.
    for (const auto& [coluna, tipo] : kColunasAcrescentadas)
      if (!db::TemColuna(conexao, "TabTARVEXCartao", std::string(coluna)))
        conexao.ForaDaTransacao([&] {
          conexao.EsperaBreve([&] {
            db::Transacao transacao(conexao);
            transacao.Inicia();
            Executa(conexao, "alter table TabTARVEXCartao add " + std::string(coluna) + " " + std::string(tipo) +
                                 " NULL");
            // The rows an earlier version left entered their state no later than now.
            if (coluna == "Desde") {
              db::Query desde(conexao, "qryEstadoCartao");
              desde.SetSQL("update TabTARVEXCartao set Desde=:pAgora");
              desde.Param("pAgora", DateTime::Now());
              desde.ExecSQL();
            }
            if (coluna == "Pedidos") AssentaSobras(conexao);
            transacao.Commit();
          });
        });
    // Each probe matches no row through where 1=0, so it changes nothing yet fails when the
    // connection may not insert, update or delete in the table, and NoEstado turns that failure
    // into false.
    Executa(conexao, "insert into TabTARVEXCartao(LkCar1,Estado) select LkCar1,Estado from TabTARVEXCartao where 1=0");
    Executa(conexao, "update TabTARVEXCartao set Estado=Estado where 1=0");
    Executa(conexao, "delete from TabTARVEXCartao where 1=0");
  });
}

// Now minus the wait rounded up to whole seconds, split back into a Date and a Time across
// midnight; e.g. 00:00:10 minus 30 s gives 23:59:40 of the previous day.
DateTime Antes(std::chrono::milliseconds espera) {
  using namespace std::chrono;
  const DateTime agora = DateTime::Now();
  const sys_seconds momento = agora.date.ToSysDays() + seconds(agora.time.SecondsOfDay()) - ceil<seconds>(espera);
  const sys_days dia = floor<days>(momento);
  const hh_mm_ss hora(momento - dia);
  return {Date::FromSysDays(dia), Time{static_cast<int>(hora.hours().count()),
                                       static_cast<int>(hora.minutes().count()),
                                       static_cast<int>(hora.seconds().count()), 0}};
}

// Binds pDia and pHora to now minus EsperaMaisLonga(); queries built with kAbandonada call this.
void LimiteAbandonada(db::Query& q) {
  const DateTime limite = Antes(EsperaMaisLonga());
  q.Param("pDia", limite.date);
  q.Param("pHora", limite.time);
}

// Extends kAbandonada: an attempt whose date and time lie after now also counts when its state
// row, named by the alias passed in, has held its state since at least the longest wait ago.
std::string AbandonadaComEstado(std::string_view estado) {
  return "(" + std::string(kAbandonada) + " or ((tabcar1.data>:pHoje or (tabcar1.data=:pHoje and "
         "tabcar1.hora>:pAgoraHora)) and " + std::string(estado) + ".Desde<=:pLimiteDesde))";
}

// Binds the extra parameters of AbandonadaComEstado's text; pLimiteDesde is the same
// now-minus-longest-wait as one DateTime.
void LimiteAbandonadaComEstado(db::Query& q) {
  LimiteAbandonada(q);
  const DateTime agora = DateTime::Now();
  q.Param("pHoje", agora.date);
  q.Param("pAgoraHora", agora.time);
  q.Param("pLimiteDesde", Antes(EsperaMaisLonga()));
}

void Prazo(db::Query& q) { q.Param("pPrazo", Antes(kPrazoRespostaTardia)); }

// Brings back to now any Desde that lies in the future for a state in kNaoAssentados, so age
// checks such as Desde<=limit are not held off by it; the same time is bound under two names.
void AtrasaDesdeFuturo(db::Conexao& conexao) {
  db::Query q(conexao, "qryDesdeFuturo");
  q.SetSQL("update TabTARVEXCartao set Desde=:pAgora where Estado in " + std::string(kNaoAssentados) +
           " and Desde>:pAgora2");
  const DateTime agora = DateTime::Now();
  q.Param("pAgora", agora);
  q.Param("pAgora2", agora);
  q.ExecSQL();
}

// Opens the query, collects the first column of each row in order and closes it; no rows give an
// empty vector.
std::vector<std::int64_t> Chaves(db::Query& q) {
  std::vector<std::int64_t> ids;
  for (q.Open(); !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInt64());
  q.Close();
  return ids;
}

// Quotes and comma-joins state names, so two states give 'A','B' for the in (...) list of Muda.
std::string ListaEstados(const std::vector<Estado>& estados) {
  std::string lista;
  for (const Estado estado : estados) lista += (lista.empty() ? "'" : ",'") + std::string(NomeEstado(estado)) + "'";
  return lista;
}

// Moves one attempt from any state in mudanca.de to mudanca.para in a single update, keeping the
// old state in Anterior and restarting Desde. Returns true only when exactly one row changed;
// false means another request moved it first or a guard failed. Optional guards: abandonment,
// kSemPedidoVivo, a minimum age in the state (semResposta), and an exact request count when pedido
// is given. Entering Cancelando adds one to Pedidos.
bool Muda(db::Conexao& conexao, std::int64_t id, const Mudanca& mudanca,
          std::optional<std::string> desfecho, std::optional<int> pedido) {
  const bool pede = mudanca.para == Estado::Cancelando;
  std::string sql = "update TabTARVEXCartao set Anterior=Estado, Estado=:pPara, Desde=:pAgora" +
                    std::string(desfecho ? ", Desfecho=:pDesfecho" : "") +
                    (pede ? ", Pedidos=coalesce(Pedidos,0)+1" : "") + " where LkCar1=:pId and Estado in (" +
                    ListaEstados(mudanca.de) + ")";
  if (mudanca.abandonada)
    sql += " and exists (select 1 from tabcar1 where tabcar1.controle=TabTARVEXCartao.LkCar1 and " +
           AbandonadaComEstado("TabTARVEXCartao") + ")";
  if (mudanca.semPedido) sql += " and " + std::string(kSemPedidoVivo);
  if (mudanca.semResposta) sql += " and Desde<=:pLimite";
  if (pedido) sql += " and coalesce(Pedidos,0)=:pPedidos";
  db::Query q(conexao, "qryMudaEstado");
  q.SetSQL(sql);
  q.Param("pPara", std::string(NomeEstado(mudanca.para)));
  q.Param("pAgora", DateTime::Now());
  // An empty outcome is stored as NULL and a non-empty one is cut by Utf8Left to kTamanhoDesfecho;
  // with no outcome given, Desfecho is left as it was.
  if (desfecho)
    q.Param("pDesfecho", desfecho->empty() ? db::Value(db::Null{})
                                           : db::Value(std::string(platform::Utf8Left(*desfecho, kTamanhoDesfecho))));
  q.Param("pId", id);
  if (mudanca.abandonada) LimiteAbandonadaComEstado(q);
  if (mudanca.semResposta) q.Param("pLimite", Antes(EsperaMaisLonga()));
  if (pedido) q.Param("pPedidos", static_cast<std::int64_t>(*pedido));
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

// Muda with no request-count guard, written through GravaPorSi.
bool MudaPorSi(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::optional<std::string> desfecho) {
  bool feita = false;
  GravaPorSi(m, [&] { feita = Muda(m.Conexao, id, mudanca, std::move(desfecho)); });
  return feita;
}

// Reads state, request count and waiting order key; nullopt when the attempt has no state row.
std::optional<Situacao> LeSituacao(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("select Estado, Pedidos, ApagaPedido from TabTARVEXCartao where LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Situacao{EstadoDeNome(pages::Apara(q.FieldByName("Estado").AsString())),
                  static_cast<int>(q.FieldByName("Pedidos").AsInt64()), q.FieldByName("ApagaPedido").AsInt64()};
}

std::optional<Estado> LeEstado(db::Conexao& conexao, std::int64_t id) {
  const std::optional<Situacao> situacao = LeSituacao(conexao, id);
  return situacao ? situacao->estado : std::nullopt;
}

// Reads CancPendente only when that column exists, so a table without it reports false instead of
// failing the query.
bool CancelamentoPendenteAntigo(db::Conexao& conexao, std::int64_t id) {
  if (!db::TemColuna(conexao, "TabTARVEXCartao", "CancPendente")) return false;
  db::Query q(conexao, "qryCancPendente");
  q.SetSQL("select LkCar1 from TabTARVEXCartao where LkCar1=:pId and CancPendente=1");
  q.Param("pId", id);
  q.Open();
  return !q.IsEmpty();
}

// Works out a state from the tabcar1 row and gives it to an attempt that has none; a missing
// tabcar1 row does nothing. Order of precedence: a cancel request still open (a file at
// ArquivoCancelamento or CancPendente=1, only if not cancelled), then a linked order (Vinculado),
// then cancelled, then a non-empty tid (Aprovado), otherwise Autorizando.
void GaranteEstado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryTentativa");
  q.SetSQL("select lkest3a, cancelado, tid from tabcar1 where controle=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return;
  const bool cancelado = !q.FieldByName("cancelado").IsNull();
  const bool cancelamentoPedido =
      !cancelado && (std::filesystem::exists(ArquivoCancelamento(id)) || CancelamentoPendenteAntigo(conexao, id));
  const Estado estado = cancelamentoPedido                              ? Estado::Cancelando
                        : !q.FieldByName("lkest3a").IsNull()            ? Estado::Vinculado
                        : cancelado                                     ? Estado::Cancelado
                        : !pages::Apara(q.FieldByName("tid").AsString()).empty() ? Estado::Aprovado
                                                                                  : Estado::Autorizando;
  q.Close();
  DaEstadoInicial(conexao, id, estado);
}

// First fills a state row whose Estado is still null, then inserts one when none exists; both only
// touch an attempt without a state, so an existing state is never overwritten. Cancelando starts
// with one request counted.
void DaEstadoInicial(db::Conexao& conexao, std::int64_t id, Estado estado) {
  const std::int64_t pedidos = estado == Estado::Cancelando ? 1 : 0;
  db::Query q(conexao, "qryTentativa");
  q.SetSQL("update TabTARVEXCartao set Estado=:pEstado, Desde=:pAgora, Pedidos=:pPedidos where LkCar1=:pId and "
           "Estado is null");
  q.Param("pEstado", std::string(NomeEstado(estado)));
  q.Param("pAgora", DateTime::Now());
  q.Param("pPedidos", pedidos);
  q.Param("pId", id);
  q.ExecSQL();
  q.SetSQL("insert into TabTARVEXCartao(LkCar1,Estado,Desde,Pedidos) select controle, :pEstado, :pAgora, :pPedidos "
           "from tabcar1 where controle=:pId and not exists (select 1 from TabTARVEXCartao where LkCar1=:pId2)");
  q.Param("pEstado", std::string(NomeEstado(estado)));
  q.Param("pAgora", DateTime::Now());
  q.Param("pPedidos", pedidos);
  q.Param("pId", id);
  q.Param("pId2", id);
  // Busy errors are rethrown as they are; any other failure is dropped only when the row now
  // exists.
  try {
    q.ExecSQL();
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception&) {
    // Another request gave it its row in the meantime.
    if (!LeEstado(conexao, id)) throw;
  }
}

// Clears the waiting order key, so later settlement steps no longer delete that order.
void EsqueceExclusao(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryApagaPedido");
  q.SetSQL("update TabTARVEXCartao set ApagaPedido=null where LkCar1=:pId");
  q.Param("pId", id);
  q.ExecSQL();
}

// Reads whether the payment has an order and what state came before the current one. The left join
// keeps the state row even without its tabcar1 row, which then counts as having no order. nullopt
// when there is no state row.
std::optional<Fatos> LeFatos(db::Conexao& conexao, std::int64_t id, int pedido) {
  db::Query q(conexao, "qryFatosCartao");
  q.SetSQL("select tabcar1.lkest3a, estado.Anterior from TabTARVEXCartao estado left join tabcar1 on "
           "tabcar1.controle=estado.LkCar1 where estado.LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Fatos{!q.FieldByName("lkest3a").IsNull(), pedido,
               EstadoDeNome(pages::Apara(q.FieldByName("Anterior").AsString()))};
}

// Outcome text for the new state: a settled cancel of a payment with an order gets an empty text
// (stored as NULL), one without an order says whether the card was cancelled. AConferir quotes the
// acquirer's answer with the request count, e.g. 2 gives "2 vezes" and 1 gives "1 vez".
std::string DesfechoDe(Estado estado, const Fatos& fatos, const Cancelamento& cancelamento) {
  switch (estado) {
    case Estado::Cancelado:
    case Estado::NaoCancelado: return fatos.pedido ? "" : DesfechoAprovado(cancelamento);
    case Estado::Cancelando: return std::string(kAguardando);
    case Estado::SemRetorno: return LeNaoAutorizado({}, false).texto;
    case Estado::AConferir:
      return "A conferir: a administradora não aceitou o cancelamento pedido " + std::to_string(fatos.pedidos) +
             (fatos.pedidos > 1 ? " vezes" : " vez") + ", respondendo: \"" + cancelamento.motivo + "\"." +
             std::string(kConfira);
    default: return "";
  }
}

RespostaCancelamento RespostaDe(const Cancelamento& cancelamento) {
  return cancelamento.cancelado ? RespostaCancelamento::Aceito : RespostaCancelamento::Recusado;
}

// Order key of the payment; 0 when the tabcar1 row is missing.
std::int64_t PedidoDe(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryPedidoCartao");
  q.SetSQL("select lkest3a from tabcar1 where controle=:pId");
  q.Param("pId", id);
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldByName("lkest3a").AsInt64();
}

// Rebuilds the answer for an attempt already in AConferir from its stored outcome, so a request
// that lost the claim still reports what must be checked.
Cancelamento AConferirDe(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("select Desfecho from TabTARVEXCartao where LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  return {.motivo = q.IsEmpty() ? "" : q.FieldByName("Desfecho").AsString(), .aConferir = true};
}

// Records a cancel answer inside the caller's transaction. A naoPedido answer returns the attempt
// to its previous state, or to AConferir when there is none; any other answer takes the move
// MudancaDaResposta gives. An accepted cancel skips the request-count guard, while any other
// answer must match pedido. On success it stamps tabcar1 when accepted, stores approved
// authorization lines and handles a waiting order. Returns false when there is no state row or the
// move did not apply.
bool RegistraResposta(TwMain& m, std::int64_t id, const Cancelamento& cancelamento, int pedido,
                      Exclusao exclusao) {
  db::Conexao& conexao = m.Conexao;
  const RespostaAutorizacao autorizacao = LeRespostaAutorizacao(id);
  const std::optional<Fatos> fatos = LeFatos(conexao, id, pedido);
  if (!fatos) return false;
  const Mudanca mudanca = cancelamento.naoPedido
                              ? Mudanca{{Estado::Cancelando}, fatos->anterior.value_or(Estado::AConferir)}
                              : MudancaDaResposta(RespostaDe(cancelamento));
  const std::int64_t apagaPedido = LeSituacao(conexao, id).value_or(Situacao{}).apagaPedido;
  const bool aceito = mudanca.para == Estado::Cancelado;
  if (!Muda(conexao, id, mudanca, DesfechoDe(mudanca.para, *fatos, cancelamento),
            aceito ? std::nullopt : std::optional<int>(pedido)))
    return false;
  if (aceito) MarcaCancelado(conexao, id);
  if (autorizacao.autorizacao == Autorizacao::Aprovada) GravaLinhasAprovadas(conexao, id, autorizacao.linhas);
  // A waiting order is deleted here only for an accepted cancel under Exclusao::Finaliza. Its key
  // stays while the attempt is in AConferir, where ConfereTentativa can still act on it, and is
  // cleared in any other state.
  if (apagaPedido != 0) {
    if (aceito && exclusao == Exclusao::Finaliza) ApagaPedidoDoPagamentoCancelado(m, apagaPedido);
    if (mudanca.para != Estado::AConferir) EsqueceExclusao(conexao, id);
  }
  return true;
}

// In one transaction, records an answer already available for an attempt still in Cancelando,
// checked against the current request count; returns whether it was recorded.
bool RegistraSeRespondido(TwMain& m, std::int64_t id) {
  bool registrada = false;
  db::Transacao transacao(m.Conexao);
  m.Conexao.Protegido([&] { transacao.Inicia(); });
  const std::optional<Situacao> situacao = LeSituacao(m.Conexao, id);
  if (situacao && situacao->estado == Estado::Cancelando)
    if (const auto resposta = CancelamentoRespondido(id))
      registrada = RegistraResposta(m, id, *resposta, situacao->pedidos);
  transacao.Commit();
  return registrada;
}

// Claims the attempt with one Muda. In the same transaction it stores the waiting order key, reads
// the request count and clears any earlier answer through AfastaRespostaAnterior. Returns that
// count, or nullopt when the move did not apply; the step hook fires only after the commit.
std::optional<int> TomaEAfasta(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::string_view desfecho,
                               std::int64_t apagaPedido) {
  std::optional<int> pedido;
  GravaPorSi(m, [&] {
    db::Transacao transacao(m.Conexao);
    m.Conexao.Protegido([&] { transacao.Inicia(); });
    // Returning here skips the commit and leaves pedido empty.
    if (!Muda(m.Conexao, id, mudanca, std::string(desfecho))) return;
    if (apagaPedido != 0) {
      db::Query q(m.Conexao, "qryApagaPedido");
      q.SetSQL("update TabTARVEXCartao set ApagaPedido=:pPedido where LkCar1=:pId");
      q.Param("pPedido", apagaPedido);
      q.Param("pId", id);
      q.ExecSQL();
    }
    const int numero = LeSituacao(m.Conexao, id).value_or(Situacao{}).pedidos;
    AfastaRespostaAnterior(id);
    transacao.Commit();
    pedido = numero;
    Passo(m, "tomada");
  });
  return pedido;
}

// Tries each move TomadasParaCancelar allows for this requester in turn and returns the request
// number of the first that applies; nullopt when none does.
std::optional<int> TomaParaCancelar(TwMain& m, std::int64_t id, Pedinte pedinte, std::int64_t apagaPedido) {
  for (const Mudanca& mudanca : TomadasParaCancelar(pedinte))
    if (const auto pedido = TomaEAfasta(m, id, mudanca, kAguardando, apagaPedido)) return pedido;
  return std::nullopt;
}

// HTML notice placed in m.ComplementoErro on an accepted cancel; with a waiting order it names the
// order instead of the payment.
std::string AvisoCancelado(std::int64_t id, std::int64_t apagaPedido) {
  if (apagaPedido != 0)
    return std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão de crédito do pedido " +
           std::to_string(apagaPedido) + " foi CANCELADO na administradora do cartão.</B></FONT> O pedido será "
           "apagado pela próxima requisição.";
  return std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão " + std::to_string(id) +
         " foi CANCELADO na administradora do cartão.</B></FONT>";
}

// Sends the cancel for a claimed attempt and waits through PedeEAguarda, which passes each answer
// to registra. With a waiting order (Exclusao::DaRequisicao), an accepted answer is not written by
// the callback. It is recorded after the wait without GravaPorSi, and RegistraResposta does not
// delete the order, which the notice leaves to the next request.
Cancelamento CancelaTomada(TwMain& m, std::int64_t id, int esperas, int pedido,
                           std::int64_t apagaPedido) {
  const Exclusao exclusao = apagaPedido != 0 ? Exclusao::DaRequisicao : Exclusao::Finaliza;
  const auto registra = [&](const Cancelamento& resposta) {
    if (resposta.cancelado) m.ComplementoErro = AvisoCancelado(id, apagaPedido);
    if (resposta.cancelado && exclusao == Exclusao::DaRequisicao) return;
    try {
      GravaPorSi(m, [&] {
        db::Transacao transacao(m.Conexao);
        m.Conexao.Protegido([&] { transacao.Inicia(); });
        RegistraResposta(m, id, resposta, pedido);
        transacao.Commit();
        Passo(m, "registro");
      });
    } catch (const std::exception& erro) {
      m.GravaErro("Resposta do cancelamento do pagamento no cartão " + std::to_string(id) +
                      " não gravada: " + erro.what() + " - será lida pela próxima página do cartão.",
                  false, false);
    }
  };
  Cancelamento resultado = PedeEAguarda(m, id, esperas, registra);
  // A naoPedido result puts the attempt back in the state it had before the claim, through
  // RegistraResposta.
  if (resultado.naoPedido) GravaPorSi(m, [&] { RegistraResposta(m, id, resultado, pedido); });
  else if (resultado.cancelado && exclusao == Exclusao::DaRequisicao)
    RegistraResposta(m, id, resultado, pedido, exclusao);
  // Any other answer is a person's (recorded now, or by the next request that reads it).
  resultado.aConferir = !resultado.cancelado && !resultado.semResposta && !resultado.naoPedido;
  return resultado;
}

// Polls up to kEsperasCancelamentoVenda+1 times, Intervalo() apart. Each round records any answer
// that has arrived, tries the kAprova move (returning Aprovado when it applies) and otherwise
// reads the state. Stops as soon as the state is not Cancelando or the rounds run out; a missing
// state row reads as NaoCancelado.
Estado AguardaDesfecho(TwMain& m, std::int64_t id) {
  for (int espera = 0;; ++espera) {
    std::optional<Estado> estado;
    GravaPorSi(m, [&] {
      RegistraSeRespondido(m, id);
      if (Muda(m.Conexao, id, kAprova)) estado = Estado::Aprovado;
      else estado = LeEstado(m.Conexao, id);
    });
    if (!estado || *estado != Estado::Cancelando || espera == kEsperasCancelamentoVenda)
      return estado.value_or(Estado::NaoCancelado);
    Passo(m, "espera");
    std::this_thread::sleep_for(Intervalo());
  }
}

}  // namespace interno

using namespace interno;

Cancelamento Cancela(TwMain& m, std::int64_t id, int esperas) { return PedeSemEstado(m, id, esperas); }

// Cancel asked from a page. Without the state table, an attempt without an order must be
// abandoned, and an accepted cancel is stamped on tabcar1. With the table, the attempt first gets
// a state and any waiting answer, then must be claimed before the cancel is sent.
Cancelamento CancelaManual(TwMain& m, std::int64_t id, bool doPedido, int esperas, bool comEstado,
                           std::int64_t apagaPedido) {
  const std::string tenteDepois = ": tente novamente em alguns minutos.";
  if (!comEstado) {
    // Without the program's table an attempt without order is taken only once its request is surely gone.
    if (!doPedido) {
      db::Query q(m.Conexao, "qryTentativaAntiga");
      q.SetSQL("select controle from tabcar1 where controle=:pId and " + std::string(kAbandonada));
      q.Param("pId", id);
      LimiteAbandonada(q);
      q.Open();
      if (q.IsEmpty())
        return {.motivo = "Este pagamento está em andamento ou sendo encerrado por outra requisição" + tenteDepois,
                .comOutra = true};
    }
    Cancelamento resultado = PedeSemEstado(m, id, esperas);
    if (resultado.cancelado) MarcaCancelado(m.Conexao, id);
    return resultado;
  }
  GravaPorSi(m, [&] {
    GaranteEstado(m.Conexao, id);
    RegistraSeRespondido(m, id);
    Passo(m, "leitura");
  });
  if (const auto pedido = TomaParaCancelar(m, id, doPedido ? Pedinte::PaginaPedido : Pedinte::Pagina, apagaPedido)) {
    return CancelaTomada(m, id, esperas, *pedido, apagaPedido);
  }
  // A lost claim is reported from the state another request left: cancelled, still waiting,
  // AConferir with its stored text, or, outside the order page, the linked order's number;
  // anything else, including no state row, reads as busy.
  switch (LeEstado(m.Conexao, id).value_or(Estado::Autorizando)) {
    case Estado::Cancelado: return {.cancelado = true, .motivo = ""};
    case Estado::Cancelando: return {.motivo = std::string(kAguardando), .semResposta = true, .comOutra = true};
    case Estado::AConferir: return AConferirDe(m.Conexao, id);
    case Estado::Vinculado:
      if (const std::int64_t pedido = PedidoDe(m.Conexao, id); !doPedido && pedido != 0)
        return {.motivo =
                    "Este pagamento não pode ser cancelado pois é referente ao pedido " + std::to_string(pedido)};
      [[fallthrough]];
    default:
      return {.motivo = "Este pagamento está em andamento ou sendo encerrado por outra requisição" + tenteDepois,
              .comOutra = true};
  }
}

// Hands a waiting cancel to a person with the kEntregaAPessoa move; true only when this call made
// the move.
bool EntregaAConferencia(TwMain& m, std::int64_t id) {
  bool entregue = false;
  GravaPorSi(m, [&] {
    entregue = Muda(m.Conexao, id, kEntregaAPessoa,
                    "A conferir: o cancelamento aguardava a resposta da administradora e foi entregue à conferência." +
                        std::string(kConfira));
  });
  return entregue;
}

// Lists attempts in AConferir by key; the last field is true when tabcar1 already carries a cancel
// time.
std::vector<TentativaAConferir> TentativasAConferir(db::Conexao& conexao) {
  db::Query q(conexao, "qryAConferir");
  // An order deleted with its payment left here is named by the deletion that waited for the cancel.
  q.SetSQL("select tabcar1.controle, tabcar1.data, tabcar1.valor, tabcar1.numcard, "
           "coalesce(tabcar1.lkest3a, estado.ApagaPedido) as lkest3a, tabcar1.cancelado, estado.Desfecho "
           "from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where estado.Estado='AConferir' "
           "order by tabcar1.controle");
  std::vector<TentativaAConferir> tentativas;
  for (q.Open(); !q.Eof(); q.Next())
    tentativas.push_back({q.FieldByName("controle").AsInt64(), q.FieldByName("lkest3a").AsInt64(),
                          q.FieldByName("valor").AsCurrency(), q.FieldByName("data").AsString(),
                          q.FieldByName("numcard").AsString(), q.FieldByName("Desfecho").AsString(),
                          !q.FieldByName("cancelado").IsNull()});
  return tentativas;
}

// Settles an AConferir attempt as a person chose: Cancelado, otherwise Vinculado when it has an
// order, otherwise NaoCancelado. Only the call that moves it out of AConferir reports feita. After
// that, a cancel is stamped on tabcar1 and deletes any waiting order, and the waiting key is
// cleared either way.
Conferencia ConfereTentativa(TwMain& m, std::int64_t id, bool cancelado) {
  db::Conexao& conexao = m.Conexao;
  // A cancel the acquirer's codes accepted stands whatever a person registers.
  cancelado = cancelado || db::FindsRow(conexao, "select controle from tabcar1 where controle=:pChave and cancelado is "
                                                 "not null", id);
  const std::int64_t apagaPedido = LeSituacao(conexao, id).value_or(Situacao{}).apagaPedido;
  const std::int64_t pedido = PedidoDe(conexao, id);
  const Estado para = cancelado ? Estado::Cancelado : pedido != 0 ? Estado::Vinculado : Estado::NaoCancelado;
  const std::string desfecho =
      cancelado ? (pedido != 0 ? "" : "Pagamento aprovado sem pedido. Conferido por um administrador: cancelado na "
                                      "administradora.")
                : (pedido != 0 ? "" : "Pagamento aprovado sem pedido. Conferido por um administrador: não cancelado "
                                      "na administradora.");
  Conferencia conferencia;
  if (!Muda(conexao, id, {{Estado::AConferir}, para}, desfecho)) return conferencia;
  conferencia.feita = true;
  conferencia.cancelado = cancelado;
  if (cancelado) MarcaCancelado(conexao, id);
  if (apagaPedido != 0) {
    if (cancelado && ApagaPedidoDoPagamentoCancelado(m, apagaPedido)) conferencia.pedidoApagado = apagaPedido;
    EsqueceExclusao(conexao, id);
  }
  return conferencia;
}

// When an order is deleted by a person without its payment cancelled, moves the attempt from
// Vinculado, Cancelando or AConferir into AConferir with an explanation. It then stores the
// deleted order's key, which TentativasAConferir shows when tabcar1 has none. Nothing is stored
// when the move does not apply.
void EntregaSemPedido(db::Conexao& conexao, std::int64_t id, std::int64_t pedido, const Cancelamento& cancelamento) {
  const std::string desfecho =
      "A conferir: o pedido " + std::to_string(pedido) + " foi apagado por um administrador " +
      (cancelamento.semResposta ? std::string("com o cancelamento do pagamento aguardando a resposta da administradora.")
                                : "sem o cancelamento do pagamento (\"" + cancelamento.motivo + "\").") +
      std::string(kConfira);
  if (!Muda(conexao, id, {{Estado::Vinculado, Estado::Cancelando, Estado::AConferir}, Estado::AConferir}, desfecho))
    return;
  db::Query q(conexao, "qryApagaPedido");
  q.SetSQL("update TabTARVEXCartao set ApagaPedido=:pPedido where LkCar1=:pId");
  q.Param("pPedido", pedido);
  q.Param("pId", id);
  q.ExecSQL();
}

// Reply line by number from this payment's stored lines, as LinhaDe returns it.
std::string PagamentoCartao::Linha(std::size_t numero) const { return LinhaDe(linhas_, numero); }

}  // namespace tarvex::cartao
