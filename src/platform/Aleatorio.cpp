// Random digits from getrandom, without modulo bias.
#include "platform/Aleatorio.h"

#include <sys/random.h>

#include <stdexcept>

namespace tarvex::platform {

std::string DigitosAleatorios(int quantidade, int valores) {
  if (valores < 1 || valores > 10) throw std::invalid_argument("DigitosAleatorios: 1 to 10 values");
  // Bytes from `limite` up are dropped, so every value comes from the same number of byte values.
  const unsigned limite = 256 - 256 % static_cast<unsigned>(valores);
  std::string digitos;
  unsigned char bytes[64];
  while (static_cast<int>(digitos.size()) < quantidade) {
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
      throw std::runtime_error("Falha na fonte de números aleatórios do sistema.");
    for (unsigned char b : bytes)
      if (b < limite && static_cast<int>(digitos.size()) < quantidade) digitos += static_cast<char>('0' + b % valores);
  }
  return digitos;
}

}  // namespace tarvex::platform
