// What the card module's files share: the answer files, the attempt's state table and its moves, the texts.
#pragma once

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

namespace tarvex::cartao::interno {

constexpr std::string_view kPagamento = "pagamento no cartão de crédito";

constexpr std::string_view kSemRetorno =
    "Não houve retorno da admnistradora do cartão de crédito, verifique no portal da Cielo se o pagamento foi "
    "autorizado antes de tentar novamente, para evitar duplicidade";

constexpr std::array<std::string_view, 9> kBandeirasAceitas = {"VISA", "MASTER", "AMEX", "ELO",      "AURA",
                                                                 "JCB",  "DINERS", "DISCOVER", "HIPERCARD"};

std::filesystem::path PastaRetorno();

// The card program's answer folder read once, as reconciliation looks at it: the names of its files. A file is then
// looked for in this listing, not on the file system, so that a card page's cost does not grow with old attempts.
class PastaRespostas {
 public:
  PastaRespostas() {
    std::error_code erro;
    for (std::filesystem::directory_iterator i(PastaRetorno(), erro), fim; !erro && i != fim; i.increment(erro))
      nomes_.insert(i->path().filename().string());
  }
  bool Tem(const std::filesystem::path& arquivo) const { return nomes_.contains(arquivo.filename().string()); }

 private:
  std::unordered_set<std::string> nomes_;
};

// The brand row of a posted key: its upper-cased name and the most instalments; nothing for a key that is
// not a whole number or names no brand.
struct Bandeira {
  std::string nome;
  long long maximoParcelas = 0;
};

std::optional<Bandeira> LeBandeira(db::Conexao& conexao, std::string_view lkCartao);

// "MM/YYYY" of a validity whose month is characters 1-2 and year characters 4-7 (below 1000: plus 2000), and
// the last day the card is good for: the first day of the following month.
struct Validade {
  std::string texto;
  Date limite;
};

std::optional<Validade> LeValidade(std::string_view validade);

// The answer file's lines: trimmed, Windows-1252 taken as such.
std::vector<std::string> LeLinhas(const std::filesystem::path& arquivo);

// The lines of a cancel's answer once it is whole: its six lines, or a file left unchanged for one whole poll (a card
// program that answers shorter, or stopped writing). Nothing while it is absent or still being written. The clerk's
// page and reconciliation both read an answer by this rule.
std::optional<std::vector<std::string>> RespostaInteira(const std::filesystem::path& arquivo);

// The wait for a cancel's answer: looked at, then, while it is not whole, the caller sleeps one interval and looks
// again, at most `esperas` times. Nothing when no whole answer came.
std::optional<std::vector<std::string>> AguardaCancelamento(const std::filesystem::path& arquivo, int esperas);

std::string LinhaDe(const std::vector<std::string>& linhas, std::size_t numero);

// RET 1 approves; RET 2 approves an operation that still has to be confirmed.
bool Aprova(const std::vector<std::string>& linhas);

// " (reason)", or nothing without one.
std::string Motivo(const std::string& mensagem);

// What an answer that did not approve says (`respondeu` false: there was no answer). No answer, or a code that is
// no number or lies outside 0 to 399, asks to look at the acquirer's portal, with the HTTP error and the service's
// message; any other code is a decline, with the reason the card program gave.
struct NaoAutorizado {
  std::string texto;
  bool semRetorno = false;
};

NaoAutorizado LeNaoAutorizado(const std::vector<std::string>& linhas, bool respondeu);

// An attempt of customer `cliente` without order whose charge may stand and is not yet settled (its sale still running,
// or failed before it could take the payment to cancel it): 0 for none. A sale repeated meanwhile would charge the
// card a second time.
std::int64_t CobrancaSemPedido(db::Conexao& conexao, std::int64_t cliente);

// The outcome of an approved payment that has no order, after the cancel.
std::string DesfechoAprovado(const Cancelamento& cancelamento);

// The card log line of attempt `id`: the one that holds "| LkCar1: <id>" followed by its end or a blank.
bool LinhaDaTentativa(std::string_view linha, std::int64_t id);

// Runs a recording of what the card program answered. An engine error other than a busy database goes to the error
// file and fails the sale with `texto`: its failure path then cancels the payment, and the page says so.
template <typename Gravacao>
auto GravaOuFalha(TwMain& m, const std::string& texto, Gravacao&& gravacao) {
  try {
    return gravacao();
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    m.GravaErroTexto(texto + ": " + erro.what());
    throw std::runtime_error(texto + ".");
  }
}

// Starts the card program with `argumentos` in the program folder (the thread's stand-in, when it has one).
bool IniciaProgramaCartao(const std::vector<std::string>& argumentos);

// The step hook of this thread, called only outside any transaction, so that no step waits on a lock another holds.
void Passo(TwMain& m, std::string_view passo);

// Runs statements on their own, outside the request's transaction, so that no later rollback undoes them.
void GravaPorSi(TwMain& m, const std::function<void()>& gravacao);

// The time attempt `id` was cancelled at the acquirer, now, unless it has one.
void MarcaCancelado(db::Conexao& conexao, std::int64_t id);

// The approved answer's lines 3, 4, 5 and 7 in the attempt row.
void GravaLinhasAprovadas(db::Conexao& conexao, std::int64_t id, const std::vector<std::string>& linhas);

constexpr std::size_t kTamanhoDesfecho = 500;

// At most this many attempts left behind are taken by one request, so that no request does much of another's work.
constexpr std::size_t kConciliacoesPorRequisicao = 5;

// The program's own record of each attempt, keyed by its TABCAR1 row: its state (EstadoCartao.h), the state it
// was taken from, the outcome the card pages show, when it entered its state, how many cancels were asked of it, and
// the order whose deletion waits for its cancel.
constexpr std::string_view kCriaTabelaEstadoSqlite =
    "create table if not exists TabTARVEXCartao (LkCar1 INTEGER PRIMARY KEY, Estado VARCHAR(20), "
    "Anterior VARCHAR(20), Desfecho VARCHAR(500), Desde DATETIME, Pedidos INTEGER, ApagaPedido INTEGER)";

constexpr std::string_view kCriaTabelaEstadoSqlServer =
    "create table TabTARVEXCartao (LkCar1 INT NOT NULL PRIMARY KEY, Estado VARCHAR(20) NULL, "
    "Anterior VARCHAR(20) NULL, Desfecho VARCHAR(500) NULL, Desde DATETIME NULL, Pedidos INT NULL, "
    "ApagaPedido INT NULL)";

// The columns later versions added to a table of an earlier one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kColunasAcrescentadas = {
    {{"Estado", "VARCHAR(20)"},
     {"Anterior", "VARCHAR(20)"},
     {"Desde", "DATETIME"},
     {"Pedidos", "INT"},
     {"ApagaPedido", "INT"}}};

