// Check digits of the Brazilian registration numbers and the EAN-13 bar code, and e-mail addresses.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::pages {

// A company registration number (CNPJ): exactly 14 digits, with or without punctuation, not all zero,
// whose two check digits (modulus 11) match.
bool ValidaCNPJ(std::string_view texto);
// An individual taxpayer number (CPF): exactly 11 digits, with or without punctuation, not all zero,
// whose two check digits (modulus 11) match. Repeated digits (111.111.111-11) pass when they check.
bool ValidaCPF(std::string_view texto);
// The 12 digits given followed by their EAN-13 check digit; a non-digit among them throws the
// platform's conversion error.
std::string DigitoEAN13(std::string_view texto);
// A plausible e-mail address: one "@", a dotted domain ending in letters, no blanks or misspelt
// public-provider domain.
bool ValidaEmail(std::string_view email);

}  // namespace tarvex::pages
