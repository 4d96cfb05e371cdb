// Reconciliation: bounded work for the attempts other requests left.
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

// Asks the card program again to cancel attempt `id`, which has already been asked `pedido` times.
// Inside one transaction, an answer that has arrived is recorded. At kMaxPedidos requests the
// attempt moves to AConferir with no answer. Otherwise kRepedeCancelamento claims it, and only
// then does the function return true. The program is started only after the commit.
bool RepedeCancelamento(TwMain& m, std::int64_t id, int pedido) {
  bool repedido = false;
  GravaPorSi(m, [&] {
    db::Transacao transacao(m.Conexao);
    m.Conexao.Protegido([&] { transacao.Inicia(); });
    if (const auto resposta = CancelamentoRespondido(id)) {
      RegistraResposta(m, id, *resposta, pedido);
    } else if (pedido >= kMaxPedidos) {
      Muda(m.Conexao, id, {.de = {Estado::Cancelando}, .para = Estado::AConferir, .semResposta = true},
           "A conferir: o cancelamento foi pedido " + std::to_string(pedido) +
               " vezes à administradora, sem resposta." + std::string(kConfira),
           pedido);
    } else {
      repedido = Muda(m.Conexao, id, kRepedeCancelamento, std::string(kPedidoDeNovo), pedido);
    }
    transacao.Commit();
    // The "tomada" step is reported only after the claim is committed.
    if (repedido) Passo(m, "tomada");
  });
  if (!repedido) return false;
  // A program that cannot be started leaves the cancel to be asked again after the longest wait.
  IniciaCancelamento(id);
  Passo(m, "pedido");
  return true;
}

// Handles every attempt in Cancelando, in key order. The ids and request counts are read and the
// query is closed before any row changes. A cancel answer found in the folder is always recorded.
// Re-asks are capped at kConciliacoesPorRequisicao per call, and only successful re-asks count
// toward that cap.
void LeRespostasPendentes(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qryCancelando");
  q.SetSQL("select LkCar1, Pedidos from TabTARVEXCartao where Estado='Cancelando' order by LkCar1");
  std::vector<std::pair<std::int64_t, int>> pendentes;
  for (q.Open(); !q.Eof(); q.Next())
    pendentes.emplace_back(q.Fields(0).AsInt64(), static_cast<int>(q.Fields(1).AsInt64()));
  q.Close();
  std::size_t repedidos = 0;
  for (const auto& [id, pedido] : pendentes) {
    // The answer is read only when the folder listing holds its file; without one, the attempt
    // goes to a re-ask instead.
    if (const auto resposta = pasta.Tem(ArquivoCancelamento(id)) ? CancelamentoRespondido(id) : std::nullopt)
      RegistraResposta(m, id, *resposta, pedido);
    else if (repedidos < kConciliacoesPorRequisicao && RepedeCancelamento(m, id, pedido)) ++repedidos;
  }
}

// Handles SemRetorno attempts still within kNoPrazo. When a return file has come and says
// approved, the approved lines are stored and the state moves by kAprovacaoTardia. Denied or
// absent answers leave the attempt for a later call.
void LeAprovacoesTardias(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qrySemRetorno");
  q.SetSQL("select LkCar1 from TabTARVEXCartao estado where Estado='SemRetorno' and " + std::string(kNoPrazo) +
           " order by LkCar1");
  Prazo(q);
  for (const std::int64_t id : Chaves(q)) {
    if (!pasta.Tem(ArquivoRetorno(id))) continue;
    const RespostaAutorizacao resposta = LeRespostaAutorizacao(id);
    if (resposta.autorizacao != Autorizacao::Aprovada) continue;
    GravaLinhasAprovadas(m.Conexao, id, resposta.linhas);
    Muda(m.Conexao, id, kAprovacaoTardia, "");
  }
}

// Gives a state to attempts since kPrazoRespostaTardia ago that have none, have no order, are not
// cancelled and count as abandoned. Those without a return file go straight to SemArquivo with no
// cap. Those with one go through GaranteEstado, at most kConciliacoesPorRequisicao per call.
void DaEstadoAsAntigas(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qrySemEstado");
  // The unary plus keeps the engine off the index of orders, which holds every attempt of no order; the order by
  // date keeps it on the index of dates (a view standing for the table takes no index hint).
  q.SetSQL("select tabcar1.controle from tabcar1 left join TabTARVEXCartao estado on estado.LkCar1=tabcar1.controle "
           "where tabcar1.data>=:pPrimeiroDia and estado.Estado is null and +tabcar1.lkest3a is null and "
           "tabcar1.cancelado is null and " + std::string(kAbandonada) + " order by tabcar1.data, tabcar1.controle");
  LimiteAbandonada(q);
  q.Param("pPrimeiroDia", Antes(kPrazoRespostaTardia).date);
  std::size_t feitas = 0;
  for (const std::int64_t id : Chaves(q)) {
    if (!pasta.Tem(ArquivoRetorno(id))) {
      DaEstadoInicial(m.Conexao, id, Estado::SemArquivo);
    } else if (feitas < kConciliacoesPorRequisicao) {
      GaranteEstado(m.Conexao, id);
      ++feitas;
    }
  }
}

