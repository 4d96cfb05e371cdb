// Reading statement text: names, :name markers, and the literals, quoted names and comments to step over.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex::db {

inline bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
// A character that may be part of a word the colon follows ("a:b"), Unicode letters included.
inline bool IsWordChar(char c) { return IsNameChar(c) || static_cast<unsigned char>(c) >= 0x80; }

// The end of the literal, quoted identifier or comment starting at `pos`, or `pos` when none starts there.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

// The end of the :name marker starting at `pos`, or `pos` when none starts there ("a:b" and "::x" are no markers).
std::size_t MarkerEnd(std::string_view sql, std::size_t pos);

}  // namespace tarvex::db
