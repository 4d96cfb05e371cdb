// Card payments through the local card program: checks, authorisation, cancel, card log and receipt.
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

namespace tarvex::cartao {
namespace {

constexpr std::string_view kPagamento = "pagamento no cartão de crédito";
constexpr std::string_view kSemRetorno =
    "Não houve retorno da admnistradora do cartão de crédito, verifique no portal da Cielo se o pagamento foi "
    "autorizado antes de tentar novamente, para evitar duplicidade";
constexpr std::array<std::string_view, 9> kBandeirasAceitas = {"VISA", "MASTER", "AMEX", "ELO",      "AURA",
                                                                 "JCB",  "DINERS", "DISCOVER", "HIPERCARD"};

std::filesystem::path PastaRetorno() { return caminhos::PastaPrograma() / "PagCartao" / "Retorno"; }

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

// The lines of a cancel's answer once it is whole: its six lines, or a file left unchanged for one whole poll (a card
// program that answers shorter, or stopped writing). Nothing while it is absent or still being written. The clerk's
// page and reconciliation both read an answer by this rule.
std::optional<std::vector<std::string>> RespostaInteira(const std::filesystem::path& arquivo) {
  constexpr std::size_t kLinhasCancelamento = 6;
  std::error_code erro;
  const auto escrita = std::filesystem::last_write_time(arquivo, erro);
  if (erro) return std::nullopt;
  std::vector<std::string> linhas = LeLinhas(arquivo);
  if (linhas.size() >= kLinhasCancelamento) return linhas;
  if (std::filesystem::file_time_type::clock::now() - escrita >= Intervalo()) return linhas;
  return std::nullopt;
}

// The wait for a cancel's answer: looked at, then, while it is not whole, the caller sleeps one interval and looks
// again, at most `esperas` times. Nothing when no whole answer came.
std::optional<std::vector<std::string>> AguardaCancelamento(const std::filesystem::path& arquivo, int esperas) {
  for (int espera = 0;; ++espera) {
    if (const auto& passo = Ganchos().passo) passo("olha");
    if (auto linhas = RespostaInteira(arquivo)) return linhas;
    if (espera == esperas) return std::nullopt;
    std::this_thread::sleep_for(Intervalo());
  }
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

// An attempt of customer `cliente` without order whose charge may stand and is not yet settled (its sale still running,
// or failed before it could take the payment to cancel it): 0 for none. A sale repeated meanwhile would charge the
// card a second time.
std::int64_t CobrancaSemPedido(db::Conexao& conexao, std::int64_t cliente) {
  db::Query q(conexao, "qryCobrancaSemPedido");
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado in ('Autorizando','Aprovado','Cancelando') and tabcar1.lkcliente=:pCliente and "
           "tabcar1.lkest3a is null and tabcar1.cancelado is null order by estado.LkCar1");
  q.Param("pCliente", cliente);
  q.Open();
  return q.IsEmpty() ? 0 : q.Fields(0).AsInt64();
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
bool IniciaProgramaCartao(const std::vector<std::string>& argumentos) {
  if (const auto& programa = Ganchos().programa) return programa(argumentos);
  return platform::IniciaPrograma(Programa(), argumentos, caminhos::PastaPrograma());
}

// The step hook of this thread, called only outside any transaction, so that no step waits on a lock another holds.
void Passo(TwMain& m, std::string_view passo) {
  if (const auto& gancho = Ganchos().passo; gancho && !m.Conexao.InTransaction()) gancho(passo);
}

// Runs statements on their own, outside the request's transaction, so that no later rollback undoes them.
void GravaPorSi(TwMain& m, const std::function<void()>& gravacao) { m.Conexao.ForaDaTransacao(gravacao); }

// The time attempt `id` was cancelled at the acquirer, now, unless it has one.
void MarcaCancelado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryCancelado");
  q.SetSQL("update tabcar1 set cancelado=:pAgora where controle=:pId and cancelado is null");
  q.Param("pAgora", DateTime::Now());
  q.Param("pId", id);
  q.ExecSQL();
}

// The approved answer's lines 3, 4, 5 and 7 in the attempt row.
void GravaLinhasAprovadas(db::Conexao& conexao, std::int64_t id, const std::vector<std::string>& linhas) {
  db::Query grava(conexao, "qryTabCar1");
  grava.SetSQL(
      "update tabcar1 set NSU=:pNSU, Autoriza=:pAutoriza, TID=:pTID, PaymentID=:pPaymentID where controle=:pId");
  grava.Param("pNSU", LinhaDe(linhas, 3));
  grava.Param("pAutoriza", LinhaDe(linhas, 4));
  grava.Param("pTID", LinhaDe(linhas, 5));
  grava.Param("pPaymentID", LinhaDe(linhas, 7));
  grava.Param("pId", id);
  grava.ExecSQL();
}

// --- The attempt's state in the program's table ---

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
bool NoEstado(TwMain& m, const std::string& oque, const std::function<void()>& passo) {
  try {
    passo();
    return true;
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception& erro) {
    m.GravaErroTexto("TabTARVEXCartao " + oque + ": " + erro.what() +
                     " - os pagamentos no cartão seguem sem o estado das tentativas.");
    return false;
  }
}

void Executa(db::Conexao& conexao, const std::string& sql) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL(sql);
  q.ExecSQL();
}

// The attempts of TABCAR1 that have no row in the program's table, no order and no cancel (left by the desktop
// product, or by a version without the table) each get one, once, as their row says they are: reconciliation then
// settles them like any other.
void AssentaSobras(db::Conexao& conexao) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("insert into TabTARVEXCartao(LkCar1,Estado,Desde,Pedidos) select tabcar1.controle, case when "
           "coalesce(tabcar1.tid,'')<>'' then 'Aprovado' else 'Autorizando' end, :pAgora, 0 from tabcar1 where "
           "tabcar1.lkest3a is null and tabcar1.cancelado is null and not exists (select 1 from TabTARVEXCartao "
           "estado where estado.LkCar1=tabcar1.controle)");
  q.Param("pAgora", DateTime::Now());
  q.ExecSQL();
}

