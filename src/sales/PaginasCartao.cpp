// Card-payment pages: cancelling the card payment of an order ("/CancelarPagCart") or of no order
// ("/CancelaPagCartao"), the card transactions of a period ("/VendasPagCartao") and the credit-card orders that
// have no card transaction ("/CVCartao"). Each first settles the attempts that requests left behind.
#include <optional>
#include <stdexcept>

#include "pages/Construtores.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "sales/ListasVendas.h"
#include "sales/PagamentoCartao.h"
#include "sales/Venda.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

using pages::CampoOculto;

// Page title that both cancel actions pass to MontaCabecalho, so the confirmation, result and
// settlement screens share one heading.
constexpr const char* kTituloCancelar = "Cancelar pagamento no cartão de crédito";
// Refusal text used when the posted key does not parse, when tabcar1 has no such row, and when a
// settlement is posted without the attempts table.
constexpr const char* kNaoConsta = "Este \"OrderID\" não consta no sistema.";

// A card transaction as the cancel pages read it from TABCAR1.
struct Transacao {
  // The tabcar1 controle; the pages post it back as LKCAR1, ORDERID or CONFERIR to find this
  // transaction again.
  std::int64_t id = 0;
  std::int64_t lkEst3a = 0;  // 0: no order
  std::string cancelado;     // when it was cancelled; empty while open
};

// False when no tabest3a row has that number, so the level-2 vendor check also refuses a
// transaction whose order cannot be found.
bool PedidoCancelado(TwMain& m, std::int64_t pedido) {
  db::Query q(m.Conexao, "qryPedidoCancelado");
  q.SetSQL("select cancelada from tabest3a where controle=:pPedido");
  q.Param("pPedido", pedido);
  q.Open();
  return !q.IsEmpty() && q.FieldByName("cancelada").AsBoolean();
}

// Gives nullopt when no tabcar1 row matches. A SQL null in cancelado becomes empty text, so
// callers can test only `cancelado.empty()` for an open transaction.
std::optional<Transacao> LeTransacao(TwMain& m, std::int64_t id) {
  db::Query q(m.Conexao, "qryCartao");
  q.SetSQL("select controle, lkest3a, cancelado from tabcar1 where controle=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Transacao{id, q.FieldByName("lkest3a").AsInt64(),
                   q.FieldByName("cancelado").IsNull() ? "" : q.FieldByName("cancelado").AsString()};
}

// Cancels an open transaction through the card program; a cancelled one is not sent again (`comEstado`: the
// program's table of attempts is there). A database that refuses the cancel's record before it is asked asks
// nothing; its text goes to the error file.
cartao::Cancelamento CancelaTransacao(TwMain& m, const Transacao& transacao, int esperas, bool comEstado) {
  // The second argument tells the card program whether the transaction belongs to an order (any
  // nonzero lkEst3a).
  try {
    return cartao::CancelaManual(m, transacao.id, transacao.lkEst3a != 0, esperas, comEstado);
  } catch (const db::Ocupado&) {
    // Caught before the general handler so a busy database reaches the caller unchanged, instead
    // of being recorded and shown as a failed cancel.
    throw;
  } catch (const std::exception& erro) {
    // The error file gets the transaction id and the exception text. The page gets only the fixed
    // message below.
    m.GravaErroTexto("Cancelamento do pagamento no cartão " + std::to_string(transacao.id) + ": " + erro.what());
    // Only cancelado and motivo are given; the other members keep their defaults, and the callers
    // show motivo as the reason.
    return {false, "O cancelamento não pôde ser gravado no banco de dados, e não foi pedido à administradora"};
  }
}

// Declared ahead because MostraAguardando and EntregaAConferencia draw the table before its
// definition below.
void TabelaAConferir(TwMain& m);

