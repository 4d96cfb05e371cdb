// Threads and forked children of the tests.
#include "support/Paralelo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

namespace tarvex::test {
namespace {

// What an exception says, whatever its type.
std::string Mensagem(const std::exception_ptr& excecao) {
  try {
    std::rethrow_exception(excecao);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

}  // namespace

Paralelo::Paralelo(std::function<void()> trabalho)
    : thread_([trabalho = std::move(trabalho)] {
        try {
          trabalho();
        } catch (...) {
          ADD_FAILURE() << "a thread of the test threw: " << Mensagem(std::current_exception());
        }
      }) {}

Filho::Filho(const std::function<int()>& trabalho) {
  std::fflush(nullptr);  // what the test buffered is written once, not again by the child
  pid_ = fork();
  if (pid_ != 0) return;
  int estado = 2;
  try {
    estado = trabalho();
  } catch (...) {
    std::fprintf(stderr, "a child process of the test threw: %s\n", Mensagem(std::current_exception()).c_str());
  }
  std::fflush(nullptr);
  _exit(estado);
}

Filho::~Filho() { Espera(); }

int Filho::Espera() {
  if (pid_ <= 0) return -1;
  int estado = 0;
  pid_t esperado;
  while ((esperado = waitpid(pid_, &estado, 0)) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return esperado > 0 && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

}  // namespace tarvex::test
