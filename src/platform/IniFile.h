// Settings files in the Windows INI form: [Section] and Key=Value lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::platform {

// Sections and keys are matched without regard to letter case; values are trimmed. A file that is not
// valid UTF-8 is read as Windows-1252. Writes keep every other line of the file as it was.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::filesystem::path file);  // loads the file when it exists

  const std::filesystem::path& FileName() const { return file_; }
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal (or $hex / 0x hex) integer; the fallback when missing or not an integer.
  long long ReadInteger(std::string_view section, std::string_view key, long long fallback) const;
  // The file's own boolean form: an integer, zero meaning false.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Each write saves the file at once. Control characters of the value are dropped, so a value can never
  // add a line or a key. Throws std::runtime_error when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  const std::string* Find(std::string_view section, std::string_view key) const;
  void Save() const;

  struct Line {
    std::string text;
    std::string section;  // the section the line belongs to
    std::string key;      // empty for headers, comments and blank lines
    std::string value;
  };
  std::filesystem::path file_;
  std::vector<Line> lines_;
};

// Parses "-12", "$1F" and "0x1f"; false when the text is not such an integer.
bool ParseInteger(std::string_view text, long long& out);

}  // namespace tarvex::platform