// Who settles a payment left to a person, and where: only a user who can settle it is asked to.
std::string QuemConfere(const TwMain& m) {
  // Level 3 is the same threshold at which the callers draw TabelaAConferir and at which
  // /CancelaPagCartao accepts a settlement (AcessoPermitido("", 3)). The text therefore points
  // only level-3 users to the list on this page.
  return m.NivelUsuario >= 3
             ? "Confira no portal da administradora se o pagamento foi cancelado e registre o que encontrou na lista "
               "\"Pagamentos no cartão a conferir na administradora\" desta página."
             : "Um administrador confere no portal da administradora se o pagamento foi cancelado e registra o que "
               "encontrou na página \"Cancelar pagamento no cartão de crédito\".";
}

// A cancel asked whose answer is awaited, or an answer left to an administrator: said so (an answer not accepted with
// the acquirer's reason) and who settles it. An awaited cancel can be handed to an administrator by the button below
// it, which posts `campos` again with ACONFERIR.
bool MostraAguardando(TwMain& m, const cartao::Cancelamento& resultado, const std::string& acao,
                      const std::string& campos) {
  // With neither flag set it writes nothing and returns false, so the caller writes its own
  // failure text.
  if (!resultado.semResposta && !resultado.aConferir) return false;
  if (resultado.aConferir)
    m.PaginaHTML.push_back("<P>" + std::string(pages::kFonteVermelha5) + "O pagamento no cartão NÃO FOI CANCELADO: " +
                           pages::EscapaHTML(resultado.motivo) + "</FONT></P><P>" + std::string(pages::kFonte2) +
                           "<B>" + pages::EscapaHTML(QuemConfere(m)) + "</B></FONT></P>");
  // For a level-3 user, an answer left to an administrator is followed by the list of attempts
  // instead of the bold motivo. In every other case, including an awaited answer, the motivo is
  // written in bold.
  if (resultado.aConferir && m.NivelUsuario >= 3) TabelaAConferir(m);
  else
    m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) + "<B>" + pages::EscapaHTML(resultado.motivo) +
                           "</B></FONT></P>");
  // Only an awaited cancel gets the hand-over button. It posts `campos` plus ACONFERIR=1 to
  // `acao`, and both actions check ACONFERIR before asking the card program to cancel again.
  if (resultado.semResposta)
    m.PaginaHTML.push_back("<P>" + m.AbreFormulario("ACONFERIR", acao, "return desabilitar(this)") +
                           m.CampoValidador + campos + CampoOculto("ACONFERIR", "1") +
                           "<INPUT TYPE=\"submit\" VALUE=\"Entregar à conferência de um administrador\" "
                           "CLASS=btGrande></FORM></P>");
  return true;
}

// The clerk hands the awaited cancel of attempt `id` to an administrator.
void EntregaAConferencia(TwMain& m, std::int64_t id) {
  // False means the attempt no longer awaits a cancel's answer. Then no history line is written
  // and the user is told to look the payment up again.
  const bool entregue = cartao::EntregaAConferencia(m, id);
  if (entregue) m.GravaLog(m.Validador, "Entregou à conferência o pagamento no cartão " + std::to_string(id));
  m.PaginaHTML.push_back(
      "<P>" + std::string(pages::kFonte2) + "<B>" +
      (entregue ? "O pagamento no cartão " + std::to_string(id) + " ficou a conferir por um administrador. " +
                      QuemConfere(m)
                : std::string("Este pagamento não aguarda mais a resposta de um cancelamento: consulte-o de novo.")) +
      "</B></FONT></P>");
  // The list is drawn only after a successful hand-over and only for level 3, matching the text
  // QuemConfere gives that level.
  if (entregue && m.NivelUsuario >= 3) TabelaAConferir(m);
}

