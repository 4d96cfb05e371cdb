// One card payment of a sale: the authorisation, the recording of its order, the card log, the receipt and the
// failure path's cancel. The module's other jobs are in sales/cartao/.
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

using namespace interno;

bool PagamentoCartao::Recusada(std::string texto) {
  recusa_ = std::move(texto);
  m_.Recusa(recusa_);
  return false;
}

std::optional<std::string> PagamentoCartao::ConfereRegras(const PedidoCartao& pedido) {
  if (!TemInternet())
    return "Não foi possível autorizar o " + std::string(kPagamento) + ", pois o servidor está sem conexão de internet.";
  const std::optional<std::int64_t> numero = web::LeInteiro(pedido.parcelas).SeAusente(0);
  if (!numero || *numero < 0 || *numero > 99) return "Pagamento no cartão de crédito - Número de parcelas inválido!";
  parcelas_ = std::max<long long>(*numero, 1);
  const Bandeira bandeira = LeBandeira(m_.Conexao, pedido.cartao.cartao).value_or(Bandeira{});
  if (bandeira.maximoParcelas > 0 && bandeira.maximoParcelas < parcelas_)
    return "O sistema está configurado para permitir o pagamento com cartão de crédito " + bandeira.nome + " em até " +
           std::to_string(bandeira.maximoParcelas) + " parcela" + (bandeira.maximoParcelas >= 2 ? "s" : "") + ".";
  // The brand as the card program names it; AMEX cards carry a four-digit security code.
  bandeira_ = bandeira.nome;
  if (bandeira_ == "MASTERCARD" || bandeira_ == "CREDICARD") bandeira_ = "MASTER";
  if (bandeira_ == "AM.EXPRESS") {
    bandeira_ = "AMEX";
    if (platform::Utf8Length(pages::Apara(pedido.cartao.codSeg)) != 4)
      return "O código de segurança do AMEX deve ter 4 digitos.";
  }
  if (std::find(kBandeirasAceitas.begin(), kBandeirasAceitas.end(), bandeira_) == kBandeirasAceitas.end())
    return "A bandeira de cartão de crédito " + bandeira_ + " não é aceita.";
  if (const std::int64_t aberta = comEstado_ && pedido.unicaDoCliente ? CobrancaSemPedido(m_.Conexao, pedido.lkCliente) : 0)
    return "O " + std::string(kPagamento) + " " + std::to_string(aberta) +
           " deste cliente, de uma venda que não foi gravada, ainda não foi cancelado. Confira as vendas com cartão: a "
           "venda pode ser repetida depois que ele for cancelado pela conciliação dos pagamentos no cartão, para não "
           "cobrar o cartão duas vezes.";
  return std::nullopt;
}

// The attempt row; the security code goes to the program only, the number truncated.
void PagamentoCartao::InsereTentativa(const PedidoCartao& pedido) {
  db::Query insere(m_.Conexao, "qryTabCar1");
  insere.SetSQL(
      "insert into tabcar1(Data,Hora,Valor,LkCartao,NumCard,Nome,Validade,CodSeg,Parcelas,LkConta,LkCliente,ParcLoja) "
      "values(:pData,:pHora,:pValor,:pCartao,:pNumero,:pNome,:pValidade,'',:pParcelas,:pConta,:pCliente,:pParcLoja)");
  const DateTime agora = DateTime::Now();
  insere.Param("pData", agora.date);
  insere.Param("pHora", agora.time);
  insere.Param("pValor", pedido.valor);
  insere.Param("pCartao", web::LeChave(pedido.cartao.cartao).value_or(0));
  insere.Param("pNumero", NumeroTruncado(pedido.cartao.numero));
  insere.Param("pNome", pages::Apara(pedido.cartao.nomeImp));
  insere.Param("pValidade", pages::Apara(pedido.cartao.validade));
  insere.Param("pParcelas", static_cast<std::int64_t>(parcelas_));
  insere.Param("pConta", pedido.lkConta);
  insere.Param("pCliente", pedido.lkCliente);
  insere.Param("pParcLoja", static_cast<std::int64_t>(parcelas_ > 1));
  id_ = insere.ExecInsert();
  if (comEstado_) InsereEstado();
}

