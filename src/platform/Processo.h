// Starting another program of the installation without waiting for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::platform {

// Starts `programa` with `argumentos` (each one argument of its own, no shell) in the folder `pasta`, and
// returns at once: the program reads and writes /dev/null, holds no other descriptor of this process, runs
// in its own session and is not this process's child, so its end leaves no zombie. False when it could not
// be started, its own exec failing included.
bool IniciaPrograma(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                    const std::filesystem::path& pasta);

}  // namespace tarvex::platform