// The attempts left to an administrator, each with its settlement's two buttons (level 3 only).
void TabelaAConferir(TwMain& m) {
  const std::vector<cartao::TentativaAConferir> tentativas = cartao::TentativasAConferir(m.Conexao);
  // With nothing to settle, nothing is written, not even the heading.
  if (tentativas.empty()) return;
  auto& p = m.PaginaHTML;
  p.push_back("<P>" + std::string(pages::kFonte2) + "<B>Pagamentos no cartão a conferir na administradora</B></P>");
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string cabecalho = "<TR>";
  // Eight headers; the last two are blank because they stand over the two button columns.
  for (const char* titulo : {"ID", "Data", "Valor", "Nº cartão", "Pedido", "Resposta da administradora", "", ""})
    cabecalho += "<TH ALIGN=LEFT>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  auto celula = [](const std::string& texto) {
    return std::string(pages::kCelulaFonte2) + pages::TextoCelula(texto) + std::string(pages::kFimFonteCelula);
  };
  // Each button is its own form that posts CONFERIR=id and CANCELADO ("1" or "0") to
  // /CancelaPagCartao, where the CONFERIR branch handles it before anything else.
  auto botao = [&](std::int64_t id, const char* cancelado, const char* texto) {
    return "<TD>" + m.AbreFormulario("CONFERIR", "/CancelaPagCartao", "return desabilitar(this)") + m.CampoValidador +
           CampoOculto("CONFERIR", std::to_string(id)) + CampoOculto("CANCELADO", cancelado) +
           "<INPUT TYPE=\"submit\" VALUE=\"" + texto + "\" CLASS=btPadrao></FORM></TD>";
  };
  // A pedido of 0 (no order) shows as an empty cell. When the attempt is already marked cancelled,
  // the "Não cancelado" button is replaced by an empty cell, leaving only the confirmation that it
  // was cancelled.
  for (const cartao::TentativaAConferir& t : tentativas)
    p.push_back("<TR>" + celula(std::to_string(t.id)) + celula(t.data) + celula(pages::FormataMoeda(t.valor, 2)) +
                celula(t.cartao) + celula(t.pedido != 0 ? std::to_string(t.pedido) : "") + celula(t.desfecho) +
                botao(t.id, "1", "Cancelado na administradora") +
                (t.cancelado ? std::string("<TD></TD>") : botao(t.id, "0", "Não cancelado")) + "</TR>");
  p.emplace_back(pages::kFimTabela);
}

// An administrator's settlement of an attempt left to a person, with its history line; both name the order it
// deleted.
void ConfereTentativa(TwMain& m, std::int64_t id, bool cancelado) {
  const cartao::Conferencia conferencia = cartao::ConfereTentativa(m, id, cancelado);
  std::string desfecho = conferencia.cancelado || (!conferencia.feita && cancelado) ? "cancelado na administradora"
                                                                                  : "não cancelado";
  // Only a nonzero pedidoApagado adds the deleted order. The same text goes to the history line
  // and to the page, so both name it.
  if (conferencia.pedidoApagado != 0)
    desfecho += ", e o pedido " + std::to_string(conferencia.pedidoApagado) +
                ", cuja exclusão aguardava o cancelamento, foi apagado (estoque, caixa e contas a receber)";
  // The history line is written only when the settlement was actually made; otherwise the page
  // says the attempt is no longer awaiting settlement.
  if (conferencia.feita) m.GravaLog(m.Validador, "Conferiu pagamento no cartão " + std::to_string(id) + ": " + desfecho);
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonte2) + "<B>" +
                         (conferencia.feita ? "O pagamento no cartão " + std::to_string(id) + " foi registrado como " +
                                                  desfecho + "."
                                            : std::string("Este pagamento não está mais a conferir.")) +
                         "</B></FONT></P>");
}

// A cancel of a payment already recorded cancelled: said done, nothing asked again.
void JaCancelado(TwMain& m, const Transacao& transacao) {
  // Calls EnviaPagina itself, so both actions return right after it. The stored cancellation text
  // is escaped before being shown.
  m.PaginaHTML.push_back("<P>" + std::string(pages::kFonteSucesso) + "<B>O pagamento já foi cancelado em " +
                         pages::EscapaHTML(transacao.cancelado) + ".</B></FONT></P>");
  m.BotoesVoltarMenu();
  m.EnviaPagina();
}

