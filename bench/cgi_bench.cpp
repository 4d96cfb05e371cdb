// Runs the built program as a web server would, N times per page in rounds of one request per page, and prints per
// page the median and 95th percentile wall time per request, the time the SQLite engine alone takes for the
// statements the page runs, and the peak memory of one request, as a Markdown table under the machine and its load.
//
//   tarvex_bench [--requests N] [--root DIR] [--scale] [--only TEXT] [--binary PATH] [--check]
//
// Without --root it builds a throw-away demo installation (scripts/demo-root). With --scale the scale
// generator (tools/gerar_escala.py: 100,000 customers and their sales and receivables, 100,000 quotes) first
// fills the installation's database; give it a fresh installation, since every run adds the rows again. --only
// measures the pages whose name holds TEXT, or one of several texts separated by "|" (and the empty route);
// --binary runs another build of the program (the one of this build tree by default). The pages are those of
// bench/Paginas.h; the session's preparations run once after the login, a page's preparation script before each of
// its requests, untimed. Each page also runs once with the program's code in a child process, after a request of it
// (a second visit), its statements recorded as the engine ran them (values in place); in every round the empty
// route runs right before the page's request, and after it the statements run again on a fresh connection, timed.
// The card program is the stand-in tools/pagcartao.py, with leftover attempts of past years in the database. Pages
// that record (a sale) write into the installation: measure a copy. --check requests every page once, untimed, and
// replays its statements once, names each page whose answer is not the expected one or whose statements fail and
// fails when there is one (the test that keeps the tool working).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Gravacao.h"
#include "Paginas.h"

namespace {

namespace fs = std::filesystem;
using tarvex::bench::Pagina;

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

std::string binario = TARVEX_BINARY;
// The card program the pages find: the stand-in, which the card pages' reconciliation starts for a cancel.
const std::string programaCartao = std::string(TARVEX_SOURCE_DIR) + "/tools/pagcartao.py";

// Whether a text occurs in an answer read in pieces: each piece is searched together with the end of the one
// before, so the answer itself is never held (the child's peak memory counts the bench's own at the fork).
class Procura {
 public:
  explicit Procura(std::string texto) : texto_(std::move(texto)) {}
  void Le(std::string_view pedaco) {
    if (Achado()) return;
    janela_.append(pedaco);
    achado_ = janela_.find(texto_) != std::string::npos;
    if (janela_.size() > texto_.size()) janela_.erase(0, janela_.size() - texto_.size());
  }
  bool Achado() const { return achado_ || texto_.empty(); }

 private:
  std::string texto_, janela_;
  bool achado_ = false;
};

constexpr std::size_t kInicioGuardado = 65536;  // the start of the answer, kept for the token and errors
constexpr long kLinhasListagem = 1000;  // a page whose largest result has this many rows is a listing

// What one request used: its peak memory in KB and the size of its answer in bytes.
struct Uso {
  long picoKB = 0;
  std::size_t bytes = 0;
};

// One CGI run; returns the wall time in milliseconds and keeps the start of the answer and what the run used.
double Executa(const fs::path& raiz, const Pagina& pagina, std::string& resposta, Uso& uso) {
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
        "CONTENT_TYPE=application/x-www-form-urlencoded", "TARVEX_PAGCARTAO=" + programaCartao};
    std::vector<char*> env;
    for (auto& v : ambiente) env.push_back(v.data());
    env.push_back(nullptr);
    char* argv[] = {binario.data(), nullptr};
    execve(binario.c_str(), argv, env.data());
    _exit(127);
  }
  close(entrada[0]);
  close(saida[1]);
  if (!pagina.corpo.empty() && write(entrada[1], pagina.corpo.data(), pagina.corpo.size()) < 0)
    throw std::runtime_error("write");
  close(entrada[1]);
  resposta.clear();
  uso.bytes = 0;
  Procura fim("</HTML>"), marca(pagina.marca);
  std::string cauda;  // the answer's last bytes: a page that is no HTML document ends with its mark
  char buffer[65536];
  ssize_t n;
  while ((n = read(saida[0], buffer, sizeof buffer)) > 0) {
    const std::string_view pedaco(buffer, static_cast<std::size_t>(n));
    uso.bytes += pedaco.size();
    if (resposta.size() < kInicioGuardado) resposta.append(pedaco.substr(0, kInicioGuardado - resposta.size()));
    fim.Le(pedaco);
    cauda.append(pedaco);
    if (cauda.size() > 512) cauda.erase(0, cauda.size() - 512);
    marca.Le(pedaco);
  }
  close(saida[0]);
  int estado = 0;
  struct rusage recursos {};
  wait4(filho, &estado, 0, &recursos);
  uso.picoKB = recursos.ru_maxrss;
  auto termino = std::chrono::steady_clock::now();
  while (!cauda.empty() && std::isspace(static_cast<unsigned char>(cauda.back()))) cauda.pop_back();
  const bool completa = fim.Achado() || (!pagina.marca.empty() && cauda.ends_with(pagina.marca));
  if (resposta.rfind("Status: 200", 0) != 0 || !completa || !marca.Achado())
    throw std::runtime_error("unexpected answer for " + pagina.nome + ":\n" + resposta.substr(0, 600));
  return std::chrono::duration<double, std::milli>(termino - inicio).count();
}