// The attempt's row in the program's table, Autorizando, committed with the attempt row before the card program
// starts.
void PagamentoCartao::InsereEstado() {
  comEstado_ = NoEstado(m_, "não gravada", [&] {
    db::Query insere(m_.Conexao, "qryEstadoCartao");
    insere.SetSQL("insert into TabTARVEXCartao(LkCar1,Estado,Desde) values(:pId,:pEstado,:pAgora)");
    insere.Param("pId", id_);
    insere.Param("pEstado", std::string(NomeEstado(Estado::Autorizando)));
    insere.Param("pAgora", DateTime::Now());
    insere.ExecSQL();
  });
}

bool PagamentoCartao::Autoriza(const PedidoCartao& pedido) {
  comEstado_ = ConciliaTentativas(m_);
  if (auto recusa = ConfereRegras(pedido)) return Recusada(*recusa);
  InsereTentativa(pedido);
  const std::string programa = Programa().string();
  m_.AcaoAtual = "Executando " + programa;
  const std::string valor = produtos::NumeroSimples(pedido.valor);
  RegistraNoLog(valor);

  // The attempt row is committed with the request's work so far, so that nothing is held while the program runs. The
  // request goes on without a write transaction: the sale takes the write lock again to record itself, inside its
  // failure path, so a lock it cannot get cancels an approved payment.
  const std::vector<std::string> argumentos = {bandeira_,
                                               pages::SoNumeros(pedido.cartao.numero),
                                               pages::Apara(pedido.cartao.validade),
                                               pages::Apara(pedido.cartao.codSeg),
                                               pages::Apara(pedido.cartao.nomeImp),
                                               valor,
                                               std::to_string(parcelas_),
                                               std::to_string(id_)};
  const std::filesystem::path arquivo = ArquivoRetorno(id_);
  m_.TransacaoRequisicao.Commit();
  const bool iniciado = IniciaProgramaCartao(argumentos);
  std::optional<std::vector<std::string>> resposta;
  if (iniciado) {
    m_.AcaoAtual = "Aguardando retorno de PagCartao.exe";
    resposta = AguardaArquivo(arquivo, 7, kEsperasAutorizacao);
  }
  if (!iniciado) {
    ApagaTentativa(Estado::Autorizando);
    return Recusada(SemArquivo(m_, "Erro ao executar ", programa));
  }

  if (resposta) {
    m_.AcaoAtual = "Lendo " + arquivo.string();
    linhas_ = *resposta;
    EstendeLog(" | RET: " + Linha(1) + " | NSU: " + Linha(3) + " | AUT: " + Linha(4) + " | TID: " + Linha(5) +
               " | MSG: " + Linha(6));
    if (platform::EqualsAsciiNoCase(Linha(2), "KE"))
      m_.MensagemAlerta = "Entre em contato com a Cielo para habilitar vendas para a bandeira " + bandeira_;
  } else {
    EstendeLog(" | Arquivo " + arquivo.string() + " não encontrado!");
  }
  aprovado_ = resposta && Aprova(linhas_);
  // An approval is recorded at once, by itself, before anything below can fail; a cancel another request asked
  // meanwhile is waited for.
  if (aprovado_) {
    const Estado estado = GravaOuFalha(m_, "A aprovação do pagamento no cartão " + std::to_string(id_) +
                                               " não pôde ser gravada",
                                       [&] {
                                         GravaResposta();
                                         if (!comEstado_ || MudaPorSi(m_, id_, kAprova)) return Estado::Aprovado;
                                         return AguardaDesfecho(m_, id_);
                                       });
    if (estado != Estado::Aprovado) {
      aprovado_ = false;
      return Recusada(RecusaTomada(estado));
    }
  }
  if (resposta && resposta->size() < 7) {
    if (!aprovado_) ApagaTentativa(Estado::Autorizando);
    throw std::runtime_error("O arquivo de retorno " + arquivo.filename().string() + " está incompleto.");
  }
  if (aprovado_) return true;
  // An answer that may still come stays with its attempt, for reconciliation to cancel after the longest wait.
  if (!comEstado_ || !LeNaoAutorizado(linhas_, resposta.has_value()).semRetorno) {
    m_.AcaoAtual = "Apagando registro em TabCar1";
    ApagaTentativa(Estado::Autorizando);
  }
  return Recusada(RecusaNaoAutorizado(resposta.has_value()));
}

