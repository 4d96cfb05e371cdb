// The card module's own code run by concurrent requests whose steps a scheduler interleaves: two reconcilers, the
// cancel of an order's payment, the order's deletion and a manual cancel of a payment without order, each on a thread
// of its own that stops at every step of the protocol (the hook of PagamentoCartao.h: after a take's or a record's
// commit, after the card program is started, at each look for an answer) and goes on only when the scheduler says.
// Between steps the acquirer answers a cancel asked, the clock moves a day, or a request dies. The acquirers refuse a
// second cancel in their own words or answer "não encontrada" for what they approved. After each run the clock
// moves and reconciliation runs until nothing is left to answer; then what the database says is checked against
// what the acquirer did.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/TwMain.h"
#include "pages/Criptografa.h"
#include "sales/PagamentoCartao.h"
#include "support/Instalacao.h"

using namespace tarvex;
using test::InstalacaoTeste;

namespace {

constexpr std::int64_t kDoPedido = 1, kSemPedido = 2;

// ADMIN (level 3) and order 100 with an item; the order's card payment 1 and an approved payment 2 whose sale died,
// both begun yesterday.
constexpr const char* kCadastro =
    "insert into TABUSER(Controle,Nome,Senha,Nivel,MnListVend) values(1,'ADMIN','123456',3,1);"
    "insert into TABCART(Controle,Cartao) values(1,'VISA');"
    "insert into TABEST1(Controle,Produto,Quantidade) values(1,'Parafuso',10);"
    "insert into TABEST3A(Controle,Pedido,LkCliente) values(100,100,7);"
    "insert into TABEST3B(LkEst3a,LkProduto,Quantidade) values(100,1,3);"
    "insert into TABCAR1(Controle,Data,Hora,Valor,NumCard,TID,LkEst3a) values"
    "(1,date('now','localtime','-1 day'),'10:00:00',30,'411111******1111','T1',100),"
    "(2,date('now','localtime','-1 day'),'10:00:00',40,'411111******1111','T2',null);";

// How the acquirer answers cancels.
enum class Administradora {
  Aceita,                // every cancel of an approved payment accepted, a second one refused "já cancelada"
  RecusaPrimeira,        // the first cancel of each payment refused (already settled), the next accepted
  PerdeJaCancelada,      // the first accepted cancel's answer lost; a second refused "TRANSACAO CANCELADA ANTERIORMENTE"
  PerdeOutrasPalavras,   // the first accepted cancel's answer lost; a second refused in words that do not say why
  NaoEncontrada,         // "não encontrada" for the payments it approved
};

// A request stopped at a step that the scheduler will never resume: it unwinds as a killed process ends, running
// nothing of its own (no handler of the program catches it).
struct Morte {};

// The acquirer and the card program's answer files.
class Mundo {
 public:
  Mundo(Administradora tipo, std::filesystem::path retorno) : tipo_(tipo), retorno_(std::move(retorno)) {}

  // A cancel asked of the card program; `daExclusao`: written ahead for the order's deletion.
  void Pede(std::int64_t id, bool daExclusao) {
    pendentes_.push_back({id, daExclusao});
    ++chamadas[id];
  }
  bool Pendente() const { return !pendentes_.empty(); }
  // The oldest cancel asked is answered.
  void Responde() {
    const Chamada chamada = pendentes_.front();
    pendentes_.pop_front();
    const std::string id = std::to_string(chamada.id);
    if (tipo_ == Administradora::NaoEncontrada) return Escreve(id, "0", "0", "Transação " + id + " não encontrada");
    if (tipo_ == Administradora::RecusaPrimeira && recusadas_.insert(chamada.id).second)
      return Escreve(id, "0", "0", "Cancelamento recusado: transação já liquidada");
    if (cancelada.contains(chamada.id)) {
      if (tipo_ == Administradora::PerdeOutrasPalavras)
        return Escreve(id, "0", "0", "Operação não permitida para esta transação");
      return Escreve(id, "0", "0",
                     tipo_ == Administradora::PerdeJaCancelada ? "TRANSACAO CANCELADA ANTERIORMENTE"
                                                               : "Cancelamento recusado: transação já cancelada");
    }
    cancelada.insert(chamada.id);
    if (chamada.id == kDoPedido) canceladaPelaExclusao = chamada.daExclusao;
    if (tipo_ != Administradora::Aceita && !perdeu_) {
      perdeu_ = true;
      return;
    }
    Escreve(id, "10", "9", "Cancelamento efetuado");
  }