// The session token of a fresh login of the demo administrator.
std::string Token(const fs::path& raiz) {
  std::string resposta;
  Uso uso;
  Executa(raiz, {"login", "POST", "/logausuario", "NOME=admin&SAZUN=123456", "VALIDADOR"}, resposta, uso);
  const std::string marca = "NAME=\"VALIDADOR\" VALUE=\"";
  auto posicao = resposta.find(marca);
  if (posicao == std::string::npos) throw std::runtime_error("login failed:\n" + resposta.substr(0, 400));
  return resposta.substr(posicao + marca.size(), 30);
}

// What the pages need in the session (bench/Paginas.h), asked for once.
void PreparaSessao(const fs::path& raiz, const std::string& token) {
  std::string resposta;
  Uso uso;
  for (Pagina preparo : tarvex::bench::PreparosSessao()) {
    preparo.corpo = tarvex::bench::Preenche(preparo.corpo, token);
    Executa(raiz, preparo, resposta, uso);
  }
}

// Customer 4's cart gets products 1 to 30 before the pages are measured (a supervisor's password for the ones
// out of stock); adding a product again replaces its line, so a reused installation keeps 30 lines. The demo
// database has fewer products: the missing ones are refused and the cart is shorter.
void PreparaCarrinho(const fs::path& raiz, const std::string& token) {
  std::string resposta;
  Uso uso;
  for (int produto = 1; produto <= 30; ++produto) {
    try {
      Executa(raiz,
              {"cart line", "POST", "/SelecionarProdutos",
               "VALIDADOR=" + token + "&CONTROLECLIENTE=4&ControleProduto=" + std::to_string(produto) +
                   "&Quantidade=1&Valor=99999&AVPEN=123456",
               "</HTML>"},
              resposta, uso);
    } catch (const std::runtime_error&) {
      // no such product in this database
    }
  }
}

double Mediana(std::vector<double> valores) {
  std::sort(valores.begin(), valores.end());
  return valores[valores.size() / 2];
}

double Percentil95(std::vector<double> valores) {
  std::sort(valores.begin(), valores.end());
  return valores[std::min(valores.size() - 1, valores.size() * 95 / 100)];
}

// Runs an SQL script on the installation's database (tools/sqlite_tarvex.py, which registers the collation).
void ExecutaSql(const fs::path& raiz, const std::string& sql) {
  const std::string comando = "python3 '" + std::string(TARVEX_SOURCE_DIR) + "/tools/sqlite_tarvex.py' '" +
                              (raiz / "tarvex" / "tarvex.db").string() + "'";
  FILE* entrada = popen(comando.c_str(), "w");
  if (!entrada) throw std::runtime_error("tools/sqlite_tarvex.py could not start");
  const bool escrito = std::fputs(sql.c_str(), entrada) >= 0;
  if (pclose(entrada) != 0 || !escrito) throw std::runtime_error("SQL script failed:\n" + sql.substr(0, 400));
}

