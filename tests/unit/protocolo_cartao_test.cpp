// The card attempt's moves walked through every interleaving of a sale, manual cancels of a payment without order
// and a reconciler, with a simulated card program, acquirer and clock: each outside answer, and a database error or
// a kill (a busy database ends the request as a kill does) at any one step. A page's read and its take are separate
// steps, and so are a take and the call of the card program it was written ahead for; a request may die between
// them, but no live request waits there longer than the longest wait. One checker of what must hold after each run.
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

// The authorisation: approved at once, declined, never answered, or approved late (after the longest wait).
enum class Autoriza { Aceita, Recusa, Nenhuma, Atrasada };
// The cancel: answered at once, refused, never answered, answered late, accepted with its answer lost, or refused
// the first time only.
enum class Cancela { Aceita, Recusa, Nenhuma, Atrasada, Perdida, RecusaPrimeira };
enum class Falha { Nenhuma, Erro, Morte };

// The database, the card program, the acquirer and the clock.
struct Mundo {
  Autoriza autorizacao = Autoriza::Aceita;
  Cancela cancelamento = Cancela::Aceita;
  int relogio = 0;  // each pass of time is longer than the longest wait
  // TABCAR1 and TabTARVEXCartao
  bool linha = false, pedido = false, marcado = false;
  std::optional<Estado> estado, anterior;
  int desde = 0;  // when the attempt entered its state
  // the acquirer and the card program's files
  bool autorizacaoPedida = false, aprovadaNaAdministradora = false, arquivoAutorizacao = false;
  bool canceladaNaAdministradora = false, recusou = false;
  bool respostaPendente = false;                        // a late cancel answer still to come
  std::optional<RespostaCancelamento> arquivoCancelamento;  // the answer file of a cancel, maybe an earlier one
  int cancelamentos = 0;
  std::string violacao;

  void Viola(const std::string& texto) {
    if (violacao.empty()) violacao = texto;
  }
  bool Abandonada() const { return relogio > 0; }

  bool Muda(const Mudanca& mudanca) {
    if (!estado || std::find(mudanca.de.begin(), mudanca.de.end(), *estado) == mudanca.de.end()) return false;
    if (mudanca.abandonada && !Abandonada()) return false;
    if (mudanca.semPedido && pedido) return false;
    if (mudanca.semResposta && desde >= relogio) return false;
    if (*estado != mudanca.para) anterior = estado;
    estado = mudanca.para;
    desde = relogio;
    return true;
  }

  void AnswerAutorizacao() {
    arquivoAutorizacao = true;
    aprovadaNaAdministradora = autorizacao == Autoriza::Aceita || autorizacao == Autoriza::Atrasada;
  }
  // Time passes: the late authorisation answers once, then the late cancel answers.
  void PassaTempo() {
    ++relogio;
    if (autorizacaoPedida && autorizacao == Autoriza::Atrasada && relogio >= 2) AnswerAutorizacao();
    if (respostaPendente) Responde();
  }

  // As an acquirer answers: nothing approved is "not found" and a cancelled payment "already cancelled", both refusals
  // by their codes.
  void Responde() {
    respostaPendente = false;
    RespostaCancelamento resposta = RespostaCancelamento::Aceito;
    if (!aprovadaNaAdministradora || canceladaNaAdministradora) {
      resposta = RespostaCancelamento::Recusado;
    } else if (!canceladaNaAdministradora &&
               (cancelamento == Cancela::Recusa || (cancelamento == Cancela::RecusaPrimeira && !recusou))) {
      resposta = RespostaCancelamento::Recusado;
      recusou = true;
    } else if (!canceladaNaAdministradora) {
      canceladaNaAdministradora = true;
      if (cancelamento == Cancela::Perdida) return;  // the card program died before writing its answer
    }
    arquivoCancelamento = resposta;
  }

  // The card program started for a cancel (each actor asks only after its own take).
  void PedeCancelamento() {
    ++cancelamentos;
    if (cancelamento == Cancela::Atrasada) respostaPendente = true;
    else if (cancelamento != Cancela::Nenhuma) Responde();
  }