// The states an attempt still leaves by itself; the others are final (AConferir waits for a person).
constexpr std::string_view kNaoAssentados = "('Autorizando','Aprovado','Cancelando','SemRetorno')";

// Runs `passo` on the program's table; false, with one line in the error file, when the engine refuses it (no
// right). A lock that could not be had stays the busy page.
bool NoEstado(TwMain& m, const std::string& oque, const std::function<void()>& passo);

void Executa(db::Conexao& conexao, const std::string& sql);

// The attempts of TABCAR1 that have no row in the program's table, no order and no cancel (left by the desktop
// product, or by a version without the table) each get one, once, as their row says they are: reconciliation then
// settles them like any other.
void AssentaSobras(db::Conexao& conexao);

// Whether the program's table is there and this login may write it: created when missing (a table of an earlier
// version gets the state columns, and the attempts left without a row get theirs), then each kind of write tried on
// no row.
bool GaranteTabelaEstado(TwMain& m);

// An attempt row that began before the longest wait (:pDia, :pHora).
constexpr std::string_view kAbandonada = "(tabcar1.data<:pDia or (tabcar1.data=:pDia and tabcar1.hora<=:pHora))";

// An attempt that neither has an order nor was cancelled.
constexpr std::string_view kSemPedido = "tabcar1.lkest3a is null and tabcar1.cancelado is null";

