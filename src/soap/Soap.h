// SOAP 1.1 calls in document style over HTTP, as the vendor's registry services expect them.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex::soap {

// The services' namespace; the SOAPAction of an operation is this namespace followed by its name.
inline constexpr std::string_view kNamespace = "http://tempuri.org/";
// Seconds a call may take before it fails.
inline constexpr long kTempoLimitePadrao = 30;

using Argumentos = std::vector<std::pair<std::string, std::string>>;

// Posts the operation with its arguments (element name, text) to the service address and returns the
// answer's "<operation>Result" element, which lives in `resposta`; an empty node when the answer has
// none. Throws std::runtime_error on a transport failure, a SOAP fault (its faultstring), an HTTP error or
// an answer that is not a SOAP envelope.
pugi::xml_node ChamaOperacao(const std::string& endereco, std::string_view operacao, const Argumentos& argumentos,
                             long tempoLimite, pugi::xml_document& resposta);

// The text of the child element of that local name (any namespace prefix); empty when there is none.
std::string TextoFilho(const pugi::xml_node& pai, std::string_view nome);

}  // namespace tarvex::soap