// Whether the program's table is there and this login may write it: created when missing (a table of an earlier
// version gets the state columns, and the attempts left without a row get theirs), then each kind of write tried on
// no row.
bool GaranteTabelaEstado(TwMain& m) {
  db::Conexao& conexao = m.Conexao;
  return NoEstado(m, "não gravada", [&] {
    if (!db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) {
      try {
        conexao.ForaDaTransacao([&] {
          conexao.EsperaBreve([&] {
            db::Transacao transacao(conexao);
            transacao.Inicia();
            Executa(conexao, db::PorDialeto(conexao.GetDialect(), std::string(kCriaTabelaEstadoSqlite),
                                            std::string(kCriaTabelaEstadoSqlServer)));
            AssentaSobras(conexao);
            transacao.Commit();
          });
        });
      } catch (const std::exception&) {
        // Another connection may have made it in the meantime.
        if (!db::TemColuna(conexao, "TabTARVEXCartao", "LkCar1")) throw;
      }
    }
    for (const auto& [coluna, tipo] : kColunasAcrescentadas)
      if (!db::TemColuna(conexao, "TabTARVEXCartao", std::string(coluna)))
        conexao.ForaDaTransacao([&] {
          conexao.EsperaBreve([&] {
            db::Transacao transacao(conexao);
            transacao.Inicia();
            Executa(conexao, "alter table TabTARVEXCartao add " + std::string(coluna) + " " + std::string(tipo) +
                                 " NULL");
            // The rows an earlier version left entered their state no later than now.
            if (coluna == "Desde") {
              db::Query desde(conexao, "qryEstadoCartao");
              desde.SetSQL("update TabTARVEXCartao set Desde=:pAgora");
              desde.Param("pAgora", DateTime::Now());
              desde.ExecSQL();
            }
            if (coluna == "Pedidos") AssentaSobras(conexao);
            transacao.Commit();
          });
        });
    Executa(conexao, "insert into TabTARVEXCartao(LkCar1,Estado) select LkCar1,Estado from TabTARVEXCartao where 1=0");
    Executa(conexao, "update TabTARVEXCartao set Estado=Estado where 1=0");
    Executa(conexao, "delete from TabTARVEXCartao where 1=0");
  });
}

// An attempt row that began before the longest wait (:pDia, :pHora).
constexpr std::string_view kAbandonada = "(tabcar1.data<:pDia or (tabcar1.data=:pDia and tabcar1.hora<=:pHora))";
// An attempt that neither has an order nor was cancelled.
constexpr std::string_view kSemPedido = "tabcar1.lkest3a is null and tabcar1.cancelado is null";
// A state row whose payment no live order holds.
constexpr std::string_view kSemPedidoVivo =
    "not exists (select 1 from tabcar1 join tabest3a on tabest3a.controle=tabcar1.lkest3a where "
    "tabcar1.controle=TabTARVEXCartao.LkCar1)";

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

void LimiteAbandonada(db::Query& q) {
  const DateTime limite = Antes(EsperaMaisLonga());
  q.Param("pDia", limite.date);
  q.Param("pHora", limite.time);
}

// An attempt with its state row (`estado`, the alias of its table) that began before the longest wait; one whose row
// says it began in the future (written while the clock was ahead) is as old as its state, whose time reconciliation
// reads as now when it is in the future (AtrasaDesdeFuturo).
std::string AbandonadaComEstado(std::string_view estado) {
  return "(" + std::string(kAbandonada) + " or ((tabcar1.data>:pHoje or (tabcar1.data=:pHoje and "
         "tabcar1.hora>:pAgoraHora)) and " + std::string(estado) + ".Desde<=:pLimiteDesde))";
}
void LimiteAbandonadaComEstado(db::Query& q) {
  LimiteAbandonada(q);
  const DateTime agora = DateTime::Now();
  q.Param("pHoje", agora.date);
  q.Param("pAgoraHora", agora.time);
  q.Param("pLimiteDesde", Antes(EsperaMaisLonga()));
}

// A late approval of an authorisation whose cancel found nothing is still watched for this long after it.
constexpr std::string_view kNoPrazo = "estado.Desde>=:pPrazo";
void Prazo(db::Query& q) { q.Param("pPrazo", Antes(kPrazoRespostaTardia)); }

// The times of the unsettled attempts written while the clock was ahead are read as now, so that their waits run.
void AtrasaDesdeFuturo(db::Conexao& conexao) {
  db::Query q(conexao, "qryDesdeFuturo");
  q.SetSQL("update TabTARVEXCartao set Desde=:pAgora where Estado in " + std::string(kNaoAssentados) +
           " and Desde>:pAgora2");
  const DateTime agora = DateTime::Now();
  q.Param("pAgora", agora);
  q.Param("pAgora2", agora);
  q.ExecSQL();
}

// The attempts a select of their key finds, read whole before any of them is acted on.
std::vector<std::int64_t> Chaves(db::Query& q) {
  std::vector<std::int64_t> ids;
  for (q.Open(); !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInt64());
  q.Close();
  return ids;
}

std::string ListaEstados(const std::vector<Estado>& estados) {
  std::string lista;
  for (const Estado estado : estados) lista += (lista.empty() ? "'" : ",'") + std::string(NomeEstado(estado)) + "'";
  return lista;
}

