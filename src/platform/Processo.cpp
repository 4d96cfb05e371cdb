// A detached start through a double fork: the intermediate child ends at once, the program is adopted by
// the system, and a close-on-exec pipe tells the caller whether its exec succeeded.
#include "platform/Processo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarvex::platform {
namespace {

// Closes the descriptors from `primeiro` to `ultimo`; only async-signal-safe calls.
void FechaDescritores(unsigned primeiro, unsigned ultimo) {
  if (primeiro > ultimo || ::close_range(primeiro, ultimo, 0) == 0) return;
  rlimit limite{};
  const unsigned maximo = ::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < 65536
                              ? static_cast<unsigned>(limite.rlim_cur)
                              : 65536u;
  for (unsigned fd = primeiro; fd <= ultimo && fd < maximo; ++fd) ::close(static_cast<int>(fd));
}

void Avisa(int aviso, int erro) {
  while (::write(aviso, &erro, sizeof erro) < 0 && errno == EINTR) {
  }
}

// The program's side of the start, after the second fork: signals as new, /dev/null for the standard
// descriptors, nothing else open but the pipe (closed by the exec). Never returns.
[[noreturn]] void ExecutaNoNeto(int aviso, const char* programa, char* const* argv, const char* pasta) {
  sigset_t nenhum;
  ::sigemptyset(&nenhum);
  ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  struct sigaction padrao {};
  padrao.sa_handler = SIG_DFL;
  for (int sinal = 1; sinal < NSIG; ++sinal) ::sigaction(sinal, &padrao, nullptr);
  // The pipe moves above the standard descriptors before they are replaced.
  const int canal = ::fcntl(aviso, F_DUPFD_CLOEXEC, 3);
  if (canal < 0) ::_exit(127);
  if (::chdir(pasta) != 0) {
    Avisa(canal, errno);
    ::_exit(127);
  }
  const int nulo = ::open("/dev/null", O_RDWR);
  if (nulo < 0 || ::dup2(nulo, 0) < 0 || ::dup2(nulo, 1) < 0 || ::dup2(nulo, 2) < 0) {
    Avisa(canal, errno);
    ::_exit(127);
  }
  FechaDescritores(3, static_cast<unsigned>(canal) - 1);
  FechaDescritores(static_cast<unsigned>(canal) + 1, ~0u);
  ::execv(programa, argv);
  Avisa(canal, errno);
  ::_exit(127);
}

}  // namespace

bool IniciaPrograma(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                    const std::filesystem::path& pasta) {
  // Everything the children use is ready before the fork: after it they call only async-signal-safe functions.
  const std::string caminho = programa.string(), folder = pasta.string();
  std::vector<std::string> textos = {caminho};
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (std::string& texto : textos) argv.push_back(texto.data());
  argv.push_back(nullptr);

  int canal[2];
  if (::pipe2(canal, O_CLOEXEC) != 0) return false;
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::close(canal[0]);
    ::setsid();
    const pid_t neto = ::fork();
    if (neto == 0) ExecutaNoNeto(canal[1], caminho.c_str(), argv.data(), folder.c_str());
    if (neto < 0) Avisa(canal[1], errno);
    ::_exit(0);
  }
  ::close(canal[1]);
  if (filho < 0) {
    ::close(canal[0]);
    return false;
  }
  int status = 0;
  while (::waitpid(filho, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe ends without a word when the exec succeeded; any word is the errno of a failure.
  int erro = 0;
  ssize_t lidos;
  while ((lidos = ::read(canal[0], &erro, sizeof erro)) < 0 && errno == EINTR) {
  }
  ::close(canal[0]);
  return lidos == 0;
}

}  // namespace tarvex::platform
