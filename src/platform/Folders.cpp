// Installation folders under TARVEX_ROOT.
#include "platform/Folders.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tarvex::platform {

std::filesystem::path Root() {
  const char* root = std::getenv("TARVEX_ROOT");
  // An empty variable counts as unset.
  return root && *root ? std::filesystem::path(root) : std::filesystem::current_path();
}

std::filesystem::path MapPath(std::string_view windowsPath) {
  bool drivePath = windowsPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(windowsPath[0])) &&
                   windowsPath[1] == ':';
  if (!drivePath) return std::filesystem::path(std::string(windowsPath));
  // The drive letter is compared in lower case. C maps to the root itself and any other letter to
  // a subfolder: "D:\dados" gives root/d/dados.
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  std::filesystem::path result = drive == 'c' ? Root() : Root() / std::string(1, drive);
  std::string_view rest = windowsPath.substr(2);
  std::size_t start = 0;
  // Splits on both kinds of separator. Empty pieces from leading or doubled separators are
  // skipped, so "c:\\a\\\\b" gives root/a/b.
  while (start < rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) result /= std::string(rest.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::string PastaEspecial(int csidl, bool create) {
  // This is the only CSIDL this system maps; any other number throws.
  if (csidl != kCsidlCommonAppData) throw std::runtime_error("Erro ao solicitar a pasta.");
  std::filesystem::path folder = Root() / "ProgramData";
  if (create) {
    std::error_code error;
    // The error_code overload turns a failure into this one message; a folder that already exists
    // is not an error.
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("Erro ao solicitar a pasta.");
  }
  return folder.string();
}

std::uintmax_t FreeDiskSpace(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  // f_bavail counts blocks available to unprivileged users, in units of f_frsize bytes.
  return static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // A fixed name stands in when the /proc link cannot be read.
  return error ? std::filesystem::path("tarvex") : path;
}

std::string Setting(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace tarvex::platform
