// Card payments through the local card program: checks, authorisation, cancel, card log and receipt.
#include "sales/PagamentoCartao.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "core/Caminhos.h"
#include "db/Dialeto.h"
#include "pages/Rotinas.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"
#include "platform/Processo.h"
#include "platform/Text.h"
#include "stock/Produtos.h"
#include "web/Campos.h"

namespace tarvex::cartao {
namespace {

constexpr std::string_view kPagamento = "pagamento no cartão de crédito";
constexpr std::string_view kSemRetorno =
    "Não houve retorno da admnistradora do cartão de crédito, verifique no portal da Cielo se o pagamento foi "
    "autorizado antes de tentar novamente, para evitar duplicidade";
constexpr std::array<std::string_view, 9> kBandeirasAceitas = {"VISA", "MASTER", "AMEX", "ELO",      "AURA",
                                                                 "JCB",  "DINERS", "DISCOVER", "HIPERCARD"};

std::filesystem::path PastaRetorno() { return caminhos::PastaPrograma() / "PagCartao" / "Retorno"; }

// The brand row of a posted key: its upper-cased name and the most instalments; nothing for a key that is
// not a whole number or names no brand.
struct Bandeira {
  std::string nome;
  long long maximoParcelas = 0;
};
std::optional<Bandeira> LeBandeira(db::Conexao& conexao, std::string_view lkCartao) {
  const auto chave = web::LeChave(lkCartao);
  if (!chave) return std::nullopt;
  db::Query q(conexao, "qryBandeira");
  q.SetSQL("select Cartao, MaxParcSemJuros from tabcart where controle=:pCartao");
  q.Param("pCartao", static_cast<std::int64_t>(*chave));
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Bandeira{platform::UpperCase(pages::Apara(q.FieldByName("Cartao").AsString())),
                  q.FieldByName("MaxParcSemJuros").AsInt64()};
}

// "MM/YYYY" of a validity whose month is characters 1-2 and year characters 4-7 (below 1000: plus 2000), and
// the last day the card is good for: the first day of the following month.
struct Validade {
  std::string texto;
  Date limite;
};
std::optional<Validade> LeValidade(std::string_view validade) {
  if (validade.size() <= 4) return std::nullopt;
  const std::optional<std::int64_t> mes = web::LeInteiro(validade.substr(0, 2));
  std::optional<std::int64_t> ano = web::LeInteiro(validade.substr(3, 4));
  if (!mes || !ano || *ano < 0 || *mes < 1 || *mes > 12) return std::nullopt;
  if (*ano < 1000) *ano += 2000;
  Date limite{static_cast<int>(*ano + (*mes == 12)), static_cast<int>(*mes % 12 + 1), 1};
  return Validade{pages::PreencheZeros(*mes, 2) + "/" + pages::PreencheZeros(*ano, 4), limite};
}

// The answer file's lines: trimmed, Windows-1252 taken as such.
std::vector<std::string> LeLinhas(const std::filesystem::path& arquivo) {
  std::vector<std::string> linhas = platform::ReadLines(arquivo);
  for (std::string& linha : linhas) linha = pages::Apara(platform::ToUtf8FromWindows1252IfNeeded(linha));
  return linhas;
}

std::string LinhaDe(const std::vector<std::string>& linhas, std::size_t numero) {
  return numero >= 1 && numero <= linhas.size() ? linhas[numero - 1] : std::string();
}

// RET 1 approves; RET 2 approves an operation that still has to be confirmed.
bool Aprova(const std::vector<std::string>& linhas) { return LinhaDe(linhas, 1) == "1" || LinhaDe(linhas, 1) == "2"; }

// " (reason)", or nothing without one.
std::string Motivo(const std::string& mensagem) { return mensagem.empty() ? "" : " (" + mensagem + ")"; }

// What an answer that did not approve says (`respondeu` false: there was no answer). No answer, or a code that is
// no number or lies outside 0 to 399, asks to look at the acquirer's portal, with the HTTP error and the service's
// message; any other code is a decline, with the reason the card program gave.
struct NaoAutorizado {
  std::string texto;
  bool semRetorno = false;
};
NaoAutorizado LeNaoAutorizado(const std::vector<std::string>& linhas, bool respondeu) {
  const std::string mensagem = LinhaDe(linhas, 6);
  std::optional<std::int64_t> codigo;
  if (respondeu) codigo = web::LeInteiro(LinhaDe(linhas, 1));
  if (codigo && *codigo >= 0 && *codigo <= 399)
    return {"Pagamento no cartão de crédito não foi autorizado" + Motivo(mensagem)};
  std::string texto(kSemRetorno);
  if (codigo && *codigo >= 400 && *codigo <= 511) texto += " (Erro HTTP " + std::to_string(*codigo) + ")";
  if (!mensagem.empty()) texto += ". Retorno do webservice: " + mensagem;
  return {texto, true};
}

// The outcome of an approved payment that has no order, after the cancel.
std::string DesfechoAprovado(const Cancelamento& cancelamento) {
  return "Pagamento aprovado sem pedido. " +
         (cancelamento.cancelado ? std::string("O pagamento no cartão foi CANCELADO.")
                                 : "O pagamento no cartão de crédito NÃO foi cancelado. Motivo: " + cancelamento.motivo);
}

// The card log line of attempt `id`: the one that holds "| LkCar1: <id>" followed by its end or a blank.
bool LinhaDaTentativa(std::string_view linha, std::int64_t id) {
  const std::string marca = "| LkCar1: " + std::to_string(id);
  const std::size_t pos = linha.find(marca);
  if (pos == std::string_view::npos) return false;
  const std::size_t depois = pos + marca.size();
  return depois == linha.size() || linha[depois] == ' ';
}

// Runs statements on their own, outside the request's transaction, so that no later rollback undoes them.
void GravaPorSi(TwMain& m, const std::function<void()>& gravacao) { m.Conexao.ForaDaTransacao(gravacao); }

// --- Attempts left behind ---

constexpr std::size_t kTamanhoDesfecho = 500;

// The program's own record of each attempt, keyed by its TABCAR1 row: Conciliado, when the request that holds the
// attempt took it; Desfecho, its outcome; CancPendente, 1 while the answer of a cancel sent for it is awaited.
constexpr std::string_view kCriaTabelaEstadoSqlite =
    "create table if not exists TabTARVEXCartao (LkCar1 INTEGER PRIMARY KEY, Conciliado DATETIME, "
    "Desfecho VARCHAR(500), CancPendente INTEGER)";
constexpr std::string_view kCriaTabelaEstadoSqlServer =
    "create table TabTARVEXCartao (LkCar1 INT NOT NULL PRIMARY KEY, Conciliado DATETIME NULL, "
    "Desfecho VARCHAR(500) NULL, CancPendente INT NULL)";

// Runs `passo` on the program's table; false, with one line in the error file, when the engine refuses it (no
// right). A lock that could not be had stays the busy page.
bool NoEstado(TwMain& m, const std::string& oque, const std::function<void()>& passo) {
  try {
    passo();
    return true;
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    m.GravaErroTexto("TabTARVEXCartao " + oque + ": " + erro.what() +
                     " - a conciliação dos pagamentos no cartão não é feita.");
    return false;
  }
}

// Whether the program's table is there, created when missing (on its own, outside the request's transaction).
bool GaranteTabelaEstado(TwMain& m) {
  db::Conexao& conexao = m.Conexao;
  if (db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) return true;
  return NoEstado(m, "não criada", [&] {
    db::Query cria(conexao, "qryTabelaCartao");
    cria.SetSQL(db::PorDialeto(conexao.GetDialect(), std::string(kCriaTabelaEstadoSqlite),
                               std::string(kCriaTabelaEstadoSqlServer)));
    try {
      conexao.ForaDaTransacao([&] { conexao.EsperaBreve([&] { cria.ExecSQL(); }); });
    } catch (const std::exception&) {
      // Another connection may have made it in the meantime.
      if (!db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) throw;
    }
  });
}

// An attempt row that began before the longest wait (:pDia, :pHora).
constexpr std::string_view kAbandonada = "(tabcar1.data<:pDia or (tabcar1.data=:pDia and tabcar1.hora<=:pHora))";
// An attempt of the program's table (its columns prefixed by `prefixo`) that no request holds: not taken, or taken
// by a request that is gone (longer ago than the longest wait, :pLimite).
std::string Livre(std::string_view prefixo) {
  const std::string coluna = std::string(prefixo) + "Conciliado";
  return "(" + coluna + " is null or " + coluna + "<=:pLimite)";
}
// An attempt that neither has an order nor was cancelled.
constexpr std::string_view kSemPedido = "tabcar1.lkest3a is null and tabcar1.cancelado is null";

// The moment `espera` ago, to the second.
DateTime Antes(std::chrono::milliseconds espera) {
  using namespace std::chrono;
  const DateTime agora = DateTime::Now();
  const sys_seconds momento = agora.date.ToSysDays() + seconds(agora.time.SecondsOfDay()) - ceil<seconds>(espera);
  const sys_days dia = floor<days>(momento);
  const hh_mm_ss hora(momento - dia);
  return {Date::FromSysDays(dia), Time{static_cast<int>(hora.hours().count()),
                                       static_cast<int>(hora.minutes().count()),
                                       static_cast<int>(hora.seconds().count()), 0}};
}

// Binds the limits of the conditions above that the statement holds.
void Limites(db::Query& q, bool livre, bool abandonada) {
  const DateTime limite = Antes(EsperaMaisLonga());
  if (livre) q.Param("pLimite", limite);
  if (!abandonada) return;
  q.Param("pDia", limite.date);
  q.Param("pHora", limite.time);
}

// The attempts a select of their key finds, read whole before any of them is acted on.
std::vector<std::int64_t> Chaves(db::Query& q) {
  std::vector<std::int64_t> ids;
  for (q.Open(); !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInt64());
  q.Close();
  return ids;
}

std::vector<std::int64_t> TentativasAbandonadas(db::Conexao& conexao) {
  db::Query q(conexao, "qryAbandonadas");
  q.SetSQL("select tabcar1.controle from tabcar1 join TabTARVEXCartao estado on estado.LkCar1=tabcar1.controle "
           "where " + std::string(kSemPedido) + " and estado.Desfecho is null and " + Livre("estado.") + " and " +
           std::string(kAbandonada) + " order by tabcar1.controle");
  Limites(q, true, true);
  return Chaves(q);
}

// Takes attempt `id` in the program's table for this request: true when it has it now, false when another request
// has it, it has an order or was cancelled. `abandonada`: only an attempt older than the longest wait that has no
// outcome yet, as reconciliation takes one; otherwise as the sale and a manual cancel take one.
bool TomaTentativa(db::Conexao& conexao, std::int64_t id, bool abandonada) {
  db::Query q(conexao, "qryTomaTentativa");
  q.SetSQL("update TabTARVEXCartao set Conciliado=:pAgora where LkCar1=:pId and " + Livre("TabTARVEXCartao.") +
           (abandonada ? " and Desfecho is null" : "") +
           " and exists (select 1 from tabcar1 where tabcar1.controle=TabTARVEXCartao.LkCar1 and " +
           std::string(kSemPedido) + (abandonada ? " and " + std::string(kAbandonada) : "") + ")");
  q.Param("pAgora", DateTime::Now());
  q.Param("pId", id);
  Limites(q, true, abandonada);
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

// Whether attempt `id` has its row in the program's table.
bool TemEstado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("select LkCar1 from TabTARVEXCartao where LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  return !q.IsEmpty();
}

// Whether attempt `id` began before the longest wait.
bool Abandonada(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryTentativaAntiga");
  q.SetSQL("select controle from tabcar1 where controle=:pId and " + std::string(kAbandonada));
  q.Param("pId", id);
  Limites(q, false, true);
  q.Open();
  return !q.IsEmpty();
}

// The outcome of a taken attempt, which is given back (a manual cancel may take it then); `cancelado`: its cancel
// was accepted now; a cancel that got no answer is read again later (CancPendente).
void GravaDesfecho(db::Conexao& conexao, std::int64_t id, const std::string& desfecho, const Cancelamento& cancelamento) {
  if (cancelamento.cancelado) MarcaCancelado(conexao, id);
  db::Query q(conexao, "qryDesfecho");
  q.SetSQL("update TabTARVEXCartao set Desfecho=:pDesfecho, CancPendente=:pPendente, Conciliado=null where "
           "LkCar1=:pId and Desfecho is null");
  q.Param("pDesfecho", std::string(platform::Utf8Left(desfecho, kTamanhoDesfecho)));
  q.Param("pPendente", cancelamento.semResposta ? db::Value(std::int64_t{1}) : db::Value(db::Null{}));
  q.Param("pId", id);
  q.ExecSQL();
}

// The approved answer's lines 3, 4, 5 and 7 in the attempt row.
void GravaLinhasAprovadas(db::Conexao& conexao, std::int64_t id, const std::vector<std::string>& linhas) {
  db::Query grava(conexao, "qryTabCar1");
  grava.SetSQL("update tabcar1 set NSU=:pNSU, Autoriza=:pAutoriza, TID=:pTID, PaymentID=:pPaymentID where controle=:pId");
  grava.Param("pNSU", LinhaDe(linhas, 3));
  grava.Param("pAutoriza", LinhaDe(linhas, 4));
  grava.Param("pTID", LinhaDe(linhas, 5));
  grava.Param("pPaymentID", LinhaDe(linhas, 7));
  grava.Param("pId", id);
  grava.ExecSQL();
}

// What a cancel's answer says.
Cancelamento LeCancelamento(const std::vector<std::string>& linhas) {
  Cancelamento resultado;
  const std::string primeira = LinhaDe(linhas, 1);
  resultado.cancelado = (primeira == "10" || primeira == "11") && LinhaDe(linhas, 2) == "9";
  if (!resultado.cancelado) resultado.motivo = LinhaDe(linhas, 6);
  return resultado;
}

// The answer of a cancel already asked for attempt `id`, when the card program wrote it.
std::optional<Cancelamento> CancelamentoRespondido(std::int64_t id) {
  const std::filesystem::path arquivo = ArquivoCancelamento(id);
  if (!std::filesystem::exists(arquivo)) return std::nullopt;
  const std::vector<std::string> linhas = LeLinhas(arquivo);
  if (linhas.size() < 2) return std::nullopt;  // still being written
  return LeCancelamento(linhas);
}

// One abandoned attempt, once taken: its answer file as the card program left it decides.
void ConciliaTentativa(TwMain& m, std::int64_t id) {
  if (!TomaTentativa(m.Conexao, id, true)) return;
  const std::filesystem::path arquivo = ArquivoRetorno(id);
  const bool respondeu = std::filesystem::exists(arquivo);
  const std::vector<std::string> linhas = respondeu ? LeLinhas(arquivo) : std::vector<std::string>();
  if (!Aprova(linhas)) return GravaDesfecho(m.Conexao, id, LeNaoAutorizado(linhas, respondeu).texto, {});
  GravaLinhasAprovadas(m.Conexao, id, linhas);
  const std::optional<Cancelamento> anterior = CancelamentoRespondido(id);
  const Cancelamento cancelamento = anterior ? *anterior : Cancela(m, id, kEsperasCancelamentoVenda, false);
  // What the program did outside stays whatever becomes of the request's transaction.
  GravaPorSi(m, [&] { GravaDesfecho(m.Conexao, id, DesfechoAprovado(cancelamento), cancelamento); });
}

// The cancels that got no answer in their wait, whose answer came since: the outcome becomes what the card program
// did. Each row is taken by the update that clears its mark, so that one request alone writes it.
void LeCancelamentosAtrasados(TwMain& m) {
  db::Query q(m.Conexao, "qryCancPendentes");
  q.SetSQL("select LkCar1 from TabTARVEXCartao where CancPendente=1 order by LkCar1");
  for (const std::int64_t id : Chaves(q)) {
    const std::optional<Cancelamento> cancelamento = CancelamentoRespondido(id);
    if (!cancelamento) continue;
    q.SetSQL("update TabTARVEXCartao set Desfecho=:pDesfecho, CancPendente=null where LkCar1=:pId and CancPendente=1");
    q.Param("pDesfecho", std::string(platform::Utf8Left(DesfechoAprovado(*cancelamento), kTamanhoDesfecho)));
    q.Param("pId", id);
    q.ExecSQL();
    if (q.RowsAffected() == 1 && cancelamento->cancelado) MarcaCancelado(m.Conexao, id);
  }
}

}  // namespace

void MarcaCancelado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryCancelado");
  q.SetSQL("update tabcar1 set cancelado=:pAgora where controle=:pId and cancelado is null");
  q.Param("pAgora", DateTime::Now());
  q.Param("pId", id);
  q.ExecSQL();
}

std::filesystem::path Programa() {
  return platform::Setting("TARVEX_PAGCARTAO", (caminhos::PastaPrograma() / "PagCartao.exe").string());
}

bool ProgramaPresente() {
  std::error_code erro;
  return std::filesystem::is_regular_file(Programa(), erro);
}

std::chrono::milliseconds Intervalo() {
  const auto valor = web::LeInteiro(platform::Setting("TARVEX_PAGCARTAO_INTERVALO", "1000"));
  return std::chrono::milliseconds(valor ? *valor : 1000);
}

std::chrono::milliseconds EsperaMaisLonga() {
  return (kEsperasAutorizacao + 1 + kEsperasCancelamentoExclusao + 1) * Intervalo() + std::chrono::minutes(1);
}

std::filesystem::path ArquivoRetorno(std::int64_t id) { return PastaRetorno() / (std::to_string(id) + ".ret"); }
std::filesystem::path ArquivoCancelamento(std::int64_t id) {
  return PastaRetorno() / (std::to_string(id) + "-Canc.ret");
}
std::filesystem::path LogCartao() { return platform::MapPath("c:\\quorin\\PagCartVendas.log"); }

bool ValidaLuhn(std::string_view numero) {
  int soma = 0;
  bool dobra = false;
  for (auto c = numero.rbegin(); c != numero.rend(); ++c) {
    if (!pages::EhDigito(*c)) continue;
    int digito = *c - '0';
    if (dobra) digito = digito * 2 > 9 ? digito * 2 - 9 : digito * 2;
    soma += digito;
    dobra = !dobra;
  }
  return soma % 10 == 0;
}

bool ConfereBandeiraCartao(db::Conexao& conexao, std::string_view lkCartao, std::string_view numero) {
  const std::string aparado = pages::Apara(numero);
  if (aparado.empty() || aparado[0] < '1' || aparado[0] > '9') return false;
  const auto bandeira = LeBandeira(conexao, lkCartao);
  if (!bandeira) return false;
  const char primeiro = aparado[0];
  auto comeca = [&](std::string_view digitos) { return digitos.find(primeiro) != std::string_view::npos; };
  const std::string& nome = bandeira->nome;
  if (nome == "VISA") return comeca("4");
  if (nome == "DISCOVER") return comeca("6");
  if (nome == "ELO") return comeca("456");
  if (nome == "HIPERCARD") return comeca("36");
  if (nome == "AM.EXPRESS" || nome == "DINERS") return comeca("3");
  if (nome == "CREDICARD" || nome == "MASTERCARD") return comeca("25");
  return true;
}

std::string ConfereDadosCartao(db::Conexao& conexao, DadosCartao& dados, Date hoje) {
  std::string mensagem;
  const std::string numero = pages::SoNumeros(dados.numero);
  if (!ValidaLuhn(numero)) mensagem = "O número do cartão está inválido.";
  else if (!ConfereBandeiraCartao(conexao, dados.cartao, numero))
    mensagem = "O número do cartão não coincide com a bandeira selecionada.";
  if (!dados.validade.empty()) {
    if (const auto validade = LeValidade(dados.validade)) {
      if (hoje > validade->limite) mensagem = "Este cartão está vencido!";
      dados.validade = validade->texto;
    } else {
      mensagem = "A validade do cartão está incorreta, use o formato MM/AAAA (dois dígitos para o mês, separador e 4 "
                 "dígitos para o ano).";
    }
  }
  if (dados.codSeg.empty())
    mensagem = "Informe o código de segurança do cartão, composto por 3 ou 4 números.";
  else if (dados.codSeg.size() <= 2)
    mensagem = "O código de segurança do cartão deve ter 3 ou 4 números.";
  else if (!pages::EhNumero(dados.codSeg))
    mensagem = "Código de segurança do cartão INVÁLIDO. O código de segurança do cartão é composto por 3 ou 4 números.";
  return mensagem;
}

std::optional<std::vector<std::string>> AguardaArquivo(const std::filesystem::path& arquivo,
                                                       std::size_t linhasMinimas, int esperas) {
  for (int espera = 0;; ++espera) {
    if (std::filesystem::exists(arquivo)) {
      std::vector<std::string> linhas = LeLinhas(arquivo);
      if (linhas.size() >= linhasMinimas || espera == esperas) return linhas;
    } else if (espera == esperas) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(Intervalo());
  }
}

Cancelamento Cancela(TwMain& m, std::int64_t id, int esperas, bool moveAnterior) {
  const std::filesystem::path arquivo = ArquivoCancelamento(id);
  if (moveAnterior && std::filesystem::exists(arquivo)) {
    const std::string base = std::to_string(id) + "-Canc-" + pages::SoNumeros(DateTime::Now().ToBrazilian());
    std::filesystem::path destino = PastaRetorno() / (base + ".ret");
    for (int n = 2; std::filesystem::exists(destino); ++n) destino = PastaRetorno() / (base + "-" + std::to_string(n) + ".ret");
    std::filesystem::rename(arquivo, destino);
  }
  Cancelamento resultado;
  m.Conexao.ForaDaTransacao([&] {
    if (!platform::IniciaPrograma(Programa(), {"CANC", std::to_string(id)}, caminhos::PastaPrograma())) {
      resultado.motivo = "Erro ao executar " + Programa().string();
      return;
    }
    m.AcaoAtual = "Aguardando retorno de PagCartao.exe";
    const auto linhas = AguardaArquivo(arquivo, 2, esperas);
    if (!linhas) {
      resultado.motivo = "Não foi localizado o arquivo de retorno " + arquivo.string();
      resultado.semResposta = true;
      return;
    }
    resultado = LeCancelamento(*linhas);
  });
  return resultado;
}

bool ConciliaTentativas(TwMain& m) {
  if (!GaranteTabelaEstado(m)) return false;
  if (!ProgramaPresente()) return true;
  return NoEstado(m, "conciliação interrompida", [&] {
    LeCancelamentosAtrasados(m);
    for (const std::int64_t id : TentativasAbandonadas(m.Conexao)) ConciliaTentativa(m, id);
  });
}

std::optional<std::string> TomaParaCancelamentoManual(TwMain& m, std::int64_t id, bool comEstado) {
  const bool tomada = comEstado && TemEstado(m.Conexao, id) ? TomaTentativa(m.Conexao, id, false)
                                                            : Abandonada(m.Conexao, id);
  if (tomada) return std::nullopt;
  return "Este pagamento está em andamento ou sendo encerrado por outra requisição: tente novamente em alguns minutos.";
}

void ConcluiCancelamentoManual(TwMain& m, std::int64_t id, const Cancelamento& cancelamento) {
  if (cancelamento.cancelado || cancelamento.semResposta) return;
  NoEstado(m, "não gravada", [&] {
    GravaPorSi(m, [&] {
      db::Query q(m.Conexao, "qryDevolveTentativa");
      q.SetSQL("update TabTARVEXCartao set Conciliado=null where LkCar1=:pId");
      q.Param("pId", id);
      q.ExecSQL();
    });
  });
}

std::string NumeroTruncado(std::string_view numero) {
  const std::string digitos = pages::SoNumeros(numero);
  const std::size_t inicio = digitos.size() >= 13 ? 6 : 0, fim = digitos.size() >= 4 ? digitos.size() - 4 : 0;
  if (fim <= inicio) return std::string(digitos.size(), '*');
  return digitos.substr(0, inicio) + std::string(fim - inicio, '*') + digitos.substr(fim);
}

std::string PagamentoCartao::Linha(std::size_t numero) const { return LinhaDe(linhas_, numero); }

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

// The attempt's row in the program's table, committed with the attempt row.
void PagamentoCartao::InsereEstado() {
  comEstado_ = NoEstado(m_, "não gravada", [&] {
    db::Query insere(m_.Conexao, "qryEstadoCartao");
    insere.SetSQL("insert into TabTARVEXCartao(LkCar1) values(:pId)");
    insere.Param("pId", id_);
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
  const bool iniciado = platform::IniciaPrograma(Programa(), argumentos, caminhos::PastaPrograma());
  std::optional<std::vector<std::string>> resposta;
  if (iniciado) {
    m_.AcaoAtual = "Aguardando retorno de PagCartao.exe";
    resposta = AguardaArquivo(arquivo, 7, kEsperasAutorizacao);
  }
  if (!iniciado) {
    ApagaTentativa();
    return Recusada("Erro ao executar " + programa);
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
  // An approval is recorded at once, by itself, before anything below can fail.
  if (aprovado_) GravaResposta();
  if (resposta && resposta->size() < 7) {
    if (!aprovado_) ApagaTentativa();
    throw std::runtime_error("O arquivo de retorno " + arquivo.string() + " está incompleto.");
  }
  if (aprovado_) return true;
  // An answer that may still come stays with its attempt, for reconciliation to read after the longest wait.
  if (!comEstado_ || !LeNaoAutorizado(linhas_, resposta.has_value()).semRetorno) {
    m_.AcaoAtual = "Apagando registro em TabCar1";
    ApagaTentativa();
  }
  return Recusada(RecusaNaoAutorizado(resposta.has_value()));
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

void PagamentoCartao::ApagaTentativa() {
  GravaPorSi(m_, [&] {
    db::Query apaga(m_.Conexao, "qryTabCar1");
    apaga.SetSQL("delete from tabcar1 where controle=:pId");
    apaga.Param("pId", id_);
    apaga.ExecSQL();
    if (!comEstado_) return;
    apaga.SetSQL("delete from TabTARVEXCartao where LkCar1=:pId");
    apaga.Param("pId", id_);
    apaga.ExecSQL();
  });
}

void PagamentoCartao::GravaResposta() {
  GravaPorSi(m_, [&] { GravaLinhasAprovadas(m_.Conexao, id_, linhas_); });
}

void PagamentoCartao::VinculaPedido(std::int64_t pedido) {
  // With its row in the program's table the attempt is taken there; without, the link's own condition decides.
  const bool tomada = comEstado_ && TomaTentativa(m_.Conexao, id_, false);
  db::Query vincula(m_.Conexao, "qryTabCar1");
  vincula.SetSQL("update tabcar1 set LkEst3a=:pPedido where controle=:pId and " + std::string(kSemPedido));
  vincula.Param("pPedido", pedido);
  vincula.Param("pId", id_);
  if (!comEstado_ || tomada) vincula.ExecSQL();
  if (comEstado_ ? !tomada : vincula.RowsAffected() != 1)
    throw std::runtime_error("O pagamento no cartão " + std::to_string(id_) +
                             " foi tomado por um cancelamento ou por outra requisição, que o está encerrando: a venda "
                             "não foi gravada.");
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

void PagamentoCartao::AnotaPedidoNoLog(std::int64_t pedido) { EstendeLog(" | LkEst3a: " + std::to_string(pedido)); }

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
  m_.TransacaoRequisicao.Rollback();
  if (!TomaParaCancelar())
    return {.motivo = "O pagamento no cartão " + std::to_string(id_) + " está sendo encerrado por outra requisição.",
            .comOutra = true};
  Cancelamento resultado = Cancela(m_, id_, kEsperasCancelamentoVenda, false);
  if (resultado.cancelado) ApagaTentativa();
  else if (comEstado_)
    NoEstado(m_, "não gravada",
             [&] { GravaPorSi(m_, [&] { GravaDesfecho(m_.Conexao, id_, DesfechoAprovado(resultado), resultado); }); });
  return resultado;
}

// The attempt is taken before its cancel, so that no reconciliation cancels it too. When the row cannot be
// written (the write lock held elsewhere) the cancel goes all the same: a payment cancelled twice is refused the
// second time, one never cancelled stays charged.
bool PagamentoCartao::TomaParaCancelar() {
  if (!comEstado_) return true;
  try {
    bool tomada = false;
    GravaPorSi(m_, [&] { tomada = TomaTentativa(m_.Conexao, id_, false); });
    return tomada;
  } catch (const std::exception& erro) {
    m_.GravaErro("Erro ao reservar o pagamento no cartão " + std::to_string(id_) +
                     " para o cancelamento: " + erro.what(),
                 false, false);
    return true;
  }
}

}  // namespace tarvex::cartao
