// Work that a test runs beside itself, on a thread or in a forked process, made so that neither can end or fork the
// test program: a thread is joined and a child waited for on every path out of the test, and what the work throws
// becomes a failure of the test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <thread>
#include <utility>

namespace tarvex::test {

// `trabalho` on its own thread, joined by Espera or when the object goes (an assertion or exception of the test
// included). An exception of `trabalho` is reported as a failure of the test instead of ending the process.
class Paralelo {
 public:
  explicit Paralelo(std::function<void()> trabalho);
  void Espera() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::jthread thread_;
};

// `trabalho` in a forked child, whose exit status is what it returns (2 when it throws, with the message on standard
// error): the child never returns into the test program. The child is waited for by Espera or when the object goes.
class Filho {
 public:
  explicit Filho(const std::function<int()>& trabalho);
  ~Filho();
  Filho(Filho&& outro) noexcept : pid_(std::exchange(outro.pid_, -1)) {}
  Filho& operator=(Filho&&) = delete;

  // Waits for the child's end; its exit status, -1 when it did not start, was killed or was already waited for.
  int Espera();

 private:
  pid_t pid_ = -1;
};

}  // namespace tarvex::test