// A state row whose payment no live order holds.
constexpr std::string_view kSemPedidoVivo =
    "not exists (select 1 from tabcar1 join tabest3a on tabest3a.controle=tabcar1.lkest3a where "
    "tabcar1.controle=TabTARVEXCartao.LkCar1)";

// The moment `espera` ago, to the second.
DateTime Antes(std::chrono::milliseconds espera);

void LimiteAbandonada(db::Query& q);

// An attempt with its state row (`estado`, the alias of its table) that began before the longest wait; one whose row
// says it began in the future (written while the clock was ahead) is as old as its state, whose time reconciliation
// reads as now when it is in the future (AtrasaDesdeFuturo).
std::string AbandonadaComEstado(std::string_view estado);

void LimiteAbandonadaComEstado(db::Query& q);

// A late approval of an authorisation whose cancel found nothing is still watched for this long after it.
constexpr std::string_view kNoPrazo = "estado.Desde>=:pPrazo";

void Prazo(db::Query& q);

// The times of the unsettled attempts written while the clock was ahead are read as now, so that their waits run.
void AtrasaDesdeFuturo(db::Conexao& conexao);

// The attempts a select of their key finds, read whole before any of them is acted on.
std::vector<std::int64_t> Chaves(db::Query& q);

std::string ListaEstados(const std::vector<Estado>& estados);

// The move, by one conditional update that also checks the move's conditions; with `desfecho` the outcome the pages
// show is written with it (an empty one clears it); with `pedido`, only while the cancel asked last is that one (the
// cancel an answer answers). A move into Cancelando counts one more cancel asked. True when this request made it.
bool Muda(db::Conexao& conexao, std::int64_t id, const Mudanca& mudanca,
          std::optional<std::string> desfecho = std::nullopt, std::optional<int> pedido = std::nullopt);

// The move, on its own outside the request's transaction, so that no later rollback undoes it.
bool MudaPorSi(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::optional<std::string> desfecho = std::nullopt);

// An attempt's row in the program's table as a decision reads it.
struct Situacao {
  std::optional<Estado> estado;
  int pedidos = 0;               // the cancels asked of it so far
  std::int64_t apagaPedido = 0;  // the order whose deletion waits for its cancel, 0 for none
};

std::optional<Situacao> LeSituacao(db::Conexao& conexao, std::int64_t id);

std::optional<Estado> LeEstado(db::Conexao& conexao, std::int64_t id);

// What the authorisation's answer file says.
Autorizacao LeAutorizacao(const std::vector<std::string>& linhas, bool respondeu);

struct RespostaAutorizacao {
  bool respondeu = false;
  std::vector<std::string> linhas;
  Autorizacao autorizacao = Autorizacao::Nenhuma;
};

RespostaAutorizacao LeRespostaAutorizacao(std::int64_t id);

// Whether the previous layout of the program's table marks a cancel of attempt `id` asked and not answered.
bool CancelamentoPendenteAntigo(db::Conexao& conexao, std::int64_t id);

void DaEstadoInicial(db::Conexao& conexao, std::int64_t id, Estado estado);

// An attempt met without its state (one begun before the table was there, or by a version that kept another
// state) gets it, as its TABCAR1 row says it is. A cancel that version asked and did not record is Cancelando: an
// answer already given is read as its outcome, and none is asked again before the longest wait.
void GaranteEstado(db::Conexao& conexao, std::int64_t id);

// Attempt `id`, met without its state, gets `estado` (with one cancel counted for Cancelando): its row of an earlier
// layout is filled, or a row is made.
void DaEstadoInicial(db::Conexao& conexao, std::int64_t id, Estado estado);

// The order deletion that waited for attempt `id`'s cancel is no longer awaited.
void EsqueceExclusao(db::Conexao& conexao, std::int64_t id);

