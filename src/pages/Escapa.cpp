// Escaping routines for HTML and script output.
#include "pages/Escapa.h"

#include <cstdio>

namespace tarvex::pages {

// Reserves the input's length because escaping only lengthens the text, then lets AnexaEscapaHTML
// do the work, so both functions always give the same output.
std::string EscapaHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AnexaEscapaHTML(out, text);
  return out;
}

// The runs between the characters to escape are copied whole.
void AnexaEscapaHTML(std::string& out, std::string_view text) {
  // `inicio` marks the start of the run not yet copied; for "a<b" the loop appends "a", then
  // "&lt;", and the final append copies the tail "b".
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' && c != '<' && c != '>') continue;
    out.append(text.data() + inicio, i - inicio);
    out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
    inicio = i + 1;
  }
  out.append(text.data() + inicio, text.size() - inicio);
}

// Both quote characters are escaped, so one result fits a double- or single-quoted attribute:
// O'Neil becomes O&#39;Neil.
std::string EscapaAtributo(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Works on bytes: bytes 0x80 and up are copied unchanged, except the UTF-8 sequences E2 80 A8 and
// E2 80 A9, which are written as escapes.
std::string StringJS(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Both angle brackets are written as hex escapes, so the literal never holds a tag's
      // characters.
      case '<': out += "\\x3C"; break;
      case '>': out += "\\x3E"; break;
      default:
        // Other control bytes become hex escapes, e.g. byte 0x01 gives \x01.
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02X", c);
          out += escape;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // The continuation bytes are consumed here, so the loop resumes after the three-byte
          // character.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace tarvex::pages
