// Locked appends and reads of shared text files.
#include "platform/LogFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace tarvex::platform {
namespace {

// An open file descriptor holding a flock until it goes. A writer's lock is on the file the path names when it
// is had: a file that another writer renamed over the one opened is opened again.
class LockedFile {
 public:
  LockedFile(const std::filesystem::path& file, int flags, int lockKind) {
    for (;;) {
      fd_ = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
      if (fd_ < 0)
        throw std::runtime_error("Não foi possível abrir o arquivo " + file.string() + ": " + std::strerror(errno));
      while (::flock(fd_, lockKind) != 0) {
        if (errno != EINTR) {
          ::close(fd_);
          throw std::runtime_error("Não foi possível bloquear o arquivo " + file.string());
        }
      }
      if (lockKind == LOCK_SH || StillNamed(file)) return;
      ::close(fd_);
    }
  }
  ~LockedFile() { ::close(fd_); }  // closing releases the lock
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int Fd() const { return fd_; }

 private:
  bool StillNamed(const std::filesystem::path& file) const {
    struct stat held {}, named {};
    return ::fstat(fd_, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }
  int fd_ = -1;
};

std::size_t CountLinesOf(int fd) {
  std::size_t count = 0;
  char buffer[65536];
  off_t offset = 0;
  ssize_t n;
  while ((n = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
    for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p))); ++p) ++count;
    offset += n;
  }
  return count;
}

void WriteAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Erro ao gravar arquivo: ") + std::strerror(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The file's bytes from `start` to `end`.
std::string ReadRange(int fd, std::size_t start, std::size_t end) {
  std::string text(end > start ? end - start : 0, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

// Where the line after the first `lines` lines begins (the size, when the file has no more).
std::size_t StartAfterLines(int fd, std::size_t size, std::size_t lines) {
  std::size_t start = 0, ends = 0;
  char buffer[65536];
  ssize_t n;
  while (ends < lines && (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(start))) > 0) {
    const char* p = buffer;
    while (ends < lines && (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p)))) ++p, ++ends;
    start += ends < lines ? static_cast<std::size_t>(n) : static_cast<std::size_t>(p - buffer);
  }
  return std::min(start, size);
}

// The newest whole lines of `text` that fit in `keep` bytes.
std::string NewestLines(const std::string& text, std::size_t keep) {
  if (text.size() <= keep) return text;
  const std::size_t cut = text.size() - keep;
  const std::size_t firstLine = text.find('\n', cut == 0 ? 0 : cut - 1);
  return firstLine == std::string::npos ? std::string() : text.substr(firstLine + 1);
}

// Removes the copies `<file>.tmp<PID>` whose rewrite was killed before its rename: those named by a process that is gone
// (a live one may be writing its copy now). The names of the file's folder are read, not their details.
void RemoveLeftoverCopies(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp";
  std::error_code error;
  std::filesystem::directory_iterator entries(file.has_parent_path() ? file.parent_path() : ".", error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    pid_t pid = 0;
    const auto [end, result] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (result != std::errc() || end != digits.data() + digits.size() || pid <= 0 || digits.front() == '0') continue;
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove(entries->path(), ignored);
  }
}

// A log rewritten under its lock: written anew and renamed, after removing the copies earlier rewrites left.
void RewriteLocked(const std::filesystem::path& file, const std::string& content) {
  RemoveLeftoverCopies(file);
  ReplaceFile(file, content);
}

}  // namespace

