// Record deletion ("/ApagarRegistro"): deletes the record whose scrambled table and key a page's "Apagar"
// button posts, refuses customers and suppliers that others depend on, undoes what the record carried with
// it (a cash entry's balance, a fixed expense's future payables, everything a sale recorded) and writes the
// deletion log.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ApagarRegistro.h"
#include "core/Retorno.h"
#include "core/TwMain.h"
#include "pages/Criptografa.h"
#include "pages/Escapa.h"
#include "pages/Fragmentos.h"
#include "pages/Rotinas.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "platform/Text.h"
#include "sales/PagamentoCartao.h"
#include "sales/Pedido.h"
#include "web/Campos.h"

namespace tarvex {
namespace {

constexpr const char* kErroSeguranca = "Erro de segurança";

// Refusals of a stored record for which the page that offers the button would not offer it. A key whose
// record is gone passes; the deletion then finds nothing to delete.
using Recusa = bool (*)(TwMain& m, std::int64_t chave);

// The card offers no "Apagar" for a debtor. The returned-cheque note of the debt rule belongs to the card.
bool ClienteDevedor(TwMain& m, std::int64_t chave) {
  const std::string alerta = m.MensagemAlerta;
  const bool devedor = m.ClienteTemDebito(std::to_string(chave));
  m.MensagemAlerta = alerta;
  return devedor;
}

// The order page offers "Apagar" only on the rule it shares with this deletion.
bool PedidoNaoApagavel(TwMain& m, std::int64_t chave) { return !vendas::PedidoApagavel(m, chave); }

// A payable of a fixed expense shows "Fixa" instead of the button.
bool ContaDeDespesaFixa(TwMain& m, std::int64_t chave) {
  return db::FindsRow(m.Conexao, "select controle from tabcp1 where controle=:pChave and lkcp3>0", chave);
}

// Only the open discounts of an employee are listed.
bool DescontoQuitado(TwMain& m, std::int64_t chave) {
  return db::FindsRow(m.Conexao, "select controle from tabfun2 where controle=:pChave and quitado is not null", chave);
}

// The tables whose "Apagar" buttons the pages offer, with the right and level of the page that offers each
// and the records it leaves out. Table names reach SQL text only from here.
struct TabelaApagavel {
  std::string_view nome, direito;
  int nivel;
  Recusa recusa = nullptr;
};
constexpr TabelaApagavel kTabelasApagaveis[] = {
    {"TABCLI", "", 2, ClienteDevedor},          // customer card
    {"TABATND1", "", 2},                        // service-call continuation and view
    {"TABATND4", "", 2},                        // view of a finished service call
    {"TABEST3A", "", 2, PedidoNaoApagavel},     // sales order page
    {"TABFOR", "MnFornec", 2},                  // supplier card
    {"TABCX1", "MnContrCx", 2},                 // cash entries
    {"TABCP1", "MnContasp", 2, ContaDeDespesaFixa},  // payables
    {"TABCP3", "MnContasp", 2},                 // fixed expenses
    {"TABFUN2", "MnFunc", 2, DescontoQuitado},  // an employee's open salary discounts
    {"TABEST4", "MnOrcaApagar", 0},             // quote list and quote view
};

// The posted table, unscrambled; throws on a tampered or malformed value and on a table no page posts.
const TabelaApagavel& TabelaPostada(const web::FieldList& campos) {
  const std::string nome = platform::UpperCase(pages::Criptografa(campos.Value("TABELA"), false));
  auto achada = std::find_if(std::begin(kTabelasApagaveis), std::end(kTabelasApagaveis),
                             [&](const TabelaApagavel& t) { return t.nome == nome; });
  if (achada == std::end(kTabelasApagaveis)) throw std::runtime_error(kErroSeguranca);
  return *achada;
}

// As TabelaPostada, or null instead of the error (which the action reports after the session check).
const TabelaApagavel* TabelaPermitida(const web::FieldList& campos) {
  try {
    return &TabelaPostada(campos);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::filesystem::path LogApagados() { return platform::MapPath("c:\\quorin\\Registros apagados no módulo WEB.log"); }

// A moment bound as a date-time at midnight compares alike with columns stored as dates or as date-times.
db::Value Meianoite(Date data) { return DateTime{data, Time{}}; }

// One deletion: the record, what its cascade gathers and what the page reports.
class Exclusao {
 public:
  Exclusao(TwMain& m, std::string_view tabela, std::int64_t chave)
      : m_(m), tabela_(tabela), chave_(chave), k_(std::to_string(chave)) {}

  // The refusal of a customer or supplier that others depend on; nothing when the record may go.
  std::optional<std::string> Impedimento() {
    if (tabela_ == "TABCLI" &&
        Existe("select controle from tabcr1 where (lkcliente=:pChave) and (cobdatareg>:pData)",
               Meianoite(Date{2016, 1, 1})))
      return "Não é possível apagar o cadastro deste cliente, pois existem boletos registrados.";
    if (tabela_ == "TABFOR" && Existe("select controle from tabcp1 where LkFornec=:pChave"))
      return "Não é possível apagar o cadastro deste fornecedor, pois existem contas a pagar para ele.";
    return std::nullopt;
  }

  // The card payment the order page asks to cancel, asked before anything is deleted: the wait for the card
  // program runs outside the transaction, which commits what was written so far, so the deletion must come
  // after it to stay undoable. The take written ahead of the cancel names this order: the accepted answer is
  // recorded in the deletion's transaction, and when that transaction is lost the next request that reads the answer
  // deletes the order; whatever page this request ends with says so. The transaction must be one of the order's own
  // card rows; an order whose deletion its cascade would undo (gone, or without items) cancels nothing. The attempts
  // other requests left are settled first: an accepted answer of an earlier deletion's cancel finishes it.
  void CancelaCartao() {
    const std::string transacao = m_.CamposEnviados.Value("CANCELARPAGCART");
    if (tabela_ != "TABEST3A" || transacao.empty()) return;
    const bool presente = cartao::ProgramaPresente();
    comEstado_ = presente && cartao::ConciliaTentativas(m_);
    if (PedidoJaApagado()) return;
    transacao_ = TransacaoDoPedido(transacao);
    if (!presente || !VendaComItens()) return;
    cancelamento_ = cartao::CancelaManual(m_, transacao_, true, cartao::kEsperasCancelamentoExclusao, comEstado_,
                                          comEstado_ ? chave_ : 0);
    // With the program's table the cancel's own record names it, and what becomes of the order.
    if (cancelamento_->cancelado && !comEstado_)
      m_.ComplementoErro = std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão de crédito do pedido " + k_ +
                           " foi CANCELADO na administradora do cartão.</B></FONT>";
  }

  // An order no longer there: its deletion repeated after one that finished.
  bool PedidoJaApagado() {
    return tabela_ == "TABEST3A" &&
           !db::FindsRow(m_.Conexao, "select controle from tabest3a where controle=:pChave", chave_);
  }

  // Reads what the history and the cascade need from the stored row, deletes it and returns the rows deleted.
  long long Apaga() {
    if (tabela_ == "TABCX1") LeLancamento();
    if (tabela_ == "TABCLI" || tabela_ == "TABFOR") codigo_ = Coluna("Codigo");
    return Executa("delete from " + std::string(tabela_) + " where controle=:pChave");
  }

  // Undoes what the deleted record carried with it and builds the history text.
  void Cascata() {
    historico = "Apagou registro " + k_ + " da tabela " + std::string(tabela_);
    if (tabela_ == "TABCX1") {
      m_.AtualizaSaldoCaixa(caixa_, -valor_);
      historico = "Apagou lançamento no caixa " + caixa_ + " - Valor: R$ " + pages::FormataNumero(valor_, m_.Decimais);
    } else if (tabela_ == "TABCP3") {
      const long long contas =
          Executa("delete from tabcp1 where lkcp3=:pChave and vencimento>:pData", Meianoite(Date::Today()));
      historico = "Apagou despesa fixa " + k_;
      if (contas > 0)
        historico += " - Contas a pagar ligadas a esta despesa fixa apagas: " + std::to_string(contas);
    } else if (tabela_ == "TABCLI") {
      historico = "Apagou cadastro do cliente " + codigo_ + " (controle " + k_ + ")";
    } else if (tabela_ == "TABFOR") {
      historico = "Apagou cadastro do fornecedor " + codigo_ + " (controle " + k_ + ")";
    } else if (tabela_.starts_with("TABATND")) {
      historico = "Apagou atendimento " + k_;
    } else if (tabela_ == "TABEST3A") {
      ApagaVenda();
    } else if (tabela_ == "TABEST4") {
      Executa("delete from tabest5 where lkorcamento=:pChave");
      historico = "Apagou orçamento " + k_;
    }
  }

  // One line of the deletion log; a log that cannot be written is only noted in the history.
  void RegistraLog() {
    try {
      std::filesystem::create_directories(LogApagados().parent_path());
      platform::AppendLines(LogApagados(), {DateTime::Now().ToBrazilian() + " - " + m_.NomeUsuario + " - " +
                                            std::string(tabela_) + " - " + k_});
    } catch (const std::exception& erro) {
      historico += " - Erro ao registrar Log auxiliar de registro apagado: " + std::string(erro.what());
    }
  }

  std::string historico;
  std::vector<std::string> erros;  // each one undoes the whole deletion
  bool cartaoCancelado = false;
  bool cartaoAguardando = false;  // its cancel asked, the answer not read yet
  bool cartaoAConferir = false;   // what the acquirer answered is left to an administrator

 private:
  // Everything the sale recorded: stock, items, cash, receivables, card, cheque and split-receipt records.
  void ApagaVenda() {
    DevolveEstoque();
    ApagaCaixaVenda();
    ApagaReceberVenda();
    GuardaPagamentoNaoCancelado();
    for (const char* tabela : {"tabcar1", "tabchq1", "tabest3r"})
      Executa("delete from " + std::string(tabela) + " where lkest3a=:pChave");
    if (m_.ModoFabricante) Executa("delete from tabdepositos where lkest3a=:pChave");
    historico = "Apagou venda - Pedido " + k_;
    if (!cancelamento_) return;
    cartaoCancelado = cancelamento_->cancelado;
    cartaoAguardando = cancelamento_->semResposta;
    cartaoAConferir = cancelamento_->aConferir;
    // A cancel asked and not answered yet is said to be awaited, one left to an administrator to be so.
    if (!cartaoCancelado && m_.NivelUsuario < 3)
      erros.push_back(std::string(cancelamento_->semResposta ? "O pedido não foi apagado: "
                                                             : "O pagamento no cartão de crédito não foi cancelado: ") +
                      pages::Apara(cancelamento_->motivo));
  }

  // A payment the card program did not cancel outlives its order (level 3 may delete it): its row stays, without
  // the order, and goes to a person with the order's number, so that no card page shows it as an order's payment.
  void GuardaPagamentoNaoCancelado() {
    if (!cancelamento_ || cancelamento_->cancelado) return;
    db::Query& q = m_.qryTmp2;
    q.SetSQL("update tabcar1 set lkest3a=null where controle=:pTransacao and lkest3a=:pChave");
    q.Param("pTransacao", transacao_);
    q.Param("pChave", chave_);
    q.ExecSQL();
    if (comEstado_) cartao::EntregaSemPedido(m_.Conexao, transacao_, chave_, *cancelamento_);
  }

  // The posted card transaction, which must be a card row of this order.
  std::int64_t TransacaoDoPedido(const std::string& transacao) {
    const db::Value id = db::ChaveInteira(web::LeInteiro(transacao));
    if (std::holds_alternative<db::Null>(id)) throw std::runtime_error(kErroSeguranca);
    db::Query q(m_.Conexao, "qryCartaoPedido");
    q.SetSQL("select controle from tabcar1 where controle=:pTransacao and lkest3a=:pChave");
    q.Param("pTransacao", id);
    q.Param("pChave", chave_);
    q.Open();
    if (q.IsEmpty()) throw std::runtime_error(kErroSeguranca);
    return q.FieldByName("controle").AsInt64();
  }

  // The order exists and has items with their products, so its deletion can stand.
  bool VendaComItens() {
    return db::FindsRow(m_.Conexao,
                          "select controle from tabest3a where controle=:pChave and exists(select 1 from tabest3b, "
                          "tabest1 where tabest3b.lkest3a=:pChave and tabest1.controle=tabest3b.lkproduto)",
                          chave_);
  }

  // Each item's quantity goes back to its product by an increment of the stored stock.
  void DevolveEstoque() {
    std::vector<std::pair<double, std::int64_t>> itens;
    db::Query& q = m_.qryTmp;
    q.SetSQL(
        "select tabest3b.quantidade, tabest3b.lkproduto, tabest1.quantidade as quantest1, tabest1.produto "
        "from tabest3b, tabest1 where (tabest3b.lkest3a=:pChave) and (tabest1.controle=tabest3b.lkproduto)");
    q.Param("pChave", chave_);
    for (q.Open(); !q.Eof(); q.Next())
      itens.emplace_back(q.FieldByName("quantidade").AsFloat(), q.FieldByName("lkproduto").AsInt64());
    q.Close();
    long long ultimo = 0;
    for (const auto& [quantidade, produto] : itens) {
      db::Query& u = m_.qryTmp2;
      u.SetSQL("update tabest1 set quantidade=quantidade+:pQuantidade where controle=:pProduto");
      u.Param("pQuantidade", quantidade);
      u.Param("pProduto", produto);
      u.ExecSQL();
      ultimo = u.RowsAffected();
    }
    if (!itens.empty()) {
      Executa("delete from tabest3b where lkest3a=:pChave");
      Executa("delete from tabpdvcaixa where lkest3a=:pChave");
      if (m_.ModoFabricante) Executa("update tabatnd1 set lkest3a=null where lkest3a=:pChave");
    }
    if (itens.empty() || ultimo == 0) erros.push_back("Nenhum produto vendido foi apagado.");
  }

  // The sale's cash entries go when they add up to more than zero; each box loses its own sum.
  void ApagaCaixaVenda() {
    std::vector<std::pair<std::string, Currency>> somas;
    Currency total;
    db::Query& q = m_.qryTmp;
    q.SetSQL(
        "select tabcx1.lkcaixa, sum(tabcx1.valor) as valortotal from tabcx1 where tabcx1.lkest3a=:pChave "
        "group by tabcx1.lkcaixa");
    q.Param("pChave", chave_);
    for (q.Open(); !q.Eof(); q.Next()) {
      somas.emplace_back(q.FieldByName("lkcaixa").AsString(), q.FieldByName("valortotal").AsCurrency());
      total += somas.back().second;
    }
    q.Close();
    if (total <= Currency() || Executa("delete from tabcx1 where lkest3a=:pChave") == 0) return;
    for (const auto& [caixa, soma] : somas) m_.AtualizaSaldoCaixa(caixa, -soma);
  }

  // Instalments never sent to the bank go; once one was, all are marked for write-off at the bank and only
  // those never sent and without a bank go.
  void ApagaReceberVenda() {
    bool algumaNoBanco = false;
    db::Query& q = m_.qryTmp;
    q.SetSQL("select cobdatarem, cobdatareg, lkbanco from tabcr1 where lkest3a=:pChave");
    q.Param("pChave", chave_);
    for (q.Open(); !q.Eof(); q.Next())
      algumaNoBanco = algumaNoBanco || !q.FieldByName("cobdatarem").IsNull() || !q.FieldByName("cobdatareg").IsNull();
    const bool nenhuma = q.IsEmpty();
    q.Close();
    if (nenhuma) return;
    if (!algumaNoBanco) {
      Executa("delete from tabcr1 where lkest3a=:pChave");
      return;
    }
    Executa("update tabcr1 set cobBaixar=1 where lkest3a=:pChave");
    Executa(
        "delete from tabcr1 where (cobdatarem is null) and (cobdatareg is null) and (lkbanco=0 or lkbanco is null) "
        "and (lkest3a=:pChave)");
  }

  // The box and amount of the cash entry, as stored.
  void LeLancamento() {
    db::Query& q = m_.qryTmp;
    q.SetSQL("select LkCaixa, Valor from tabcx1 where controle=:pChave");
    q.Param("pChave", chave_);
    q.Open();
    if (q.IsEmpty()) return;
    caixa_ = q.FieldByName("LkCaixa").AsString();
    valor_ = q.FieldByName("Valor").AsCurrency();
    q.Close();
  }

  std::string Coluna(const char* coluna) {
    db::Query& q = m_.qryTmp;
    q.SetSQL("select " + std::string(coluna) + " from " + std::string(tabela_) + " where controle=:pChave");
    q.Param("pChave", chave_);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
  }

  bool Existe(const std::string& sql, std::optional<db::Value> data = std::nullopt) {
    db::Query& q = m_.qryTmp;
    q.SetSQL(sql);
    q.Param("pChave", chave_);
    if (data) q.Param("pData", *data);
    q.Open();
    return !q.IsEmpty();
  }

  // Runs a statement on the record's key (and `pData`, when given); the rows it touched.
  long long Executa(const std::string& sql, std::optional<db::Value> data = std::nullopt) {
    db::Query& q = m_.qryTmp2;
    q.SetSQL(sql);
    q.Param("pChave", chave_);
    if (data) q.Param("pData", *data);
    q.ExecSQL();
    return q.RowsAffected();
  }

  TwMain& m_;
  std::string_view tabela_;
  std::int64_t chave_;
  std::string k_;
  std::string caixa_, codigo_;
  Currency valor_;
  std::int64_t transacao_ = 0;
  bool comEstado_ = false;  // the card program's table of attempts is there
  std::optional<cartao::Cancelamento> cancelamento_;  // the card program's answer, when it was asked
};

std::string Junta(const std::vector<std::string>& linhas, std::string_view separador) {
  std::string texto;
  for (const std::string& linha : linhas) texto += (texto.empty() ? "" : std::string(separador)) + linha;
  return texto;
}

// The outcome lines of the page: red for a message, green otherwise, and the fate of the card payment the
// order page asked to cancel.
void Resultado(TwMain& m, const std::string& mensagem, const Exclusao& exclusao) {
  auto vermelho = [](const std::string& texto) {
    return std::string(pages::kP) + std::string(pages::kFonteVermelha5) + texto + "</FONT></P>";
  };
  auto verde = [](const std::string& texto) {
    return std::string(pages::kP) + std::string(pages::kFonteSucesso) + "<B>" + texto + "</FONT></P>";
  };
  m.PaginaHTML.push_back(mensagem.empty() ? verde("O registro foi apagado.") : vermelho(mensagem));
  if (!m.CamposEnviados.Value("CANCELARPAGCART").empty())
    m.PaginaHTML.push_back(
        exclusao.cartaoCancelado    ? verde("O pagamento no cartão de crédito foi cancelado.")
        : exclusao.cartaoAguardando ? vermelho("O cancelamento do pagamento no cartão de crédito foi pedido à "
                                               "administradora, aguardando a resposta.")
        : exclusao.cartaoAConferir  ? vermelho("O cancelamento do pagamento no cartão de crédito ficou a conferir por "
                                               "um administrador, na página de cancelamento de pagamentos no cartão.")
                                    : vermelho("O pagamento no cartão de crédito não foi cancelado."));
}

// The page's way back, the alert of its errors, and its end.
void BotoesFinais(TwMain& m, const std::vector<std::string>& erros = {}) {
  m.PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kTabelaJusta) + "<TR>");
  if (!m.CamposEnviados.Value("RETORNO").empty()) CelulaVoltarRetorno(m, "");
  m.BotaoMenuPrincipal(true, true, true, "");
  m.PaginaHTML.push_back("</TR></table>");
  if (!erros.empty()) {
    m.JSAlerta("Ocorreram os seguintes erros:\n" + Junta(erros, "\n"), true);
    m.GravaErro(pages::Apara(Junta(erros, "\r\n")), false);
  }
  m.EnviaPagina();
}

}  // namespace

bool ApagaPedidoDoPagamentoCancelado(TwMain& m, std::int64_t pedido) {
  Exclusao exclusao(m, "TABEST3A", pedido);
  if (exclusao.Apaga() != 1) return false;
  exclusao.Cascata();
  exclusao.RegistraLog();
  return true;
}

bool ApagamentoPermitido(TwMain& m, std::string_view tabela) {
  auto regra = std::find_if(std::begin(kTabelasApagaveis), std::end(kTabelasApagaveis),
                            [&](const TabelaApagavel& t) { return t.nome == tabela; });
  return regra != std::end(kTabelasApagaveis) && (regra->direito.empty() || m.TemDireito(regra->direito)) &&
         m.NivelUsuario >= regra->nivel;
}

// The right and level of the posted table; a table that cannot be deleted from is the action's to refuse.
bool TwMain::AcessoApagarRegistro() {
  const TabelaApagavel* permitida = TabelaPermitida(CamposEnviados);
  return AcessoPermitido(permitida ? permitida->direito : "", permitida ? permitida->nivel : 0);
}

void TwMain::wMainactApagarRegistroAction() {
  const TabelaApagavel& tabela = TabelaPostada(CamposEnviados);
  const std::int64_t chave = pages::LeInteiro(pages::Criptografa(CamposEnviados.Value("CONTROLE"), false));
  if (tabela.recusa && !AcessoPermitidoSe([&] { return !tabela.recusa(*this, chave); })) return;
  Exclusao exclusao(*this, tabela.nome, chave);
  if (auto impedimento = exclusao.Impedimento()) {
    Response.content = std::string(pages::kFonteVermelha5) + *impedimento + std::string(pages::kVoltar);
    return;
  }
  exclusao.CancelaCartao();
  MontaCabecalho("Apagar registro", false, false);
  if (exclusao.PedidoJaApagado()) {
    PaginaHTML.push_back(std::string(pages::kP) + std::string(pages::kFonteSucesso) + "<B>O pedido " +
                         std::to_string(chave) + " já foi apagado.</B></FONT></P>");
    return BotoesFinais(*this);
  }
  std::string mensagem;
  const long long apagados = exclusao.Apaga();
  if (apagados == 0) {
    mensagem = std::string(pages::kErro) + "! O registro não foi apagado.";
  } else if (apagados > 1) {
    mensagem = std::string(pages::kErro) + "! Foram encontrados " + std::to_string(apagados) +
               " registros para apagar na tabela " + std::string(tabela.nome);
    GravaErro(mensagem + ", porém o sistema somente deveria ter apagado controle=" + std::to_string(chave), false);
  } else {
    exclusao.Cascata();
    // A deletion that its cascade undoes is not logged as done.
    if (exclusao.erros.empty()) exclusao.RegistraLog();
    GravaLog(Validador, exclusao.historico);
  }
  for (const std::string& linha : exclusao.erros) mensagem += std::string(pages::kBR) + pages::EscapaHTML(linha);

  Resultado(*this, mensagem, exclusao);
  BotoesFinais(*this, exclusao.erros);
}

}  // namespace tarvex