// The move, by one conditional update that also checks the move's conditions; with `desfecho` the outcome the pages
// show is written with it (an empty one clears it); with `pedido`, only while the cancel asked last is that one (the
// cancel an answer answers). A move into Cancelando counts one more cancel asked. True when this request made it.
bool Muda(db::Conexao& conexao, std::int64_t id, const Mudanca& mudanca,
          std::optional<std::string> desfecho = std::nullopt, std::optional<int> pedido = std::nullopt) {
  const bool pede = mudanca.para == Estado::Cancelando;
  std::string sql = "update TabTARVEXCartao set Anterior=Estado, Estado=:pPara, Desde=:pAgora" +
                    std::string(desfecho ? ", Desfecho=:pDesfecho" : "") +
                    (pede ? ", Pedidos=coalesce(Pedidos,0)+1" : "") + " where LkCar1=:pId and Estado in (" +
                    ListaEstados(mudanca.de) + ")";
  if (mudanca.abandonada)
    sql += " and exists (select 1 from tabcar1 where tabcar1.controle=TabTARVEXCartao.LkCar1 and " +
           AbandonadaComEstado("TabTARVEXCartao") + ")";
  if (mudanca.semPedido) sql += " and " + std::string(kSemPedidoVivo);
  if (mudanca.semResposta) sql += " and Desde<=:pLimite";
  if (pedido) sql += " and coalesce(Pedidos,0)=:pPedidos";
  db::Query q(conexao, "qryMudaEstado");
  q.SetSQL(sql);
  q.Param("pPara", std::string(NomeEstado(mudanca.para)));
  q.Param("pAgora", DateTime::Now());
  if (desfecho)
    q.Param("pDesfecho", desfecho->empty() ? db::Value(db::Null{})
                                           : db::Value(std::string(platform::Utf8Left(*desfecho, kTamanhoDesfecho))));
  q.Param("pId", id);
  if (mudanca.abandonada) LimiteAbandonadaComEstado(q);
  if (mudanca.semResposta) q.Param("pLimite", Antes(EsperaMaisLonga()));
  if (pedido) q.Param("pPedidos", static_cast<std::int64_t>(*pedido));
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

// The move, on its own outside the request's transaction, so that no later rollback undoes it.
bool MudaPorSi(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::optional<std::string> desfecho = std::nullopt) {
  bool feita = false;
  GravaPorSi(m, [&] { feita = Muda(m.Conexao, id, mudanca, std::move(desfecho)); });
  return feita;
}

// An attempt's row in the program's table as a decision reads it.
struct Situacao {
  std::optional<Estado> estado;
  int pedidos = 0;               // the cancels asked of it so far
  std::int64_t apagaPedido = 0;  // the order whose deletion waits for its cancel, 0 for none
};
std::optional<Situacao> LeSituacao(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("select Estado, Pedidos, ApagaPedido from TabTARVEXCartao where LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Situacao{EstadoDeNome(pages::Apara(q.FieldByName("Estado").AsString())),
                  static_cast<int>(q.FieldByName("Pedidos").AsInt64()), q.FieldByName("ApagaPedido").AsInt64()};
}

std::optional<Estado> LeEstado(db::Conexao& conexao, std::int64_t id) {
  const std::optional<Situacao> situacao = LeSituacao(conexao, id);
  return situacao ? situacao->estado : std::nullopt;
}

// What the authorisation's answer file says.
Autorizacao LeAutorizacao(const std::vector<std::string>& linhas, bool respondeu) {
  if (Aprova(linhas)) return Autorizacao::Aprovada;
  return respondeu && !LeNaoAutorizado(linhas, true).semRetorno ? Autorizacao::Negada : Autorizacao::Nenhuma;
}

struct RespostaAutorizacao {
  bool respondeu = false;
  std::vector<std::string> linhas;
  Autorizacao autorizacao = Autorizacao::Nenhuma;
};
RespostaAutorizacao LeRespostaAutorizacao(std::int64_t id) {
  RespostaAutorizacao resposta;
  const std::filesystem::path arquivo = ArquivoRetorno(id);
  resposta.respondeu = std::filesystem::exists(arquivo);
  if (resposta.respondeu) resposta.linhas = LeLinhas(arquivo);
  resposta.autorizacao = LeAutorizacao(resposta.linhas, resposta.respondeu);
  return resposta;
}

// Whether the previous layout of the program's table marks a cancel of attempt `id` asked and not answered.
bool CancelamentoPendenteAntigo(db::Conexao& conexao, std::int64_t id) {
  if (!db::TemColuna(conexao, "TabTARVEXCartao", "CancPendente")) return false;
  db::Query q(conexao, "qryCancPendente");
  q.SetSQL("select LkCar1 from TabTARVEXCartao where LkCar1=:pId and CancPendente=1");
  q.Param("pId", id);
  q.Open();
  return !q.IsEmpty();
}

void DaEstadoInicial(db::Conexao& conexao, std::int64_t id, Estado estado);

// An attempt met without its state (one begun before the table was there, or by a version that kept another
// state) gets it, as its TABCAR1 row says it is. A cancel that version asked and did not record is Cancelando: an
// answer already given is read as its outcome, and none is asked again before the longest wait.
void GaranteEstado(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryTentativa");
  q.SetSQL("select lkest3a, cancelado, tid from tabcar1 where controle=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return;
  const bool cancelado = !q.FieldByName("cancelado").IsNull();
  const bool cancelamentoPedido =
      !cancelado && (std::filesystem::exists(ArquivoCancelamento(id)) || CancelamentoPendenteAntigo(conexao, id));
  const Estado estado = cancelamentoPedido                              ? Estado::Cancelando
                        : !q.FieldByName("lkest3a").IsNull()            ? Estado::Vinculado
                        : cancelado                                     ? Estado::Cancelado
                        : !pages::Apara(q.FieldByName("tid").AsString()).empty() ? Estado::Aprovado
                                                                                  : Estado::Autorizando;
  q.Close();
  DaEstadoInicial(conexao, id, estado);
}

// Attempt `id`, met without its state, gets `estado` (with one cancel counted for Cancelando): its row of an earlier
// layout is filled, or a row is made.
void DaEstadoInicial(db::Conexao& conexao, std::int64_t id, Estado estado) {
  const std::int64_t pedidos = estado == Estado::Cancelando ? 1 : 0;
  db::Query q(conexao, "qryTentativa");
  q.SetSQL("update TabTARVEXCartao set Estado=:pEstado, Desde=:pAgora, Pedidos=:pPedidos where LkCar1=:pId and "
           "Estado is null");
  q.Param("pEstado", std::string(NomeEstado(estado)));
  q.Param("pAgora", DateTime::Now());
  q.Param("pPedidos", pedidos);
  q.Param("pId", id);
  q.ExecSQL();
  q.SetSQL("insert into TabTARVEXCartao(LkCar1,Estado,Desde,Pedidos) select controle, :pEstado, :pAgora, :pPedidos "
           "from tabcar1 where controle=:pId and not exists (select 1 from TabTARVEXCartao where LkCar1=:pId2)");
  q.Param("pEstado", std::string(NomeEstado(estado)));
  q.Param("pAgora", DateTime::Now());
  q.Param("pPedidos", pedidos);
  q.Param("pId", id);
  q.Param("pId2", id);
  try {
    q.ExecSQL();
  } catch (const db::Ocupado&) {
    throw;
  } catch (const std::exception&) {
    // Another request gave it its row in the meantime.
    if (!LeEstado(conexao, id)) throw;
  }
}

// The order deletion that waited for attempt `id`'s cancel is no longer awaited.
void EsqueceExclusao(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryApagaPedido");
  q.SetSQL("update TabTARVEXCartao set ApagaPedido=null where LkCar1=:pId");
  q.Param("pId", id);
  q.ExecSQL();
}

// What is known of an attempt when the answer of its cancel is read: whether it has an order, the cancels asked of it
// so far (the one answered among them) and the state the cancel took it from; nothing once its state row is gone (its
// TABCAR1 row may have gone with its order).
struct Fatos {
  bool pedido = false;
  int pedidos = 1;
  std::optional<Estado> anterior;
};
std::optional<Fatos> LeFatos(db::Conexao& conexao, std::int64_t id, int pedido) {
  db::Query q(conexao, "qryFatosCartao");
  q.SetSQL("select tabcar1.lkest3a, estado.Anterior from TabTARVEXCartao estado left join tabcar1 on "
           "tabcar1.controle=estado.LkCar1 where estado.LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return Fatos{!q.FieldByName("lkest3a").IsNull(), pedido,
               EstadoDeNome(pages::Apara(q.FieldByName("Anterior").AsString()))};
}

constexpr std::string_view kAguardando = "Cancelamento pedido à administradora do cartão, aguardando a resposta.";
constexpr std::string_view kPedidoDeNovo =
    "Cancelamento pedido de novo à administradora do cartão (o pedido anterior ficou sem resposta), aguardando a "
    "resposta.";
constexpr std::string_view kConfira =
    " Um administrador confere no portal da administradora se o pagamento foi cancelado e registra o que encontrou "
    "na página \"Cancelar pagamento no cartão de crédito\" (menu de vendas).";

// The outcome the pages show of an attempt that reached `estado`.
std::string DesfechoDe(Estado estado, const Fatos& fatos, const Cancelamento& cancelamento) {
  switch (estado) {
    case Estado::Cancelado:
    case Estado::NaoCancelado: return fatos.pedido ? "" : DesfechoAprovado(cancelamento);
    case Estado::Cancelando: return std::string(kAguardando);
    case Estado::SemRetorno: return LeNaoAutorizado({}, false).texto;
    case Estado::AConferir:
      return "A conferir: a administradora não aceitou o cancelamento pedido " + std::to_string(fatos.pedidos) +
             (fatos.pedidos > 1 ? " vezes" : " vez") + ", respondendo: \"" + cancelamento.motivo + "\"." +
             std::string(kConfira);
    default: return "";
  }
}

// What a cancel's answer says: only its codes accept it; the reason is the acquirer's free text, kept for a person.
Cancelamento LeCancelamento(const std::vector<std::string>& linhas) {
  const std::string primeira = LinhaDe(linhas, 1);
  if ((primeira == "10" || primeira == "11") && LinhaDe(linhas, 2) == "9") return {.cancelado = true, .motivo = ""};
  return {.motivo = LinhaDe(linhas, 6)};
}

RespostaCancelamento RespostaDe(const Cancelamento& cancelamento) {
  return cancelamento.cancelado ? RespostaCancelamento::Aceito : RespostaCancelamento::Recusado;
}

// The order attempt `id` is the payment of, 0 for none.
std::int64_t PedidoDe(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryPedidoCartao");
  q.SetSQL("select lkest3a from tabcar1 where controle=:pId");
  q.Param("pId", id);
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldByName("lkest3a").AsInt64();
}

// The answer of the cancel asked for attempt `id`, once the card program wrote it whole.
std::optional<Cancelamento> CancelamentoRespondido(std::int64_t id) {
  const auto linhas = RespostaInteira(ArquivoCancelamento(id));
  return linhas ? std::optional(LeCancelamento(*linhas)) : std::nullopt;
}

// What the pages say of an attempt left to a person: its outcome, which quotes the acquirer.
Cancelamento AConferirDe(db::Conexao& conexao, std::int64_t id) {
  db::Query q(conexao, "qryEstadoCartao");
  q.SetSQL("select Desfecho from TabTARVEXCartao where LkCar1=:pId");
  q.Param("pId", id);
  q.Open();
  return {.motivo = q.IsEmpty() ? "" : q.FieldByName("Desfecho").AsString(), .aConferir = true};
}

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
                      Exclusao exclusao = Exclusao::Finaliza) {
  db::Conexao& conexao = m.Conexao;
  const RespostaAutorizacao autorizacao = LeRespostaAutorizacao(id);
  const std::optional<Fatos> fatos = LeFatos(conexao, id, pedido);
  if (!fatos) return false;
  const Mudanca mudanca = cancelamento.naoPedido
                              ? Mudanca{{Estado::Cancelando}, fatos->anterior.value_or(Estado::AConferir)}
                              : MudancaDaResposta(RespostaDe(cancelamento));
  const std::int64_t apagaPedido = LeSituacao(conexao, id).value_or(Situacao{}).apagaPedido;
  const bool aceito = mudanca.para == Estado::Cancelado;
  if (!Muda(conexao, id, mudanca, DesfechoDe(mudanca.para, *fatos, cancelamento),
            aceito ? std::nullopt : std::optional<int>(pedido)))
    return false;
  if (aceito) MarcaCancelado(conexao, id);
  if (autorizacao.autorizacao == Autorizacao::Aprovada) GravaLinhasAprovadas(conexao, id, autorizacao.linhas);
  if (apagaPedido != 0) {
    if (aceito && exclusao == Exclusao::Finaliza) ApagaPedidoDoPagamentoCancelado(m, apagaPedido);
    if (mudanca.para != Estado::AConferir) EsqueceExclusao(conexao, id);
  }
  return true;
}

// The answer of attempt `id`'s cancel recorded, when it is Cancelando and the answer of the cancel asked last came,
// in one transaction: the state and the count of cancels are read before the answer, so that an answer is recorded
// over the cancel it answers only. False otherwise.
bool RegistraSeRespondido(TwMain& m, std::int64_t id) {
  bool registrada = false;
  db::Transacao transacao(m.Conexao);
  m.Conexao.Protegido([&] { transacao.Inicia(); });
  const std::optional<Situacao> situacao = LeSituacao(m.Conexao, id);
  if (situacao && situacao->estado == Estado::Cancelando)
    if (const auto resposta = CancelamentoRespondido(id))
      registrada = RegistraResposta(m, id, *resposta, situacao->pedidos);
  transacao.Commit();
  return registrada;
}

// Moves an earlier cancel's answer aside, so that only the new cancel's answer counts.
void AfastaRespostaAnterior(std::int64_t id) {
  const std::filesystem::path arquivo = ArquivoCancelamento(id);
  if (!std::filesystem::exists(arquivo)) return;
  const std::string base = std::to_string(id) + "-Canc-" + pages::SoNumeros(DateTime::Now().ToBrazilian());
  std::filesystem::path destino = PastaRetorno() / (base + ".ret");
  for (int n = 2; std::filesystem::exists(destino); ++n)
    destino = PastaRetorno() / (base + "-" + std::to_string(n) + ".ret");
  std::filesystem::rename(arquivo, destino);
}

// What a page says when the card program or its answer file is missing: the file's name, its folder only in the
// error file.
std::string SemArquivo(TwMain& m, const std::string& texto, const std::filesystem::path& arquivo) {
  m.GravaErroTexto(texto + arquivo.string());
  return texto + arquivo.filename().string();
}

bool IniciaCancelamento(std::int64_t id) { return IniciaProgramaCartao({"CANC", std::to_string(id)}); }

// Asks the card program to cancel attempt `id` and waits for its answer outside the request's transaction (what
// the request wrote is committed first). `registra`, when given, records the answer as soon as it is read.
Cancelamento PedeEAguarda(TwMain& m, std::int64_t id, int esperas,
                          const std::function<void(const Cancelamento&)>& registra = {}) {
  Cancelamento resultado;
  m.Conexao.ForaDaTransacao([&] {
    const bool iniciado = IniciaCancelamento(id);
    Passo(m, "pedido");
    if (!iniciado) {
      resultado.motivo = SemArquivo(m, "Erro ao executar ", Programa());
      resultado.naoPedido = true;
      return;
    }
    m.AcaoAtual = "Aguardando retorno de PagCartao.exe";
    const std::filesystem::path arquivo = ArquivoCancelamento(id);
    const auto linhas = AguardaCancelamento(arquivo, esperas);
    if (!linhas) {
      resultado.motivo = std::string(kAguardando);
      resultado.semResposta = true;
      return;
    }
    resultado = LeCancelamento(*linhas);
    Passo(m, "lida");
    if (registra) registra(resultado);
  });
  return resultado;
}

// A cancel without the program's table: an earlier answer is moved aside just before it is asked.
Cancelamento PedeSemEstado(TwMain& m, std::int64_t id, int esperas) {
  AfastaRespostaAnterior(id);
  return PedeEAguarda(m, id, esperas);
}

// The move into Cancelando committed before anything is asked of the card program, and in its transaction an
// earlier cancel's answer moved aside: no request can read that answer as the one of the cancel about to be asked.
// `apagaPedido`: the order whose deletion waits for this cancel. The number of the cancel taken, nothing when the move
// was not made.
std::optional<int> TomaEAfasta(TwMain& m, std::int64_t id, const Mudanca& mudanca, std::string_view desfecho,
                               std::int64_t apagaPedido = 0) {
  std::optional<int> pedido;
  GravaPorSi(m, [&] {
    db::Transacao transacao(m.Conexao);
    m.Conexao.Protegido([&] { transacao.Inicia(); });
    if (!Muda(m.Conexao, id, mudanca, std::string(desfecho))) return;
    if (apagaPedido != 0) {
      db::Query q(m.Conexao, "qryApagaPedido");
      q.SetSQL("update TabTARVEXCartao set ApagaPedido=:pPedido where LkCar1=:pId");
      q.Param("pPedido", apagaPedido);
      q.Param("pId", id);
      q.ExecSQL();
    }
    const int numero = LeSituacao(m.Conexao, id).value_or(Situacao{}).pedidos;
    AfastaRespostaAnterior(id);
    transacao.Commit();
    pedido = numero;
    Passo(m, "tomada");
  });
  return pedido;
}

// Takes attempt `id` into Cancelando for `pedinte`: the number of the cancel taken.
std::optional<int> TomaParaCancelar(TwMain& m, std::int64_t id, Pedinte pedinte, std::int64_t apagaPedido = 0) {
  for (const Mudanca& mudanca : TomadasParaCancelar(pedinte))
    if (const auto pedido = TomaEAfasta(m, id, mudanca, kAguardando, apagaPedido)) return pedido;
  return std::nullopt;
}

// What the pages say of a cancel the acquirer accepted when the request cannot go on (the busy page among them).
// `apagaPedido`: the order whose deletion waits for it, which the next request deletes when this one cannot.
std::string AvisoCancelado(std::int64_t id, std::int64_t apagaPedido) {
  if (apagaPedido != 0)
    return std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão de crédito do pedido " +
           std::to_string(apagaPedido) + " foi CANCELADO na administradora do cartão.</B></FONT> O pedido será "
           "apagado pela próxima requisição.";
  return std::string(pages::kFonteSucesso) + "<B>O pagamento no cartão " + std::to_string(id) +
         " foi CANCELADO na administradora do cartão.</B></FONT>";
}

// A cancel asked, the attempt taken in Cancelando (cancel `pedido`), and its answer recorded when one comes within
// the wait: at once, on its own, or, accepted for the deletion of order `apagaPedido`, in the request's transaction,
// with that deletion. A cancel the card program could not be started for was never asked: the attempt goes
// back at once. An answer the database does not record leaves the attempt in Cancelando, for the next request to read
// the answer; nothing more is written after it. An accepted cancel is named by whatever page the request ends with.
Cancelamento CancelaTomada(TwMain& m, std::int64_t id, int esperas, int pedido,
                           std::int64_t apagaPedido = 0) {
  const Exclusao exclusao = apagaPedido != 0 ? Exclusao::DaRequisicao : Exclusao::Finaliza;
  const auto registra = [&](const Cancelamento& resposta) {
    if (resposta.cancelado) m.ComplementoErro = AvisoCancelado(id, apagaPedido);
    if (resposta.cancelado && exclusao == Exclusao::DaRequisicao) return;
    try {
      GravaPorSi(m, [&] {
        db::Transacao transacao(m.Conexao);
        m.Conexao.Protegido([&] { transacao.Inicia(); });
        RegistraResposta(m, id, resposta, pedido);
        transacao.Commit();
        Passo(m, "registro");
      });
    } catch (const std::exception& erro) {
      m.GravaErro("Resposta do cancelamento do pagamento no cartão " + std::to_string(id) +
                      " não gravada: " + erro.what() + " - será lida pela próxima página do cartão.",
                  false, false);
    }
  };
  Cancelamento resultado = PedeEAguarda(m, id, esperas, registra);
  if (resultado.naoPedido) GravaPorSi(m, [&] { RegistraResposta(m, id, resultado, pedido); });
  else if (resultado.cancelado && exclusao == Exclusao::DaRequisicao)
    RegistraResposta(m, id, resultado, pedido, exclusao);
  // Any other answer is a person's (recorded now, or by the next request that reads it).
  resultado.aConferir = !resultado.cancelado && !resultado.semResposta && !resultado.naoPedido;
  return resultado;
}

// The sale's wait for a cancel another request asked of its attempt, at most the sale's cancel wait: the state it
// ends in (Aprovado once the sale's approval is recorded).
Estado AguardaDesfecho(TwMain& m, std::int64_t id) {
  for (int espera = 0;; ++espera) {
    std::optional<Estado> estado;
    GravaPorSi(m, [&] {
      RegistraSeRespondido(m, id);
      if (Muda(m.Conexao, id, kAprova)) estado = Estado::Aprovado;
      else estado = LeEstado(m.Conexao, id);
    });
    if (!estado || *estado != Estado::Cancelando || espera == kEsperasCancelamentoVenda)
      return estado.value_or(Estado::NaoCancelado);
    Passo(m, "espera");
    std::this_thread::sleep_for(Intervalo());
  }
}

// --- Reconciliation: bounded work for the attempts other requests left ---

// Cancel `pedido` of attempt `id`, asked longer ago than the longest wait and never answered (its request or the card
// program died before it was asked or answered), is asked again without waiting, or, asked kMaxPedidos times, goes to
// a person. In one transaction the answer file is looked at again: an answer come meanwhile answers that cancel, and
// is recorded instead.
bool RepedeCancelamento(TwMain& m, std::int64_t id, int pedido) {
  bool repedido = false;
  GravaPorSi(m, [&] {
    db::Transacao transacao(m.Conexao);
    m.Conexao.Protegido([&] { transacao.Inicia(); });
    if (const auto resposta = CancelamentoRespondido(id)) {
      RegistraResposta(m, id, *resposta, pedido);
    } else if (pedido >= kMaxPedidos) {
      Muda(m.Conexao, id, {.de = {Estado::Cancelando}, .para = Estado::AConferir, .semResposta = true},
           "A conferir: o cancelamento foi pedido " + std::to_string(pedido) +
               " vezes à administradora, sem resposta." + std::string(kConfira),
           pedido);
    } else {
      repedido = Muda(m.Conexao, id, kRepedeCancelamento, std::string(kPedidoDeNovo), pedido);
    }
    transacao.Commit();
    if (repedido) Passo(m, "tomada");
  });
  if (!repedido) return false;
  // A program that cannot be started leaves the cancel to be asked again after the longest wait.
  IniciaCancelamento(id);
  Passo(m, "pedido");
  return true;
}

// The cancels asked whose answer came since: recorded; a bounded share of those unanswered past the longest wait
// asked again. Each attempt's state and count of cancels are read before its answer file.
void LeRespostasPendentes(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qryCancelando");
  q.SetSQL("select LkCar1, Pedidos from TabTARVEXCartao where Estado='Cancelando' order by LkCar1");
  std::vector<std::pair<std::int64_t, int>> pendentes;
  for (q.Open(); !q.Eof(); q.Next())
    pendentes.emplace_back(q.Fields(0).AsInt64(), static_cast<int>(q.Fields(1).AsInt64()));
  q.Close();
  std::size_t repedidos = 0;
  for (const auto& [id, pedido] : pendentes) {
    if (const auto resposta = pasta.Tem(ArquivoCancelamento(id)) ? CancelamentoRespondido(id) : std::nullopt)
      RegistraResposta(m, id, *resposta, pedido);
    else if (repedidos < kConciliacoesPorRequisicao && RepedeCancelamento(m, id, pedido)) ++repedidos;
  }
}

// Unanswered authorisations whose cancel found nothing, whose approval came since: approved again, to be cancelled
// once more (each cancel counts towards kMaxPedidos).
void LeAprovacoesTardias(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qrySemRetorno");
  q.SetSQL("select LkCar1 from TabTARVEXCartao estado where Estado='SemRetorno' and " + std::string(kNoPrazo) +
           " order by LkCar1");
  Prazo(q);
  for (const std::int64_t id : Chaves(q)) {
    if (!pasta.Tem(ArquivoRetorno(id))) continue;
    const RespostaAutorizacao resposta = LeRespostaAutorizacao(id);
    if (resposta.autorizacao != Autorizacao::Aprovada) continue;
    GravaLinhasAprovadas(m.Conexao, id, resposta.linhas);
    Muda(m.Conexao, id, kAprovacaoTardia, "");
  }
}

// Attempts without an order and without their state row, begun within the late answer's time (their date drives the
// search, through its index) and older than the longest wait: each the card program answered (so it is this
// program's) gets its row as its TABCAR1 row says it is, a bounded share of them per request; each it never answered
// gets SemArquivo, so that it is not looked at again. The rows left before the table had them got theirs once, when
// it was made.
void DaEstadoAsAntigas(TwMain& m, const PastaRespostas& pasta) {
  db::Query q(m.Conexao, "qrySemEstado");
  // The unary plus keeps the engine off the index of orders, which holds every attempt of no order.
  q.SetSQL("select tabcar1.controle from tabcar1 left join TabTARVEXCartao estado on estado.LkCar1=tabcar1.controle "
           "where tabcar1.data>=:pPrimeiroDia and estado.Estado is null and +tabcar1.lkest3a is null and "
           "tabcar1.cancelado is null and " + std::string(kAbandonada) + " order by tabcar1.controle");
  LimiteAbandonada(q);
  q.Param("pPrimeiroDia", Antes(kPrazoRespostaTardia).date);
  std::size_t feitas = 0;
  for (const std::int64_t id : Chaves(q)) {
    if (!pasta.Tem(ArquivoRetorno(id))) {
      DaEstadoInicial(m.Conexao, id, Estado::SemArquivo);
    } else if (feitas < kConciliacoesPorRequisicao) {
      GaranteEstado(m.Conexao, id);
      ++feitas;
    }
  }
}

// An accepted answer come for an attempt a person holds or settled as not cancelled (its cancel refused or never
// answered before): recorded as a cancel, and the attempt put on the administrator's list with the acquirer's later
// answer, where its settlement finishes the deletion of an order that waited for it. Only attempts whose answer file
// the listing holds are read.
void LeAceitesTardios(TwMain& m, const PastaRespostas& pasta) {
  // Those a person settled are watched for as long as a late answer is believed; those it holds, always.
  db::Query q(m.Conexao, "qryAceitesTardios");
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado='AConferir' and tabcar1.cancelado is null order by estado.LkCar1");
  std::vector<std::int64_t> ids = Chaves(q);
  q.SetSQL("select estado.LkCar1 from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where "
           "estado.Estado in ('NaoCancelado','Vinculado') and " + std::string(kNoPrazo) +
           " and estado.Anterior='AConferir' and tabcar1.cancelado is null order by estado.LkCar1");
  Prazo(q);
  for (const std::int64_t id : Chaves(q)) ids.push_back(id);
  for (const std::int64_t id : ids) {
    if (!pasta.Tem(ArquivoCancelamento(id))) continue;
    const std::optional<Cancelamento> resposta = CancelamentoRespondido(id);
    if (!resposta || !resposta->cancelado) continue;
    const std::optional<Situacao> situacao = LeSituacao(m.Conexao, id);
    if (!situacao || !situacao->estado) continue;
    if (!Muda(m.Conexao, id, {{*situacao->estado}, Estado::AConferir},
              "Cancelado na administradora: a resposta que aceitou o cancelamento chegou depois de o pagamento ficar "
              "com uma pessoa. Confirme no portal da administradora."))
      continue;
    MarcaCancelado(m.Conexao, id);
  }
}

// An attempt whose request is gone, still approved or unanswered: a decline is recorded; otherwise it is taken into
// Cancelando and the cancel asked, its answer left to the requests that come.
void ConciliaTentativa(TwMain& m, std::int64_t id) {
  const RespostaAutorizacao resposta = LeRespostaAutorizacao(id);
  if (resposta.autorizacao == Autorizacao::Negada) {
    Muda(m.Conexao, id, {.de = {Estado::Autorizando}, .para = Estado::Recusado, .abandonada = true},
         LeNaoAutorizado(resposta.linhas, true).texto);
    return;
  }
  if (resposta.autorizacao == Autorizacao::Aprovada) GravaLinhasAprovadas(m.Conexao, id, resposta.linhas);
  const std::optional<int> pedido = TomaParaCancelar(m, id, Pedinte::Conciliacao);
  if (!pedido) return;
  const bool iniciado = IniciaCancelamento(id);
  Passo(m, "pedido");
  if (!iniciado)
    GravaPorSi(m, [&] {
      RegistraResposta(m, id, {.motivo = SemArquivo(m, "Erro ao executar ", Programa()), .naoPedido = true},
                       *pedido);
    });
}

// Every attempt still Autorizando or Aprovado without order, however old (the index on Estado finds them), once its
// request is surely gone: at most kConciliacoesPorRequisicao of them.
void ConciliaAbandonadas(TwMain& m) {
  db::Query q(m.Conexao, "qryAbandonadas");
  // The unary plus keeps the engine off the index of orders, which holds every attempt of no order.
  q.SetSQL("select tabcar1.controle from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 "
           "where estado.Estado in ('Autorizando','Aprovado') and +tabcar1.lkest3a is null and "
           "tabcar1.cancelado is null and " + AbandonadaComEstado("estado") + " order by estado.LkCar1");
  LimiteAbandonadaComEstado(q);
  std::vector<std::int64_t> ids = Chaves(q);
  if (ids.size() > kConciliacoesPorRequisicao) ids.resize(kConciliacoesPorRequisicao);
  for (const std::int64_t id : ids) ConciliaTentativa(m, id);
}

}  // namespace