  std::set<std::int64_t> cancelada;
  std::map<std::int64_t, int> chamadas;
  bool canceladaPelaExclusao = false;  // the cancel of the order's payment was asked for the order's deletion

 private:
  struct Chamada {
    std::int64_t id;
    bool daExclusao;
  };
  void Escreve(const std::string& id, const std::string& codigo, const std::string& codigo2,
               const std::string& motivo) {
    const std::filesystem::path arquivo = retorno_ / (id + "-Canc.ret"), temporario = retorno_ / (id + ".tmp");
    test::WriteFile(temporario, codigo + "\r\n" + codigo2 + "\r\n\r\n\r\n\r\n" + motivo + "\r\n");
    std::filesystem::rename(temporario, arquivo);
  }

  Administradora tipo_;
  std::filesystem::path retorno_;
  std::deque<Chamada> pendentes_;
  bool perdeu_ = false;
  std::set<std::int64_t> recusadas_;
};

// One request of each actor on a thread of its own; one runs at a time, from one step to its next.
class Escala {
 public:
  using Ator = std::function<void()>;

  // The actor's side of a step: the turn goes back to the scheduler, and the actor waits for its next one.
  void Passo(std::size_t ator) {
    std::unique_lock trava(mutex_);
    vez_ = kEscalonador;
    mudou_.notify_all();
    mudou_.wait(trava, [&] { return vez_ == ator; });
    if (mortos_.contains(ator)) throw Morte{};
  }

  // Runs the actors, choosing at each step one of them (its index), the acquirer's answer (-1) or the clock's day
  // (-2): first as `roteiro` says, then at random; the choices made.
  std::vector<int> Roda(const std::vector<Ator>& atores, Mundo& mundo, const std::function<void()>& passaDia,
                        std::mt19937& sorte, std::vector<int> roteiro = {}) {
    std::vector<int> escolhas;
    std::vector<std::jthread> threads;
    acabou_.assign(atores.size(), false);
    for (std::size_t i = 0; i < atores.size(); ++i)
      threads.emplace_back([this, i, &atores, &mundo] { Executa(i, atores[i], mundo); });
    bool diaPassou = false, morreu = false;
    for (;;) {
      std::vector<int> opcoes;
      for (std::size_t i = 0; i < atores.size(); ++i)
        if (!acabou_[i]) opcoes.push_back(static_cast<int>(i));
      if (opcoes.empty()) break;
      if (mundo.Pendente()) opcoes.push_back(kAdministradora);
      if (!diaPassou) opcoes.push_back(kDia);
      const bool roteirizada = escolhas.size() < roteiro.size();
      const int escolha = roteirizada
                              ? roteiro[escolhas.size()]
                              : opcoes[std::uniform_int_distribution<std::size_t>(0, opcoes.size() - 1)(sorte)];
      if (std::find(opcoes.begin(), opcoes.end(), escolha) == opcoes.end()) {
        ADD_FAILURE() << "step " << escolhas.size() << " of the script cannot be taken";
        roteiro = {};
        continue;
      }
      // One request in twelve runs is killed at the step it stopped at.
      const bool mata =
          !roteirizada && escolha >= 0 && !morreu && std::uniform_int_distribution<int>(0, 11)(sorte) == 0;
      escolhas.push_back(mata ? 100 + escolha : escolha);
      if (escolha == kAdministradora) {
        mundo.Responde();
      } else if (escolha == kDia) {
        diaPassou = true;
        passaDia();
      } else {
        if (mata) {
          morreu = true;
          std::lock_guard trava(mutex_);
          mortos_.insert(static_cast<std::size_t>(escolha));
        }
        Vez(static_cast<std::size_t>(escolha));
      }
    }
    return escolhas;
  }

 private:
  static constexpr std::size_t kEscalonador = static_cast<std::size_t>(-1);
  static constexpr int kAdministradora = -1, kDia = -2;