// First step of the two-step cancel. The form posts LKCAR1 and CONFIRMADO=1 back to
// /CancelarPagCart. That action reads the transaction again from LKCAR1, so the posted LKEST3A is
// not what it cancels by.
void ConfirmaCancelamento(TwMain& m, const Transacao& transacao) {
  auto& p = m.PaginaHTML;
  const std::string pedido = std::to_string(transacao.lkEst3a);
  p.push_back("<P>" + std::string(pages::kFonte2) +
              "Confirma o cancelamento do pagamento no cartão de crédito referente ao pedido " + pedido + " ?</P>");
  p.push_back("<P>" + std::string(pages::kFonte2) +
              "Clicando no botão abaixo o pagamento será CANCELADO na administradora do cartão de crédito.</P>");
  p.push_back("<P>" + std::string(pages::kTabelaJusta) + "<TR><TD>" +
              m.AbreFormulario("CANCPAGCART", "/CancelarPagCart", "return desabilitar(this)") + m.CampoValidador +
              CampoOculto("LKCAR1", std::to_string(transacao.id)) + CampoOculto("LKEST3A", pedido) +
              CampoOculto("CONFIRMADO", "1") +
              "<INPUT TYPE=\"submit\" VALUE=\"Cancelar pagamento\" CLASS=btGrande></FORM></FONT></TD>");
  // The main-menu button goes into the same table row, next to the cancel form, before the table
  // is closed.
  m.BotaoMenuPrincipal(true, true, true, "btGrande");
  p.emplace_back(pages::kFimTabela);
}

void FormularioOrderID(TwMain& m) {
  auto& p = m.PaginaHTML;
  p.push_back(m.AbreFormulario("CANCPAGCART", "/CancelaPagCartao", "return desabilitar(this)") + m.CampoValidador);
  p.push_back("<P>" + std::string(pages::kFonte2) +
              "Nº que aparece no extrato do cartão de crédito do cliente (após o asterisco):</P>");
  // The key filter and MAXLENGTH limit input only in the browser; the action still parses ORDERID
  // with web::LeChave and refuses what does not parse.
  p.emplace_back(
      R"~(<P><INPUT TYPE="TEXT" NAME="ORDERID" SIZE="10" MAXLENGTH="10" onKeyPress="return SomenteNumeros(event,3);"></P>)~");
  p.emplace_back(R"~(<P><BR><INPUT TYPE="submit" VALUE="Cancelar pagamento" CLASS=btPadrao></form>)~");
}

// The card number as the list shows it: its last four digits.
std::string CartaoMascarado(const std::string& numero) {
  // Non-digits are stripped first. For example, "4111 1111 1111 1234" has 16 digits, so it becomes
  // "**** 1234"; "123" becomes "**** 123"; text with no digits gives "".
  const std::string digitos = pages::SoNumeros(numero);
  if (digitos.empty()) return "";
  return "**** " + digitos.substr(digitos.size() > 4 ? digitos.size() - 4 : 0);
}

