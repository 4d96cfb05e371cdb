// Child processes of the tests through posix_spawn.
#include "support/Processo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

// The environment handed to each spawned child, so children inherit the test's variables.
extern char** environ;

namespace tarvex::test {
namespace {

// The arguments as the NULL-terminated array posix_spawn takes; it points into `argumentos`.
std::vector<char*> Argv(const std::vector<std::string>& argumentos) {
  // The pointers stay valid only while `argumentos` lives unchanged; the const_cast fits
  // posix_spawn's char* parameter.
  std::vector<char*> argv;
  for (const auto& argumento : argumentos) argv.push_back(const_cast<char*>(argumento.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// posix_spawn's file actions, destroyed with the object.
struct AcoesArquivo {
  AcoesArquivo() { posix_spawn_file_actions_init(&acoes); }
  ~AcoesArquivo() { posix_spawn_file_actions_destroy(&acoes); }
  AcoesArquivo(const AcoesArquivo&) = delete;
  AcoesArquivo& operator=(const AcoesArquivo&) = delete;
  posix_spawn_file_actions_t acoes;
};

}  // namespace

Processo::Processo(const std::vector<std::string>& argumentos) {
  int tubo[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the copy that dup2 places on its
  // standard output; standard error is not redirected.
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  AcoesArquivo acoes;
  posix_spawn_file_actions_adddup2(&acoes.acoes, tubo[1], STDOUT_FILENO);
  auto argv = Argv(argumentos);
  // argv[0] must be a path: posix_spawn does not search PATH.
  int erro = posix_spawn(&pid_, argv[0], &acoes.acoes, nullptr, argv.data(), environ);
  // The parent closes its write end so that read reports end of file once the child's copy goes;
  // otherwise LeAteOFim would wait until its deadline.
  close(tubo[1]);
  if (erro != 0) {
    close(tubo[0]);
    throw std::runtime_error("posix_spawn " + argumentos[0] + ": " + std::strerror(erro));
  }
  saida_ = tubo[0];
}

Processo::~Processo() {
  // SIGTERM is sent whether or not the child has already ended; waitpid then reaps it, retrying
  // when a signal interrupts the wait.
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  close(saida_);
}

bool Processo::Le(std::chrono::steady_clock::time_point limite) {
  // The timeout is recomputed from `limite` on each call, so successive reads share one deadline:
  // with 60 seconds and a first read after 20, the next poll waits at most about 40000 ms.
  auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
  pollfd espera{saida_, POLLIN, 0};
  if (resta.count() <= 0 || poll(&espera, 1, static_cast<int>(resta.count())) <= 0)
    throw std::runtime_error("the child process wrote nothing in time");
  char bloco[4096];
  ssize_t lidos = read(saida_, bloco, sizeof bloco);
  // A read of 0 means the child closed its standard output; an error is treated the same way.
  if (lidos <= 0) return false;
  pendente_.append(bloco, static_cast<std::size_t>(lidos));
  return true;
}

std::string Processo::LeLinha(int segundos) {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  std::size_t fim;
  // A line already buffered is returned without reading; the text after its newline stays in
  // pendente_: "ok\nnext" gives "ok" and keeps "next".
  while ((fim = pendente_.find('\n')) == std::string::npos)
    if (!Le(limite)) throw std::runtime_error("the child process ended before writing a line");
  std::string linha = pendente_.substr(0, fim);
  pendente_.erase(0, fim + 1);
  return linha;
}

std::string Processo::LeAteOFim(int segundos) {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  // Le throws when the deadline passes, so output cut short by a timeout is never returned.
  while (Le(limite)) {
  }
  return std::exchange(pendente_, {});
}

int Executa(const std::vector<std::string>& argumentos) {
  auto argv = Argv(argumentos);
  AcoesArquivo acoes;  // its chatter stays out of the test output
  posix_spawn_file_actions_addopen(&acoes.acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acoes.acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &acoes.acoes, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Also -1 when waitpid fails for a reason other than EINTR, or when the child ended by a signal.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PortaLivre() {
  int soquete = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  // The zeroed port asks the kernel for a free one, which getsockname reads back; the socket is
  // closed before returning, so another process may take the port before the test binds it.
  bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
  getsockname(soquete, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  close(soquete);
  return ntohs(endereco.sin_port);
}

}  // namespace tarvex::test