  void Executa(std::size_t ator, const Ator& corpo, Mundo& mundo) {
    {
      std::unique_lock trava(mutex_);
      mudou_.wait(trava, [&] { return vez_ == ator; });
    }
    cartao::Ganchos().passo = [this, ator](std::string_view nome) {
      diario += std::to_string(ator) + ":" + std::string(nome) + " ";
      Passo(ator);
    };
    cartao::Ganchos().programa = [this, ator, &mundo](const std::vector<std::string>& argumentos) {
      if (mortos_.contains(ator)) throw Morte{};
      const std::int64_t id = std::stoll(argumentos.at(1));
      mundo.Pede(id, daExclusao_(id));
      diario += std::to_string(ator) + ":CANC" + std::to_string(id) + " ";
      return true;
    };
    try {
      corpo();
    } catch (const Morte&) {
    } catch (const std::exception& erro) {
      ADD_FAILURE() << "actor " << ator << ": " << erro.what();
    }
    cartao::Ganchos() = {};
    std::lock_guard trava(mutex_);
    acabou_[ator] = true;
    vez_ = kEscalonador;
    mudou_.notify_all();
  }
  // The actor runs until its next step or its end.
  void Vez(std::size_t ator) {
    std::unique_lock trava(mutex_);
    vez_ = ator;
    mudou_.notify_all();
    mudou_.wait(trava, [&] { return vez_ == kEscalonador; });
  }

 public:
  std::function<bool(std::int64_t)> daExclusao_;
  std::string diario;