// The order the order page and the receipt are measured on: 20 lines and 12 open instalments of bank
// collection, beside every other order and receivable of the database.
void PreparaPedido(const fs::path& raiz) {
  ExecutaSql(raiz,
             "delete from TABCR1 where LkEst3a=99999999; delete from TABEST3B where LkEst3a=99999999;"
             "delete from TABEST3A where Controle=99999999;"
             "insert into TABEST3A(Controle,Pedido,Data,Hora,Venda,CGI,LkCliente,LkReceb,ValorFrete) "
             "select 99999999,99999999,date('now'),'10:00:00',1,1,4,controle,12.5 from TABEST7 order by controle "
             "limit 1;"
             "insert into TABEST3B(LkEst3a,LkProduto,Quantidade,TotVenda,Total) "
             "select 99999999,controle,2,20,20 from TABEST1 order by controle limit 20;"
             "insert into TABCR1(LkEst3a,LkCliente,Parcela,Vencimento,NumDoc,Valor,Divida,LkBanco) "
             "with recursive n(i) as (select 1 union all select i+1 from n where i<12) "
             "select 99999999,4,printf('%02d/12',i),date('now','+'||(30*i)||' days'),printf('%06d',i),10,10,1 "
             "from n;");
}

// Leftover card attempts of past years, of each kind the card pages' reconciliation looks at on every request:
// attempts without order and without a state row, and attempts that were never answered (SemRetorno). A card page
// runs first, so the program makes its table of states as it does at a shop.
constexpr int kSobrasCartao = 10000;

void PreparaCartao(const fs::path& raiz, const std::string& token) {
  std::string resposta;
  Uso uso;
  Executa(raiz, {"card page", "POST", "/CVCartao", "VALIDADOR=" + token, "</HTML>"}, resposta, uso);
  const std::string sobras = std::to_string(kSobrasCartao * 2);
  ExecutaSql(raiz,
             "delete from TabTARVEXCartao where LkCar1 in (select Controle from TABCAR1 where Nome='SOBRA BENCH');"
             "delete from TABCAR1 where Nome='SOBRA BENCH';"
             "insert into TABCAR1(Data,Hora,Valor,LkCartao,NumCard,Nome,Validade,Parcelas,LkCliente) "
             "with recursive n(i) as (select 1 union all select i+1 from n where i<" + sobras + ") "
             "select date('now','-'||(30+i%700)||' days'),'10:00:00',100,1,'411111******1111','SOBRA BENCH',"
             "'12/2030',1,4 from n;"
             "insert into TabTARVEXCartao(LkCar1,Estado) select Controle,'SemRetorno' from TABCAR1 "
             "where Nome='SOBRA BENCH' and Controle%2=0;");
}