  // The answer of the cancel, when its file is there, recorded as the module records it.
  void RegistraResposta() {
    if (!arquivoCancelamento || estado != Estado::Cancelando) return;
    const Mudanca mudanca = MudancaDaResposta(*arquivoCancelamento);
    if (mudanca.para == Estado::Cancelado) marcado = true;
    Muda(mudanca);
  }

  // The take, and in its step the earlier answer moved aside. Only a cancel asked again may follow an accepted one.
  bool Toma(const Mudanca& mudanca) {
    if (!Muda(mudanca)) return false;
    if (canceladaNaAdministradora && &mudanca != &kRepedeCancelamento) Viola("a cancel asked after one was accepted");
    arquivoCancelamento.reset();
    return true;
  }
  bool TomaParaCancelar(Pedinte pedinte) {
    for (const Mudanca& mudanca : TomadasParaCancelar(pedinte))
      if (Toma(mudanca)) return true;
    return false;
  }
};

// One actor: its next step, given the fault of that step; done once it ends.
struct Ator {
  enum Tipo { Venda, Cancelamento, Conciliador } tipo;
  int passo = 0, esperas = 0;
  bool feito = false;
  bool aPedir = false;  // its take made, its call not yet

  // Time passes (a card page after the longest wait) only while no live request is between a take and its call.
  bool PodeAndar(const std::vector<Ator>& atores) const {
    if (tipo != Conciliador || passo != 0) return true;
    return std::none_of(atores.begin(), atores.end(), [](const Ator& a) { return a.aPedir && !a.feito; });
  }

  void Anda(Mundo& w, Falha falha) {
    if (falha == Falha::Morte) {
      feito = true;
      return;
    }
    const bool erro = falha == Falha::Erro;
    switch (tipo) {
      case Venda: return AndaVenda(w, erro);
      case Cancelamento: return AndaCancelamento(w, erro);
      case Conciliador: return AndaConciliador(w, erro);
    }
  }

  // A step whose write the database refused ends the request, but where the code says otherwise.
  void Fim() { feito = true; }
  void Pede(Mundo& w) {
    w.PedeCancelamento();
    aPedir = false;
  }

  void AndaVenda(Mundo& w, bool erro) {
    switch (passo) {
      case 0:  // the attempt and its state, committed before the program starts
        if (erro) return Fim();
        w.linha = true;
        w.estado = Estado::Autorizando;
        w.desde = w.relogio;
        w.autorizacaoPedida = true;
        if (w.autorizacao == Autoriza::Aceita || w.autorizacao == Autoriza::Recusa) w.AnswerAutorizacao();
        passo = 1;
        return;
      case 1:  // the answer within the sale's wait
        if (!w.arquivoAutorizacao) return Fim();  // no answer: the attempt stays for reconciliation
        if (!w.aprovadaNaAdministradora) {
          if (!erro && w.estado == Estado::Autorizando) w.linha = false, w.estado.reset();
          return Fim();
        }
        // A refused record of the approval takes the failure path.
        passo = erro ? 4 : w.Muda(kAprova) ? 3 : 2;
        return;
      case 2:  // waits for the cancel another request asked
        if (erro) return Fim();
        w.RegistraResposta();
        if (w.Muda(kAprova) || w.estado == Estado::Aprovado) passo = 3;
        else if (w.estado != Estado::Cancelando || ++esperas == 2) Fim();
        return;
      case 3:  // the order, in the sale's transaction
        if (!erro && w.Muda(kVincula)) {
          w.pedido = true;
          return Fim();
        }
        passo = 4;
        return;
      case 4:  // the failure path takes its payment
        if (erro || !w.TomaParaCancelar(Pedinte::Venda)) return Fim();
        aPedir = true;
        passo = 5;
        return;
      case 5:  // and asks its cancel
        Pede(w);
        passo = 6;
        return;
      default:
        if (!erro) {
          w.RegistraResposta();
          if (w.estado == Estado::Cancelado) w.linha = false, w.estado.reset();
        }
        Fim();
    }
  }