// The approved transactions and the attempts settled after their request was gone, with their outcome; the count
// and the total are of the approved ones (those with a TID).
void TabelaTransacoes(TwMain& m, db::Query& q, int& quantidade, Currency& soma) {
  auto& p = m.PaginaHTML;
  // Only users above level 1 see the card column. The header loop skips that title, and each row
  // skips its cell, so columns stay aligned.
  const bool comCartao = m.NivelUsuario > 1;
  p.emplace_back(pages::kTabelaDadosFundo);
  std::string cabecalho = "<TR>";
  for (const char* titulo :
       {"Data/Hora", "TID", "Autorização", "Valor", "ID", "Pedido", "Parc", "Canc", "Desfecho", "Nº cartão"})
    if (comCartao || std::string_view(titulo) != "Nº cartão")
      cabecalho += "<TH ALIGN=LEFT>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  auto celula = [](const std::string& texto) {
    return std::string(pages::kCelulaFonte2) + pages::TextoCelula(texto) + std::string(pages::kFimFonteCelula);
  };
  // Consumes the open query to Eof. The caller calls this only when the query is not empty.
  for (; !q.Eof(); q.Next()) {
    auto texto = [&](const char* campo) { return q.FieldByName(campo).AsString(); };
    const Currency valor = q.FieldByName("valor").AsCurrency();
    // Only rows with a TID are counted and summed. For example, rows (TID "A", 50) and (no TID,
    // 30) give quantidade 1 and soma 50; the settled attempt without a TID is still listed with
    // its Desfecho.
    if (!texto("tid").empty()) {
      soma += valor;
      ++quantidade;
    }
    // The hour is cut to five characters ("14:32:07" becomes "14:32") and the cancellation text to
    // sixteen.
    std::string linha = "<TR>" + celula(texto("data") + " " + texto("hora").substr(0, 5)) + celula(texto("tid")) +
                        celula(texto("autoriza")) + celula(pages::FormataMoeda(valor, 2)) + celula(texto("controle")) +
                        celula(texto("lkest3a")) + celula(texto("parcelas")) +
                        celula(texto("cancelado").substr(0, 16)) + celula(texto("desfecho"));
    if (comCartao) linha += celula(CartaoMascarado(texto("numcard")));
    p.push_back(linha + "</TR>");
  }
  p.emplace_back(pages::kFimTabela);
}

void TabelaPendentes(TwMain& m, db::Query& q) {
  auto& p = m.PaginaHTML;
  p.emplace_back(R"~(<P><table CellSpacing=0 CellPadding=5 Border=1 BgColor="antiquewhite">)~");
  std::string cabecalho = "<TR>";
  for (const char* titulo : {"Data", "Pedido", "Cliente", "Código", "Vendedor", "Cartão", "Conc"})
    cabecalho += "<TH ALIGN=LEFT>" + std::string(pages::kFonte2) + titulo + "</FONT></TH>";
  p.push_back(cabecalho + "</TR>");
  auto celula = [](const std::string& texto) {
    return std::string(pages::kCelulaFonte2) + pages::TextoCelula(texto) + std::string(pages::kFimFonteCelula);
  };
  for (; !q.Eof(); q.Next()) {
    const std::string controle = q.FieldByName("controle").AsString();
    // Each row opens its own form that posts CONTROLEVENDA to /CVCartao. The "</TR></FORM>" at the
    // end of the next push closes it.
    p.push_back(vendas::AbreLinhaFormulario(m, "BTCVCARTAO", "/CVCartao", CampoOculto("CONTROLEVENDA", controle)));
    p.push_back(celula(q.FieldByName("data").AsString()) + celula(controle) + celula(q.FieldByName("nome").AsString()) +
                celula(q.FieldByName("codigo").AsString()) + celula(q.FieldByName("vendedor").AsString()) +
                celula(q.FieldByName("cartao").AsString()) +
                m.CelulaBotaoImagem("/imagens/ok.gif", "Concluir pedido " + controle) + "</TR></FORM>");
  }
  p.emplace_back(pages::kFimTabela);
}

}  // namespace

