// Runs the built program as a web server would, N times per page, and prints the median and 95th
// percentile wall time per request and the peak memory of one request.
//
//   tarvex_bench [--requests N] [--root DIR] [--scale] [--only TEXT]
//
// Without --root it builds a throw-away demo installation (scripts/demo-root). With --scale the scale
// generator (tools/gerar_escala.py: 100,000 customers and their sales and receivables, 100,000 quotes) first fills the
// installation's database; give it a fresh installation, since every run adds the rows again. A body may
// hold {TOKEN}: the session token of a login made before the pages are measured, and {DIA+N} or {DIA-N}: the
// date N days from today (dd/mm/yyyy). --only measures the pages whose name holds TEXT (repeat it for more).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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
  std::string fim = "</HTML>";  // what a complete answer holds
};

// The pages measured; later pages join this list.
const std::vector<Pagina> kPaginas = {
    {"login page (GET /)", "GET", "/", ""},
    {"unhandled path (POST /Manutencao)", "POST", "/Manutencao", "VALIDADOR=123&NOME=x"},
    {"login post (POST /logausuario)", "POST", "/logausuario", "NOME=admin&SAZUN=123456"},
    {"main menu (POST /MenuPrincipal)", "POST", "/MenuPrincipal", "VALIDADOR={TOKEN}"},
    {"sales sub-menu (POST /MenuVendas)", "POST", "/MenuVendas", "VALIDADOR={TOKEN}"},
    {"access log (POST /Log)", "POST", "/Log", "VALIDADOR={TOKEN}&MODULO=1"},
    {"customer search by name (pick list)", "POST", "/PesquisarCliente",
     "VALIDADOR={TOKEN}&NOME=antonio+ferreira&MOSTRARCLIENTE=TODOS"},
    {"customer card (POST /PesquisarCliente)", "POST", "/PesquisarCliente", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4"},
    {"sale product prefix (/SelecionarProdutos)", "POST", "/SelecionarProdutos",
     "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&Produto=tinta"},
    {"sale product substring (PESQSUB)", "POST", "/SelecionarProdutos",
     "VALIDADOR={TOKEN}&CONTROLECLIENTE=5&Produto=branco&PESQSUB=ON"},
    {"cart page, 30 lines (/ProdutosVendidos)", "POST", "/ProdutosVendidos", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4"},
    {"receivables, 7 days (/Contasr)", "POST", "/Contasr", "VALIDADOR={TOKEN}&DATAINICIAL={DIA+0}&DATAFINAL={DIA+6}"},
    {"receivables, 7 days, page 5 (/Contasr)", "POST", "/Contasr",
     "VALIDADOR={TOKEN}&DATAINICIAL={DIA+0}&DATAFINAL={DIA+6}&PAGINA=5"},
    {"receivables by document number (/Contasr)", "POST", "/Contasr", "VALIDADOR={TOKEN}&NUMDOC=4567"},
    {"receivable statement (/ExtratoDetalhadoCRV)", "POST", "/ExtratoDetalhadoCRV", "VALIDADOR={TOKEN}&CONTROLECLIENTE=4"},
    {"paid receivables, a year (/ContasRecebidas)", "POST", "/ContasRecebidas",
     "VALIDADOR={TOKEN}&CONTROLECLIENTE=4&DATAINICIAL={DIA-365}&DATAFINAL={DIA+0}"},
    {"report 0, sales, 30 days", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=0&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"report 3, customer type, 30 days", "POST", "/Consulta",
     "VALIDADOR={TOKEN}&CODRELAT=3&PARAMETRO=1&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"report 9, debtors, 30 days", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=9&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"report 10, media, 30 days", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=10&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"report 10, media, a year", "POST", "/Consulta", "VALIDADOR={TOKEN}&CODRELAT=10&DATAINICIAL={DIA-365}&DATAFINAL={DIA+0}"},
    {"report 11, best sellers, 30 days", "POST", "/Consulta",
     "VALIDADOR={TOKEN}&CODRELAT=11&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"report 13, by product, 30 days", "POST", "/Consulta",
     "VALIDADOR={TOKEN}&CODRELAT=13&DATAINICIAL={DIA-30}&DATAFINAL={DIA+0}"},
    {"bank slip with logo (POST /Boleto)", "POST", "/Boleto", "VALIDADOR={TOKEN}&CONTROLECR1=5", "</embed>"},
    {"quote list, all quotes, first page (/Orcamentos)", "POST", "/Orcamentos", "VALIDADOR={TOKEN}"},
};

fs::path CriaInstalacao() {
  char modelo[] = "/tmp/tarvex-bench-XXXXXX";
  fs::path raiz = fs::path(mkdtemp(modelo)) / "root";
  std::string comando = std::string(TARVEX_SOURCE_DIR) + "/scripts/demo-root '" + raiz.string() + "' >/dev/null";
  if (std::system(comando.c_str()) != 0) throw std::runtime_error("scripts/demo-root failed");
  return raiz;
}

void GeraEscala(const fs::path& raiz) {
  std::string comando = "python3 '" + std::string(TARVEX_SOURCE_DIR) + "/tools/gerar_escala.py' '" +
                        (raiz / "tarvex" / "tarvex.db").string() + "' --orcamentos 100000";
  if (std::system(comando.c_str()) != 0) throw std::runtime_error("tools/gerar_escala.py failed");
}

// One CGI run; returns the wall time in milliseconds and keeps the answer and the run's peak memory in KB.
double Executa(const fs::path& raiz, const Pagina& pagina, std::string& resposta, long& picoKB) {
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
  resposta.clear();
  char buffer[65536];
  ssize_t n;
  while ((n = read(saida[0], buffer, sizeof buffer)) > 0) resposta.append(buffer, static_cast<std::size_t>(n));
  close(saida[0]);
  int estado = 0;
  struct rusage uso {};
  wait4(filho, &estado, 0, &uso);
  picoKB = uso.ru_maxrss;
  auto fim = std::chrono::steady_clock::now();
  if (resposta.rfind("Status: 200", 0) != 0 || resposta.find(pagina.fim) == std::string::npos)
    throw std::runtime_error("incomplete answer for " + pagina.caminho + ":\n" + resposta.substr(0, 400));
  return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

// The session token of a fresh login of the demo administrator.
std::string Token(const fs::path& raiz) {
  std::string resposta;
  long picoKB = 0;
  Executa(raiz, {"login", "POST", "/logausuario", "NOME=admin&SAZUN=123456"}, resposta, picoKB);
  const std::string marca = "NAME=\"VALIDADOR\" VALUE=\"";
  auto posicao = resposta.find(marca);
  if (posicao == std::string::npos) throw std::runtime_error("login failed:\n" + resposta.substr(0, 400));
  return resposta.substr(posicao + marca.size(), 30);
}

// The date `dias` days from today as a posted field: dd%2Fmm%2Fyyyy.
std::string Dia(int dias) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(dias) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char texto[32];
  std::strftime(texto, sizeof texto, "%d%%2F%m%%2F%Y", &local);
  return texto;
}

std::string ComToken(std::string corpo, const std::string& token) {
  if (auto posicao = corpo.find("{TOKEN}"); posicao != std::string::npos) corpo.replace(posicao, 7, token);
  for (auto posicao = corpo.find("{DIA"); posicao != std::string::npos; posicao = corpo.find("{DIA")) {
    const auto fim = corpo.find('}', posicao);
    corpo.replace(posicao, fim - posicao + 1, Dia(std::atoi(corpo.c_str() + posicao + 4)));
  }
  return corpo;
}

// Customer 4's cart gets products 1 to 30 before the pages are measured (a supervisor's password for the ones
// out of stock); adding a product again replaces its line, so a reused installation keeps 30 lines. The demo
// database has fewer products: the missing ones are refused and the cart is shorter.
void PreparaCarrinho(const fs::path& raiz, const std::string& token) {
  std::string resposta;
  long picoKB = 0;
  for (int produto = 1; produto <= 30; ++produto) {
    try {
      Executa(raiz,
              {"cart line", "POST", "/SelecionarProdutos",
               "VALIDADOR=" + token + "&CONTROLECLIENTE=4&ControleProduto=" + std::to_string(produto) +
                   "&Quantidade=1&Valor=99999&AVPEN=123456"},
              resposta, picoKB);
    } catch (const std::runtime_error&) {
      // no such product in this database
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int requisicoes = 200;
  fs::path raiz;
  bool escala = false;
  std::vector<std::string> somente;
  for (int i = 1; i < argc; ++i) {
    std::string opcao = argv[i];
    if (opcao == "--scale") escala = true;
    else if (opcao == "--requests" && i + 1 < argc) requisicoes = std::max(1, std::atoi(argv[++i]));
    else if (opcao == "--root" && i + 1 < argc) raiz = argv[++i];
    else if (opcao == "--only" && i + 1 < argc) somente.push_back(argv[++i]);
    else if (opcao == "--help") {
      std::puts("tarvex_bench [--requests N] [--root DIR] [--scale] [--only TEXT]...");
      return 0;
    }
  }
  bool temporaria = raiz.empty();
  if (temporaria) raiz = CriaInstalacao();
  if (escala) GeraEscala(raiz);
  std::string token = Token(raiz), resposta;
  PreparaCarrinho(raiz, token);
  std::printf("%-40s %10s %10s %12s\n", "page", "median ms", "p95 ms", "peak MB");
  for (Pagina pagina : kPaginas) {
    if (!somente.empty() && std::none_of(somente.begin(), somente.end(), [&](const std::string& texto) {
          return pagina.nome.find(texto) != std::string::npos;
        }))
      continue;
    pagina.corpo = ComToken(pagina.corpo, token);
    std::vector<double> tempos;
    long pico = 0;
    for (int i = 0; i < requisicoes; ++i) {
      long picoKB = 0;
      tempos.push_back(Executa(raiz, pagina, resposta, picoKB));
      pico = std::max(pico, picoKB);
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf("%-40s %10.2f %10.2f %12.1f\n", pagina.nome.c_str(), tempos[tempos.size() / 2],
                tempos[std::min(tempos.size() - 1, tempos.size() * 95 / 100)], pico / 1024.0);
  }
  if (temporaria) fs::remove_all(raiz.parent_path());
  return 0;
}