 private:
  std::mutex mutex_;
  std::condition_variable mudou_;
  std::size_t vez_ = kEscalonador;
  std::vector<bool> acabou_;
  std::set<std::size_t> mortos_;
};

class IntercalacaoCartaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ExecutaSql(inst.Banco(), kCadastro);
    admin = inst.Entra("ADMIN", "123456");
    // The program's table, made by a card page, with the states the sales left.
    inst.Executa("/CVCartao", {{"VALIDADOR", admin}});
    test::ExecutaSql(inst.Banco(), "delete from TabTARVEXCartao;"
                                   "insert into TabTARVEXCartao(LkCar1,Estado,Desde,Pedidos) values"
                                   "(1,'Vinculado',datetime('now','localtime','-1 day'),0),"
                                   "(2,'Aprovado',datetime('now','localtime','-1 day'),0);"
                                   "pragma wal_checkpoint(truncate)");
    std::filesystem::copy_file(inst.Banco(), inicial, std::filesystem::copy_options::overwrite_existing);
  }

  std::filesystem::path Retorno() const { return inst.Programa() / "PagCartao" / "Retorno"; }
  std::string Valor(const std::string& sql) const { return test::ConsultaValor(inst.Banco(), sql); }
  std::string Estado(std::int64_t id) const {
    return Valor("select Estado from TabTARVEXCartao where LkCar1=" + std::to_string(id));
  }

  // The database and the answer files as the run starts: both payments approved.
  void Restaura() {
    for (const char* resto : {"-wal", "-shm"}) std::filesystem::remove(inst.Banco().string() + resto);
    std::filesystem::copy_file(inicial, inst.Banco(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(inst.Programa() / "PagCartao");
    std::filesystem::create_directories(Retorno());
    for (const char* id : {"1", "2"})
      test::WriteFile(Retorno() / (std::string(id) + ".ret"),
                      std::string("1\r\n\r\n000001\r\nA00001\r\nT") + id + "\r\nTransação autorizada\r\n\r\n");
  }
  void PassaDia() const {
    test::ExecutaSql(inst.Banco(), "update TABCAR1 set Data=date(Data,'-1 day');"
                                   "update TabTARVEXCartao set Desde=datetime(Desde,'-1 day')");
  }

  // A reconciler as the card pages run it, without the page.
  void Concilia() const {
    const web::Request requisicao = InstalacaoTeste::Requisicao("/CVCartao");
    TwMain m(requisicao, Instalacao{"/usr/lib/cgi-bin/tarvex"});
    m.WebModuleBeforeDispatch();
    m.TransacaoRequisicao.Commit();
    cartao::ConciliaTentativas(m);
  }
  void Pagina(const std::string& caminho, InstalacaoTeste::Campos campos) const {
    campos.insert(campos.begin(), {"VALIDADOR", admin});
    inst.Executa(caminho, campos);
  }

  // After the run: the clock moves past the longest wait, the acquirer answers what was asked, and reconciliation
  // runs, until nothing is asked any more.
  void Assenta(Mundo& mundo) {
    cartao::Ganchos().programa = [&](const std::vector<std::string>& argumentos) {
      const std::int64_t id = std::stoll(argumentos.at(1));
      mundo.Pede(id, DaExclusao(id));
      return true;
    };
    for (int rodada = 0; rodada < cartao::kMaxPedidos + 3; ++rodada) {
      while (mundo.Pendente()) mundo.Responde();
      PassaDia();
      Concilia();
    }
    while (mundo.Pendente()) mundo.Responde();
    Concilia();
    cartao::Ganchos() = {};
  }
  bool DaExclusao(std::int64_t id) const {
    return Valor("select coalesce(ApagaPedido,0) from TabTARVEXCartao where LkCar1=" + std::to_string(id)) != "0";
  }

  // What must hold once everything was answered, exactly: recorded cancelled only what the acquirer cancelled; a
  // payment shown as the order's only while its order stands and the acquirer accepted no cancel of it; everything
  // else (a refusal in any words, "não encontrada", an accepted answer lost) with a person; the order whose
  // deletion's cancel was accepted gone; every cancel asked a bounded number of times.
  std::string Violacao(const Mundo& mundo) const {
    const bool pedido = Valor("select count(*) from TABEST3A where Controle=100") == "1";
    for (const std::int64_t id : {kDoPedido, kSemPedido}) {
      const std::string estado = Estado(id), k = std::to_string(id);
      const bool cancelada = mundo.cancelada.contains(id);
      if (estado == "Cancelado" && !cancelada) return k + " Cancelado, not cancelled at the acquirer";
      if (cancelada && estado != "Cancelado" && estado != "AConferir")
        return k + " cancelled at the acquirer but " + estado;
      const bool doPedido = id == kDoPedido && pedido && estado == "Vinculado";
      if (!cancelada && estado != "AConferir" && !doPedido)
        return k + " not cancelled at the acquirer, left " + estado + (pedido ? "" : " without its order");
      if (mundo.chamadas.contains(id) && mundo.chamadas.at(id) > cartao::kMaxPedidos + 2)
        return k + " asked " + std::to_string(mundo.chamadas.at(id)) + " times";
    }
    if (pedido && mundo.canceladaPelaExclusao && Estado(kDoPedido) == "Cancelado")
      return "order 100 stands, its payment cancelled for its deletion";
    if (pedido && Valor("select count(*) from TABEST3B where LkEst3a=100") != "1") return "order 100 without its item";
    return "";
  }

  // The stand-in card program, its answers looked for without a pause, while an object of it is alive.
  struct StandIn {
    test::VariavelAmbiente programa{"TARVEX_PAGCARTAO", TARVEX_SOURCE_DIR "/tools/pagcartao.py"};
    test::VariavelAmbiente intervalo{"TARVEX_PAGCARTAO_INTERVALO", "0"};
  };
  // The deletion of order 100 with its card payment, as the order page posts it.
  static InstalacaoTeste::Campos ApagaPedido() {
    return {{"TABELA", pages::Criptografa("TABEST3A", true)},
            {"CONTROLE", pages::Criptografa("100", true)},
            {"CANCELARPAGCART", "1"}};
  }

  InstalacaoTeste inst;
  std::filesystem::path inicial = inst.Raiz() / "inicial.db";
  std::string admin;
};

TEST_F(IntercalacaoCartaoTest, EveryInterleavingEndsAsTheAcquirerDid) {
  const StandIn standIn;
  const InstalacaoTeste::Campos apaga = ApagaPedido();
  const std::vector<Escala::Ator> atores = {
      [&] { Concilia(); },
      [&] { Concilia(); },
      [&] { Pagina("/CancelarPagCart", {{"LKCAR1", "1"}, {"CONFIRMADO", "1"}}); },
      [&] { Pagina("/ApagarRegistro", apaga); },
      [&] { Pagina("/CancelaPagCartao", {{"ORDERID", "2"}}); },
  };
  // The cancel of the order's payment and the deletion each with the reconcilers and the payment of no order's cancel,
  // then all of them.
  const std::vector<std::vector<std::size_t>> elencos = {{0, 1, 3, 4}, {0, 1, 2, 4}, {0, 1, 2, 3, 4}};
  std::set<std::vector<int>> vistas;
  int execucoes = 0;
  std::mt19937 sorte(49);
  for (const Administradora tipo : {Administradora::Aceita, Administradora::RecusaPrimeira, Administradora::PerdeJaCancelada,
                                    Administradora::PerdeOutrasPalavras, Administradora::NaoEncontrada}) {
    for (const std::vector<std::size_t>& elenco : elencos) {
      for (int vez = 0; vez < 14; ++vez) {
        Restaura();
        Mundo mundo(tipo, Retorno());
        Escala escala;
        escala.daExclusao_ = [&](std::int64_t id) { return DaExclusao(id); };
        std::vector<Escala::Ator> escolhidos;
        for (const std::size_t ator : elenco) escolhidos.push_back(atores[ator]);
        std::vector<int> escolhas = escala.Roda(escolhidos, mundo, [&] { PassaDia(); }, sorte);
        Assenta(mundo);
        ++execucoes;
        escolhas.insert(escolhas.begin(), {static_cast<int>(tipo), static_cast<int>(elenco.size())});
        vistas.insert(escolhas);
        const std::string violacao = Violacao(mundo);
        std::string arquivos;
        for (const auto& entrada : std::filesystem::directory_iterator(Retorno()))
          arquivos += entrada.path().filename().string() + " ";
        std::string passos;
        for (const int e : escolhas) passos += std::to_string(e) + " ";
        ASSERT_EQ(violacao, "") << "acquirer " << static_cast<int>(tipo) << ", actors " << elenco.size()
                                << ", run " << vez << "\nsteps " << passos << "\n" << escala.diario << "\nfiles " << arquivos << "\nstates "
                                << Valor("select group_concat(LkCar1||':'||Estado||':'||coalesce(Anterior,'')||':'||"
                                         "coalesce(Pedidos,'')||':'||coalesce(ApagaPedido,'')||':'||"
                                         "coalesce(Desfecho,''),' | ') from TabTARVEXCartao")
                                << "\ncard rows "
                                << Valor("select group_concat(Controle||':'||coalesce(LkEst3a,'')||':'||"
                                         "coalesce(Cancelado,''),' | ') from TABCAR1")
                                << "\nerrors " << test::ReadFile(inst.Programa() / "erros_tarvex.txt");
      }
    }
  }
  std::cout << "Card attempt interleavings: " << vistas.size() << " distinct of " << execucoes << " runs checked\n";
}

// A stale answer: the cancel page of the order's payment reads the acquirer's refusal of its cancel and stops; a
// reconciler records that refusal; the order's deletion takes the payment for a new cancel; the page then records
// what it read. It must not land on the new cancel, which the acquirer accepts.
TEST_F(IntercalacaoCartaoTest, AnAnswerIsRecordedOnlyOverTheCancelItAnswers) {
  const StandIn standIn;
  const InstalacaoTeste::Campos apaga = ApagaPedido();
  const std::vector<Escala::Ator> atores = {
      [&] { Pagina("/CancelarPagCart", {{"LKCAR1", "1"}, {"CONFIRMADO", "1"}}); },
      [&] { Concilia(); },
      [&] { Pagina("/ApagarRegistro", apaga); },
  };
  // page: read, take, call; the refusal; page: look, read; reconciler; deletion: read, take; page: record.
  const std::vector<int> roteiro = {0, 0, 0, -1, 0, 0, 1, 2, 2, 0};
  std::mt19937 sorte(50);
  for (int vez = 0; vez < 10; ++vez) {
    Restaura();
    // The payment without order was cancelled before: nothing for the requests to do with it.
    test::ExecutaSql(inst.Banco(), "update TabTARVEXCartao set Estado='Cancelado' where LkCar1=2");
    Mundo mundo(Administradora::RecusaPrimeira, Retorno());
    mundo.cancelada.insert(kSemPedido);
    Escala escala;
    escala.daExclusao_ = [&](std::int64_t id) { return DaExclusao(id); };
    escala.Roda(atores, mundo, [&] { PassaDia(); }, sorte, roteiro);
    Assenta(mundo);
    ASSERT_EQ(Violacao(mundo), "") << "run " << vez << "\n" << escala.diario;
  }
}

}  // namespace