void TwMain::wMainactCancelarPagCartAction() {
  // Settles leftover attempts before anything is read. Its result (whether the program's attempt
  // table exists) decides below whether a hand-over is accepted and whether the cancel keeps
  // state.
  const bool comEstado = cartao::ConciliaTentativas(*this);
  MontaCabecalho(kTituloCancelar, false, false);
  const std::string lkCar1 = CamposEnviados.Value("LKCAR1");
  const auto id = web::LeChave(lkCar1);
  // A missing or unparsable LKCAR1 is refused before the database is read.
  if (!id) return Recusa("Sem parametros.");
  const auto transacao = LeTransacao(*this, *id);
  if (!transacao) return Recusa(kNaoConsta);
  // In vendor mode a level-2 user is offered the cancel on a cancelled order only.
  const auto permitido = [&] {
    return !ModoFabricante || NivelUsuario != 2 || PedidoCancelado(*this, transacao->lkEst3a);
  };
  // The lambda is passed to AcessoPermitidoSe rather than evaluated here, so the order lookup
  // happens only through that check.
  if (!AcessoPermitidoSe(permitido)) return;
  auto& p = PaginaHTML;
  // Checked before the confirmation, so a transaction already cancelled is never offered the
  // cancel button.
  if (!transacao->cancelado.empty()) return JaCancelado(*this, *transacao);
  // The first post (no CONFIRMADO) only shows the confirmation. The cancel is asked only on the
  // second post.
  if (CamposEnviados.Value("CONFIRMADO").empty()) {
    ConfirmaCancelamento(*this, *transacao);
    return EnviaPagina();
  }
  // ACONFERIR is honoured only when the attempt table exists. Without it the post falls through to
  // a new cancel request.
  if (comEstado && !CamposEnviados.Value("ACONFERIR").empty()) {
    EntregaAConferencia(*this, transacao->id);
    BotoesVoltarMenu();
    return EnviaPagina();
  }
  const cartao::Cancelamento resultado =
      CancelaTransacao(*this, *transacao, cartao::kEsperasCancelamentoExclusao, comEstado);
  if (resultado.cancelado) {
    p.push_back("<P>" + std::string(pages::kFonteSucesso) +
                "<B>O pagamento no cartão de crédito referente ao pedido " + std::to_string(transacao->lkEst3a) +
                " foi cancelado.");
    BotaoMenuPrincipal(false, false, true, "");
    return EnviaPagina();
  }
  // The hidden fields repeat those of the confirmation form, so the hand-over post passes the
  // CONFIRMADO check and reaches the ACONFERIR branch above.
  if (!MostraAguardando(*this, resultado, "/CancelarPagCart",
                                CampoOculto("LKCAR1", std::to_string(transacao->id)) +
                                    CampoOculto("LKEST3A", std::to_string(transacao->lkEst3a)) +
                                    CampoOculto("CONFIRMADO", "1"))) {
    // Reached only when the result is neither cancelled, awaited nor left to an administrator, for
    // example the database refusal from CancelaTransacao.
    p.push_back("<P>" + std::string(pages::kFonteVermelha5) + "O pagamento no cartão NÃO FOI CANCELADO: " +
                pages::EscapaHTML(resultado.motivo) + std::string(pages::kVoltar));
    return EnviaPagina();
  }
  BotoesVoltarMenu();
  EnviaPagina();
}

