// Request fields whose values never reach a log, a report or a page: passwords, card data, the token.
#pragma once

#include <string>
#include <string_view>

#include "web/Fields.h"

namespace tarvex {

bool CampoSigiloso(std::string_view nome);
// The field's value cut to kMaximoValorLog characters, or "***" for a secret field.
inline constexpr std::size_t kMaximoValorLog = 300;
std::string ValorParaLog(const web::Field& campo);
// The text with every value of the request's secret fields replaced by "***" (a database error quotes the
// values bound to its statement).
std::string MascaraSigilosos(std::string texto, const web::FieldList& campos);

}  // namespace tarvex
