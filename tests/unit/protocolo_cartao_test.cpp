// The card attempt's moves walked through every interleaving of a sale, a manual cancel (of either page) and a
// reconciler, with a simulated card program and clock: each outside answer, and a busy database or a kill at any
// one step. One checker of what must hold after each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "sales/EstadoCartao.h"

using namespace tarvex::cartao;

namespace {

enum class Resposta { Aceita, Recusa, Nenhuma, Atrasada };  // an outside answer: approves / cancels, or not
enum class Falha { Nenhuma, Ocupado, Morte };

// The database, the card program and the clock.
struct Mundo {
  Resposta autorizacao = Resposta::Aceita, cancelamento = Resposta::Aceita;
  // TABCAR1 and TabTARVEXCartao
  bool linha = false, pedido = false, marcado = false;
  std::optional<Estado> estado, anterior;
  // the card program
  bool autorizacaoPedida = false, arquivoAutorizacao = false;
  bool aceitoNoPrograma = false;          // it cancelled the payment
  bool respostaPendente = false;          // a late cancel answer still to come
  std::optional<bool> arquivoCancelamento;  // the answer file of the last cancel: accepted?
  bool aguardado = false;                 // a cancel asked whose answer is not recorded yet
  bool abandonada = false;                // the longest wait has passed
  int cancelamentos = 0;
  std::string violacao;

  bool Aprova() const { return autorizacao == Resposta::Aceita || autorizacao == Resposta::Atrasada; }
  void Viola(const std::string& texto) {
    if (violacao.empty()) violacao = texto;
  }

  bool Muda(const Mudanca& mudanca) {
    if (!estado || std::find(mudanca.de.begin(), mudanca.de.end(), *estado) == mudanca.de.end()) return false;
    if (mudanca.abandonada && !abandonada) return false;
    anterior = estado;
    estado = mudanca.para;
    return true;
  }

  // The late answers come once time has passed.
  void PassaTempo() {
    abandonada = true;
    if (autorizacaoPedida) arquivoAutorizacao = autorizacao != Resposta::Nenhuma;
    if (respostaPendente) Responde();
  }

  void Responde() {
    respostaPendente = false;
    const bool aceito = cancelamento != Resposta::Recusa && Aprova() && !aceitoNoPrograma;
    aceitoNoPrograma = aceitoNoPrograma || aceito;
    arquivoCancelamento = aceito;
  }

  void PedeCancelamento() {
    if (aguardado) Viola("a second cancel asked while one is awaited");
    aguardado = true;
    ++cancelamentos;
    arquivoCancelamento.reset();
    if (cancelamento == Resposta::Atrasada) respostaPendente = true;
    else if (cancelamento != Resposta::Nenhuma) Responde();
  }

  // The answer of the cancel, when its file is there, recorded as the module records it.
  void RegistraResposta(bool vinculavel) {
    if (!arquivoCancelamento || estado != Estado::Cancelando) return;
    const Autorizacao lida = !arquivoAutorizacao ? Autorizacao::Nenhuma
                             : Aprova()          ? Autorizacao::Aprovada
                                                 : Autorizacao::Negada;
    const Mudanca mudanca =
        RespostaCancelamento(*arquivoCancelamento, {pedido, lida, vinculavel && !abandonada && DaVenda(anterior)});
    if (mudanca.para == Estado::Cancelado) marcado = true;
    if (Muda(mudanca)) aguardado = false;
  }

  bool TomaParaCancelar(Pedinte pedinte) {
    for (const Mudanca& mudanca : TomadasParaCancelar(pedinte))
      if (Muda(mudanca)) return true;
    return false;
  }
};

// One actor: its next step, given the fault of that step; false once it is done.
struct Ator {
  enum Tipo { Venda, Cancelamento, Conciliador } tipo;
  int passo = 0, esperas = 0;
  bool feito = false;

  void Anda(Mundo& w, Falha falha) {
    if (falha == Falha::Morte) {
      feito = true;
      return;
    }
    const bool ocupado = falha == Falha::Ocupado;
    switch (tipo) {
      case Venda: return AndaVenda(w, ocupado);
      case Cancelamento: return AndaCancelamento(w, ocupado);
      case Conciliador: return AndaConciliador(w, ocupado);
    }
  }

  void AndaVenda(Mundo& w, bool ocupado) {
    switch (passo) {
      case 0:  // the attempt and its state, committed before the program starts
        if (ocupado) {
          feito = true;
          return;
        }
        w.linha = true;
        w.estado = Estado::Autorizando;
        w.autorizacaoPedida = true;
        w.arquivoAutorizacao = w.autorizacao == Resposta::Aceita || w.autorizacao == Resposta::Recusa;
        passo = 1;
        return;
      case 1:  // the answer within the sale's wait
        if (!w.arquivoAutorizacao) {
          feito = true;  // no answer: the attempt stays for reconciliation
        } else if (!w.Aprova()) {
          if (!ocupado && w.estado == Estado::Autorizando) w.linha = false, w.estado.reset();
          feito = true;
        } else if (ocupado) {
          passo = 4;  // the failure path cancels the approval
        } else {
          passo = w.Muda(kAprova) ? 3 : 2;
        }
        return;
      case 2:  // waits for the cancel another request asked
        if (!ocupado) {
          w.RegistraResposta(true);
          if (w.Muda(kAprova) || w.estado == Estado::Aprovado) passo = 3;
          else if (w.estado != Estado::Cancelando || ++esperas == 2) feito = true;
        }
        return;
      case 3:  // the order, in the sale's transaction
        if (!ocupado && w.Muda(kVincula)) {
          if (w.aceitoNoPrograma || w.aguardado) w.Viola("an order recorded on a payment whose cancel was asked");
          w.pedido = true;
          feito = true;
        } else {
          passo = 4;
        }
        return;
      case 4:  // the failure path: its own cancel, or the outcome of another's
        if (ocupado || !w.TomaParaCancelar(Pedinte::Venda)) {
          feito = true;
          return;
        }
        w.PedeCancelamento();
        passo = 5;
        return;
      default:
        if (!ocupado) {
          w.RegistraResposta(false);
          if (w.estado == Estado::Cancelado) w.linha = false, w.estado.reset();
        }
        feito = true;
    }
  }