void TwMain::wMainactCancelaPagCartaoAction() {
  const bool comEstado = cartao::ConciliaTentativas(*this);
  auto& p = PaginaHTML;
  MontaCabecalho(kTituloCancelar, true, false);
  // A settlement post is handled first and needs level 3. An id that does not parse, or a missing
  // attempt table, is refused with kNaoConsta.
  if (const std::string conferir = CamposEnviados.Value("CONFERIR"); !conferir.empty()) {
    if (!AcessoPermitido("", 3)) return;
    const auto id = web::LeChave(conferir);
    if (!id || !comEstado) return Recusa(kNaoConsta);
    // Only "1" counts as cancelled at the acquirer; any other value, including absence, is
    // recorded as not cancelled.
    ConfereTentativa(*this, *id, CamposEnviados.Value("CANCELADO") == "1");
    // The list is read from the database again after the settlement, so it shows the attempts
    // still left.
    TabelaAConferir(*this);
    BotoesVoltarMenu();
    return EnviaPagina();
  }
  const std::string orderId = CamposEnviados.Value("ORDERID");
  // Without ORDERID the page is the entry form. Level 3 users with the attempt table also get the
  // list of attempts awaiting settlement.
  if (orderId.empty()) {
    FormularioOrderID(*this);
    if (comEstado && NivelUsuario >= 3) TabelaAConferir(*this);
    BotaoMenuPrincipal(false, false, true, "");
    return EnviaPagina();
  }
  const auto id = web::LeChave(orderId);
  // An unparsable ORDERID and a missing row get the same refusal, written into the page rather
  // than sent as a separate refusal.
  const auto transacao = id ? LeTransacao(*this, *id) : std::nullopt;
  if (!transacao) {
    RecusaNaPagina(kNaoConsta);
    return EnviaPagina();
  }
  // A transaction tied to an order is refused here; its cancel goes through /CancelarPagCart with
  // that page's confirmation and checks.
  if (transacao->lkEst3a >= 1) {
    RecusaNaPagina("Este pagamento não pode ser cancelado pois é referente ao pedido " +
                   std::to_string(transacao->lkEst3a));
    return EnviaPagina();
  }
  if (!transacao->cancelado.empty()) return JaCancelado(*this, *transacao);
  if (comEstado && !CamposEnviados.Value("ACONFERIR").empty()) {
    EntregaAConferencia(*this, transacao->id);
    BotoesVoltarMenu();
    return EnviaPagina();
  }
  const cartao::Cancelamento resultado =
      CancelaTransacao(*this, *transacao, cartao::kEsperasCancelamentoVenda, comEstado);
  if (resultado.cancelado) {
    p.push_back("<P>" + std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão foi CANCELADO.");
    GravaLog(Validador, "Cancelou pagamento no cartão " + std::to_string(*id));
  } else if (!MostraAguardando(*this, resultado, "/CancelaPagCartao",
                                CampoOculto("ORDERID", std::to_string(transacao->id)))) {
    p.push_back(std::string(pages::kFonteVermelha5) + "O pagamento no cartão de crédito NÃO foi cancelado.</FONT></P>");
    p.push_back("<P>" + std::string(pages::kFonte2) + "Motivo: " + pages::EscapaHTML(resultado.motivo) + "</FONT></P>");
  }
  BotoesVoltarMenu();
  EnviaPagina();
}

void TwMain::wMainactVendasPagCartaoAction() {
  // The period check comes before reconciling, so a request refused there settles nothing.
  if (!PeriodoLegivel()) return;
  const bool comEstado = cartao::ConciliaTentativas(*this);
  auto& p = PaginaHTML;
  // The period form's dates take their keys through the number-key filter.
  MontaCabecalho("Vendas com pagamento por cartão de crédito efetuadas na API " +
                     ConfigBanco->ReadString("PagCartao", "Empresa", ""),
                 true, false);
  const std::string inicial = CamposEnviados.Value("DATAINICIAL"), final_ = CamposEnviados.Value("DATAFINAL");
  // Either date missing shows the period form instead of the list.
  if (inicial.empty() || final_.empty()) {
    FormPeriodo("", "VendasPagCartao", true, "", "", "");
    return EnviaPagina();
  }
  const Date dataIni = pages::DataDeDigitos(inicial), dataFim = pages::DataDeDigitos(final_);
  db::Query q(Conexao, "qryVendasCartao");
  // The outcome of a settled attempt is in the program's table. A user kept to their own sales sees the payments of
  // their own orders alone.
  const vendas::Condicao proprias = vendas::VendasProprias(*this, "tabest3a");
  // With the attempt table, the left join adds each attempt's Desfecho and also lists rows without
  // a TID that have a Desfecho. Without the table, only TID rows are listed and Desfecho is empty
  // text. The own-sales restriction is appended as an exists clause on the order.
  const std::string selecao =
      "select tabcar1.data, tabcar1.hora, tabcar1.tid, tabcar1.autoriza, tabcar1.valor, tabcar1.controle, "
      "tabcar1.lkest3a, tabcar1.parcelas, tabcar1.cancelado, tabcar1.numcard, " +
      std::string(comEstado ? "estado.Desfecho as desfecho from tabcar1 left join TabTARVEXCartao estado on "
                              "estado.LkCar1=tabcar1.controle where (tabcar1.tid<>'' or estado.Desfecho is not null)"
                            : "'' as desfecho from tabcar1 where tabcar1.tid<>''") +
      (proprias.sql.empty() ? std::string()
                            : " and exists (select 1 from tabest3a where tabest3a.controle=tabcar1.lkest3a" +
                                  proprias.sql + ")");
  // A single day is listed newest hour first; a range is listed by date, then hour, ascending.
  if (dataIni == dataFim) {
    q.SetSQL(selecao + " and tabcar1.data=:pData order by tabcar1.hora desc");
    q.Param("pData", dataIni);
  } else {
    q.SetSQL(selecao + " and tabcar1.data between :pDataIni and :pDataFim order by tabcar1.data, tabcar1.hora");
    q.Param("pDataIni", dataIni);
    q.Param("pDataFim", dataFim);
  }
  // The own-sales parameters are bound after the SQL text is set, as the date parameters are.
  proprias.Vincula(q);
  q.Open();
  int quantidade = 0;
  Currency soma;
  // With no rows, no table is drawn and the count and total show 0.
  if (!q.IsEmpty()) TabelaTransacoes(*this, q, quantidade, soma);
  p.push_back("<P>" + std::string(pages::kFonte2) + "Período: " + pages::EscapaHTML(inicial) + " a " +
              pages::EscapaHTML(final_) + "</P>");
  p.push_back("<P>Nº de transações: " + std::to_string(quantidade) + "</P>");
  p.push_back("<P>Valor total: " + pages::FormataMoeda(soma, 2));
  EnviaPagina();
}

void TwMain::wMainactCVCartaoAction() {
  // The result is ignored; this page does not read the attempt table.
  cartao::ConciliaTentativas(*this);
  auto& p = PaginaHTML;
  MontaCabecalho("Concluir venda com cartão", true, true);
  // A CONTROLEVENDA post comes from a row's button in TabelaPendentes and only shows the order
  // number with a notice.
  if (const std::string venda = CamposEnviados.Value("CONTROLEVENDA"); !venda.empty()) {
    p.push_back(std::string(pages::kFonte2) + "Nº do pedido: " + pages::EscapaHTML(venda) +
                std::string(pages::kFonteVermelha5) + "<P>Opção em desenvolvimento.");
    return EnviaPagina();
  }
  // Called before the query binds Venda.RecCartaoCredito below.
  PegaLkReceb();
  db::Query q(Conexao, "qryCVCartao");
  const vendas::Condicao proprias = vendas::VendasProprias(*this, "tabest3a");
  // Lists orders with the credit-card receipt kind, joined to customer, seller and card, that have
  // no row in either tabcar1 or tabcar2. Newest orders come first.
  q.SetSQL(
      "select tabest3a.data, tabest3a.controle, tabcli.nome, tabcli.codigo, tabvend.nome as vendedor, tabcart.cartao "
      "from tabest3a, tabcli, tabcart, TabVend "
      "where (tabest3a.LkReceb=:pCartao) and (tabvend.controle=tabest3a.lkvendedor) and "
      "(tabcli.controle=tabest3a.lkcliente) and (tabcart.controle=tabcli.lkcartao) and "
      "not exists (select 1 from tabcar1 where tabcar1.lkest3a=tabest3a.controle) and "
      "not exists (select 1 from tabcar2 where tabcar2.lkest3a=tabest3a.controle)" +
      proprias.sql + " order by tabest3a.data desc");
  q.Param("pCartao", Venda.RecCartaoCredito);
  proprias.Vincula(q);
  q.Open();
  // An empty result gives a message instead of an empty table.
  if (q.IsEmpty())
    p.push_back("<P>" + std::string(pages::kFonte2) + "Não existem vendas efetuadas por cartão de crédito pendentes.");
  else
    TabelaPendentes(*this, q);
  EnviaPagina();
}

}  // namespace tarvex
