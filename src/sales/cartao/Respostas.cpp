// The hand-off to the card program: its command lines, its answer files and when an answer is whole, what an
// answer says.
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
namespace interno {

std::filesystem::path PastaRetorno() { return caminhos::PastaPrograma() / "PagCartao" / "Retorno"; }

std::vector<std::string> LeLinhas(const std::filesystem::path& arquivo) {
  std::vector<std::string> linhas = platform::ReadLines(arquivo);
  for (std::string& linha : linhas) linha = pages::Apara(platform::ToUtf8FromWindows1252IfNeeded(linha));
  return linhas;
}

// The answer counts as whole once it has six lines, or, if shorter, once its last write is at
// least one Intervalo old. A failed time read means the file is absent, so nothing is returned.
// For example, with a 1000 ms interval, four lines written 1.2 s ago are returned, but four lines
// written 0.3 s ago give nothing yet.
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

// The file is looked at esperas+1 times, with a sleep between looks and none after the last. For
// example, esperas 3 gives looks 0 to 3 and three sleeps, and esperas 0 gives one look and no
// sleep.
std::optional<std::vector<std::string>> AguardaCancelamento(const std::filesystem::path& arquivo, int esperas) {
  for (int espera = 0;; ++espera) {
    // The step hook runs before each look, while no transaction is open.
    if (const auto& passo = Ganchos().passo) passo("olha");
    if (auto linhas = RespostaInteira(arquivo)) return linhas;
    if (espera == esperas) return std::nullopt;
    std::this_thread::sleep_for(Intervalo());
  }
}

std::string LinhaDe(const std::vector<std::string>& linhas, std::size_t numero) {
  return numero >= 1 && numero <= linhas.size() ? linhas[numero - 1] : std::string();
}

bool Aprova(const std::vector<std::string>& linhas) { return LinhaDe(linhas, 1) == "1" || LinhaDe(linhas, 1) == "2"; }

std::string Motivo(const std::string& mensagem) { return mensagem.empty() ? "" : " (" + mensagem + ")"; }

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

// The id must be followed by the end of the line or a blank, so id 12 does not match "| LkCar1:
// 123". Only the first occurrence of the mark is checked.
bool LinhaDaTentativa(std::string_view linha, std::int64_t id) {
  const std::string marca = "| LkCar1: " + std::to_string(id);
  const std::size_t pos = linha.find(marca);
  if (pos == std::string_view::npos) return false;
  const std::size_t depois = pos + marca.size();
  return depois == linha.size() || linha[depois] == ' ';
}

// When the thread's hook is set, it takes the place of starting the real program.
bool IniciaProgramaCartao(const std::vector<std::string>& argumentos) {
  if (const auto& programa = Ganchos().programa) return programa(argumentos);
  return platform::IniciaPrograma(Programa(), argumentos, caminhos::PastaPrograma());
}

// A non-approving answer is Negada only when its code is 0 to 399. For example, "5" is Negada,
// while "500", or no file at all, is Nenhuma.
Autorizacao LeAutorizacao(const std::vector<std::string>& linhas, bool respondeu) {
  if (Aprova(linhas)) return Autorizacao::Aprovada;
  return respondeu && !LeNaoAutorizado(linhas, true).semRetorno ? Autorizacao::Negada : Autorizacao::Nenhuma;
}

// Whether there was an answer is judged by the file existing, and its lines are read at once
// without waiting for it to be whole.
RespostaAutorizacao LeRespostaAutorizacao(std::int64_t id) {
  RespostaAutorizacao resposta;
  const std::filesystem::path arquivo = ArquivoRetorno(id);
  resposta.respondeu = std::filesystem::exists(arquivo);
  if (resposta.respondeu) resposta.linhas = LeLinhas(arquivo);
  resposta.autorizacao = LeAutorizacao(resposta.linhas, resposta.respondeu);
  return resposta;
}

Cancelamento LeCancelamento(const std::vector<std::string>& linhas) {
  const std::string primeira = LinhaDe(linhas, 1);
  if ((primeira == "10" || primeira == "11") && LinhaDe(linhas, 2) == "9") return {.cancelado = true, .motivo = ""};
  return {.motivo = LinhaDe(linhas, 6)};
}

std::optional<Cancelamento> CancelamentoRespondido(std::int64_t id) {
  const auto linhas = RespostaInteira(ArquivoCancelamento(id));
  return linhas ? std::optional(LeCancelamento(*linhas)) : std::nullopt;
}

// The earlier answer is renamed, for id 42, from "42-Canc.ret" to "42-Canc-<digits of now>.ret".
// If that name is taken, "-2", "-3" and so on are added, which frees the name for the new answer.
void AfastaRespostaAnterior(std::int64_t id) {
  const std::filesystem::path arquivo = ArquivoCancelamento(id);
  if (!std::filesystem::exists(arquivo)) return;
  const std::string base = std::to_string(id) + "-Canc-" + pages::SoNumeros(DateTime::Now().ToBrazilian());
  std::filesystem::path destino = PastaRetorno() / (base + ".ret");
  for (int n = 2; std::filesystem::exists(destino); ++n)
    destino = PastaRetorno() / (base + "-" + std::to_string(n) + ".ret");
  std::filesystem::rename(arquivo, destino);
}

// The error file gets the full path, but the page shows only the file name.
std::string SemArquivo(TwMain& m, const std::string& texto, const std::filesystem::path& arquivo) {
  m.GravaErroTexto(texto + arquivo.string());
  return texto + arquivo.filename().string();
}

bool IniciaCancelamento(std::int64_t id) { return IniciaProgramaCartao({"CANC", std::to_string(id)}); }

Cancelamento PedeEAguarda(TwMain& m, std::int64_t id, int esperas,
                          const std::function<void(const Cancelamento&)>& registra) {
  Cancelamento resultado;
  // Starting the program and the whole wait happen outside the request's transaction, so no lock
  // is held while sleeping.
  m.Conexao.ForaDaTransacao([&] {
    const bool iniciado = IniciaCancelamento(id);
    // This step runs after the start is tried, whether or not the start succeeded.
    Passo(m, "pedido");
    if (!iniciado) {
      resultado.motivo = SemArquivo(m, "Erro ao executar ", Programa());
      resultado.naoPedido = true;
      return;
    }
    m.AcaoAtual = "Aguardando retorno de PagCartao.exe";
    const std::filesystem::path arquivo = ArquivoCancelamento(id);
    const auto linhas = AguardaCancelamento(arquivo, esperas);
    // When the wait runs out, the answer is semResposta with the waiting text, and registra is not
    // called.
    if (!linhas) {
      resultado.motivo = std::string(kAguardando);
      resultado.semResposta = true;
      return;
    }
    resultado = LeCancelamento(*linhas);
    Passo(m, "lida");
    // The answer is recorded within the same block that is outside the transaction, as soon as it
    // has been read.
    if (registra) registra(resultado);
  });
  return resultado;
}

Cancelamento PedeSemEstado(TwMain& m, std::int64_t id, int esperas) {
  AfastaRespostaAnterior(id);
  return PedeEAguarda(m, id, esperas);
}

}  // namespace interno