// A customer of long standing (tarvex::bench::kClienteHistorico): three years of settled instalments (20,005, a
// few with a fine) and of deposited cheques (5,000), and six open instalments, two of them partly paid. Its pages
// show whether a page's cost grows with what it shows or with the customer's history.
void PreparaHistorico(const fs::path& raiz) {
  const std::string cliente = std::to_string(tarvex::bench::kClienteHistorico);
  ExecutaSql(raiz,
             "delete from TABCR3 where lkcr in (select Controle from TABCR1 where LkCliente=" + cliente + ");"
             "delete from TABCR1 where LkCliente=" + cliente + "; delete from TABCR2 where lkcliente=" + cliente + ";"
             "delete from TABCHQ2 where LkCliente=" + cliente + "; delete from TABCLI where Controle=" + cliente + ";"
             "insert into TABCLI(Controle,Codigo,Nome) values(" + cliente + ",'" + cliente + "','Cliente Antigo Bench');"
             "insert into TABCR2(controle,lkcliente,devedor,numdoc,lkest3a,parcela,origem,valor,totalpago,"
             "CobRegMulta,vencimento,dataquita,obs) "
             "with recursive n(i) as (select 1 union all select i+1 from n where i<20005) "
             "select 900000000+i," + cliente + ",'Cliente Antigo Bench',printf('%06d',i),i,printf('%02d/12',i%12+1),"
             "'Vendas',100+i%50,100+i%50+case when i%97=0 then 2 else 0 end,case when i%97=0 then 2 else 0 end,"
             "date('now','localtime','-'||(i*1095/20005+i%9)||' days'),date('now','localtime','-'||(i*1095/20005)||"
             "' days'),case when i%5=0 then 'Pago no caixa' end from n;"
             "insert into TABCHQ2(Controle,Entrada,Emitente,LkCliente,TagCliente,Valor,NCheque,Banco,Agencia,Depositar,"
             "Deposito,LkEst3a) with recursive n(i) as (select 1 union all select i+1 from n where i<5000) "
             "select 900000000+i,date('now','localtime','-'||(i*1095/5000+30)||' days'),'Cliente Antigo Bench'," +
             cliente + ",1,150+i%20,printf('%06d',i),'341','0001',"
             "date('now','localtime','-'||(i*1095/5000)||' days'),date('now','localtime','-'||(i*1095/5000-2)||' days'),"
             "i from n;"
             "insert into TABCR1(LkCliente,Devedor,NumDoc,Parcela,Origem,Valor,Divida,Vencimento,Juros) "
             "with recursive n(i) as (select 1 union all select i+1 from n where i<6) "
             "select " + cliente + ",'Cliente Antigo Bench',printf('H%05d',i),printf('%02d/06',i),'Vendas',100,100,"
             "date('now','localtime',(30*i-90)||' days'),0.33 from n;"
             "insert into TABCR3(data,lkcr,valor) select date('now','localtime','-10 days'),Controle,25 from TABCR1 "
             "where LkCliente=" + cliente + " and NumDoc in ('H00001','H00002');");
}

std::string Banco(const fs::path& raiz) { return (raiz / "tarvex" / "tarvex.db").string(); }

// A page measured: its request, with the body filled in, the file of the statements it runs and, per round, the
// request's time, the engine's time for the statements, the difference, the empty route's time right before the
// request and the request's time against the goal's basis (the engine's time and that empty route's).
struct Medida {
  explicit Medida(Pagina pagina_) : pagina(std::move(pagina_)) {}
  Pagina pagina;
  fs::path arquivo;
  std::size_t instrucoes = 0;
  long linhas = 0;  // the rows of the page's largest result: a listing's lines
  std::vector<double> tempos, motor, foraDoMotor, vazio, razao, porLinha;
  long picoKB = 0;
  std::size_t bytes = 0;  // the largest answer
  int erros = 0;  // statements that failed when replayed
  std::string primeiroErro;
};

// The statements in a file: per statement its rows, whether it ran to its end, the size of its text and the text.
void Escreve(const fs::path& arquivo, const std::vector<tarvex::bench::Instrucao>& instrucoes) {
  std::ofstream saida(arquivo, std::ios::binary);
  for (const auto& instrucao : instrucoes)
    saida << instrucao.linhas << ' ' << instrucao.terminou << ' ' << instrucao.sql.size() << '\n' << instrucao.sql;
  if (!saida) throw std::runtime_error("cannot write " + arquivo.string());
}

std::vector<tarvex::bench::Instrucao> Le(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  std::vector<tarvex::bench::Instrucao> instrucoes;
  tarvex::bench::Instrucao instrucao;
  std::size_t tamanho = 0;
  while (entrada >> instrucao.linhas >> instrucao.terminou >> tamanho && entrada.get() == '\n') {
    instrucao.sql.resize(tamanho);
    entrada.read(instrucao.sql.data(), static_cast<std::streamsize>(tamanho));
    instrucoes.push_back(instrucao);
  }
  return instrucoes;
}

