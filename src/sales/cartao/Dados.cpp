// The card data the payment page posts: the brand, the validity, the number's check digit.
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

// Reads a card brand by its tabcart key, with none when the text is not a key or no row has it.
// The name is trimmed and upper-cased so that ConfereBandeiraCartao's exact comparisons match.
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

// Needs more than 4 characters. Characters 0–1 are the month, character 2 is any separator, and up
// to 4 characters from 3 are the year. Years below 1000 get 2000 added: "05/27" gives 05/2027.
std::optional<Validade> LeValidade(std::string_view validade) {
  if (validade.size() <= 4) return std::nullopt;
  const std::optional<std::int64_t> mes = web::LeInteiro(validade.substr(0, 2));
  std::optional<std::int64_t> ano = web::LeInteiro(validade.substr(3, 4));
  if (!mes || !ano || *ano < 0 || *mes < 1 || *mes > 12) return std::nullopt;
  if (*ano < 1000) *ano += 2000;
  // The limit is the first day of the following month: 05/2027 gives 2027-06-01, and 12/2027 gives
  // 2028-01-01 through the year carry.
  Date limite{static_cast<int>(*ano + (*mes == 12)), static_cast<int>(*mes % 12 + 1), 1};
  return Validade{pages::PreencheZeros(*mes, 2) + "/" + pages::PreencheZeros(*ano, 4), limite};
}

}  // namespace interno

using namespace interno;

// Skips non-digits. Starting from the rightmost digit, every second digit is doubled, and 9 is
// taken off when the double exceeds 9. Example: "79927398713" sums to 70, so it passes. An empty
// text sums to 0 and passes too.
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

// The number must start with 1–9 and its brand key must resolve. Each known brand accepts a set of
// leading digits, so ELO accepts a leading 4, 5 or 6. A brand not listed accepts any leading
// digit.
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

// Each check below overwrites the message, so only the last failing one is returned, and an empty
// text means all passed. An empty number passes the Luhn and length tests but then fails the brand
// check. An empty validity is not checked; a valid one is rewritten as MM/AAAA.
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
      // The card counts as expired only after the first day of the month following its validity.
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

// Keeps the first 6 digits (only when there are 13 or more) and the last 4, with stars between.
// For example, "4111111111111111" becomes "411111******1111". With 4 or fewer digits, every digit
// becomes a star.
std::string NumeroTruncado(std::string_view numero) {
  const std::string digitos = pages::SoNumeros(numero);
  const std::size_t inicio = digitos.size() >= 13 ? 6 : 0, fim = digitos.size() >= 4 ? digitos.size() - 4 : 0;
  if (fim <= inicio) return std::string(digitos.size(), '*');
  return digitos.substr(0, inicio) + std::string(fim - inicio, '*') + digitos.substr(fim);
}

}  // namespace tarvex::cartao
