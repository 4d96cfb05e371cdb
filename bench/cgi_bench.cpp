// Runs the built program as a web server would, N times per page, and prints the median and 95th
// percentile wall time per request and the peak memory of one request.
//
//   tarvex_bench [--requests N] [--root DIR]
//
// Without --root it builds a throw-away installation with an empty database from schema/sqlite.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Pagina {
  std::string nome, metodo, caminho, corpo;
};

// The pages measured; later pages join this list.
const std::vector<Pagina> kPaginas = {
    {"default action (GET /)", "GET", "/", ""},
    {"unhandled path (POST /Manutencao)", "POST", "/Manutencao", "VALIDADOR=123&NOME=x"},
};

void Escreve(const fs::path& arquivo, const std::string& conteudo) {
  fs::create_directories(arquivo.parent_path());
  std::ofstream(arquivo, std::ios::binary) << conteudo;
}

void CriaBanco(const fs::path& arquivo) {
  std::vector<fs::path> scripts;
  for (const auto& e : fs::directory_iterator(fs::path(TARVEX_SOURCE_DIR) / "schema" / "sqlite"))
    if (e.path().extension() == ".sql") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  sqlite3* db = nullptr;
  if (sqlite3_open(arquivo.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
  for (const auto& script : scripts) {
    std::stringstream sql;
    sql << std::ifstream(script).rdbuf();
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }
  sqlite3_close(db);
}

fs::path CriaInstalacao() {
  char modelo[] = "/tmp/tarvex-bench-XXXXXX";
  fs::path raiz = mkdtemp(modelo);
  Escreve(raiz / "tarvex" / "tarvex.ini",
          "[Geral]\r\nEmpresa=Bench\r\n[SQL Server]\r\nUsuario=sa\r\nSenha=x\r\nDBFileName=c:\\tarvex\\tarvex.db\r\n");
  Escreve(raiz / "ProgramData" / "QUORIN" / "quorin.ini", "[SQL Server]\r\nServidor=(localdb)\\MSSQLLocalDB\r\nBanco=ZUN\r\n");
  CriaBanco(raiz / "tarvex" / "tarvex.db");
  return raiz;
}

// One CGI run; returns the wall time in milliseconds.
double Executa(const fs::path& raiz, const Pagina& pagina) {
  int entrada[2], saida[2];
  if (pipe(entrada) != 0 || pipe(saida) != 0) throw std::runtime_error("pipe");
  auto inicio = std::chrono::steady_clock::now();
  pid_t filho = fork();
  if (filho == 0) {
    dup2(entrada[0], 0);
    dup2(saida[1], 1);
    close(entrada[1]);
    close(saida[0]);
    std::vector<std::string> ambiente = {
        "TARVEX_ROOT=" + raiz.string(), "GATEWAY_INTERFACE=CGI/1.1", "REQUEST_METHOD=" + pagina.metodo,
        "PATH_INFO=" + pagina.caminho, "SCRIPT_NAME=/cgi-bin/tarvex", "HTTP_HOST=localhost",
        "REMOTE_ADDR=127.0.0.1", "HTTP_USER_AGENT=Mozilla/5.0", "CONTENT_LENGTH=" + std::to_string(pagina.corpo.size()),
        "CONTENT_TYPE=application/x-www-form-urlencoded"};
    std::vector<char*> env;
    for (auto& v : ambiente) env.push_back(v.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(TARVEX_BINARY), nullptr};
    execve(TARVEX_BINARY, argv, env.data());
    _exit(127);
  }
  close(entrada[0]);
  close(saida[1]);
  if (!pagina.corpo.empty() && write(entrada[1], pagina.corpo.data(), pagina.corpo.size()) < 0)
    throw std::runtime_error("write");
  close(entrada[1]);
  std::string resposta;
  char buffer[65536];
  ssize_t n;
  while ((n = read(saida[0], buffer, sizeof buffer)) > 0) resposta.append(buffer, static_cast<std::size_t>(n));
  close(saida[0]);
  int estado = 0;
  waitpid(filho, &estado, 0);
  auto fim = std::chrono::steady_clock::now();
  if (resposta.rfind("Status: 200", 0) != 0 || resposta.find("</HTML>") == std::string::npos)
    throw std::runtime_error("incomplete answer for " + pagina.caminho + ":\n" + resposta.substr(0, 400));
  return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

}  // namespace

int main(int argc, char** argv) {
  int requisicoes = 200;
  fs::path raiz;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opcao = argv[i];
    if (opcao == "--requests") requisicoes = std::max(1, std::atoi(argv[i + 1]));
    else if (opcao == "--root") raiz = argv[i + 1];
  }
  bool temporaria = raiz.empty();
  if (temporaria) raiz = CriaInstalacao();
  std::printf("%-40s %10s %10s %12s\n", "page", "median ms", "p95 ms", "peak MB");
  for (const auto& pagina : kPaginas) {
    std::vector<double> tempos;
    for (int i = 0; i < requisicoes; ++i) tempos.push_back(Executa(raiz, pagina));
    std::sort(tempos.begin(), tempos.end());
    struct rusage uso {};
    getrusage(RUSAGE_CHILDREN, &uso);
    std::printf("%-40s %10.2f %10.2f %12.1f\n", pagina.nome.c_str(), tempos[tempos.size() / 2],
                tempos[std::min(tempos.size() - 1, tempos.size() * 95 / 100)], uso.ru_maxrss / 1024.0);
  }
  if (temporaria) fs::remove_all(raiz);
  return 0;
}
