// Escaping of values by where they land: HTML text, HTML attribute, script string.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::pages {

// Text between tags: & < > escaped.
std::string EscapaHTML(std::string_view text);
// EscapaHTML(text) appended to `out`.
void AnexaEscapaHTML(std::string& out, std::string_view text);
// A value inside a double- or single-quoted attribute: & < > " ' escaped.
std::string EscapaAtributo(std::string_view text);
// A JavaScript string literal in double quotes, safe inside a SCRIPT element: quotes, backslashes, line
// breaks, "<" (so "</script>" cannot close the element) and the Unicode line separators are escaped.
std::string StringJS(std::string_view text);

}  // namespace tarvex::pages
