// Text files shared by concurrent processes: appended and read under a file lock.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::platform {

struct AppendOptions {
  // The file is emptied before the append when it holds this many lines or more (0: never).
  std::size_t emptyAtLines = 0;
  // A file that holds this many lines or more keeps only its newest half of them before the append (0: no limit).
  std::size_t maxLines = 0;
  // A file that would pass this many bytes keeps only its newest lines, half the limit, before the append.
  std::size_t maxBytes = kDefaultMaxBytes;
  static constexpr std::size_t kDefaultMaxBytes = 16u << 20;
  // Written first when the file is new or empty.
  std::vector<std::string> headerIfNew;
  // Written first when the file already holds lines (a separator between requests).
  std::vector<std::string> prefixIfNotEmpty;
};

// Appends the lines (each ended by "\n") under an exclusive lock, so lines of concurrent processes are
// never lost or interleaved. Creates the file. A file emptied or cut at its limits is written anew and renamed over
// the old one under the lock, so a kill leaves it whole and a reader never sees it empty or cut. Throws
// std::runtime_error when it cannot be opened.
void AppendLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                 const AppendOptions& options = {});

// The file's lines, read under a shared lock; empty when the file does not exist. "\r\n" ends are accepted.
std::vector<std::string> ReadLines(const std::filesystem::path& file);

// Replaces the last line for which `choose` is true by `change` of it, under an exclusive lock, so lines that
// concurrent processes append or change meanwhile are kept. The other lines and every line end stay as they
// are; the file is written anew and renamed over the old one. False, and nothing written, when no line is chosen or
// the file does not exist.
bool ReplaceLine(const std::filesystem::path& file, const std::function<bool(std::string_view)>& choose,
                 const std::function<std::string(std::string_view)>& change);

// Replaces the file's lines by `change` of them, under an exclusive lock, so lines that concurrent processes append
// meanwhile are kept; the file (created when missing) is written anew and renamed over the old one.
void RewriteLines(const std::filesystem::path& file,
                  const std::function<std::vector<std::string>(std::vector<std::string>)>& change);

// Replaces the file's content at once: written to an unnamed file (a kill leaves nothing), named `<file>.tmp<PID>` and
// renamed over it. Where the file system has no unnamed files the copy is named while it is written; the rewrites of
// the functions above remove the copies such a rewrite left when it was killed (their process gone).
void ReplaceFile(const std::filesystem::path& file, const std::string& content);

std::size_t CountLines(const std::filesystem::path& file);

}  // namespace tarvex::platform
