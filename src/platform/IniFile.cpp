// Windows INI files: reading with defaults, writing one key in place.
#include "platform/IniFile.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/LogFile.h"
#include "platform/Text.h"

namespace tarvex::platform {
namespace {

// Section names may hold accented letters ("Orçamento"): compared by their Unicode upper case too.
bool SameSection(std::string_view a, std::string_view b) {
  // The ASCII comparison runs first; the upper-case comparison is tried only when it fails.
  return EqualsAsciiNoCase(a, b) || UpperCase(a) == UpperCase(b);
}

// Drops bytes below 0x20 and DEL, so a value cannot carry a CR or LF that would split it into
// extra lines when saved. Bytes from 0x80 up are kept, so UTF-8 passes through.
std::string WithoutControls(std::string_view value) {
  std::string clean;
  for (char c : value)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  return clean;
}

}  // namespace

// Accepts a sign and a "$" or "0x" hexadecimal prefix: "$1F" gives 31 and "-0x10" gives -16. "0x"
// alone is not taken as a prefix, and it fails because parsing stops at the 'x'. from_chars
// reports overflow, which also returns false.
bool ParseInteger(std::string_view text, long long& out) {
  text = Trim(text);
  bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.remove_prefix(1);
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = negative ? -value : value;
  return true;
}

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  // A missing or unreadable file leaves no lines; a later write creates the file through Save.
  if (!in) return;
  std::ostringstream raw;
  raw << in.rdbuf();
  std::string content = ToUtf8FromWindows1252IfNeeded(raw.str());
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  std::istringstream lines(content);
  std::string section, text;
  while (std::getline(lines, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // Every line keeps its text verbatim, so Save writes back comments, blanks and spacing
    // unchanged. `section` is the header in force, or empty before the first one.
    Line line{text, section, {}, {}};
    std::string_view trimmed = Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = std::string(Trim(trimmed.substr(1, trimmed.size() - 2)));
      // The header line records its own section, so WriteString counts it as part of that section.
      line.section = section;
    } else if (auto equals = trimmed.find('='); equals != std::string_view::npos && trimmed[0] != ';') {
      line.key = std::string(Trim(trimmed.substr(0, equals)));
      std::string_view value = Trim(trimmed.substr(equals + 1));
      if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
      line.value = std::string(value);
    }
    lines_.push_back(std::move(line));
  }
}

// With duplicate keys, the first line wins.
const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& line : lines_)
    if (!line.key.empty() && EqualsAsciiNoCase(line.key, key) && SameSection(line.section, section)) return &line.value;
  return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const {
  // This is true for a header line alone, even when its section has no keys.
  for (const auto& line : lines_)
    if (SameSection(line.section, section)) return true;
  return false;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const std::string* value = Find(section, key);
  return value ? *value : std::string(fallback);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key, long long fallback) const {
  long long value = 0;
  const std::string* text = Find(section, key);
  // A value that does not parse ("abc") gives the fallback, just like a missing key.
  return text && ParseInteger(*text, value) ? value : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // Any nonzero integer is true. A word such as "true" is not an integer and gives the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string clean = WithoutControls(value);
  std::string cleanKey = WithoutControls(key);
  std::size_t insertAt = lines_.size();
  bool sectionFound = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (!SameSection(line.section, section)) continue;
    sectionFound = true;
    // insertAt ends just after the last line of the section, counting lines under every header
    // with this name.
    insertAt = i + 1;
    // Only the first matching line is changed. Its text is rewritten as key=value, dropping the
    // original spacing and quotes. Every write saves the file at once.
    if (!line.key.empty() && EqualsAsciiNoCase(line.key, cleanKey)) {
      line.value = clean;
      line.text = line.key + "=" + clean;
      Save();
      return;
    }
  }
  if (sectionFound) {
    // After the section's last non-blank line.
    while (insertAt > 0 && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
  } else {
    // The blank separator keeps the previous line's section, so it is not counted as part of the
    // new section.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back({"", lines_.back().section, {}, {}});
    std::string name = WithoutControls(section);
    lines_.push_back({"[" + name + "]", name, {}, {}});
    insertAt = lines_.size();
  }
  // The section name is copied from the neighbouring line, so the new line carries the file's own
  // spelling of the header.
  std::string sectionName = lines_[insertAt - 1].section;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                Line{cleanKey + "=" + clean, sectionName, cleanKey, clean});
  Save();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::Save() const {
  std::string content;
  // Every line, the last included, ends with CRLF.
  for (const auto& line : lines_) content += line.text + "\r\n";
  ReplaceFile(file_, content);
}

}  // namespace tarvex::platform
