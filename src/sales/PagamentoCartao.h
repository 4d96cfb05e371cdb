// Card payments through the local card program: the card data checks, the authorisation and the cancel with
// their command lines and answer files, the card log and the receipt.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TwMain.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Rede.h"
#include "sales/EstadoCartao.h"

namespace tarvex::cartao {

// The card program: the setting TARVEX_PAGCARTAO, by default PagCartao.exe in the program folder. Card
// payments go through it when that file exists.
std::filesystem::path Programa();
bool ProgramaPresente();
// The pause between two looks at an answer file: TARVEX_PAGCARTAO_INTERVALO milliseconds, one second by default.
std::chrono::milliseconds Intervalo();
std::filesystem::path ArquivoRetorno(std::int64_t id);       // the authorisation's answer
std::filesystem::path ArquivoCancelamento(std::int64_t id);  // the cancel's answer
std::filesystem::path LogCartao();                           // one line per authorisation attempt

// Most pauses of each wait for an answer.
inline constexpr int kEsperasAutorizacao = 28;
inline constexpr int kEsperasCancelamentoVenda = 26;
inline constexpr int kEsperasCancelamentoExclusao = 28;
// The longest a sale keeps its attempt row without an order or an outcome: the program's waits for an
// authorisation and for a cancel, and a minute for the database (the write lock taken back twice).
std::chrono::milliseconds EsperaMaisLonga();
// The longest a late approval is still believed to come after a cancel found nothing to cancel: an attempt
// SemRetorno for longer is no longer watched for one. Every other attempt not settled is reconciled however old.
inline constexpr std::chrono::days kPrazoRespostaTardia{7};

// Seams of this thread for the tests that interleave requests step by step: `passo` is called between the protocol's
// steps, only outside any transaction (after a take's or a record's commit, after the card program is started, at
// each look for an answer); `programa`, when set, is started in place of the card program. Both empty otherwise.
struct GanchosCartao {
  std::function<void(std::string_view passo)> passo;
  std::function<bool(const std::vector<std::string>& argumentos)> programa;
};
GanchosCartao& Ganchos();

// The Luhn check of the number's digits; an empty number passes.
bool ValidaLuhn(std::string_view numero);
// The number's first digit fits the brand `lkCartao` (a TABCART key as posted; anything but a whole number
// of an existing brand fails).
bool ConfereBandeiraCartao(db::Conexao& conexao, std::string_view lkCartao, std::string_view numero);

// The card fields of the payment page.
struct DadosCartao {
  std::string cartao;  // TABCART key, as posted
  std::string numero, validade, codSeg, nomeImp;
};
// The card data checks in their order, each failure replacing the message of the one before: the message of
// the last that failed, empty when all pass. A readable validity is rewritten as "MM/YYYY".
std::string ConfereDadosCartao(db::Conexao& conexao, DadosCartao& dados, Date hoje);

// The lines of the file, each trimmed, once it holds at least `linhasMinimas`: it is looked at, then, while it
// is absent or shorter, the caller sleeps one interval and looks again, at most `esperas` times; after the last
// look it is taken as it is. Nothing when the file never appeared.
std::optional<std::vector<std::string>> AguardaArquivo(const std::filesystem::path& arquivo,
                                                       std::size_t linhasMinimas, int esperas);

struct Cancelamento {
  bool cancelado = false;
  std::string motivo;          // why it was not cancelled, when known
  bool semResposta = false;    // asked, its answer not read yet: the pages say it is awaited, never "not cancelled"
  bool comOutra = false;       // left to the request that has the attempt
  bool naoPedido = false;      // the card program could not be started: nothing was asked
  bool aConferir = false;      // left to an administrator (AConferir); `motivo` is the acquirer's reason, or the
                               // outcome the card pages show when it went there before
};
// Asks the card program to cancel transaction `id` and waits for its answer outside the request's transaction
// (what the request wrote is committed first); an earlier answer of a cancel of it is first moved aside. The
// attempt's state is not looked at: it is the cancel without the program's table.
Cancelamento Cancela(TwMain& m, std::int64_t id, int esperas);

// The program's table of attempts (TabTARVEXCartao: each attempt's state, EstadoCartao.h), created when missing,
// and a bounded share of the attempts other requests left, however old: times from the future are read as now, the
// answers of cancels asked are recorded (an accepted one finishes the deletion of the order that waited for it), a
// cancel unanswered past the longest wait is asked again (after kMaxPedidos, left to a person), an attempt older than
// the longest wait still approved or unanswered gets its cancel asked (its answer read by the requests that come), a
// declined one is marked so. False when that table cannot be had or written: the error file gets one line, and card
// payments go on without it.
bool ConciliaTentativas(TwMain& m);

// A manual cancel of attempt `id` (`doPedido`: an order's payment): the attempt is taken in Cancelando first, so
// that no sale records it and no second cancel is asked while one is awaited, then the cancel asked and its answer
// recorded. Refused without asking anything when another request holds the attempt, or when an order it did not
// read holds the payment (a sale that recorded it meanwhile); a cancel already awaited is said to be. `comEstado`: what
// ConciliaTentativas answered; without the program's table an attempt of no order is taken only once older than
// the longest wait. `apagaPedido`: the order being deleted with its payment, written with the take; its answer is then
// recorded in the request's transaction, for the deletion to follow in it, and when that transaction is lost, the
// next request that reads the accepted answer deletes the order. An accepted cancel is named in ComplementoErro.
Cancelamento CancelaManual(TwMain& m, std::int64_t id, bool doPedido, int esperas, bool comEstado,
                           std::int64_t apagaPedido = 0);

// An awaited cancel handed by the clerk to an administrator: Cancelando to AConferir. False when it is no longer
// awaited.
bool EntregaAConferencia(TwMain& m, std::int64_t id);

// An attempt left to an administrator, as the card pages show it.
struct TentativaAConferir {
  std::int64_t id = 0, pedido = 0;  // pedido 0: no order
  Currency valor;
  std::string data, cartao, desfecho;  // the card as TABCAR1 keeps it (truncated); the outcome quotes the acquirer
  bool cancelado = false;              // the acquirer's later answer accepted the cancel: only that is registered
};
std::vector<TentativaAConferir> TentativasAConferir(db::Conexao& conexao);
// An administrator's settlement of attempt `id`, by a conditional update from AConferir (not made when it is no longer
// there): `cancelado` ("cancelado na administradora") to Cancelado, with the cancel's time and the deletion of an
// order that waited for it; otherwise to its order's payment (the order stays), or NaoCancelado without order.
struct Conferencia {
  bool feita = false;
  bool cancelado = false;          // what was registered: cancelled whenever the acquirer's codes accepted the cancel
  std::int64_t pedidoApagado = 0;  // the order the settlement deleted, 0 for none
};
Conferencia ConfereTentativa(TwMain& m, std::int64_t id, bool cancelado);

// An order's payment whose cancel was not accepted (refused, awaited, not asked), its order deleted by an
// administrator in the request's transaction: the attempt goes to a person with the order number it had, so that no
// charge is left shown as the payment of an order that is gone.
void EntregaSemPedido(db::Conexao& conexao, std::int64_t id, std::int64_t pedido, const Cancelamento& cancelamento);

// The card number as TABCAR1 keeps it: the first six and the last four digits, the middle masked with
// asterisks; a number shorter than 13 digits keeps its last four only.
std::string NumeroTruncado(std::string_view numero);

// What the sale hands over for an authorisation.
struct PedidoCartao {
  DadosCartao cartao;    // as ConfereDadosCartao left it
  std::string parcelas;  // instalments as posted (PagCartPAR)
  Currency valor;        // goods plus freight
  std::int64_t lkConta = 0, lkCliente = 0;
  // Refused while an earlier charge of the customer may stand without order and unsettled: the sale repeated after a
  // failure that left its approved payment for reconciliation would charge the card a second time.
  bool unicaDoCliente = false;
};

// One card payment of a sale: its attempt row in TABCAR1, the program's answer and what follows the recording.
class PagamentoCartao {
 public:
  explicit PagamentoCartao(TwMain& m) : m_(m) {}