// What is known of an attempt when the answer of its cancel is read: whether it has an order, the cancels asked of it
// so far (the one answered among them) and the state the cancel took it from; nothing once its state row is gone (its
// TABCAR1 row may have gone with its order).
struct Fatos {
  bool pedido = false;
  int pedidos = 1;
  std::optional<Estado> anterior;
};

std::optional<Fatos> LeFatos(db::Conexao& conexao, std::int64_t id, int pedido);

constexpr std::string_view kAguardando = "Cancelamento pedido à administradora do cartão, aguardando a resposta.";

constexpr std::string_view kPedidoDeNovo =
    "Cancelamento pedido de novo à administradora do cartão (o pedido anterior ficou sem resposta), aguardando a "
    "resposta.";

constexpr std::string_view kConfira =
    " Um administrador confere no portal da administradora se o pagamento foi cancelado e registra o que encontrou "
    "na página \"Cancelar pagamento no cartão de crédito\" (menu de vendas).";

// The outcome the pages show of an attempt that reached `estado`.
std::string DesfechoDe(Estado estado, const Fatos& fatos, const Cancelamento& cancelamento);

// What a cancel's answer says: only its codes accept it; the reason is the acquirer's free text, kept for a person.
Cancelamento LeCancelamento(const std::vector<std::string>& linhas);

RespostaCancelamento RespostaDe(const Cancelamento& cancelamento);

// The order attempt `id` is the payment of, 0 for none.
std::int64_t PedidoDe(db::Conexao& conexao, std::int64_t id);

// The answer of the cancel asked for attempt `id`, once the card program wrote it whole.
std::optional<Cancelamento> CancelamentoRespondido(std::int64_t id);

// What the pages say of an attempt left to a person: its outcome, which quotes the acquirer.
Cancelamento AConferirDe(db::Conexao& conexao, std::int64_t id);

// Whether the request that records an answer also finishes the deletion of the order that waited for it.
enum class Exclusao { Finaliza, DaRequisicao };

// The answer of cancel `pedido` of attempt `id`, which is in Cancelando, recorded: accepted, the row is cancelled
// first, and an order whose deletion waited for the cancel is deleted with it (unless the request deleting it records
// the answer itself); any other answer goes to a person, with the order whose deletion waits for it. A cancel the card
// program could not be started for was never asked: the attempt goes back to the state it was taken from. An approval
// read then is recorded with its TID. An accepted cancel is recorded whatever cancel was asked since (the payment is
// cancelled whatever the later one answers); any other answer only while its cancel is the one asked last. False when
// the attempt is no longer in Cancelando, or no longer in that cancel.
bool RegistraResposta(TwMain& m, std::int64_t id, const Cancelamento& cancelamento, int pedido,
                      Exclusao exclusao = Exclusao::Finaliza);

// The answer of attempt `id`'s cancel recorded, when it is Cancelando and the answer of the cancel asked last came,
// in one transaction: the state and the count of cancels are read before the answer, so that an answer is recorded
// over the cancel it answers only. False otherwise.
bool RegistraSeRespondido(TwMain& m, std::int64_t id);

// Moves an earlier cancel's answer aside, so that only the new cancel's answer counts.
void AfastaRespostaAnterior(std::int64_t id);

// What a page says when the card program or its answer file is missing: the file's name, its folder only in the
// error file.
std::string SemArquivo(TwMain& m, const std::string& texto, const std::filesystem::path& arquivo);

bool IniciaCancelamento(std::int64_t id);

// Asks the card program to cancel attempt `id` and waits for its answer outside the request's transaction (what
// the request wrote is committed first). `registra`, when given, records the answer as soon as it is read.
Cancelamento PedeEAguarda(TwMain& m, std::int64_t id, int esperas,
                          const std::function<void(const Cancelamento&)>& registra = {});

// A cancel without the program's table: an earlier answer is moved aside just before it is asked.
Cancelamento PedeSemEstado(TwMain& m, std::int64_t id, int esperas);