GanchosCartao& Ganchos() {
  thread_local GanchosCartao ganchos;
  return ganchos;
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
  // A card number has 13 to 19 digits.
  if (!ValidaLuhn(numero) || (!numero.empty() && (numero.size() < 13 || numero.size() > 19)))
    mensagem = "O número do cartão está inválido.";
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
  else if (dados.codSeg.size() <= 2 || dados.codSeg.size() > 4)
    mensagem = "O código de segurança do cartão deve ter 3 ou 4 números.";
  else if (!pages::EhNumero(dados.codSeg))
    mensagem = "Código de segurança do cartão INVÁLIDO. O código de segurança do cartão é composto por 3 ou 4 números.";
  // The printed name is an argument of the card program: it must not read as one of its options.
  if (pages::Apara(dados.nomeImp).starts_with('-'))
    mensagem = "O nome impresso no cartão não pode começar com \"-\".";
  return mensagem;
}

std::optional<std::vector<std::string>> AguardaArquivo(const std::filesystem::path& arquivo,
                                                       std::size_t linhasMinimas, int esperas) {
  for (int espera = 0;; ++espera) {
    // Each look is a step: it runs outside any transaction.
    if (const auto& passo = Ganchos().passo) passo("olha");
    if (std::filesystem::exists(arquivo)) {
      std::vector<std::string> linhas = LeLinhas(arquivo);
      if (linhas.size() >= linhasMinimas || espera == esperas) return linhas;
    } else if (espera == esperas) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(Intervalo());
  }
}

