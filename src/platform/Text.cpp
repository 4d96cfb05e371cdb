// Unicode text services on ICU: accent folding, letter case, UTF-8 checks and repair, Windows-1252 conversion.
#include "platform/Text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace tarvex::platform {
namespace {

// True for empty text as well; lets the callers below skip ICU when no byte is 0x80 or above.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU puts U+FFFD in place of ill-formed UTF-8; the size is cast to int32_t, ICU's length type.
icu::UnicodeString FromUtf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Appends code point `cp` (below U+10000) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp) {
  // Example: U+00E9 gives 0xC3 0xA9, since 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | (0xE9 & 0x3F) is
  // 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code points of bytes 0x80-0x9F in Windows-1252; the five bytes the code page leaves undefined map to
// the C1 control of the same value, as Windows converts them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

namespace {

// The decomposed text without its non-spacing marks; false when the text cannot be normalised.
bool WithoutMarks(std::string_view utf8, icu::UnicodeString& bare) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return false;
  icu::UnicodeString decomposed = nfd->normalize(FromUtf8(utf8), status);
  if (U_FAILURE(status)) return false;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    // Steps by code point so a surrogate pair is appended whole; for é, NFD gives e then U+0301, a
    // non-spacing mark, so only e is kept.
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  return true;
}

}  // namespace

std::string FoldAccentsAndCase(std::string_view utf8) {
  // ASCII text, or text ICU cannot normalise, is only lowercased in ASCII; otherwise the unmarked
  // text is case folded, so É and e both give e.
  if (IsAscii(utf8)) return AsciiLower(utf8);
  icu::UnicodeString bare;
  if (!WithoutMarks(utf8, bare)) return AsciiLower(utf8);
  return ToUtf8(bare.foldCase());
}

std::string WithoutAccents(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  icu::UnicodeString bare;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Any normalising failure returns the input unchanged; the unmarked text is recomposed with NFC
  // so what remains keeps its composed form.
  if (!WithoutMarks(utf8, bare) || U_FAILURE(status)) return std::string(utf8);
  icu::UnicodeString composed = nfc->normalize(bare, status);
  return U_FAILURE(status) ? std::string(utf8) : ToUtf8(composed);
}

std::string UpperCase(std::string_view utf8) {
  if (IsAscii(utf8)) return AsciiUpper(utf8);
  // The root locale applies no language-specific rules; the result can be longer than the input,
  // as ß becomes SS.
  return ToUtf8(FromUtf8(utf8).toUpper(icu::Locale::getRoot()));
}

std::string LowerCase(std::string_view utf8) {
  if (IsAscii(utf8)) return AsciiLower(utf8);
  return ToUtf8(FromUtf8(utf8).toLower(icu::Locale::getRoot()));
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    char32_t cp, minimum;
    // The lead byte gives the length and its payload bits; minimum is the smallest code point
    // needing that length, so overlong forms are rejected.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Example: C0 80 decodes to 0, below the minimum 0x80, so it is rejected; surrogates and
    // values above U+10FFFF fail too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string ToUtf8FromWindows1252IfNeeded(std::string_view text) {
  // Valid UTF-8 is returned as it is; only otherwise is every byte read as Windows-1252.
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // Bytes 0x80–0x9F go through the table; every other byte becomes the code point of its own
    // value, so 0xE9 becomes C3 A9.
    AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : b);
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  // Valid text skips the ICU round trip and comes back byte for byte.
  if (IsValidUtf8(text)) return std::string(text);
  return ToUtf8(FromUtf8(text));  // ICU substitutes U+FFFD for each maximal ill-formed subpart
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  // Only A–Z change; bytes of multibyte UTF-8 are all 0x80 or above, so they stay intact.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Only ASCII letters compare without case; other bytes must match exactly, and different lengths
  // never match.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  // Empty or all-blank text gives an empty view; otherwise a view into text, so "  ab " with
  // blanks " " gives "ab".
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  // Each U8_FWD_1 step counts one and never passes length; "aé", three bytes, gives 2.
  for (int32_t i = 0; i < length; ++count) U8_FWD_1(bytes, i, length);
  return count;
}

std::string_view Utf8Left(std::string_view utf8, std::size_t n) {
  const auto length = static_cast<int32_t>(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  int32_t i = 0;
  // Stops after n code points or at the end: n of zero gives an empty view, a larger n the whole
  // text.
  for (std::size_t count = 0; i < length && count < n; ++count) U8_FWD_1(bytes, i, length);
  return utf8.substr(0, static_cast<std::size_t>(i));
}

std::string_view Utf8LeftBytes(std::string_view utf8, std::size_t bytes) {
  if (utf8.size() <= bytes) return utf8;
  auto end = static_cast<int32_t>(bytes);
  const auto* bytesUtf8 = reinterpret_cast<const uint8_t*>(utf8.data());
  // Moves the cut back to the start of the code point it falls in: for "aé" (61 C3 A9) and two
  // bytes, end 2 is a trail byte, so "a" is returned.
  U8_SET_CP_START(bytesUtf8, 0, end);
  return utf8.substr(0, static_cast<std::size_t>(end));
}

}  // namespace tarvex::platform
