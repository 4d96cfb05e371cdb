// Builders of record pages: a row of a label and its value. The one-button form is TwMain::FormBotao.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::pages {

// "<TR>", the label and the value (HTML, escaped by the caller) in two cells of the standard font, "</TR>".
std::string LinhaRotulo(std::string_view rotulo, std::string_view html);

}  // namespace tarvex::pages