// The move into Cancelando committed before anything is asked of the card program, and in its transaction an
// earlier cancel's answer moved aside: no request can read that answer as the one of the cancel about to be asked.
// `apagaPedido`: the order whose deletion waits for this cancel. The number of the cancel taken, nothing when the move
// was not made.
std::optional<int> TomaEAfasta(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::string_view desfecho,
                               std::int64_t apagaPedido = 0);

// Takes attempt `id` into Cancelando for `pedinte`: the number of the cancel taken.
std::optional<int> TomaParaCancelar(TwMain& m, std::int64_t id, Pedinte pedinte, std::int64_t apagaPedido = 0);

// What the pages say of a cancel the acquirer accepted when the request cannot go on (the busy page among them).
// `apagaPedido`: the order whose deletion waits for it, which the next request deletes when this one cannot.
std::string AvisoCancelado(std::int64_t id, std::int64_t apagaPedido);

// A cancel asked, the attempt taken in Cancelando (cancel `pedido`), and its answer recorded when one comes within
// the wait: at once, on its own, or, accepted for the deletion of order `apagaPedido`, in the request's transaction,
// with that deletion. A cancel the card program could not be started for was never asked: the attempt goes
// back at once. An answer the database does not record leaves the attempt in Cancelando, for the next request to read
// the answer; nothing more is written after it. An accepted cancel is named by whatever page the request ends with.
Cancelamento CancelaTomada(TwMain& m, std::int64_t id, int esperas, int pedido,
                           std::int64_t apagaPedido = 0);

// The sale's wait for a cancel another request asked of its attempt, at most the sale's cancel wait: the state it
// ends in (Aprovado once the sale's approval is recorded).
Estado AguardaDesfecho(TwMain& m, std::int64_t id);

// Cancel `pedido` of attempt `id`, asked longer ago than the longest wait and never answered (its request or the card
// program died before it was asked or answered), is asked again without waiting, or, asked kMaxPedidos times, goes to
// a person. In one transaction the answer file is looked at again: an answer come meanwhile answers that cancel, and
// is recorded instead.
bool RepedeCancelamento(TwMain& m, std::int64_t id, int pedido);

// The cancels asked whose answer came since: recorded; a bounded share of those unanswered past the longest wait
// asked again. Each attempt's state and count of cancels are read before its answer file.
void LeRespostasPendentes(TwMain& m, const PastaRespostas& pasta);

// Unanswered authorisations whose cancel found nothing, whose approval came since: approved again, to be cancelled
// once more (each cancel counts towards kMaxPedidos).
void LeAprovacoesTardias(TwMain& m, const PastaRespostas& pasta);

// Attempts without an order and without their state row, begun within the late answer's time (their date drives the
// search, through its index) and older than the longest wait: each the card program answered (so it is this
// program's) gets its row as its TABCAR1 row says it is, a bounded share of them per request; each it never answered
// gets SemArquivo, so that it is not looked at again. The rows left before the table had them got theirs once, when
// it was made.
void DaEstadoAsAntigas(TwMain& m, const PastaRespostas& pasta);

// An accepted answer come for an attempt a person holds or settled as not cancelled (its cancel refused or never
// answered before): recorded as a cancel, and the attempt put on the administrator's list with the acquirer's later
// answer, where its settlement finishes the deletion of an order that waited for it. Only attempts whose answer file
// the listing holds are read.
void LeAceitesTardios(TwMain& m, const PastaRespostas& pasta);

// An attempt whose request is gone, still approved or unanswered: a decline is recorded; otherwise it is taken into
// Cancelando and the cancel asked, its answer left to the requests that come.
void ConciliaTentativa(TwMain& m, std::int64_t id);

// Every attempt still Autorizando or Aprovado without order, however old (the index on Estado finds them), once its
// request is surely gone: at most kConciliacoesPorRequisicao of them.
void ConciliaAbandonadas(TwMain& m);

}  // namespace tarvex::cartao::interno
