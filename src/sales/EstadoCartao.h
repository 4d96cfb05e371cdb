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
  NaoCancelado,  // approved, without order, settled by a person as not cancelled: still to be cancelled
  Recusado,      // the authorisation was declined
  SemRetorno,    // the authorisation never answered and a cancel found nothing to cancel (an earlier version's)
  AConferir,     // what the program cannot settle by itself: an administrator looks at the acquirer and settles it
  SemArquivo,    // an attempt without state met past the longest wait with no answer file: not looked at again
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

// What the card program answered to a cancel: its codes accept it, or they do not (its reason is free text).
enum class RespostaCancelamento { Aceito, Recusado };

// The move an answer of the cancel makes: accepted, to Cancelado; any other answer (a refusal in any words, "não
// encontrada", an empty or cut answer) to a person, who looks at the acquirer: the program never reads it as "not
// cancelled".
Mudanca MudancaDaResposta(RespostaCancelamento resposta);

}  // namespace tarvex::cartao
