// Unicode text services: accent folding and letter case of UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::platform {

// Removes accents and folds letter case ("José" and "JOSE" both give "jose"); used by the
// accent- and case-insensitive collation and LIKE.
std::string FoldAccentsAndCase(std::string_view utf8);
std::string UpperCase(std::string_view utf8);  // Unicode-aware ("ção" -> "ÇÃO")
std::string LowerCase(std::string_view utf8);
// Text that is not valid UTF-8 is taken as Windows-1252 and converted; valid UTF-8 is returned unchanged.
std::string ToUtf8FromWindows1252IfNeeded(std::string_view text);
bool IsValidUtf8(std::string_view text);

}  // namespace tarvex::platform
