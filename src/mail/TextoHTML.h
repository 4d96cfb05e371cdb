// The plain-text form of an HTML message, for the text part that goes beside it.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::mail {

// The text a reader of the HTML sees, as lines ended by "\r\n": blanks collapsed as a browser does, a line break for
// <BR>, a line of its own for each block (a paragraph, a heading, a table or a horizontal rule after an empty line),
// the cells of a table row separated by a tab, a link's address after its text, a picture's alternative text; the
// head, scripts and styles left out. The HTML is read by libxml2's forgiving parser, loaded on first use; throws
// std::runtime_error when it cannot be loaded.
std::string TextoDoHTML(std::string_view html);

}  // namespace tarvex::mail
