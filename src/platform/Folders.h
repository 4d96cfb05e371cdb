// Installation folders: the Windows paths of the system mapped under TARVEX_ROOT, the shell folders (CSIDL),
// free disk space and the executable's own path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex::platform {

// The folder that stands for drive "c:\": $TARVEX_ROOT, or the current folder when it is not set.
std::filesystem::path Root();

// "c:\tarvex\tarvex.ini" -> $TARVEX_ROOT/tarvex/tarvex.ini. Another drive letter maps to a folder of that
// letter under the root; a path that is not a Windows drive path is returned as it is.
std::filesystem::path MapPath(std::string_view windowsPath);

// The common application-data folder (CSIDL_COMMON_APPDATA) is $TARVEX_ROOT/ProgramData.
inline constexpr int kCsidlCommonAppData = 0x0023;
// The folder of a CSIDL number, created when `create` is set; throws
// std::runtime_error("Erro ao solicitar a pasta.") for a number this system does not know.
std::string PastaEspecial(int csidl, bool create);

// Free bytes on the file system of `folder`; 0 when it cannot be read.
std::uintmax_t FreeDiskSpace(const std::filesystem::path& folder);

// The running executable's path (/proc/self/exe).
std::filesystem::path ExecutablePath();

// A setting of the installation from the environment, or `fallback` when it is unset or empty.
std::string Setting(const char* name, std::string_view fallback);

}  // namespace tarvex::platform