// A file written anew (emptied or cut at its limits) is written whole to a new file renamed over it, under the
// lock: a process killed meanwhile leaves the old file, and a reader sees the old file or the new one, never a
// part.
void AppendLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                 const AppendOptions& options) {
  LockedFile locked(file, O_RDWR | O_CREAT | O_APPEND, LOCK_EX);
  struct stat info {};
  ::fstat(locked.Fd(), &info);
  const auto size = static_cast<std::size_t>(info.st_size);
  std::optional<std::string> kept;  // the content the file keeps when it is written anew
  // A file smaller than the limit in bytes cannot hold that many lines, so counting is rarely needed.
  if (options.emptyAtLines > 0 && size >= options.emptyAtLines && CountLinesOf(locked.Fd()) >= options.emptyAtLines)
    kept.emplace();
  if (!kept && options.maxLines > 0 && size >= options.maxLines) {
    const std::size_t count = CountLinesOf(locked.Fd());
    if (count >= options.maxLines)
      kept = ReadRange(locked.Fd(), StartAfterLines(locked.Fd(), size, count - options.maxLines / 2), size);
  }
  const std::size_t keptSize = kept ? kept->size() : size;
  std::string text;
  for (const auto& line : keptSize == 0 ? options.headerIfNew : options.prefixIfNotEmpty) text += line + "\n";
  for (const auto& line : lines) text += line + "\n";
  if (options.maxBytes > 0 && keptSize + text.size() > options.maxBytes) {
    if (text.size() > options.maxBytes / 2) text.erase(0, text.size() - options.maxBytes / 2);  // its own newest part
    const std::size_t keep = options.maxBytes / 2 - text.size();
    kept = NewestLines(kept ? *kept : ReadRange(locked.Fd(), size - std::min(size, keep + 1), size), keep);
  }
  if (kept)
    RewriteLocked(file, *kept + text);
  else
    WriteAll(locked.Fd(), text);
}

namespace {

// The lines of a file's content, without their ends ("\n" or "\r\n").
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return {};
  LockedFile locked(file, O_RDONLY, LOCK_SH);
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(locked.Fd(), buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(n));
  return SplitLines(content);
}

void RewriteLines(const std::filesystem::path& file,
                  const std::function<std::vector<std::string>(std::vector<std::string>)>& change) {
  LockedFile locked(file, O_RDWR | O_CREAT, LOCK_EX);
  struct stat info {};
  ::fstat(locked.Fd(), &info);
  std::string text;
  for (const std::string& line : change(SplitLines(ReadRange(locked.Fd(), 0, static_cast<std::size_t>(info.st_size)))))
    text += line + "\n";
  RewriteLocked(file, text);
}

bool ReplaceLine(const std::filesystem::path& file, const std::function<bool(std::string_view)>& choose,
                 const std::function<std::string(std::string_view)>& change) {
  if (!std::filesystem::exists(file)) return false;
  LockedFile locked(file, O_RDWR, LOCK_EX);
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::pread(locked.Fd(), buffer, sizeof buffer, static_cast<off_t>(content.size()))) > 0)
    content.append(buffer, static_cast<std::size_t>(n));
  // The chosen line's text, without its end ("\n" or "\r\n").
  std::size_t chosen = std::string::npos, length = 0;
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::size_t textEnd = end > start && content[end - 1] == '\r' ? end - 1 : end;
    if (choose(std::string_view(content).substr(start, textEnd - start))) {
      chosen = start;
      length = textEnd - start;
    }
    start = end + 1;
  }
  if (chosen == std::string::npos) return false;
  RewriteLocked(file, content.substr(0, chosen) + change(std::string_view(content).substr(chosen, length)) +
                        content.substr(chosen + length));
  return true;
}

void ReplaceFile(const std::filesystem::path& file, const std::string& content) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::filesystem::path temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  // Written unnamed where the file system allows it, so a process killed while it writes leaves nothing behind;
  // it is named only to be renamed over the file at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  const bool unnamed = fd >= 0;
  if (!unnamed) fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Erro ao gravar o arquivo " + file.string() + ": " + std::strerror(errno));
  try {
    WriteAll(fd, content);
    if (unnamed) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      std::filesystem::remove(temporary);  // a copy of this process id left by a process long gone
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
        throw std::runtime_error("Erro ao gravar o arquivo " + file.string() + ": " + std::strerror(errno));
    }
  } catch (...) {
    ::close(fd);
    if (!unnamed) std::filesystem::remove(temporary);
    throw;
  }
  ::close(fd);
  std::filesystem::rename(temporary, file);
}

std::size_t CountLines(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return 0;
  LockedFile locked(file, O_RDONLY, LOCK_SH);
  return CountLinesOf(locked.Fd());
}

}  // namespace tarvex::platform