// What the sale says when a cancel another request asked took its payment.
std::string PagamentoCartao::RecusaTomada(Estado estado) const {
  const std::string pagamento = "O pagamento no cartão " + std::to_string(id_);
  if (estado == Estado::Cancelado)
    return pagamento + " foi CANCELADO por um cancelamento pedido durante a venda: a venda não foi gravada.";
  if (estado == Estado::Cancelando)
    return pagamento + " está sendo cancelado por outra requisição, ainda sem a resposta da administradora: a venda "
                       "não foi gravada.";
  if (estado == Estado::AConferir)
    return pagamento + " teve um cancelamento pedido durante a venda, que a administradora não aceitou: a venda não "
                       "foi gravada, e o pagamento ficou a conferir por um administrador na página \"Cancelar "
                       "pagamento no cartão de crédito\".";
  return pagamento + " foi tomado por um cancelamento ou por outra requisição, que o está encerrando: a venda não "
                     "foi gravada.";
}

// The refusal of an answer that did not approve, recorded with the acquirer's message.
std::string PagamentoCartao::RecusaNaoAutorizado(bool respondeu) {
  if (respondeu && !web::LeInteiro(Linha(1)))
    m_.GravaErro("ERRO! Código retornado pela Cielo não é um número (" + Linha(1) + ")", false, false);
  const NaoAutorizado recusa = LeNaoAutorizado(linhas_, respondeu);
  m_.GravaErro(recusa.texto + (recusa.semRetorno ? Motivo(Linha(6)) : ""), false);
  return recusa.texto.ends_with('.') ? recusa.texto : recusa.texto + '.';
}

void PagamentoCartao::RegistraNoLog(const std::string& valor) {
  std::string coluna = std::string(platform::Utf8Left(valor, 7));
  coluna.resize(std::max<std::size_t>(coluna.size(), 7), ' ');
  try {
    std::filesystem::create_directories(LogCartao().parent_path());
    platform::AppendLines(LogCartao(), {DateTime::Now().ToBrazilian() + " - Valor: " + coluna +
                                        "| LkCar1: " + std::to_string(id_)});
  } catch (const std::exception& erro) {
    m_.GravaErro("Erro em " + LogCartao().string() + ": " + erro.what(), false, false);
  }
}

void PagamentoCartao::EstendeLog(const std::string& extensao) {
  try {
    platform::ReplaceLine(
        LogCartao(), [&](std::string_view linha) { return LinhaDaTentativa(linha, id_); },
        [&](std::string_view linha) { return std::string(linha) + extensao; });
  } catch (const std::exception& erro) {
    m_.GravaErro("Erro em " + LogCartao().string() + ": " + erro.what(), false, false);
  }
}

// With its state row, the attempt goes only from state `de`: that row is deleted first, by a conditional delete.
void PagamentoCartao::ApagaTentativa(Estado de) {
  GravaPorSi(m_, [&] {
    db::Query apaga(m_.Conexao, "qryTabCar1");
    if (comEstado_) {
      apaga.SetSQL("delete from TabTARVEXCartao where LkCar1=:pId and Estado=:pEstado");
      apaga.Param("pId", id_);
      apaga.Param("pEstado", std::string(NomeEstado(de)));
      apaga.ExecSQL();
      if (apaga.RowsAffected() != 1) return;
    }
    apaga.SetSQL("delete from tabcar1 where controle=:pId");
    apaga.Param("pId", id_);
    apaga.ExecSQL();
  });
}

void PagamentoCartao::GravaResposta() {
  GravaPorSi(m_, [&] { GravaLinhasAprovadas(m_.Conexao, id_, linhas_); });
}

void PagamentoCartao::VinculaPedido(std::int64_t pedido) {
  // With its row in the program's table the attempt moves there, in the sale's transaction; without, the link's own
  // condition decides.
  const bool vinculado = GravaOuFalha(
      m_, "O pagamento no cartão " + std::to_string(id_) + " não pôde ser gravado com o pedido", [&] {
        const bool tomada = comEstado_ && Muda(m_.Conexao, id_, kVincula);
        db::Query vincula(m_.Conexao, "qryTabCar1");
        vincula.SetSQL("update tabcar1 set LkEst3a=:pPedido where controle=:pId and " + std::string(kSemPedido));
        vincula.Param("pPedido", pedido);
        vincula.Param("pId", id_);
        if (!comEstado_ || tomada) vincula.ExecSQL();
        return comEstado_ ? tomada : vincula.RowsAffected() == 1;
      });
  if (!vinculado)
    throw std::runtime_error("O pagamento no cartão " + std::to_string(id_) +
                             " foi tomado por um cancelamento ou por outra requisição, que o está encerrando: a venda "
                             "não foi gravada.");
}

