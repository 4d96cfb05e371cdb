// Refused session tokens in the error text file: counted per address and day, written at the first refusal and at
// every tenfold count, so that no visitor can push the shop's real errors out of the file.
#include <algorithm>
#include <charconv>

#include "core/Caminhos.h"
#include "core/TwMain.h"
#include "platform/LogFile.h"

namespace tarvex {
namespace {

// Addresses counted one by one each day; the refusals from any further address are counted together.
constexpr std::size_t kEnderecosContados = 100;
constexpr std::string_view kOutros = "outros endereços";

// 1, 10, 100...: the counts the error file is told of.
bool ContagemAnotada(long long contagem) {
  while (contagem >= 10 && contagem % 10 == 0) contagem /= 10;
  return contagem == 1;
}

// The count of a counter line "<address>;<count>" (0 when it is not one).
long long Contagem(std::string_view linha) {
  long long contagem = 0;
  const std::size_t separador = linha.rfind(';');
  if (separador == std::string_view::npos) return 0;
  std::from_chars(linha.data() + separador + 1, linha.data() + linha.size(), contagem);
  return contagem;
}

}  // namespace

// The counter file holds the day it counts, then one line per address. A count kept by two lines (two processes
// that met a new address at once) only splits that address's count.
void TwMain::AnotaTokenRecusado() {
  try {
    ContaTokenRecusado();
  } catch (const std::exception& erro) {
    GravaErroTexto("Erro de autenticação: token recusado do IP " + IPCliente + " (contagem não gravada: " +
                   erro.what() + ")");
  }
}

void TwMain::ContaTokenRecusado() {
  const std::filesystem::path arquivo = caminhos::TokensRecusados();
  const std::string hoje = Relogio().date.ToBrazilian();
  std::vector<std::string> linhas = platform::ReadLines(arquivo);
  if (linhas.empty() || linhas.front() != hoje) {
    platform::ReplaceFile(arquivo, hoje + "\n");
    linhas = {hoje};
  }
  const auto deChave = [](const std::string& chave) {
    return [prefixo = chave + ";"](std::string_view linha) { return linha.starts_with(prefixo); };
  };
  std::string chave = IPCliente;
  if (linhas.size() > kEnderecosContados && std::ranges::none_of(linhas, deChave(chave))) chave = kOutros;
  long long contagem = 1;
  const bool contada = platform::ReplaceLine(arquivo, deChave(chave), [&](std::string_view linha) {
    contagem = Contagem(linha) + 1;
    return chave + ";" + std::to_string(contagem);
  });
  if (!contada) platform::AppendLines(arquivo, {chave + ";1"});
  if (!ContagemAnotada(contagem)) return;
  const std::string origem = chave == kOutros ? " de " + chave : " do IP " + chave;
  const std::string banco = ModoVariosBancos ? " (" + NomeBanco + ")" : std::string();
  GravaErroTexto(contagem == 1 ? "Erro de autenticação" + banco + ": token recusado" + origem
                               : "Erro de autenticação" + banco + ": " + std::to_string(contagem) +
                                     " tokens recusados hoje" + origem);
}

}  // namespace tarvex