// What `trabalho` returns, run in a child process: this one stays as small as it was, since a request's peak memory
// counts what it inherits at the fork.
std::string NumFilho(const std::function<std::string()>& trabalho) {
  int canal[2];
  if (pipe(canal) != 0) throw std::runtime_error("pipe");
  const pid_t filho = fork();
  if (filho == 0) {
    close(canal[0]);
    int estado = 0;
    try {
      const std::string resultado = trabalho();
      for (std::size_t escrito = 0; escrito < resultado.size();) {
        const ssize_t n = write(canal[1], resultado.data() + escrito, resultado.size() - escrito);
        if (n <= 0) throw std::runtime_error("write");
        escrito += static_cast<std::size_t>(n);
      }
    } catch (const std::exception& erro) {
      std::fprintf(stderr, "%s\n", erro.what());
      estado = 1;
    }
    _exit(estado);
  }
  close(canal[1]);
  std::string resultado;
  char buffer[4096];
  for (ssize_t n; (n = read(canal[0], buffer, sizeof buffer)) > 0;)
    resultado.append(buffer, static_cast<std::size_t>(n));
  close(canal[0]);
  int estado = 0;
  waitpid(filho, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
    throw std::runtime_error("a child process of the benchmark failed");
  return resultado;
}

// The page's statements, recorded by a request of it with the program's code, into `pasta`. A request of the page
// comes first, so what is recorded is what a second visit runs, not the day's first (which stores what later
// requests find stored).
void Grava(const fs::path& raiz, const fs::path& pasta, std::size_t indice, Medida& medida) {
  std::string resposta;
  Uso uso;
  if (!medida.pagina.preparo.empty()) ExecutaSql(raiz, medida.pagina.preparo);
  Executa(raiz, medida.pagina, resposta, uso);
  if (!medida.pagina.preparo.empty()) ExecutaSql(raiz, medida.pagina.preparo);
  medida.arquivo = pasta / std::to_string(indice);
  medida.instrucoes = std::stoul(NumFilho([&] {
    std::vector<tarvex::bench::Instrucao> instrucoes;
    const auto resposta = tarvex::bench::Grava(medida.pagina, medida.pagina.corpo, instrucoes);
    if (resposta.content.find(medida.pagina.marca) == std::string::npos)
      throw std::runtime_error("unexpected answer in process for " + medida.pagina.nome + ":\n" +
                               resposta.content.substr(0, 600));
    Escreve(medida.arquivo, instrucoes);
    return std::to_string(instrucoes.size());
  }));
  for (const auto& instrucao : Le(medida.arquivo)) medida.linhas = std::max(medida.linhas, instrucao.linhas);
}

// The engine's time for the page's statements, on the state its request started from.
double Reexecuta(const fs::path& raiz, Medida& medida) {
  if (!medida.pagina.preparo.empty()) ExecutaSql(raiz, medida.pagina.preparo);
  std::istringstream resultado(NumFilho([&] {
    int erros = 0;
    std::string primeiroErro;
    const double ms = tarvex::bench::Reexecuta(Banco(raiz), Le(medida.arquivo), erros, primeiroErro);
    return std::to_string(ms) + ' ' + std::to_string(erros) + '\n' + primeiroErro;
  }));
  double ms = 0;
  resultado >> ms >> medida.erros;
  resultado.get();
  std::getline(resultado, medida.primeiroErro);
  return ms;
}

// One request, one recorded request and one replay per page; prints the pages whose answer is unexpected or whose
// statements fail when replayed, and returns how many there are.
int Confere(const fs::path& raiz, const fs::path& pasta, std::vector<Medida>& medidas) {
  int falhas = 0;
  for (std::size_t i = 0; i < medidas.size(); ++i) {
    Medida& medida = medidas[i];
    try {
      Grava(raiz, pasta, i, medida);
      Reexecuta(raiz, medida);
      if (medida.erros > 0)
        throw std::runtime_error(medida.pagina.nome + ": replayed statements failed: " + medida.primeiroErro);
    } catch (const std::runtime_error& erro) {
      std::fprintf(stderr, "%s\n\n", erro.what());
      ++falhas;
    }
  }
  std::printf("%zu pages, %d unexpected answer(s)\n", medidas.size(), falhas);
  return falhas;
}

// What tools/maquina.py prints: `acao` "marca" notes the machine's state in `arquivo`, "relata" describes the
// machine and its load since then.
std::string Maquina(const std::string& acao, const fs::path& arquivo) {
  const std::string comando = "python3 '" + std::string(TARVEX_SOURCE_DIR) + "/tools/maquina.py' " + acao + " '" +
                              arquivo.string() + "' --pid " + std::to_string(getpid());
  FILE* saida = popen(comando.c_str(), "r");
  if (!saida) throw std::runtime_error("tools/maquina.py could not start");
  std::string texto;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, saida)) > 0;) texto.append(buffer, n);
  if (pclose(saida) != 0) throw std::runtime_error("tools/maquina.py failed");
  return texto;
}