  // Either cancel page: the order's payment once it has one.
  void AndaCancelamento(Mundo& w, bool ocupado) {
    if (passo == 0) {
      if (ocupado || !w.linha || w.marcado || !w.TomaParaCancelar(w.pedido ? Pedinte::PaginaPedido : Pedinte::Pagina)) {
        feito = true;
        return;
      }
      w.PedeCancelamento();
      passo = 1;
      return;
    }
    if (!ocupado) w.RegistraResposta(true);
    feito = true;
  }

  // A card page after the longest wait: answers read first, then the attempt left behind taken and its cancel asked.
  void AndaConciliador(Mundo& w, bool ocupado) {
    if (passo == 0) w.PassaTempo();
    if (ocupado) {
      feito = true;
      return;
    }
    if (passo == 0) {
      w.RegistraResposta(false);
      passo = 1;
      return;
    }
    if (w.estado == Estado::SemRetorno && w.arquivoAutorizacao && w.Aprova()) w.Muda(kAprovacaoTardia);
    if (w.linha && !w.pedido && !w.marcado) {
      if (w.arquivoAutorizacao && !w.Aprova()) w.Muda({{Estado::Autorizando}, Estado::Recusado, true});
      else if (w.TomaParaCancelar(Pedinte::Conciliacao)) w.PedeCancelamento();
    }
    feito = true;
  }
};

// What must hold once every request is done and later card pages have run.
std::string Confere(Mundo w) {
  for (int vez = 0; vez < 3; ++vez) {
    Ator conciliador{Ator::Conciliador};
    while (!conciliador.feito) conciliador.Anda(w, Falha::Nenhuma);
  }
  if (!w.violacao.empty()) return w.violacao;
  if (w.pedido && w.aceitoNoPrograma && w.estado != Estado::Cancelado)
    return "an order's payment cancelled without the record knowing it";
  if (w.aceitoNoPrograma && w.linha && !w.marcado) return "an accepted cancel not recorded";
  if (w.Aprova() && w.autorizacaoPedida && !w.pedido && w.cancelamentos == 0)
    return "an approved payment without order and without a cancel";
  if (w.linha && !w.estado) return "an attempt without its state";
  return "";
}

struct Caminhada {
  long execucoes = 0;
  std::vector<std::string> violacoes;

  void Anda(const Mundo& w, const std::vector<Ator>& atores, bool falhou, const std::string& historia) {
    bool algum = false;
    for (std::size_t i = 0; i < atores.size(); ++i) {
      if (atores[i].feito) continue;
      algum = true;
      for (const Falha falha : {Falha::Nenhuma, Falha::Ocupado, Falha::Morte}) {
        if (falha != Falha::Nenhuma && falhou) continue;
        Mundo proximo = w;
        std::vector<Ator> seguintes = atores;
        seguintes[i].Anda(proximo, falha);
        Anda(proximo, seguintes, falhou || falha != Falha::Nenhuma,
             historia + std::to_string(i) + "ABC"[static_cast<int>(falha)]);
      }
    }
    if (algum) return;
    ++execucoes;
    if (const std::string violacao = Confere(w); !violacao.empty() && violacoes.size() < 5)
      violacoes.push_back(violacao + " after " + historia);
  }
};

TEST(ProtocoloCartao, EveryInterleavingKeepsTheInvariants) {
  constexpr std::array respostas = {Resposta::Aceita, Resposta::Recusa, Resposta::Nenhuma, Resposta::Atrasada};
  const std::vector<std::vector<Ator::Tipo>> elencos = {{Ator::Venda},
                                                        {Ator::Venda, Ator::Cancelamento},
                                                        {Ator::Venda, Ator::Conciliador},
                                                        {Ator::Venda, Ator::Cancelamento, Ator::Conciliador},
                                                        {Ator::Venda, Ator::Cancelamento, Ator::Cancelamento}};
  Caminhada caminhada;
  for (const Resposta autorizacao : respostas)
    for (const Resposta cancelamento : respostas)
      for (const auto& elenco : elencos) {
        Mundo w;
        w.autorizacao = autorizacao;
        w.cancelamento = cancelamento;
        std::vector<Ator> atores;
        for (const Ator::Tipo tipo : elenco) atores.push_back({tipo});
        const std::string caso = "authorisation " + std::to_string(static_cast<int>(autorizacao)) + ", cancel " +
                                 std::to_string(static_cast<int>(cancelamento)) + ": ";
        caminhada.Anda(w, atores, false, caso);
      }
  std::cout << "Card attempt protocol: " << caminhada.execucoes << " interleavings checked\n";
  EXPECT_GT(caminhada.execucoes, 10000);
  EXPECT_TRUE(caminhada.violacoes.empty()) << caminhada.violacoes.front();
}

}  // namespace
