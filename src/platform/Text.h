// Unicode text services: accent folding and letter case of UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::platform {

// Removes accents and folds letter case ("José" and "JOSE" both give "jose"); used by the
// accent- and case-insensitive collation and LIKE.
std::string FoldAccentsAndCase(std::string_view utf8);
// The text without its accents, letter case kept ("Cartão de Crédito" gives "Cartao de Credito"): every
// non-spacing mark of the decomposed text dropped, then composed again.
std::string WithoutAccents(std::string_view utf8);
std::string UpperCase(std::string_view utf8);  // Unicode-aware ("ção" -> "ÇÃO")
std::string LowerCase(std::string_view utf8);
// Text that is not valid UTF-8 is taken as Windows-1252 and converted; valid UTF-8 is returned unchanged.
std::string ToUtf8FromWindows1252IfNeeded(std::string_view text);
bool IsValidUtf8(std::string_view text);
// The text with each ill-formed UTF-8 sequence replaced by U+FFFD; valid UTF-8 is returned unchanged.
std::string ValidUtf8(std::string_view text);

// Letter case of the ASCII letters only; every other byte is kept.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
// The text without the leading and trailing characters of `blanks`.
std::string_view Trim(std::string_view text, std::string_view blanks = " \t\r\n");
// The characters (code points) of UTF-8 text, and its first `n` characters; never cuts inside one.
std::size_t Utf8Length(std::string_view utf8);
std::string_view Utf8Left(std::string_view utf8, std::size_t n);
// The longest start of the text of at most `bytes` bytes that ends between characters.
std::string_view Utf8LeftBytes(std::string_view utf8, std::size_t bytes);

}  // namespace tarvex::platform