// Gathers every AConferir attempt, plus NaoCancelado or Vinculado ones within kNoPrazo whose
// previous state was AConferir. For each one, a cancel answer that accepted the cancel moves it
// back to AConferir from its current state. The attempt is marked cancelled only when that move
// succeeds.
void LeAceitesTardios(TwMain& m, const PastaRespostas& pasta) {
  // Those a person settled are watched for as long as a late answer is believed; those it holds, always.
  db::Query q(m.Conexao, "qryAceitesTardios");
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado='AConferir' and tabcar1.cancelado is null order by estado.LkCar1");
  std::vector<std::int64_t> ids = Chaves(q);
  // The same query object is reused: the first list was already taken by Chaves before the SQL is
  // replaced.
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado in ('NaoCancelado','Vinculado') and " + std::string(kNoPrazo) +
           " and estado.Anterior='AConferir' and tabcar1.cancelado is null order by estado.LkCar1");
  Prazo(q);
  for (const std::int64_t id : Chaves(q)) ids.push_back(id);
  for (const std::int64_t id : ids) {
    if (!pasta.Tem(ArquivoCancelamento(id))) continue;
    const std::optional<Cancelamento> resposta = CancelamentoRespondido(id);
    if (!resposta || !resposta->cancelado) continue;
    const std::optional<Situacao> situacao = LeSituacao(m.Conexao, id);
    // An attempt with no readable state, or no state set, is skipped, since Muda needs the state
    // it leaves.
    if (!situacao || !situacao->estado) continue;
    if (!Muda(m.Conexao, id, {{*situacao->estado}, Estado::AConferir},
              "Cancelado na administradora: a resposta que aceitou o cancelamento chegou depois de o pagamento ficar "
              "com uma pessoa. Confirme no portal da administradora."))
      continue;
    MarcaCancelado(m.Conexao, id);
  }
}

// Settles one abandoned attempt from its return file. A denial moves it from Autorizando to
// Recusado. An approval stores its lines and then, like a missing answer, goes on to cancel. When
// the program cannot start, a "not asked" answer carrying the error is recorded against the
// request count TomaParaCancelar gave.
void ConciliaTentativa(TwMain& m, std::int64_t id) {
  const RespostaAutorizacao resposta = LeRespostaAutorizacao(id);
  if (resposta.autorizacao == Autorizacao::Negada) {
    Muda(m.Conexao, id, {.de = {Estado::Autorizando}, .para = Estado::Recusado, .abandonada = true},
         LeNaoAutorizado(resposta.linhas, true).texto);
    return;
  }
  if (resposta.autorizacao == Autorizacao::Aprovada) GravaLinhasAprovadas(m.Conexao, id, resposta.linhas);
  // No value means the attempt was not taken for cancelling, so nothing is started.
  const std::optional<int> pedido = TomaParaCancelar(m, id, Pedinte::Conciliacao);
  if (!pedido) return;
  const bool iniciado = IniciaCancelamento(id);
  Passo(m, "pedido");
  if (!iniciado)
    GravaPorSi(m, [&] {
      RegistraResposta(m, id, {.motivo = SemArquivo(m, "Erro ao executar ", Programa()), .naoPedido = true},
                       *pedido);
    });
}

// Takes abandoned attempts in Autorizando or Aprovado that have no order and are not cancelled. It
// settles at most kConciliacoesPorRequisicao of them, lowest keys first, as the order by sets.
void ConciliaAbandonadas(TwMain& m) {
  db::Query q(m.Conexao, "qryAbandonadas");
  // The unary plus keeps the engine off the index of orders, which holds every attempt of no order.
  q.SetSQL("select tabcar1.controle from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 "
           "where estado.Estado in ('Autorizando','Aprovado') and +tabcar1.lkest3a is null and "
           "tabcar1.cancelado is null and " + AbandonadaComEstado("estado") + " order by estado.LkCar1");
  LimiteAbandonadaComEstado(q);
  std::vector<std::int64_t> ids = Chaves(q);
  if (ids.size() > kConciliacoesPorRequisicao) ids.resize(kConciliacoesPorRequisicao);
  for (const std::int64_t id : ids) ConciliaTentativa(m, id);
}

}  // namespace interno

using namespace interno;

// Returns false only when the state table cannot be ensured. It returns true with no work when the
// card program is absent. Otherwise it returns NoEstado's result, after the five steps have run in
// order against one folder listing shared by all of them.
bool ConciliaTentativas(TwMain& m) {
  if (!GaranteTabelaEstado(m)) return false;
  if (!ProgramaPresente()) return true;
  return NoEstado(m, "não gravada", [&] {
    AtrasaDesdeFuturo(m.Conexao);
    const PastaRespostas pasta;
    LeRespostasPendentes(m, pasta);
    LeAprovacoesTardias(m, pasta);
    LeAceitesTardios(m, pasta);
    DaEstadoAsAntigas(m, pasta);
    ConciliaAbandonadas(m);
  });
}

}  // namespace tarvex::cartao