Cancelamento Cancela(TwMain& m, std::int64_t id, int esperas) { return PedeSemEstado(m, id, esperas); }

bool ConciliaTentativas(TwMain& m) {
  if (!GaranteTabelaEstado(m)) return false;
  if (!ProgramaPresente()) return true;
  return NoEstado(m, "não gravada", [&] {
    AtrasaDesdeFuturo(m.Conexao);
    const PastaRespostas pasta;
    LeRespostasPendentes(m, pasta);
    LeAprovacoesTardias(m, pasta);
    LeAceitesTardios(m, pasta);
    DaEstadoAsAntigas(m, pasta);
    ConciliaAbandonadas(m);
  });
}

Cancelamento CancelaManual(TwMain& m, std::int64_t id, bool doPedido, int esperas, bool comEstado,
                           std::int64_t apagaPedido) {
  const std::string tenteDepois = ": tente novamente em alguns minutos.";
  if (!comEstado) {
    // Without the program's table an attempt without order is taken only once its request is surely gone.
    if (!doPedido) {
      db::Query q(m.Conexao, "qryTentativaAntiga");
      q.SetSQL("select controle from tabcar1 where controle=:pId and " + std::string(kAbandonada));
      q.Param("pId", id);
      LimiteAbandonada(q);
      q.Open();
      if (q.IsEmpty())
        return {.motivo = "Este pagamento está em andamento ou sendo encerrado por outra requisição" + tenteDepois,
                .comOutra = true};
    }
    Cancelamento resultado = PedeSemEstado(m, id, esperas);
    if (resultado.cancelado) MarcaCancelado(m.Conexao, id);
    return resultado;
  }
  GravaPorSi(m, [&] {
    GaranteEstado(m.Conexao, id);
    RegistraSeRespondido(m, id);
    Passo(m, "leitura");
  });
  if (const auto pedido = TomaParaCancelar(m, id, doPedido ? Pedinte::PaginaPedido : Pedinte::Pagina, apagaPedido)) {
    return CancelaTomada(m, id, esperas, *pedido, apagaPedido);
  }
  switch (LeEstado(m.Conexao, id).value_or(Estado::Autorizando)) {
    case Estado::Cancelado: return {.cancelado = true, .motivo = ""};
    case Estado::Cancelando: return {.motivo = std::string(kAguardando), .semResposta = true, .comOutra = true};
    case Estado::AConferir: return AConferirDe(m.Conexao, id);
    case Estado::Vinculado:
      if (const std::int64_t pedido = PedidoDe(m.Conexao, id); !doPedido && pedido != 0)
        return {.motivo =
                    "Este pagamento não pode ser cancelado pois é referente ao pedido " + std::to_string(pedido)};
      [[fallthrough]];
    default:
      return {.motivo = "Este pagamento está em andamento ou sendo encerrado por outra requisição" + tenteDepois,
              .comOutra = true};
  }
}

