// Programs that tests start beside them: stub servers read through their standard output, stopped when
// the object goes, and short commands run to their end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarvex::test {

class Processo {
 public:
  // Starts the program (the first argument, a path) with its arguments, no shell; its standard output
  // comes through a pipe. Throws std::runtime_error when it cannot start.
  explicit Processo(const std::vector<std::string>& argumentos);
  ~Processo();  // SIGTERM, then waits for it
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  // The next line the program writes, waiting at most `segundos`; throws std::runtime_error when none
  // comes in time or the program ends first.
  std::string LeLinha(int segundos);
  // Everything the program writes until it ends, waiting at most `segundos`.
  std::string LeAteOFim(int segundos);

 private:
  pid_t pid_ = -1;
  int saida_ = -1;
  std::string pendente_;
  // Reads what is there within the time left; false at the end of the output.
  bool Le(std::chrono::steady_clock::time_point limite);
};

// Runs the program to its end, its output discarded, and returns its exit status (-1 when it could not
// start or was killed).
int Executa(const std::vector<std::string>& argumentos);

// A TCP port of 127.0.0.1 on which nothing listens at the moment of the call.
int PortaLivre();

// Debian's own interpreter, where the python3-* packages of the tests are installed.
inline constexpr const char* kPython = "/usr/bin/python3";

}  // namespace tarvex::test
