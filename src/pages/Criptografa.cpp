// XOR scrambling with a backward cyclic key stream and a weighted checksum of the hex body.
#include "pages/Criptografa.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

#include "platform/Folders.h"

namespace tarvex::pages {
namespace {

constexpr std::string_view kChavePadrao = "Kp7rWm4tQz9vBn2hY";
constexpr std::string_view kChaveConexao = "XB27F0C93E4D815A6C0F7B2E9D43A61F";
const std::string kErroSeguranca = "Erro de segurança";

// The key read backwards and cyclically: value character i meets key character (n-1-i mod n).
unsigned char ChaveEm(std::string_view chave, std::size_t i) {
  return static_cast<unsigned char>(chave[chave.size() - 1 - i % chave.size()]);
}

std::uint32_t Soma(std::string_view corpo) {
  std::uint32_t soma = 0;
  for (std::size_t i = 0; i < corpo.size(); ++i)
    soma += static_cast<unsigned char>(corpo[i]) * static_cast<std::uint32_t>(i % 9 + 1);
  return soma;
}

int DigitoHex(char c, std::string_view texto) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::invalid_argument("'$" + std::string(texto) + "' is not a valid integer value");
}

std::uint32_t LeHex(std::string_view texto) {
  std::uint32_t valor = 0;
  for (char c : texto) valor = valor * 16 + static_cast<std::uint32_t>(DigitoHex(c, texto));
  return valor;
}

// The characters of a UTF-8 text, each cut to its low 8 bits; a byte that is not UTF-8 counts as one.
std::string OitoBits(std::string_view texto) {
  std::string saida;
  auto tamanho = static_cast<int32_t>(texto.size());
  for (int32_t i = 0; i < tamanho;) {
    int32_t inicio = i;
    UChar32 c = 0;
    U8_NEXT(texto.data(), i, tamanho, c);
    if (c < 0) {
      c = static_cast<unsigned char>(texto[static_cast<std::size_t>(inicio)]);
      i = inicio + 1;
    }
    saida += static_cast<char>(c & 0xFF);
  }
  return saida;
}

// The character of an 8-bit code (U+0000 to U+00FF) in UTF-8.
void AcrescentaCaractere(std::string& texto, unsigned codigo) {
  if (codigo < 0x80) {
    texto += static_cast<char>(codigo);
  } else {
    texto += static_cast<char>(0xC0 | codigo >> 6);
    texto += static_cast<char>(0x80 | (codigo & 0x3F));
  }
}

}  // namespace

std::string ChavePadrao() { return platform::Setting("TARVEX_CHAVE_PARAMETROS", kChavePadrao); }
std::string ChaveConexao() { return platform::Setting("TARVEX_CHAVE_CONEXAO", kChaveConexao); }

std::string Criptografa(std::string_view texto, bool cifrar, std::string_view chave) {
  std::string chaveUsada = OitoBits(chave.empty() ? ChavePadrao() : chave);
  if (cifrar) {
    std::string valor = OitoBits(texto);
    std::string corpo;
    char par[3];
    for (std::size_t i = 0; i < valor.size(); ++i) {
      std::snprintf(par, sizeof par, "%02X", static_cast<unsigned char>(valor[i]) ^ ChaveEm(chaveUsada, i));
      corpo += par;
    }
    char soma[9];
    std::snprintf(soma, sizeof soma, "%08X", Soma(corpo));
    return soma + corpo;
  }
  if (texto.size() < 10 || texto.size() % 2 != 0) throw std::runtime_error(kErroSeguranca);
  std::string_view corpo = texto.substr(8);
  if (LeHex(texto.substr(0, 8)) != Soma(corpo)) throw std::runtime_error(kErroSeguranca);
  std::string valor;
  for (std::size_t i = 0; i < corpo.size() / 2; ++i)
    AcrescentaCaractere(valor, LeHex(corpo.substr(2 * i, 2)) ^ ChaveEm(chaveUsada, i));
  return valor;
}

}  // namespace tarvex::pages