bool EntregaAConferencia(TwMain& m, std::int64_t id) {
  bool entregue = false;
  GravaPorSi(m, [&] {
    entregue = Muda(m.Conexao, id, kEntregaAPessoa,
                    "A conferir: o cancelamento aguardava a resposta da administradora e foi entregue à conferência." +
                        std::string(kConfira));
  });
  return entregue;
}

std::vector<TentativaAConferir> TentativasAConferir(db::Conexao& conexao) {
  db::Query q(conexao, "qryAConferir");
  // An order deleted with its payment left here is named by the deletion that waited for the cancel.
  q.SetSQL("select tabcar1.controle, tabcar1.data, tabcar1.valor, tabcar1.numcard, "
           "coalesce(tabcar1.lkest3a, estado.ApagaPedido) as lkest3a, tabcar1.cancelado, estado.Desfecho "
           "from TabTARVEXCartao estado join tabcar1 on tabcar1.controle=estado.LkCar1 where estado.Estado='AConferir' "
           "order by tabcar1.controle");
  std::vector<TentativaAConferir> tentativas;
  for (q.Open(); !q.Eof(); q.Next())
    tentativas.push_back({q.FieldByName("controle").AsInt64(), q.FieldByName("lkest3a").AsInt64(),
                          q.FieldByName("valor").AsCurrency(), q.FieldByName("data").AsString(),
                          q.FieldByName("numcard").AsString(), q.FieldByName("Desfecho").AsString(),
                          !q.FieldByName("cancelado").IsNull()});
  return tentativas;
}

