// Random digits from getrandom, without modulo bias.
#include "platform/Aleatorio.h"

#include <sys/random.h>

#include <stdexcept>

namespace tarvex::platform {
namespace {

void BytesAleatorios(unsigned char* bytes, std::size_t quantidade) {
  if (getrandom(bytes, quantidade, 0) != static_cast<ssize_t>(quantidade))
    throw std::runtime_error("Falha na fonte de números aleatórios do sistema.");
}

}  // namespace

std::string DigitosAleatorios(int quantidade, int valores) {
  if (valores < 1 || valores > 10) throw std::invalid_argument("DigitosAleatorios: 1 to 10 values");
  // Bytes from `limite` up are dropped, so every value comes from the same number of byte values.
  const unsigned limite = 256 - 256 % static_cast<unsigned>(valores);
  std::string digitos;
  unsigned char bytes[64];
  while (static_cast<int>(digitos.size()) < quantidade) {
    BytesAleatorios(bytes, sizeof bytes);
    for (unsigned char b : bytes)
      if (b < limite && static_cast<int>(digitos.size()) < quantidade) digitos += static_cast<char>('0' + b % valores);
  }
  return digitos;
}

std::string HexadecimaisAleatorios(int quantidade) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  unsigned char bytes[32];
  while (static_cast<int>(hex.size()) < quantidade) {
    BytesAleatorios(bytes, sizeof bytes);
    for (unsigned char b : bytes)
      if (static_cast<int>(hex.size()) < quantidade) hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace tarvex::platform
