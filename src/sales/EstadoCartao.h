// The life of a card-payment attempt as named states and the conditional moves between them. Every move is
// taken by one conditional update of the program's table (TabTARVEXCartao.Estado): from one of its `de` states
// to `para`, so that of two requests only one makes it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tarvex::cartao {

enum class Estado {
  Autorizando,   // the authorisation was asked (committed before the card program starts), no answer read yet
  Aprovado,      // approved; the sale that asked it is recording its order
  Vinculado,     // the payment of an order
  Cancelando,    // a cancel was asked (committed before the card program starts); its answer is awaited
  Cancelado,     // the card program accepted the cancel
  NaoCancelado,  // approved, without order, the cancel refused: left to a person
  Recusado,      // the authorisation was declined
  SemRetorno,    // the authorisation never answered and a cancel found nothing to cancel
  AConferir,     // what the program cannot settle by itself: an administrator looks at the acquirer and settles it
};
std::string_view NomeEstado(Estado estado);
std::optional<Estado> EstadoDeNome(std::string_view nome);

// One conditional move: each condition is checked by the update that makes it, never by a read before.
struct Mudanca {
  std::vector<Estado> de;
  Estado para;
  bool abandonada = false;   // only an attempt older than the longest card wait, whose request is gone
  bool semPedido = false;    // only a payment no live order holds
  bool semResposta = false;  // only a cancel asked longer ago than the longest card wait
};

// The sale read its approval.
inline const Mudanca kAprova{{Estado::Autorizando}, Estado::Aprovado};
// The sale records its order with the payment.
inline const Mudanca kVincula{{Estado::Aprovado}, Estado::Vinculado};
// An answer of the authorisation that approves, come after a cancel found nothing to cancel.
inline const Mudanca kAprovacaoTardia{{Estado::SemRetorno}, Estado::Aprovado};
// A cancel whose answer never came (its request or the card program died) is asked again.
inline const Mudanca kRepedeCancelamento{.de = {Estado::Cancelando}, .para = Estado::Cancelando, .semResposta = true};
// A cancel asked kMaxPedidos times and never answered, or handed over by the clerk's cancel page, goes to a person.
inline const Mudanca kEntregaAPessoa{{Estado::Cancelando}, Estado::AConferir};
// The most cancels asked of one attempt: past them, what the acquirer keeps answering goes to a person.
inline constexpr int kMaxPedidos = 3;

// Who asks a cancel: each takes the attempt from its own states.
enum class Pedinte {
  Venda,        // the sale's failure path, for its approved payment
  Conciliacao,  // an attempt whose request is gone: approved, or never answered
  Pagina,       // a manual cancel of a payment without order
  PaginaPedido  // a manual cancel of an order's payment
};
// The moves into Cancelando that `pedinte` tries, in order; the first that succeeds takes the attempt.
std::vector<Mudanca> TomadasParaCancelar(Pedinte pedinte);

// What the authorisation's answer file says.
enum class Autorizacao { Nenhuma, Aprovada, Negada };

// Whether `anterior`, the state a cancel took the attempt from, belongs to a sale still at work on it.
bool DaVenda(std::optional<Estado> anterior);

// What the card program answered to a cancel. "Não encontrada" is no refusal: the authorisation may still come.
enum class RespostaCancelamento { Aceito, Recusado, NaoEncontrada };

// What is known of an attempt when the answer of its cancel is read.
struct Fatos {
  bool pedido = false;  // it has an order
  Autorizacao autorizacao = Autorizacao::Nenhuma;
  bool vinculavel = false;  // its sale may still record it: taken from the sale's states, younger than the longest
                           // wait, and not by the sale giving up
  int pedidos = 1;          // the cancels asked of it so far, the one answered among them
  bool repetido = false;    // the cancel answered was asked again after one never answered, which may have been
                            // accepted
};
// The move an answer of the cancel makes: accepted, to Cancelado; otherwise back to what the facts say the attempt
// is (the order's payment, approved and linkable, approved and left to a person, declined, never answered). After
// "não encontrada" an approval read may have come after the cancel: the attempt is never answered, and an approval
// is then read as a late one, to be cancelled. What may follow an accepted cancel whose answer was lost (a refusal
// of a cancel asked again), "não encontrada" for an order's payment or for an approval asked kMaxPedidos times,
// goes to a person: the program never reads it as "not cancelled".
Mudanca MudancaDaResposta(RespostaCancelamento resposta, const Fatos& fatos);

}  // namespace tarvex::cartao
