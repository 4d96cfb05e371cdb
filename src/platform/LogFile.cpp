// Locked appends and reads of shared text files.
#include "platform/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tarvex::platform {
namespace {

// An open file descriptor holding a flock until it goes.
class LockedFile {
 public:
  LockedFile(const std::filesystem::path& file, int flags, int lockKind) {
    fd_ = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("Não foi possível abrir o arquivo " + file.string() + ": " + std::strerror(errno));
    while (::flock(fd_, lockKind) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw std::runtime_error("Não foi possível bloquear o arquivo " + file.string());
      }
    }
  }
  ~LockedFile() { ::close(fd_); }  // closing releases the lock
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  int Fd() const { return fd_; }

 private:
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

// Replaces the content of the file open for appending.
void Rewrite(int fd, const std::string& content) {
  if (::ftruncate(fd, 0) != 0)
    throw std::runtime_error(std::string("Erro ao reduzir arquivo: ") + std::strerror(errno));
  WriteAll(fd, content);
}

// Keeps the newest lines of the file that fit in `keep` bytes; the file is open for appending.
void KeepNewest(int fd, std::size_t size, std::size_t keep) {
  std::string tail(std::min(size, keep), '\0');
  const auto start = static_cast<off_t>(size - tail.size());
  ssize_t n = ::pread(fd, tail.data(), tail.size(), start);
  tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t firstLine = tail.find('\n');
  tail.erase(0, firstLine == std::string::npos ? tail.size() : firstLine + 1);
  Rewrite(fd, tail);
}

// Drops the file's first `lines` lines. Returns its new size.
std::size_t DropOldest(int fd, std::size_t size, std::size_t lines) {
  std::size_t start = 0, ends = 0;
  char buffer[65536];
  ssize_t n;
  while (ends < lines && (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(start))) > 0) {
    const char* p = buffer;
    while (ends < lines && (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p)))) ++p, ++ends;
    start += ends < lines ? static_cast<std::size_t>(n) : static_cast<std::size_t>(p - buffer);
  }
  start = std::min(start, size);
  std::string rest(size - start, '\0');
  n = ::pread(fd, rest.data(), rest.size(), static_cast<off_t>(start));
  rest.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  Rewrite(fd, rest);
  return rest.size();
}

}  // namespace

void AppendLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                 const AppendOptions& options) {
  LockedFile locked(file, O_RDWR | O_CREAT | O_APPEND, LOCK_EX);
  struct stat info {};
  ::fstat(locked.Fd(), &info);
  auto size = static_cast<std::size_t>(info.st_size);
  // A file smaller than the limit in bytes cannot hold that many lines, so counting is rarely needed.
  if (options.emptyAtLines > 0 && size >= options.emptyAtLines && CountLinesOf(locked.Fd()) >= options.emptyAtLines) {
    if (::ftruncate(locked.Fd(), 0) != 0) throw std::runtime_error("Erro ao esvaziar o arquivo " + file.string());
    size = 0;
  }
  if (options.maxLines > 0 && size >= options.maxLines) {
    const std::size_t lines = CountLinesOf(locked.Fd());
    if (lines >= options.maxLines) size = DropOldest(locked.Fd(), size, lines - options.maxLines / 2);
  }
  std::string text;
  for (const auto& line : size == 0 ? options.headerIfNew : options.prefixIfNotEmpty) text += line + "\n";
  for (const auto& line : lines) text += line + "\n";
  if (options.maxBytes > 0 && size + text.size() > options.maxBytes) {
    if (text.size() > options.maxBytes / 2) text.erase(0, text.size() - options.maxBytes / 2);  // its own newest part
    KeepNewest(locked.Fd(), size, options.maxBytes / 2 - text.size());
  }
  WriteAll(locked.Fd(), text);
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(file)) return lines;
  LockedFile locked(file, O_RDONLY, LOCK_SH);
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(locked.Fd(), buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(n));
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
  const std::string line = change(std::string_view(content).substr(chosen, length));
  // Only the changed line and what follows it are written again, in place.
  const std::string rest = line + content.substr(chosen + length);
  for (std::size_t done = 0; done < rest.size();) {
    ssize_t written = ::pwrite(locked.Fd(), rest.data() + done, rest.size() - done, static_cast<off_t>(chosen + done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw std::runtime_error("Erro ao gravar o arquivo " + file.string() + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(written);
  }
  if (::ftruncate(locked.Fd(), static_cast<off_t>(chosen + rest.size())) != 0)
    throw std::runtime_error("Erro ao gravar o arquivo " + file.string());
  return true;
}

void ReplaceFile(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::path temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) throw std::runtime_error("Erro ao gravar o arquivo " + file.string());
  }
  std::filesystem::rename(temporary, file);
}

std::size_t CountLines(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return 0;
  LockedFile locked(file, O_RDONLY, LOCK_SH);
  return CountLinesOf(locked.Fd());
}

}  // namespace tarvex::platform