Conferencia ConfereTentativa(TwMain& m, std::int64_t id, bool cancelado) {
  db::Conexao& conexao = m.Conexao;
  // A cancel the acquirer's codes accepted stands whatever a person registers.
  cancelado = cancelado || db::FindsRow(conexao, "select controle from tabcar1 where controle=:pChave and cancelado is "
                                                 "not null", id);
  const std::int64_t apagaPedido = LeSituacao(conexao, id).value_or(Situacao{}).apagaPedido;
  const std::int64_t pedido = PedidoDe(conexao, id);
  const Estado para = cancelado ? Estado::Cancelado : pedido != 0 ? Estado::Vinculado : Estado::NaoCancelado;
  const std::string desfecho =
      cancelado ? (pedido != 0 ? "" : "Pagamento aprovado sem pedido. Conferido por um administrador: cancelado na "
                                      "administradora.")
                : (pedido != 0 ? "" : "Pagamento aprovado sem pedido. Conferido por um administrador: não cancelado "
                                      "na administradora.");
  Conferencia conferencia;
  if (!Muda(conexao, id, {{Estado::AConferir}, para}, desfecho)) return conferencia;
  conferencia.feita = true;
  conferencia.cancelado = cancelado;
  if (cancelado) MarcaCancelado(conexao, id);
  if (apagaPedido != 0) {
    if (cancelado && ApagaPedidoDoPagamentoCancelado(m, apagaPedido)) conferencia.pedidoApagado = apagaPedido;
    EsqueceExclusao(conexao, id);
  }
  return conferencia;
}

void EntregaSemPedido(db::Conexao& conexao, std::int64_t id, std::int64_t pedido, const Cancelamento& cancelamento) {
  const std::string desfecho =
      "A conferir: o pedido " + std::to_string(pedido) + " foi apagado por um administrador " +
      (cancelamento.semResposta ? std::string("com o cancelamento do pagamento aguardando a resposta da administradora.")
                                : "sem o cancelamento do pagamento (\"" + cancelamento.motivo + "\").") +
      std::string(kConfira);
  if (!Muda(conexao, id, {{Estado::Vinculado, Estado::Cancelando, Estado::AConferir}, Estado::AConferir}, desfecho))
    return;
  db::Query q(conexao, "qryApagaPedido");
  q.SetSQL("update TabTARVEXCartao set ApagaPedido=:pPedido where LkCar1=:pId");
  q.Param("pPedido", pedido);
  q.Param("pId", id);
  q.ExecSQL();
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