  // Either cancel page of a payment it reads without order: its read, its take, its call and its record.
  void AndaCancelamento(Mundo& w, bool erro) {
    switch (passo) {
      case 0:
        if (!w.linha || w.pedido || w.marcado) return Fim();
        passo = 1;
        return;
      case 1:
        if (erro || !w.TomaParaCancelar(Pedinte::Pagina)) return Fim();
        aPedir = true;
        passo = 2;
        return;
      case 2:
        Pede(w);
        passo = 3;
        return;
      default:
        if (!erro) w.RegistraResposta();
        Fim();
    }
  }

  // A card page after the longest wait: answers read, a cancel unanswered past its wait asked again, a late approval
  // read, then the attempt left behind taken and its cancel asked.
  void AndaConciliador(Mundo& w, bool erro) {
    switch (passo) {
      case 0:
        w.PassaTempo();
        if (erro) return Fim();
        w.RegistraResposta();
        aPedir = !w.arquivoCancelamento && w.Toma(kRepedeCancelamento);
        passo = aPedir ? 1 : 2;
        return;
      case 1:  // the cancel asked again
        Pede(w);
        passo = 2;
        return;
      case 3:  // the cancel of the attempt taken
        Pede(w);
        return Fim();
      default:
        if (erro) return Fim();
        if (w.estado == Estado::SemRetorno && w.arquivoAutorizacao && w.aprovadaNaAdministradora)
          w.Muda(kAprovacaoTardia);
        if (!w.linha || w.pedido || w.marcado) return Fim();
        if (w.arquivoAutorizacao && !w.aprovadaNaAdministradora) {
          w.Muda({.de = {Estado::Autorizando}, .para = Estado::Recusado, .abandonada = true});
          return Fim();
        }
        if (!w.TomaParaCancelar(Pedinte::Conciliacao)) return Fim();
        aPedir = true;
        passo = 3;
    }
  }
};

// What must hold once every request is done and later card pages have run.
std::string Confere(Mundo w) {
  for (int vez = 0; vez < 5; ++vez) {
    Ator conciliador{Ator::Conciliador};
    while (!conciliador.feito) conciliador.Anda(w, Falha::Nenhuma);
  }
  if (!w.violacao.empty()) return w.violacao;
  if (w.pedido && w.canceladaNaAdministradora) return "a live order on a cancelled payment";
  if (w.marcado && !w.canceladaNaAdministradora) return "a payment recorded cancelled that the acquirer did not cancel";
  if (w.canceladaNaAdministradora && w.linha && !w.marcado && w.estado != Estado::AConferir)
    return "an accepted cancel neither recorded nor with a person";
  if (w.aprovadaNaAdministradora && !w.pedido && !w.canceladaNaAdministradora &&
      w.estado != Estado::AConferir &&
      !(w.cancelamento == Cancela::Nenhuma && w.estado == Estado::Cancelando))
    return "an approved payment without order left charged";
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
      if (!atores[i].PodeAndar(atores)) continue;
      for (const Falha falha : {Falha::Nenhuma, Falha::Erro, Falha::Morte}) {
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
  constexpr std::array autorizacoes = {Autoriza::Aceita, Autoriza::Recusa, Autoriza::Nenhuma, Autoriza::Atrasada};
  constexpr std::array cancelamentos = {Cancela::Aceita,   Cancela::Recusa,  Cancela::Nenhuma,
                                        Cancela::Atrasada, Cancela::Perdida, Cancela::RecusaPrimeira};
  const std::vector<std::vector<Ator::Tipo>> elencos = {{Ator::Venda},
                                                        {Ator::Venda, Ator::Cancelamento},
                                                        {Ator::Venda, Ator::Conciliador},
                                                        {Ator::Venda, Ator::Cancelamento, Ator::Conciliador},
                                                        {Ator::Venda, Ator::Cancelamento, Ator::Cancelamento}};
  Caminhada caminhada;
  for (const Autoriza autorizacao : autorizacoes)
    for (const Cancela cancelamento : cancelamentos)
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
  EXPECT_GT(caminhada.execucoes, 100000);
  EXPECT_TRUE(caminhada.violacoes.empty()) << caminhada.violacoes.front();
}

}  // namespace