using namespace interno;

// The hooks are thread_local, so each thread has its own. They are empty by default, which means
// the real program runs and no step hook is called.
GanchosCartao& Ganchos() {
  thread_local GanchosCartao ganchos;
  return ganchos;
}

std::filesystem::path Programa() {
  // The TARVEX_PAGCARTAO setting, when present, replaces the default path inside the program
  // folder.
  return platform::Setting("TARVEX_PAGCARTAO", (caminhos::PastaPrograma() / "PagCartao.exe").string());
}

bool ProgramaPresente() {
  std::error_code erro;
  return std::filesystem::is_regular_file(Programa(), erro);
}

// A setting that is not a whole number falls back to 1000 ms, and any whole number is used as it
// is.
std::chrono::milliseconds Intervalo() {
  const auto valor = web::LeInteiro(platform::Setting("TARVEX_PAGCARTAO_INTERVALO", "1000"));
  return std::chrono::milliseconds(valor ? *valor : 1000);
}

std::chrono::milliseconds EsperaMaisLonga() {
  // Each wait makes one more look than it sleeps, hence the +1 for each, and one minute more is
  // added on top.
  return (kEsperasAutorizacao + 1 + kEsperasCancelamentoExclusao + 1) * Intervalo() + std::chrono::minutes(1);
}

std::filesystem::path ArquivoRetorno(std::int64_t id) { return PastaRetorno() / (std::to_string(id) + ".ret"); }

std::filesystem::path ArquivoCancelamento(std::int64_t id) {
  return PastaRetorno() / (std::to_string(id) + "-Canc.ret");
}

std::filesystem::path LogCartao() { return platform::MapPath("c:\\quorin\\PagCartVendas.log"); }

// This returns as soon as linhasMinimas lines are there. At the last look it returns whatever
// lines exist, or nothing only if the file is absent. For example, with 6 lines needed and esperas
// 2, a 3-line file at the third look returns those 3 lines.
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

}  // namespace tarvex::cartao
