// Random digits from the operating system's secure random source.
#pragma once

#include <string>

namespace tarvex::platform {

// `quantidade` decimal digits, each one of the first `valores` digits ("0" up to, for 10, "9"), all equally
// likely. Throws std::runtime_error when the random source fails.
std::string DigitosAleatorios(int quantidade, int valores);
// `quantidade` hexadecimal digits (0-9, a-f) from the same source, as a name no one can guess.
std::string HexadecimaisAleatorios(int quantidade);

}  // namespace tarvex::platform