std::string Agora() {
  const std::time_t agora = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&agora, &utc);
  char texto[32];
  std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M UTC", &utc);
  return texto;
}

// Rounds of one request per page, so that every page meets the same load of a shared machine. Right before each
// request the empty route (the first page) runs, the basis of that request's ratio; after it the page's statements
// run again on the engine alone.
void Mede(const fs::path& raiz, std::vector<Medida>& medidas, int rodadas) {
  std::string resposta;
  Uso uso;
  const Pagina vazia = medidas.front().pagina;
  for (int rodada = -1; rodada < rodadas; ++rodada) {  // round -1 warms the file cache
    if (rodada < 0) std::fputs("warming up\n", stderr);
    else std::fprintf(stderr, "round %d of %d\n", rodada + 1, rodadas);
    for (Medida& medida : medidas) {
      if (!medida.pagina.preparo.empty()) ExecutaSql(raiz, medida.pagina.preparo);
      const double vazio = Executa(raiz, vazia, resposta, uso);
      const double tempo = Executa(raiz, medida.pagina, resposta, uso);
      const double motor = Reexecuta(raiz, medida);
      if (rodada < 0) continue;
      medida.tempos.push_back(tempo);
      medida.motor.push_back(motor);
      medida.foraDoMotor.push_back(tempo - motor);
      medida.vazio.push_back(vazio);
      medida.razao.push_back(tempo / (motor + vazio));
      if (medida.linhas >= kLinhasListagem) medida.porLinha.push_back((tempo - motor - vazio) * 1000 / medida.linhas);
      medida.picoKB = std::max(medida.picoKB, uso.picoKB);
      medida.bytes = std::max(medida.bytes, uso.bytes);
    }
  }
}

// A listing's cost per line, beside its ratio: what the request took beyond its statements on the engine and the
// empty route, over the rows of its largest result; blank for a page of fewer rows.
std::string PorLinha(const Medida& medida) {
  if (medida.porLinha.empty()) return "";
  char texto[48];
  std::snprintf(texto, sizeof texto, "%.2f (%ld lines)", Mediana(medida.porLinha), medida.linhas);
  return texto;
}

void Imprime(const std::vector<Medida>& medidas) {
  std::printf("\n| page | median ms | p95 ms | engine ms | outside the engine ms | empty route beside ms | ratio | "
              "µs per line | statements | answer MiB | peak MiB |\n"
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Medida& medida : medidas)
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %s | %zu | %.1f | %.1f |\n",
                medida.pagina.nome.c_str(), Mediana(medida.tempos), Percentil95(medida.tempos), Mediana(medida.motor),
                Mediana(medida.foraDoMotor), Mediana(medida.vazio), Mediana(medida.razao), PorLinha(medida).c_str(),
                medida.instrucoes, medida.bytes / 1048576.0, medida.picoKB / 1024.0);
  for (const Medida& medida : medidas)
    if (medida.erros > 0)
      std::printf("\n%s: %d statement(s) failed when replayed, the first: %s\n", medida.pagina.nome.c_str(),
                  medida.erros, medida.primeiroErro.c_str());
}