  std::function<bool()> TemInternet = &platform::TemInternet;

  // Asks the card program to authorise the payment. The attempt row, Autorizando, is committed before the program
  // starts, with the request's work so far, and the request goes on without a write transaction: the sale starts
  // its own to record itself, inside its failure path. True when approved (RET 1 or 2; the row holds the answer and
  // is Aprovado). A cancel another request asked meanwhile is waited for, at most the sale's cancel wait: accepted,
  // unanswered or left to an administrator, the response says so and false returns. Otherwise the response is
  // the refusal (Recusa) and false returns; the attempt row is gone, but for an attempt the card program did not
  // answer in time, which stays Autorizando for reconciliation to cancel. An answer file that stays short throws
  // once the attempt is settled; when its RET approves, Aprovado() is true first, so that the sale's failure path
  // cancels it.
  bool Autoriza(const PedidoCartao& pedido);

  bool Aprovado() const { return aprovado_; }
  std::int64_t Id() const { return id_; }
  const std::vector<std::string>& Linhas() const { return linhas_; }  // the answer, each line trimmed
  std::string Linha(std::size_t numero) const;                       // line 1..7, "" when missing
  const std::string& Recusa() const { return recusa_; }

  // The sale's recording, in its transaction: the attempt moves from Aprovado to Vinculado and its row gets the
  // order; an attempt that a manual cancel or another request took meanwhile fails the sale.
  void VinculaPedido(std::int64_t pedido);
  // After the sale's commit: the card log line gets " | LkEst3a: " + order, and the answer file the line
  // "LkEst3a: " + order (the file written anew). A file that cannot be written is reported.
  void AnotaPedido(std::int64_t pedido);
  // After the sale's commit: the program's receipt copied into temp\<session token> of the program folder as
  // "Comprovante de pagamento.txt"; its path, or nothing when there is no receipt.
  std::optional<std::filesystem::path> CopiaComprovante();
  // The sale's failure path for an approved payment: what the sale wrote is rolled back (the wait must not
  // commit it), the attempt taken in Cancelando, then the payment is cancelled. The attempt row goes when the
  // cancel was accepted and stays with its answer and the cancel's outcome otherwise (AConferir, with an
  // administrator, or Cancelando while the answer is awaited), so that the card pages show it. A cancel another request
  // asked is waited for instead of asking a second.
  Cancelamento CancelaAposFalha();

 private:
  // The refusal of the checks that come before the attempt, when one fails.
  std::optional<std::string> ConfereRegras(const PedidoCartao& pedido);
  void InsereTentativa(const PedidoCartao& pedido);
  std::string RecusaNaoAutorizado(bool respondeu);
  void RegistraNoLog(const std::string& valor);
  void EstendeLog(const std::string& extensao);
  void ApagaTentativa(Estado de);
  void GravaResposta();
  std::string RecusaTomada(Estado estado) const;
  bool Recusada(std::string texto);
  void InsereEstado();

  TwMain& m_;
  std::int64_t id_ = 0;
  long long parcelas_ = 1;
  std::vector<std::string> linhas_;
  std::string bandeira_, recusa_;
  bool aprovado_ = false;
  bool comEstado_ = false;  // the attempt has its row in the program's table
};

}  // namespace tarvex::cartao