void PagamentoCartao::AnotaPedido(std::int64_t pedido) {
  EstendeLog(" | LkEst3a: " + std::to_string(pedido));
  try {
    const std::filesystem::path arquivo = ArquivoRetorno(id_);
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) throw std::runtime_error("Não foi possível abrir o arquivo " + arquivo.string());
    std::string conteudo((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    entrada.close();
    // The line ends as the file's lines do.
    const std::string fim = conteudo.empty() || conteudo.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    if (!conteudo.empty() && conteudo.back() != '\n') conteudo += fim;
    platform::ReplaceFile(arquivo, conteudo + "LkEst3a: " + std::to_string(pedido) + fim);
  } catch (const std::exception& erro) {
    m_.GravaErro("Erro ao monitorar venda com cartão: " + std::string(erro.what()), false, false);
  }
}

std::optional<std::filesystem::path> PagamentoCartao::CopiaComprovante() {
  const std::filesystem::path comprovante =
      caminhos::PastaPrograma() / "PagCartao" / "Comprovantes" / (std::to_string(id_) + ".txt");
  // The session token names the folder only when it is the digits it should be.
  if (!std::filesystem::exists(comprovante) || m_.Validador.empty() || !pages::EhNumero(m_.Validador))
    return std::nullopt;
  const std::filesystem::path pasta = caminhos::PastaPrograma() / "temp" / m_.Validador;
  std::filesystem::create_directories(pasta);
  const std::filesystem::path copia = pasta / "Comprovante de pagamento.txt";
  std::filesystem::copy_file(comprovante, copia, std::filesystem::copy_options::overwrite_existing);
  return copia;
}

Cancelamento PagamentoCartao::CancelaAposFalha() {
  if (!aprovado_) return {};
  try {
    m_.TransacaoRequisicao.Rollback();
  } catch (const std::exception&) {
    // The connection is gone: the engine undid the sale, and the take below says what becomes of the payment.
  }
  if (!comEstado_) {
    Cancelamento resultado = Cancela(m_, id_, kEsperasCancelamentoVenda);
    if (resultado.cancelado) ApagaTentativa(Estado::Cancelado);
    return resultado;
  }
  // The payment is taken first, so that no other request cancels it too; one that another request is cancelling
  // is waited for, and taken back when that cancel was refused. Nothing is asked that could not be written first:
  // with the database busy or refusing the move the attempt stays as it is, for reconciliation to cancel after the
  // longest wait.
  std::optional<int> pedido;
  try {
    pedido = TomaParaCancelar(m_, id_, Pedinte::Venda);
    if (!pedido) {
      const Estado estado = AguardaDesfecho(m_, id_);
      if (estado == Estado::Cancelado) return {.cancelado = true, .motivo = ""};
      if (estado == Estado::Aprovado) pedido = TomaParaCancelar(m_, id_, Pedinte::Venda);
      if (!pedido) return {.motivo = RecusaTomada(estado), .comOutra = true};
    }
  } catch (const std::exception& erro) {
    const bool ocupado = dynamic_cast<const db::Ocupado*>(&erro) != nullptr;
    if (!ocupado) m_.GravaErroTexto("Cancelamento do pagamento no cartão " + std::to_string(id_) + " não gravado: " +
                                    erro.what());
    return {.motivo = std::string(ocupado ? "Banco de dados ocupado" : "Cancelamento não gravado no banco de dados") +
                      ": o pagamento será cancelado pela conciliação dos pagamentos no cartão."};
  }
  Cancelamento resultado = CancelaTomada(m_, id_, kEsperasCancelamentoVenda, *pedido);
  // A cancelled attempt of no order needs no row; one that stays is shown cancelled.
  if (resultado.cancelado) {
    try {
      ApagaTentativa(Estado::Cancelado);
    } catch (const std::exception&) {
    }
  }
  return resultado;
}

}  // namespace tarvex::cartao