// Whether the page's name holds one of the texts of `somente`, separated by "|".
bool Escolhida(const std::string& nome, std::string_view somente) {
  for (std::size_t inicio = 0;;) {
    const std::size_t fim = std::min(somente.find('|', inicio), somente.size());
    if (nome.find(somente.substr(inicio, fim - inicio)) != std::string::npos) return true;
    if (fim == somente.size()) return false;
    inicio = fim + 1;
  }
}

// A throw-away folder, removed however the run ends.
struct PastaTemporaria {
  fs::path pasta;
  ~PastaTemporaria() {
    if (!pasta.empty()) fs::remove_all(pasta);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int requisicoes = 200;
  fs::path raiz;
  bool escala = false, confere = false;
  std::string somente;
  for (int i = 1; i < argc; ++i) {
    std::string opcao = argv[i];
    if (opcao == "--scale") escala = true;
    else if (opcao == "--requests" && i + 1 < argc) requisicoes = std::max(1, std::atoi(argv[++i]));
    else if (opcao == "--root" && i + 1 < argc) raiz = argv[++i];
    else if (opcao == "--only" && i + 1 < argc) somente = argv[++i];
    else if (opcao == "--binary" && i + 1 < argc) binario = argv[++i];
    else if (opcao == "--check") confere = true;
  }
  try {
    PastaTemporaria temporaria;
    if (raiz.empty()) {
      raiz = CriaInstalacao();
      temporaria.pasta = raiz.parent_path();
    }
    raiz = fs::absolute(raiz);
    setenv("TARVEX_ROOT", raiz.c_str(), 1);  // for the pages run in this process
    setenv("TARVEX_PAGCARTAO", programaCartao.c_str(), 1);
    if (escala) GeraEscala(raiz);
    const std::string token = Token(raiz);
    PreparaSessao(raiz, token);
    PreparaCarrinho(raiz, token);
    PreparaPedido(raiz);
    PreparaCartao(raiz, token);
    PreparaHistorico(raiz);
    std::vector<Medida> medidas;
    for (Pagina pagina : tarvex::bench::Paginas())
      if (medidas.empty() || Escolhida(pagina.nome, somente)) {
        pagina.corpo = tarvex::bench::Preenche(pagina.corpo, token);
        medidas.emplace_back(std::move(pagina));
      }
    char modelo[] = "/tmp/tarvex-bench-instrucoes-XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
    const PastaTemporaria instrucoes{modelo};
    if (confere) return Confere(raiz, instrucoes.pasta, medidas) == 0 ? 0 : 1;
    for (std::size_t i = 0; i < medidas.size(); ++i) Grava(raiz, instrucoes.pasta, i, medidas[i]);
    const fs::path estado = instrucoes.pasta / "maquina";
    Maquina("marca", estado);
    const std::string inicio = Agora();
    Mede(raiz, medidas, requisicoes);
    const std::string maquina = Maquina("relata", estado);
    std::printf("tarvex_bench, %s: %d round(s) of %zu page(s) on %s (database %.0f MiB)\n", inicio.c_str(),
                requisicoes, medidas.size(), raiz.c_str(), fs::file_size(Banco(raiz)) / 1048576.0);
    std::printf("card program: the stand-in tools/pagcartao.py; leftover card attempts of past years: %d without "
                "order or state, %d never answered (SemRetorno)\n", kSobrasCartao, kSobrasCartao);
    if (binario != TARVEX_BINARY)
      std::printf("program %s; the engine replays the statements of this build's pages\n", binario.c_str());
    std::fputs(maquina.c_str(), stdout);
    Imprime(medidas);
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "%s\n", erro.what());
    return 1;
  }
  return 0;
}
